#include "readback_check.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <cstdint>
#include <vector>

namespace gridlet::cli {

std::string check_output(const CheckRequest& request) {
    const std::optional<Raster> raster = request.layout->read(request.output);
    if (!raster) return "the output could not be read back in its own layout";
    const int pixels_per_module = request.modules_across > 0 ? raster->width / request.modules_across : 1;

    // The C layouts come without a quiet zone and often at one pixel per
    // module: give the decoder a light border of four modules and at least
    // four pixels per module, as a display or a print would.
    const int module = pixels_per_module < 1 ? 1 : pixels_per_module;
    const int zoom = module >= 4 ? 1 : (4 + module - 1) / module;
    const int border = 4 * module * zoom;
    const int width = raster->width * zoom + 2 * border;
    const int height = raster->height * zoom + 2 * border;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height, 255);
    for (int y = 0; y < raster->height; ++y)
        for (int x = 0; x < raster->width; ++x) {
            const bool dark = raster->at(x, y) != request.inverted;
            if (!dark) continue;
            for (int row = border + y * zoom; row < border + (y + 1) * zoom; ++row)
                for (int column = border + x * zoom; column < border + (x + 1) * zoom; ++column)
                    pixels[static_cast<std::size_t>(row) * width + column] = 0;
        }

    ZXing::ImageView view(pixels.data(), width, height, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return "zxing-cpp finds no readable QR Code symbol in the output";
    const ZXing::ByteArray& bytes = result.bytes();
    const std::string read(bytes.begin(), bytes.end());
    if (read != request.payload)
        return "the output reads back as " + std::to_string(read.size()) + " other bytes, not as the " +
               std::to_string(request.payload.size()) + " bytes encoded";
    if (request.text && result.text() != *request.text)
        return "the output holds the right bytes, but zxing-cpp reads them as other characters";
    return {};
}

}  // namespace gridlet::cli
