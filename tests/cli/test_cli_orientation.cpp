// --align, --at, --mirror-x, --mirror-y and --rotate through gridlet-cli:
// each output, read back by its layout's reader, is the encoder's symbol at
// the place asked, mirrored and turned as asked; places that leave too
// little quiet zone are refused with the X and Y that would do; --check
// reads what the display shows (and must: read as written, a mirrored
// symbol is one zbar does not read); a batch writes what single runs do.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "decode.h"
#include "layout_readers.h"
#include "output_layouts.h"
#include "pictures.h"
#include "readback_check.h"
#include "symbol.h"
#include "text_input.h"

namespace {

using gridlet::Raster;
using gridlet::test::CliRun;
using gridlet::test::run_cli;

const std::string url = "https://example.com/gridlet?id=42&lang=en";  // version 3, 29 modules

struct Turn {
    bool mirror_x = false, mirror_y = false;
    int degrees = 0;
};

std::vector<std::string> turn_args(const Turn& turn) {
    std::vector<std::string> args;
    if (turn.mirror_x) args.push_back("--mirror-x");
    if (turn.mirror_y) args.push_back("--mirror-y");
    if (turn.degrees != 0) args.insert(args.end(), {"--rotate", std::to_string(turn.degrees)});
    return args;
}

// The pixel of the picture as seen (`width` x `height`) that pixel (x, y)
// of the output shows: the clockwise turn taken back, then the mirrors.
std::pair<int, int> seen_pixel(int x, int y, int width, int height, const Turn& turn) {
    int u = x, v = y;
    if (turn.degrees == 90) u = y, v = height - 1 - x;
    if (turn.degrees == 180) u = width - 1 - x, v = height - 1 - y;
    if (turn.degrees == 270) u = width - 1 - y, v = x;
    if (turn.mirror_x) u = width - 1 - u;
    if (turn.mirror_y) v = height - 1 - v;
    return {u, v};
}

TEST(CliOrientation, EachOutputIsTheSymbolPlacedThenMirroredAndTurned) {
    const struct {
        int line;
        std::string layout;
        std::vector<std::string> options;  // besides the turn
        Turn turn;
        std::string text;
        int width, height;  // the picture as seen, in the units its reader gives
        int scale, left, top;
    } cases[] = {
        // 21 modules at 2 pixels in 128 x 64: a corner 4 pixels from its edges.
        {__LINE__, "c-pages", {"--frame", "128x64", "--invert", "--align", "top-left"}, {}, "Hi", 128, 64, 2, 4, 4},
        {__LINE__, "c-pages", {"--frame", "128x64", "--invert", "--align", "bottom-right"}, {true, false, 0}, "Hi",
         128, 64, 2, 82, 18},
        {__LINE__, "c-rows", {"--frame", "64x128", "--invert"}, {false, false, 90}, url, 64, 128, 1, 17, 49},
        {__LINE__, "c-rows", {"--frame", "100x60", "--at", "10,5"}, {false, true, 270}, url, 100, 60, 1, 10, 5},
        {__LINE__, "xbm", {"--frame", "90x50", "--align", "top-right", "-m", "3"}, {true, true, 0}, "Hi", 90, 50, 1,
         66, 3},
        {__LINE__, "c", {"--frame", "41x60"}, {false, false, 180}, "Hi", 41, 60, 1, 10, 19},
        {__LINE__, "rgb565", {"--frame", "160x128", "--align", "centre"}, {true, false, 90}, url, 160, 128, 3, 36, 20},
        {__LINE__, "lvgl", {"--frame", "128x64", "--align", "bottom-left"}, {false, false, 270}, "Hi", 128, 64, 2, 4,
         18},
        {__LINE__, "lvgl8", {"--frame", "128x64", "--at", "60,10"}, {false, true, 0}, "Hi", 128, 64, 2, 60, 10},
        {__LINE__, "png", {"--frame", "120x80", "-s", "2", "--at", "50,6"}, {true, false, 270}, url, 120, 80, 2, 50,
         6},
        {__LINE__, "svg", {"--frame", "100x70", "--align", "top-right"}, {false, false, 90}, url, 100, 70, 2, 38, 4},
        {__LINE__, "utf8", {"--frame", "40x31", "--align", "bottom-left"}, {true, false, 90}, "Hi", 40, 31, 1, 2, 8},
        // No frame: the symbol and its quiet zone (an SVG one unit a module).
        {__LINE__, "c-rows", {"-s", "2", "-m", "1"}, {false, false, 90}, "Hi", 46, 46, 2, 2, 2},
        {__LINE__, "svg", {"-m", "2"}, {true, false, 180}, "Hi", 25, 25, 1, 2, 2},
        {__LINE__, "utf8", {}, {false, true, 270}, "Hi", 29, 29, 1, 4, 4},
    };
    const std::string dir = gridlet::test::make_temp_dir();
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        std::vector<std::string> args = {"-t", c.layout, "-o", dir + "/out"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const std::vector<std::string> turn = turn_args(c.turn);
        args.insert(args.end(), turn.begin(), turn.end());
        args.push_back(c.text);
        const CliRun run = run_cli(args);
        ASSERT_EQ(run.exit_code, 0) << describe(run);
        const std::optional<Raster> output =
            gridlet::test::output_raster(c.layout, gridlet::test::read_file(dir + "/out"));
        ASSERT_TRUE(output.has_value());
        const bool swapped = c.turn.degrees == 90 || c.turn.degrees == 270;
        const int width = swapped ? c.height : c.width, height = swapped ? c.width : c.height;
        ASSERT_EQ(output->width, width);
        // The preview reads back a whole last pair of rows.
        ASSERT_GE(output->height, height);
        ASSERT_LE(output->height, height + (c.layout == "utf8" ? 1 : 0));

        const bool inverted = std::find(c.options.begin(), c.options.end(), "--invert") != c.options.end();
        const gridlet::Symbol symbol = gridlet::encode_symbol(gridlet::prepare_raw(c.text), gridlet::level_m, 0);
        const int side = symbol.width * c.scale;
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto [u, v] = seen_pixel(x, y, c.width, c.height, c.turn);
                const bool inside = u >= c.left && u < c.left + side && v >= c.top && v < c.top + side;
                const bool dark = inside && symbol.module((u - c.left) / c.scale, (v - c.top) / c.scale);
                wrong += output->at(x, y) != (dark != inverted);
            }
        EXPECT_EQ(wrong, 0) << "pixels off the symbol placed, mirrored and turned";
    }
}

TEST(CliOrientation, PlacesWithoutTheLeastQuietZoneAreRefused) {
    const struct {
        int line;
        std::vector<std::string> args;
        int exit_code;
        std::string message;
    } cases[] = {
        // 21 modules at 2 pixels in 128 x 64: X from 4 to 82, Y from 4 to 18.
        {__LINE__, {"--frame", "128x64", "--at", "3,4", "Hi"}, 1,
         "the symbol (version 1, 21 modules at 2 pixels per module) at pixel (3, 4) leaves less than its quiet "
         "zone of 2 modules (4 pixels) to an edge of the 128 x 64 frame; --at takes X from 4 to 82 and Y from 4 "
         "to 18, or that pixel with -s 1"},
        {__LINE__, {"--frame", "128x64", "--at", "4,19", "Hi"}, 1, "--at takes X from 4 to 82 and Y from 4 to 18"},
        {__LINE__, {"--frame", "128x64", "--at", "83,18", "Hi"}, 1, "--at takes X from 4 to 82 and Y from 4 to 18"},
        // -m 3 at 1 pixel: 40 - 21 - 3 = 16, 30 - 21 - 3 = 6; no smaller -s.
        {__LINE__, {"--frame", "40x30", "-m", "3", "--at", "17,6", "Hi"}, 1,
         "quiet zone of 3 modules (3 pixels) to an edge of the 40 x 30 frame; --at takes X from 3 to 16 and Y from "
         "3 to 6\n"},
        {__LINE__, {"--frame", "128x64", "--at", "0,0", "-s", "1", url}, 1, "X from 2 to 97 and Y from 2 to 33\n"},
        {__LINE__, {"--align", "top-left", "Hi"}, 2, "--align places the symbol in a frame; give --frame WxH with it"},
        {__LINE__, {"--at", "4,4", "Hi"}, 2, "--at places the symbol in a frame"},
        {__LINE__, {"--frame", "128x64", "--align", "top-left", "--at", "4,4", "Hi"}, 2,
         "give either --align or --at, not both"},
        {__LINE__, {"--frame", "128x64", "--align", "middle", "Hi"}, 2,
         "--align needs center (or centre), top-left, top-right, bottom-left or bottom-right, not 'middle'"},
        {__LINE__, {"--frame", "128x64", "--at", "4", "Hi"}, 2, "--at needs X,Y in pixels"},
        {__LINE__, {"--rotate", "-90", "Hi"}, 2, "--rotate needs 90, 180 or 270 (degrees clockwise), not '-90'"},
        // A frame too small is refused as before, wherever the symbol goes.
        {__LINE__, {"--frame", "24x200", "--align", "bottom-right", "Hi"}, 1, "does not fit a 24 x 200 frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        const CliRun run = run_cli(c.args);
        EXPECT_EQ(run.exit_code, c.exit_code) << describe(run);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// The edges themselves: the least and most X and Y that the refusal names
// are taken, and the symbol then keeps its least quiet zone exactly.
TEST(CliOrientation, TheNamedEdgesAreTaken) {
    for (const std::string at : {"4,4", "82,18", "4,18", "82,4"}) {
        SCOPED_TRACE(at);
        const CliRun run = run_cli({"--frame", "128x64", "--at", at, "--check", "-t", "c-rows", "Hi"});
        EXPECT_EQ(run.exit_code, 0) << describe(run);
    }
}

TEST(CliOrientation, CheckReadsWhatTheDisplayShows) {
    const Turn turns[] = {{true, false, 0}, {false, true, 0}, {false, false, 90}, {true, false, 270}, {true, true, 180}};
    for (const gridlet::OutputLayout& layout : gridlet::output_layouts())
        for (const Turn& turn : turns) {
            SCOPED_TRACE(std::string(layout.name) + " " + std::to_string(turn.mirror_x) +
                         std::to_string(turn.mirror_y) + " " + std::to_string(turn.degrees));
            std::vector<std::string> args = {"--check", "--verbose", "-t", layout.name, "--frame", "100x64",
                                             "--align", "top-right"};
            if (layout.inversion == gridlet::Inversion::needed) args.push_back("--invert");
            const std::vector<std::string> more = turn_args(turn);
            args.insert(args.end(), more.begin(), more.end());
            args.push_back(url);
            const CliRun run = run_cli(args);
            EXPECT_EQ(run.exit_code, 0) << describe(run);
            EXPECT_NE(run.err.find(turn.degrees == 90 || turn.degrees == 270 ? "64 x 100 pixels (width and height swapped)"
                                                                             : "100 x 64 pixels"),
                      std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find(turn.mirror_x ? "mirrored left to right" : "written "), std::string::npos) << run.err;
        }
}

// Read as it is written, without the display's scan undoing the mirror,
// the output is a mirror image, which zxing-cpp reads only as one (and
// says so) or not at all, though zbar reads it without a word; the check
// refuses both. So --check must undo the mirror, and does; undone the wrong
// way, it fails again.
TEST(CliOrientation, TheCheckPassesOnlyBecauseItUndoesTheMirror) {
    const struct {
        int line;
        std::string text;
        gridlet::Orientation orientation, wrong;
    } cases[] = {
        {__LINE__, "Hi", {true, false, 0}, {false, false, 0}},
        // Undone by a turn: still a mirror image (the other mirror would be
        // a half turn, which reads).
        {__LINE__, url, {true, false, 0}, {false, false, 90}},
        {__LINE__, url, {false, true, 0}, {false, false, 180}},
        {__LINE__, std::string(300, 'q'), {true, false, 90}, {false, false, 90}},
        // A turn undone as a mirror.
        {__LINE__, url, {false, false, 90}, {true, false, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        std::vector<std::string> args = {"-t", "c-rows", "-m", "4"};
        if (c.orientation.mirror_x) args.push_back("--mirror-x");
        if (c.orientation.mirror_y) args.push_back("--mirror-y");
        if (c.orientation.turn != 0) args.insert(args.end(), {"--rotate", std::to_string(c.orientation.turn)});
        args.push_back(c.text);
        const CliRun run = run_cli(args);
        ASSERT_EQ(run.exit_code, 0) << describe(run);
        const std::optional<Raster> written = gridlet::test::output_raster("c-rows", run.out);
        ASSERT_TRUE(written.has_value());
        gridlet::test::GrayImage as_written;
        as_written.width = written->width;
        as_written.height = written->height;
        for (const std::uint8_t ink : written->set) as_written.pixels.push_back(ink ? 0 : 255);
        const auto read = gridlet::test::decode_zxing(gridlet::test::zoomed(as_written, 4));
        const bool mirror = c.orientation.mirror_x != c.orientation.mirror_y;
        if (mirror) {
            EXPECT_TRUE(!read || read->mirrored) << "zxing-cpp reads the mirror image as a plain symbol";
        }

        gridlet::cli::CheckRequest request;
        request.layout = gridlet::find_output_layout("c-rows");
        request.output = run.out;
        request.payload = c.text;
        request.text = c.text;
        if (mirror) {
            EXPECT_NE(gridlet::cli::check_output(request), "") << "a check that did not undo the mirror";
        }
        request.orientation = c.orientation;
        EXPECT_EQ(gridlet::cli::check_output(request), "");
        request.orientation = c.wrong;
        EXPECT_NE(gridlet::cli::check_output(request), "") << "undone the wrong way";
    }
}

// A batch writes each line as a single run writes it, turn and place included.
TEST(CliOrientation, BatchFilesAreTheSingleRunsOutputs) {
    const std::string dir = gridlet::test::make_temp_dir();
    const std::vector<std::string> lines = {"Hi", url};
    gridlet::test::write_file(dir + "/lines.txt", lines[0] + "\n" + lines[1] + "\n");
    const std::vector<std::string> options = {"-t", "png", "-s", "1", "--frame", "64x80", "--align", "bottom-left",
                                              "--rotate", "270", "--mirror-y"};
    std::vector<std::string> args = {"--batch", dir + "/lines.txt", "-o", dir + "/qr_%d.png"};
    args.insert(args.end(), options.begin(), options.end());
    const CliRun batch = run_cli(args);
    ASSERT_EQ(batch.exit_code, 0) << describe(batch);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        std::vector<std::string> single = options;
        single.insert(single.end(), {"-o", dir + "/single.png", lines[i]});
        const CliRun run = run_cli(single);
        ASSERT_EQ(run.exit_code, 0) << describe(run);
        EXPECT_TRUE(gridlet::test::read_file(dir + "/qr_" + std::to_string(i + 1) + ".png") ==
                    gridlet::test::read_file(dir + "/single.png"));
    }
    // The C index gives the sides as written: turned, 80 wide and 64 high.
    const CliRun c = run_cli({"--batch", dir + "/lines.txt", "-t", "c-rows", "--frame", "64x80", "--rotate", "90"});
    ASSERT_EQ(c.exit_code, 0) << describe(c);
    EXPECT_NE(c.out.find("qr_widths[2] = {\n   80, 80};"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("qr_heights[2] = {\n   64, 64};"), std::string::npos) << c.out;
}

}  // namespace
