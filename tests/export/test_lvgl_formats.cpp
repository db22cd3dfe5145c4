// LVGL's pixel formats and binary image files: each format's bytes for a
// small raster worked out by hand from LVGL's documented layouts, the binary
// headers' fields read back as LVGL's documentation defines their bits (not
// through the writer's code), round trips of every format through the C
// source and the binary files of both versions, and the readers' refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "export_test_helpers.h"
#include "lvgl_bin_layout.h"
#include "lvgl_layout.h"

namespace {

using gridlet::Colours;
using gridlet::LayoutOptions;
using gridlet::LvglFormat;
using gridlet::LvglVersion;
using gridlet::Raster;
using export_test::draw;
using export_test::named;
using export_test::some_symbol;
using Bytes = std::vector<std::uint8_t>;

constexpr LvglFormat every_format[] = {LvglFormat::i1, LvglFormat::i2,     LvglFormat::i4,     LvglFormat::l8,
                                       LvglFormat::a8, LvglFormat::rgb565, LvglFormat::rgb888, LvglFormat::argb8888};

const Colours some_colours{{0x10, 0x20, 0x30}, {0xf0, 0xe0, 0xd0}};

Bytes palette(int entries, const Colours& colours) {
    Bytes out;
    for (int i = 0; i < entries; ++i) {
        const gridlet::Rgb c = i == 1 ? colours.ink : colours.paper;
        out.insert(out.end(), {c.blue, c.green, c.red, 0xff});
    }
    return out;
}

Bytes joined(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Three columns and two rows: the bit order within a byte and the row
// padding show in every format.
const std::vector<std::string> fixture = {"#..", ".#."};

TEST(LvglFormats, BytesOfEachFormatAsDocumented) {
    const Colours greys{{0x40, 0x40, 0x40}, {0xc0, 0xc0, 0xc0}};
    const struct {
        int line;
        LvglFormat format;
        Colours colours;
        int stride;
        Bytes data;
    } cases[] = {
        // Indexed: palette (blue, green, red, alpha), index 0 paper and 1
        // ink, then rows with the leftmost pixel in the top bits.
        {__LINE__, LvglFormat::i1, some_colours, 1, joined(palette(2, some_colours), {0x80, 0x40})},
        {__LINE__, LvglFormat::i2, some_colours, 1, joined(palette(4, some_colours), {0x40, 0x10})},
        {__LINE__, LvglFormat::i4, some_colours, 2, joined(palette(16, some_colours), {0x10, 0x00, 0x01, 0x00})},
        // L8: a grey keeps its own value, being its luminance's grey.
        {__LINE__, LvglFormat::l8, greys, 3, {0x40, 0xc0, 0xc0, 0xc0, 0x40, 0xc0}},
        {__LINE__, LvglFormat::a8, Colours{}, 3, {0xff, 0x00, 0x00, 0x00, 0xff, 0x00}},
        // RGB565 little-endian: ink 0x1106, paper 0xF71A.
        {__LINE__, LvglFormat::rgb565, some_colours, 6,
         {0x06, 0x11, 0x1a, 0xf7, 0x1a, 0xf7, 0x1a, 0xf7, 0x06, 0x11, 0x1a, 0xf7}},
        {__LINE__, LvglFormat::rgb888, some_colours, 9,
         {0x30, 0x20, 0x10, 0xd0, 0xe0, 0xf0, 0xd0, 0xe0, 0xf0, 0xd0, 0xe0, 0xf0, 0x30, 0x20, 0x10, 0xd0, 0xe0, 0xf0}},
        {__LINE__, LvglFormat::argb8888, some_colours, 12,
         {0x30, 0x20, 0x10, 0xff, 0xd0, 0xe0, 0xf0, 0xff, 0xd0, 0xe0, 0xf0, 0xff,
          0xd0, 0xe0, 0xf0, 0xff, 0x30, 0x20, 0x10, 0xff, 0xd0, 0xe0, 0xf0, 0xff}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        EXPECT_EQ(gridlet::lvgl_stride(c.format, 3), c.stride);
        EXPECT_EQ(gridlet::lvgl_image_data(draw(fixture), c.colours, c.format), c.data);
    }
}

// The header fields as LVGL documents them, read here byte by byte.
struct Header {
    unsigned magic = 0, cf = 0, flags = 0, w = 0, h = 0, stride = 0, reserved = 0, always_zero = 0;
};

unsigned le16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

// LVGL 9's lv_image_header_t: magic:8, cf:8, flags:16, w:16, h:16,
// stride:16, reserved_2:16, in that order in a little-endian memory.
Header v9_header(const std::string& b) {
    Header h;
    h.magic = static_cast<unsigned char>(b[0]);
    h.cf = static_cast<unsigned char>(b[1]);
    h.flags = le16(b, 2);
    h.w = le16(b, 4);
    h.h = le16(b, 6);
    h.stride = le16(b, 8);
    h.reserved = le16(b, 10);
    return h;
}

// LVGL 8's lv_img_header_t: cf:5, always_zero:3, reserved:2, w:11, h:11
// in one little-endian 32-bit word, the first field in the lowest bits.
Header v8_header(const std::string& b) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[i])) << (8 * i);
    Header h;
    h.cf = word & 0x1f;
    h.always_zero = (word >> 5) & 0x7;
    h.reserved = (word >> 8) & 0x3;
    h.w = (word >> 10) & 0x7ff;
    h.h = (word >> 21) & 0x7ff;
    return h;
}

Raster striped(int width, int height) {
    Raster raster = gridlet::blank_raster(width, height);
    for (std::size_t i = 0; i < raster.set.size(); ++i) raster.set[i] = (i / 3) % 2;
    return raster;
}

TEST(LvglBinaryFiles, HeaderFieldsAsLvglDefinesThem) {
    // Codes from LVGL 9's lv_color_format_t and LVGL 8's lv_img_cf_t (0: none
    // in LVGL 8); the stride is of a row 1029 pixels wide, wider than a byte
    // and than LVGL 8's lower 10 bits hold.
    const struct {
        int line;
        LvglFormat format;
        unsigned v9_cf, v8_cf, stride, palette_bytes;
    } cases[] = {
        {__LINE__, LvglFormat::i1, 0x07, 7, 129, 8},      {__LINE__, LvglFormat::i2, 0x08, 8, 258, 16},
        {__LINE__, LvglFormat::i4, 0x09, 9, 515, 64},     {__LINE__, LvglFormat::l8, 0x06, 0, 1029, 0},
        {__LINE__, LvglFormat::a8, 0x0e, 14, 1029, 0},    {__LINE__, LvglFormat::rgb565, 0x12, 4, 2058, 0},
        {__LINE__, LvglFormat::rgb888, 0x0f, 0, 3087, 0}, {__LINE__, LvglFormat::argb8888, 0x10, 5, 4116, 0},
    };
    const Raster raster = striped(1029, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        LayoutOptions options = named("qr");
        options.lvgl_format = c.format;
        const Bytes data = gridlet::lvgl_image_data(raster, options.colours, c.format);
        ASSERT_EQ(data.size(), c.palette_bytes + c.stride * 3);

        const std::string v9 = gridlet::lvgl_bin_bytes(raster, options, LvglVersion::v9);
        const Header h9 = v9_header(v9);
        EXPECT_EQ(h9.magic, 0x19u);
        EXPECT_EQ(h9.cf, c.v9_cf);
        EXPECT_EQ(h9.flags, 0u);
        EXPECT_EQ(h9.w, 1029u);
        EXPECT_EQ(h9.h, 3u);
        EXPECT_EQ(h9.stride, c.stride);
        EXPECT_EQ(h9.reserved, 0u);
        EXPECT_EQ(v9.substr(12), std::string(data.begin(), data.end()));

        EXPECT_EQ(gridlet::lvgl_format_problem(c.format, LvglVersion::v8, options.colours).empty(), c.v8_cf != 0);
        if (c.v8_cf == 0) continue;
        const std::string v8 = gridlet::lvgl_bin_bytes(raster, options, LvglVersion::v8);
        const Header h8 = v8_header(v8);
        EXPECT_EQ(h8.cf, c.v8_cf);
        EXPECT_EQ(h8.always_zero, 0u);
        EXPECT_EQ(h8.reserved, 0u);
        EXPECT_EQ(h8.w, 1029u);
        EXPECT_EQ(h8.h, 3u);
        EXPECT_EQ(v8.substr(4), std::string(data.begin(), data.end()));
    }
}

Raster random_raster(std::mt19937& random, int width, int height) {
    Raster raster = gridlet::blank_raster(width, height);
    for (auto& pixel : raster.set) pixel = random() & 1;
    return raster;
}

// What shows dark reads as set: the ink, or the paper where it is darker.
TEST(LvglFormats, EveryFormatReadsBackThroughSourceAndFile) {
    std::mt19937 random(20261225);
    for (const LvglFormat format : every_format)
        for (const LvglVersion version : {LvglVersion::v9, LvglVersion::v8})
            for (int round = 0; round < 6; ++round) {
                LayoutOptions options = named("qr");
                options.lvgl_format = format;
                const bool ink_lighter = format != LvglFormat::a8 && round % 3 == 2;
                if (format != LvglFormat::a8) options.colours = some_colours;
                if (ink_lighter) std::swap(options.colours.ink, options.colours.paper);
                if (!gridlet::lvgl_format_problem(format, version, options.colours).empty()) continue;
                const Raster raster = random_raster(random, 1 + random() % 37, 1 + random() % 23);
                SCOPED_TRACE(std::string(gridlet::lvgl_format_facts(format).name) + " LVGL " +
                             (version == LvglVersion::v9 ? "9" : "8") + " round " + std::to_string(round) + ", " +
                             std::to_string(raster.width) + "x" + std::to_string(raster.height));
                Bytes shown = raster.set;
                if (ink_lighter)
                    for (auto& pixel : shown) pixel ^= 1;
                const LvglVersion other = version == LvglVersion::v9 ? LvglVersion::v8 : LvglVersion::v9;

                const std::string text = gridlet::lvgl_text(raster, some_symbol(), options, version);
                const auto from_text = gridlet::read_lvgl(text, version);
                ASSERT_TRUE(from_text.has_value()) << text;
                EXPECT_EQ(from_text->width, raster.width);
                EXPECT_EQ(from_text->set, shown);
                EXPECT_FALSE(gridlet::read_lvgl(text, other).has_value());

                const std::string file = gridlet::lvgl_bin_bytes(raster, options, version);
                const auto from_file = gridlet::read_lvgl_bin(file, version);
                ASSERT_TRUE(from_file.has_value());
                EXPECT_EQ(from_file->width, raster.width);
                EXPECT_EQ(from_file->set, shown);
            }
}

TEST(LvglBinaryFiles, ReaderRefusesFilesThatAreNotWhatTheirHeaderSays) {
    LayoutOptions options = named("qr");
    options.lvgl_format = LvglFormat::i2;
    const Raster raster = striped(10, 4);
    const std::string v9 = gridlet::lvgl_bin_bytes(raster, options, LvglVersion::v9);
    const std::string v8 = gridlet::lvgl_bin_bytes(raster, options, LvglVersion::v8);
    ASSERT_TRUE(gridlet::read_lvgl_bin(v9, LvglVersion::v9).has_value());
    ASSERT_TRUE(gridlet::read_lvgl_bin(v8, LvglVersion::v8).has_value());
    const auto edited = [](std::string bytes, std::size_t at, unsigned value) {
        bytes[at] = static_cast<char>(value);
        return bytes;
    };
    const struct {
        int line;
        std::string bytes;
        LvglVersion version;
    } cases[] = {
        {__LINE__, edited(v9, 0, 0x18), LvglVersion::v9},           // magic
        {__LINE__, edited(v9, 1, 0x0a), LvglVersion::v9},           // I8, which is not written
        {__LINE__, edited(v9, 2, 0x08), LvglVersion::v9},           // compressed
        {__LINE__, edited(v9, 8, 2), LvglVersion::v9},              // stride below the row's 3 bytes
        {__LINE__, edited(v9, 8, 4), LvglVersion::v9},              // stride beyond the data
        {__LINE__, v9.substr(0, v9.size() - 1), LvglVersion::v9},   // cut short
        {__LINE__, v9 + '\0', LvglVersion::v9},                     // a byte over
        {__LINE__, v9.substr(0, 11), LvglVersion::v9},              // not even a header
        {__LINE__, edited(v8, 0, 0x08 | 0x20), LvglVersion::v8},    // always_zero set
        {__LINE__, edited(v8, 0, 0x06), LvglVersion::v8},           // chroma-keyed true colour
        {__LINE__, v8.substr(0, v8.size() - 1), LvglVersion::v8},
        {__LINE__, v8 + '\0', LvglVersion::v8},
        {__LINE__, v9, LvglVersion::v8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        EXPECT_FALSE(gridlet::read_lvgl_bin(c.bytes, c.version).has_value());
    }
}

TEST(LvglImage, DescriptorOfOtherFormats) {
    LayoutOptions options = named("qr");
    options.lvgl_format = LvglFormat::i4;
    const std::string i4 = gridlet::lvgl_text(draw(fixture), some_symbol(), options, LvglVersion::v9);
    for (const char* part : {".header.cf = LV_COLOR_FORMAT_I4,\n", ".header.stride = 2,\n", ".data_size = 68,\n",
                             "uint8_t qr_map[68] = {\n"})
        EXPECT_NE(i4.find(part), std::string::npos) << part << " in\n" << i4;
    // LVGL 8's true colour is only right in a build of its colour depth.
    options.lvgl_format = LvglFormat::rgb565;
    const std::string rgb565 = gridlet::lvgl_text(draw(fixture), some_symbol(), options, LvglVersion::v8);
    for (const char* part : {".header.cf = LV_IMG_CF_TRUE_COLOR,\n", ".data_size = 12,\n",
                             "#if LV_COLOR_DEPTH != 16 || LV_COLOR_16_SWAP != 0\n#error "})
        EXPECT_NE(rgb565.find(part), std::string::npos) << part << " in\n" << rgb565;
    options.lvgl_format = LvglFormat::argb8888;
    const std::string argb = gridlet::lvgl_text(draw(fixture), some_symbol(), options, LvglVersion::v8);
    EXPECT_NE(argb.find(".header.cf = LV_IMG_CF_TRUE_COLOR_ALPHA,\n"), std::string::npos) << argb;
    EXPECT_NE(argb.find("#if LV_COLOR_DEPTH != 32\n#error "), std::string::npos) << argb;
}

TEST(LvglFormats, NamesAndWhatEachVersionRefuses) {
    EXPECT_EQ(gridlet::lvgl_format_named("ARGB8888"), LvglFormat::argb8888);
    EXPECT_EQ(gridlet::lvgl_format_named("i8"), std::nullopt);
    EXPECT_EQ(gridlet::lvgl_format_named("rgb56"), std::nullopt);
    const struct {
        int line;
        LvglFormat format;
        LvglVersion version;
        Colours colours;
        std::string says;  // "" for none
    } cases[] = {
        {__LINE__, LvglFormat::l8, LvglVersion::v8, Colours{}, "give --format i2 or i4"},
        {__LINE__, LvglFormat::rgb888, LvglVersion::v8, Colours{}, "--format argb8888 for LV_COLOR_DEPTH 32"},
        {__LINE__, LvglFormat::a8, LvglVersion::v9, some_colours, "leave out --fg and --bg"},
        {__LINE__, LvglFormat::a8, LvglVersion::v8, some_colours, "leave out --fg and --bg"},
        {__LINE__, LvglFormat::a8, LvglVersion::v8, Colours{}, ""},
        {__LINE__, LvglFormat::l8, LvglVersion::v9, some_colours, ""},
        {__LINE__, LvglFormat::rgb888, LvglVersion::v9, some_colours, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        const std::string problem = gridlet::lvgl_format_problem(c.format, c.version, c.colours);
        if (c.says.empty())
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
    }
}

}  // namespace
