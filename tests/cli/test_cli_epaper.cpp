// -t epaper-bwr from the command line: each plane the size the panel's RAM
// window takes (a 296 x 128 frame is 4,736 bytes a plane), --check reading
// the panel's three colours in grey, what the panel cannot show refused,
// and a batch's planes and their index.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "epaper_layout.h"
#include "output_layouts.h"
#include "readback_check.h"
#include "symbol.h"
#include "text_input.h"

namespace {

using gridlet::test::CliRun;
using gridlet::test::run_cli;

// The values of the array called `name`, between its braces ("" when it is
// missing), and their number, -1 when it differs from the declared size.
// (std::regex recurses per character: thousands of values overflow its stack.)
std::string array_values(const std::string& text, const std::string& name) {
    const std::size_t at = text.find("unsigned char " + name + "[");
    if (at == std::string::npos) return "";
    const std::size_t open = text.find('{', at), close = text.find('}', at);
    return open == std::string::npos || close == std::string::npos ? "" : text.substr(open + 1, close - open - 1);
}

long array_size(const std::string& text, const std::string& name) {
    const std::string values = array_values(text, name);
    if (values.empty()) return -1;
    const long count = static_cast<long>(std::count(values.begin(), values.end(), ',')) + 1;
    const std::string declared = "unsigned char " + name + "[" + std::to_string(count) + "]";
    return text.find(declared) != std::string::npos ? count : -1;
}

TEST(CliEpaper, EachPlaneIsThePanelsWindow) {
    const std::string url = "https://example.org";
    const struct {
        int line;
        std::vector<std::string> options;
        int width, height;
        long plane_bytes;
    } cases[] = {
        // The 2.9-inch panel across, and as its RAM runs (128 pixels a row).
        {__LINE__, {"--frame", "296x128"}, 296, 128, 37 * 128},
        {__LINE__, {"--frame", "128x296", "--fg", "B00000"}, 128, 296, 16 * 296},
        // 2.13-inch: 250 is not a whole number of bytes, rows are padded.
        {__LINE__, {"--frame", "250x122", "--bg", "FFD000", "--red-bit", "0"}, 250, 122, 32 * 122},
        // No frame: the symbol (version 2) and its quiet zone of 4 modules, 33 x 2 pixels.
        {__LINE__, {"-s", "2", "--progmem"}, 66, 66, 9 * 66},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        std::vector<std::string> args = {"-t", "epaper-bwr", "--check"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(url);
        const CliRun run = run_cli(args);
        ASSERT_EQ(run.exit_code, 0) << describe(run);
        EXPECT_NE(run.out.find("#define QR_WIDTH " + std::to_string(c.width) + "\n#define QR_HEIGHT " +
                               std::to_string(c.height) + "\n"),
                  std::string::npos)
            << run.out.substr(0, 1200);
        EXPECT_EQ(array_size(run.out, "qr_black"), c.plane_bytes);
        EXPECT_EQ(array_size(run.out, "qr_red"), c.plane_bytes);
        const auto picture = gridlet::read_epaper_picture(run.out);
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->width, c.width);
    }
}

TEST(CliEpaper, CheckLooksAtWhatThePanelShows) {
    // Black modules on a yellow panel's paper and red modules on white read;
    // black on pure red, though its contrast passes, is a dark field beside
    // the white of the rest of the panel, which neither decoder reads.
    const struct {
        int line;
        const char* option;
        const char* colour;
        int exit_code;
    } pairs[] = {
        {__LINE__, "--bg", "FFD000", 0},
        {__LINE__, "--fg", "A00000", 0},
        {__LINE__, "--bg", "FF0000", 3},
    };
    for (const auto& pair : pairs) {
        const CliRun run = run_cli({"-t", "epaper-bwr", "--frame", "296x128", "--check", pair.option, pair.colour,
                                    "https://example.org/gridlet?id=42"});
        EXPECT_EQ(run.exit_code, pair.exit_code) << "case at line " << pair.line << ": " << describe(run);
    }
    // The check decodes the panel's colours in grey, not two tones split
    // between them: an ink hardly darker than the paper (which the contrast
    // rule keeps from the command line) does not read.
    const gridlet::Symbol symbol = gridlet::encode_symbol(gridlet::prepare_raw("Hi"), gridlet::level_m, 0);
    ASSERT_TRUE(symbol.ok());
    for (const gridlet::Rgb ink : {gridlet::Rgb{0xb0, 0x00, 0x00}, gridlet::Rgb{0xf4, 0xff, 0xff}}) {
        gridlet::LayoutOptions options;
        options.scale = 3;
        options.margin = 4;
        options.text = "Hi";
        options.colours.ink = ink;
        const std::string output = gridlet::epaper_text(gridlet::make_raster(symbol, options), symbol, options);
        gridlet::cli::CheckRequest request;
        request.layout = gridlet::find_output_layout("epaper-bwr");
        request.output = output;
        request.pixels_per_module = 3;
        request.payload = "Hi";
        const std::string problem = gridlet::cli::check_output(request);
        if (ink.red == 0xb0)
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find("finds no readable QR Code symbol"), std::string::npos) << problem;
    }
}

TEST(CliEpaper, RefusesWhatThePanelCannotShow) {
    const struct {
        int line;
        std::vector<std::string> args;
        int exit_code;
        const char* message;
    } cases[] = {
        {__LINE__, {"--invert"}, 2, "--invert is not for epaper-bwr, whose planes keep the polarity"},
        {__LINE__, {"--fg", "333333"}, 2, "--fg #333333 is a grey, which a three-colour panel does not show"},
        {__LINE__, {"--fg", "800000", "--bg", "FFFF00"}, 2, "are two colours beside black and white"},
        // The contrast rule judges the panel's red as it looks.
        {__LINE__, {"--fg", "FF0000"}, 2, "has a contrast ratio of 3.99:1"},
        {__LINE__, {"--bg", "B00000"}, 2, "has a contrast ratio of 2.84:1"},
        {__LINE__, {"--red-bit", "2"}, 2, "--red-bit must be a bit from 0 to 1, not '2'"},
        {__LINE__, {"--frame", "20x20"}, 1, "does not fit a 20 x 20 frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        std::vector<std::string> args = {"-t", "epaper-bwr"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("Hi");
        const CliRun run = run_cli(args);
        EXPECT_EQ(run.exit_code, c.exit_code) << describe(run);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    const CliRun other = run_cli({"-t", "c-rows", "--red-bit", "0", "Hi"});
    EXPECT_EQ(other.exit_code, 2);
    EXPECT_NE(other.err.find("--red-bit is for epaper-bwr (not c-rows)"), std::string::npos) << other.err;
}

// A batch holds each line's two planes under NAME_N_black and NAME_N_red,
// byte for byte as the line alone gives them, and one index for each plane.
TEST(CliEpaper, BatchHasBothPlanesOfEveryLineAndTheirIndex) {
    const std::string dir = gridlet::test::make_temp_dir();
    gridlet::test::write_file(dir + "/lines.txt", "one\ntwo\n");
    const CliRun batch = run_cli({"--batch", dir + "/lines.txt", "-t", "epaper-bwr", "--fg", "B00000"});
    ASSERT_EQ(batch.exit_code, 0) << describe(batch);
    for (const char* line : {"one", "two"}) {
        const CliRun single = run_cli({"-t", "epaper-bwr", "--fg", "B00000", line});
        ASSERT_EQ(single.exit_code, 0) << describe(single);
        const std::string number = std::string(line) == "one" ? "1" : "2";
        for (const char* plane : {"_black", "_red"}) {
            const std::string alone = array_values(single.out, std::string("qr") + plane);
            EXPECT_NE(alone, "") << line << plane;
            EXPECT_EQ(array_values(batch.out, "qr_" + number + plane), alone) << line << plane;
        }
    }
    EXPECT_NE(batch.out.find("static const unsigned char *const qr_black_index[2] = {\n   qr_1_black, qr_2_black};\n"
                             "static const unsigned char *const qr_red_index[2] = {\n   qr_1_red, qr_2_red};\n"),
              std::string::npos)
        << batch.out.substr(batch.out.rfind("/*"));
}

}  // namespace
