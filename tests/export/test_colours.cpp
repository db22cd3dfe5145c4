// Colours: RRGGBB parsing, RGB565 packing and the contrast rule that refuses
// pairs a decoder cannot tell apart.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "colours.h"

namespace {

using gridlet::Colours;
using gridlet::Rgb;

TEST(Colours, ParseSixHexDigitsWithOrWithoutHash) {
    const struct {
        int line;
        const char* text;
        std::optional<Rgb> expected;
    } cases[] = {
        {__LINE__, "000000", Rgb{0, 0, 0}},
        {__LINE__, "#FFFFFF", Rgb{255, 255, 255}},
        {__LINE__, "1a2B3c", Rgb{0x1a, 0x2b, 0x3c}},
        {__LINE__, "#fff", std::nullopt},
        {__LINE__, "1234567", std::nullopt},
        {__LINE__, "12345g", std::nullopt},
        {__LINE__, "##123456", std::nullopt},
        {__LINE__, "", std::nullopt},
        {__LINE__, " 123456", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        const auto parsed = gridlet::parse_rgb(c.text);
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed) {
            EXPECT_TRUE(*parsed == *c.expected) << gridlet::rgb_hex(*parsed);
        }
    }
    EXPECT_EQ(gridlet::rgb_hex(Rgb{0x0a, 0xbc, 0xde}), "#0ABCDE");
}

TEST(Colours, Rgb565KeepsTheTopBitsOfEachChannelInItsField) {
    const struct {
        int line;
        Rgb colour;
        std::uint16_t expected;
    } cases[] = {
        {__LINE__, {0, 0, 0}, 0x0000},
        {__LINE__, {255, 255, 255}, 0xffff},
        {__LINE__, {255, 0, 0}, 0xf800},
        {__LINE__, {0, 255, 0}, 0x07e0},
        {__LINE__, {0, 0, 255}, 0x001f},
        // 0x12 -> 00010, 0x34 -> 001101, 0x56 -> 01010
        {__LINE__, {0x12, 0x34, 0x56}, (0x02 << 11) | (0x0d << 5) | 0x0a},
        {__LINE__, {0x07, 0x03, 0x07}, 0x0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        EXPECT_EQ(gridlet::rgb565(c.colour), c.expected);
    }
}

TEST(Colours, ContrastRatioFollowsRelativeLuminance) {
    EXPECT_DOUBLE_EQ(gridlet::contrast_ratio({0, 0, 0}, {255, 255, 255}), 21.0);
    EXPECT_DOUBLE_EQ(gridlet::contrast_ratio({255, 255, 255}, {0, 0, 0}), 21.0);
    EXPECT_DOUBLE_EQ(gridlet::contrast_ratio({90, 90, 90}, {90, 90, 90}), 1.0);
    // Green weighs most, blue least.
    EXPECT_GT(gridlet::relative_luminance({0, 255, 0}), gridlet::relative_luminance({255, 0, 0}));
    EXPECT_GT(gridlet::relative_luminance({255, 0, 0}), gridlet::relative_luminance({0, 0, 255}));
}

// The rule: the foreground darker than the background, contrast ratio at
// least 4.5:1. The message names the pair and the rule.
TEST(Colours, ContrastRuleRefusesPairsTooCloseOrTheWrongWayRound) {
    const struct {
        int line;
        Rgb ink;
        Rgb paper;
        const char* problem;  // what the message says, or nullptr for a pair that passes
    } cases[] = {
        {__LINE__, {0, 0, 0}, {255, 255, 255}, nullptr},
        {__LINE__, {0x76, 0x76, 0x76}, {255, 255, 255}, nullptr},      // 4.54:1, just enough
        {__LINE__, {0, 0, 0}, {0x76, 0x76, 0x76}, nullptr},            // 4.63:1 on a grey ground
        {__LINE__, {0x00, 0x00, 0x80}, {0xff, 0xff, 0x00}, nullptr},   // navy on yellow
        {__LINE__, {0x77, 0x77, 0x77}, {255, 255, 255}, "contrast ratio of 4.47:1"},
        {__LINE__, {255, 0, 0}, {255, 255, 255}, "contrast ratio of 3.99:1"},
        {__LINE__, {255, 255, 0}, {255, 255, 255}, "contrast ratio of 1.07:1"},
        {__LINE__, {255, 255, 255}, {0, 0, 0}, "is not darker than its background"},
        {__LINE__, {0x80, 0x80, 0x80}, {0x80, 0x80, 0x80}, "is not darker than its background"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        const std::string problem = gridlet::contrast_problem(Colours{c.ink, c.paper});
        if (c.problem == nullptr) {
            EXPECT_EQ(problem, "");
            continue;
        }
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        EXPECT_NE(problem.find("--fg " + gridlet::rgb_hex(c.ink) + " on --bg " + gridlet::rgb_hex(c.paper)),
                  std::string::npos)
            << problem;
        EXPECT_NE(problem.find("darker than the background, with a contrast ratio of at least 4.5:1"),
                  std::string::npos)
            << problem;
    }
}

}  // namespace
