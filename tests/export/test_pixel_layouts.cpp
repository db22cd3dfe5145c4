// The grey and colour pixel layouts and --binary's bytes: exact bytes of
// small pictures drawn as text (pixel order, padding, levels, byte order),
// the levels and colours refused where rounding loses contrast, and every
// array layout of the table read back from its text and from its bytes
// alone into the picture it shows.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "c_text.h"
#include "export_test_helpers.h"
#include "gray_layout.h"
#include "output_layouts.h"
#include "packed_bitmap.h"
#include "truecolour_layout.h"

namespace {

using gridlet::Colours;
using gridlet::LayoutOptions;
using gridlet::OutputLayout;
using gridlet::Raster;
using gridlet::Rgb;
using gridlet::TrueColour;
using export_test::draw;
using export_test::named;
using export_test::some_symbol;

// The values between the braces, as bytes in a little-endian memory.
std::vector<std::uint8_t> array_bytes(const std::string& text) {
    const gridlet::CScanner scanner(text);
    std::vector<std::uint8_t> bytes;
    if (scanner.has("uint32_t")) {
        for (const std::uint32_t value : scanner.longs().value_or(std::vector<std::uint32_t>{}))
            for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    } else if (scanner.has("uint16_t")) {
        for (const std::uint16_t value : scanner.words().value_or(std::vector<std::uint16_t>{}))
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
    } else {
        bytes = scanner.values().value_or(std::vector<std::uint8_t>{});
    }
    return bytes;
}

std::vector<std::uint8_t> as_bytes(const std::string& data) { return {data.begin(), data.end()}; }

struct PackingCase {
    int line;
    int bits;
    bool low_first;
    bool invert;
    std::vector<std::string> picture;
    std::vector<std::uint8_t> bytes;
};

// Ink (#) at level 0 and paper at the top level; a row's padding at the
// quiet zone's level: paper, or, inverted, ink.
const PackingCase packing_cases[] = {
    {__LINE__, 4, false, false, {"#.#"}, {0x0f, 0x0f}},
    {__LINE__, 4, true, false, {"#.#"}, {0xf0, 0xf0}},
    {__LINE__, 4, false, true, {"#.#"}, {0x0f, 0x00}},
    {__LINE__, 4, false, false, {"#.", ".#"}, {0x0f, 0xf0}},
    {__LINE__, 2, false, false, {"##..."}, {0x0f, 0xff}},
    {__LINE__, 2, true, false, {"##..."}, {0xf0, 0xff}},
    {__LINE__, 2, true, true, {"##..."}, {0xf0, 0x03}},
    {__LINE__, 2, false, false, {"#...", "..#."}, {0x3f, 0xf3}},
};

TEST(GreyLayout, PixelsPackedAsTheOrderSays) {
    for (const PackingCase& c : packing_cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        LayoutOptions options = named("qr");
        options.low_pixel_first = c.low_first;
        options.invert = c.invert;
        std::string error;
        const std::string text = gridlet::gray_text(draw(c.picture), some_symbol(), options, c.bits, error);
        ASSERT_EQ(error, "");
        EXPECT_EQ(array_bytes(text), c.bytes) << text;
        EXPECT_EQ(as_bytes(gridlet::gray_data(draw(c.picture), options, c.bits, error)), c.bytes);
    }
}

struct LevelCase {
    int line;
    Colours colours;
    int bits;
    int ink, paper;  // -1: refused
};

// The level nearest the relative luminance; a pair whose levels fall under
// 4.5:1 is refused though the colours themselves pass.
const LevelCase level_cases[] = {
    {__LINE__, {}, 4, 0, 15},
    {__LINE__, {}, 2, 0, 3},
    {__LINE__, {{0x33, 0x33, 0x33}, {0xcc, 0xcc, 0xcc}}, 4, 0, 9},
    {__LINE__, {{0x00, 0x00, 0x80}, {0xff, 0xff, 0x00}}, 4, 0, 14},
    {__LINE__, {{0x00, 0x00, 0x00}, {0x77, 0x77, 0x77}}, 2, 0, 1},
    {__LINE__, {{0x73, 0x73, 0x73}, {0xff, 0xff, 0xff}}, 2, -1, -1},
    {__LINE__, {{0x73, 0x73, 0x73}, {0xff, 0xff, 0xff}}, 4, -1, -1},
};

TEST(GreyLayout, LevelsFromTheColours) {
    for (const LevelCase& c : level_cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        ASSERT_EQ(gridlet::contrast_problem(c.colours), "") << "the colours themselves pass";
        std::string error;
        const gridlet::GreyLevels levels = gridlet::grey_levels(c.colours, c.bits, error);
        if (c.ink < 0) {
            EXPECT_NE(error.find("contrast ratio"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(error, "");
        EXPECT_EQ(levels.ink, c.ink);
        EXPECT_EQ(levels.paper, c.paper);
    }
}

struct ColourCase {
    int line;
    TrueColour form;
    std::vector<std::uint8_t> bytes;  // of "#." as they lie in memory
};

const ColourCase colour_cases[] = {
    {__LINE__, TrueColour::rgb332, {0x04, 0xff}},
    {__LINE__, TrueColour::rgb888, {0x10, 0x20, 0x30, 0xf0, 0xe0, 0xd0}},
    {__LINE__, TrueColour::argb8888, {0x30, 0x20, 0x10, 0xff, 0xd0, 0xe0, 0xf0, 0xff}},
};

TEST(TrueColourLayout, BytesOfInkAndPaper) {
    LayoutOptions options = named("qr");
    options.colours = {{0x10, 0x20, 0x30}, {0xf0, 0xe0, 0xd0}};
    for (const ColourCase& c : colour_cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        std::string error;
        const std::string text = gridlet::truecolour_text(draw({"#."}), some_symbol(), options, c.form, error);
        ASSERT_EQ(error, "");
        EXPECT_EQ(array_bytes(text), c.bytes) << text;
        EXPECT_EQ(as_bytes(gridlet::truecolour_data(draw({"#."}), options, c.form, error)), c.bytes);
    }
    std::string error;
    const std::string text =
        gridlet::truecolour_text(draw({"#."}), some_symbol(), options, TrueColour::argb8888, error);
    EXPECT_NE(text.find("static const uint32_t qr[2] = {\n   0xff102030, 0xfff0e0d0};\n"), std::string::npos) << text;
}

TEST(TrueColourLayout, Rgb332RefusesWhatItsBitsCannotShow) {
    LayoutOptions options = named("qr");
    options.colours.paper = {0x76, 0x76, 0x76};  // 4.54:1 on black; 3.96:1 in RGB332
    std::string error;
    EXPECT_EQ(gridlet::truecolour_text(draw({"#."}), some_symbol(), options, TrueColour::rgb332, error), "");
    EXPECT_NE(error.find("show as #000000 and #6D6D55"), std::string::npos) << error;
    error.clear();
    EXPECT_NE(gridlet::truecolour_text(draw({"#."}), some_symbol(), options, TrueColour::rgb888, error), "");
    EXPECT_EQ(error, "");
}

// A symbol whose modules are random, for the layouts to draw.
gridlet::Symbol random_symbol(std::mt19937& random) {
    gridlet::Symbol symbol = some_symbol();
    for (int n = 0; n < symbol.width * symbol.width; ++n)
        if (random() & 1) gridlet::set_packed_bit(symbol.bitmap.data(), static_cast<std::size_t>(n));
    return symbol;
}

struct RoundTrip {
    int line;
    const char* layout;
    LayoutOptions options;
};

LayoutOptions with(void (*change)(LayoutOptions&)) {
    LayoutOptions options = named("qr");
    options.scale = 2;
    options.margin = 3;
    change(options);
    return options;
}

const std::vector<RoundTrip> round_trips = {
    {__LINE__, "c", with([](LayoutOptions&) {})},
    {__LINE__, "c-rows", with([](LayoutOptions& o) { o.invert = true; })},
    {__LINE__, "c-pages", with([](LayoutOptions& o) { o.frame_width = 128, o.frame_height = 64; })},
    {__LINE__, "xbm", with([](LayoutOptions& o) { o.scale = 1; })},
    {__LINE__, "rgb565", with([](LayoutOptions& o) { o.colours = {{0x00, 0x33, 0x66}, {0xff, 0xee, 0xcc}}; })},
    {__LINE__, "rgb565", with([](LayoutOptions& o) { o.swap_bytes = true, o.colours.ink = {0x00, 0x00, 0xff}; })},
    {__LINE__, "gray2", with([](LayoutOptions&) {})},
    {__LINE__, "gray2", with([](LayoutOptions& o) { o.low_pixel_first = true, o.invert = true, o.scale = 1; })},
    {__LINE__, "gray4", with([](LayoutOptions& o) { o.scale = 1; })},
    {__LINE__, "gray4", with([](LayoutOptions& o) { o.low_pixel_first = true, o.frame_width = 99, o.frame_height = 70; })},
    {__LINE__, "gray4", with([](LayoutOptions& o) { o.invert = true, o.colours = {{0x33, 0x33, 0x33}, {0xcc, 0xcc, 0xcc}}; })},
    {__LINE__, "rgb332", with([](LayoutOptions& o) { o.colours = {{0x00, 0x00, 0x80}, {0xff, 0xff, 0x00}}; })},
    {__LINE__, "rgb888", with([](LayoutOptions& o) { o.scale = 1; })},
    {__LINE__, "argb8888", with([](LayoutOptions& o) { o.colours = {{0x00, 0x33, 0x66}, {0xff, 0xee, 0xcc}}; })},
};

// Each array layout's text and its bytes alone read back into the picture
// it shows: set bits for a display's layouts, the dark pixels for the
// pictures (the light modules' where grey levels count ink); and the bytes
// alone are the array's as they lie in a little-endian memory.
TEST(BinaryData, EveryArrayLayoutReadsBackFromItsTextAndItsBytes) {
    std::mt19937 random(16);
    for (const RoundTrip& c : round_trips) {
        SCOPED_TRACE(std::string("case at line ") + std::to_string(c.line) + " (" + c.layout + ")");
        const OutputLayout* layout = gridlet::find_output_layout(c.layout);
        ASSERT_NE(layout, nullptr);
        ASSERT_TRUE(layout->takes & gridlet::takes_binary);
        ASSERT_TRUE(layout->data != nullptr && layout->read_data != nullptr);
        const gridlet::Symbol symbol = random_symbol(random);
        const Raster raster = gridlet::make_raster(symbol, c.options);
        Raster shown = raster;
        if (layout->appearance != gridlet::Appearance::display && c.options.invert)
            for (std::uint8_t& pixel : shown.set) pixel = !pixel;

        std::string error;
        const std::string text = layout->write(symbol, c.options, error);
        ASSERT_EQ(error, "");
        const std::optional<Raster> from_text = layout->read(text);
        ASSERT_TRUE(from_text) << text;
        EXPECT_EQ(from_text->width, raster.width);
        EXPECT_EQ(from_text->height, raster.height);
        EXPECT_EQ(from_text->set, shown.set);

        const std::string data = layout->data(symbol, c.options, error);
        ASSERT_EQ(error, "");
        EXPECT_EQ(as_bytes(data), array_bytes(text));
        const std::optional<Raster> from_data = layout->read_data(data, c.options, raster.width, raster.height);
        ASSERT_TRUE(from_data);
        EXPECT_EQ(from_data->set, shown.set);
        // The bytes say no size: one byte short is no picture of this one.
        EXPECT_FALSE(layout->read_data(data.substr(1), c.options, raster.width, raster.height));
    }
}

// Every layout that --binary takes has the functions for it.
TEST(BinaryData, EveryLayoutThatTakesItHasItsBytes) {
    for (const OutputLayout& layout : gridlet::output_layouts()) {
        SCOPED_TRACE(layout.name);
        const bool has = layout.data != nullptr && layout.read_data != nullptr;
        EXPECT_EQ(has, (layout.takes & gridlet::takes_binary) != 0);
    }
}

}  // namespace
