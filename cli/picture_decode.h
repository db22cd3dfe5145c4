// The pictures that --check looks at and the two decoders that read them:
// a grey picture made from a PNG or rendered from an SVG, and the QR Code
// data that zbar and zxing-cpp each find in one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gridlet::cli {

// Empty when the libraries that a check opens when it first needs them are
// there: zbar always, librsvg for a vector picture (`renders_svg`); else
// why not and what to install, in one sentence.
std::string missing_check_library(bool renders_svg);

// 8-bit grey pixels, row-major, 0 black, 255 white.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> grey;

    bool empty() const { return width < 1 || height < 1; }
};

// A PNG of any bit depth or colour type as its grey pixels, transparent
// ones composed onto white; nullopt when libpng cannot read it or it is
// larger than `max_side` pixels a side.
std::optional<Picture> picture_from_png(std::string_view png, int max_side);

// An SVG rendered by librsvg at `zoom` times its own size in pixels onto
// white; nullopt when librsvg cannot read or draw it, or it has no size or
// a side above `max_side` pixels (after the zoom).
std::optional<Picture> picture_from_svg(std::string_view svg, int zoom, int max_side);

struct DecodedSymbol {
    std::string bytes;  // the data bytes as stored (an ECI header not included)
    std::string text;   // the decoder's reading of them as UTF-8 text
};

// The first QR Code symbol each decoder finds in `picture`, or nullopt.
// zbar's text is not asked for: only zxing-cpp's reading of the characters
// is compared.
std::optional<DecodedSymbol> decode_with_zbar(const Picture& picture);
std::optional<DecodedSymbol> decode_with_zxing(const Picture& picture);

}  // namespace gridlet::cli
