// The C data listing's text: the exact lines of a known symbol and the line
// rule (break once a line is longer than 80 characters, tested after the comma).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "c_listing.h"

namespace {

using Lines = std::vector<std::string>;

std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

std::vector<unsigned char> from_hex(const std::string& hex) {
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The packed bitmap of "A" at level M (version 1), drawn by the encoder.
const char* const symbol_a_m_hex =
    "fe33fc14506e8cbb7475dba8aec11507faafe00b00aa1090eb1185da2290c46c78ab806aa3f9dd904bbabad76dd111aeaa2304447fecaa80";

TEST(CListing, SymbolAAtLevelMGivesTheFourKnownLines) {
    const std::vector<unsigned char> bitmap = from_hex(symbol_a_m_hex);
    ASSERT_EQ(bitmap.size(), 56u);
    const Lines expected = {
        "#define QR_WIDTH 21",
        "uchar qr[56]={254,51,252,20,80,110,140,187,116,117,219,168,174,193,21,7,250,175,224,",
        "   11,0,170,16,144,235,17,133,218,34,144,196,108,120,171,128,106,163,249,221,144,",
        "   75,186,186,215,109,209,17,174,170,35,4,68,127,236,170,128};",
    };
    const Lines lines = gridlet::c_listing_lines(21, 56, bitmap.data());
    EXPECT_EQ(lines, expected);
    // The first line took "224," although it already held 80 characters.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].size(), 84u);
    EXPECT_EQ(lines[2].size(), 81u);
}

struct LineRuleCase {
    int line;
    int width;
    int size;
    unsigned char fill;
    Lines expected;  // an empty string stands for "not compared" (long listings)
};

void check(const LineRuleCase& c) {
    SCOPED_TRACE("case at line " + std::to_string(c.line));
    const std::vector<unsigned char> bitmap(c.size, c.fill);
    const Lines lines = gridlet::c_listing_lines(c.width, c.size, bitmap.data());
    ASSERT_GE(lines.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        if (c.expected[i].empty()) continue;
        EXPECT_EQ(lines[i], c.expected[i]) << "listing line " << i + 1;
    }
}

TEST(CListing, LineRuleTable) {
    const std::string v255 = "255,";
    const std::string v0 = "0,";
    const LineRuleCase cases[] = {
        {__LINE__, 21, 56, 255,
         {"#define QR_WIDTH 21", "uchar qr[56]={" + repeat(v255, 17), "   " + repeat(v255, 20),
          "   " + repeat(v255, 18) + "255};"}},
        // The eighth line ends in the last value at 82 characters and is
        // added at once, so "};" stands alone.
        {__LINE__, 33, 137, 255,
         {"#define QR_WIDTH 33", "uchar qr[137]={" + repeat(v255, 17), "   " + repeat(v255, 20),
          "   " + repeat(v255, 20), "   " + repeat(v255, 20), "   " + repeat(v255, 20),
          "   " + repeat(v255, 20), "   " + repeat(v255, 19) + "255", "   };"}},
        {__LINE__, 21, 56, 0,
         {"#define QR_WIDTH 21", "uchar qr[56]={" + repeat(v0, 34), "   " + repeat(v0, 21) + "0};"}},
        // Four digits of size widen the prefix by two: 33 zeros fill the
        // first line where 34 did at size 56.
        {__LINE__, 177, 3917, 0, {"#define QR_WIDTH 177", "uchar qr[3917]={" + repeat(v0, 33)}},
        {__LINE__, 177, 3917, 255, {"#define QR_WIDTH 177", "uchar qr[3917]={" + repeat(v255, 17)}},
        {__LINE__, 1, 1, 128, {"#define QR_WIDTH 1", "uchar qr[1]={128};"}},
    };
    for (const LineRuleCase& c : cases) check(c);
    // The exact line counts of the first three cases.
    EXPECT_EQ(gridlet::c_listing_lines(21, 56, std::vector<unsigned char>(56, 255).data()).size(), 4u);
    EXPECT_EQ(gridlet::c_listing_lines(33, 137, std::vector<unsigned char>(137, 255).data()).size(), 9u);
    EXPECT_EQ(gridlet::c_listing_lines(21, 56, std::vector<unsigned char>(56, 0).data()).size(), 3u);
}

// Every size and random contents (fixed seed): the values read back in
// order, continuation lines hold 81 to 84 characters, the last at most 82.
TEST(CListing, RandomBitmapsKeepTheLineBoundsAndReadBack) {
    std::mt19937 random(20261222);
    for (int width = 21; width <= 177; width += 4) {
        const int size = (width * width + 7) / 8;
        std::vector<unsigned char> bitmap(size);
        for (auto& byte : bitmap) byte = static_cast<unsigned char>(random() % 4 == 0 ? random() % 10 : random());
        const Lines lines = gridlet::c_listing_lines(width, size, bitmap.data());
        SCOPED_TRACE("width " + std::to_string(width) + ", first byte " + std::to_string(bitmap[0]));
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "#define QR_WIDTH " + std::to_string(width));
        const std::string prefix = "uchar qr[" + std::to_string(size) + "]={";
        ASSERT_EQ(lines[1].substr(0, prefix.size()), prefix);
        std::string values = lines[1].substr(prefix.size());
        for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
            EXPECT_GE(lines[i].size(), 81u) << "line " << i + 1;
            EXPECT_LE(lines[i].size(), 84u) << "line " << i + 1;
            if (i > 1) {
                ASSERT_EQ(lines[i].substr(0, 3), "   ");
                values += lines[i].substr(3);
            }
        }
        const std::string& last = lines.back();
        EXPECT_LE(last.size(), 82u);
        ASSERT_EQ(last.substr(0, 3), "   ");
        ASSERT_EQ(last.substr(last.size() - 2), "};");
        values += last.substr(3, last.size() - 5);
        std::vector<unsigned char> read;
        std::size_t at = 0;
        while (at < values.size()) {
            std::size_t end = values.find(',', at);
            if (end == std::string::npos) end = values.size();
            const std::string value = values.substr(at, end - at);
            ASSERT_FALSE(value.empty());
            ASSERT_FALSE(value.size() > 1 && value[0] == '0') << "leading zero in " << value;
            read.push_back(static_cast<unsigned char>(std::stoi(value)));
            at = end + 1;
        }
        EXPECT_EQ(read, bitmap);
    }
}

TEST(CListing, AnotherNameRenamesTheMacroAndTheArray) {
    const std::vector<unsigned char> bitmap(56, 7);
    const Lines lines = gridlet::c_listing_lines(21, 56, bitmap.data(), "door_code");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "#define DOOR_CODE_WIDTH 21");
    EXPECT_EQ(lines[1].substr(0, 21), "uchar door_code[56]={");
    EXPECT_EQ(gridlet::c_listing_lines(21, 56, bitmap.data(), "qr"), gridlet::c_listing_lines(21, 56, bitmap.data()));
}

}  // namespace
