// What every output layout of a finished symbol is asked for. Each layout
// family has a file of its own that writes its raster (raster.h) in its
// form and reads it back (c_listing, c_rows_layout, c_pages_layout,
// xbm_layout, svg_layout, utf8_layout, png_layout, rgb565_layout,
// lvgl_layout, epaper_layout, gray_layout, truecolour_layout); output_layouts.h
// lists them all in one table.
#pragma once

#include <optional>
#include <string_view>

#include "colours.h"
#include "lvgl_formats.h"
#include "orientation.h"
#include "raster.h"
#include "storage.h"
#include "symbol.h"

namespace gridlet {

// What one output of a symbol is asked for, beside the symbol itself: every
// writer takes these, so that a new option is a new field here and no
// writer's signature changes.
struct LayoutOptions {
    int scale = 1;               // pixels per module
    int margin = 0;              // quiet zone in modules
    bool invert = false;         // ink the light modules instead of the dark
    std::string_view name = "qr";  // C name of the array and its macros
    std::string_view text;       // what was encoded, as the user gave it, for the comment
    Colours colours;             // ink and paper of the layouts that have colours
    Storage storage;             // where the C layouts keep their array
    bool swap_bytes = false;     // RGB565 values with their two bytes swapped
    LvglFormat lvgl_format = LvglFormat::i1;  // the LVGL layouts' pixel format
    bool red_bit_zero = false;   // epaper-bwr: 0 bits mark red in the red plane, 1 bits the rest
    bool low_pixel_first = false;  // gray2, gray4: a byte's first pixel in its low bits, not its high
    // A whole frame of frame_width x frame_height pixels with the symbol
    // centred in it at `scale` (the rest light), or 0 x 0 for none: then the
    // output is the symbol and its quiet zone of `margin` modules. Framed,
    // `margin` is only what the comments report.
    int frame_width = 0;
    int frame_height = 0;
    // Where in the frame the symbol goes (GRIDLET_ALIGN_* of
    // gridlet_display.h), and its first pixel with GRIDLET_ALIGN_AT; a
    // corner keeps frame_margin modules to its edges (-1: the rule's least).
    int align = GRIDLET_ALIGN_CENTER;
    int frame_margin = -1;
    int at_left = 0;
    int at_top = 0;
    // The whole picture, frame and all, mirrored and turned after it is
    // placed; frame_width x frame_height stay the picture's before that.
    Orientation orientation;
};

// Where a symbol `modules` wide goes in the output `options` ask for: in a
// frame, where the one frame rule (gridlet_place_in_frame_at) puts it at
// options.scale and options.align; otherwise inside a quiet zone of
// options.margin modules. Before options.orientation; nullopt when it does
// not fit (raster.cpp).
std::optional<gridlet_placement> output_placement(int modules, const LayoutOptions& options);

// The symbol where output_placement puts it, in a raster of the output's
// size whose other pixels are light (paper, or ink when inverted), then
// mirrored and turned as options.orientation says. Empty when it has no
// placement (raster.cpp).
Raster make_raster(const Symbol& symbol, const LayoutOptions& options);

// Where a frame's symbol is, in words after "the symbol": "centred in it",
// "in its top left corner", "placed in it" (GRIDLET_ALIGN_AT).
const char* placement_words(int align);

// `raster` mirrored and turned as `orientation` says (orientation.h).
Raster oriented(Raster raster, const Orientation& orientation);

}  // namespace gridlet
