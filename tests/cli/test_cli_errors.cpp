// gridlet-cli's failures: the exit code, one line on standard error that
// starts with the program's name, nothing on standard output, and an -o
// file that is neither created nor touched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_files.h"
#include "cli_runner.h"
#include "qr_encode.h"

namespace {

using gridlet::test::CliRun;
using gridlet::test::CliStdin;
using gridlet::test::run_cli;

struct ErrorCase {
    int line;
    std::vector<std::string> args;
    std::string stdin_bytes;
    int exit_code;
    std::string message_part;  // a part of the message that must be there
};

bool is_one_line(const std::string& text) {
    return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

const std::string bad_path = "/nonexistent-dir-for-gridlet/in.txt";

std::vector<ErrorCase> error_cases(const std::string& dir) {
    return {
        {__LINE__, {"--bogus", "A"}, "", 2, "unknown option '--bogus'; try 'gridlet-cli --help'"},
        // Regression: a text that begins with '-' got no word on how to give it.
        {__LINE__, {"-x", "A"}, "", 2, "unknown option '-x'; put -- before a text that begins with '-'; try"},
        {__LINE__, {"-5 degrees"}, "", 2, "unknown option '-5'; put -- before a text that begins with '-'"},
        // Regression: a value given to a long option that takes none was
        // reported as "unknown option '-" (the option's code cut the name
        // short), or as an unknown '-h' for --help=x.
        {__LINE__, {"--invert=1", "A"}, "", 2, "option '--invert' takes no value; try"},
        {__LINE__, {"--help=yes"}, "", 2, "option '--help' takes no value"},
        {__LINE__, {"--n", "A"}, "", 2, "option '--n' is ambiguous (--name, --no-eci)"},
        {__LINE__, {"--namex=a", "A"}, "", 2, "unknown option '--namex'"},
        // Regression (found by fuzz_cli): a quoted word with a line break or
        // a terminal escape in it made the message several lines, or
        // reached the terminal as a command.
        {__LINE__, {"--a\nb\x1b[31m", "A"}, "", 2, "unknown option '--a\\x0Ab\\x1B[31m'; try"},
        {__LINE__, {"-l", "X", "A"}, "", 2, "the level must be L, M, Q or H, not 'X'"},
        {__LINE__, {"-l", "MM", "A"}, "", 2, "the level must be"},
        {__LINE__, {"A", "-l"}, "", 2, "option '-l' needs a value"},
        {__LINE__, {"A", "--level"}, "", 2, "option '--level' needs a value"},
        {__LINE__, {"-v", "0", "A"}, "", 2, "the version must be a number from 1 to 40, not '0'"},
        {__LINE__, {"-v", "41", "A"}, "", 2, "not '41'"},
        {__LINE__, {"-v", "2x", "A"}, "", 2, "not '2x'"},
        {__LINE__, {"-v", "", "A"}, "", 2, "the version must be"},
        {__LINE__, {"-s", "0", "A"}, "", 2, "the size must be a number from 1 to 32"},
        {__LINE__, {"-s", "33", "A"}, "", 2, "the size must be"},
        {__LINE__, {"-s", "99999999999", "A"}, "", 2, "the size must be"},
        {__LINE__, {"-m", "-1", "A"}, "", 2, "the margin must be a number from 0 to 32"},
        {__LINE__, {"-m", "33", "A"}, "", 2, "the margin must be"},
        {__LINE__, {"-t", "jpeg", "A"}, "", 2, "unknown type 'jpeg' (c, c-rows,"},
        // Regression: a slip in a type or a long option got no word on what
        // was meant. Within one edit of a short name, two of a longer one.
        {__LINE__, {"-t", "pgn", "A"}, "", 2, "unknown type 'pgn'; did you mean png? (c, c-rows,"},
        {__LINE__, {"-t", "lvgl7", "A"}, "", 2, "unknown type 'lvgl7'; did you mean lvgl? ("},
        {__LINE__, {"-t", "c_rows", "A"}, "", 2, "unknown type 'c_rows'; did you mean c-rows? ("},
        {__LINE__, {"-t", "Xbm", "A"}, "", 2, "unknown type 'Xbm'; did you mean xbm? ("},
        {__LINE__, {"--sise", "3", "A"}, "", 2, "unknown option '--sise' (did you mean --size?); try"},
        {__LINE__, {"--ivnert", "A"}, "", 2, "unknown option '--ivnert' (did you mean --invert?); try"},
        {__LINE__, {"--smalest", "A"}, "", 2, "unknown option '--smalest' (did you mean --smallest?); try"},
        {__LINE__, {"--framme=128x64", "A"}, "", 2, "unknown option '--framme' (did you mean --frame?); try"},
        {__LINE__, {"--name", "2fa", "A"}, "", 2, "--name needs a C identifier"},
        {__LINE__, {"--name", "static", "A"}, "", 2, "--name needs a C identifier"},
        {__LINE__, {"--name", "a-b", "A"}, "", 2, "not 'a-b'"},
        {__LINE__, {"one", "two"}, "", 2, "one text only"},
        {__LINE__, {"-r", "-", "A"}, "", 2, "either a text or --read-from"},
        {__LINE__, {"-r", bad_path}, "", 2, "cannot read '" + bad_path + "': No such file or directory"},
        {__LINE__, {"-r", dir}, "", 2, "cannot read '" + dir + "': Is a directory"},
        {__LINE__, {}, "", 2, "the input is empty"},
        {__LINE__, {""}, "", 2, "the input is empty"},
        {__LINE__, {}, "\xff", 2, "not valid UTF-8 at byte offset 0 (0xFF); give --raw"},
        {__LINE__, {}, "ab\xc3", 2, "not valid UTF-8 at byte offset 2 (0xC3)"},
        {__LINE__, {"ok \xed\xa0\x80"}, "", 2, "at byte offset 3 (0xED)"},
        // Twelve bytes in byte mode, where version 1-H holds seven.
        {__LINE__, {"-l", "H", "-v", "1", "hello world!"}, "", 1,
         "the input does not fit: 12 bytes; at level H, at most its first 7 bytes fit in version 1"},
        {__LINE__, {"-l", "H", std::string(3000, 'a')}, "", 1,
         "the input does not fit: 3000 bytes; at level H, at most its first 1273 bytes fit in any version"},
        // The limit counts in whole characters: 700 two-byte characters.
        {__LINE__, {"-l", "H", "-v", "10"}, [] { std::string s; for (int i = 0; i < 700; ++i) s += "\xc3\xa9"; return s; }(), 1,
         "the input does not fit: 1400 bytes; at level H, at most its first "},
        // Regression: raw Shift JIS pairs cost more cut in half than whole,
        // and the message said 12 bytes fit where 14 do (seven pairs fill
        // version 1-Q, six pairs and a lone byte overflow it).
        {__LINE__, {"--raw", "-v", "1", "-l", "Q"}, [] { std::string s; for (int i = 0; i < 7; ++i) s += "\x93\x8c"; return s + "\x93"; }(), 1,
         "the input does not fit: 15 bytes; at level Q, at most its first 14 bytes fit in version 1"},
        // On a dark terminal a preview without its own quiet zone has none:
        // the unlit half line below it is dark, right against the symbol.
        {__LINE__, {"--check", "-t", "utf8", "-m", "0", "A"}, "", 3,
         "check failed: zbar as well as zxing-cpp finds no readable QR Code symbol in the output (type utf8)"},
        {__LINE__, {std::string(QR_MAX_INPUT_BYTES + 1, '7')}, "", 1,
         "the input does not fit: 7090 bytes, more than any symbol holds (7089); at level M, at most its first "
         "5596 bytes fit in any version"},
        // Regression: a too long input that is not UTF-8 was said to fit as
        // far as its bad byte ("at most its first 3 bytes fit").
        {__LINE__, {}, "abc\xff" + std::string(8000, 'a'), 2, "not valid UTF-8 at byte offset 3 (0xFF)"},
        // A character that the limit cuts in half is no fault of the input.
        {__LINE__, {}, std::string(QR_MAX_INPUT_BYTES - 1, 'a') + "\xc3\xa9", 1,
         "the input does not fit: more than 7089 bytes, more than any symbol holds (7089); at level M, at most "
         "its first 2331 bytes fit in any version"},
        {__LINE__, {"-r", "-"}, std::string(QR_MAX_INPUT_BYTES + 1, 'a'), 1,
         "the input does not fit: more than 7089 bytes, more than any symbol holds (7089); at level M, at most "
         "its first 2331 bytes fit in any version"},
        // --binary: only an array has bytes of its own, and they have no C form.
        {__LINE__, {"-t", "png", "--binary", "A"}, "", 2, "--binary is for c, c-rows, c-pages, xbm, rgb565, gray2"},
        {__LINE__, {"-t", "svg", "--binary", "A"}, "", 2, "(not svg)"},
        {__LINE__, {"-t", "utf8", "--binary", "A"}, "", 2, "(not utf8)"},
        {__LINE__, {"-t", "c-rows", "--binary", "--declaration", "A"}, "", 2,
         "--binary writes the array's bytes alone, not C text, so --declaration has nothing to do with it"},
        {__LINE__, {"-t", "gray4", "--binary", "--definition", "A"}, "", 2, "so --definition has nothing to do"},
        {__LINE__, {"-t", "rgb565", "--binary", "--progmem", "A"}, "", 2, "so --progmem has nothing to do"},
        // The pixel order is the grey layouts' own.
        {__LINE__, {"-t", "c-rows", "--pixel-order", "low", "A"}, "", 2, "--pixel-order is for gray2 and gray4 (not c-rows)"},
        {__LINE__, {"-t", "gray4", "--pixel-order", "middle", "A"}, "", 2,
         "--pixel-order is high or low (the bits of a byte that hold its first pixel), not 'middle'"},
        // Colour pictures show their own colours; inverted only a negative.
        {__LINE__, {"-t", "argb8888", "--invert", "A"}, "", 2, "--invert is not for argb8888"},
        {__LINE__, {"-t", "rgb332", "--invert", "A"}, "", 2, "--invert is not for rgb332"},
        // A pair that passes in full colour but not in the levels or bits written.
        {__LINE__, {"-t", "gray2", "--fg", "737373", "A"}, "", 2,
         "--fg #737373 and --bg #FFFFFF become grey levels 1 and 3 of 0-3, a contrast ratio of 2.73:1"},
        {__LINE__, {"-t", "gray4", "--fg", "737373", "A"}, "", 2, "become grey levels 3 and 15 of 0-15"},
        {__LINE__, {"-t", "rgb332", "--bg", "767676", "A"}, "", 2,
         "in RGB332 --fg #000000 and --bg #767676 show as #000000 and #6D6D55, and"},
        // An OLED around a grey picture is unlit: its quiet zone must be its own.
        {__LINE__, {"--check", "-t", "gray4", "-m", "0", "A"}, "", 3,
         "reads back only with a light quiet zone around it, which the dark screen around it does not give"},
    };
}

void check_failure(const ErrorCase& c, const CliRun& run) {
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_EQ(run.out, "") << "nothing on standard output";
    EXPECT_TRUE(is_one_line(run.err)) << run.err;
    EXPECT_EQ(run.err.rfind("gridlet-cli: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message_part), std::string::npos) << run.err;
}

TEST(CliErrors, ErrorTable) {
    const std::string dir = gridlet::test::make_temp_dir();
    for (const ErrorCase& c : error_cases(dir)) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        check_failure(c, run_cli(c.args, c.stdin_bytes));
    }
}

// Data that does not fit says which one option would make all of it fit,
// and each of those does; nothing is said where none would.
TEST(CliErrors, DoesNotFitSaysWhatWouldFit) {
    struct Case {
        int line;
        std::vector<std::string> args;
        std::string ending;                          // of the message
        std::vector<std::vector<std::string>> ways;  // each, given after args' options, fits
    };
    const std::string letters(2500, 'a');
    const Case cases[] = {
        // Eight bytes in byte mode: the smallest segmentation, version 2 and
        // level Q each hold them.
        {__LINE__, {"-l", "H", "-v", "1", "A1111111B"},
         "fit in version 1; all of it fits with --smallest, in version 2 (-v 2) or at level Q (-l Q)",
         {{"--smallest"}, {"-v", "2"}, {"-l", "Q"}}},
        {__LINE__, {"-v", "3", std::string(100, 'a')}, "fit in version 3; all of it fits in version 6 (-v 6)",
         {{"-v", "6"}}},
        {__LINE__, {letters}, "fit in any version; all of it fits at level L (-l L)", {{"-l", "L"}}},
        // 2,960 bytes fit no symbol at all.
        {__LINE__, {std::string(2960, 'a')}, "at most its first 2331 bytes fit in any version", {}},
        // Within a frame: version 6 (41 modules) would not fit 40 x 40 with
        // its quiet zone, version 5 (37) and level L would not hold it.
        {__LINE__, {"-t", "c-pages", "--frame", "40x40", "-v", "1", std::string(100, 'a')},
         "at most its first 14 bytes fit in version 1", {}},
        {__LINE__, {"-t", "c-pages", "--frame", "64x64", "-v", "1", std::string(100, 'a')},
         "fit in version 1; all of it fits in version 6 (-v 6)", {{"-v", "6"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        const CliRun run = run_cli(c.args);
        EXPECT_EQ(run.exit_code, 1) << run.err;
        const std::string ending = c.ending + "\n";
        EXPECT_TRUE(run.err.size() >= ending.size() && run.err.compare(run.err.size() - ending.size(), ending.size(),
                                                                     ending) == 0)
            << run.err;
        for (const std::vector<std::string>& way : c.ways) {
            std::vector<std::string> args = c.args;
            args.insert(args.end() - 1, way.begin(), way.end());  // before the text, after what it overrides
            const CliRun fitting = run_cli(args);
            EXPECT_EQ(fitting.exit_code, 0) << way.front() << ": " << fitting.err;
        }
    }
}

// --check opens zbar, and librsvg for SVG, when it runs: one that is not
// installed is the machine's fault, said with what to install and exit 2,
// and a check that does not need it goes on. Regression: every check
// needed both, and a missing one gave exit 3, "the output does not read
// back".
TEST(CliErrors, CheckWithoutItsLibrariesSaysWhatToInstall) {
    const std::string dir = gridlet::test::make_temp_dir();
    const struct {
        int line;
        const char* blocked;
        std::string layout;
        int exit_code;
        std::string message;  // the start of standard error
    } cases[] = {
        {__LINE__, "libzbar", "png", 2, "gridlet-cli: cannot check: --check reads with zbar, and cannot load libzbar.so.0"},
        {__LINE__, "libzbar", "c-rows", 2, "gridlet-cli: cannot check: --check reads with zbar"},
        {__LINE__, "librsvg", "svg", 2,
         "gridlet-cli: cannot check: --check draws SVG with librsvg, and cannot load librsvg-2.so.2"},
        {__LINE__, "librsvg", "png", 0, ""},
        {__LINE__, "librsvg", "c-rows", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        const std::string file = dir + "/qr." + c.layout;
        // The sanitizers' runtime wants to come first; the blocker goes before it.
        const std::string command = std::string("GRIDLET_TEST_BLOCKED_LIBRARY=") + c.blocked +
                                    " LD_PRELOAD=" GRIDLET_LIBRARY_BLOCKER
                                    " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 exec " +
                                    gridlet::test::cli_path() + " --check -t " + c.layout + " -o " + file +
                                    " https://example.org";
        const CliRun run = gridlet::test::run_program("/bin/sh", {"-c", command});
        EXPECT_EQ(run.exit_code, c.exit_code) << describe(run);
        EXPECT_EQ(run.err.substr(0, c.message.size()), c.message);
        if (c.exit_code == 0) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_TRUE(is_one_line(run.err)) << run.err;
            EXPECT_NE(run.err.find("apt install"), std::string::npos) << run.err;
        }
        EXPECT_EQ(::access(file.c_str(), F_OK) == 0, c.exit_code == 0) << file;
        ::unlink(file.c_str());
    }
}

// The same failures as the error table with -o: a new file is not created,
// an existing one is left as it was, and no temporary file stays behind.
TEST(CliErrors, OutputFileIsNeverCreatedOrTouchedOnError) {
    const std::string dir = gridlet::test::make_temp_dir();
    const std::string existing = dir + "/existing.h";
    const std::string fresh = dir + "/fresh.h";
    gridlet::test::write_file(existing, "keep me\n");
    for (const ErrorCase& c : error_cases(dir)) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        for (const std::string& target : {existing, fresh}) {
            std::vector<std::string> args = {"-o", target};
            args.insert(args.end(), c.args.begin(), c.args.end());
            check_failure(c, run_cli(args, c.stdin_bytes));
        }
        EXPECT_EQ(gridlet::test::read_file(existing), "keep me\n");
        EXPECT_EQ(gridlet::test::list_dir(dir), std::vector<std::string>{"existing.h"});
    }
}

TEST(CliErrors, UsageErrorsPointToHelp) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--bogus"}, {"-l", "Z", "A"}, {"-t", "gif", "A"}, {"a", "b"}}) {
        const CliRun run = run_cli(args);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_NE(run.err.find("; try 'gridlet-cli --help'\n"), std::string::npos) << run.err;
    }
}

TEST(CliErrors, UnwritableOutputFails) {
    const std::string dir = gridlet::test::make_temp_dir();
    const CliRun missing_dir = run_cli({"-o", dir + "/no/such/dir/out.h", "A"});
    EXPECT_EQ(missing_dir.exit_code, 2);
    EXPECT_EQ(missing_dir.out, "");
    EXPECT_NE(missing_dir.err.find("gridlet-cli: cannot write '" + dir + "/no/such/dir/out.h': "), std::string::npos);
    const CliRun onto_dir = run_cli({"-o", dir, "A"});
    EXPECT_EQ(onto_dir.exit_code, 2);
    EXPECT_NE(onto_dir.err.find("Is a directory"), std::string::npos) << onto_dir.err;
    EXPECT_TRUE(gridlet::test::list_dir(dir).empty());
}

// Regression: -o replaced a read-only file by renaming over it, since the
// directory was writable. A file or a directory that the user may not
// write is left alone. Run as a user without rights of its own (root may
// write anything), through setpriv when the tests run as root.
TEST(CliErrors, ReadOnlyFileOrDirectoryIsNotWritten) {
    std::vector<std::string> as_user;
    if (::geteuid() == 0) {
        if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "root, and no setpriv to drop the rights";
        as_user = {"--reuid=65534", "--regid=65534", "--clear-groups", gridlet::test::cli_path()};
    }
    const std::string dir = gridlet::test::make_temp_dir();
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    const std::string locked_dir = dir + "/locked";
    ASSERT_EQ(::mkdir(locked_dir.c_str(), 0555), 0);
    const std::string read_only = dir + "/read-only.h";
    gridlet::test::write_file(read_only, "keep me\n");
    ASSERT_EQ(::chmod(read_only.c_str(), 0444), 0);
    for (const std::string& target : {read_only, locked_dir + "/new.h"}) {
        SCOPED_TRACE(target);
        std::vector<std::string> args = as_user;
        for (const std::string arg : {"-o", target.c_str(), "A"}) args.push_back(arg);
        const CliRun run = as_user.empty() ? run_cli(args) : gridlet::test::run_program("/usr/bin/setpriv", args);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.err, "gridlet-cli: cannot write '" + target + "': Permission denied\n");
    }
    EXPECT_EQ(gridlet::test::read_file(read_only), "keep me\n");
    EXPECT_EQ(gridlet::test::list_dir(dir), (std::vector<std::string>{"locked", "read-only.h"}));
    EXPECT_TRUE(gridlet::test::list_dir(locked_dir).empty());
}

// An endless stream (as from `yes`) is cut off after one byte more than any
// symbol holds, instead of being read to an end that never comes.
TEST(CliErrors, EndlessInputIsRefusedAfterAFewKilobytes) {
    const CliRun run = run_cli({}, CliStdin{"y\n", true, false});
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("more than 7089 bytes"), std::string::npos) << run.err;
    // The pipe buffers what the program never read; far below the writer's cap.
    EXPECT_LT(run.stdin_written, 1u << 20);
}

// Reading takes exactly one byte more than the limit from a longer source,
// so that "more" is known and the rest stays unread.
TEST(CliFiles, ReadingStopsOneBytePastTheLimit) {
    for (const std::size_t size : {std::size_t{7088}, std::size_t{7089}, std::size_t{7090}, std::size_t{10000}}) {
        SCOPED_TRACE(std::to_string(size) + " bytes in the pipe");
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const std::string data(size, 'x');
        ASSERT_EQ(::write(fds[1], data.data(), data.size()), static_cast<ssize_t>(size));
        ::close(fds[1]);
        const gridlet::cli::ReadResult read = gridlet::cli::read_bounded(fds[0], QR_MAX_INPUT_BYTES);
        EXPECT_TRUE(read.ok);
        EXPECT_EQ(read.truncated, size > QR_MAX_INPUT_BYTES);
        EXPECT_EQ(read.bytes.size(), std::min<std::size_t>(size, QR_MAX_INPUT_BYTES));
        char rest[16384];
        const ssize_t left = ::read(fds[0], rest, sizeof rest);
        ::close(fds[0]);
        EXPECT_EQ(left, size > QR_MAX_INPUT_BYTES + 1 ? static_cast<ssize_t>(size - QR_MAX_INPUT_BYTES - 1) : 0);
    }
}

TEST(CliErrors, TerminalsGetUsageInsteadOfWaitingAndNoPng) {
    const CliRun waiting = run_cli({}, CliStdin{"", false, true});
    EXPECT_FALSE(waiting.timed_out);
    EXPECT_EQ(waiting.exit_code, 2);
    EXPECT_EQ(waiting.out, "");
    EXPECT_EQ(waiting.err.rfind("Usage: gridlet-cli", 0), 0u) << waiting.err;

    const CliRun png = run_cli({"-t", "png", "A"}, CliStdin{}, true);
    EXPECT_EQ(png.exit_code, 2);
    EXPECT_EQ(png.out, "");
    EXPECT_NE(png.err.find("gridlet-cli: not writing a PNG image to a terminal"), std::string::npos) << png.err;

    const CliRun binary = run_cli({"-t", "c-rows", "--binary", "A"}, CliStdin{}, true);
    EXPECT_EQ(binary.exit_code, 2);
    EXPECT_EQ(binary.out, "");
    EXPECT_NE(binary.err.find("gridlet-cli: not writing binary data to a terminal"), std::string::npos) << binary.err;
}

TEST(CliErrors, RawTakesBytesThatAreNotUtf8) {
    const CliRun run = run_cli({"--raw", "--check", "-t", "c-rows"}, std::string("\xff\xfe\x00\x01", 4));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("text (4 bytes): \"\\xff\\xfe\\x00\\x01\""), std::string::npos);
}

}  // namespace
