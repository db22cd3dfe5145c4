// What is typed is what a reader shows: every text goes through prepare_text
// and the encoder, and zbar and zxing-cpp must both read back the exact text.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode.h"
#include "text_encodings.h"
#include "text_input.h"
#include "text_test_helpers.h"

namespace gridlet {
namespace {

const char* const level_names[] = {"L", "M", "Q", "H"};

using text_test::repeat;

std::string printable(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Encodes `input`, reads it with both decoders and checks the bytes they
// report (ECI header left out, Kanji as Shift JIS) and, when `text` is
// given, the text they show.
void check_reads(int line, const EncoderInput& input, int level,
                 std::optional<std::string_view> text) {
    SCOPED_TRACE(testing::Message() << "line " << line << ", level " << level_names[level]
                                    << ", input \"" << printable(text ? *text : input.bytes) << "\"");
    unsigned char bitmap[QR_BITMAP_BYTES];
    const int width = encode_input(input, level, 0, bitmap);
    ASSERT_GT(width, 0);
    const test::GrayImage image = test::render_bitmap(bitmap, width);
    const std::optional<test::Decoded> read[] = {test::decode_zbar(image), test::decode_zxing(image)};
    const char* const decoder_names[] = {"zbar", "zxing-cpp"};
    for (int d = 0; d < 2; ++d) {
        SCOPED_TRACE(decoder_names[d]);
        ASSERT_TRUE(read[d].has_value());
        EXPECT_EQ(printable(read[d]->bytes), printable(input.bytes));
        if (text) {
            EXPECT_EQ(printable(read[d]->text_utf8), printable(*text));
        }
    }
}

void check_text(int line, std::string_view text, int level, bool allow_eci = true) {
    const TextConversion conversion = prepare_text(text, level, allow_eci);
    ASSERT_TRUE(conversion.ok) << "line " << line << ": " << conversion.error;
    check_reads(line, conversion.input, level, text);
}

// Regression: text sent as its raw UTF-8 bytes went through the encoder's
// Kanji test and zbar read it as Shift JIS ("café" as "caf矇", "€5" as
// "竄ｬ5"); through prepare_text every one of these reads back as typed.
TEST(RoundTrip, EveryTextReadsBackExactlyOnBothDecoders) {
    const std::string_view texts[] = {
        "café",
        "€5",
        "“quoted” and ‘single’ … done",
        "東京タワー",
        "Привет мир",
        "Привет",                    // all Cyrillic: Shift JIS where smaller
        "Ｐｒｉｃｅ　１００円",       // full-width forms and the ideographic space
        "😀🎉 emoji",
        "Order 12345 ABC – Grüße",
        "line one\nline two",
        "CR LF\r\nstays",
        "ｶﾀｶﾅ half-width",
        "¥100 and \\ and ~",
        "〜～－−",                    // the characters Shift JIS tables disagree on
        "−−−−−−−−",                  // 0x817C: zbar reads U+2212, zxing-cpp U+FF0D
        "¢£¬",
        "Ελληνικά 2024",
        "naïve ÀÉÎÕÜ ß",
        "\xEF\xBB\xBF" "BOM first",
        "x",
        "HELLO 123",                 // ASCII: the encoder's own modes
    };
    for (std::string_view text : texts)
        for (int level = QR_LEVEL_L; level <= QR_LEVEL_H; ++level) check_text(__LINE__, text, level);
}

// The UTF-8 form of one Shift JIS pair by the C library's table, or empty
// when the table has no character there.
std::string shift_jis_pair_as_utf8(unsigned char first, unsigned char second) {
    iconv_t cd = iconv_open("UTF-8", "SHIFT_JIS");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    char in[2] = {static_cast<char>(first), static_cast<char>(second)};
    char out[8];
    char* in_ptr = in;
    char* out_ptr = out;
    std::size_t in_left = 2, out_left = sizeof out;
    const bool ok = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    return ok ? std::string(out, static_cast<std::size_t>(out_ptr - out)) : std::string();
}

// Every character that prepare_text may send in Kanji mode, walked through
// the whole double-byte range in texts of 40: where prepare_text takes the
// Shift JIS form, both decoders must show exactly the characters typed (their
// Shift JIS tables, not ours, turn the pairs back into text).
TEST(RoundTrip, EveryCharacterSentAsKanjiReadsBackOnBothDecoders) {
    std::vector<std::string> characters;
    for (int first = 0x81; first <= 0xEF; ++first) {
        if (first > 0x9F && first < 0xE0) continue;
        for (int second = 0x40; second <= 0xFC; ++second) {
            if (second == 0x7F) continue;
            std::string character = shift_jis_pair_as_utf8(static_cast<unsigned char>(first),
                                                           static_cast<unsigned char>(second));
            if (character.empty()) continue;
            const std::optional<std::string> shift_jis = to_shift_jis(character);
            if (shift_jis && is_faithful_kanji_text(*shift_jis)) characters.push_back(std::move(character));
        }
    }
    ASSERT_GT(characters.size(), 6800u);  // JIS X 0208 holds 6879
    for (std::size_t start = 0; start < characters.size(); start += 40) {
        std::string text;
        for (std::size_t i = start; i < start + 40 && i < characters.size(); ++i) text += characters[i];
        // Without the header the Shift JIS form of 40 characters always wins.
        const TextConversion conversion = prepare_text(text, QR_LEVEL_M, false);
        ASSERT_TRUE(conversion.ok);
        ASSERT_FALSE(conversion.input.no_kanji) << printable(text);
        check_reads(__LINE__, conversion.input, QR_LEVEL_M, text);
    }
}

// Without the ECI header only the texts that go as Shift JIS are sure to read
// right on both decoders (zbar guesses at UTF-8 bytes without it).
TEST(RoundTrip, ShiftJisFormNeedsNoHeader) {
    const std::string_view texts[] = {"東京タワー", "Привет", "Ｐｒｉｃｅ　１００円", "漢字かな交じり文"};
    for (std::string_view text : texts) {
        for (int level = QR_LEVEL_L; level <= QR_LEVEL_H; ++level) {
            const TextConversion conversion = prepare_text(text, level, false);
            ASSERT_TRUE(conversion.ok);
            EXPECT_FALSE(conversion.input.no_kanji) << text << " was not sent as Shift JIS";
            check_reads(__LINE__, conversion.input, level, text);
        }
    }
}

// Raw bytes keep the encoder's own modes: Shift JIS pairs go as Kanji, and
// zero bytes inside the data come back byte for byte.
TEST(RoundTrip, RawBytesReadBackByteForByte) {
    check_reads(__LINE__, prepare_raw("\x93\x8c\x8b\x9e"), QR_LEVEL_M, "東京");
    check_reads(__LINE__, prepare_raw(std::string_view("A\0B\0\0C", 6)), QR_LEVEL_Q, std::nullopt);
    check_reads(__LINE__, prepare_raw(std::string_view("\0", 1)), QR_LEVEL_H, std::nullopt);
}

// 1000 東 fit version 40-L only in Kanji mode; all of them read back.
TEST(RoundTrip, LongJapaneseTextAsKanjiAtVersion40) {
    const std::string text = repeat("東", 1000);
    const TextConversion conversion = prepare_text(text, QR_LEVEL_L);
    ASSERT_TRUE(conversion.ok);
    EXPECT_EQ(conversion.input.bytes.size(), 2000u);
    check_text(__LINE__, text, QR_LEVEL_L);
}

// The UTF-8 form at version 40: the data codewords hold the 12-bit ECI
// header, the byte segment's 4-bit mode and 16-bit count (versions 27-40),
// and 8 bits per byte. The longest text fills that exactly; one byte more,
// or one character more, fits nowhere.
TEST(RoundTrip, LongestUtf8TextAtVersion40) {
    struct Case {
        int line;
        int level;
        int data_codewords;  // version 40
        std::string_view character;
    };
    const Case cases[] = {
        {__LINE__, QR_LEVEL_L, 2956, "é"},
        {__LINE__, QR_LEVEL_L, 2956, "€"},
        {__LINE__, QR_LEVEL_M, 2334, "é"},
        {__LINE__, QR_LEVEL_M, 2334, "€"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ", " << c.character);
        const int byte_mode_capacity = (c.data_codewords * 8 - 4 - 16) / 8;  // 2953 at L, 2331 at M
        const int capacity = (c.data_codewords * 8 - 12 - 4 - 16) / 8;       // 2952, 2330
        ASSERT_EQ(capacity, byte_mode_capacity - 1);  // the header costs one whole byte here
        const int count = capacity / static_cast<int>(c.character.size());
        const std::string most = repeat(c.character, count);
        const std::string full = most + std::string(capacity - most.size(), 'a');

        unsigned char bitmap[QR_BITMAP_BYTES];
        const TextConversion fits = prepare_text(full, c.level);
        ASSERT_TRUE(fits.ok);
        ASSERT_EQ(fits.input.eci, QR_ECI_UTF8);
        EXPECT_EQ(encode_input(fits.input, c.level, 0, bitmap), 177);
        check_text(c.line, full, c.level);

        for (const std::string& over : {full + "a", most + std::string(c.character)}) {
            SCOPED_TRACE(testing::Message() << over.size() << " bytes");
            const TextConversion conversion = prepare_text(over, c.level);
            ASSERT_TRUE(conversion.ok);
            EXPECT_EQ(encode_input(conversion.input, c.level, 0, bitmap), -1);
            EXPECT_EQ(encode_input(conversion.input, c.level, 40, bitmap), -1);
        }
    }
}

}  // namespace
}  // namespace gridlet
