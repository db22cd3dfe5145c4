// Every output layout of a symbol, in one table: its name, its writer, its
// reader for checking an output, its default scale and quiet zone, and
// whether its output is text or binary. gridlet-cli's options, its --help,
// its writing and its check all read this table, so a new layout is one
// row here with its writer and its reader.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "layouts.h"

namespace gridlet {

// How a person sees an output, and so how a check of it looks at it.
enum class Appearance {
    display,   // bits that a display draws: set bits dark on a light screen,
               // or, inverted, lit on a dark one
    image,     // a picture: its pixels as they are
    vector,    // a vector picture: as an SVG renderer draws it
    terminal,  // characters on a terminal: lit ones light on a dark background,
               // or, inverted, dark on a light one
    shown,     // a picture that a display shows in its own colours: `read`
               // gives it dark where it is dark, inversion included
    lit,       // such a picture on a display that lights its pixels (an
               // OLED's grey levels), dark around it where nothing is lit
};

// What --invert makes of a layout's output.
enum class Inversion {
    needed,    // bits that some displays light: inverted, they show dark modules dark there
    negative,  // a picture: inverted, it is a negative, which some readers take and many do not
    refused,   // pixels or a palette that show right on every display: inverted, only a negative
};

// What a layout takes beside scale, margin, inversion and name.
enum LayoutTakes : unsigned {
    takes_colours = 1,     // --fg and --bg
    takes_storage = 2,     // --progmem, --definition and --declaration
    takes_swap_bytes = 4,  // --swap-bytes
    takes_format = 8,      // --format (the LVGL layouts' pixel formats)
    takes_red_bit = 16,    // --red-bit
    takes_pixel_order = 32,  // --pixel-order
    takes_binary = 64,       // --binary: the layout has `data` and `read_data`
};

struct OutputLayout {
    const char* name;  // as given after -t
    // The output of `symbol` under `options`; on failure empty, with one
    // sentence in `error`.
    std::string (*write)(const Symbol& symbol, const LayoutOptions& options, std::string& error);
    // An output read back as the pixels it holds (1 = ink), at whatever
    // pixels per module it holds them; nullopt when it is not in this layout.
    // Null for a picture file (Appearance::image and vector), which a check
    // reads as the picture it is.
    std::optional<Raster> (*read)(std::string_view output);
    int default_scale;   // pixels per module
    int default_margin;  // quiet zone in modules
    // What the output is when it is binary, for the refusal to write it to
    // a terminal ("a PNG image"); null for a text layout.
    const char* binary;
    // Its lines in --help, after the name (each but the first indented to
    // line up with the first), and a heading line or two printed above the
    // row (null for none): both exactly as --help shows them.
    const char* help;
    const char* help_heading;
    unsigned takes = 0;  // LayoutTakes
    // How a person sees the output, which is how a check looks at it.
    Appearance appearance = Appearance::display;
    // Whether an output is a document of its own (an image file) that no
    // other output can share a file with: a batch writes one file a text.
    bool one_per_file = false;
    Inversion inversion = Inversion::needed;
    // A picture of more than two colours (Appearance::shown) in the grey a
    // camera sees, which a check decodes instead of `read`'s two tones;
    // null for the others.
    std::optional<GreyRaster> (*read_grey)(std::string_view output) = nullptr;
    // The bytes of the output's array alone, as they lie in memory on a
    // little-endian target, for --binary; null for a layout without one.
    std::string (*data)(const Symbol& symbol, const LayoutOptions& options, std::string& error) = nullptr;
    // Such bytes read back as the pixels they hold (1 = ink). They say
    // neither the picture's size nor how they were made, so the caller
    // gives both; nullopt when their number does not fit that size.
    std::optional<Raster> (*read_data)(std::string_view bytes, const LayoutOptions& options, int width,
                                       int height) = nullptr;
};

// "rgb565, png, svg, lvgl and lvgl8": the layouts that take `what`.
std::string output_layout_names_taking(LayoutTakes what);

// The layouts, in the order of --help; the first is the default.
std::span<const OutputLayout> output_layouts();

// The layout named `name`, or null.
const OutputLayout* find_output_layout(std::string_view name);

// The names as a list for a message: "c, c-rows, ... or utf8".
std::string output_layout_names();

}  // namespace gridlet
