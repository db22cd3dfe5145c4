// gridlet-cli: one text in, one QR Code symbol out as C data, XBM, PNG, SVG
// or a terminal preview. It only connects the modules: options and files
// here, text rules in text/, the symbol in encoder/, the layouts in export/.
#include <getopt.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "c_names.h"
#include "cli_files.h"
#include "layouts.h"
#include "png_layout.h"
#include "qr_encode.h"
#include "readback_check.h"
#include "stdio_check.h"
#include "text_encodings.h"
#include "text_input.h"

#ifndef GRIDLET_VERSION
#define GRIDLET_VERSION "1.0.0"
#endif

namespace {

using gridlet::cli::Layout;

constexpr const char* program = "gridlet-cli";
constexpr int max_scale = 32;
constexpr int max_margin = 32;

constexpr int exit_ok = 0;
constexpr int exit_does_not_fit = 1;
constexpr int exit_bad_usage = 2;
constexpr int exit_check_failed = 3;

// A failure on its way to main: the exit code and the one line that says why.
struct Failure {
    int code;
    std::string message;
    bool usage_hint = false;
};

Failure usage_error(std::string message) { return {exit_bad_usage, std::move(message), true}; }

const char usage_text[] =
    "Usage: gridlet-cli [OPTION]... [STRING]\n"
    "Encode STRING (or standard input, or a file) as a QR Code symbol and write it\n"
    "as C data for firmware, as XBM, PNG or SVG, or as a preview for the terminal.\n"
    "Input is taken byte for byte: a newline at its end (as echo adds) is encoded.\n"
    "\n"
    "  -r, --read-from FILE  read the input from FILE ('-' is standard input)\n"
    "  -l, --level L|M|Q|H   error correction level (default M)\n"
    "  -v, --symversion N    symbol version 1-40 (default: the smallest that holds\n"
    "                        the data); a version too small for the data is an error\n"
    "  -t, --type TYPE       output layout (default c):\n"
    "                          c        the window's listing: #define QR_WIDTH and\n"
    "                                   uchar qr[], rows not padded, bit 7 first;\n"
    "                                   typedef uchar yourself, and include it in\n"
    "                                   one source file only\n"
    "                          c-rows, c-pages and xbm are headers that any\n"
    "                          number of source files may include:\n"
    "                          c-rows   rows padded to bytes, most significant bit\n"
    "                                   leftmost (drawBitmap)\n"
    "                          c-pages  vertical bytes, 8 rows a page, least\n"
    "                                   significant bit on top (OLED frame buffers)\n"
    "                          xbm      X BitMap (drawXBM, image editors)\n"
    "                          png      1-bit greyscale PNG\n"
    "                          svg      standalone SVG\n"
    "                          utf8     half-block preview for a terminal with light\n"
    "                                   text on a dark background\n"
    "  -o, --output FILE     write to FILE instead of standard output; FILE is\n"
    "                        replaced only when everything succeeded: a new file\n"
    "                        beside it takes its name, owner, group and\n"
    "                        permissions, and an interruption leaves FILE as it\n"
    "                        was. FILE is rewritten in place instead when it has\n"
    "                        several hard links (so that all of them keep one\n"
    "                        content), when its folder takes no new file, or when\n"
    "                        a new file could not have its owner or group\n"
    "  -s, --size N          pixels per module, 1-32 (default 1 for the C layouts,\n"
    "                        XBM and utf8; 8 for PNG and SVG)\n"
    "  -m, --margin N        quiet zone in modules, 0-32 (default 0 for the C\n"
    "                        layouts and XBM; 4 for PNG, SVG and utf8)\n"
    "      --invert          swap dark and light: a 1 bit (a black pixel) is a light\n"
    "                        module, for displays that light set bits; utf8 then\n"
    "                        suits dark text on a light background\n"
    "      --name IDENT      C name of the array and its macros (default qr, with\n"
    "                        QR_WIDTH); no keyword of C or C++, no name reserved\n"
    "                        to the compiler or that GCC predefines, and no main\n"
    "      --no-eci          never write an ECI header\n"
    "      --raw             encode the input bytes exactly as they are, in the\n"
    "                        encoder's own modes (default: the input is UTF-8 text)\n"
    "      --check           decode the output with zxing-cpp and fail unless it\n"
    "                        reads back as the input\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the version and exit\n"
    "\n"
    "Exit status: 0 success; 1 the data fits no symbol at that level or version;\n"
    "2 bad usage or input; 3 --check found that the output does not read back.\n";

struct Options {
    std::optional<std::string> text;       // the STRING argument
    std::optional<std::string> read_from;  // -r
    int level = QR_LEVEL_M;
    int version = 0;
    Layout layout = Layout::c;
    std::optional<std::string> output;
    int scale = -1;   // -1: the layout's default
    int margin = -1;
    bool invert = false;
    std::string name = "qr";
    bool no_eci = false;
    bool raw = false;
    bool check = false;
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

// The layouts by their names after -t.
constexpr struct {
    const char* name;
    Layout layout;
} layout_names[] = {{"c", Layout::c},     {"c-rows", Layout::c_rows}, {"c-pages", Layout::c_pages},
                    {"xbm", Layout::xbm}, {"png", Layout::png},       {"svg", Layout::svg},
                    {"utf8", Layout::utf8}};

std::optional<Layout> parse_layout(std::string_view name) {
    for (const auto& entry : layout_names)
        if (entry.name == name) return entry.layout;
    return std::nullopt;
}

const char* layout_name(Layout layout) {
    for (const auto& entry : layout_names)
        if (entry.layout == layout) return entry.name;
    return "?";
}

bool is_c_family(Layout layout) {
    return layout == Layout::c || layout == Layout::c_rows || layout == Layout::c_pages || layout == Layout::xbm;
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

Options parse_options(int argc, char** argv) {
    enum { opt_invert = 256, opt_name, opt_no_eci, opt_raw, opt_check };
    static const option long_options[] = {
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
        {"check", no_argument, nullptr, opt_check},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    Options options;
    opterr = 0;  // our own messages
    int option;
    static const char short_options[] = ":r:l:v:t:o:s:m:hV";
    while ((option = getopt_long(argc, argv, short_options, long_options, nullptr)) != -1) {
        const std::string value = optarg != nullptr ? optarg : "";
        switch (option) {
            case 'r': options.read_from = value; break;
            case 'l': {
                static const std::string_view levels = "LMQH";
                const std::size_t index = value.size() == 1 ? levels.find(static_cast<char>(std::toupper(
                                                                  static_cast<unsigned char>(value[0]))))
                                                            : std::string_view::npos;
                if (index == std::string_view::npos)
                    throw usage_error("the level must be L, M, Q or H, not '" + value + "'");
                options.level = static_cast<int>(index);
                break;
            }
            case 'v': {
                const auto version = parse_number(optarg, QR_MIN_VERSION, QR_MAX_VERSION);
                if (!version) throw usage_error("the version must be a number from 1 to 40, not '" + value + "'");
                options.version = *version;
                break;
            }
            case 't': {
                const auto layout = parse_layout(value);
                if (!layout)
                    throw usage_error("unknown type '" + value + "' (c, c-rows, c-pages, xbm, png, svg or utf8)");
                options.layout = *layout;
                break;
            }
            case 'o': options.output = value; break;
            case 's': {
                const auto scale = parse_number(optarg, 1, max_scale);
                if (!scale) throw usage_error("the size must be a number from 1 to 32 pixels per module, not '" + value + "'");
                options.scale = *scale;
                break;
            }
            case 'm': {
                const auto margin = parse_number(optarg, 0, max_margin);
                if (!margin) throw usage_error("the margin must be a number from 0 to 32 modules, not '" + value + "'");
                options.margin = *margin;
                break;
            }
            case opt_invert: options.invert = true; break;
            case opt_name:
                if (const std::string problem = gridlet::c_name_problem(value); !problem.empty())
                    throw usage_error("--name needs a C identifier, not '" + value + "': " + problem);
                options.name = value;
                break;
            case opt_no_eci: options.no_eci = true; break;
            case opt_raw: options.raw = true; break;
            case opt_check: options.check = true; break;
            case 'h': options.help = true; break;
            case 'V': options.show_version = true; break;
            case ':': throw usage_error(std::string("option '") + argv[optind - 1] + "' needs a value");
            default: throw usage_error(option_problem(optopt, short_options, argv[optind - 1], long_options));
        }
    }
    if (optind < argc) options.text = argv[optind++];
    if (optind < argc)
        throw usage_error("one text only, but '" + std::string(argv[optind]) +
                          "' follows it; quote a text that has blanks");
    if (options.text && options.read_from)
        throw usage_error("give either a text or --read-from, not both");
    return options;
}

// The input as given, at most one byte more than any symbol holds.
struct Input {
    std::string bytes;
    bool too_long = false;
    std::size_t full_size = 0;  // of a too long argument, whose length is known
};

Input read_input(const Options& options) {
    constexpr std::size_t limit = QR_MAX_INPUT_BYTES;
    if (options.text) {
        Input input{*options.text, options.text->size() > limit, options.text->size()};
        if (input.too_long) input.bytes.resize(limit);
        return input;
    }
    const bool from_stdin = !options.read_from || *options.read_from == "-";
    const gridlet::cli::ReadResult read =
        from_stdin ? gridlet::cli::read_bounded(STDIN_FILENO, limit)
                   : gridlet::cli::read_file_bounded(*options.read_from, limit);
    if (!read.ok)
        throw Failure{exit_bad_usage,
                      from_stdin ? "cannot read standard input: " + read.error
                                 : "cannot read '" + *options.read_from + "': " + read.error};
    return {read.bytes, read.truncated, 0};
}

const char* level_letter(int level) {
    static const char* const letters[] = {"L", "M", "Q", "H"};
    return letters[level];
}

// What goes to the encoder for `bytes`, or why the text cannot be encoded.
struct Prepared {
    bool ok = false;
    gridlet::EncoderInput input;
    std::size_t error_offset = 0;
};

Prepared prepare(const Options& options, std::string_view bytes) {
    if (options.raw) return {true, gridlet::prepare_raw(bytes), 0};
    gridlet::TextConversion conversion = gridlet::prepare_text(bytes, options.level, !options.no_eci);
    return {conversion.ok, std::move(conversion.input), conversion.error_offset};
}

bool fits(const Options& options, std::string_view bytes) {
    const Prepared prepared = prepare(options, bytes);
    unsigned char bitmap[QR_BITMAP_BYTES];
    return prepared.ok && gridlet::encode_input(prepared.input, options.level, options.version, bitmap) > 0;
}

// The message for data that fits no symbol: how much there is, and the
// longest start of it that does fit (by binary search over the places
// where a character begins), which the search has seen fit while the next
// two longer starts did not.
Failure does_not_fit(const Options& options, const Input& input) {
    std::vector<std::size_t> ends;  // candidate prefix lengths, rising
    ends.push_back(0);
    for (std::size_t i = 1; i <= input.bytes.size(); ++i) {
        const bool starts_character = i == input.bytes.size() || options.raw ||
                                      (static_cast<unsigned char>(input.bytes[i]) & 0xc0) != 0x80;
        if (starts_character) ends.push_back(i);
    }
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
    const std::size_t most = ends[low];
    const std::string limit = std::to_string(QR_MAX_INPUT_BYTES);
    std::string amount = std::to_string(input.bytes.size()) + " bytes";
    if (input.too_long)
        amount = (input.full_size > 0 ? std::to_string(input.full_size) + " bytes" : "more than " + limit + " bytes") +
                 ", more than any symbol holds (" + limit + ")";
    const std::string where = options.version > 0 ? "in version " + std::to_string(options.version)
                                                   : std::string("in any version");
    std::string message = "the input does not fit: " + amount + "; at level " + level_letter(options.level) + ", ";
    if (most == 0)
        message += "not even its first character fits " + where;
    else
        message += "at most its first " + std::to_string(most) + " bytes fit " + where;
    return {exit_does_not_fit, message};
}

Failure not_utf8(std::string_view bytes, std::size_t offset) {
    const unsigned byte = offset < bytes.size() ? static_cast<unsigned char>(bytes[offset]) : 0u;
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    return {exit_bad_usage, "the input is not valid UTF-8 at byte offset " + std::to_string(offset) + " (" + hex +
                                "); give --raw to encode the bytes as they are"};
}

// A lead byte followed by nothing but continuation bytes up to the end of
// what was read: a character that the read limit cut in half.
bool cut_short_by_the_limit(const gridlet::Utf8Fault& fault, std::string_view bytes) {
    if (fault.problem != gridlet::Utf8Problem::truncated) return false;
    for (std::size_t i = fault.offset + 1; i < bytes.size(); ++i)
        if ((static_cast<unsigned char>(bytes[i]) & 0xc0) != 0x80) return false;
    return true;
}

std::string render(const Options& options, int width, const unsigned char* bitmap,
                   const gridlet::SymbolFacts& facts, int scale, int margin) {
    using namespace gridlet;
    if (options.layout == Layout::svg) return svg_text(make_raster(width, bitmap, 1, margin, options.invert), scale);
    const Raster raster = make_raster(width, bitmap, scale, margin, options.invert);
    switch (options.layout) {
        case Layout::c: return c_listing_text(raster, options.name);
        case Layout::c_rows: return c_rows_text(raster, options.name, facts);
        case Layout::c_pages: return c_pages_text(raster, options.name, facts);
        case Layout::xbm: return xbm_text(raster, options.name, facts);
        case Layout::utf8: return utf8_text(raster);
        case Layout::png: {
            std::string error;
            std::string png = png_bytes(raster, &error);
            if (png.empty()) throw Failure{exit_bad_usage, "cannot make the PNG image: " + error};
            return png;
        }
        case Layout::svg: break;
    }
    return {};
}

int run(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    if (options.help) {
        std::fputs(usage_text, stdout);
        return exit_ok;
    }
    if (options.show_version) {
        std::printf("%s %s\n", program, GRIDLET_VERSION);
        return exit_ok;
    }
    const bool to_stdout = !options.output || *options.output == "-";
    if (options.layout == Layout::png && to_stdout && isatty(STDOUT_FILENO))
        throw usage_error("not writing a PNG image to a terminal; give -o FILE or redirect standard output");
    if (!options.text && !options.read_from && isatty(STDIN_FILENO)) {
        // Nothing given and nobody piping: say how to use the tool instead of waiting.
        std::fputs(usage_text, stderr);
        return exit_bad_usage;
    }

    const Input input = read_input(options);
    if (input.bytes.empty()) throw Failure{exit_bad_usage, "the input is empty; there is nothing to encode"};
    if (input.too_long) {
        // What was read of a too long text is checked too: its bad byte is
        // the fault, not the length up to it; a character that the cut
        // leaves short is not.
        const gridlet::Utf8Fault fault = options.raw ? gridlet::Utf8Fault{} : gridlet::find_utf8_fault(input.bytes);
        if (fault.problem != gridlet::Utf8Problem::none && !cut_short_by_the_limit(fault, input.bytes))
            throw not_utf8(input.bytes, fault.offset);
        throw does_not_fit(options, input);
    }
    const Prepared prepared = prepare(options, input.bytes);
    if (!prepared.ok) throw not_utf8(input.bytes, prepared.error_offset);

    unsigned char bitmap[QR_BITMAP_BYTES];
    const int width = gridlet::encode_input(prepared.input, options.level, options.version, bitmap);
    if (width < 0) throw does_not_fit(options, input);
    gridlet::SymbolFacts facts;
    facts.version = (width - 17) / 4;
    facts.level = options.level;
    facts.mask = qr_last_mask();
    facts.modules = width;
    facts.scale = options.scale > 0 ? options.scale : (options.layout == Layout::png || options.layout == Layout::svg ? 8 : 1);
    facts.margin = options.margin >= 0 ? options.margin : (is_c_family(options.layout) ? 0 : 4);
    facts.inverted = options.invert;
    facts.text = input.bytes;

    const std::string output = render(options, width, bitmap, facts, facts.scale, facts.margin);

    if (options.check) {
        gridlet::cli::CheckRequest request;
        request.layout = options.layout;
        request.output = output;
        request.inverted = options.invert;
        request.pixels_per_module = options.layout == Layout::svg ? 1 : facts.scale;
        request.payload = prepared.input.bytes;
        if (!options.raw) request.text = input.bytes;
        const std::string problem = gridlet::cli::check_output(request);
        if (!problem.empty())
            throw Failure{exit_check_failed,
                          std::string("check failed: ") + problem + " (type " + layout_name(options.layout) + ")"};
    }

    const std::string error = to_stdout ? gridlet::cli::write_all(STDOUT_FILENO, output)
                                        : gridlet::cli::write_file_whole(*options.output, output);
    if (!error.empty())
        throw Failure{exit_bad_usage, to_stdout ? "cannot write to standard output: " + error
                                                : "cannot write '" + *options.output + "': " + error};
    return exit_ok;
}

int run_and_report(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "%s: %s%s\n", program, failure.message.c_str(),
                     failure.usage_hint ? "; try 'gridlet-cli --help'" : "");
        return failure.code;
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "%s: %s\n", program, exception.what());
        return exit_bad_usage;
    }
}

}  // namespace

int main(int argc, char** argv) {
    return gridlet::cli::finish_standard_streams(program, run_and_report(argc, argv));
}
