// --frame: every layout gives exactly the frame asked for, with the
// encoder's symbol centred in it at the scale the rule picks and nothing
// but background around it, and the whole frame, drawn as a display shows
// it, reads back with both decoders; a frame too small says which would do.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "c_pages_layout.h"
#include "cli_runner.h"
#include "decode.h"
#include "layout_readers.h"
#include "output_layouts.h"
#include "pictures.h"
#include "symbol.h"
#include "text_input.h"

namespace {

using gridlet::test::CliRun;
using gridlet::test::run_cli;

// The frame drawn as a display shows it, each pixel enlarged to `zoom`
// pixels a side and nothing added around it: set bits dark, or, for a
// display that lights set bits (inverted), light.
gridlet::test::GrayImage as_displayed(const gridlet::Raster& frame, bool inverted, int zoom) {
    gridlet::test::GrayImage image;
    image.width = frame.width;
    image.height = frame.height;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) image.pixels.push_back(frame.at(x, y) != inverted ? 0 : 255);
    return gridlet::test::zoomed(image, zoom);
}

TEST(CliFrame, EveryLayoutGivesTheWholeFrameWithTheSymbolCentred) {
    const std::string url = "https://example.com/gridlet?id=42&lang=en";  // version 3, 29 modules
    const struct {
        int line;
        std::string layout;
        std::vector<std::string> options;
        std::string text;
        int width, height;  // the frame
        int scale;          // the pixels per module it must pick
        int left, top;      // the symbol's first pixel
        int quiet;          // the least quiet zone it must keep, in modules (-m, else 2)
    } cases[] = {
        // 64 / (21 + 2 x 2) = 2; (128 - 42) / 2 = 43, (64 - 42) / 2 = 11.
        {__LINE__, "c-pages", {"--frame", "128x64", "--invert"}, "Hi", 128, 64, 2, 43, 11, 2},
        {__LINE__, "c-pages", {"--frame", "128x64"}, url, 128, 64, 1, 49, 17, 2},
        // An odd remainder: 11 spare rows, 5 above and 6 below.
        {__LINE__, "c-pages", {"--frame", "128x32", "--invert"}, "Hi", 128, 32, 1, 53, 5, 2},
        {__LINE__, "c-rows", {"--frame", "64x48"}, url, 64, 48, 1, 17, 9, 2},
        // 128 / 33 = 3: 87 pixels, 209 spare across (104 left), 41 down (20 above).
        {__LINE__, "xbm", {"--frame", "296x128", "--invert"}, url, 296, 128, 3, 104, 20, 2},
        {__LINE__, "c", {"--frame", "296x128"}, url, 296, 128, 3, 104, 20, 2},
        // -s is taken as it is, even where more would fit.
        {__LINE__, "png", {"--frame", "296x128", "-s", "2"}, url, 296, 128, 2, 119, 35, 2},
        {__LINE__, "svg", {"--frame", "200x120"}, "Hi", 200, 120, 4, 58, 18, 2},
        {__LINE__, "utf8", {"--frame", "40x30"}, "Hi", 40, 30, 1, 9, 4, 2},
        // 128 / 33 = 3: 87 pixels, 73 spare across (36 left), 41 down (20 above).
        {__LINE__, "rgb565", {"--frame", "160x128"}, url, 160, 128, 3, 36, 20, 2},
        {__LINE__, "epaper-bwr", {"--frame", "296x128", "--fg", "B00000"}, url, 296, 128, 3, 104, 20, 2},
        {__LINE__, "lvgl", {"--frame", "128x64"}, "Hi", 128, 64, 2, 43, 11, 2},
        {__LINE__, "lvgl8", {"--frame", "128x64", "-m", "3"}, "Hi", 128, 64, 2, 43, 11, 3},
        // Just room for the least quiet zone.
        {__LINE__, "c-rows", {"--frame", "25x26"}, "Hi", 25, 26, 1, 2, 2, 2},
        // -m 6: 64 / (21 + 12) = 1, though the least would allow 2.
        {__LINE__, "c-pages", {"--frame", "64x64", "-m", "6"}, "Hi", 64, 64, 1, 21, 21, 6},
    };
    const std::string dir = gridlet::test::make_temp_dir();
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        std::vector<std::string> args = {"-t", c.layout, "-o", dir + "/out"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(c.text);
        const CliRun run = run_cli(args);
        ASSERT_EQ(run.exit_code, 0) << describe(run);
        const bool inverted = std::find(c.options.begin(), c.options.end(), "--invert") != c.options.end();
        const std::string output = gridlet::test::read_file(dir + "/out");
        const std::optional<gridlet::Raster> frame = gridlet::test::output_raster(c.layout, output);
        ASSERT_TRUE(frame.has_value());
        ASSERT_EQ(frame->width, c.width);
        ASSERT_EQ(frame->height, c.height);

        // The encoder's own symbol at the expected place and scale, and
        // background (ink when inverted) everywhere else.
        const gridlet::Symbol symbol = gridlet::encode_symbol(gridlet::prepare_raw(c.text), gridlet::level_m, 0);
        const int side = symbol.width * c.scale;
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const bool inside = x >= c.left && x < c.left + side && y >= c.top && y < c.top + side;
                const bool dark = inside && symbol.module((x - c.left) / c.scale, (y - c.top) / c.scale);
                wrong += frame->at(x, y) != (dark != inverted);
            }
        EXPECT_EQ(wrong, 0) << "pixels off the expected frame";
        EXPECT_GE(std::min({c.left, c.top, c.width - c.left - side, c.height - c.top - side}), c.quiet * c.scale);
        // A scale larger by one would not keep that quiet zone.
        if (std::find(c.options.begin(), c.options.end(), "-s") == c.options.end()) {
            EXPECT_GT((symbol.width + 2 * c.quiet) * (c.scale + 1), std::min(c.width, c.height));
        }

        // The whole frame as it is seen, with nothing added around it.
        const int zoom = (4 + c.scale - 1) / c.scale;
        const gridlet::Appearance appearance = gridlet::find_output_layout(c.layout)->appearance;
        const bool negative_picture = inverted && appearance != gridlet::Appearance::display &&
                                      appearance != gridlet::Appearance::terminal;
        ASSERT_FALSE(negative_picture) << "an inverted picture is a negative; the table holds none";
        const gridlet::test::GrayImage image = as_displayed(*frame, inverted, zoom);
        for (const auto& decoder : gridlet::test::decoders) {
            const auto decoded = decoder.decode(image);
            ASSERT_TRUE(decoded.has_value()) << decoder.name;
            EXPECT_EQ(decoded->bytes, c.text) << decoder.name;
        }
    }
}

// Regression: --frame kept 4 modules of quiet zone before it would scale
// up, so the README's 128 x 64 recipe drew 25 modules at 1 pixel with 19
// modules of quiet zone where 2 pixels leave 3. With no -m the frame takes
// the largest scale that leaves at least 2 modules; --verbose and the
// comment say the scale and the quiet zone. Each row worked out by hand:
// scale = narrower side / (modules + 4), left and top the halved spare
// pixels, the quiet zone the smaller of them in whole modules.
TEST(CliFrame, TakesTheLargestScaleThatLeavesTwoModulesOfQuietZone) {
    const std::string org = "https://example.org";                      // version 2, 25 modules
    const std::string url = "https://example.com/gridlet?id=42&lang=en";  // version 3, 29 modules
    const std::string wifi = "WIFI:S:Gridlet Lab;T:WPA;P:correct horse battery staple;;";  // version 4, 33
    const std::string long_text = "Version ten or more: " + std::string(200, 'q');  // version 11, 61
    const struct {
        int line;
        std::string text;
        std::string frame;
        std::vector<std::string> options;
        int scale;  // 0: does not fit
        int left, top, quiet;
    } cases[] = {
        {__LINE__, "Hi", "128x32", {}, 1, 53, 5, 5},      // 32 / 25 = 1
        {__LINE__, "Hi", "128x64", {}, 2, 43, 11, 5},     // 64 / 25 = 2, 22 spare rows
        {__LINE__, "Hi", "296x128", {}, 5, 95, 11, 2},    // 128 / 25 = 5: 105 pixels, 11 above
        {__LINE__, "Hi", "240x240", {}, 9, 25, 25, 2},    // 240 / 25 = 9: 189 pixels, 51 spare
        {__LINE__, org, "128x32", {}, 1, 51, 3, 3},       // 32 / 29 = 1
        {__LINE__, org, "128x64", {}, 2, 39, 7, 3},       // 64 / 29 = 2 (it was 1, 19 modules)
        {__LINE__, org, "296x128", {}, 4, 98, 14, 3},     // 128 / 29 = 4: 100 pixels
        {__LINE__, org, "240x240", {}, 8, 20, 20, 2},     // 240 / 29 = 8: 200 pixels
        {__LINE__, url, "128x32", {}, 0, 0, 0, 0},        // 32 / 33 = 0
        {__LINE__, url, "128x64", {}, 1, 49, 17, 17},     // 64 / 33 = 1
        {__LINE__, url, "296x128", {}, 3, 104, 20, 6},    // 128 / 33 = 3: 87 pixels
        {__LINE__, url, "240x240", {}, 7, 18, 18, 2},     // 240 / 33 = 7: 203 pixels
        {__LINE__, wifi, "128x64", {}, 1, 47, 15, 15},    // 64 / 37 = 1
        {__LINE__, wifi, "296x128", {}, 3, 98, 14, 4},    // 128 / 37 = 3: 99 pixels
        {__LINE__, wifi, "240x240", {}, 6, 21, 21, 3},    // 240 / 37 = 6: 198 pixels
        {__LINE__, long_text, "128x64", {}, 0, 0, 0, 0},  // 64 / 65 = 0
        {__LINE__, long_text, "296x128", {}, 1, 117, 33, 33},
        {__LINE__, long_text, "240x240", {}, 3, 28, 28, 9},  // 240 / 65 = 3: 183 pixels
        // -m keeps at least that many: 64 / (25 + 8) = 1.
        {__LINE__, org, "128x64", {"-m", "4"}, 1, 51, 19, 19},
        {__LINE__, org, "240x240", {"-m", "10"}, 5, 57, 57, 11},  // 240 / 45 = 5: 125 pixels
        // -s takes exactly that, and fails where the least does not fit.
        {__LINE__, org, "240x240", {"-s", "3"}, 3, 82, 82, 27},
        {__LINE__, org, "128x64", {"-s", "3"}, 0, 0, 0, 0},  // 29 x 3 = 87 > 64
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        std::vector<std::string> args = {"--verbose", "-t", "c-pages", "--frame", c.frame};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"--", c.text});
        const CliRun run = run_cli(args);
        if (c.scale == 0) {
            EXPECT_EQ(run.exit_code, 1) << describe(run);
            EXPECT_NE(run.err.find("does not fit a " + c.frame.substr(0, 3) + " x "), std::string::npos) << run.err;
            continue;
        }
        ASSERT_EQ(run.exit_code, 0) << describe(run);
        const std::string at = std::to_string(c.scale) + (c.scale == 1 ? " pixel" : " pixels");
        const std::string from = "(" + std::to_string(c.left) + ", " + std::to_string(c.top) + ")";
        const std::string quiet = "a quiet zone of at least " + std::to_string(c.quiet) + " modules";
        EXPECT_NE(run.err.find("the symbol at " + at + " per module centred in it from pixel " + from + ", " + quiet),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.out.find(" modules at " + at + " centred in it from pixel " + from + ",\n * " + quiet),
                  std::string::npos)
            << run.out.substr(0, 400);
    }
}

TEST(CliFrame, OledFramesAreTheControllersWholeBuffer) {
    // The page layout of a 128 x 64 SSD1306 is 8 pages of 128 column bytes:
    // 1024 bytes, and 512 for 128 x 32; the header says so.
    const struct {
        int line;
        std::string frame;
        std::size_t bytes;
        int pages;
    } cases[] = {
        {__LINE__, "128x64", 1024, 8},
        {__LINE__, "128x32", 512, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        const CliRun run = run_cli({"-t", "c-pages", "--frame", c.frame, "--invert", "--name", "oled", "Hi"});
        ASSERT_EQ(run.exit_code, 0) << describe(run);
        EXPECT_NE(run.out.find("#define OLED_PAGES " + std::to_string(c.pages) + "\n"), std::string::npos);
        EXPECT_NE(run.out.find("static const unsigned char oled[" + std::to_string(c.bytes) + "] = {"),
                  std::string::npos);
        const auto frame = gridlet::read_c_pages(run.out);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(static_cast<std::size_t>(frame->width) * frame->height / 8, c.bytes);
        // Inverted, the frame's corners are lit: the field around the symbol.
        EXPECT_TRUE(frame->at(0, 0) && frame->at(127, frame->height - 1));
    }
}

TEST(CliFrame, FramesThatCannotHoldTheSymbolSayWhichWould) {
    const struct {
        int line;
        std::vector<std::string> args;
        int exit_code;
        std::string message;
    } cases[] = {
        // Version 1 needs 21 + 2 x 2 pixels a side at the least.
        {__LINE__, {"--frame", "21x21", "Hi"}, 1,
         "the symbol (version 1, 21 modules) does not fit a 21 x 21 frame at 1 pixel per module with a quiet "
         "zone of 2 modules; the smallest frame that holds it so is 25 x 25"},
        {__LINE__, {"--frame", "200x24", "Hi"}, 1, "the smallest frame that holds it so is 25 x 25"},
        {__LINE__, {"--frame", "64x64", "-s", "3", "Hi"}, 1,
         "at 3 pixels per module with a quiet zone of 2 modules; the smallest frame that holds it so is 75 x 75"},
        {__LINE__, {"--frame", "30x30", "-m", "5", "Hi"}, 1,
         "with a quiet zone of 5 modules; the smallest frame that holds it so is 31 x 31"},
        {__LINE__, {"--frame", "128x64", "-m", "1", "Hi"}, 2,
         "with --frame the quiet zone must be at least 2 modules"},
        {__LINE__, {"--frame", "128x64", "-m", "0", "Hi"}, 2, "not -m 0"},
        {__LINE__, {"--frame", "0x64", "Hi"}, 2, "--frame needs WIDTHxHEIGHT in pixels, each from 1 to 8192"},
        {__LINE__, {"--frame", "8193x64", "Hi"}, 2, "not '8193x64'"},
        {__LINE__, {"--frame", "128", "Hi"}, 2, "not '128'"},
        {__LINE__, {"--frame", "128x", "Hi"}, 2, "not '128x'"},
        {__LINE__, {"--frame", "128X64", "Hi"}, 2, "not '128X64'"},
        {__LINE__, {"--frame", "-128x64", "Hi"}, 2, "not '-128x64'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        const CliRun run = run_cli(c.args);
        EXPECT_EQ(run.exit_code, c.exit_code) << describe(run);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line";
    }
}

}  // namespace

namespace {

// Regression: in a frame of some 7000 pixels a version 1 symbol gets some
// 240 pixels a module, which zbar does not find, and --check failed a sound
// display output (exit 3, nothing written). A PNG file is judged as it is,
// as zbarimg reads it, and zbarimg finds nothing in it: that check fails and
// says what size of module zbar reads.
TEST(CliFrame, ALargeFrameIsCheckedAsItIsSeen) {
    const struct {
        int line;
        const char* type;
        int exit_code;
        std::string problem;  // in standard error; empty: none
    } cases[] = {
        {__LINE__, "c-rows", 0, ""},
        {__LINE__, "png", 3,
         "zbar finds no readable QR Code symbol in the output, though zxing-cpp reads it; both read it at 32 pixels "
         "a module, where it has 300: give -s 32 or less, or a smaller frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        const CliRun run = run_cli({"-t", c.type, "--frame", "7500x7500", "--check", "Hi"});
        EXPECT_EQ(run.exit_code, c.exit_code) << describe(run);
        EXPECT_EQ(run.out.empty(), c.exit_code != 0);
        if (!c.problem.empty()) {
            EXPECT_NE(run.err.find(c.problem), std::string::npos) << run.err;
        }
    }
}

}  // namespace

namespace {

// Regression: a frame too small for the symbol said only which frame would
// hold it, no help on a fixed panel. It names the options that make the
// symbol fit this frame, and each of them does; where none does, how much
// of the text fits it.
TEST(CliFrame, TooSmallFramesNameTheOptionsThatMakeItFit) {
    const std::string url = "https://example.org";
    const std::string long_url = "https://example.org/abcdefghijklmnopqrstuvwxyz0123456789";
    const struct {
        int line;
        std::vector<std::string> args;
        std::string ending;                          // of the message
        std::vector<std::vector<std::string>> ways;  // each, given before the text, fits
        int prefix;                                  // the start of the text that fits the frame; -1 for none
    } cases[] = {
        {__LINE__, {"-t", "c-pages", "--frame", "128x32", url + "/a/long/path"},
         "; it fits this frame at level L (-l L)", {{"-l", "L"}}, -1},
        {__LINE__, {"-l", "H", "--frame", "26x26", "A1111111B"},
         "; it fits this frame with --smallest or at level Q (-l Q)", {{"--smallest"}, {"-l", "Q"}}, -1},
        {__LINE__, {"--frame", "30x30", "-v", "3", "Hi"}, "; it fits this frame in version 1 (-v 1)",
         {{"-v", "1"}}, -1},
        {__LINE__, {"-t", "c-pages", "--frame", "128x32", "-m", "6", url}, "; it fits this frame with -m 2",
         {{"-m", "2"}}, -1},
        {__LINE__, {"--frame", "128x32", "-s", "2", url}, "; it fits this frame with -s 1", {{"-s", "1"}}, -1},
        {__LINE__, {"-t", "c-pages", "--frame", "64x32", "-l", "L", long_url},
         "; at level L, at most its first 32 bytes fit this frame", {}, 32},
        {__LINE__, {"--frame", "21x21", "Hi"}, "; at level M, not even its first character fits this frame", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        const CliRun run = run_cli(c.args);
        EXPECT_EQ(run.exit_code, 1) << describe(run);
        EXPECT_NE(run.err.find("does not fit a "), std::string::npos) << run.err;
        const std::string ending = c.ending + "\n";
        EXPECT_TRUE(run.err.size() >= ending.size() &&
                    run.err.compare(run.err.size() - ending.size(), ending.size(), ending) == 0)
            << run.err;
        for (const std::vector<std::string>& way : c.ways) {
            std::vector<std::string> args = c.args;
            args.insert(args.end() - 1, way.begin(), way.end());
            const CliRun fitting = run_cli(args);
            EXPECT_EQ(fitting.exit_code, 0) << way.front() << ": " << fitting.err;
        }
        if (c.prefix > 0) {
            std::vector<std::string> args = c.args;
            args.back() = c.args.back().substr(0, c.prefix);
            EXPECT_EQ(run_cli(args).exit_code, 0) << "its first " << c.prefix << " bytes";
            args.back() = c.args.back().substr(0, c.prefix + 1);
            EXPECT_EQ(run_cli(args).exit_code, 1) << "one byte more";
        }
    }
}

}  // namespace
