// gridlet-cli's run in its steps: the options, the input, the symbol (or
// the message why there is none), the output in its layout, the check and
// the writing. It only connects the modules: text rules and the symbol in
// text/, the layouts in export/.
#include "cli_run.h"

#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string_view>

#include "c_names.h"
#include "cli_batch.h"
#include "cli_failure.h"
#include "cli_files.h"
#include "output_layouts.h"
#include "readback_check.h"
#include "symbol.h"
#include "text_encodings.h"
#include "text_input.h"

#ifndef GRIDLET_VERSION
#define GRIDLET_VERSION "1.0.0"
#endif

namespace gridlet::cli {
namespace {

constexpr const char* program = "gridlet-cli";
constexpr int max_scale = 32;
constexpr int max_margin = 32;
constexpr int max_jobs = 1024;
// With --frame: the quiet zone aimed for unless -m says otherwise, and the
// least that a frame may leave the symbol.
constexpr int frame_default_margin = 4;
constexpr int frame_least_margin = 2;

// ---- Standard streams -----------------------------------------------------

bool is_terminal(int fd, bool in_memory) { return !in_memory && isatty(fd) == 1; }

// A message stays one line whatever the words it quotes hold: control
// characters (a line break, a terminal's escape) are written as \xNN.
std::string one_line(std::string_view message) {
    std::string line;
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            line += c;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        line += escaped;
    }
    return line;
}

// Standard output, the run's product: a write that fails there (a full
// disk, a closed descriptor) fails the run.
void write_standard_output(const CliStreams& streams, std::string_view data) {
    if (streams.output_bytes != nullptr) {
        streams.output_bytes->append(data);
        return;
    }
    const std::string error = write_all(streams.output_fd, data);
    if (!error.empty()) throw Failure{exit_bad_usage, "cannot write to standard output: " + error};
}

// ---- Options --------------------------------------------------------------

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
        "\n"
        "  -r, --read-from FILE  read the input from FILE ('-' is standard input)\n"
        "  -l, --level L|M|Q|H   error correction level (default M)\n"
        "  -v, --symversion N    symbol version 1-40 (default: the smallest that holds\n"
        "                        the data); a version too small for the data is an error\n";
    text += "  -t, --type TYPE       output layout (default " + std::string(output_layouts().front().name) + "):\n";
    const std::string indent(26, ' ');
    for (const OutputLayout& layout : output_layouts()) {
        if (layout.help_heading != nullptr)
            for (std::string_view line : split_lines(layout.help_heading)) text += indent + std::string(line) + "\n";
        std::string name = layout.name;
        name.resize(9, ' ');
        bool first = true;
        for (std::string_view line : split_lines(layout.help)) {
            text += indent + (first ? name : std::string(9, ' ')) + std::string(line) + "\n";
            first = false;
        }
    }
    text +=
        "  -o, --output FILE     write to FILE instead of standard output; FILE is\n"
        "                        replaced only when everything succeeded: a new file\n"
        "                        beside it takes its name, owner, group and\n"
        "                        permissions, and an interruption leaves FILE as it\n"
        "                        was. FILE is rewritten in place instead when it has\n"
        "                        several hard links (so that all of them keep one\n"
        "                        content), when its folder takes no new file, or when\n"
        "                        a new file cannot take its owner and group\n"
        "  -s, --size N          pixels per module, 1-32 (default 1 for the C layouts,\n"
        "                        XBM and utf8; 8 for PNG and SVG; with --frame the\n"
        "                        largest that fits)\n"
        "  -m, --margin N        quiet zone in modules, 0-32 (default 0 for c, c-rows,\n"
        "                        c-pages and xbm; 4 for the others; with --frame at\n"
        "                        least 2, default 4)\n"
        "      --frame WxH       a whole frame of W x H pixels, 1-8192 each (128x64\n"
        "                        is the 1024-byte buffer of an SSD1306 with c-pages):\n"
        "                        the symbol centred in it (an odd pixel over goes to\n"
        "                        the right or below) at the largest size that keeps\n"
        "                        a quiet zone of -m modules (by default 4, or as many\n"
        "                        as fit, down to 2), or at exactly -s; the rest of\n"
        "                        the frame is light (lit with --invert)\n"
        "      --invert          swap dark and light: a 1 bit (a black pixel) is a light\n"
        "                        module, for displays that light set bits; utf8 then\n"
        "                        suits dark text on a light background\n"
        "      --name IDENT      C name of the array and its macros (default qr, with\n"
        "                        QR_WIDTH); no keyword of C or C++, no name reserved\n"
        "                        to the compiler or that GCC predefines, and no main\n"
        "      --progmem         keep the array in AVR flash (PROGMEM, read there with\n"
        "                        pgm_read_byte or pgm_read_word); the same file builds\n"
        "                        for other targets\n"
        "      --definition      one definition with external linkage, for one .c file,\n"
        "                        instead of a header with a static copy for each file\n"
        "      --declaration     the header for that definition: the macros and an extern\n"
        "                        declaration (for lvgl and lvgl8, of the descriptor)\n"
        "                        --progmem, --definition and --declaration are for\n"
        "                        " + output_layout_names_taking(takes_storage) + "\n"
        "      --fg RRGGBB       colour of the ink: the dark modules, or the light ones\n"
        "                        with --invert (default 000000)\n"
        "      --bg RRGGBB       colour of the rest and the quiet zone (default FFFFFF);\n"
        "                        --fg must be darker than --bg, with a contrast ratio of\n"
        "                        at least 4.5:1 (WCAG); both are for\n"
        "                        " + output_layout_names_taking(takes_colours) + "\n"
        "      --swap-bytes      rgb565: each value's two bytes swapped, high byte first\n"
        "                        in memory, as a display's bus takes them: TFT_eSPI\n"
        "                        pushImage with setSwapBytes(false), DMA transfers;\n"
        "                        without it, for drawRGBBitmap, or pushImage after\n"
        "                        setSwapBytes(true)\n"
        "      --no-eci          never write an ECI header\n"
        "      --raw             encode the input bytes exactly as they are, in the\n"
        "                        encoder's own modes (default: the input is UTF-8 text)\n"
        "      --smallest        cut the data into the segments that give the smallest\n"
        "                        symbol, which may fit where the default does not\n"
        "                        (default: the window's segmentation, bit for bit)\n"
        "      --check           draw the output as it will be seen and fail unless\n"
        "                        zbar and zxing-cpp both read back the input: the C\n"
        "                        layouts as a display draws them (set bits dark on a\n"
        "                        light screen; with --invert lit on a dark one),\n"
        "                        rgb565, lvgl and PNG as their pixels are, SVG as\n"
        "                        librsvg renders it, utf8 on a terminal\n"
        "      --verbose         say on standard error what was chosen: version,\n"
        "                        level, mask, the form of the text and its segments\n"
        "                        (mode and characters of each), and the output's size\n"
        "                        in pixels\n";
    text += batch_help_text();
    text +=
        "  -h, --help            show this help and exit\n"
        "  -V, --version         show the version and exit\n"
        "\n"
        "Exit status: 0 success; 1 the data fits no symbol at that level or version,\n"
        "or the symbol does not fit the frame; 2 bad usage or input, or the output\n"
        "cannot be written; 3 --check found that the output does not read back.\n";
    return text;
}

// A whole frame asked for with --frame, in pixels.
struct Frame {
    int width = 0;
    int height = 0;
};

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
    bool check = false;
    std::optional<Rgb> fg, bg;
    bool swap_bytes = false;
    Storage storage;
    bool definition = false, declaration = false;
    std::optional<std::string> batch;  // --batch FILE
    bool crlf = false;
    int jobs = 0;  // 0: one per online CPU
    bool verbose = false;
    std::optional<Frame> frame;
    bool help = false;
    bool show_version = false;
};

// A whole decimal number in [low, high].
std::optional<int> parse_number(const char* text, int low, int high) {
    if (text == nullptr || *text == '\0' || std::strlen(text) > 6) return std::nullopt;
    int value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return std::nullopt;
        value = value * 10 + (*p - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

// "L, M, Q or H".
std::string level_names() {
    std::string names;
    for (int level = level_l; level <= level_h; ++level)
        names += std::string(level == level_l ? "" : level == level_h ? " or " : ", ") + level_name(level);
    return names;
}

// Why getopt_long refused an option. An optopt that is no option letter of
// ours is an unknown short option; otherwise the refused word was a whole
// long option, now at argv[optind - 1]: unknown (optopt 0), an ambiguous
// abbreviation (optopt 0), or one that takes no value given one
// ("--invert=1", optopt the option's code).
std::string option_problem(int code, const char* short_options, std::string_view word,
                           const option* long_options) {
    if (code > 0 && code < 256 && std::strchr(short_options, code) == nullptr)
        return std::string("unknown option '-") + static_cast<char>(code) + "'";
    if (word.substr(0, 2) != "--") return "unknown option '" + std::string(word) + "'";
    const std::string_view name = word.substr(2, word.find('=') - 2);
    if (code != 0) {
        for (const option* o = long_options; o->name != nullptr; ++o)
            if (o->val == code && std::string_view(o->name).substr(0, name.size()) == name)
                return "option '--" + std::string(o->name) + "' takes no value";
    }
    std::string matches;
    int count = 0;
    for (const option* o = long_options; o->name != nullptr; ++o)
        if (!name.empty() && std::string_view(o->name).substr(0, name.size()) == name)
            matches += (count++ == 0 ? "--" : ", --") + std::string(o->name);
    if (count > 1) return "option '--" + std::string(name) + "' is ambiguous (" + matches + ")";
    return "unknown option '--" + std::string(name) + "'";
}

enum {
    opt_invert = 256, opt_name, opt_no_eci, opt_raw, opt_smallest, opt_check, opt_fg, opt_bg, opt_swap_bytes,
    opt_progmem, opt_definition, opt_declaration, opt_frame, opt_verbose, opt_batch, opt_crlf
};

constexpr char short_options[] = ":r:l:v:t:o:s:m:j:hV";
constexpr option long_options[] = {
    {"read-from", required_argument, nullptr, 'r'},
    {"level", required_argument, nullptr, 'l'},
    {"symversion", required_argument, nullptr, 'v'},
    {"type", required_argument, nullptr, 't'},
    {"output", required_argument, nullptr, 'o'},
    {"size", required_argument, nullptr, 's'},
    {"margin", required_argument, nullptr, 'm'},
    {"invert", no_argument, nullptr, opt_invert},
    {"name", required_argument, nullptr, opt_name},
    {"no-eci", no_argument, nullptr, opt_no_eci},
    {"raw", no_argument, nullptr, opt_raw},
    {"smallest", no_argument, nullptr, opt_smallest},
    {"check", no_argument, nullptr, opt_check},
    {"fg", required_argument, nullptr, opt_fg},
    {"bg", required_argument, nullptr, opt_bg},
    {"swap-bytes", no_argument, nullptr, opt_swap_bytes},
    {"progmem", no_argument, nullptr, opt_progmem},
    {"definition", no_argument, nullptr, opt_definition},
    {"declaration", no_argument, nullptr, opt_declaration},
    {"frame", required_argument, nullptr, opt_frame},
    {"verbose", no_argument, nullptr, opt_verbose},
    {"batch", required_argument, nullptr, opt_batch},
    {"crlf", no_argument, nullptr, opt_crlf},
    {"jobs", required_argument, nullptr, 'j'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// "WxH": two whole numbers of pixels, 1 to max_frame_side, with an 'x'
// between them.
std::optional<Frame> parse_frame(const std::string& value) {
    const std::size_t x = value.find('x');
    if (x == std::string::npos) return std::nullopt;
    const std::string width = value.substr(0, x), height = value.substr(x + 1);
    const auto w = parse_number(width.c_str(), 1, max_frame_side);
    const auto h = parse_number(height.c_str(), 1, max_frame_side);
    if (!w || !h) return std::nullopt;
    return Frame{*w, *h};
}

// One option that getopt_long accepted, with its value (empty for none).
void apply_option(Options& options, int code, const char* value_or_null) {
    const std::string value = value_or_null != nullptr ? value_or_null : "";
    switch (code) {
        case 'r': options.read_from = value; break;
        case 'l': {
            const std::optional<int> level = level_from_name(value);
            if (!level) throw usage_error("the level must be " + level_names() + ", not '" + value + "'");
            options.level = *level;
            break;
        }
        case 'v': {
            const auto version = parse_number(value_or_null, min_version, max_version);
            if (!version) throw usage_error("the version must be a number from 1 to 40, not '" + value + "'");
            options.version = *version;
            break;
        }
        case 't':
            options.layout = find_output_layout(value);
            if (options.layout == nullptr)
                throw usage_error("unknown type '" + value + "' (" + output_layout_names() + ")");
            break;
        case 'o': options.output = value; break;
        case 's': {
            const auto scale = parse_number(value_or_null, 1, max_scale);
            if (!scale) throw usage_error("the size must be a number from 1 to 32 pixels per module, not '" + value + "'");
            options.scale = *scale;
            break;
        }
        case 'm': {
            const auto margin = parse_number(value_or_null, 0, max_margin);
            if (!margin) throw usage_error("the margin must be a number from 0 to 32 modules, not '" + value + "'");
            options.margin = *margin;
            break;
        }
        case opt_invert: options.invert = true; break;
        case opt_name:
            if (const std::string problem = c_name_problem(value); !problem.empty())
                throw usage_error("--name needs a C identifier, not '" + value + "': " + problem);
            options.name = value;
            break;
        case opt_no_eci: options.no_eci = true; break;
        case opt_raw: options.raw = true; break;
        case opt_smallest: options.smallest = true; break;
        case opt_check: options.check = true; break;
        case opt_fg:
        case opt_bg: {
            const std::optional<Rgb> colour = parse_rgb(value);
            const char* which = code == opt_fg ? "--fg" : "--bg";
            if (!colour)
                throw usage_error(std::string(which) + " needs a colour as six hex digits RRGGBB, not '" + value + "'");
            (code == opt_fg ? options.fg : options.bg) = colour;
            break;
        }
        case opt_swap_bytes: options.swap_bytes = true; break;
        case opt_progmem: options.storage.progmem = true; break;
        case opt_definition: options.definition = true; break;
        case opt_declaration: options.declaration = true; break;
        case opt_frame:
            options.frame = parse_frame(value);
            if (!options.frame)
                throw usage_error("--frame needs WIDTHxHEIGHT in pixels, each from 1 to " +
                                  std::to_string(max_frame_side) + " (e.g. 128x64), not '" + value + "'");
            break;
        case opt_verbose: options.verbose = true; break;
        case opt_batch: options.batch = value; break;
        case opt_crlf: options.crlf = true; break;
        case 'j': {
            const auto jobs = parse_number(value_or_null, 1, max_jobs);
            if (!jobs) throw usage_error("-j needs a number of threads from 1 to 1024, not '" + value + "'");
            options.jobs = *jobs;
            break;
        }
        case 'h': options.help = true; break;
        case 'V': options.show_version = true; break;
    }
}

// The options that only some layouts take, against the layout chosen.
void check_layout_options(Options& options) {
    const unsigned takes = options.layout->takes;
    const std::string type = std::string(" (not ") + options.layout->name + ")";
    if ((options.fg || options.bg) && !(takes & takes_colours))
        throw usage_error("--fg and --bg are for " + output_layout_names_taking(takes_colours) + type);
    if ((options.storage.progmem || options.definition || options.declaration) && !(takes & takes_storage))
        throw usage_error("--progmem, --definition and --declaration are for " +
                          output_layout_names_taking(takes_storage) + type);
    if (options.swap_bytes && !(takes & takes_swap_bytes))
        throw usage_error("--swap-bytes is for " + output_layout_names_taking(takes_swap_bytes) + type);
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

Options parse_options(const std::vector<std::string>& args) {
    // getopt_long permutes its vector: a copy of the words, behind the name.
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    Options options;
    optind = 0;  // a fresh scan, whatever an earlier run left behind
    opterr = 0;  // our own messages
    int code;
    while ((code = getopt_long(argc, argv.data(), short_options, long_options, nullptr)) != -1) {
        if (code == ':') throw usage_error(std::string("option '") + argv[optind - 1] + "' needs a value");
        if (code == '?') throw usage_error(option_problem(optopt, short_options, argv[optind - 1], long_options));
        apply_option(options, code, optarg);
    }
    if (optind < argc) options.text = argv[optind++];
    if (optind < argc)
        throw usage_error("one text only, but '" + std::string(argv[optind]) +
                          "' follows it; quote a text that has blanks");
    if (options.text && options.read_from) throw usage_error("give either a text or --read-from, not both");
    check_layout_options(options);
    if (options.frame && options.margin >= 0 && options.margin < frame_least_margin)
        throw usage_error("with --frame the quiet zone must be at least " + std::to_string(frame_least_margin) +
                          " modules, so that the symbol stands clear of whatever is around the frame; not -m " +
                          std::to_string(options.margin));
    if (options.batch && (options.text || options.read_from))
        throw usage_error("--batch reads its texts from its file; give no text and no --read-from with it");
    if (!options.batch && (options.crlf || options.jobs > 0)) throw usage_error("--crlf and --jobs go with --batch");
    return options;
}

// ---- Input ----------------------------------------------------------------

// The input as given, at most one byte more than any symbol holds.
struct Input {
    std::string bytes;
    bool too_long = false;
    std::size_t full_size = 0;  // of a too long argument, whose length is known
};

ReadResult read_standard_input(const CliStreams& streams, std::size_t limit) {
    if (!streams.input_bytes) return read_bounded(streams.input_fd, limit);
    ReadResult read;
    read.ok = true;
    read.truncated = streams.input_bytes->size() > limit;
    read.bytes.assign(streams.input_bytes->substr(0, limit));
    return read;
}

Input read_input(const Options& options, const CliStreams& streams) {
    constexpr std::size_t limit = max_input_bytes;
    Input input;
    if (options.text) {
        input = {*options.text, options.text->size() > limit, options.text->size()};
        if (input.too_long) input.bytes.resize(limit);
    } else {
        const bool from_stdin = !options.read_from || *options.read_from == "-";
        const ReadResult read = from_stdin ? read_standard_input(streams, limit)
                                           : read_file_bounded(*options.read_from, limit);
        if (!read.ok)
            throw Failure{exit_bad_usage, from_stdin ? "cannot read standard input: " + read.error
                                                     : "cannot read '" + *options.read_from + "': " + read.error};
        input = {read.bytes, read.truncated, 0};
    }
    if (input.bytes.empty()) throw Failure{exit_bad_usage, "the input is empty; there is nothing to encode"};
    return input;
}

// ---- The symbol, or why there is none -------------------------------------

Failure not_utf8(std::string_view bytes, std::size_t offset) {
    return {exit_bad_usage, invalid_utf8_message(bytes, offset) + "; give --raw to encode the bytes as they are"};
}

// What goes to the encoder for `bytes`, or why the text cannot be encoded.
struct Prepared {
    bool ok = false;
    EncoderInput input;
    std::size_t error_offset = 0;
};

Prepared prepare(const Options& options, std::string_view bytes) {
    if (options.raw) return {true, prepare_raw(bytes, options.smallest), 0};
    TextConversion conversion = prepare_text(bytes, options.level, !options.no_eci, options.smallest);
    return {conversion.ok, std::move(conversion.input), conversion.error_offset};
}

// Whether the start `bytes` of the input makes a symbol, by the version
// search alone.
bool fits(const Options& options, std::string_view bytes) {
    const Prepared prepared = prepare(options, bytes);
    return prepared.ok && measure_input(prepared.input, options.level, options.version) > 0;
}

// The length of the longest start of the input that fits, by binary search
// over the places where a character begins, which the search has seen fit
// while the next two longer starts did not.
std::size_t longest_fitting_start(const Options& options, const Input& input) {
    std::vector<std::size_t> ends;  // candidate prefix lengths, rising
    ends.push_back(0);
    for (std::size_t i = 1; i <= input.bytes.size(); ++i)
        if (i == input.bytes.size() || options.raw || !is_utf8_continuation(static_cast<unsigned char>(input.bytes[i])))
            ends.push_back(i);
    const auto fits_to = [&](std::size_t end) { return fits(options, std::string_view(input.bytes).substr(0, end)); };
    std::size_t top = ends.size() - 1;
    // The whole of an input that is not too long was just seen not to fit.
    if (!input.too_long && top > 0) --top;
    std::size_t low = 0;
    for (;;) {
        std::size_t high = top;
        while (low < high) {
            const std::size_t middle = (low + high + 1) / 2;
            if (fits_to(ends[middle]))
                low = middle;
            else
                high = middle - 1;
        }
        // A Shift JIS pair cut in half costs more than the whole pair (a
        // byte segment of its own), so with --raw one byte more may fail
        // where two bytes more fit: look past the failure, and search on.
        if (low + 2 > top || !fits_to(ends[low + 2])) break;
        low += 2;
    }
    return ends[low];
}

// What the user can change, one option at a time, so that all of the input
// fits: the smallest segmentation, a larger version (the smallest that
// holds it), a lower level (the highest that holds it); "" when none does.
std::string what_would_fit(const Options& options, const Input& input) {
    if (input.too_long) return {};
    std::vector<std::string> ways;
    if (!options.smallest) {
        Options smallest = options;
        smallest.smallest = true;
        if (fits(smallest, input.bytes)) ways.push_back("with --smallest");
    }
    if (options.version > 0) {
        Options any_version = options;
        any_version.version = 0;
        const Prepared prepared = prepare(any_version, input.bytes);
        const int width = prepared.ok ? measure_input(prepared.input, options.level, 0) : -1;
        if (width > 0) {
            const std::string version = std::to_string(version_of_width(width));
            ways.push_back("in version " + version + " (-v " + version + ")");
        }
    }
    for (int level = options.level - 1; level >= level_l; --level) {
        Options lower = options;
        lower.level = level;
        if (fits(lower, input.bytes)) {
            ways.push_back(std::string("at level ") + level_name(level) + " (-l " + level_name(level) + ")");
            break;
        }
    }
    std::string hint;
    for (std::size_t i = 0; i < ways.size(); ++i)
        hint += (i == 0 ? "; all of it fits " : i + 1 == ways.size() ? " or " : ", ") + ways[i];
    return hint;
}

// The message for data that fits no symbol: how much there is, the
// longest start of it that does fit, and what would make all of it fit.
Failure does_not_fit(const Options& options, const Input& input) {
    const std::size_t most = longest_fitting_start(options, input);
    const std::string limit = std::to_string(max_input_bytes);
    std::string amount = std::to_string(input.bytes.size()) + " bytes";
    if (input.too_long)
        amount = (input.full_size > 0 ? std::to_string(input.full_size) + " bytes" : "more than " + limit + " bytes") +
                 ", more than any symbol holds (" + limit + ")";
    const std::string where = options.version > 0 ? "in version " + std::to_string(options.version)
                                                   : std::string("in any version");
    std::string message = "the input does not fit: " + amount + "; at level " + level_name(options.level) + ", ";
    if (most == 0)
        message += "not even its first character fits " + where;
    else
        message += "at most its first " + std::to_string(most) + " bytes fit " + where;
    return {exit_does_not_fit, message + what_would_fit(options, input)};
}

// A lead byte followed by nothing but continuation bytes up to the end of
// what was read: a character that the read limit cut in half.
bool cut_short_by_the_limit(const Utf8Fault& fault, std::string_view bytes) {
    if (fault.problem != Utf8Problem::truncated) return false;
    for (std::size_t i = fault.offset + 1; i < bytes.size(); ++i)
        if (!is_utf8_continuation(static_cast<unsigned char>(bytes[i]))) return false;
    return true;
}

Symbol make_symbol(const Options& options, const Input& input) {
    if (input.too_long) {
        // What was read of a too long text is checked too: its bad byte is
        // the fault, not the length up to it; a character that the cut
        // leaves short is not.
        const Utf8Fault fault = options.raw ? Utf8Fault{} : find_utf8_fault(input.bytes);
        if (fault.problem != Utf8Problem::none && !cut_short_by_the_limit(fault, input.bytes))
            throw not_utf8(input.bytes, fault.offset);
        throw does_not_fit(options, input);
    }
    const Prepared prepared = prepare(options, input.bytes);
    if (!prepared.ok) throw not_utf8(input.bytes, prepared.error_offset);
    Symbol symbol = encode_symbol(prepared.input, options.level, options.version);
    if (!symbol.ok()) throw does_not_fit(options, input);
    return symbol;
}

// ---- Output ---------------------------------------------------------------

std::string bytes_count(std::size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

std::string pixels(int count) { return std::to_string(count) + (count == 1 ? " pixel" : " pixels"); }

std::string modules(int count) { return std::to_string(count) + (count == 1 ? " module" : " modules"); }

// The scale at which `symbol` goes into the frame: -s exactly, or the
// largest that keeps a quiet zone of -m modules (by default 4, else as
// many as there is room for, down to 2). Fails when not even that fits,
// naming the smallest frame that would hold the symbol.
int frame_scale(const Options& options, const Symbol& symbol) {
    const Frame frame = *options.frame;
    const int least = options.margin >= 0 ? options.margin : frame_least_margin;
    int scale = 0;
    if (options.scale > 0) {
        if (largest_frame_scale(symbol.width, least, frame.width, frame.height) >= options.scale)
            scale = options.scale;
    } else {
        const int wanted = options.margin >= 0 ? options.margin : frame_default_margin;
        scale = largest_frame_scale(symbol.width, wanted, frame.width, frame.height);
        if (scale == 0) scale = largest_frame_scale(symbol.width, least, frame.width, frame.height);
    }
    if (scale > 0) return scale;
    const int at = options.scale > 0 ? options.scale : 1;
    const long side = static_cast<long>(symbol.width + 2 * least) * at;
    throw Failure{exit_does_not_fit,
                  "the symbol (version " + std::to_string(symbol.version) + ", " + std::to_string(symbol.width) +
                      " modules) does not fit a " + std::to_string(frame.width) + " x " +
                      std::to_string(frame.height) + " frame at " + pixels(at) +
                      " per module with a quiet zone of " + modules(least) +
                      "; the smallest frame that holds it so is " + std::to_string(side) + " x " +
                      std::to_string(side)};
}

LayoutOptions layout_options(const Options& options, const Symbol& symbol, const Input& input) {
    LayoutOptions layout;
    layout.scale = options.scale > 0 ? options.scale : options.layout->default_scale;
    layout.margin = options.margin >= 0 ? options.margin : options.layout->default_margin;
    layout.invert = options.invert;
    layout.name = options.name;
    layout.text = input.bytes;
    layout.colours = {options.fg.value_or(Colours{}.ink), options.bg.value_or(Colours{}.paper)};
    layout.storage = options.storage;
    layout.swap_bytes = options.swap_bytes;
    if (options.frame) {
        layout.scale = frame_scale(options, symbol);
        layout.frame_width = options.frame->width;
        layout.frame_height = options.frame->height;
        layout.margin = frame_quiet_zone(symbol.width, layout.scale, layout.frame_width, layout.frame_height);
    }
    return layout;
}

// ---- --verbose -------------------------------------------------------------

std::string text_form(const Symbol& symbol, const Options& options) {
    switch (symbol.input.form) {
        case TextForm::utf8:
            return symbol.input.eci == QR_ECI_UTF8 ? "UTF-8 with ECI 26" : "UTF-8 without ECI";
        case TextForm::shift_jis: return "Shift JIS in Kanji mode";
        case TextForm::bytes: break;
    }
    return options.raw ? "raw bytes (--raw)" : "plain bytes";
}

// Two lines for standard error: what the encoder chose, and what the
// output is.
std::string verbose_lines(const Options& options, const Symbol& symbol, const LayoutOptions& layout) {
    std::string segments;
    for (const Segment& segment : symbol.segments)
        segments += (segments.empty() ? "" : ", ") + std::string(segment_mode_name(segment.mode)) + " " +
                    std::to_string(segment.characters);
    std::string out = std::string(program) + ": version " + std::to_string(symbol.version) + " (" +
                      std::to_string(symbol.width) + " modules), level " + level_name(symbol.level) + ", mask " +
                      std::to_string(symbol.mask) + "; " + bytes_count(symbol.input.bytes.size()) + " as " +
                      text_form(symbol, options) + "; segments: " + segments + "\n";
    const int side = (symbol.width + 2 * layout.margin) * layout.scale;
    out += std::string(program) + ": " + options.layout->name + " output of ";
    if (layout.frame_width > 0)
        out += std::to_string(layout.frame_width) + " x " + std::to_string(layout.frame_height) +
               " pixels, a whole frame: the symbol at " + pixels(layout.scale) +
               " per module centred in it from pixel (" +
               std::to_string(frame_offset(layout.frame_width, symbol.width * layout.scale)) + ", " +
               std::to_string(frame_offset(layout.frame_height, symbol.width * layout.scale)) +
               "), a quiet zone of at least " + modules(layout.margin);
    else
        out += std::to_string(side) + " x " + std::to_string(side) + " pixels: " + pixels(layout.scale) +
               " per module, a quiet zone of " + modules(layout.margin);
    out += layout.invert ? ", inverted\n" : "\n";
    return out;
}

// --check: the output must read back as the bytes encoded and, unless
// raw, as the very text given.
void check(const Options& options, const Symbol& symbol, const LayoutOptions& layout, const Input& input,
           std::string_view output) {
    CheckRequest request;
    request.layout = options.layout;
    request.output = output;
    request.inverted = options.invert;
    request.pixels_per_module = layout.scale;
    request.payload = symbol.input.bytes;
    if (!options.raw) request.text = input.bytes;
    const std::string problem = check_output(request);
    if (!problem.empty())
        throw Failure{exit_check_failed,
                      std::string("check failed: ") + problem + " (type " + options.layout->name + ")"};
}

bool to_standard_output(const Options& options) { return !options.output || *options.output == "-"; }

void write_output(const Options& options, const CliStreams& streams, std::string_view output) {
    if (to_standard_output(options)) {
        write_standard_output(streams, output);
        return;
    }
    const std::string error = write_file_whole(*options.output, output);
    if (!error.empty()) throw Failure{exit_bad_usage, "cannot write '" + *options.output + "': " + error};
}

// The output of `input` in its layout under the C name `name`, checked
// when asked; what --verbose says goes to `say`, before the check.
std::string output_of(const Options& options, const Input& input, std::string_view name,
                      const std::function<void(std::string_view)>& say) {
    const Symbol symbol = make_symbol(options, input);
    LayoutOptions layout = layout_options(options, symbol, input);
    layout.name = name;
    std::string error;
    std::string output = options.layout->write(symbol, layout, error);
    if (!error.empty()) throw Failure{exit_bad_usage, error};
    if (options.verbose) say(verbose_lines(options, symbol, layout));
    if (options.check) check(options, symbol, layout, input, output);
    return output;
}

// What --verbose says of line `line` of a batch: "gridlet-cli: line N: ..."
std::string for_line(std::string_view said, std::size_t line) {
    const std::string prefix = std::string(program) + ": ";
    std::string out;
    for (const std::string_view text : split_lines(said)) {
        if (text.empty()) continue;
        out += text.substr(0, prefix.size()) == prefix
                   ? prefix + "line " + std::to_string(line) + ": " + std::string(text.substr(prefix.size()))
                   : std::string(text);
        out += '\n';
    }
    return out;
}

// --batch: every line through output_of, as though each were given alone.
int batch(const Options& options, const CliStreams& streams) {
    BatchRequest request;
    request.source = *options.batch;
    request.crlf = options.crlf;
    request.jobs = options.jobs;
    request.layout = options.layout;
    request.output = options.output;
    request.name = options.name;
    request.output_of = [&options](std::string_view text, std::size_t line, std::string_view name,
                                   std::string& notes) {
        Input input{std::string(text), text.size() > max_input_bytes, text.size()};
        if (input.too_long) input.bytes.resize(max_input_bytes);
        return output_of(options, input, name, [&](std::string_view said) { notes += for_line(said, line); });
    };
    request.write = [&](std::string_view output) { write_output(options, streams, output); };
    return run_batch(request, streams);
}

// ---- The run --------------------------------------------------------------

int run(const std::vector<std::string>& args, const CliStreams& streams) {
    const Options options = parse_options(args);
    if (options.help) {
        write_standard_output(streams, usage_text());
        return exit_ok;
    }
    if (options.show_version) {
        write_standard_output(streams, std::string(program) + " " + GRIDLET_VERSION + "\n");
        return exit_ok;
    }
    if (options.batch) return batch(options, streams);
    if (options.layout->binary != nullptr && to_standard_output(options) &&
        is_terminal(streams.output_fd, streams.output_bytes != nullptr))
        throw usage_error(std::string("not writing ") + options.layout->binary +
                          " to a terminal; give -o FILE or redirect standard output");
    if (!options.text && !options.read_from && is_terminal(streams.input_fd, streams.input_bytes.has_value())) {
        // Nothing given and nobody piping: say how to use the tool instead of waiting.
        write_standard_error(streams, usage_text());
        return exit_bad_usage;
    }
    const Input input = read_input(options, streams);
    const std::string output = output_of(options, input, options.name, [&](std::string_view said) {
        write_standard_error(streams, said);
    });
    write_output(options, streams, output);
    return exit_ok;
}

}  // namespace

void write_standard_error(const CliStreams& streams, std::string_view text) {
    if (streams.error_bytes != nullptr)
        streams.error_bytes->append(text);
    else
        (void)write_all(streams.error_fd, text);
}

int run_cli(const std::vector<std::string>& args, const CliStreams& streams) {
    try {
        return run(args, streams);
    } catch (const Failure& failure) {
        write_standard_error(streams,
                             std::string(program) + ": " + one_line(failure.message) +
                                 (failure.usage_hint ? "; try 'gridlet-cli --help'" : "") + "\n");
        return failure.code;
    } catch (const std::exception& exception) {
        write_standard_error(streams, std::string(program) + ": " + one_line(exception.what()) + "\n");
        return exit_bad_usage;
    }
}

}  // namespace gridlet::cli
