// gridlet-cli's LVGL options: what it refuses of --format and of the binary
// image files, each with the message that says what to give instead, and
// --check of every format of both versions, as source and as file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_runner.h"

namespace {

using gridlet::test::CliRun;
using gridlet::test::run_cli;

TEST(CliLvgl, RefusalsNameWhatToGive) {
    const struct {
        int line;
        std::vector<std::string> args;
        bool stdout_terminal;
        std::string says;
    } cases[] = {
        {__LINE__, {"-t", "c", "--format", "i2"}, false, "--format is for lvgl, lvgl8, lvgl-bin and lvgl8-bin (not c)"},
        {__LINE__, {"-t", "lvgl8", "--binary", "-o", "{dir}/qr.bin"}, false, "(not lvgl8); LVGL's own image file is -t lvgl8-bin"},
        {__LINE__, {"-t", "rgb565", "--format", "rgb565"}, false, "--format is for lvgl, lvgl8,"},
        {__LINE__, {"-t", "lvgl", "--format", "i8"}, false,
         "--format must be i1, i2, i4, l8, a8, rgb565, rgb888 or argb8888, not 'i8'"},
        {__LINE__, {"-t", "lvgl8", "--format", "l8"}, false, "LVGL 8 has no grey image format"},
        {__LINE__, {"-t", "lvgl8-bin", "--format", "l8", "-o", "{dir}/a.bin"}, false, "give --format i2 or i4"},
        {__LINE__, {"-t", "lvgl8", "--format", "rgb888"}, false, "give --format argb8888 for LV_COLOR_DEPTH 32"},
        {__LINE__, {"-t", "lvgl8-bin", "--format", "rgb888", "-o", "{dir}/b.bin"}, false, "LVGL 8 has no 24-bit"},
        {__LINE__, {"-t", "lvgl", "--format", "a8", "--fg", "000080"}, false, "leave out --fg and --bg"},
        {__LINE__, {"-t", "lvgl-bin", "--format", "a8", "--bg", "FFFFE0", "-o", "{dir}/c.bin"}, false,
         "recolour colour"},
        {__LINE__, {"-t", "lvgl-bin"}, true, "not writing an LVGL image file to a terminal"},
        {__LINE__, {"-t", "lvgl8-bin", "--progmem", "-o", "{dir}/d.bin"}, false,
         "--progmem, --definition and --declaration are for"},
        {__LINE__, {"-t", "lvgl-bin", "--invert", "-o", "{dir}/e.bin"}, false, "--invert is not for lvgl-bin"},
        {__LINE__, {"-t", "lvgl8-bin", "--frame", "2100x64", "-o", "{dir}/f.bin"}, false,
         "LVGL 8 images are at most 2047 pixels wide"},
        {__LINE__, {"-t", "lvgl-bin", "--batch", "-"}, false, "writes one file a line: give -o with %d"},
    };
    const std::string dir = gridlet::test::make_temp_dir();
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        std::vector<std::string> args;
        bool batch = false;
        for (std::string arg : c.args) {
            if (arg.rfind("{dir}", 0) == 0) arg = dir + arg.substr(5);
            batch = batch || arg == "--batch";
            args.push_back(arg);
        }
        if (!batch) args.push_back("Hi");
        const CliRun run = run_cli(args, gridlet::test::CliStdin{batch ? "A\n" : "", false, false}, c.stdout_terminal);
        EXPECT_EQ(run.exit_code, 2) << describe(run);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("gridlet-cli: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    }
    EXPECT_TRUE(gridlet::test::list_dir(dir).empty());
}

// --check reads every format back as it shows, source and file alike.
TEST(CliLvgl, EveryFormatPassesTheCheck) {
    const std::string dir = gridlet::test::make_temp_dir();
    for (const char* layout : {"lvgl", "lvgl8", "lvgl-bin", "lvgl8-bin"})
        for (const char* format : {"i1", "i2", "i4", "l8", "a8", "rgb565", "rgb888", "argb8888"}) {
            const bool v8 = std::string(layout).rfind("lvgl8", 0) == 0;
            const bool refused = v8 && (std::string(format) == "l8" || std::string(format) == "rgb888");
            SCOPED_TRACE(std::string(layout) + " --format " + format);
            std::vector<std::string> args = {"-t", layout, "--format", format, "--check", "-o", dir + "/out"};
            if (std::string(format) != "a8") args.insert(args.end(), {"--fg", "1A2B3C", "--bg", "FFF8E0"});
            args.push_back("https://example.org/lvgl?format=" + std::string(format));
            const CliRun run = run_cli(args);
            EXPECT_EQ(run.exit_code, refused ? 2 : 0) << describe(run);
        }
}

}  // namespace
