// The form prepare_text picks for a text, and encode_input's guards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "text_test_helpers.h"
#include "text_input.h"

namespace gridlet {
namespace {

using text_test::hex;
using text_test::repeat;

enum class Form { ascii, shift_jis, utf8_eci, utf8_plain, refused };

const char* name(Form form) {
    switch (form) {
        case Form::ascii: return "ascii";
        case Form::shift_jis: return "shift_jis";
        case Form::utf8_eci: return "utf8_eci";
        case Form::utf8_plain: return "utf8_plain";
        case Form::refused: return "refused";
    }
    return "?";
}

Form form_of(const TextConversion& conversion, std::string_view text) {
    if (!conversion.ok) return Form::refused;
    const EncoderInput& input = conversion.input;
    if (input.no_kanji && input.bytes == text)
        return input.eci == QR_ECI_UTF8 ? Form::utf8_eci : Form::utf8_plain;
    if (!input.no_kanji && input.eci == QR_ECI_NONE)
        return input.bytes == text ? Form::ascii : Form::shift_jis;
    return Form::refused;  // no form we make: the row fails
}

// Codeword counts behind the Shift JIS rows (version 1 holds 19, 16, 13, 9
// data codewords at L, M, Q, H): a Kanji segment of n characters takes
// 12 + 13n bits; the UTF-8 form takes the 12-bit ECI header, then 12 bits
// of byte header and 8 per byte.
TEST(PrepareText, PicksTheFormThatReadsBackAsTyped) {
    struct Case {
        int line;
        std::string text;
        int level;
        bool allow_eci;
        Form form;
        std::string shift_jis_hex = {};  // the bytes, for the Shift JIS form
    };
    const Case cases[] = {
        // ASCII goes as it is, whatever characters it holds.
        {__LINE__, "HELLO WORLD", QR_LEVEL_L, true, Form::ascii},
        {__LINE__, "a\\b~c\r\nd", QR_LEVEL_M, true, Form::ascii},
        {__LINE__, std::string("A\0B", 3), QR_LEVEL_M, true, Form::ascii},
        {__LINE__, "", QR_LEVEL_M, true, Form::ascii},
        // 東京タワー: Shift JIS 77 bits (10 codewords), UTF-8 144 bits (18).
        {__LINE__, "東京タワー", QR_LEVEL_M, true, Form::shift_jis, "938c8b9e835e838f815b"},
        {__LINE__, "東京タワー", QR_LEVEL_L, true, Form::utf8_eci},  // both version 1: the tie goes to UTF-8
        {__LINE__, "東京タワー", QR_LEVEL_L, false, Form::shift_jis, "938c8b9e835e838f815b"},  // without the header, to Shift JIS
        {__LINE__, "東京タワー", QR_LEVEL_M, false, Form::shift_jis, "938c8b9e835e838f815b"},
        // Привет: Shift JIS 90 bits (12 codewords), UTF-8 120 bits (15).
        {__LINE__, "Привет", QR_LEVEL_Q, true, Form::shift_jis, "845084828479847284758484"},
        {__LINE__, "Привет", QR_LEVEL_M, true, Form::utf8_eci},
        // An ASCII space leaves a byte to the reader's guess: never Shift JIS.
        {__LINE__, "Привет мир", QR_LEVEL_H, true, Form::utf8_eci},
        {__LINE__, "東京 タワー", QR_LEVEL_H, true, Form::utf8_eci},
        {__LINE__, "ｶﾀｶﾅ", QR_LEVEL_H, true, Form::utf8_eci},  // half-width katakana are single bytes
        {__LINE__, "¥100", QR_LEVEL_H, true, Form::utf8_eci},   // the yen sign would be 0x5C
        // 〜 (0x8160) is read as U+301C by some readers and U+FF5E by others:
        // UTF-8 although 8 of them are 15 codewords in Shift JIS against 27.
        {__LINE__, repeat("〜", 8), QR_LEVEL_M, true, Form::utf8_eci},
        {__LINE__, repeat("−", 8), QR_LEVEL_M, true, Form::utf8_eci},  // 0x817C: U+2212 or U+FF0D
        {__LINE__, "～", QR_LEVEL_M, true, Form::utf8_eci},   // full-width tilde: no Shift JIS form
        // Nothing of Shift JIS.
        {__LINE__, "€5", QR_LEVEL_M, true, Form::utf8_eci},
        {__LINE__, "😀", QR_LEVEL_L, true, Form::utf8_eci},
        {__LINE__, "café", QR_LEVEL_Q, true, Form::utf8_eci},
        {__LINE__, "café", QR_LEVEL_Q, false, Form::utf8_plain},
        {__LINE__, "\xEF\xBB\xBF" "BOM kept", QR_LEVEL_M, true, Form::utf8_eci},
        // 1000 東 fit version 40-L only as Kanji (13024 bits; UTF-8 would be
        // 3000 bytes, 48 more than the 2952 the UTF-8 form holds there).
        {__LINE__, repeat("東", 1000), QR_LEVEL_L, true, Form::shift_jis, repeat("938c", 1000)},
        // At H neither form fits: the UTF-8 form stands, and the encoder refuses it.
        {__LINE__, repeat("東", 1000), QR_LEVEL_H, true, Form::utf8_eci},
        // Invalid UTF-8.
        {__LINE__, "caf\xE9", QR_LEVEL_M, true, Form::refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ", text " << c.text << ", level "
                                        << c.level << (c.allow_eci ? "" : ", no ECI"));
        const TextConversion conversion = prepare_text(c.text, c.level, c.allow_eci);
        EXPECT_STREQ(name(form_of(conversion, c.text)), name(c.form));
        if (c.form == Form::shift_jis) {
            EXPECT_EQ(hex(conversion.input.bytes), c.shift_jis_hex);
        }
        if (c.form != Form::refused) {
            EXPECT_TRUE(conversion.error.empty()) << conversion.error;
        }
    }
}

TEST(PrepareText, RefusesInvalidUtf8WithTheOffsetOfTheFirstBadByte) {
    struct Case {
        int line;
        std::string_view text;
        std::size_t offset;
    };
    const Case cases[] = {
        {__LINE__, "caf\xE9", 3},                     // Latin-1, not UTF-8
        {__LINE__, "Gr\xFC\xDF" "e", 2},
        {__LINE__, "ok \x80", 3},
        {__LINE__, "\xC0\xAF", 0},                    // overlong "/"
        {__LINE__, "\xE2\x82\xAC\xED\xA0\x80", 3},    // "€" then a surrogate
        {__LINE__, "\xF4\x90\x80\x80", 0},
        {__LINE__, "東京\xE3\x82", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line);
        for (bool allow_eci : {true, false}) {
            const TextConversion conversion = prepare_text(c.text, QR_LEVEL_M, allow_eci);
            EXPECT_FALSE(conversion.ok);
            EXPECT_EQ(conversion.error_offset, c.offset);
            EXPECT_NE(conversion.error.find("UTF-8"), std::string::npos) << conversion.error;
            EXPECT_TRUE(conversion.input.bytes.empty());
        }
    }
}

TEST(PrepareRaw, PassesBytesWithTheEncodersOwnModes) {
    const std::string bytes("\x93\x8c\0\xE6\x9D\xB1", 6);
    const EncoderInput input = prepare_raw(bytes);
    EXPECT_EQ(input.bytes, bytes);
    EXPECT_FALSE(input.no_kanji);
    EXPECT_EQ(input.eci, QR_ECI_NONE);
}

// The encoder takes a length of 0 as "zero-terminated" and has a hard input
// limit; encode_input must answer both itself and leave a cleared bitmap.
TEST(EncodeInput, GuardsEmptyAndOverlongInputAndClearsTheBitmap) {
    struct Case {
        int line;
        std::string bytes;
        int width;
    };
    const Case cases[] = {
        {__LINE__, "", -1},
        {__LINE__, std::string(QR_MAX_INPUT_BYTES, '7'), 177},  // 7089 digits fill 40-L exactly
        {__LINE__, std::string(QR_MAX_INPUT_BYTES + 1, '7'), -1},
        {__LINE__, std::string(100000, 'a'), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ", " << c.bytes.size() << " bytes");
        unsigned char bitmap[QR_BITMAP_BYTES];
        std::memset(bitmap, 0xA5, sizeof bitmap);
        EXPECT_EQ(encode_input(prepare_raw(c.bytes), QR_LEVEL_L, 0, bitmap), c.width);
        if (c.width < 0) {
            unsigned char cleared[QR_BITMAP_BYTES] = {};
            EXPECT_EQ(std::memcmp(bitmap, cleared, sizeof bitmap), 0);
        }
    }
}

// With `smallest`, every form asks for the encoder's smallest segmentation,
// and the input is measured and encoded with it: the same form as without,
// a symbol no larger, and for the texts that mix modes a smaller one.
TEST(PrepareText, SmallestCarriesTheEncodersSmallestSegmentation) {
    struct Case {
        int line;
        std::string text;
        int level;
        int width;     // with the smallest segmentation
        int fixed;     // without
    };
    const Case cases[] = {
        {__LINE__, "A1111111B", QR_LEVEL_H, 21, 25},                   // ASCII
        {__LINE__, "A\xc3\xa9HELLO1111111ABCB", QR_LEVEL_L, 21, 25},  // UTF-8 behind its ECI header
        {__LINE__, "\xc3\x84" "A1111111B", QR_LEVEL_Q, 21, 25},
        {__LINE__, "東京タワー", QR_LEVEL_M, 21, 21},  // Shift JIS: one Kanji segment either way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line);
        const TextConversion fixed = prepare_text(c.text, c.level);
        const TextConversion smallest = prepare_text(c.text, c.level, true, true);
        ASSERT_TRUE(fixed.ok && smallest.ok);
        EXPECT_FALSE(fixed.input.smallest);
        EXPECT_TRUE(smallest.input.smallest);
        EXPECT_EQ(smallest.input.form, fixed.input.form);
        EXPECT_EQ(smallest.input.bytes, fixed.input.bytes);
        unsigned char bitmap[QR_BITMAP_BYTES];
        EXPECT_EQ(measure_input(fixed.input, c.level, 0), c.fixed);
        EXPECT_EQ(encode_input(fixed.input, c.level, 0, bitmap), c.fixed);
        EXPECT_EQ(measure_input(smallest.input, c.level, 0), c.width);
        EXPECT_EQ(encode_input(smallest.input, c.level, 0, bitmap), c.width);
    }
    EXPECT_TRUE(prepare_raw("A1111111B", true).smallest);
    EXPECT_FALSE(prepare_raw("A1111111B").smallest);
}

// Zero bytes inside the text count: the length goes to the encoder explicitly.
TEST(EncodeInput, EncodesBytesAfterAZeroByte) {
    unsigned char bitmap[QR_BITMAP_BYTES];
    // "a", 0x00 and 20 "b" are 22 bytes, 188 bits: more than the 16 codewords
    // of version 1-M. Cut at the zero byte they would fit version 1.
    const std::string before(std::string(1, 'a') + std::string(1, '\0'));
    const int short_width = encode_input(prepare_raw(before), QR_LEVEL_M, 0, bitmap);
    const int long_width = encode_input(prepare_raw(before + std::string(20, 'b')), QR_LEVEL_M, 0, bitmap);
    EXPECT_EQ(short_width, 21);
    EXPECT_EQ(long_width, 25);
}

}  // namespace
}  // namespace gridlet
