// --binary through gridlet-cli: for every layout that takes it, the file is
// the bytes of the array (or arrays) that the same run writes as C text, as they lie in
// a little-endian memory, and --check reads it back at the run's size; a
// batch writes each line's bytes as a file of its own, without an index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "c_text.h"
#include "cli_runner.h"
#include "output_layouts.h"

namespace {

using gridlet::test::CliRun;
using gridlet::test::read_file;
using gridlet::test::run_cli;

// The array's values as bytes in a little-endian memory; of a text with
// two arrays (epaper-bwr's planes), the first array's, then the second's.
std::string array_bytes(const std::string& text) {
    const std::size_t second = text.find("_red[");
    const std::size_t start = second == std::string::npos ? 0 : text.rfind('\n', second) + 1;
    if (start > 0) return array_bytes(text.substr(0, start)) + array_bytes(text.substr(start));
    const gridlet::CScanner scanner(text);
    std::string bytes;
    if (scanner.has("uint32_t")) {
        for (const std::uint32_t value : scanner.longs().value_or(std::vector<std::uint32_t>{}))
            for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(value >> shift);
    } else if (scanner.has("uint16_t")) {
        for (const std::uint16_t value : scanner.words().value_or(std::vector<std::uint16_t>{}))
            bytes += {static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
    } else {
        for (const std::uint8_t value : scanner.values().value_or(std::vector<std::uint8_t>{}))
            bytes += static_cast<char>(value);
    }
    return bytes;
}

struct BinaryCase {
    int line;
    std::vector<std::string> options;  // beside -t LAYOUT
};

// Each applies to every layout that takes --binary, where the layout takes
// the options.
const BinaryCase cases[] = {
    {__LINE__, {}},
    {__LINE__, {"-s", "3", "-m", "2"}},
    {__LINE__, {"--frame", "128x64"}},
};

TEST(CliBinary, EveryArrayLayoutWritesItsArraysBytesAndChecksThem) {
    const std::string dir = gridlet::test::make_temp_dir();
    int layouts = 0;
    for (const gridlet::OutputLayout& layout : gridlet::output_layouts()) {
        if (!(layout.takes & gridlet::takes_binary)) continue;
        ++layouts;
        std::vector<std::vector<std::string>> extra = {{}};
        if (layout.takes & gridlet::takes_swap_bytes) extra.push_back({"--swap-bytes"});
        if (layout.takes & gridlet::takes_pixel_order) extra.push_back({"--pixel-order", "low", "--invert"});
        if (layout.inversion == gridlet::Inversion::needed) extra.push_back({"--invert", "-m", "2"});
        for (const BinaryCase& c : cases)
            for (const std::vector<std::string>& more : extra) {
                SCOPED_TRACE("case at line " + std::to_string(c.line) + ", -t " + layout.name +
                             (more.empty() ? "" : " " + more.front()));
                std::vector<std::string> args = {"-t", layout.name};
                args.insert(args.end(), c.options.begin(), c.options.end());
                args.insert(args.end(), more.begin(), more.end());
                args.push_back("https://example.org");
                const CliRun text = run_cli(args);
                ASSERT_EQ(text.exit_code, 0) << describe(text);
                std::vector<std::string> binary_args = {"--binary", "--check", "-o", dir + "/qr.bin"};
                binary_args.insert(binary_args.end(), args.begin(), args.end());
                const CliRun binary = run_cli(binary_args);
                ASSERT_EQ(binary.exit_code, 0) << describe(binary);
                const std::string bytes = read_file(dir + "/qr.bin");
                EXPECT_FALSE(bytes.empty());
                EXPECT_EQ(bytes, array_bytes(text.out));
            }
    }
    EXPECT_GE(layouts, 10);
}

// A run's bytes alone to standard output, where that is no terminal, are
// the file's.
TEST(CliBinary, StandardOutputTakesTheSameBytes) {
    const std::string dir = gridlet::test::make_temp_dir();
    const CliRun to_stdout = run_cli({"-t", "argb8888", "--binary", "Hi"});
    ASSERT_EQ(to_stdout.exit_code, 0) << describe(to_stdout);
    const CliRun to_file = run_cli({"-t", "argb8888", "--binary", "-o", dir + "/qr.bin", "Hi"});
    ASSERT_EQ(to_file.exit_code, 0) << describe(to_file);
    EXPECT_EQ(to_stdout.out, read_file(dir + "/qr.bin"));
    EXPECT_EQ(to_stdout.out.size(), 29u * 29u * 4u);
}

TEST(CliBinary, ABatchWritesAFileALineWithoutAnIndex) {
    const std::string dir = gridlet::test::make_temp_dir();
    const std::vector<std::string> lines = {"first", "https://example.org/2", "third line"};
    const CliRun batch = run_cli({"--batch", "-", "-t", "gray4", "--binary", "--check", "-o", dir + "/qr_%d.bin"},
                                 lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n");
    ASSERT_EQ(batch.exit_code, 0) << describe(batch);
    EXPECT_EQ(batch.out, "");
    EXPECT_EQ(gridlet::test::list_dir(dir).size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        const CliRun alone = run_cli({"-t", "gray4", "--binary", lines[i]});
        ASSERT_EQ(alone.exit_code, 0) << describe(alone);
        EXPECT_EQ(read_file(dir + "/qr_" + std::to_string(i + 1) + ".bin"), alone.out);
    }
    const CliRun to_stdout = run_cli({"--batch", "-", "-t", "c-pages", "--binary"}, "A\n");
    EXPECT_EQ(to_stdout.exit_code, 2);
    EXPECT_NE(to_stdout.err.find("--batch with --binary writes one file a line: give -o with %d for the line "
                                 "number, e.g. -o 'qr_%d.bin'"),
              std::string::npos)
        << to_stdout.err;
}

}  // namespace
