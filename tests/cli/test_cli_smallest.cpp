// --smallest: texts that the default segmentation refuses at a version fit
// with it, and the listing it writes reads back with both decoders as the
// bytes given (UTF-8 text as its bytes behind the ECI header).
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "decode.h"

namespace {

using gridlet::test::CliRun;
using gridlet::test::run_cli;

std::string repeated(const std::string& piece, std::size_t length) {
    std::string text;
    while (text.size() < length) text += piece;
    text.resize(length);
    return text;
}

// The width and the bitmap bytes of a C listing ("#define QR_WIDTH w", then
// "uchar qr[n]={...};"); width 0 when it is not one.
struct Listing {
    int width = 0;
    std::vector<unsigned char> bitmap;
};

Listing parse_listing(const std::string& out) {
    Listing listing;
    std::istringstream lines(out);
    std::string define, name;
    if (!(lines >> define >> name >> listing.width) || define != "#define" || name != "QR_WIDTH") return {};
    const std::size_t open = out.find('{');
    const std::size_t close = out.find('}');
    if (open == std::string::npos || close == std::string::npos) return {};
    std::istringstream numbers(out.substr(open + 1, close - open - 1));
    int value;
    char comma;
    while (numbers >> value) {
        listing.bitmap.push_back(static_cast<unsigned char>(value));
        numbers >> comma;
    }
    listing.bitmap.resize(3917, 0);  // the encoder's bitmap size; bytes beyond the symbol are 0
    return listing;
}

TEST(CliSmallest, FitsWhereTheDefaultSegmentationRefuses) {
    struct Case {
        int line;
        std::vector<std::string> args;  // the text last, or -r - with `input`
        std::string input;
        std::string payload;            // the bytes the symbol holds
        int width;
    };
    const std::string words = repeated("HELLO WORLD 0123456789 ", 3300);
    const Case cases[] = {
        {__LINE__, {"-l", "H", "-v", "1", "A1111111B"}, "", "A1111111B", 21},
        {__LINE__, {"--raw", "-l", "H", "-v", "1", "A1111111B"}, "", "A1111111B", 21},
        // UTF-8 behind its ECI header: the default needs version 2.
        {__LINE__, {"-l", "L", "-v", "1", "A\xc3\xa9HELLO1111111ABCB"}, "", "A\xc3\xa9HELLO1111111ABCB", 21},
        // No version at all holds it in the default segmentation.
        {__LINE__, {"-l", "M", "-r", "-"}, words, words, 177},
    };
    for (const Case& c : cases) {
        const std::string what = "line " + std::to_string(c.line);
        const CliRun refused = run_cli(c.args, c.input);
        EXPECT_EQ(refused.exit_code, 1) << what << ": " << refused.err;
        EXPECT_NE(refused.err.find("does not fit"), std::string::npos) << what << ": " << refused.err;

        std::vector<std::string> args = {"--smallest"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = run_cli(args, c.input);
        ASSERT_EQ(run.exit_code, 0) << what << ": " << run.err;
        EXPECT_EQ(run.err, "") << what;
        const Listing listing = parse_listing(run.out);
        ASSERT_EQ(listing.width, c.width) << what << ": " << run.out.substr(0, 40);
        for (const auto& reader : gridlet::test::decoders) {
            const int scale = reader.decode == gridlet::test::decode_zbar ? 2 : 3;
            const auto decoded = reader.decode(gridlet::test::render_bitmap(listing.bitmap.data(), listing.width, scale, 4));
            ASSERT_TRUE(decoded.has_value()) << what << ": " << reader.name << " found no symbol";
            EXPECT_EQ(decoded->bytes, c.payload) << what << ": " << reader.name;
        }

        // The tool's own read-back agrees, and without --check the output
        // is the same.
        args.push_back("--check");
        const CliRun checked = run_cli(args, c.input);
        EXPECT_EQ(checked.exit_code, 0) << what << ": " << checked.err;
        EXPECT_EQ(checked.out, run.out) << what;
    }
}

// The exit codes stay: what fits no segmentation is still refused with 1,
// and the longest start that fits is measured the same way.
TEST(CliSmallest, WhatFitsNoSegmentationIsStillRefused) {
    const CliRun run = run_cli({"--smallest", "-l", "H", "-v", "1", "A1111111BCDEFGHIJK"});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    // A1111111BCDEF... is one alphanumeric segment: 13 header bits and 11
    // per pair leave room for 10 characters in the 72 bits of 1-H.
    EXPECT_NE(run.err.find("at most its first 10 bytes fit in version 1"), std::string::npos) << run.err;
    const CliRun without = run_cli({"-l", "H", "-v", "1", "A1111111BCDEFGHIJK"});
    EXPECT_EQ(without.exit_code, 1) << without.err;
    EXPECT_NE(without.err.find("at most its first 8 bytes fit in version 1"), std::string::npos) << without.err;
}

}  // namespace
