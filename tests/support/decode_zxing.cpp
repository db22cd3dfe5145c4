// UTF-8 strings from Result::text().
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include "decode.h"

namespace gridlet::test {

std::optional<Decoded> decode_zxing(const GrayImage& image) {
    if (!well_formed(image)) return std::nullopt;
    ZXing::ImageView view(image.pixels.data(), image.width, image.height, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return std::nullopt;
    const ZXing::ByteArray& bytes = result.bytes();
    return Decoded{std::string(bytes.begin(), bytes.end()), result.text()};
}

}  // namespace gridlet::test
