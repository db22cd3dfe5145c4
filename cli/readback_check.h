// --check: the output drawn as a person will see it (its layout's
// appearance) and decoded with zbar and zxing-cpp, both of which must read
// back what was meant to be encoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output_layouts.h"

namespace gridlet::cli {

struct CheckRequest {
    const OutputLayout* layout = &output_layouts().front();
    std::string_view output;        // exactly what is to be written
    bool inverted = false;          // written with --invert
    int pixels_per_module = 1;      // of the output as written
    // How the output was mirrored and turned for its display, whose scan
    // undoes it: the check undoes it too before it reads.
    Orientation orientation;
    std::string_view payload;       // the bytes given to the encoder
    std::optional<std::string_view> text;  // the UTF-8 text that must read back, unless raw
    // --binary: the output is the layout's array alone, made with these
    // options, of a picture binary_width x binary_height (which the bytes
    // do not say); null for the layout's own output.
    const LayoutOptions* binary = nullptr;
    int binary_width = 0;
    int binary_height = 0;
};

// Empty when the libraries that checking this request's layout needs are
// there; else why not and what to install. check_output says the same as
// its problem, as "nothing was checked: ...".
std::string check_cannot_run(const CheckRequest& request);

// Empty when the output, seen as its layout's appearance says, reads back
// as the payload with both decoders (and as the text with zxing-cpp, which
// reports how it reads the bytes as characters, and that it reads no mirror
// image); otherwise what went wrong,
// in a few words on one line.
//
// What is seen, once the mirrors and the turn are undone: a PNG's pixels and an SVG drawn by librsvg at its own size,
// each by itself and as it is, as the decoders' own command-line readers
// read a picture file; a display layout's bits with set bits dark and the
// rest of a light screen around them, or, inverted, set bits lit on a dark
// screen; a picture in its own colours (RGB565, LVGL) as it shows, by
// itself; the terminal preview with lit characters light on a dark
// terminal, or, inverted, dark on a light one. The last three are looked at
// as a camera would: fewer than four pixels a module enlarged, pixel for
// pixel, and more than 32 made smaller. A picture file whose modules are too
// small or too large for a reader fails, and the message says the size at
// which it reads.
std::string check_output(const CheckRequest& request);

// check_output for the symbols of one structured append sequence, `parts`
// in their order, each with its part's bytes as payload (and its text): 
// zxing-cpp must read each as its part, its place, the count and `parity`;
// zbar, which reads a sequence only whole, must read all of them seen
// together (in a grid, as if shown side by side) as `whole`; and the
// sequence joined by zxing-cpp must be `whole` and, when given, `text`.
// Empty when all hold, else what went wrong ("symbol 2 of 3: ...").
std::string check_sequence(const std::vector<CheckRequest>& parts, int parity, std::string_view whole,
                           std::optional<std::string_view> text);

}  // namespace gridlet::cli
