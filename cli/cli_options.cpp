#include "cli_options.h"

#include <getopt.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "c_names.h"
#include "cli_batch.h"
#include "cli_failure.h"
#include "cli_split.h"

namespace gridlet::cli {
namespace {

// A number that an option takes, and how its message names it: "the size
// must be a number" + " from 1 to 32" + " pixels per module" + ", not 'x'".
struct NumberRange {
    int low = 0;
    int high = 0;
    const char* must_be = nullptr;
    const char* unit = "";
};

struct OptionRow;
using Apply = void (*)(Options& options, const OptionRow& row, const std::string& value);

// One option: its names, its value, what it sets, which layouts or which
// mode it belongs to, and its --help lines. The parser's tables, the range
// checks and their messages, the refusals of options that do not go
// together and --help are all made from these rows.
struct OptionRow {
    char short_name = 0;               // 0: a long name only
    const char* long_name = nullptr;
    const char* value_name = nullptr;  // null: a flag, which takes no value
    bool Options::*flag = nullptr;
    int Options::*number = nullptr;    // a whole number in `range`
    NumberRange range = {};
    std::optional<std::string> Options::*text = nullptr;
    Apply apply = nullptr;             // a value with rules of its own
    unsigned layouts = 0;              // LayoutTakes: only for the layouts that take it
    bool batch_only = false;           // only with --batch
    // Its --help lines after the names (one per '\n'), with the
    // placeholders of expand_help; null when another row's lines tell it.
    const char* help = nullptr;
};

// A whole decimal number in [low, high].
std::optional<int> parse_number(const std::string& text, int low, int high) {
    if (text.empty() || text.size() > 6) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

// "a, b and c" (or "a, b or c").
std::string listed(const std::vector<std::string>& names, const char* last = " and ") {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) list += (i == 0 ? "" : i + 1 == names.size() ? last : ", ") + names[i];
    return list;
}

// "L, M, Q or H".
std::string level_names() {
    std::vector<std::string> names;
    for (int level = level_l; level <= level_h; ++level) names.push_back(level_name(level));
    return listed(names, " or ");
}

// "png and svg": the layouts that --invert makes as `inversion` says.
std::string layout_names(Inversion inversion) {
    std::vector<std::string> names;
    for (const OutputLayout& layout : output_layouts())
        if (layout.inversion == inversion) names.push_back(layout.name);
    return listed(names);
}

// The nearest of `names` to `word` by edit distance (a letter left out,
// added, changed, or two swapped), if it is near enough to be a slip:
// one edit in a short name, two in a longer one.
std::optional<std::string> nearest(std::string_view word, const std::vector<std::string>& names) {
    std::optional<std::string> best;
    std::size_t best_distance = 0;
    for (const std::string& name : names) {
        const std::size_t rows = word.size() + 1, columns = name.size() + 1;
        std::vector<std::size_t> d(rows * columns);
        for (std::size_t i = 0; i < rows; ++i) d[i * columns] = i;
        for (std::size_t j = 0; j < columns; ++j) d[j] = j;
        for (std::size_t i = 1; i < rows; ++i)
            for (std::size_t j = 1; j < columns; ++j) {
                const bool same = word[i - 1] == name[j - 1];
                std::size_t cost = std::min({d[(i - 1) * columns + j] + 1, d[i * columns + j - 1] + 1,
                                             d[(i - 1) * columns + j - 1] + (same ? 0 : 1)});
                if (i > 1 && j > 1 && word[i - 1] == name[j - 2] && word[i - 2] == name[j - 1])
                    cost = std::min(cost, d[(i - 2) * columns + j - 2] + 1);
                d[i * columns + j] = cost;
            }
        const std::size_t distance = d.back();
        const std::size_t allowed = name.size() <= 4 ? 1 : 2;
        if (distance > 0 && distance <= allowed && (!best || distance < best_distance)) {
            best = name;
            best_distance = distance;
        }
    }
    return best;
}

// A payload option (cli_payload.h), by its long name.
void set_payload(Options& options, const OptionRow& row, const std::string& value) {
    static constexpr std::pair<const char*, int> codes[] = {
        {"wifi", opt_wifi},       {"password", opt_password},   {"auth", opt_auth},
        {"hidden", opt_hidden},   {"mecard", opt_mecard},       {"vcard", opt_vcard},
        {"phone", opt_phone},     {"email", opt_email},         {"url", opt_url},
        {"address", opt_address}, {"geo", opt_geo},             {"mailto", opt_mailto},
        {"subject", opt_subject}, {"body", opt_body},           {"sms", opt_sms},
        {"tel", opt_tel},         {"epc", opt_epc},             {"iban", opt_iban},
        {"bic", opt_bic},         {"amount", opt_amount},       {"purpose", opt_purpose},
        {"reference", opt_reference}, {"remittance", opt_remittance}, {"information", opt_information},
        {"epc-version", opt_epc_version},
    };
    for (const auto& [name, code] : codes)
        if (std::string_view(row.long_name) == name) apply_payload_option(options.payload, code, value);
}

void set_level(Options& options, const OptionRow&, const std::string& value) {
    const std::optional<int> level = level_from_name(value);
    if (!level) throw usage_error("the level must be " + level_names() + ", not '" + value + "'");
    options.level = *level;
}

void set_type(Options& options, const OptionRow&, const std::string& value) {
    options.layout = find_output_layout(value);
    if (options.layout != nullptr) return;
    std::vector<std::string> names;
    for (const OutputLayout& layout : output_layouts()) names.push_back(layout.name);
    const std::optional<std::string> near = nearest(value, names);
    throw usage_error("unknown type '" + value + "'" + (near ? "; did you mean " + *near + "?" : "") + " (" +
                      output_layout_names() + ")");
}

void set_name(Options& options, const OptionRow&, const std::string& value) {
    if (const std::string problem = c_name_problem(value); !problem.empty())
        throw usage_error("--name needs a C identifier, not '" + value + "': " + problem);
    options.name = value;
}

void set_colour(Options& options, const OptionRow& row, const std::string& value) {
    const std::optional<Rgb> colour = parse_rgb(value);
    const bool fg = std::string_view(row.long_name) == "fg";
    if (!colour)
        throw usage_error(std::string("--") + row.long_name + " needs a colour as six hex digits RRGGBB, not '" +
                          value + "'");
    (fg ? options.fg : options.bg) = colour;
}

// "WxH": two whole numbers of pixels in the row's range, with an 'x' between them.
void set_frame(Options& options, const OptionRow& row, const std::string& value) {
    const std::size_t x = value.find('x');
    if (x != std::string::npos) {
        const auto w = parse_number(value.substr(0, x), row.range.low, row.range.high);
        const auto h = parse_number(value.substr(x + 1), row.range.low, row.range.high);
        if (w && h) {
            options.frame = Frame{*w, *h};
            return;
        }
    }
    throw usage_error("--frame needs WIDTHxHEIGHT in pixels, each from " + std::to_string(row.range.low) + " to " +
                      std::to_string(row.range.high) + " (e.g. 128x64), not '" + value + "'");
}

void set_progmem(Options& options, const OptionRow&, const std::string&) { options.storage.progmem = true; }

void set_format(Options& options, const OptionRow&, const std::string& value) {
    const std::optional<LvglFormat> format = lvgl_format_named(value);
    if (!format) throw usage_error("--format must be " + lvgl_format_names() + ", not '" + value + "'");
    options.lvgl_format = *format;
}

void set_align(Options& options, const OptionRow&, const std::string& value) {
    static constexpr std::pair<const char*, int> places[] = {
        {"center", GRIDLET_ALIGN_CENTER},          {"centre", GRIDLET_ALIGN_CENTER},
        {"top-left", GRIDLET_ALIGN_TOP_LEFT},      {"top-right", GRIDLET_ALIGN_TOP_RIGHT},
        {"bottom-left", GRIDLET_ALIGN_BOTTOM_LEFT}, {"bottom-right", GRIDLET_ALIGN_BOTTOM_RIGHT},
    };
    for (const auto& [name, align] : places)
        if (value == name) {
            options.align = align;
            options.align_given = true;
            return;
        }
    throw usage_error("--align needs center (or centre), top-left, top-right, bottom-left or bottom-right, not '" +
                      value + "'");
}

// "X,Y": two whole numbers of pixels in the row's range.
void set_at(Options& options, const OptionRow& row, const std::string& value) {
    const std::size_t comma = value.find(',');
    if (comma != std::string::npos) {
        const auto x = parse_number(value.substr(0, comma), row.range.low, row.range.high);
        const auto y = parse_number(value.substr(comma + 1), row.range.low, row.range.high);
        if (x && y) {
            options.at = std::pair{*x, *y};
            options.align = GRIDLET_ALIGN_AT;
            return;
        }
    }
    throw usage_error("--at needs X,Y in pixels, each from " + std::to_string(row.range.low) + " to " +
                      std::to_string(row.range.high) + " (e.g. 4,10), not '" + value + "'");
}

void set_mirror(Options& options, const OptionRow& row, const std::string&) {
    (std::string_view(row.long_name) == "mirror-x" ? options.orientation.mirror_x : options.orientation.mirror_y) =
        true;
}

void set_rotate(Options& options, const OptionRow&, const std::string& value) {
    for (const int degrees : {0, 90, 180, 270})
        if (value == std::to_string(degrees)) {
            options.orientation.turn = degrees;
            return;
        }
    throw usage_error("--rotate needs 90, 180 or 270 (degrees clockwise), not '" + value + "'");
}

void set_pixel_order(Options& options, const OptionRow&, const std::string& value) {
    if (value != "high" && value != "low")
        throw usage_error("--pixel-order is high or low (the bits of a byte that hold its first pixel), not '" + value +
                          "'");
    options.low_pixel_first = value == "low";
}

// "auto", or a count of symbols in the row's range.
void set_split(Options& options, const OptionRow& row, const std::string& value) {
    if (value == "auto") {
        options.split = split_fewest;
        return;
    }
    const std::optional<int> count = parse_number(value, row.range.low, row.range.high);
    if (!count)
        throw usage_error("--split needs a number of symbols from " + std::to_string(row.range.low) + " to " +
                          std::to_string(row.range.high) + ", or auto, not '" + value + "'");
    options.split = *count;
}

constexpr int max_scale = 32;
constexpr int max_margin = 32;
constexpr int max_jobs = 1024;

// The options in the order of --help. A batch option (such as one that
// keeps a line's CR) is one more row with batch_only, its lines in
// batch_help_text.
const OptionRow option_rows[] = {
    {.short_name = 'r', .long_name = "read-from", .value_name = "FILE", .text = &Options::read_from,
     .help = "read the input from FILE ('-' is standard input)"},
    {.short_name = 'l', .long_name = "level", .value_name = "L|M|Q|H", .apply = set_level,
     .help = "error correction level (default M)"},
    {.short_name = 'v', .long_name = "symversion", .value_name = "N", .number = &Options::version,
     .range = {min_version, max_version, "the version must be a number"},
     .help = "symbol version {range} (default: the smallest that holds\n"
             "the data); a version too small for the data is an error"},
    {.short_name = 't', .long_name = "type", .value_name = "TYPE", .apply = set_type,
     .help = "output layout (default {default_type}):\n{layouts}"},
    {.short_name = 'o', .long_name = "output", .value_name = "FILE", .text = &Options::output,
     .help = "write to FILE instead of standard output; FILE is\n"
             "replaced only when everything succeeded: a new file\n"
             "beside it takes its name, owner, group and\n"
             "permissions, and an interruption leaves FILE as it\n"
             "was. FILE is rewritten in place instead when it has\n"
             "several hard links (so that all of them keep one\n"
             "content), when its folder takes no new file, or when\n"
             "a new file cannot take its owner and group"},
    {.short_name = 's', .long_name = "size", .value_name = "N", .number = &Options::scale,
     .range = {1, max_scale, "the size must be a number", " pixels per module"},
     .help = "pixels per module, {range} (default 1 for the C layouts,\n"
             "XBM and utf8; 8 for PNG and SVG; with --frame the\n"
             "largest that fits)"},
    {.short_name = 'm', .long_name = "margin", .value_name = "N", .number = &Options::margin,
     .range = {0, max_margin, "the margin must be a number", " modules"},
     .help = "quiet zone in modules, {range} (default 0 for c, c-rows,\n"
             "c-pages and xbm; 4 for the others; with --frame at\n"
             "least 2, default whatever the largest size leaves)"},
    {.long_name = "frame", .value_name = "WxH", .range = {1, max_frame_side}, .apply = set_frame,
     .help = "a whole frame of W x H pixels, {range} each (128x64\n"
             "is the 1024-byte buffer of an SSD1306 with c-pages):\n"
             "the symbol centred in it (an odd pixel over goes to\n"
             "the right or below; or see --align and --at) at the\n"
             "largest size that keeps a quiet zone of at least 2\n"
             "modules (or of -m), or at exactly -s; the rest of\n"
             "the frame is light (lit with --invert)"},
    {.long_name = "align", .value_name = "WHERE", .apply = set_align,
     .help = "where the symbol goes in the --frame: center (or\n"
             "centre; the default), top-left, top-right, bottom-left\n"
             "or bottom-right, a corner leaving the least quiet zone\n"
             "(2 modules, or -m) to its two edges; the size is\n"
             "the same as centred"},
    {.long_name = "at", .value_name = "X,Y", .range = {0, max_frame_side}, .apply = set_at,
     .help = "instead of --align, the symbol's top left module at\n"
             "pixel X,Y of the --frame (its quiet zone around it);\n"
             "refused unless the least quiet zone is left to every\n"
             "edge, with the X and Y that would do"},
    {.long_name = "mirror-x", .apply = set_mirror,
     .help = "mirror the whole output left to right (every row from\n"
             "its right end), for a controller that scans its\n"
             "columns the other way (an SSD1306's segment remap)"},
    {.long_name = "mirror-y", .apply = set_mirror,
     .help = "mirror it top to bottom (the last row first)"},
    {.long_name = "rotate", .value_name = "DEGREES", .apply = set_rotate,
     .help = "turn the whole output 90, 180 or 270 degrees\n"
             "clockwise, for a display mounted sideways or upside\n"
             "down; the mirrors come first, then the turn. 90 and\n"
             "270 swap a frame's width and height (--frame is the\n"
             "picture as seen). --check undoes mirrors and turn\n"
             "before it reads, as the display's scan does"},
    {.long_name = "invert", .flag = &Options::invert,
     .help = "swap dark and light: a 1 bit (a black pixel) is a light\n"
             "module, for displays that light set bits; utf8 then\n"
             "suits dark text on a light background; {negative}\n"
             "become a negative, which many readers do not read;\n"
             "{refused} refuse it (give --fg and --bg)"},
    {.long_name = "name", .value_name = "IDENT", .apply = set_name,
     .help = "C name of the array and its macros (default qr, with\n"
             "QR_WIDTH); no keyword of C or C++, no name reserved\n"
             "to the compiler or that GCC predefines, and no main"},
    {.long_name = "progmem", .apply = set_progmem, .layouts = takes_storage,
     .help = "keep the array in AVR flash (PROGMEM, read there with\n"
             "pgm_read_byte or pgm_read_word); the same file builds\n"
             "for other targets"},
    {.long_name = "definition", .flag = &Options::definition, .layouts = takes_storage,
     .help = "one definition with external linkage, for one .c file,\n"
             "instead of a header with a static copy for each file"},
    {.long_name = "declaration", .flag = &Options::declaration, .layouts = takes_storage,
     .help = "the header for that definition: the macros and an extern\n"
             "declaration (for lvgl and lvgl8, of the descriptor)\n"
             "{storage_options} are for\n"
             "{storage}"},
    {.long_name = "fg", .value_name = "RRGGBB", .apply = set_colour, .layouts = takes_colours,
     .help = "colour of the ink: the dark modules, or the light ones\n"
             "with --invert (default 000000); for epaper-bwr any\n"
             "colour but 000000 and FFFFFF is the panel's red or\n"
             "yellow, given as it looks"},
    {.long_name = "bg", .value_name = "RRGGBB", .apply = set_colour, .layouts = takes_colours,
     .help = "colour of the rest and the quiet zone (default FFFFFF);\n"
             "--fg must be darker than --bg, with a contrast ratio of\n"
             "at least 4.5:1 (WCAG); gray2 and gray4 take the level\n"
             "nearest each one's relative luminance, and refuse a pair\n"
             "that the levels leave under 4.5:1; both are for\n"
             "{colours}"},
    {.long_name = "swap-bytes", .flag = &Options::swap_bytes, .layouts = takes_swap_bytes,
     .help = "rgb565: each value's two bytes swapped, high byte first\n"
             "in memory, as a display's bus takes them: TFT_eSPI\n"
             "pushImage with setSwapBytes(false), DMA transfers;\n"
             "without it, for drawRGBBitmap, or pushImage after\n"
             "setSwapBytes(true)"},
    {.long_name = "format", .value_name = "FMT", .apply = set_format, .layouts = takes_format,
     .help = "the LVGL image's pixels (default i1): i1, i2, i4 (a\n"
             "palette of 2, 4 or 16 colours), l8 (grey), a8 (opacity:\n"
             "ink opaque, paper transparent, drawn in the style's\n"
             "recolour over a light background; no --fg or --bg),\n"
             "rgb565 (low byte first), rgb888, argb8888; LVGL 8 has\n"
             "no l8 or rgb888, and its rgb565 (LV_IMG_CF_TRUE_COLOR)\n"
             "and argb8888 (TRUE_COLOR_ALPHA) need LV_COLOR_DEPTH 16\n"
             "and 32; for {format}"},
    {.long_name = "red-bit", .value_name = "1|0", .number = &Options::red_bit,
     .range = {0, 1, "--red-bit must be a bit"}, .layouts = takes_red_bit,
     .help = "epaper-bwr: the red plane's bit for red. 1 (default):\n"
             "SSD1680, SSD1675A, SSD1681, and UC8151/IL0373, UC8176\n"
             "and UC8179 at their reset data polarity; 0: UC81xx\n"
             "with DDX[1] set in CDI (0x50), SSD168x with the red\n"
             "RAM inverted (0x21)"},
    {.long_name = "pixel-order", .value_name = "high|low", .apply = set_pixel_order, .layouts = takes_pixel_order,
     .help = "a byte's first pixel in its high bits\n"
             "(default; SSD1322 with A0h nibble re-map on, as 256 x 64\n"
             "modules are set up; MicroPython's GS4_HMSB) or in its\n"
             "low bits (SSD1327 as reset leaves it, A0h nibble\n"
             "re-map off; MicroPython's GS2_HMSB); for {pixel_order}"},
    {.long_name = "binary", .flag = &Options::binary, .layouts = takes_binary,
     .help = "write the array's bytes alone, a binary file for a file\n"
             "system or a serial link, instead of C text: in the order\n"
             "they lie in memory on a little-endian target (rgb565 low\n"
             "byte first, high with --swap-bytes; argb8888 B, G, R,\n"
             "A; epaper-bwr its black plane, then its red one), with\n"
             "no width or height; --batch writes a file a line. For\n"
             "{binary}"},
    {.long_name = "no-eci", .flag = &Options::no_eci, .help = "never write an ECI header"},
    {.long_name = "raw", .flag = &Options::raw,
     .help = "encode the input bytes exactly as they are, in the\n"
             "encoder's own modes (default: the input is UTF-8 text)"},
    {.long_name = "smallest", .flag = &Options::smallest,
     .help = "cut the data into the segments that give the smallest\n"
             "symbol, which may fit where the default does not\n"
             "(default: the window's segmentation, bit for bit)"},
    {.long_name = "split", .value_name = "N|auto", .range = {2, max_sequence_symbols}, .apply = set_split,
     .help = "spread the text over N symbols ({range}) that a reader\n"
             "joins again (structured append), or with auto over the\n"
             "fewest that hold it (one plain symbol when one does);\n"
             "each at -v, or else at the smallest version that holds\n"
             "its share, the shares balanced and cut between\n"
             "characters. Text layouts write the arrays NAME_1_of_N\n"
             "... into one output; png and svg a file a symbol, -o\n"
             "FILE with _1_of_N before its extension"},
    {.long_name = "check", .flag = &Options::check,
     .help = "draw the output as it will be seen and fail unless\n"
             "zbar and zxing-cpp both read back the input: the C\n"
             "layouts as a display draws them (set bits dark on a\n"
             "light screen; with --invert lit on a dark one),\n"
             "rgb565, lvgl and PNG as their pixels are (the grey\n"
             "layouts on an unlit screen), epaper-bwr as the panel\n"
             "shows its planes (in grey), SVG as librsvg renders it,\n"
             "utf8 on a terminal; --binary's bytes at the run's size"},
    {.long_name = "verbose", .flag = &Options::verbose,
     .help = "say on standard error what was chosen: version,\n"
             "level, mask, the form of the text and its segments\n"
             "(mode and characters of each), and the output's size\n"
             "in pixels"},
    // The batch's lines in --help are batch_help_text's.
    {.long_name = "batch", .value_name = "FILE", .text = &Options::batch, .help = "{batch}"},
    {.long_name = "crlf", .flag = &Options::crlf, .batch_only = true},
    {.long_name = "keep-cr", .flag = &Options::keep_cr, .batch_only = true},
    {.short_name = 'j', .long_name = "jobs", .value_name = "N", .number = &Options::jobs,
     .range = {1, max_jobs, "-j needs a number of threads"}, .batch_only = true},
    // The payload options; their lines in --help are payload_help_text's.
    {.long_name = "wifi", .value_name = "SSID", .apply = set_payload, .help = "{payload}"},
    {.long_name = "password", .value_name = "PW", .apply = set_payload},
    {.long_name = "auth", .value_name = "WPA|WEP|nopass", .apply = set_payload},
    {.long_name = "hidden", .apply = set_payload},
    {.long_name = "mecard", .value_name = "NAME", .apply = set_payload},
    {.long_name = "vcard", .value_name = "NAME", .apply = set_payload},
    {.long_name = "phone", .value_name = "NUMBER", .apply = set_payload},
    {.long_name = "email", .value_name = "ADDRESS", .apply = set_payload},
    {.long_name = "url", .value_name = "URL", .apply = set_payload},
    {.long_name = "address", .value_name = "TEXT", .apply = set_payload},
    {.long_name = "geo", .value_name = "LAT,LON", .apply = set_payload},
    {.long_name = "mailto", .value_name = "ADDRESS", .apply = set_payload},
    {.long_name = "subject", .value_name = "TEXT", .apply = set_payload},
    {.long_name = "body", .value_name = "TEXT", .apply = set_payload},
    {.long_name = "sms", .value_name = "NUMBER", .apply = set_payload},
    {.long_name = "tel", .value_name = "NUMBER", .apply = set_payload},
    {.long_name = "epc", .value_name = "NAME", .apply = set_payload},
    {.long_name = "iban", .value_name = "IBAN", .apply = set_payload},
    {.long_name = "bic", .value_name = "BIC", .apply = set_payload},
    {.long_name = "amount", .value_name = "EUROS", .apply = set_payload},
    {.long_name = "purpose", .value_name = "CODE", .apply = set_payload},
    {.long_name = "reference", .value_name = "REF", .apply = set_payload},
    {.long_name = "remittance", .value_name = "TEXT", .apply = set_payload},
    {.long_name = "information", .value_name = "TEXT", .apply = set_payload},
    {.long_name = "epc-version", .value_name = "001|002", .apply = set_payload},
    {.short_name = 'h', .long_name = "help", .flag = &Options::help, .help = "show this help and exit"},
    {.short_name = 'V', .long_name = "version", .flag = &Options::show_version,
     .help = "show the version and exit"},
};

// getopt_long's code of a row: its letter, or 256 and up for a long name only.
int code_of(const OptionRow& row) {
    return row.short_name != 0 ? row.short_name : 256 + static_cast<int>(&row - option_rows);
}

const OptionRow* row_of_code(int code) {
    for (const OptionRow& row : option_rows)
        if (code_of(row) == code) return &row;
    return nullptr;
}

// getopt_long's two tables, made once from the rows.
struct GetoptTables {
    std::string short_options = ":";  // ':' first: a missing value is told apart
    std::vector<option> long_options;
    GetoptTables() {
        for (const OptionRow& row : option_rows) {
            if (row.short_name != 0) short_options += std::string(1, row.short_name) + (row.value_name ? ":" : "");
            long_options.push_back({row.long_name, row.value_name ? required_argument : no_argument, nullptr,
                                    code_of(row)});
        }
        long_options.push_back({nullptr, 0, nullptr, 0});
    }
};

const GetoptTables& getopt_tables() {
    static const GetoptTables tables;
    return tables;
}

// "--progmem, --definition and --declaration": the rows that belong to the
// layouts that take `what`.
std::string options_for(unsigned what) {
    std::vector<std::string> names;
    for (const OptionRow& row : option_rows)
        if (row.layouts == what) names.push_back(std::string("--") + row.long_name);
    return listed(names);
}

// Why getopt_long refused an option. An optopt that is no option letter of
// ours is an unknown short option; otherwise the refused word was a whole
// long option, now at argv[optind - 1]: unknown (optopt 0), an ambiguous
// abbreviation (optopt 0), or one that takes no value given one
// ("--invert=1", optopt the option's code).
std::string option_problem(int code, std::string_view word) {
    const std::string& short_options = getopt_tables().short_options;
    if (code > 0 && code < 256 && short_options.find(static_cast<char>(code)) == std::string::npos)
        // A text such as "-5 degrees" looks like options to the parser.
        return std::string("unknown option '-") + static_cast<char>(code) +
               "'; put -- before a text that begins with '-'";
    if (word.substr(0, 2) != "--") return "unknown option '" + std::string(word) + "'";
    const std::string_view name = word.substr(2, word.find('=') - 2);
    if (code != 0) {
        const OptionRow* row = row_of_code(code);
        if (row != nullptr && std::string_view(row->long_name).substr(0, name.size()) == name)
            return "option '--" + std::string(row->long_name) + "' takes no value";
    }
    std::vector<std::string> matches, names;
    for (const OptionRow& row : option_rows) {
        names.push_back(row.long_name);
        if (!name.empty() && std::string_view(row.long_name).substr(0, name.size()) == name)
            matches.push_back(std::string("--") + row.long_name);
    }
    if (matches.size() > 1) {
        std::string list;
        for (const std::string& match : matches) list += (list.empty() ? "" : ", ") + match;
        return "option '--" + std::string(name) + "' is ambiguous (" + list + ")";
    }
    const std::optional<std::string> near = nearest(name, names);
    return "unknown option '--" + std::string(name) + "'" + (near ? " (did you mean --" + *near + "?)" : "");
}

// One option that getopt_long accepted, with its value (empty for none).
void apply_option(Options& options, const OptionRow& row, const std::string& value) {
    if (row.flag != nullptr) options.*row.flag = true;
    if (row.text != nullptr) options.*row.text = value;
    if (row.apply != nullptr) row.apply(options, row, value);
    if (row.number != nullptr) {
        const std::optional<int> number = parse_number(value, row.range.low, row.range.high);
        if (!number)
            throw usage_error(std::string(row.range.must_be) + " from " + std::to_string(row.range.low) + " to " +
                              std::to_string(row.range.high) + row.range.unit + ", not '" + value + "'");
        options.*row.number = *number;
    }
}

// The options that only some layouts take, against the layout chosen.
void check_layout_options(Options& options, const std::vector<const OptionRow*>& given) {
    const unsigned takes = options.layout->takes;
    for (const unsigned what : {unsigned{takes_colours}, unsigned{takes_storage}, unsigned{takes_swap_bytes},
                                unsigned{takes_format}, unsigned{takes_red_bit}, unsigned{takes_pixel_order},
                                unsigned{takes_binary}}) {
        if (takes & what) continue;
        for (const OptionRow* row : given) {
            if (row->layouts != what) continue;
            const std::string names = options_for(what);
            // An LVGL image has a binary form of its own, which LVGL reads from a file.
            const bool lvgl = what == takes_binary && (takes & takes_format) && !options.layout->binary;
            throw usage_error(names + (names.find(' ') == std::string::npos ? " is for " : " are for ") +
                              output_layout_names_taking(static_cast<LayoutTakes>(what)) + " (not " +
                              options.layout->name + ")" +
                              (lvgl ? "; LVGL's own image file is -t " + std::string(options.layout->name) + "-bin"
                                    : std::string()));
        }
    }
    // E-paper's planes have the polarity that its controller documents.
    if (options.invert && (options.layout->takes & takes_red_bit))
        throw usage_error(std::string("--invert is not for ") + options.layout->name +
                          ", whose planes keep the polarity its controller documents (1 white in the black "
                          "plane); inverted it would show a negative that zbar and zxing-cpp do not read. For a "
                          "controller set to 0 for red give --red-bit 0, for other colours --fg and --bg");
    // Their pixels or palette show dark modules dark on every display;
    // inverted, they are only a negative that readers do not take.
    if (options.invert && options.layout->inversion == Inversion::refused)
        throw usage_error(std::string("--invert is not for ") + options.layout->name +
                          ", which shows its own colours on every display, dark modules dark; inverted it is "
                          "only a negative that zbar and zxing-cpp do not read. For other colours give --fg and --bg");
    // The bytes alone have no C form to keep.
    if (options.binary && (options.definition || options.declaration || options.storage.progmem))
        throw usage_error(std::string("--binary writes the array's bytes alone, not C text, so ") +
                          (options.declaration ? "--declaration" : options.definition ? "--definition" : "--progmem") +
                          " has nothing to do with it; give one or the other");
    if (options.definition && options.declaration)
        throw usage_error("give either --definition (for one .c file) or --declaration (for its header), not both");
    if (options.definition) options.storage.linkage = Linkage::definition;
    if (options.declaration) {
        if (options.check) throw usage_error("--declaration holds no picture to check; check the --definition");
        options.storage.linkage = Linkage::declaration;
    }
    const Colours colours{options.fg.value_or(Colours{}.ink), options.bg.value_or(Colours{}.paper)};
    const std::string problem = contrast_problem(colours);
    if (!problem.empty()) throw Failure{exit_bad_usage, problem};
}

// The -t lines: each layout's name and help, under its heading, two
// columns in from the option's own lines.
std::string layout_help_lines() {
    std::string text;
    for (const OutputLayout& layout : output_layouts()) {
        if (layout.help_heading != nullptr)
            for (std::string_view line : split_lines(layout.help_heading)) text += "  " + std::string(line) + "\n";
        // A name too long for its column has a line of its own.
        std::string name = layout.name;
        if (name.size() > 8) {
            text += "  " + name + "\n";
            name.clear();
        }
        name.resize(9, ' ');
        bool first = true;
        for (std::string_view line : split_lines(layout.help)) {
            text += "  " + (first ? name : std::string(9, ' ')) + std::string(line) + "\n";
            first = false;
        }
    }
    return text;
}

// A row's help with its placeholders filled in.
std::string expand_help(const OptionRow& row) {
    std::string text = row.help;
    const auto fill = [&text](std::string_view key, const std::string& value) {
        for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    };
    fill("{range}", std::to_string(row.range.low) + "-" + std::to_string(row.range.high));
    fill("{default_type}", output_layouts().front().name);
    fill("{storage_options}", options_for(takes_storage));
    fill("{storage}", output_layout_names_taking(takes_storage));
    fill("{colours}", output_layout_names_taking(takes_colours));
    fill("{format}", output_layout_names_taking(takes_format));
    fill("{negative}", layout_names(Inversion::negative));
    fill("{refused}", layout_names(Inversion::refused));
    fill("{binary}", output_layout_names_taking(takes_binary));
    fill("{pixel_order}", output_layout_names_taking(takes_pixel_order));
    if (text.size() >= 9 && text.substr(text.size() - 9) == "{layouts}") {
        text.resize(text.size() - 9);
        std::string lines = layout_help_lines();
        lines.pop_back();  // the last line break is the row's own
        text += lines;
    }
    return text;
}

// The width of --help's lines.
constexpr std::size_t help_width = 80;

// A row in --help: the names in a column of 24, then its lines.
std::string help_of(const OptionRow& row) {
    if (row.help == nullptr) return {};
    if (std::string_view(row.help) == "{batch}") return batch_help_text();
    if (std::string_view(row.help) == "{payload}") return payload_help_text();
    std::string label = row.short_name != 0 ? std::string("  -") + row.short_name + ", " : std::string(6, ' ');
    label += std::string("--") + row.long_name + (row.value_name ? std::string(" ") + row.value_name : "");
    label.resize(std::max<std::size_t>(label.size() + 2, 24), ' ');
    std::string text;
    bool first = true;
    const std::string lines = expand_help(row);
    for (std::string_view line : split_lines(lines)) {
        // A placeholder's list can make a line too long: it goes on below.
        for (;;) {
            const std::string& lead = first ? label : std::string(24, ' ');
            std::size_t cut = line.size();
            if (lead.size() + line.size() > help_width) {
                cut = line.rfind(' ', help_width - lead.size());
                if (cut == std::string_view::npos || cut == 0) cut = line.size();
            }
            text += lead + std::string(line.substr(0, cut)) + "\n";
            first = false;
            if (cut >= line.size()) break;
            line.remove_prefix(cut + 1);
        }
    }
    return text;
}

}  // namespace

// The lines of a text written with '\n' between them.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (;;) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return lines;
        text.remove_prefix(end + 1);
    }
}

// --help: the options, with the layouts as their table gives them.
std::string usage_text() {
    std::string text =
        "Usage: gridlet-cli [OPTION]... [STRING]\n"
        "  or:  gridlet-cli [OPTION]... --batch FILE\n"
        "Encode STRING (or standard input, or a file) as a QR Code symbol and write it\n"
        "as C data for firmware (bitmaps, display pages, LVGL images, RGB565), as\n"
        "XBM, PNG or SVG, or as a preview for the terminal.\n"
        "Input is taken byte for byte: a newline at its end (as echo adds) is encoded.\n"
        "A STRING that begins with '-' goes after -- (gridlet-cli -- '-5 degrees').\n"
        "\n";
    for (const OptionRow& row : option_rows) text += help_of(row);
    text +=
        "\n"
        "Exit status: 0 success; 1 the data fits no symbol at that level or version,\n"
        "or the symbol does not fit the frame; 2 bad usage or input, or the output\n"
        "cannot be written; 3 --check found that the output does not read back.\n";
    return text;
}

Options parse_options(const std::vector<std::string>& args) {
    // getopt_long permutes its vector: a copy of the words, behind the name.
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    const GetoptTables& tables = getopt_tables();
    Options options;
    std::vector<const OptionRow*> given;
    optind = 0;  // a fresh scan, whatever an earlier run left behind
    opterr = 0;  // our own messages
    int code;
    while ((code = getopt_long(argc, argv.data(), tables.short_options.c_str(), tables.long_options.data(),
                               nullptr)) != -1) {
        if (code == ':') throw usage_error(std::string("option '") + argv[optind - 1] + "' needs a value");
        const OptionRow* row = code == '?' ? nullptr : row_of_code(code);
        if (row == nullptr) throw usage_error(option_problem(optopt, argv[optind - 1]));
        apply_option(options, *row, optarg != nullptr ? optarg : "");
        given.push_back(row);
    }
    if (optind < argc) options.text = argv[optind++];
    if (optind < argc)
        throw usage_error("one text only, but '" + std::string(argv[optind]) +
                          "' follows it; quote a text that has blanks");
    if (options.text && options.read_from) throw usage_error("give either a text or --read-from, not both");
    if (payload_given(options.payload) && (options.text || options.read_from || options.batch))
        throw usage_error("a payload option makes the text; give no text, --read-from or --batch with it");
    if (std::optional<std::string> payload = payload_text(options.payload)) options.text = std::move(payload);
    check_layout_options(options, given);
    if (options.frame && options.margin >= 0 && options.margin < frame_least_margin)
        throw usage_error("with --frame the quiet zone must be at least " + std::to_string(frame_least_margin) +
                          " modules, so that the symbol stands clear of whatever is around the frame; not -m " +
                          std::to_string(options.margin));
    if ((options.align_given || options.at) && !options.frame)
        throw usage_error(std::string(options.at ? "--at" : "--align") +
                          " places the symbol in a frame; give --frame WxH with it");
    if (options.align_given && options.at) throw usage_error("give either --align or --at, not both");
    if (options.batch && options.split != 0)
        throw usage_error("--split spreads one text over several symbols; it does not go with --batch");
    if (options.batch && (options.text || options.read_from))
        throw usage_error("--batch reads its texts from its file; give no text and no --read-from with it");
    if (!options.batch) {
        std::vector<std::string> batch_only;
        bool any = false;
        for (const OptionRow& row : option_rows) {
            if (!row.batch_only) continue;
            batch_only.push_back(std::string("--") + row.long_name);
            any = any || std::find(given.begin(), given.end(), &row) != given.end();
        }
        if (any) throw usage_error(listed(batch_only) + " go with --batch");
    }
    if (options.crlf && options.keep_cr) throw usage_error("--crlf drops the CR that --keep-cr keeps; give one of them");
    return options;
}

}  // namespace gridlet::cli
