#include <zbar.h>

#include <memory>

#include "decode.h"

namespace gridlet::test {
namespace {

using namespace zbar;  // zbar.h declares its C API inside namespace zbar for C++

struct ScannerDeleter {
    void operator()(zbar_image_scanner_t* scanner) const { zbar_image_scanner_destroy(scanner); }
};
struct ImageDeleter {
    void operator()(zbar_image_t* image) const { zbar_image_destroy(image); }
};

// The data of the first QR symbol zbar finds, or nullopt. `binary` asks for
// the stored bytes instead of zbar's text conversion.
std::optional<std::string> scan(const GrayImage& image, bool binary) {
    if (!well_formed(image)) return std::nullopt;
    std::unique_ptr<zbar_image_scanner_t, ScannerDeleter> scanner(zbar_image_scanner_create());
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_BINARY, binary ? 1 : 0);

    std::unique_ptr<zbar_image_t, ImageDeleter> zimage(zbar_image_create());
    zbar_image_set_format(zimage.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zimage.get(), static_cast<unsigned>(image.width),
                        static_cast<unsigned>(image.height));
    // zbar only reads the pixels; the image stays owned by the caller.
    zbar_image_set_data(zimage.get(), image.pixels.data(), image.pixels.size(), nullptr);

    if (zbar_scan_image(scanner.get(), zimage.get()) <= 0) return std::nullopt;
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(zimage.get()); symbol != nullptr;
         symbol = zbar_symbol_next(symbol)) {
        if (zbar_symbol_get_type(symbol) != ZBAR_QRCODE) continue;
        // The data may hold zero bytes: take its length, not its terminator.
        return std::string(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
    }
    return std::nullopt;
}

}  // namespace

std::optional<Decoded> decode_zbar(const GrayImage& image) {
    std::optional<std::string> bytes = scan(image, true);
    if (!bytes) return std::nullopt;
    std::optional<std::string> text = scan(image, false);
    if (!text) return std::nullopt;
    return Decoded{std::move(*bytes), std::move(*text)};
}

}  // namespace gridlet::test
