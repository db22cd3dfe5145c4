// gridlet-cli --split: every symbol of a sequence written and named with its
// place and the count (arrays NAME_1_of_3 in one text output, a file a
// symbol for the pictures), each read by zxing-cpp as its place in the
// sequence, all of them read together by zbar as the whole text; the C
// output with its index of the symbols compiles; and what --split refuses,
// with its message.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "decode.h"
#include "layout_readers.h"
#include "orientation.h"
#include "output_layouts.h"
#include "pictures.h"

namespace {

using gridlet::test::CliRun;
using gridlet::test::GrayImage;
using gridlet::test::make_temp_dir;
using gridlet::test::read_file;
using gridlet::test::run_cli;
using gridlet::test::write_file;

const std::string text = "Structured append: one text, three symbols, read as one. Grüße!";

// A raster (1 = ink) as a grey image at 4 pixels a pixel, in a light quiet
// zone of 4 pixels' worth.
GrayImage grey(const gridlet::Raster& raster) {
    constexpr int scale = 4;
    GrayImage image;
    image.width = raster.width;
    image.height = raster.height;
    for (const std::uint8_t ink : raster.set) image.pixels.push_back(ink ? 0 : 255);
    return gridlet::test::with_border(gridlet::test::zoomed(image, scale), 4 * 4 * scale);
}

// The parts of a text output, cut at the lines that name each symbol.
std::vector<std::string> parts_of(const std::string& whole, const std::string& heading_start) {
    const std::string out = whole.substr(0, whole.rfind("\n/* The index of the "));
    std::vector<std::string> parts;
    std::size_t at = out.find(heading_start);
    while (at != std::string::npos) {
        const std::size_t body = out.find('\n', at) + 1;
        const std::size_t next = out.find(heading_start, body);
        std::string part = out.substr(body, next == std::string::npos ? std::string::npos : next - body);
        // The blank line between two of them is no part of either.
        if (next != std::string::npos && part.size() >= 2 && part.substr(part.size() - 2) == "\n\n") part.pop_back();
        parts.push_back(std::move(part));
        at = next;
    }
    return parts;
}

// Each picture read by zxing-cpp as symbol i of its count with one parity,
// the count `count`; all of them seen together read by zbar as the text,
// and joined by zxing-cpp as the text.
void expect_sequence(const std::vector<GrayImage>& pictures, std::size_t count) {
    ASSERT_EQ(pictures.size(), count);
    std::string parity;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "symbol " << i + 1);
        const std::optional<gridlet::test::Decoded> read = gridlet::test::decode_zxing(pictures[i]);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->sequence_index, static_cast<int>(i));
        EXPECT_EQ(read->sequence_size, static_cast<int>(count));
        if (i == 0) parity = read->sequence_id;
        EXPECT_EQ(read->sequence_id, parity);
    }
    const std::optional<gridlet::test::Decoded> zbar =
        gridlet::test::decode_zbar(gridlet::test::pictures_in_a_grid(pictures, 255));
    ASSERT_TRUE(zbar.has_value());
    EXPECT_EQ(zbar->text_utf8, text);
    const std::optional<gridlet::test::Decoded> joined = gridlet::test::decode_zxing_sequence(pictures);
    ASSERT_TRUE(joined.has_value());
    EXPECT_EQ(joined->text_utf8, text);
}

TEST(CliSplit, TextLayoutsNameEachArrayAndEachReadsAsItsPlace) {
    for (const char* layout : {"c", "c-rows", "c-pages", "xbm", "rgb565", "lvgl", "utf8"}) {
        SCOPED_TRACE(layout);
        const CliRun run = run_cli({"--split", "3", "-t", layout, "--name", "logo", "--check", text});
        ASSERT_EQ(run.exit_code, 0) << describe(run);
        const bool c_layout = std::string(layout) != "utf8";
        const std::vector<std::string> parts = parts_of(run.out, c_layout ? "/* symbol " : "symbol ");
        ASSERT_EQ(parts.size(), 3u);
        std::vector<GrayImage> pictures;
        for (int i = 1; i <= 3; ++i) {
            const std::string which = std::to_string(i) + " of 3";
            EXPECT_NE(run.out.find("symbol " + which + " of one text"), std::string::npos) << which;
            if (c_layout) {
                EXPECT_NE(parts[i - 1].find("logo_" + std::to_string(i) + "_of_3"), std::string::npos) << which;
            }
            const std::optional<gridlet::Raster> raster = gridlet::test::output_raster(layout, parts[i - 1]);
            ASSERT_TRUE(raster.has_value()) << which;
            pictures.push_back(grey(*raster));
        }
        expect_sequence(pictures, 3);
    }
}

TEST(CliSplit, COutputOfEverySymbolCompilesInOneUnit) {
    const std::string dir = make_temp_dir();
    for (const char* layout : {"c-rows", "rgb565"}) {
        SCOPED_TRACE(layout);
        const CliRun run = run_cli({"--split", "4", "-t", layout, "-o", dir + "/qr.h", text});
        ASSERT_EQ(run.exit_code, 0) << describe(run);
        EXPECT_EQ(run.out, "");
        const std::string header = read_file(dir + "/qr.h");
        EXPECT_NE(header.find("#define QR_COUNT 4"), std::string::npos);
        EXPECT_NE(header.find("qr_1_of_4, qr_2_of_4, qr_3_of_4, qr_4_of_4};"), std::string::npos) << header;
        write_file(dir + "/unit.c",
                   "#include <stdint.h>\n#include \"qr.h\"\nint total(void) { return QR_1_OF_4_WIDTH + "
                   "QR_4_OF_4_WIDTH + qr_1_of_4[0] + qr_index[QR_COUNT - 1][0] + qr_widths[3]; }\n");
        const CliRun compile = gridlet::test::run_program(
            GRIDLET_SYSTEM_CC, {"-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", "-Wno-unused-variable",
                                "-Wno-unused-const-variable", "-I" + dir, "-c", "-o", dir + "/unit.o", dir + "/unit.c"});
        EXPECT_EQ(compile.exit_code, 0) << compile.err;
    }
}

TEST(CliSplit, PicturesAreAFileEachNamedWithPlaceAndCount) {
    const std::string dir = make_temp_dir();
    const CliRun png = run_cli({"--split", "auto", "-v", "3", "-t", "png", "-o", dir + "/out.png", "--check", text});
    ASSERT_EQ(png.exit_code, 0) << describe(png);
    // 64 bytes at version 3-M (42 bytes behind the headers): two symbols.
    EXPECT_EQ(gridlet::test::list_dir(dir), (std::vector<std::string>{"out_1_of_2.png", "out_2_of_2.png"}));
    std::vector<GrayImage> pictures;
    for (int i = 1; i <= 2; ++i)
        pictures.push_back(gridlet::test::read_png(read_file(dir + "/out_" + std::to_string(i) + "_of_2.png")).gray);
    expect_sequence(pictures, 2);

    const std::string svg_dir = make_temp_dir();
    const CliRun svg = run_cli({"--split", "3", "-t", "svg", "-o", svg_dir + "/qr", "--check", text});
    ASSERT_EQ(svg.exit_code, 0) << describe(svg);
    EXPECT_EQ(gridlet::test::list_dir(svg_dir), (std::vector<std::string>{"qr_1_of_3", "qr_2_of_3", "qr_3_of_3"}));
}

// Each symbol of a sequence is written as the run's options say, as a
// single symbol is: turned, in another pixel format, or its bytes alone.
// Symbol i with the options must be symbol i without them, transformed.
TEST(CliSplit, EverySymbolTakesTheRunsLayoutOptions) {
    const struct {
        int line;
        const char* layout;
        std::vector<std::string> options;
        gridlet::Orientation turned;  // what the options do to the picture
        bool binary;
    } cases[] = {
        {__LINE__, "c-rows", {"--rotate", "90", "--mirror-x"}, {true, false, 90}, false},
        {__LINE__, "c-pages", {"--frame", "128x64", "--align", "top-left", "--rotate", "180"}, {false, false, 180}, false},
        {__LINE__, "lvgl", {"--format", "i4"}, {}, false},
        {__LINE__, "gray4", {"--pixel-order", "low", "--mirror-y"}, {false, true, 0}, false},
        {__LINE__, "c-rows", {"--binary"}, {}, true},
        {__LINE__, "argb8888", {"--binary", "--rotate", "270"}, {false, false, 270}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        const std::string dir = make_temp_dir();
        std::vector<std::string> plain_args = {"--split", "2", "-t", c.layout, text};
        // The plain run has the same frame and place, unturned.
        for (std::size_t i = 0; i + 1 < c.options.size(); ++i)
            if (c.options[i] == "--frame")
                plain_args.insert(plain_args.begin(), {"--frame", c.options[i + 1], "--align", "top-left"});
        const CliRun plain = run_cli(plain_args);
        ASSERT_EQ(plain.exit_code, 0) << describe(plain);
        std::vector<std::string> args = {"--split", "2", "-t", c.layout, "--check", "-o", dir + "/qr.out"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(text);
        const CliRun run = run_cli(args);
        ASSERT_EQ(run.exit_code, 0) << describe(run);
        const std::vector<std::string> plain_parts = parts_of(plain.out, "/* symbol ");
        ASSERT_EQ(plain_parts.size(), 2u);
        const std::vector<std::string> parts =
            c.binary ? std::vector<std::string>{read_file(dir + "/qr_1_of_2.out"), read_file(dir + "/qr_2_of_2.out")}
                     : parts_of(read_file(dir + "/qr.out"), "/* symbol ");
        ASSERT_EQ(parts.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(testing::Message() << "symbol " << i + 1);
            std::optional<gridlet::Raster> want = gridlet::test::output_raster(c.layout, plain_parts[i]);
            ASSERT_TRUE(want.has_value());
            want->set = gridlet::oriented(want->set, want->width, want->height, c.turned);
            std::optional<gridlet::Raster> got;
            if (c.binary) {
                const gridlet::OutputLayout* layout = gridlet::find_output_layout(c.layout);
                got = layout->read_data(parts[i], gridlet::LayoutOptions{}, want->width, want->height);
            } else {
                got = gridlet::test::output_raster(c.layout, parts[i]);
            }
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(got->width, want->width);
            EXPECT_EQ(got->height, want->height);
            EXPECT_EQ(got->set, want->set);
        }
        if (std::string(c.layout) == "lvgl") {
            EXPECT_NE(read_file(dir + "/qr.out").find("LV_COLOR_FORMAT_I4"), std::string::npos);
        }
    }
}

TEST(CliSplit, VerboseListsEachSymbol) {
    const CliRun run = run_cli({"--split", "2", "--verbose", "-t", "c-rows", text});
    ASSERT_EQ(run.exit_code, 0) << describe(run);
    EXPECT_NE(run.err.find("gridlet-cli: a structured append sequence of 2 symbols, parity 0x"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("gridlet-cli: symbol 1 of 2: version "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("gridlet-cli: symbol 2 of 2: c-rows output of "), std::string::npos) << run.err;
}

// Regression: a text longer than one symbol holds was cut off at the
// reading limit of a single symbol before it could be split.
TEST(CliSplit, TextLongerThanOneSymbolHoldsIsReadWhole) {
    std::string long_text;
    for (int i = 0; long_text.size() < 9000; ++i) long_text += "line " + std::to_string(i) + " of a long text\n";
    const std::string dir = make_temp_dir();
    write_file(dir + "/long.txt", long_text);
    const CliRun run = run_cli({"--split", "auto", "-l", "L", "-t", "c-rows", "-r", dir + "/long.txt", "--verbose"});
    ASSERT_EQ(run.exit_code, 0) << describe(run);
    EXPECT_NE(run.err.find("sequence of 4 symbols"), std::string::npos) << run.err;
}

TEST(CliSplit, AutoWritesAPlainSymbolWhenOneHoldsTheText) {
    const CliRun split = run_cli({"--split", "auto", "-t", "c-rows", "short"});
    const CliRun plain = run_cli({"-t", "c-rows", "short"});
    ASSERT_EQ(split.exit_code, 0) << describe(split);
    EXPECT_EQ(split.out, plain.out);
}

TEST(CliSplit, RefusalsSayWhy) {
    const std::string dir = make_temp_dir();
    write_file(dir + "/batch.txt", "one\ntwo\n");
    struct Case {
        int line;
        std::vector<std::string> args;
        int exit_code;
        std::string message;
    };
    const std::string long_text(400, 'y');
    const Case cases[] = {
        {__LINE__, {"--split", "1", "x"}, 2, "--split needs a number of symbols from 2 to 16, or auto, not '1'"},
        {__LINE__, {"--split", "17", "x"}, 2, "from 2 to 16, or auto, not '17'"},
        {__LINE__, {"--split", "some", "x"}, 2, "not 'some'"},
        {__LINE__, {"--split", "5", "abc"}, 2, "--split 5 needs a character a symbol at least, and the text has 3"},
        // 1-M holds 12 bytes behind the headers: 100 take 9 symbols, 400 more than 16.
        {__LINE__, {"--split", "2", "-v", "1", long_text.substr(0, 100)}, 1,
         "the input does not fit 2 symbols: 100 bytes at level M in version 1 take 9 (--split 9 or --split auto)"},
        {__LINE__, {"--split", "auto", "-v", "1", long_text}, 1, "the input does not fit 16 symbols, the most"},
        {__LINE__, {"--split", "2", "--batch", dir + "/batch.txt"}, 2, "it does not go with --batch"},
        {__LINE__, {"--split", "2", "-t", "png", text}, 2, "writes one file a symbol: give -o FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const CliRun run = run_cli(c.args);
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
