// epaper-bwr: three-colour e-paper (black, white and red or yellow) as the
// two RAM planes its controller takes, NAME_black and NAME_red, each in rows
// padded to whole bytes, most significant bit leftmost; and their reading
// back as the panel shows them.
//
// The black plane is 1 for white and 0 for black on every controller
// named here. The red plane is 1 for red on the Solomon SSD1680, SSD1675A,
// SSD1681 and on UltraChip's UC8151 (IL0373), UC8176 and UC8179 at their
// reset data polarity; it is 0 for red where the controller is set to
// invert it (UC81xx with DDX[1] set in CDI, 0x50; SSD168x with the red RAM
// inverted in 0x21): LayoutOptions::red_bit_zero. A red bit shows red
// whatever the black plane says.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layouts.h"

namespace gridlet {

// Why `colours` cannot be shown on a three-colour panel, in one sentence;
// empty when they can. Each of ink and paper is black (000000), white
// (FFFFFF) or the panel's third colour, any other shade (as light or dark
// as the panel's red or yellow looks, which the contrast rule judges);
// greys and two different third colours are refused.
std::string epaper_colours_problem(const Colours& colours);

// NAME_WIDTH, NAME_HEIGHT and the two planes of `raster` (set = ink, shown
// in options.colours.ink), kept as options.storage says. The black plane is
// the symbol in black on white by itself, so that a panel (or a mode) that
// shows only that plane still shows a symbol; the red plane marks the
// pixels whose colour is the third one. Padding bits are white and not red.
std::string epaper_text(const Raster& raster, const Symbol& symbol, const LayoutOptions& options);

// What an epaper-bwr text shows: each pixel's colour, white, black or the
// third colour its comment names, by the planes' polarity its comment
// states. nullopt when the text is not in this form (or only declares).
struct EpaperPicture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // row-major
};
std::optional<EpaperPicture> read_epaper_picture(std::string_view text);

// That picture in grey (the luma a camera gives: 0.299 R + 0.587 G +
// 0.114 B), and as a raster set where it is darker than halfway between its
// darkest and lightest grey (all clear for a picture of one grey).
std::optional<GreyRaster> read_epaper_grey(std::string_view text);
std::optional<Raster> read_epaper(std::string_view text);

// --binary: the black plane, then the red plane, each as its array holds
// it: the two RAM writes in the order a driver sends them. Read back as the
// panel shows them, set where dark, by the colours and polarity the bytes
// were made with (options).
std::string epaper_data(const Symbol& symbol, const LayoutOptions& options, std::string& error);
std::optional<Raster> read_epaper_data(std::string_view bytes, const LayoutOptions& options, int width, int height);

}  // namespace gridlet
