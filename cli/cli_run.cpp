// gridlet-cli's run in its steps: the options (cli_options), the input, the
// symbol (or the message why there is none), the output in its layout, the
// check and the writing. It only connects the modules: text rules and the
// symbol in text/, the layouts in export/.
#include "cli_run.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string_view>

#include "cli_batch.h"
#include "cli_failure.h"
#include "cli_files.h"
#include "cli_options.h"
#include "cli_split.h"
#include "output_layouts.h"
#include "readback_check.h"
#include "structured_append.h"
#include "symbol.h"
#include "text_encodings.h"
#include "text_input.h"
#include "what_fits.h"

#ifndef GRIDLET_VERSION
#define GRIDLET_VERSION "1.0.0"
#endif

namespace gridlet::cli {
namespace {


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
    if (!error.empty()) throw Failure{exit_bad_usage, "cannot write to standard output: " + write_error_text(error)};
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
    // A sequence holds up to max_sequence_symbols symbols' worth.
    const std::size_t limit = options.split != 0 ? max_sequence_symbols * max_input_bytes : max_input_bytes;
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

// How the options ask for the text to be encoded.
EncodingChoices choices_of(const Options& options) {
    EncodingChoices choices;
    choices.level = options.level;
    choices.version = options.version;
    choices.raw = options.raw;
    choices.eci = !options.no_eci;
    choices.smallest = options.smallest;
    return choices;
}

// The options with the encoding choices of `choices`.
Options with_choices(Options options, const EncodingChoices& choices) {
    options.level = choices.level;
    options.version = choices.version;
    options.smallest = choices.smallest;
    return options;
}

// Where the frame rule puts a symbol `width` modules across in the --frame:
// at -s exactly or the largest scale that keeps -m (or the least) modules
// of quiet zone. -1 when it does not fit.
int place_in_frame(const Options& options, int width, gridlet_placement& placement) {
    return gridlet_place_in_frame(width, options.frame->width, options.frame->height,
                                  options.scale > 0 ? options.scale : 0, options.margin, &placement);
}

// "; all of it fits with --smallest, in version 5 (-v 5) or at level L
// (-l L)": the ways, as the options that give them, after `lead`; "" for none.
std::string ways_in_words(const WaysToFit& ways, const std::string& lead, std::vector<std::string> more = {}) {
    std::vector<std::string> words;
    if (ways.smallest) words.push_back("with --smallest");
    if (ways.version > 0) {
        const std::string version = std::to_string(ways.version);
        words.push_back("in version " + version + " (-v " + version + ")");
    }
    if (ways.level >= 0)
        words.push_back(std::string("at level ") + level_name(ways.level) + " (-l " + level_name(ways.level) + ")");
    words.insert(words.end(), more.begin(), more.end());
    std::string hint;
    for (std::size_t i = 0; i < words.size(); ++i)
        hint += (i == 0 ? lead : i + 1 == words.size() ? " or " : ", ") + words[i];
    return hint;
}

int chosen_frame_scale(const Options& options, int width);

// The message for data that fits no symbol: how much there is, the
// longest start of it that does fit, and what would make all of it fit.
Failure does_not_fit(const Options& options, const Input& input) {
    const EncodingChoices choices = choices_of(options);
    const WidthAccepted in_frame = [&options](const EncodingChoices& changed, int width) {
        return chosen_frame_scale(with_choices(options, changed), width) > 0;
    };
    const WidthAccepted accepted = options.frame ? in_frame : WidthAccepted{};
    // The whole of an input that is not too long was just seen not to fit.
    const std::size_t most = longest_fitting_start(choices, input.bytes, !input.too_long);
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
    if (!input.too_long) message += ways_in_words(ways_to_fit(choices, input.bytes, accepted), "; all of it fits ");
    return {exit_does_not_fit, message};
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
    const TextConversion prepared = prepare_input(choices_of(options), input.bytes);
    if (!prepared.ok) throw not_utf8(input.bytes, prepared.error_offset);
    Symbol symbol = encode_symbol(prepared.input, options.level, options.version);
    if (!symbol.ok()) throw does_not_fit(options, input);
    return symbol;
}

// ---- Output ---------------------------------------------------------------

std::string bytes_count(std::size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

std::string pixels(int count) { return std::to_string(count) + (count == 1 ? " pixel" : " pixels"); }

std::string modules(int count) { return std::to_string(count) + (count == 1 ? " module" : " modules"); }

// The scale at which a symbol `width` modules across goes into the frame,
// by the frame rule; 0 when it does not fit. What fits a frame is this
// decision, hints included.
int chosen_frame_scale(const Options& options, int width) {
    gridlet_placement placement;
    return place_in_frame(options, width, placement) == 0 ? placement.scale : 0;
}

// The symbol that fits the frame centred (`centred`) moved where --align
// or --at asks, at the same scale, by the frame rule. --at refused where it
// leaves less than the least quiet zone to an edge, with the X and Y that
// would do (the rule's own top left and bottom right corners), and the
// largest smaller -s at which the asked pixel would, if any.
gridlet_placement placed_as_asked(const Options& options, const Symbol& symbol, const gridlet_placement& centred) {
    if (options.align == GRIDLET_ALIGN_CENTER) return centred;
    const Frame frame = *options.frame;
    const int x = options.at ? options.at->first : 0;
    const int y = options.at ? options.at->second : 0;
    const auto place = [&](int align, int scale, gridlet_placement& out) {
        return gridlet_place_in_frame_at(symbol.width, frame.width, frame.height, scale, options.margin, align, x, y,
                                         &out);
    };
    gridlet_placement placement, least, most;
    if (place(options.align, centred.scale, placement) == 0) return placement;
    if (place(GRIDLET_ALIGN_TOP_LEFT, centred.scale, least) != 0 ||
        place(GRIDLET_ALIGN_BOTTOM_RIGHT, centred.scale, most) != 0)
        throw Failure{exit_does_not_fit, "the frame rule takes no corner where it takes the centre"};
    const int quiet = options.margin >= 0 ? options.margin : frame_least_margin;
    std::string message = "the symbol (version " + std::to_string(symbol.version) + ", " +
                          std::to_string(symbol.width) + " modules at " + pixels(centred.scale) +
                          " per module) at pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                          ") leaves less than its quiet zone of " + modules(quiet) + " (" +
                          pixels(quiet * centred.scale) + ") to an edge of the " + std::to_string(frame.width) +
                          " x " + std::to_string(frame.height) + " frame; --at takes X from " +
                          std::to_string(least.left) + " to " + std::to_string(most.left) + " and Y from " +
                          std::to_string(least.top) + " to " + std::to_string(most.top);
    for (int scale = centred.scale - 1; scale >= 1; --scale)
        if (place(GRIDLET_ALIGN_AT, scale, placement) == 0) {
            message += ", or that pixel with -s " + std::to_string(scale);
            break;
        }
    throw Failure{exit_does_not_fit, message};
}

// Where `symbol` goes in the frame, by the frame rule; fails when it does
// not fit, naming the smallest frame that would hold the symbol and what
// would make it fit this one: another level, segmentation or version, the
// least quiet zone, another size; or else how much of the text does.
gridlet_placement frame_placement(const Options& options, const Symbol& symbol, const Input& input) {
    gridlet_placement placement;
    if (place_in_frame(options, symbol.width, placement) == 0) return placed_as_asked(options, symbol, placement);
    const Frame frame = *options.frame;
    const int least = options.margin >= 0 ? options.margin : frame_least_margin;
    const int at = options.scale > 0 ? options.scale : 1;
    const long side = static_cast<long>(symbol.width + 2 * least) * at;
    std::string message = "the symbol (version " + std::to_string(symbol.version) + ", " +
                          std::to_string(symbol.width) + " modules) does not fit a " + std::to_string(frame.width) +
                          " x " + std::to_string(frame.height) + " frame at " + pixels(at) +
                          " per module with a quiet zone of " + modules(least) +
                          "; the smallest frame that holds it so is " + std::to_string(side) + " x " +
                          std::to_string(side);
    const EncodingChoices choices = choices_of(options);
    const WidthAccepted in_frame = [&options](const EncodingChoices& changed, int width) {
        return chosen_frame_scale(with_choices(options, changed), width) > 0;
    };
    std::vector<std::string> frame_ways;
    if (options.margin > frame_least_margin) {
        Options least_margin = options;
        least_margin.margin = frame_least_margin;
        if (chosen_frame_scale(least_margin, symbol.width) > 0)
            frame_ways.push_back("with -m " + std::to_string(frame_least_margin));
    }
    if (options.scale > 1) {
        Options any_scale = options;
        any_scale.scale = -1;
        if (const int fitting = chosen_frame_scale(any_scale, symbol.width); fitting > 0)
            frame_ways.push_back("with -s " + std::to_string(fitting));
    }
    const std::string ways =
        ways_in_words(ways_to_fit(choices, input.bytes, in_frame), "; it fits this frame ", frame_ways);
    if (!ways.empty()) throw Failure{exit_does_not_fit, message + ways};
    const std::size_t most = longest_fitting_start(choices, input.bytes, true, in_frame);
    message += std::string("; at level ") + level_name(options.level) + ", " +
               (most == 0 ? "not even its first character fits this frame"
                          : "at most its first " + std::to_string(most) + " bytes fit this frame");
    throw Failure{exit_does_not_fit, message};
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
    layout.lvgl_format = options.lvgl_format;
    layout.red_bit_zero = options.red_bit == 0;
    layout.low_pixel_first = options.low_pixel_first;
    if (options.frame) {
        const gridlet_placement placement = frame_placement(options, symbol, input);
        layout.scale = placement.scale;
        layout.margin = placement.quiet_zone;
        layout.frame_width = placement.width;
        layout.frame_height = placement.height;
        layout.align = options.align;
        layout.frame_margin = options.margin;
        layout.at_left = placement.left;
        layout.at_top = placement.top;
    }
    layout.orientation = options.orientation;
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
    const std::optional<gridlet_placement> placement =
        layout.frame_width > 0 ? output_placement(symbol.width, layout) : std::nullopt;
    if (placement)
        out += std::to_string(placement->width) + " x " + std::to_string(placement->height) +
               " pixels, a whole frame: the symbol at " + pixels(placement->scale) + " per module " +
               placement_words(layout.align) + " from pixel (" + std::to_string(placement->left) + ", " +
               std::to_string(placement->top) + "), a quiet zone of at least " + modules(placement->quiet_zone);
    else
        out += std::to_string(side) + " x " + std::to_string(side) + " pixels: " + pixels(layout.scale) +
               " per module, a quiet zone of " + modules(layout.margin);
    if (layout.invert) out += ", inverted";
    if (const std::string turned = orientation_words(layout.orientation); !turned.empty()) {
        const int width = placement ? placement->width : side, height = placement ? placement->height : side;
        const bool swapped = layout.orientation.swaps_sides() && width != height;
        out += "; written " + turned + ": " + std::to_string(swapped ? height : width) + " x " +
               std::to_string(swapped ? width : height) + " pixels" + (swapped ? " (width and height swapped)" : "");
    }
    return out + "\n";
}

// --check: the output must read back as the bytes encoded and, unless
// raw, as the very text given.
// What --check is asked to read in `output`, the symbol's output under
// `layout`, `size` pixels as written: `payload`, and unless raw, `text`.
CheckRequest check_request(const Options& options, const LayoutOptions& layout, std::string_view output,
                           IndexedSize size, std::string_view payload, std::string_view text) {
    CheckRequest request;
    request.layout = options.layout;
    request.output = output;
    if (options.binary) {
        request.binary = &layout;
        request.binary_width = size.width;
        request.binary_height = size.height;
    }
    request.inverted = options.invert;
    request.pixels_per_module = layout.scale;
    request.orientation = layout.orientation;
    request.payload = payload;
    if (!options.raw) request.text = text;
    return request;
}

// A library that is not there is the machine's fault, not the output's.
void check_can_run(const CheckRequest& request) {
    const std::string unavailable = check_cannot_run(request);
    if (!unavailable.empty()) throw Failure{exit_bad_usage, "cannot check: " + unavailable};
}

Failure check_failed(const Options& options, const std::string& problem) {
    return {exit_check_failed, std::string("check failed: ") + problem + " (type " + options.layout->name + ")"};
}

void check(const Options& options, const Symbol& symbol, const LayoutOptions& layout, const Input& input,
           std::string_view output, IndexedSize size) {
    const CheckRequest request = check_request(options, layout, output, size, symbol.input.bytes, input.bytes);
    check_can_run(request);
    const std::string problem = check_output(request);
    if (!problem.empty()) throw check_failed(options, problem);
}

// The symbol's output in the run's layout (or the bytes of its array alone,
// --binary), and the picture's size in pixels as written: turned a quarter,
// its sides swap.
struct Written {
    std::string bytes;
    IndexedSize size;
};

Written written(const Options& options, const Symbol& symbol, const LayoutOptions& layout) {
    const int side = (symbol.width + 2 * layout.margin) * layout.scale;
    IndexedSize size =
        layout.frame_width > 0 ? IndexedSize{layout.frame_width, layout.frame_height} : IndexedSize{side, side};
    if (layout.orientation.swaps_sides()) size = IndexedSize{size.height, size.width};
    std::string error;
    std::string bytes = options.binary ? options.layout->data(symbol, layout, error)
                                       : options.layout->write(symbol, layout, error);
    if (!error.empty()) throw Failure{exit_bad_usage, error};
    return {std::move(bytes), size};
}

bool to_standard_output(const Options& options) { return !options.output || *options.output == "-"; }

void write_output(const Options& options, const CliStreams& streams, std::string_view output) {
    if (to_standard_output(options)) {
        write_standard_output(streams, output);
        return;
    }
    const std::string error = write_file_whole(*options.output, output);
    if (!error.empty())
        throw Failure{exit_bad_usage, "cannot write '" + *options.output + "': " + write_error_text(error)};
}

// The output of `input` in its layout under the C name `name`, checked
// when asked; what --verbose says goes to `say`, before the check. `size`,
// when given, takes the picture's size in pixels.
std::string output_of(const Options& options, const Input& input, std::string_view name,
                      const std::function<void(std::string_view)>& say, IndexedSize* size = nullptr) {
    const Symbol symbol = make_symbol(options, input);
    LayoutOptions layout = layout_options(options, symbol, input);
    layout.name = name;
    Written output = written(options, symbol, layout);
    if (size != nullptr) *size = output.size;
    if (options.verbose) say(verbose_lines(options, symbol, layout));
    if (options.check) check(options, symbol, layout, input, output.bytes, output.size);
    return std::move(output.bytes);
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
    request.keep_cr = options.keep_cr;
    request.jobs = options.jobs;
    request.layout = options.layout;
    request.output = options.output;
    request.name = options.name;
    request.storage = options.storage;
    request.binary = options.binary;
    request.output_of = [&options](std::string_view text, std::size_t line, std::string_view name,
                                   std::string& notes) {
        Input input{std::string(text), text.size() > max_input_bytes, text.size()};
        if (input.too_long) input.bytes.resize(max_input_bytes);
        LineOutput made;
        made.bytes = output_of(
            options, input, name, [&](std::string_view said) { notes += for_line(said, line); }, &made.size);
        return made;
    };
    request.write = [&](std::string_view piece) { write_standard_output(streams, piece); };
    return run_batch(request, streams);
}

// ---- --split ----------------------------------------------------------------

// The text as a sequence: its parts, or the failure that says why not.
Split split_of(const Options& options, const Input& input) {
    const int count = options.split == split_fewest ? 0 : options.split;
    if (input.too_long) {
        Split too_long;
        too_long.problem = SplitProblem::does_not_fit;
        throw Failure{exit_does_not_fit, split_problem_message(too_long, count, input.full_size > 0 ? input.full_size
                                                                                                    : input.bytes.size(),
                                                               options.level, options.version)};
    }
    const TextConversion prepared = prepare_input(choices_of(options), input.bytes);
    if (!prepared.ok) throw not_utf8(input.bytes, prepared.error_offset);
    const EncoderInput whole = input_for_sequence(prepared.input, options.level);
    Split split = split_input(whole, options.level, options.version, count);
    if (split.problem != SplitProblem::none)
        throw Failure{split.problem == SplitProblem::too_few_characters ? exit_bad_usage : exit_does_not_fit,
                      split_problem_message(split, count, input.bytes.size(), options.level, options.version)};
    return split;
}

// The layout options of symbol `index` (from 1) of `count`, placed in the
// frame when there is one.
LayoutOptions part_layout(const Options& options, const Symbol& symbol, std::string_view name, std::string_view text,
                          int index, int count) {
    gridlet_placement placement;
    if (options.frame && place_in_frame(options, symbol.width, placement) != 0)
        throw Failure{exit_does_not_fit,
                      "symbol " + std::to_string(index) + " of " + std::to_string(count) + " (version " +
                          std::to_string(symbol.version) + ", " + modules(symbol.width) + ") does not fit a " +
                          std::to_string(options.frame->width) + " x " + std::to_string(options.frame->height) +
                          " frame; give more symbols (--split), a smaller version (-v), a lower level or a "
                          "larger frame"};
    const Input part{std::string(text), false, text.size()};
    LayoutOptions layout = layout_options(options, symbol, part);
    layout.name = name;
    layout.text = text;  // the caller's, which outlives `part`
    return layout;
}

// What --verbose says of symbol `index` of `count`: "gridlet-cli: symbol
// 1 of 3: ..." before each line.
std::string for_part(std::string_view said, int index, int count) {
    const std::string prefix = std::string(program) + ": ";
    std::string out;
    for (const std::string_view text : split_lines(said)) {
        if (text.empty()) continue;
        out += prefix + "symbol " + std::to_string(index) + " of " + std::to_string(count) + ": " +
               std::string(text.substr(prefix.size())) + "\n";
    }
    return out;
}

// --split: every symbol of the sequence made, said, checked and written:
// into one output for a text layout, each behind a line that says which it
// is, or a file each for a picture. A text that one symbol holds under
// --split auto is written as without --split.
int split_run(const Options& options, const CliStreams& streams, const Input& input) {
    const Split split = split_of(options, input);
    if (split.parts.size() == 1) {
        if (options.verbose)
            write_standard_error(streams, std::string(program) + ": --split auto: one symbol holds the text\n");
        const std::string output = output_of(options, input, options.name, [&](std::string_view said) {
            write_standard_error(streams, said);
        });
        write_output(options, streams, output);
        return exit_ok;
    }
    const bool to_files = options.layout->one_per_file || options.layout->binary != nullptr || options.binary;
    if (to_files && to_standard_output(options))
        throw usage_error("--split with " + (options.binary ? std::string("--binary") : "-t " + std::string(options.layout->name)) +
                          " writes one file a symbol: give -o FILE, which becomes FILE_1_of_N ... before its "
                          "extension");
    const int count = static_cast<int>(split.parts.size());
    const int parity = split.parts.front().parity;
    const std::vector<std::string> texts = part_texts(input.bytes, split.parts);
    if (options.verbose) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", parity);
        Symbol whole;
        whole.input = split.parts.front();
        write_standard_error(streams, std::string(program) + ": a structured append sequence of " +
                                          std::to_string(count) + " symbols, parity " + hex + "; " +
                                          bytes_count(input.bytes.size()) + " as " + text_form(whole, options) + "\n");
    }
    std::vector<std::string> outputs;
    std::vector<IndexedSize> sizes;
    std::vector<LayoutOptions> layouts;
    for (int i = 0; i < count; ++i) {
        const Symbol symbol = encode_symbol(split.parts[static_cast<std::size_t>(i)], options.level, options.version);
        if (!symbol.ok()) throw Failure{exit_does_not_fit, "symbol " + std::to_string(i + 1) + " of the sequence fits no symbol"};
        const std::string name = part_name(options.name, i + 1, count);
        const LayoutOptions layout =
            part_layout(options, symbol, name, texts[static_cast<std::size_t>(i)], i + 1, count);
        Written output = written(options, symbol, layout);
        outputs.push_back(std::move(output.bytes));
        sizes.push_back(output.size);
        layouts.push_back(layout);
        if (options.verbose) write_standard_error(streams, for_part(verbose_lines(options, symbol, layout), i + 1, count));
    }
    if (options.check) {
        std::vector<CheckRequest> requests;
        for (std::size_t i = 0; i < outputs.size(); ++i)
            requests.push_back(
                check_request(options, layouts[i], outputs[i], sizes[i], split.parts[i].bytes, texts[i]));
        check_can_run(requests.front());
        std::string whole;
        for (const EncoderInput& part : split.parts) whole += part.bytes;
        const std::string problem = check_sequence(requests, parity, whole,
                                                   options.raw ? std::nullopt : std::optional<std::string_view>(input.bytes));
        if (!problem.empty()) throw check_failed(options, problem);
    }
    if (to_files) {
        for (int i = 0; i < count; ++i) {
            const std::string path = part_file(*options.output, i + 1, count);
            const std::string error = write_file_whole(path, outputs[static_cast<std::size_t>(i)]);
            if (!error.empty())
                throw Failure{exit_bad_usage, "cannot write '" + path + "': " + write_error_text(error) + " (" +
                                                  std::to_string(i) + " of " + std::to_string(count) +
                                                  " files written)"};
        }
        return exit_ok;
    }
    const bool c_layout = has_batch_index(options.layout->name);
    std::string output;
    for (int i = 0; i < count; ++i)
        output += (i == 0 ? "" : "\n") + part_heading(i + 1, count, parity, c_layout) +
                  outputs[static_cast<std::size_t>(i)];
    // The index lets firmware show the symbols one after another.
    if (c_layout)
        output += "\n" + batch_index_text(options.layout->name, options.name, options.storage, sizes,
                                          "_of_" + std::to_string(count));
    write_output(options, streams, output);
    return exit_ok;
}

// ---- The run --------------------------------------------------------------

// A negative picture is sometimes wanted (a dark page), so it is written,
// but the user hears once that many readers will not take it.
void say_if_negative(const Options& options, const CliStreams& streams) {
    if (options.invert && options.layout->inversion == Inversion::negative)
        write_standard_error(streams, std::string(program) + ": note: --invert made a negative (light modules on "
                                                             "a dark field), which zbar and many phone readers do "
                                                             "not read\n");
}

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
    if (options.batch) {
        const int status = batch(options, streams);
        say_if_negative(options, streams);
        return status;
    }
    const char* binary = options.binary ? "binary data" : options.layout->binary;
    if (binary != nullptr && to_standard_output(options) &&
        is_terminal(streams.output_fd, streams.output_bytes != nullptr))
        throw usage_error(std::string("not writing ") + binary + " to a terminal; give -o FILE or redirect standard output");
    if (!options.text && !options.read_from && is_terminal(streams.input_fd, streams.input_bytes.has_value())) {
        // Nothing given and nobody piping: say how to use the tool instead of waiting.
        write_standard_error(streams, usage_text());
        return exit_bad_usage;
    }
    const Input input = read_input(options, streams);
    if (options.split != 0) {
        const int status = split_run(options, streams, input);
        say_if_negative(options, streams);
        return status;
    }
    const std::string output = output_of(options, input, options.name, [&](std::string_view said) {
        write_standard_error(streams, said);
    });
    write_output(options, streams, output);
    say_if_negative(options, streams);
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
    // Past the file size limit (ulimit -f) a write then fails with EFBIG,
    // which the run reports, instead of SIGXFSZ ending it without a word.
    ::signal(SIGXFSZ, SIG_IGN);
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
