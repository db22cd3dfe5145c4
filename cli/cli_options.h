// gridlet-cli's command line: what the options ask for, the --help text
// that lists them, and the parser that turns the words into Options or a
// usage error. Both are made from one table of the options (in
// cli_options.cpp): names, values, ranges, the layouts or the mode each
// belongs to, and the help lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli_payload.h"
#include "colours.h"
#include "gridlet_display.h"
#include "orientation.h"
#include "output_layouts.h"
#include "storage.h"
#include "symbol.h"

namespace gridlet::cli {

inline constexpr const char* program = "gridlet-cli";
// With --frame: the least quiet zone that a frame may leave the symbol, as
// the frame rule (gridlet_display.h) keeps it.
inline constexpr int frame_least_margin = GRIDLET_FRAME_LEAST_QUIET_ZONE;

// A whole frame asked for with --frame, in pixels.
struct Frame {
    int width = 0;
    int height = 0;
};

// What one run is asked for, as the command line says it.
struct Options {
    std::optional<std::string> text;       // the STRING argument
    std::optional<std::string> read_from;  // -r
    int level = level_m;
    int version = 0;
    const OutputLayout* layout = &output_layouts().front();
    std::optional<std::string> output;
    int scale = -1;   // -1: the layout's default
    int margin = -1;
    bool invert = false;
    std::string name = "qr";
    bool no_eci = false;
    bool raw = false;
    bool smallest = false;
    int split = 0;  // --split: 2 to 16 symbols, split_fewest (cli_split.h) for auto; 0 for one symbol
    bool check = false;
    std::optional<Rgb> fg, bg;
    bool swap_bytes = false;
    LvglFormat lvgl_format = LvglFormat::i1;  // --format
    int red_bit = 1;  // epaper-bwr: the red plane's bit for a red pixel
    bool low_pixel_first = false;  // --pixel-order low
    bool binary = false;           // --binary: the array's bytes alone
    Storage storage;
    bool definition = false, declaration = false;
    std::optional<std::string> batch;  // --batch FILE
    bool crlf = false;     // the CR before a line feed is no text: the default, still accepted
    bool keep_cr = false;  // it is
    int jobs = 0;  // 0: one per online CPU
    bool verbose = false;
    std::optional<Frame> frame;
    // Where in the frame: GRIDLET_ALIGN_* (gridlet_display.h); --at gives
    // GRIDLET_ALIGN_AT with the symbol's first pixel.
    int align = GRIDLET_ALIGN_CENTER;
    bool align_given = false;
    std::optional<std::pair<int, int>> at;
    Orientation orientation;  // --mirror-x, --mirror-y, --rotate
    PayloadOptions payload;  // --wifi, --mecard ...: a built text instead of STRING
    bool help = false;
    bool show_version = false;
};

// The options of `args` (the words after the program's name); throws a usage
// Failure for anything it cannot take.
Options parse_options(const std::vector<std::string>& args);

// --help: the options, with the layouts as their table gives them.
std::string usage_text();

// The lines of a text written with '\n' between them.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace gridlet::cli
