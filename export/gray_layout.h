// Grey pictures of 2 or 4 bits a pixel, packed into bytes as 4-bit OLED
// controllers (SSD1322, SSD1327) and grey e-paper take them, and their
// reading back.
//
// A level is light: 0 black, the largest level white. On an OLED that is
// the light a pixel gives (the controller's default grey table is linear,
// and 0 is unlit), so the dark modules are unlit there and the quiet zone
// must be in the data. Panels whose drivers count ink instead (0 white)
// take the levels the other way round: --invert.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "layouts.h"

namespace gridlet {

// The grey levels that ink and paper are written in, 0 to (1 << bits) - 1.
struct GreyLevels {
    int ink = 0;
    int paper = 0;
};

// The level nearest each colour's relative luminance (linear light) on a
// scale of 0 to (1 << bits) - 1; empty `error` unless the two levels keep
// the contrast that colours.h asks of the pair, which rounding may lose.
GreyLevels grey_levels(const Colours& colours, int bits, std::string& error);

// NAME_WIDTH, NAME_HEIGHT and an unsigned char array of the pixels, kept
// as `options.storage` says; empty with `error` set when the colours give
// too little contrast in grey.
std::string gray_text(const Raster& raster, const Symbol& symbol, const LayoutOptions& options, int bits,
                      std::string& error);

// The array's bytes alone.
std::string gray_data(const Raster& raster, const LayoutOptions& options, int bits, std::string& error);

// The picture as it shows (set where it is dark), the levels taken as the
// comment says they count; nullopt when the text is not this layout's.
std::optional<Raster> read_gray(std::string_view text, int bits);

// The bytes alone, of a picture `width` x `height` made with `options`.
std::optional<Raster> read_gray_data(std::string_view bytes, const LayoutOptions& options, int width, int height,
                                     int bits);

}  // namespace gridlet

namespace gridlet {

// The layout table's entries for -t gray2 and -t gray4: the writer, the
// reader, the bytes for --binary and their reader.
template <int bits>
std::string write_gray(const Symbol& symbol, const LayoutOptions& options, std::string& error) {
    return gray_text(make_raster(symbol, options), symbol, options, bits, error);
}
template <int bits>
std::optional<Raster> read_gray_of(std::string_view text) {
    return read_gray(text, bits);
}
template <int bits>
std::string gray_data_of(const Symbol& symbol, const LayoutOptions& options, std::string& error) {
    return gray_data(make_raster(symbol, options), options, bits, error);
}
template <int bits>
std::optional<Raster> read_gray_data_of(std::string_view bytes, const LayoutOptions& options, int width, int height) {
    return read_gray_data(bytes, options, width, height, bits);
}

}  // namespace gridlet
