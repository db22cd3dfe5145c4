// Structured append: where a text is cut, how many symbols it takes, and
// the oracle: zxing-cpp reports each symbol's place, the count and the
// parity, and joins them into the very text; zbar, which reads a sequence
// only whole, reads all its symbols seen together as the text's bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "decode.h"
#include "structured_append.h"
#include "symbol.h"
#include "text_encodings.h"
#include "text_input.h"
#include "text_test_helpers.h"

namespace gridlet {
namespace {

using text_test::hex;
using text_test::repeat;

TEST(StructuredAppend, BoundariesFallBetweenCharacters) {
    EncoderInput utf8;
    utf8.bytes = "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";  // a é 日 😀
    utf8.form = TextForm::utf8;
    utf8.no_kanji = true;
    EncoderInput shift_jis;
    shift_jis.bytes = "\x93\xfa\x96\x7b";  // 日本 in Shift JIS
    shift_jis.form = TextForm::shift_jis;
    // Raw bytes: the encoder's pairs from the left ("1" then 0x93 0xFA),
    // and a lone 0x93 at the end, which begins no pair.
    EncoderInput raw;
    raw.bytes = "1\x93\xfa\x93";
    EncoderInput raw_no_kanji = raw;
    raw_no_kanji.no_kanji = true;
    struct Case {
        int line;
        const EncoderInput* input;
        std::vector<std::size_t> ends;
    };
    const Case cases[] = {
        {__LINE__, &utf8, {0, 1, 3, 6, 10}},
        {__LINE__, &shift_jis, {0, 2, 4}},
        {__LINE__, &raw, {0, 1, 3, 4}},
        {__LINE__, &raw_no_kanji, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(part_boundaries(*c.input), c.ends);
    }
}

EncoderInput prepared(std::string_view text, int level) {
    const TextConversion conversion = prepare_text(text, level);
    EXPECT_TRUE(conversion.ok);
    return input_for_sequence(conversion.input, level);
}

// Every symbol of version 1-L holds 15 bytes behind the 20-bit header (12
// bits of byte header and 8 a byte in its 152), so the counts are known.
TEST(StructuredAppend, CountsAndBoundsAtOneVersion) {
    struct Case {
        int line;
        int bytes;
        int count;  // 0: the fewest
        SplitProblem problem;
        int fewest;
        int parts;
        int longest;  // bytes of the longest part
    };
    const Case cases[] = {
        {__LINE__, 15, 0, SplitProblem::none, 1, 1, 15},  // one symbol: no sequence
        {__LINE__, 15, 2, SplitProblem::none, 1, 2, 8},
        // Without the header 17 bytes fit one symbol, which beats two.
        {__LINE__, 17, 0, SplitProblem::none, 1, 1, 17},
        {__LINE__, 17, 2, SplitProblem::none, 2, 2, 9},
        {__LINE__, 45, 0, SplitProblem::none, 3, 3, 15},
        {__LINE__, 46, 0, SplitProblem::none, 4, 4, 12},   // balanced: 12, 12, 11, 11
        {__LINE__, 46, 3, SplitProblem::does_not_fit, 4, 0, 0},
        {__LINE__, 46, 16, SplitProblem::none, 4, 16, 3},
        {__LINE__, 240, 0, SplitProblem::none, 16, 16, 15},
        {__LINE__, 241, 0, SplitProblem::does_not_fit, 0, 0, 0},
        {__LINE__, 241, 16, SplitProblem::does_not_fit, 0, 0, 0},
        {__LINE__, 3, 4, SplitProblem::too_few_characters, 0, 0, 0},
        {__LINE__, 4, 4, SplitProblem::none, 1, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const EncoderInput whole = prepare_raw(std::string(static_cast<std::size_t>(c.bytes), 'a'));
        const Split split = split_input(whole, level_l, 1, c.count);
        EXPECT_EQ(split.problem, c.problem);
        if (c.problem != SplitProblem::too_few_characters) {
            EXPECT_EQ(split.fewest, c.fewest);
        }
        ASSERT_EQ(split.parts.size(), static_cast<std::size_t>(c.parts));
        std::size_t longest = 0, shortest = whole.bytes.size();
        for (const EncoderInput& part : split.parts) {
            longest = std::max(longest, part.bytes.size());
            shortest = std::min(shortest, part.bytes.size());
        }
        if (c.parts > 0) {
            EXPECT_EQ(longest, static_cast<std::size_t>(c.longest));
            EXPECT_LE(longest - shortest, 1u);
        }
        if (c.parts == 1) {
            EXPECT_EQ(split.parts[0].part_count, 0);
        }
    }
}

// Without a version each part takes the smallest that holds it, and the
// fewest symbols are those of version 40.
TEST(StructuredAppend, WithoutAVersionTheFewestAreOfTheLargest) {
    const EncoderInput whole = prepare_raw(std::string(2953 * 2 + 1, 'a'));
    const Split split = split_input(whole, level_l, 0, 0);
    ASSERT_EQ(split.problem, SplitProblem::none);
    EXPECT_EQ(split.fewest, 3);
    ASSERT_EQ(split.parts.size(), 3u);
    for (const EncoderInput& part : split.parts) {
        EXPECT_GT(measure_input(part, level_l, 0), 0);
        EXPECT_LT(measure_input(part, level_l, 0), QR_WIDTH_FOR(40));
    }
}

// A Japanese text too long for any one symbol goes as Shift JIS, which
// takes 13 bits a character against UTF-8's 24; one that fits keeps
// prepare_text's choice.
TEST(StructuredAppend, LongJapaneseGoesAsShiftJis) {
    const std::string long_text = repeat("日本語の文章", 400);
    EXPECT_EQ(prepared(long_text, level_l).form, TextForm::shift_jis);
    EXPECT_EQ(prepare_text(long_text, level_l).input.form, TextForm::utf8);
    const std::string mixed = repeat("日本語 text ", 800);  // ASCII keeps it out of Kanji mode
    EXPECT_EQ(prepared(mixed, level_l).form, TextForm::utf8);
    EXPECT_EQ(prepared("日本語", level_l).form, prepare_text("日本語", level_l).input.form);
}

std::string printable(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The oracle over a table of texts: every part is whole characters, the
// parts make the whole, each symbol reads as its place in the sequence with
// the count and the parity, and the joined sequence reads as the text.
TEST(StructuredAppend, ZxingJoinsEverySequenceIntoTheText) {
    struct Case {
        int line;
        std::string text;
        int level;
        int version;
        int count;  // 0: the fewest
        int symbols;
    };
    const Case cases[] = {
        {__LINE__, "HELLO WORLD 12345", level_m, 0, 2, 2},
        {__LINE__, "https://example.com/a/long/path?with=query&and=more", level_q, 0, 3, 3},
        {__LINE__, "café crème brûlée, naïve façade", level_m, 0, 4, 4},
        {__LINE__, "😀🎉 emoji 🚀 and more 🌍", level_l, 0, 5, 5},
        {__LINE__, "東京タワーと富士山", level_m, 0, 3, 3},            // Shift JIS
        {__LINE__, "日本語 text ミックス", level_m, 0, 2, 2},           // UTF-8 with ECI
        {__LINE__, repeat("The quick brown fox. ", 40), level_m, 5, 0, 11},  // 840 bytes, 82 a symbol
        {__LINE__, repeat("Grüße aus Köln! ", 58), level_q, 6, 0, 16},      // 1102 bytes, 70 a symbol
        {__LINE__, repeat("日本語の文章", 400), level_l, 0, 0, 2},      // Shift JIS only as a sequence
        {__LINE__, repeat("0123456789", 1500), level_l, 0, 0, 3},
        {__LINE__, repeat("あいうえお", 90), level_m, 7, 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ", text \"" << printable(c.text.substr(0, 40))
                                        << "\"");
        const EncoderInput whole = prepared(c.text, c.level);
        const Split split = split_input(whole, c.level, c.version, c.count);
        ASSERT_EQ(split.problem, SplitProblem::none);
        ASSERT_EQ(split.parts.size(), static_cast<std::size_t>(c.symbols));
        // The fewest are the fewest: one symbol less cannot hold the text.
        if (c.count == 0) {
            EXPECT_EQ(split_input(whole, c.level, c.version, c.symbols - 1).problem, SplitProblem::does_not_fit);
        }
        const std::string parity = std::to_string(sequence_parity(whole.bytes));
        std::string joined;
        std::vector<test::GrayImage> images;
        for (std::size_t i = 0; i < split.parts.size(); ++i) {
            const EncoderInput& part = split.parts[i];
            SCOPED_TRACE(testing::Message() << "symbol " << i + 1 << ", bytes " << hex(part.bytes));
            joined += part.bytes;
            EXPECT_EQ(part.eci, whole.eci);
            if (whole.form == TextForm::utf8) {
                EXPECT_EQ(find_utf8_fault(part.bytes).problem, Utf8Problem::none);
            }
            if (whole.form == TextForm::shift_jis) {
                EXPECT_EQ(part.bytes.size() % 2, 0u);
            }
            const Symbol symbol = encode_symbol(part, c.level, c.version);
            ASSERT_TRUE(symbol.ok());
            if (c.version > 0) {
                EXPECT_EQ(symbol.version, c.version);
            }
            images.push_back(test::render_bitmap(symbol.bitmap.data(), symbol.width, 3));
            const std::optional<test::Decoded> zxing = test::decode_zxing(images.back());
            ASSERT_TRUE(zxing.has_value());
            EXPECT_EQ(zxing->sequence_index, static_cast<int>(i));
            EXPECT_EQ(zxing->sequence_size, c.symbols);
            EXPECT_EQ(zxing->sequence_id, parity);
            EXPECT_EQ(printable(zxing->bytes), printable(part.bytes));
            // zbar reads no lone part of a sequence.
            EXPECT_FALSE(test::decode_zbar(images.back()).has_value());
        }
        EXPECT_EQ(joined, whole.bytes);
        // zbar reads the symbols seen together, and joins them itself.
        const std::optional<test::Decoded> zbar = test::decode_zbar(test::pictures_in_a_grid(images, 255));
        ASSERT_TRUE(zbar.has_value());
        EXPECT_EQ(printable(zbar->bytes), printable(whole.bytes));
        // Any order: a reader joins them by their places.
        std::swap(images.front(), images.back());
        const std::optional<test::Decoded> whole_read = test::decode_zxing_sequence(images);
        ASSERT_TRUE(whole_read.has_value());
        EXPECT_EQ(printable(whole_read->bytes), printable(whole.bytes));
        EXPECT_EQ(whole_read->text_utf8, c.text);
    }
}

}  // namespace
}  // namespace gridlet
