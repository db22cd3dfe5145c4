// UTF-8 validation and the Shift JIS form, without the encoder.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "text_test_helpers.h"
#include "text_encodings.h"

namespace gridlet {
namespace {

using text_test::hex;

const char* name(Utf8Problem problem) {
    switch (problem) {
        case Utf8Problem::none: return "none";
        case Utf8Problem::stray_continuation: return "stray_continuation";
        case Utf8Problem::invalid_byte: return "invalid_byte";
        case Utf8Problem::truncated: return "truncated";
        case Utf8Problem::overlong: return "overlong";
        case Utf8Problem::surrogate: return "surrogate";
        case Utf8Problem::beyond_unicode: return "beyond_unicode";
    }
    return "?";
}

TEST(Utf8Validation, FindsTheFirstIllFormedSequenceAndItsOffset) {
    using P = Utf8Problem;
    struct Case {
        int line;
        std::string_view bytes;
        P problem;
        std::size_t offset;
    };
    const Case cases[] = {
        // Well-formed, including the edges of each sequence length.
        {__LINE__, "", P::none, 0},
        {__LINE__, "plain ASCII ~\\|", P::none, 0},
        {__LINE__, std::string_view("a\0b", 3), P::none, 0},
        {__LINE__, "caf\xC3\xA9", P::none, 0},
        {__LINE__, "\xC2\x80 \xDF\xBF", P::none, 0},                  // U+0080, U+07FF
        {__LINE__, "\xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80", P::none, 0},  // U+0800, U+D7FF, U+E000
        {__LINE__, "\xEF\xBB\xBF" "BOM", P::none, 0},
        {__LINE__, "\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", P::none, 0},  // U+10000, U+10FFFF
        {__LINE__, "\xF0\x9F\x98\x80", P::none, 0},                   // emoji
        // Bad lead bytes.
        {__LINE__, "ab\x80", P::stray_continuation, 2},
        {__LINE__, "\xBF", P::stray_continuation, 0},
        {__LINE__, "\xE2\x82\xAC\xAC", P::stray_continuation, 3},    // one continuation too many
        {__LINE__, "Gr\xFC\xDF" "e", P::invalid_byte, 2},               // Latin-1 "Grüße"
        {__LINE__, "\xF5\x80\x80\x80", P::invalid_byte, 0},
        {__LINE__, "x\xFF", P::invalid_byte, 1},
        // Sequences cut short: by the end of the text or by a non-continuation.
        {__LINE__, "caf\xC3", P::truncated, 3},
        {__LINE__, "caf\xE9", P::truncated, 3},                       // Latin-1 "café"
        {__LINE__, "\xE9t\xE9", P::truncated, 0},
        {__LINE__, "\xC3(", P::truncated, 0},
        {__LINE__, "\xE2\x82\xACx\xE2\x82y", P::truncated, 4},
        {__LINE__, "\xF0\x9F\x98", P::truncated, 0},
        {__LINE__, "\xF0\x9F\x98 ", P::truncated, 0},
        // Overlong forms.
        {__LINE__, "\xC0\x80", P::overlong, 0},
        {__LINE__, "a\xC1\xBF", P::overlong, 1},
        {__LINE__, "\xE0\x80\x80", P::overlong, 0},
        {__LINE__, "\xE0\x9F\xBF", P::overlong, 0},
        {__LINE__, "\xF0\x8F\xBF\xBF", P::overlong, 0},
        // Surrogates and code points past U+10FFFF.
        {__LINE__, "ok \xED\xA0\x80", P::surrogate, 3},
        {__LINE__, "\xED\xBF\xBF", P::surrogate, 0},
        {__LINE__, "\xF4\x90\x80\x80", P::beyond_unicode, 0},
        // Only the first fault counts.
        {__LINE__, "\xC3\xA9\x80\xFF", P::stray_continuation, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ", bytes " << hex(c.bytes));
        const Utf8Fault fault = find_utf8_fault(c.bytes);
        EXPECT_STREQ(name(fault.problem), name(c.problem));
        if (c.problem != P::none) {
            EXPECT_EQ(fault.offset, c.offset);
        }
    }
}

TEST(Utf8Validation, SentenceNamesTheOffsetAndTheByte) {
    const std::string_view text = "caf\xE9!";
    const std::string sentence = describe_utf8_fault(find_utf8_fault(text), text);
    EXPECT_NE(sentence.find("UTF-8"), std::string::npos) << sentence;
    EXPECT_NE(sentence.find("byte 3 (0xE9)"), std::string::npos) << sentence;
    EXPECT_EQ(sentence.back(), '.') << sentence;
}

TEST(Utf8Decoding, CodePointsAndLengthsAtAnOffset) {
    using P = Utf8Problem;
    const struct {
        int line;
        std::string_view bytes;
        std::size_t at;
        char32_t code;
        std::size_t length;  // 0: refused
        P problem;
    } cases[] = {
        {__LINE__, "A", 0, 0x41, 1, P::none},
        // A view of one zero byte (a view of the literal alone is empty).
        {__LINE__, std::string_view("\x00", 1), 0, 0, 1, P::none},
        {__LINE__, "x\xC3\xA9", 1, 0xE9, 2, P::none},
        {__LINE__, "\xE2\x82\xAC", 0, 0x20AC, 3, P::none},
        {__LINE__, "\xEF\xBF\xBF", 0, 0xFFFF, 3, P::none},
        {__LINE__, "\xF0\x9F\x98\x80", 0, 0x1F600, 4, P::none},
        {__LINE__, "\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4, P::none},
        {__LINE__, "\xA9", 0, 0, 0, P::stray_continuation},
        {__LINE__, "\xC0\x80", 0, 0, 0, P::overlong},
        {__LINE__, "\xE0\x9F\xBF", 0, 0, 0, P::overlong},
        {__LINE__, "\xED\xA0\x80", 0, 0, 0, P::surrogate},
        {__LINE__, "\xF4\x90\x80\x80", 0, 0, 0, P::beyond_unicode},
        {__LINE__, "\xE2\x82", 0, 0, 0, P::truncated},
        {__LINE__, "\xFF", 0, 0, 0, P::invalid_byte},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        const Utf8Char decoded = decode_utf8(c.bytes, c.at);
        EXPECT_EQ(decoded.length, c.length);
        EXPECT_EQ(static_cast<unsigned>(decoded.code), static_cast<unsigned>(c.code));
        EXPECT_EQ(name(decoded.problem), name(c.problem));
    }
}

TEST(Utf8Validation, ShortMessageNamesTheOffsetAndTheByte) {
    EXPECT_EQ(invalid_utf8_message("ok \xC3\x28", 3), "the input is not valid UTF-8 at byte offset 3 (0xC3)");
}

TEST(AsciiUpper, OnlyTheLettersAToZChange) {
    EXPECT_EQ(ascii_upper("door_code9"), "DOOR_CODE9");
    EXPECT_EQ(ascii_upper("Gr\xC3\xBC\xC3\x9F" "e"), "GR\xC3\xBC\xC3\x9F" "E");
    EXPECT_EQ(ascii_upper(std::string_view("a\0b", 3)), std::string("A\0B", 3));
}

// glibc's Shift JIS table is the one readers use for Kanji mode; the
// conversion must give its bytes and refuse what does not come back intact.
TEST(ShiftJis, ConvertsOnlyWhatReadsBackAsTheSameText) {
    struct Case {
        int line;
        std::string_view utf8;
        std::optional<std::string_view> shift_jis_hex;
    };
    const Case cases[] = {
        {__LINE__, "東京タワー", "938c8b9e835e838f815b"},
        {__LINE__, "Привет мир", "84508482847984728475848420847d84798482"},
        {__LINE__, "Ａ１　ｱ", "826082508140b1"},  // full-width forms, ideographic space, half-width katakana
        {__LINE__, "“…”", "816781638168"},
        {__LINE__, "〜", "8160"},      // U+301C wave dash: the table's own character for 0x8160
        {__LINE__, "～", std::nullopt},  // U+FF5E full-width tilde: no form in this table
        {__LINE__, "－", std::nullopt},  // U+FF0D: likewise (the table's 0x817C is U+2212)
        {__LINE__, "¥", "5c"},
        {__LINE__, "a\\b", std::nullopt},  // 0x5C reads back as a yen sign
        {__LINE__, "~", std::nullopt},     // 0x7E reads back as an overline
        {__LINE__, "€", std::nullopt},
        {__LINE__, "😀", std::nullopt},
        {__LINE__, "①", std::nullopt},   // vendor extension, outside JIS X 0208
        {__LINE__, "é", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ", text " << c.utf8);
        const std::optional<std::string> shift_jis = to_shift_jis(c.utf8);
        ASSERT_EQ(shift_jis.has_value(), c.shift_jis_hex.has_value());
        if (shift_jis) {
            EXPECT_EQ(hex(*shift_jis), *c.shift_jis_hex);
        }
    }
}

TEST(ShiftJis, FaithfulKanjiTextIsPairsOfTheKanjiTestOnly) {
    struct Case {
        int line;
        std::string_view bytes;
        bool faithful;
    };
    const Case cases[] = {
        {__LINE__, "\x93\x8c\x8b\x9e", true},  // 東京
        {__LINE__, "\x81\x40\x81\x5f\x9f\xfc\xe0\x40\xea\xa4", true},
        {__LINE__, "", false},
        {__LINE__, "\x93\x8c" "A", false},       // an ASCII byte goes to another mode
        {__LINE__, "A\x93\x8c", false},
        {__LINE__, "\xb1\xb2", false},           // half-width katakana
        {__LINE__, "\x5c", false},
        {__LINE__, "\x93", false},
        {__LINE__, "\xeb\xc0", false},           // beyond the Kanji test's range
        {__LINE__, "\xf0\x40", false},
        {__LINE__, "\x93\x8c\x81\x60", false},   // disputed pairs, read differently by readers
        {__LINE__, "\x81\x5c", false},
        {__LINE__, "\x81\x61", false},
        {__LINE__, "\x81\x7c", false},
        {__LINE__, "\x81\x91", false},
        {__LINE__, "\x81\x92", false},
        {__LINE__, "\x81\xca", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ", bytes " << hex(c.bytes));
        EXPECT_EQ(is_faithful_kanji_text(c.bytes), c.faithful);
    }
}

}  // namespace
}  // namespace gridlet
