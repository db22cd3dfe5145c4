// The device's display writers (firmware/gridlet_display.h) against
// gridlet-cli: for a table of texts, scales, margins, inversion and frames
// every byte that each writer makes, into a buffer or a line at a time,
// equals the array that gridlet-cli writes for the same options, read out
// of its C text; and no writer touches a byte past the size it is given.
// The input is the encoder's own bitmap as gridlet-cli's C listing gives it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli_run.h"
#include "gridlet_display.h"

namespace {

struct CliOutput {
    int exit_code = -1;
    std::string out, err;
};

CliOutput run_in_process(const std::vector<std::string>& args) {
    CliOutput run;
    gridlet::cli::CliStreams streams;
    streams.input_bytes = std::string_view();
    streams.output_bytes = &run.out;
    streams.error_bytes = &run.err;
    run.exit_code = gridlet::cli::run_cli(args, streams);
    return run;
}

// What a C text of ours holds: the number of a "#define ..._WIDTH N" and
// "_HEIGHT" (either case), and the values of the first array. The comment
// in front quotes the user's text, so the scan starts behind it.
struct CArray {
    long width = -1, height = -1;
    std::vector<unsigned long> values;
};

long define_ending(const std::string& text, const std::string& suffix) {
    for (std::size_t at = text.find("#define "); at != std::string::npos; at = text.find("#define ", at + 1)) {
        const std::size_t name_end = text.find(' ', at + 8);
        if (name_end == std::string::npos) break;
        const std::string name = text.substr(at + 8, name_end - at - 8);
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return std::strtol(text.c_str() + name_end + 1, nullptr, 10);
    }
    return -1;
}

std::optional<CArray> parse_c_array(const std::string& whole) {
    const std::size_t comment_end = whole.find("*/");
    const std::string text = comment_end == std::string::npos ? whole : whole.substr(comment_end + 2);
    CArray array;
    array.width = define_ending(text, "_WIDTH");
    if (array.width < 0) array.width = define_ending(text, "_width");
    array.height = define_ending(text, "_HEIGHT");
    if (array.height < 0) array.height = define_ending(text, "_height");
    const std::size_t open = text.find('{');
    const std::size_t close = text.find('}', open);
    if (array.width < 0 || open == std::string::npos || close == std::string::npos) return std::nullopt;
    const char* at = text.c_str() + open + 1;
    const char* const end = text.c_str() + close;
    while (at < end) {
        char* after = nullptr;
        const unsigned long value = std::strtoul(at, &after, 0);
        if (after == at) return std::nullopt;
        array.values.push_back(value);
        while (after < end && (*after == ',' || *after == ' ' || *after == '\n')) ++after;
        at = after;
    }
    return array;
}

// The encoder's bitmap and width for `text`, from gridlet-cli's C listing.
struct Bitmap {
    int modules = 0;
    std::vector<unsigned char> bytes;
};

Bitmap bitmap_of(const std::string& text) {
    const CliOutput run = run_in_process({"-t", "c", "--", text});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::optional<CArray> listing = parse_c_array(run.out);
    Bitmap bitmap;
    if (!listing) {
        ADD_FAILURE() << "no listing in " << run.out.substr(0, 200);
        return bitmap;
    }
    bitmap.modules = static_cast<int>(listing->width);
    for (const unsigned long value : listing->values) bitmap.bytes.push_back(static_cast<unsigned char>(value));
    EXPECT_EQ(bitmap.bytes.size(), static_cast<std::size_t>((bitmap.modules * bitmap.modules + 7) / 8));
    return bitmap;
}

// The options of a case, as gridlet-cli takes them and as the writers do.
struct Setting {
    int line;
    int scale;      // 0 with a frame: the rule's choice
    int margin;     // -1 with a frame: none given
    bool invert;
    int frame_width, frame_height;  // 0 x 0: no frame
    bool swap_bytes;  // rgb565
};

std::vector<std::string> cli_args(const Setting& s, const std::string& layout) {
    std::vector<std::string> args = {"-t", layout};
    if (s.scale > 0) args.insert(args.end(), {"-s", std::to_string(s.scale)});
    if (s.margin >= 0) args.insert(args.end(), {"-m", std::to_string(s.margin)});
    if (s.invert) args.push_back("--invert");
    if (s.frame_width > 0)
        args.insert(args.end(), {"--frame", std::to_string(s.frame_width) + "x" + std::to_string(s.frame_height)});
    if (layout == "rgb565") {
        if (s.swap_bytes) args.push_back("--swap-bytes");
        args.insert(args.end(), {"--fg", "1F4E79", "--bg", "FFF2CC"});
    }
    return args;
}

std::optional<gridlet_placement> placement_of(const Setting& s, int modules) {
    gridlet_placement placement;
    const int placed = s.frame_width > 0
                           ? gridlet_place_in_frame(modules, s.frame_width, s.frame_height, s.scale, s.margin,
                                                    &placement)
                           : gridlet_place_plain(modules, s.scale, s.margin, &placement);
    if (placed != 0) return std::nullopt;
    return placement;
}

// The lines a stream hands over, joined, with their indexes in order.
struct Collected {
    std::vector<unsigned char> bytes;
    int next_index = 0;
    int calls = 0;
    bool in_order = true;
    bool sizes_right = true;
    int line_bytes = 0;
};

int collect(void* context, int index, const void* line, int line_bytes) {
    Collected& collected = *static_cast<Collected*>(context);
    collected.in_order = collected.in_order && index == collected.next_index;
    collected.sizes_right = collected.sizes_right && line_bytes == collected.line_bytes;
    ++collected.next_index;
    ++collected.calls;
    const auto* bytes = static_cast<const unsigned char*>(line);
    collected.bytes.insert(collected.bytes.end(), bytes, bytes + line_bytes);
    return 0;
}

constexpr unsigned char guard = 0xA5;
constexpr int guard_bytes = 64;

// A buffer of `size` usable bytes with guard bytes behind it.
std::vector<unsigned char> guarded(long size) {
    return std::vector<unsigned char>(static_cast<std::size_t>(size) + guard_bytes, guard);
}

bool guard_intact(const std::vector<unsigned char>& buffer, long from) {
    for (std::size_t i = static_cast<std::size_t>(from); i < buffer.size(); ++i)
        if (buffer[i] != guard) return false;
    return true;
}

// One monochrome layout's two forms, as the header gives them.
struct MonoLayout {
    const char* name;
    long (*bytes)(const gridlet_placement*);
    int (*line_bytes)(const gridlet_placement*);
    long (*write)(const unsigned char*, int, const gridlet_placement*, int, unsigned char*, long);
    int (*stream)(const unsigned char*, int, const gridlet_placement*, int, unsigned char*, int, gridlet_line_sink,
                  void*);
};

const MonoLayout mono_layouts[] = {
    {"c-rows", gridlet_c_rows_bytes, gridlet_c_rows_line_bytes, gridlet_c_rows_write, gridlet_c_rows_stream},
    {"xbm", gridlet_xbm_bytes, gridlet_xbm_line_bytes, gridlet_xbm_write, gridlet_xbm_stream},
    {"c-pages", gridlet_c_pages_bytes, gridlet_c_pages_line_bytes, gridlet_c_pages_write, gridlet_c_pages_stream},
};

const std::string texts[] = {
    "https://example.com/door?id=42",                                // a url, version 3
    "WIFI:S:Gridlet Lab;T:WPA;P:correct horse battery staple;;",    // a Wi-Fi string, version 4
    "31415926535897932384626433832795028841971693993751",           // digits, version 2
    "Version ten or more: " + std::string(200, 'q') + " the end.",  // version 11
};

const Setting settings[] = {
    // No frame: each scale against the byte edges (under, at and over 8
    // pixels, odd ones), margins that shift the symbol off a byte edge.
    {__LINE__, 1, 0, false, 0, 0, false},
    {__LINE__, 1, 0, true, 0, 0, true},
    {__LINE__, 1, 3, false, 0, 0, false},
    {__LINE__, 2, 1, true, 0, 0, false},
    {__LINE__, 3, 4, false, 0, 0, true},
    {__LINE__, 5, 2, true, 0, 0, false},
    {__LINE__, 8, 0, false, 0, 0, false},
    {__LINE__, 9, 1, true, 0, 0, false},
    {__LINE__, 13, 3, false, 0, 0, true},
    // Whole frames by the rule, with -m and -s, and odd sides whose last
    // page and last row byte are partly padding.
    {__LINE__, 0, -1, true, 128, 64, false},
    {__LINE__, 0, -1, false, 128, 32, false},
    {__LINE__, 0, -1, true, 296, 128, false},
    {__LINE__, 0, -1, false, 240, 240, true},
    {__LINE__, 0, 5, true, 240, 240, false},
    {__LINE__, 2, -1, false, 296, 128, false},
    {__LINE__, 0, -1, true, 97, 75, false},
    {__LINE__, 1, 3, false, 101, 67, false},
};

TEST(DisplayWriters, EveryByteIsGridletClisForTheSameOptions) {
    for (const std::string& text : texts) {
        const Bitmap bitmap = bitmap_of(text);
        ASSERT_GT(bitmap.modules, 0);
        for (const Setting& s : settings) {
            const std::optional<gridlet_placement> placement = placement_of(s, bitmap.modules);
            for (const MonoLayout& layout : mono_layouts) {
                SCOPED_TRACE("setting at line " + std::to_string(s.line) + ", " + layout.name + ", " +
                             std::to_string(bitmap.modules) + " modules: " + text.substr(0, 30));
                const CliOutput run = run_in_process([&] {
                    std::vector<std::string> args = cli_args(s, layout.name);
                    args.insert(args.end(), {"--", text});
                    return args;
                }());
                // The CLI and the rule agree on what does not fit.
                ASSERT_EQ(run.exit_code == 0, placement.has_value()) << run.err;
                if (!placement) continue;
                const std::optional<CArray> want = parse_c_array(run.out);
                ASSERT_TRUE(want.has_value()) << run.out.substr(0, 300);
                EXPECT_EQ(want->width, placement->width);
                EXPECT_EQ(want->height, placement->height);
                const long size = layout.bytes(&*placement);
                ASSERT_EQ(static_cast<std::size_t>(size), want->values.size());
                const std::vector<unsigned char> expected(want->values.begin(), want->values.end());

                // Into a buffer of exactly the size, nothing past it.
                std::vector<unsigned char> buffer = guarded(size);
                EXPECT_EQ(layout.write(bitmap.bytes.data(), bitmap.modules, &*placement, s.invert, buffer.data(),
                                       size),
                          size);
                EXPECT_TRUE(guard_intact(buffer, size));
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin())) << "buffer differs";
                // One byte short: refused, and nothing written.
                std::vector<unsigned char> short_buffer = guarded(size);
                EXPECT_EQ(layout.write(bitmap.bytes.data(), bitmap.modules, &*placement, s.invert,
                                       short_buffer.data(), size - 1),
                          -1);
                EXPECT_TRUE(guard_intact(short_buffer, 0));

                // A line at a time, in a line of exactly its size.
                const int line_bytes = layout.line_bytes(&*placement);
                std::vector<unsigned char> line = guarded(line_bytes);
                Collected collected;
                collected.line_bytes = line_bytes;
                EXPECT_EQ(layout.stream(bitmap.bytes.data(), bitmap.modules, &*placement, s.invert, line.data(),
                                        line_bytes, collect, &collected),
                          0);
                EXPECT_TRUE(guard_intact(line, line_bytes));
                EXPECT_TRUE(collected.in_order && collected.sizes_right);
                EXPECT_TRUE(collected.bytes == expected) << "stream differs";
                Collected refused;
                EXPECT_EQ(layout.stream(bitmap.bytes.data(), bitmap.modules, &*placement, s.invert, line.data(),
                                        line_bytes - 1, collect, &refused),
                          -1);
                EXPECT_EQ(refused.calls, 0);
            }
        }
    }
}

std::vector<std::uint16_t> words_of(const std::vector<unsigned char>& bytes) {
    std::vector<std::uint16_t> words(bytes.size() / 2);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return words;
}

// RGB565 with gridlet-cli's colours; --invert there is a negative that no
// reader takes, so the table has none.
TEST(DisplayWriters, Rgb565IsGridletClisForTheSameColours) {
    const std::uint16_t ink = GRIDLET_RGB565(0x1F, 0x4E, 0x79), paper = GRIDLET_RGB565(0xFF, 0xF2, 0xCC);
    for (const std::string& text : texts) {
        const Bitmap bitmap = bitmap_of(text);
        ASSERT_GT(bitmap.modules, 0);
        for (const Setting& s : settings) {
            if (s.invert) continue;
            SCOPED_TRACE("setting at line " + std::to_string(s.line) + ", " + std::to_string(bitmap.modules) +
                         " modules: " + text.substr(0, 30));
            const std::optional<gridlet_placement> placement = placement_of(s, bitmap.modules);
            std::vector<std::string> args = cli_args(s, "rgb565");
            args.insert(args.end(), {"--", text});
            const CliOutput run = run_in_process(args);
            ASSERT_EQ(run.exit_code == 0, placement.has_value()) << run.err;
            if (!placement) continue;
            const std::optional<CArray> want = parse_c_array(run.out);
            ASSERT_TRUE(want.has_value());
            EXPECT_EQ(want->width, placement->width);
            EXPECT_EQ(want->height, placement->height);
            const long size = gridlet_rgb565_bytes(&*placement);
            ASSERT_EQ(static_cast<std::size_t>(size), want->values.size() * 2);
            const std::vector<std::uint16_t> expected(want->values.begin(), want->values.end());

            std::vector<std::uint16_t> buffer(want->values.size() + guard_bytes, 0xA5A5);
            EXPECT_EQ(gridlet_rgb565_write(bitmap.bytes.data(), bitmap.modules, &*placement, ink, paper,
                                           s.swap_bytes, buffer.data(), size),
                      size);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin())) << "buffer differs";
            EXPECT_EQ(buffer[expected.size()], 0xA5A5) << "written past the size";
            EXPECT_EQ(gridlet_rgb565_write(bitmap.bytes.data(), bitmap.modules, &*placement, ink, paper,
                                           s.swap_bytes, buffer.data(), size - 1),
                      -1);

            const int line_bytes = gridlet_rgb565_line_bytes(&*placement);
            std::vector<std::uint16_t> line(static_cast<std::size_t>(line_bytes) / 2 + 1, 0xA5A5);
            Collected collected;
            collected.line_bytes = line_bytes;
            EXPECT_EQ(gridlet_rgb565_stream(bitmap.bytes.data(), bitmap.modules, &*placement, ink, paper,
                                            s.swap_bytes, line.data(), line_bytes, collect, &collected),
                      0);
            EXPECT_EQ(line.back(), 0xA5A5) << "written past the line";
            EXPECT_TRUE(collected.in_order && collected.sizes_right);
            EXPECT_TRUE(words_of(collected.bytes) == expected) << "stream differs";
        }
    }
}

// A sink that says stop ends the stream there, with -1.
TEST(DisplayWriters, ASinkThatStopsEndsTheStream) {
    const Bitmap bitmap = bitmap_of("Hi");
    gridlet_placement placement;
    ASSERT_EQ(gridlet_place_in_frame(bitmap.modules, 128, 64, 0, -1, &placement), 0);
    int calls = 0;
    const gridlet_line_sink stop_at_third = [](void* context, int, const void*, int) {
        return ++*static_cast<int*>(context) == 3 ? 1 : 0;
    };
    unsigned char line[128];
    std::uint16_t words[128];
    EXPECT_EQ(gridlet_c_rows_stream(bitmap.bytes.data(), bitmap.modules, &placement, 0, line, sizeof line,
                                    stop_at_third, &calls),
              -1);
    EXPECT_EQ(calls, 3);
    calls = 0;
    EXPECT_EQ(gridlet_c_pages_stream(bitmap.bytes.data(), bitmap.modules, &placement, 1, line, sizeof line,
                                     stop_at_third, &calls),
              -1);
    EXPECT_EQ(calls, 3);
    calls = 0;
    EXPECT_EQ(gridlet_rgb565_stream(bitmap.bytes.data(), bitmap.modules, &placement, 0, 0xFFFF, 0, words,
                                    sizeof words, stop_at_third, &calls),
              -1);
    EXPECT_EQ(calls, 3);
}

// What the rule made of a case: its result and, when it placed the
// symbol, the placement the case expects; a refusal leaves the placement
// (filled with -7) as it was.
template <typename Case>
void expect_placement(const Case& c, int result, const gridlet_placement& placement) {
    ASSERT_EQ(result, c.result);
    if (c.result != 0) {
        EXPECT_EQ(placement.scale, -7) << "a refusal leaves the placement as it was";
        return;
    }
    EXPECT_EQ(placement.width, c.frame_width);
    EXPECT_EQ(placement.height, c.frame_height);
    EXPECT_EQ(placement.scale, c.placed_scale);
    EXPECT_EQ(placement.left, c.left);
    EXPECT_EQ(placement.top, c.top);
    EXPECT_EQ(placement.quiet_zone, c.quiet);
}

// The frame rule at its edges; the common frames are in the CLI's own
// table (tests/cli/test_cli_frame.cpp), which calls the same function.
TEST(DisplayPlacement, FramesAtTheEdgesOfTheRule) {
    const struct {
        int line;
        int modules, frame_width, frame_height, scale, margin;
        int result;  // then, when 0:
        int placed_scale, left, top, quiet;
    } cases[] = {
        {__LINE__, 21, 25, 25, 0, -1, 0, 1, 2, 2, 2},        // just the least quiet zone
        {__LINE__, 21, 24, 200, 0, -1, -1, 0, 0, 0, 0},      // one pixel short on the narrower side
        {__LINE__, 21, 26, 27, 0, -1, 0, 1, 2, 3, 2},        // odd spare: the extra pixel right and below
        {__LINE__, 21, 128, 64, 0, 2, 0, 2, 43, 11, 5},      // -m 2 is the rule's own least
        {__LINE__, 21, 128, 64, 0, 1, -1, 0, 0, 0, 0},       // a margin under the least is refused
        {__LINE__, 21, 128, 64, 0, 21, 0, 1, 53, 21, 21},    // -m 21: 63 modules in 64 pixels
        {__LINE__, 21, 128, 64, 0, 22, -1, 0, 0, 0, 0},      // -m 22: 65 do not fit
        {__LINE__, 21, 128, 64, 3, 21, -1, 0, 0, 0, 0},      // nor 63 at 3 pixels
        {__LINE__, 177, 8192, 8192, 0, -1, 0, 45, 113, 113, 2},  // 8192 / 181 = 45
        {__LINE__, 177, 8193, 8192, 0, -1, -1, 0, 0, 0, 0},  // a side over the largest
        {__LINE__, 178, 1000, 1000, 0, -1, -1, 0, 0, 0, 0},  // no such symbol
        {__LINE__, 21, 64, 64, 40000, -1, -1, 0, 0, 0, 0},   // a scale no frame holds
        {__LINE__, 21, 0, 64, 0, -1, -1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        gridlet_placement placement = {-7, -7, -7, -7, -7, -7};
        const int result =
            gridlet_place_in_frame(c.modules, c.frame_width, c.frame_height, c.scale, c.margin, &placement);
        expect_placement(c, result, placement);
    }
}

// The corners and a pixel of the caller's, against the frame's edges: a
// corner keeps exactly the least quiet zone to its two edges, a pixel is
// taken up to those corners and refused one pixel beyond; the scale is the
// centred one wherever the symbol goes.
TEST(DisplayPlacement, CornersAndPixelsAgainstTheEdges) {
    constexpr int C = GRIDLET_ALIGN_CENTER, TL = GRIDLET_ALIGN_TOP_LEFT, TR = GRIDLET_ALIGN_TOP_RIGHT,
                  BL = GRIDLET_ALIGN_BOTTOM_LEFT, BR = GRIDLET_ALIGN_BOTTOM_RIGHT, AT = GRIDLET_ALIGN_AT;
    const struct {
        int line;
        int modules, frame_width, frame_height, scale, margin, align, at_left, at_top;
        int result;  // then, when 0:
        int placed_scale, left, top, quiet;
    } cases[] = {
        // 21 modules at 2 pixels (42) in 128 x 64: 4 pixels of least quiet
        // zone, so left 4 to 128 - 42 - 4 = 82 and top 4 to 64 - 42 - 4 = 18.
        {__LINE__, 21, 128, 64, 0, -1, C, 0, 0, 0, 2, 43, 11, 5},
        {__LINE__, 21, 128, 64, 0, -1, TL, 0, 0, 0, 2, 4, 4, 2},
        {__LINE__, 21, 128, 64, 0, -1, TR, 0, 0, 0, 2, 82, 4, 2},
        {__LINE__, 21, 128, 64, 0, -1, BL, 0, 0, 0, 2, 4, 18, 2},
        {__LINE__, 21, 128, 64, 0, -1, BR, 0, 0, 0, 2, 82, 18, 2},
        {__LINE__, 21, 128, 64, 0, -1, AT, 4, 4, 0, 2, 4, 4, 2},
        {__LINE__, 21, 128, 64, 0, -1, AT, 82, 18, 0, 2, 82, 18, 2},
        {__LINE__, 21, 128, 64, 0, -1, AT, 60, 10, 0, 2, 60, 10, 5},  // 10 / 2: the top is nearest
        {__LINE__, 21, 128, 64, 0, -1, AT, 3, 4, -1, 0, 0, 0, 0},
        {__LINE__, 21, 128, 64, 0, -1, AT, 4, 3, -1, 0, 0, 0, 0},
        {__LINE__, 21, 128, 64, 0, -1, AT, 83, 18, -1, 0, 0, 0, 0},
        {__LINE__, 21, 128, 64, 0, -1, AT, 82, 19, -1, 0, 0, 0, 0},
        // A quiet zone of an odd pixel count: 3 modules at 1 pixel.
        {__LINE__, 21, 40, 30, 0, 3, BR, 0, 0, 0, 1, 16, 6, 3},
        {__LINE__, 21, 40, 30, 0, 3, AT, 16, 6, 0, 1, 16, 6, 3},
        {__LINE__, 21, 40, 30, 0, 3, AT, 17, 6, -1, 0, 0, 0, 0},
        // -s given: its scale, and the corners move with it.
        {__LINE__, 21, 128, 64, 1, -1, TR, 0, 0, 0, 1, 105, 2, 2},
        // Just room: every corner is the centre.
        {__LINE__, 21, 25, 25, 0, -1, BR, 0, 0, 0, 1, 2, 2, 2},
        {__LINE__, 21, 25, 25, 0, -1, AT, 2, 2, 0, 1, 2, 2, 2},
        // Where the centre is refused, so is every other place; and an
        // unknown alignment.
        {__LINE__, 21, 24, 200, 0, -1, TL, 0, 0, -1, 0, 0, 0, 0},
        {__LINE__, 21, 128, 64, 0, -1, 6, 0, 0, -1, 0, 0, 0, 0},
        {__LINE__, 21, 128, 64, 0, -1, -1, 0, 0, -1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        gridlet_placement placement = {-7, -7, -7, -7, -7, -7};
        const int result = gridlet_place_in_frame_at(c.modules, c.frame_width, c.frame_height, c.scale, c.margin,
                                                     c.align, c.at_left, c.at_top, &placement);
        expect_placement(c, result, placement);
    }
}

// The symbol alone, and what no writer takes: a symbol that sticks out of
// its placement, no buffer, no bitmap.
TEST(DisplayPlacement, PlainPlacementsAndRefusals) {
    gridlet_placement placement;
    ASSERT_EQ(gridlet_place_plain(21, 3, 4, &placement), 0);
    EXPECT_EQ(placement.width, 87);
    EXPECT_EQ(placement.height, 87);
    EXPECT_EQ(placement.left, 12);
    EXPECT_EQ(placement.top, 12);
    EXPECT_EQ(placement.quiet_zone, 4);
    EXPECT_EQ(gridlet_c_rows_bytes(&placement), 11 * 87);
    EXPECT_EQ(gridlet_c_pages_bytes(&placement), 11 * 87);
    EXPECT_EQ(gridlet_rgb565_bytes(&placement), 87 * 87 * 2);
    EXPECT_EQ(gridlet_place_plain(177, 32, 32, &placement), 0);  // gridlet-cli's largest: 7712 pixels
    EXPECT_EQ(placement.width, 7712);
    EXPECT_EQ(gridlet_place_plain(177, 44, 4, &placement), 0);   // 185 x 44 = 8140
    EXPECT_EQ(gridlet_place_plain(177, 45, 4, &placement), -1);  // 185 x 45 = 8325: over the largest side
    EXPECT_EQ(gridlet_place_plain(21, 1, -1, &placement), -1);
    EXPECT_EQ(gridlet_place_plain(21, 0, 0, &placement), -1);
    EXPECT_EQ(gridlet_place_plain(0, 1, 0, &placement), -1);
    EXPECT_EQ(gridlet_place_plain(21, 1, 0, nullptr), -1);

    const Bitmap bitmap = bitmap_of("Hi");
    unsigned char out[64 * 64];
    gridlet_placement outside;
    ASSERT_EQ(gridlet_place_in_frame(bitmap.modules, 64, 64, 0, -1, &outside), 0);
    outside.left = 64 - bitmap.modules * outside.scale + 1;  // one pixel over the right edge
    EXPECT_EQ(gridlet_c_rows_write(bitmap.bytes.data(), bitmap.modules, &outside, 0, out, sizeof out), -1);
    EXPECT_EQ(gridlet_c_pages_write(bitmap.bytes.data(), bitmap.modules, &outside, 0, out, sizeof out), -1);
    outside.left = 0;
    outside.top = 64 - bitmap.modules * outside.scale + 1;  // one over the bottom edge
    EXPECT_EQ(gridlet_xbm_write(bitmap.bytes.data(), bitmap.modules, &outside, 0, out, sizeof out), -1);
    EXPECT_EQ(gridlet_rgb565_bytes(&outside), 64 * 64 * 2) << "the size is the output's alone";
    outside.top = 0;
    EXPECT_EQ(gridlet_xbm_write(nullptr, bitmap.modules, &outside, 0, out, sizeof out), -1);
    EXPECT_EQ(gridlet_xbm_write(bitmap.bytes.data(), bitmap.modules, &outside, 0, nullptr, sizeof out), -1);
    EXPECT_EQ(gridlet_c_rows_bytes(nullptr), -1);
}

}  // namespace
