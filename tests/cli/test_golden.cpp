// gridlet-cli's outputs, byte for byte, against a fixture captured from the
// program: every layout for a table of texts (ASCII, a web address, "|",
// UTF-8, text that goes to Kanji mode, a long text) under a few option sets,
// the messages for data that does not fit, for bad input and bad usage, and
// --help and --version. A change of any symbol, listing, file or message
// shows up here; tests/data/cli-golden/capture.sh rewrites the fixture when
// an output is meant to change.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "cli_runner.h"

namespace {

using gridlet::test::CliRun;
using gridlet::test::CliStdin;
using gridlet::test::run_cli;

const std::string golden_dir = std::string(GRIDLET_TEST_DATA_DIR) + "/cli-golden";

struct GoldenCase {
    int line = 0;  // in cases.tsv
    std::string name;
    int exit_code = 0;
    std::string stdin_file;  // "-": empty standard input
    std::vector<std::string> args;
};

// The whole file, or nullopt-like failure through `ok`.
std::string slurp(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = bool(in);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

std::vector<GoldenCase> read_cases() {
    bool ok = false;
    const std::string text = slurp(golden_dir + "/cases.tsv", &ok);
    if (!ok) ADD_FAILURE() << "cannot read " << golden_dir << "/cases.tsv";
    std::vector<GoldenCase> cases;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::vector<std::string> fields = split_tabs(line);
        if (fields.size() < 3) {
            ADD_FAILURE() << "cases.tsv:" << number << ": fewer than three fields";
            continue;
        }
        GoldenCase c{number, fields[0], std::stoi(fields[1]), fields[2], {}};
        for (std::size_t i = 3; i < fields.size(); ++i) {
            std::string arg = fields[i];
            if (arg.rfind("$DATA", 0) == 0) arg = golden_dir + arg.substr(5);
            c.args.push_back(arg);
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

// Where two outputs part, for a readable failure.
std::string first_difference(const std::string& got, const std::string& want) {
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
           ", first difference at byte " + std::to_string(at);
}

// The expected outputs of one case; false when its .out file is missing.
struct Expected {
    bool present = false;
    std::string out;
    std::string err;
};

Expected expected_of(const GoldenCase& c) {
    Expected expected;
    bool have_err = false;
    expected.out = slurp(golden_dir + "/expected/" + c.name + ".out", &expected.present);
    expected.err = slurp(golden_dir + "/expected/" + c.name + ".err", &have_err);
    if (!have_err) expected.err.clear();
    return expected;
}

std::string stdin_of(const GoldenCase& c, bool* ok) {
    *ok = true;
    return c.stdin_file == "-" ? std::string() : slurp(golden_dir + "/" + c.stdin_file, ok);
}

TEST(CliGolden, EveryCaseGivesTheCapturedOutputByteForByte) {
    const std::vector<GoldenCase> cases = read_cases();
    // The fixture is no smaller than when it was captured: a lost row
    // would pass unnoticed otherwise.
    EXPECT_GE(cases.size(), 90u);
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE("cases.tsv:" + std::to_string(c.line) + " " + c.name);
        CliStdin input;
        bool ok = false;
        input.bytes = stdin_of(c, &ok);
        ASSERT_TRUE(ok) << "cannot read " << c.stdin_file;
        const Expected expected = expected_of(c);
        ASSERT_TRUE(expected.present) << "no expected/" << c.name << ".out";
        const CliRun run = run_cli(c.args, input);
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        EXPECT_TRUE(run.out == expected.out) << "standard output: " << first_difference(run.out, expected.out);
        EXPECT_EQ(run.err, expected.err);
    }
}

// The same table run in this process, one case after the other: run_cli
// gives what the program gives, and no run leaves state (getopt's above
// all) that changes the next.
TEST(CliGolden, InProcessRunsGiveTheSameOutputsOneAfterAnother) {
    const std::vector<GoldenCase> cases = read_cases();
    for (int round = 0; round < 2; ++round) {
        for (const GoldenCase& c : cases) {
            SCOPED_TRACE("cases.tsv:" + std::to_string(c.line) + " " + c.name + ", round " + std::to_string(round));
            bool ok = false;
            const std::string input = stdin_of(c, &ok);
            ASSERT_TRUE(ok) << "cannot read " << c.stdin_file;
            const Expected expected = expected_of(c);
            ASSERT_TRUE(expected.present) << "no expected/" << c.name << ".out";
            std::string out, err;
            gridlet::cli::CliStreams streams;
            streams.input_bytes = input;
            streams.output_bytes = &out;
            streams.error_bytes = &err;
            EXPECT_EQ(gridlet::cli::run_cli(c.args, streams), c.exit_code) << err;
            EXPECT_TRUE(out == expected.out) << "standard output: " << first_difference(out, expected.out);
            EXPECT_EQ(err, expected.err);
        }
    }
}

}  // namespace
