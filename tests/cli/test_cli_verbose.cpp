// --verbose: two lines on standard error that tell what the encoder chose
// (version, level, mask, the text's form and its segments) and what the
// output is, for every layout, with standard output as it is without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_runner.h"
#include "output_layouts.h"
#include "symbol.h"
#include "text_input.h"

namespace {

using gridlet::test::CliRun;
using gridlet::test::run_cli;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at) + "<no newline>");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

TEST(CliVerbose, SaysWhatWasChosenAndWhatTheOutputIs) {
    const struct {
        int line;
        std::vector<std::string> options;
        std::string text;
        std::string form_and_segments;  // the end of the first line
        std::string output;             // the second line, after "gridlet-cli: "
    } cases[] = {
        {__LINE__, {"-t", "c-rows"}, "HELLO WORLD 0123456789012345678901234567890123456789",
         "52 bytes as plain bytes; segments: alphanumeric 12, numeric 40",
         "c-rows output of 29 x 29 pixels: 1 pixel per module, a quiet zone of 0 modules"},
        {__LINE__, {"-t", "png", "-o", "-"}, "https://example.com/gridlet?id=42&lang=en",
         "41 bytes as plain bytes; segments: byte 41",
         "png output of 296 x 296 pixels: 8 pixels per module, a quiet zone of 4 modules"},
        {__LINE__, {"-t", "svg", "-s", "1", "-l", "H"}, "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac 100",
         "15 bytes as UTF-8 with ECI 26; segments: byte 12, numeric 3",
         "svg output of 37 x 37 pixels: 1 pixel per module, a quiet zone of 4 modules"},
        {__LINE__, {"-t", "utf8"}, "\xe6\xbc\xa2\xe5\xad\x97\xe3\x81\xae\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88",
         "12 bytes as Shift JIS in Kanji mode; segments: kanji 6",
         "utf8 output of 29 x 29 pixels: 1 pixel per module, a quiet zone of 4 modules"},
        {__LINE__, {"--no-eci", "-t", "xbm", "-s", "2", "-m", "1", "--invert"}, "Gr\xc3\xbc\xc3\x9f" "e",
         "7 bytes as UTF-8 without ECI; segments: byte 7",
         "xbm output of 46 x 46 pixels: 2 pixels per module, a quiet zone of 1 module, inverted"},
        {__LINE__, {"--smallest", "-l", "H", "-v", "1"}, "A1111111B", "9 bytes as plain bytes; segments: alphanumeric 9",
         "c output of 21 x 21 pixels: 1 pixel per module, a quiet zone of 0 modules"},
        {__LINE__, {"--raw"}, "\x93\xfa\x96\x7b", "4 bytes as raw bytes (--raw); segments: kanji 2",
         "c output of 21 x 21 pixels: 1 pixel per module, a quiet zone of 0 modules"},
        {__LINE__, {"-t", "c-pages", "--frame", "128x64", "--invert"}, "Hi",
         "2 bytes as plain bytes; segments: byte 2",
         "c-pages output of 128 x 64 pixels, a whole frame: the symbol at 2 pixels per module centred in it "
         "from pixel (43, 11), a quiet zone of at least 5 modules, inverted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        std::vector<std::string> args = c.options;
        args.push_back(c.text);
        const CliRun plain = run_cli(args);
        args.insert(args.begin(), "--verbose");
        const CliRun verbose = run_cli(args);
        ASSERT_EQ(verbose.exit_code, 0) << describe(verbose);
        EXPECT_EQ(verbose.out, plain.out) << "--verbose leaves standard output alone";
        const std::vector<std::string> lines = lines_of(verbose.err);
        ASSERT_EQ(lines.size(), 2u) << verbose.err;

        // Version, level and mask are the symbol's own.
        const bool raw = c.options.front() == "--raw";
        int level = gridlet::level_m;
        for (std::size_t i = 0; i + 1 < c.options.size(); ++i)
            if (c.options[i] == "-l") level = *gridlet::level_from_name(c.options[i + 1]);
        const bool no_eci = c.options.front() == "--no-eci";
        const bool smallest = c.options.front() == "--smallest";
        const gridlet::EncoderInput input = raw ? gridlet::prepare_raw(c.text, smallest)
                                                : gridlet::prepare_text(c.text, level, !no_eci, smallest).input;
        const gridlet::Symbol symbol = gridlet::encode_symbol(input, level, 0);
        ASSERT_TRUE(symbol.ok());
        EXPECT_EQ(lines[0], "gridlet-cli: version " + std::to_string(symbol.version) + " (" +
                                std::to_string(symbol.width) + " modules), level " + gridlet::level_name(level) +
                                ", mask " + std::to_string(symbol.mask) + "; " + c.form_and_segments);
        EXPECT_EQ(lines[1], "gridlet-cli: " + c.output);
    }
}

TEST(CliVerbose, EveryLayoutTakesItAndItsOutputStaysAsItIs) {
    const std::string dir = gridlet::test::make_temp_dir();
    for (const gridlet::OutputLayout& layout : gridlet::output_layouts()) {
        SCOPED_TRACE(layout.name);
        const CliRun plain = run_cli({"-t", layout.name, "-o", dir + "/plain", "verbose"});
        const CliRun verbose = run_cli({"-t", layout.name, "-o", dir + "/verbose", "--verbose", "verbose"});
        ASSERT_EQ(plain.exit_code, 0) << describe(plain);
        ASSERT_EQ(verbose.exit_code, 0) << describe(verbose);
        EXPECT_EQ(gridlet::test::read_file(dir + "/verbose"), gridlet::test::read_file(dir + "/plain"));
        const std::vector<std::string> lines = lines_of(verbose.err);
        ASSERT_EQ(lines.size(), 2u) << verbose.err;
        EXPECT_EQ(lines[0].rfind("gridlet-cli: version 1 (21 modules), level M, mask ", 0), 0u) << lines[0];
        EXPECT_EQ(lines[1].rfind("gridlet-cli: " + std::string(layout.name) + " output of ", 0), 0u) << lines[1];
    }
}

}  // namespace
