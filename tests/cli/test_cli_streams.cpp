// Regression: `gridlet-cli --help >/dev/full` and `--version >&-` exited 0
// with no message, a lost output reported as success. Every write to
// standard output or standard error that fails must end in a failure code
// and, while standard error works, one line that says what failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_runner.h"

namespace {

TEST(CliStreams, FailedWritesToStandardStreamsAreFailures) {
    const struct {
        int line;
        std::string arguments;   // for the shell, after the program
        std::string redirection;
        std::string message;     // the whole of standard error
    } cases[] = {
        {__LINE__, "--help", ">/dev/full", "gridlet-cli: cannot write to standard output: No space left on device\n"},
        {__LINE__, "--version", ">/dev/full", "gridlet-cli: cannot write to standard output: No space left on device\n"},
        {__LINE__, "--help", ">&-", "gridlet-cli: cannot write to standard output: Bad file descriptor\n"},
        {__LINE__, "--version", ">&-", "gridlet-cli: cannot write to standard output: Bad file descriptor\n"},
        {__LINE__, "-t c-rows A", ">/dev/full", "gridlet-cli: cannot write to standard output: No space left on device\n"},
        {__LINE__, "-t png A", ">&-", "gridlet-cli: cannot write to standard output: Bad file descriptor\n"},
        // Standard error gone too: nothing can be said, the code still tells.
        {__LINE__, "--version", ">/dev/full 2>/dev/full", ""},
        {__LINE__, "--help", ">&- 2>&-", ""},
        {__LINE__, "-l X A", "2>/dev/full", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line) + ": " + c.arguments + " " + c.redirection);
        const gridlet::test::CliRun run = gridlet::test::run_program(
            "/bin/sh", {"-c", "exec \"$0\" " + c.arguments + " " + c.redirection, gridlet::test::cli_path()});
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
    // The same commands succeed where the stream works.
    EXPECT_EQ(gridlet::test::run_program("/bin/sh", {"-c", "exec \"$0\" --version 2>&-", gridlet::test::cli_path()}).out,
              "gridlet-cli 1.0.0\n");
}

}  // namespace
