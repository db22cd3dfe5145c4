#include "decoders.h"

#include <zbar.h>

// UTF-8 strings from Result::text().
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <memory>

#include "shared_library.h"

namespace gridlet {
namespace {

struct Zbar {
    readback_detail::SharedLibrary library{"libzbar.so.0"};
    GRIDLET_LIBRARY_FUNCTION(library, zbar::, zbar_image_scanner_create);
    GRIDLET_LIBRARY_FUNCTION(library, zbar::, zbar_image_scanner_destroy);
    GRIDLET_LIBRARY_FUNCTION(library, zbar::, zbar_image_scanner_set_config);
    GRIDLET_LIBRARY_FUNCTION(library, zbar::, zbar_image_create);
    GRIDLET_LIBRARY_FUNCTION(library, zbar::, zbar_image_destroy);
    GRIDLET_LIBRARY_FUNCTION(library, zbar::, zbar_image_set_format);
    GRIDLET_LIBRARY_FUNCTION(library, zbar::, zbar_image_set_size);
    GRIDLET_LIBRARY_FUNCTION(library, zbar::, zbar_image_set_data);
    GRIDLET_LIBRARY_FUNCTION(library, zbar::, zbar_scan_image);
    GRIDLET_LIBRARY_FUNCTION(library, zbar::, zbar_image_first_symbol);
    GRIDLET_LIBRARY_FUNCTION(library, zbar::, zbar_symbol_next);
    GRIDLET_LIBRARY_FUNCTION(library, zbar::, zbar_symbol_get_type);
    GRIDLET_LIBRARY_FUNCTION(library, zbar::, zbar_symbol_get_data);
    GRIDLET_LIBRARY_FUNCTION(library, zbar::, zbar_symbol_get_data_length);
};

// Opened once for the whole process.
const Zbar& zbar_library() {
    static const Zbar library;
    return library;
}

// The data of the first QR symbol zbar finds, or nullopt. `binary` asks for
// the stored bytes instead of zbar's text conversion.
std::optional<std::string> zbar_scan(const GrayImage& image, bool binary) {
    const Zbar& zbar = zbar_library();
    if (!zbar.library.error.empty() || !well_formed(image)) return std::nullopt;
    const auto destroy_scanner = [&zbar](zbar::zbar_image_scanner_t* scanner) {
        zbar.zbar_image_scanner_destroy(scanner);
    };
    const auto destroy_image = [&zbar](zbar::zbar_image_t* image) { zbar.zbar_image_destroy(image); };
    std::unique_ptr<zbar::zbar_image_scanner_t, decltype(destroy_scanner)> scanner(zbar.zbar_image_scanner_create(),
                                                                                   destroy_scanner);
    zbar.zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar.zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar.zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, binary ? 1 : 0);
    std::unique_ptr<zbar::zbar_image_t, decltype(destroy_image)> zimage(zbar.zbar_image_create(), destroy_image);
    zbar.zbar_image_set_format(zimage.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar.zbar_image_set_size(zimage.get(), static_cast<unsigned>(image.width), static_cast<unsigned>(image.height));
    // zbar only reads the pixels, which stay the caller's.
    zbar.zbar_image_set_data(zimage.get(), image.pixels.data(), image.pixels.size(), nullptr);
    if (zbar.zbar_scan_image(scanner.get(), zimage.get()) <= 0) return std::nullopt;
    for (const zbar::zbar_symbol_t* symbol = zbar.zbar_image_first_symbol(zimage.get()); symbol != nullptr;
         symbol = zbar.zbar_symbol_next(symbol)) {
        if (zbar.zbar_symbol_get_type(symbol) != zbar::ZBAR_QRCODE) continue;
        // The data may hold zero bytes: its length, not its terminator.
        return std::string(zbar.zbar_symbol_get_data(symbol), zbar.zbar_symbol_get_data_length(symbol));
    }
    return std::nullopt;
}

}  // namespace

const std::string& zbar_library_error() { return zbar_library().library.error; }

std::optional<std::string> decode_zbar_bytes(const GrayImage& image) { return zbar_scan(image, true); }

std::optional<Decoded> decode_zbar(const GrayImage& image) {
    std::optional<std::string> bytes = zbar_scan(image, true);
    if (!bytes) return std::nullopt;
    std::optional<std::string> text = zbar_scan(image, false);
    if (!text) return std::nullopt;
    Decoded decoded;
    decoded.bytes = std::move(*bytes);
    decoded.text_utf8 = std::move(*text);
    return decoded;
}

namespace {

// The first QR Code symbol that zxing-cpp reads in `image`, or nullopt.
std::optional<ZXing::Result> zxing_result(const GrayImage& image) {
    if (!well_formed(image)) return std::nullopt;
    ZXing::ImageView view(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // Every symbol, as ZXingReader asks: asked for one, zxing-cpp 1.4 gives
    // up on some symbols that it reads when asked for all (a 300-character
    // text at level H without a quiet zone).
    for (ZXing::Result& result : ZXing::ReadBarcodes(view, hints))
        if (result.isValid()) return std::move(result);
    return std::nullopt;
}

Decoded decoded_of(const ZXing::Result& result) {
    const ZXing::ByteArray& bytes = result.bytes();
    Decoded decoded;
    decoded.bytes.assign(bytes.begin(), bytes.end());
    decoded.text_utf8 = result.text();
    decoded.mirrored = result.isMirrored();
    decoded.sequence_index = result.sequenceIndex();
    decoded.sequence_size = result.sequenceSize();
    decoded.sequence_id = result.sequenceId();
    return decoded;
}

}  // namespace

std::optional<Decoded> decode_zxing(const GrayImage& image) {
    std::optional<ZXing::Result> result = zxing_result(image);
    if (!result) return std::nullopt;
    return decoded_of(*result);
}

std::optional<Decoded> decode_zxing_sequence(const std::vector<GrayImage>& images) {
    ZXing::Results results;
    for (const GrayImage& image : images) {
        std::optional<ZXing::Result> result = zxing_result(image);
        if (!result) return std::nullopt;
        results.push_back(std::move(*result));
    }
    const ZXing::Result joined = ZXing::MergeStructuredAppendSequence(results);
    if (!joined.isValid()) return std::nullopt;
    return decoded_of(joined);
}

}  // namespace gridlet
