// Colours of the pictures that have them (RGB565, PNG, SVG, the LVGL
// palettes): parsing RRGGBB, RGB565 packing, and the contrast rule that
// keeps a coloured symbol readable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gridlet {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const Rgb& other) const {
        return red == other.red && green == other.green && blue == other.blue;
    }
    bool operator!=(const Rgb& other) const { return !(*this == other); }
};

// The colours a picture paints its ink and paper in: ink is the dark
// modules (the light ones with --invert), paper the rest and the quiet zone.
struct Colours {
    Rgb ink{0x00, 0x00, 0x00};
    Rgb paper{0xff, 0xff, 0xff};

    bool are_default() const { return ink == Colours{}.ink && paper == Colours{}.paper; }
};

// Six hex digits RRGGBB, with or without a leading '#'; nullopt otherwise.
std::optional<Rgb> parse_rgb(std::string_view text);

// "#RRGGBB" in upper case.
std::string rgb_hex(Rgb colour);

// Relative luminance in [0, 1] (sRGB decoded to linear light, weighted
// 0.2126 red, 0.7152 green, 0.0722 blue).
double relative_luminance(Rgb colour);

// (lighter + 0.05) / (darker + 0.05) of the two luminances: 1 to 21.
double contrast_ratio(Rgb a, Rgb b);

// The least contrast ratio a pair must have.
inline constexpr double min_contrast_ratio = 4.5;

// Decoders look for dark modules on a light ground, so the ink colour must
// be darker than the paper colour and the pair must have a contrast ratio
// of at least min_contrast_ratio. Empty when the pair passes, else the
// sentence that says which part of the rule it breaks.
std::string contrast_problem(const Colours& colours);

// The colour as RGB565: red in the top five bits, green in the middle six,
// blue in the low five, each channel cut to its width.
std::uint16_t rgb565(Rgb colour);

}  // namespace gridlet
