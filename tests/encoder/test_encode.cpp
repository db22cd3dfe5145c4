// The whole pipeline through qr_encode: lengths, version acceptance,
// terminator and pad codewords, packing, argument checks and options. The
// codewords are read back from the finished bitmap, so what is checked is
// what the symbol holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "encoder_test_helpers.h"
#include "qr_internal.h"

namespace {

uint8_t bitmap[QR_BITMAP_BYTES];
uint8_t functions[QR_MATRIX_BYTES];

int module_at(const uint8_t *bits, int w, int x, int y) {
    int n = y * w + x;
    return (bits[n / 8] >> (7 - n % 8)) & 1;
}

using encoder_test::mask_condition;

// The codeword sequence read from the bitmap of the last successful call:
// data modules in walk order (column pairs from the right, column 6 left
// out, alternately up and down), unmasked with qr_last_mask().
std::vector<uint8_t> read_codewords(const uint8_t *bits) {
    const int w = qr_width;
    for (uint8_t &byte : functions) {
        byte = 0;
    }
    qr_set_function_patterns(functions);
    std::vector<uint8_t> codewords(qr_version_table[qr_version].total_codewords, 0);
    size_t bit = 0;
    int pair = 0;
    for (int right = w - 1; right > 0; right -= 2, pair++) {
        if (right == 6) {
            right = 5;
        }
        for (int step = 0; step < w; step++) {
            int y = pair % 2 == 0 ? w - 1 - step : step;
            for (int x = right; x >= right - 1; x--) {
                if (functions[QR_MAX_MODULES * x + y] & QR_CELL_FUNCTION) {
                    continue;
                }
                if (bit < 8 * codewords.size()) {
                    int value = module_at(bits, w, x, y) ^ mask_condition(qr_last_mask(), y, x);
                    codewords[bit / 8] |= (uint8_t)(value << (7 - bit % 8));
                }
                bit++;
            }
        }
    }
    return codewords;
}

using encoder_test::hex_bytes;

int nonzero_bytes(const uint8_t *bits, int from) {
    int count = 0;
    for (int i = from; i < QR_BITMAP_BYTES; i++) {
        count += bits[i] != 0;
    }
    return count;
}

// Fills the bitmap with 0xFF first, so that a missing clear shows.
int encode(int level, int version, const std::string &text, int length) {
    for (uint8_t &byte : bitmap) {
        byte = 0xFF;
    }
    return qr_encode(level, version, text.c_str(), length, bitmap);
}

TEST(Encode, DataCodewordsOfTheDigitsAtOneM) {
    ASSERT_EQ(encode(QR_LEVEL_M, 0, "01234567", 0), 21);
    EXPECT_EQ(read_codewords(bitmap),
              hex_bytes("10 20 0C 56 61 80 EC 11 EC 11 EC 11 EC 11 EC 11"
                        "A5 24 D4 C1 ED 36 C7 87 2C 55"));
}

TEST(Encode, TerminatorAndPadCodewords) {
    // All single-block symbols, so the data codewords lead the sequence.
    struct Case {
        int line, level, version;
        std::string text;
        int width;
        int data_count;
        std::vector<uint8_t> head;  // the first codewords
        std::vector<uint8_t> tail;  // the last data codewords
    };
    const std::string digits = std::string("012345678901234567890123456789012345678") + "99";
    const Case cases[] = {
        // 151 bits: one terminator bit, no pads; "99" is 1100011 in 7 bits.
        {__LINE__, QR_LEVEL_L, 0, digits, 21, 19, {0x10, 0xA4}, {0xC6}},
        // 148 bits of bytes: a 4-bit terminator fills the 19 codewords; 'z' is 0x7A.
        {__LINE__, QR_LEVEL_L, 0, "abcdefghijklmnopz", 21, 19, {0x41, 0x16}, {0xA0}},
        // One letter at version 5: 23 bits, then 105 pads from 0xEC.
        {__LINE__, QR_LEVEL_L, 5, "A", 37, 108, {0x20, 0x09, 0x40, 0xEC, 0x11, 0xEC}, {0xEC, 0x11, 0xEC}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": " << c.text);
        ASSERT_EQ(encode(c.level, c.version, c.text, 0), c.width);
        ASSERT_EQ(qr_version_table[qr_version].data_codewords[c.level], c.data_count);
        std::vector<uint8_t> codewords = read_codewords(bitmap);
        EXPECT_EQ(std::vector<uint8_t>(codewords.begin(), codewords.begin() + c.head.size()), c.head);
        EXPECT_EQ(std::vector<uint8_t>(codewords.begin() + c.data_count - c.tail.size(),
                                       codewords.begin() + c.data_count),
                  c.tail);
    }
    // "A" at 5-L: exactly the 105 codewords from index 3 are pads.
    ASSERT_EQ(encode(QR_LEVEL_L, 5, "A", 0), 37);
    std::vector<uint8_t> codewords = read_codewords(bitmap);
    for (int i = 3; i < 108; i++) {
        EXPECT_EQ(codewords[i], i % 2 == 1 ? 0xEC : 0x11) << "codeword " << i;
    }
}

TEST(Encode, VersionAcceptance) {
    struct Case {
        int line, level, version;
        std::string text;
        int width;
    };
    const Case cases[] = {
        {__LINE__, QR_LEVEL_L, 0, "abcdefghijklmnopq", 21},   // 17 letters fit 1-L
        {__LINE__, QR_LEVEL_L, 0, "abcdefghijklmnopqr", 25},  // 18 need version 2
        {__LINE__, QR_LEVEL_L, 1, "abcdefghijklmnopqr", -1},  // never enlarged
        {__LINE__, QR_LEVEL_L, 2, "abcdefghijklmnopqr", 25},
        {__LINE__, QR_LEVEL_L, 9, "abcdefghijklmnopqr", 53},  // a larger one is made
        {__LINE__, QR_LEVEL_H, 40, "x", 177},
        {__LINE__, QR_LEVEL_M, 0, "", -1},                    // empty text
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": " << c.text);
        EXPECT_EQ(encode(c.level, c.version, c.text, 0), c.width);
        if (c.width < 0) {
            EXPECT_EQ(nonzero_bytes(bitmap, 0), 0);
        }
    }
}

TEST(Encode, LengthSelectsTheBytes) {
    uint8_t expected[QR_BITMAP_BYTES];
    ASSERT_EQ(encode(QR_LEVEL_M, 0, "ABC", 0), 21);
    std::copy(bitmap, bitmap + QR_BITMAP_BYTES, expected);
    ASSERT_EQ(encode(QR_LEVEL_M, 0, "ABCDEF", 3), 21);
    EXPECT_TRUE(std::equal(bitmap, bitmap + QR_BITMAP_BYTES, expected)) << "length 3";

    ASSERT_EQ(encode(QR_LEVEL_M, 0, "ABCDEF", 0), 21);
    std::copy(bitmap, bitmap + QR_BITMAP_BYTES, expected);
    ASSERT_EQ(encode(QR_LEVEL_M, 0, "ABCDEF", -5), 21);
    EXPECT_TRUE(std::equal(bitmap, bitmap + QR_BITMAP_BYTES, expected)) << "length -5";
    ASSERT_EQ(encode(QR_LEVEL_M, 0, "ABC", 0), 21);
    EXPECT_FALSE(std::equal(bitmap, bitmap + QR_BITMAP_BYTES, expected)) << "three bytes differ";

    // With an explicit length a zero byte is data like any other: 3 bytes.
    const char with_zero[] = {'a', 0, 'b'};
    for (uint8_t &byte : bitmap) {
        byte = 0xFF;
    }
    ASSERT_EQ(qr_encode(QR_LEVEL_M, 0, with_zero, 3, bitmap), 21);
    std::vector<uint8_t> codewords = read_codewords(bitmap);
    // Byte mode, count 3, then 'a' 00 'b': 0100 00000011 01100001 00000000 01100010.
    EXPECT_EQ(std::vector<uint8_t>(codewords.begin(), codewords.begin() + 5),
              hex_bytes("40 36 10 06 20"));
}

TEST(Encode, PackingRowByRowFromTheMostSignificantBit) {
    // Version 1: 441 bits in bytes 0 to 55, only the top bit of byte 55.
    ASSERT_EQ(encode(QR_LEVEL_M, 0, "01234567", 0), 21);
    EXPECT_EQ(bitmap[55] & 0x7F, 0);
    EXPECT_EQ(nonzero_bytes(bitmap, 56), 0);
    // The top-left finder's first row is seven dark modules then the separator.
    EXPECT_EQ(bitmap[0], 0xFE);

    // Version 40: 31329 bits, the bottom-right module in the top bit of
    // byte 3916. It holds the first codeword's top bit under the mask.
    ASSERT_EQ(encode(QR_LEVEL_L, 40, "A", 0), 177);
    EXPECT_EQ(bitmap[3916] & 0x7F, 0);
    std::vector<uint8_t> codewords = read_codewords(bitmap);
    EXPECT_EQ(codewords[0], 0x20);  // 0010, then the 13-bit count of group 2
    int expected = (codewords[0] >> 7) ^ mask_condition(qr_last_mask(), 176, 176);
    EXPECT_EQ(bitmap[3916] >> 7, expected);

    // The dark module (8, w - 8) is bit (w - 8) * w + 9, counted from 1.
    for (int version : {1, 7, 40}) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        int w = encode(QR_LEVEL_Q, version, "1", 0);
        ASSERT_EQ(w, 4 * version + 17);
        unsigned n = (unsigned)((w - 8) * w + 9) - 1;
        EXPECT_EQ((bitmap[n / 8] >> (7 - n % 8)) & 1, 1);
        // Beside it, (7, w - 8) is the bottom-left finder's light separator.
        EXPECT_EQ(module_at(bitmap, w, 7, w - 8), 0);
    }
}

TEST(Encode, FastPackingEqualsBitByBitPackingAtEveryWidth) {
    // qr_pack_bitmap against qr_set_output_bit over every module, column by
    // column, for random finished matrices of every width.
    std::mt19937 random(2026);
    static uint8_t matrix[QR_MATRIX_BYTES];
    std::vector<uint8_t> expected(QR_BITMAP_BYTES), packed(QR_BITMAP_BYTES);
    for (int version = 1; version <= 40; version++) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        qr_width = 4 * version + 17;
        const int w = qr_width;
        for (uint8_t &byte : matrix) {
            byte = 0;
        }
        for (int x = 0; x < w; x++) {
            for (int y = 0; y < w; y++) {
                matrix[QR_MAX_MODULES * x + y] = (uint8_t)(random() % 2);
            }
        }
        std::fill(expected.begin(), expected.end(), 0);
        for (int x = 0; x < w; x++) {
            for (int y = 0; y < w; y++) {
                qr_set_output_bit((uint32_t)(y * w + x + 1), matrix[QR_MAX_MODULES * x + y] != 0,
                                  expected.data());
            }
        }
        std::fill(packed.begin(), packed.end(), 0);
        qr_pack_bitmap(matrix, packed.data());
        EXPECT_EQ(encoder_test::hex_text(packed.data(), QR_BITMAP_BYTES),
                  encoder_test::hex_text(expected.data(), QR_BITMAP_BYTES));
    }
}

TEST(Encode, ArgumentsOutOfRangeAreRefused) {
    struct Case {
        int line, level, version;
        bool null_text;
        int no_kanji, eci;
    };
    const Case cases[] = {
        {__LINE__, -1, 0, false, 0, QR_ECI_NONE}, {__LINE__, 4, 0, false, 0, QR_ECI_NONE},
        {__LINE__, 0, -1, false, 0, QR_ECI_NONE}, {__LINE__, 0, 41, false, 0, QR_ECI_NONE},
        {__LINE__, 0, 0, true, 0, QR_ECI_NONE},   {__LINE__, 0, 0, false, 0, 128},
        {__LINE__, 0, 0, false, 0, -2},           {__LINE__, 0, 0, false, 1, 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line);
        for (uint8_t &byte : bitmap) {
            byte = 0xFF;
        }
        EXPECT_EQ(qr_encode_with_options(c.level, c.version, c.null_text ? nullptr : "HELLO", 0,
                                         c.no_kanji, c.eci, bitmap),
                  -1);
        EXPECT_EQ(nonzero_bytes(bitmap, 0), 0);
        if (c.eci == QR_ECI_NONE && c.no_kanji == 0) {
            for (uint8_t &byte : bitmap) {
                byte = 0xFF;
            }
            EXPECT_EQ(qr_encode(c.level, c.version, c.null_text ? nullptr : "HELLO", 0, bitmap), -1);
            EXPECT_EQ(nonzero_bytes(bitmap, 0), 0);
        }
    }
    // A null bitmap is refused without a write.
    EXPECT_EQ(qr_encode(QR_LEVEL_M, 0, "HELLO", 0, nullptr), -1);
    EXPECT_EQ(qr_encode_with_options(QR_LEVEL_M, 0, "HELLO", 0, 0, QR_ECI_NONE, nullptr), -1);
    // A text longer than any symbol holds is refused.
    std::string long_text(QR_MAX_INPUT_BYTES + 1, '7');
    EXPECT_EQ(encode(QR_LEVEL_L, 0, long_text, 0), -1);
    EXPECT_EQ(nonzero_bytes(bitmap, 0), 0);
    EXPECT_EQ(encode(QR_LEVEL_L, 0, long_text.substr(1), 0), 177);  // 7089 digits fit 40-L
}

TEST(Encode, OptionsReachTheStreamAndDoNotOutliveTheCall) {
    // ECI 26 writes 0111 and the designator 00011010 before the data.
    ASSERT_EQ(qr_encode_with_options(QR_LEVEL_M, 0, "AB", 0, 0, QR_ECI_UTF8, bitmap), 21);
    std::vector<uint8_t> codewords = read_codewords(bitmap);
    EXPECT_EQ(codewords[0], 0x71);
    EXPECT_EQ(codewords[1] >> 4, 0xA);
    // Regression: qr_encode after an ECI call must not write the ECI header again.
    ASSERT_EQ(qr_encode(QR_LEVEL_M, 0, "AB", 0, bitmap), 21);
    codewords = read_codewords(bitmap);
    EXPECT_EQ(codewords[0] >> 4, 0x2);  // alphanumeric mode

    // A Shift JIS pair is Kanji (1000) unless no_kanji keeps it bytes (0100).
    const char pair[] = "\x93\xfa";
    ASSERT_EQ(qr_encode_with_options(QR_LEVEL_M, 0, pair, 0, 1, QR_ECI_NONE, bitmap), 21);
    EXPECT_EQ(read_codewords(bitmap)[0] >> 4, 0x4);
    ASSERT_EQ(qr_encode(QR_LEVEL_M, 0, pair, 0, bitmap), 21);
    EXPECT_EQ(read_codewords(bitmap)[0] >> 4, 0x8);
}

TEST(Encode, StructuredAppendPartBeginsWithItsHeader) {
    // Symbol 2 (position 1) of 3, parity 0x21: 0011 0001 0010 00100001,
    // then alphanumeric mode (0010) for "AB".
    ASSERT_EQ(qr_encode_part(QR_LEVEL_M, 0, "AB", 0, 0, QR_ECI_NONE, 0, 1, 3, 0x21, bitmap), 21);
    std::vector<uint8_t> codewords = read_codewords(bitmap);
    EXPECT_EQ(codewords[0], 0x31);
    EXPECT_EQ(codewords[1], 0x22);
    EXPECT_EQ(codewords[2] >> 4, 0x1);
    EXPECT_EQ(codewords[2] & 0xF, 0x2);
    // With ECI 26 and the smallest segmentation the header still comes first.
    ASSERT_EQ(qr_encode_part(QR_LEVEL_M, 0, "AB", 0, 0, QR_ECI_UTF8, 1, 15, 16, 0xFF, bitmap), 21);
    codewords = read_codewords(bitmap);
    EXPECT_EQ(codewords[0], 0x3F);
    EXPECT_EQ(codewords[1], 0xFF);
    EXPECT_EQ(codewords[2], 0xF7);
    // Regression: the header belongs to the call that asked for it.
    ASSERT_EQ(qr_encode(QR_LEVEL_M, 0, "AB", 0, bitmap), 21);
    EXPECT_EQ(read_codewords(bitmap)[0] >> 4, 0x2);
    ASSERT_EQ(qr_measure(QR_LEVEL_L, 0, std::string(17, 'a').c_str(), 0, 0, QR_ECI_NONE), 21);
}

TEST(Encode, StructuredAppendHeaderCountsInTheVersionSearch) {
    // Version 1-L holds 152 data bits: 17 bytes take 12 + 136 = 148 alone,
    // so with the 20-bit header 15 bytes (152) fit and 16 need version 2.
    struct Case {
        int line;
        int bytes;
        int version;
        int width;
    };
    const Case cases[] = {
        {__LINE__, 15, 0, 21},
        {__LINE__, 16, 0, 25},
        {__LINE__, 16, 1, -1},
        {__LINE__, 16, 2, 25},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const std::string text(c.bytes, 'a');
        EXPECT_EQ(qr_measure_part(QR_LEVEL_L, c.version, text.c_str(), 0, 0, QR_ECI_NONE, 0), c.width);
        EXPECT_EQ(qr_measure_part(QR_LEVEL_L, c.version, text.c_str(), 0, 0, QR_ECI_NONE, 1), c.width);
        EXPECT_EQ(qr_encode_part(QR_LEVEL_L, c.version, text.c_str(), 0, 0, QR_ECI_NONE, 0, 0, 2, 0, bitmap),
                  c.width);
    }
}

TEST(Encode, StructuredAppendArgumentsOutOfRangeAreRefused) {
    struct Case {
        int line;
        int position;
        int count;
        int parity;
    };
    const Case cases[] = {
        {__LINE__, 0, 1, 0},  {__LINE__, 0, 17, 0}, {__LINE__, 2, 2, 0},
        {__LINE__, -1, 2, 0}, {__LINE__, 0, 2, 256}, {__LINE__, 0, 2, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        std::fill(std::begin(bitmap), std::end(bitmap), 0xFF);
        EXPECT_EQ(qr_encode_part(QR_LEVEL_M, 0, "AB", 0, 0, QR_ECI_NONE, 0, c.position, c.count, c.parity, bitmap),
                  -1);
        EXPECT_EQ(nonzero_bytes(bitmap, 0), 0);
    }
    EXPECT_EQ(qr_encode_part(QR_LEVEL_M, 0, "AB", 0, 0, 128, 0, 0, 2, 0, bitmap), -1);
    EXPECT_EQ(qr_encode_part(QR_LEVEL_M, 0, "AB", 0, 0, QR_ECI_NONE, 0, 0, 2, 0, nullptr), -1);
}

TEST(Encode, LastMaskIsTheMaskOfTheSymbol) {
    ASSERT_EQ(encode(QR_LEVEL_M, 0, "01234567", 0), 21);
    EXPECT_EQ(qr_last_mask(), 2);
    // The format word's mask bits in the symbol agree (first copy, row 8,
    // columns 2 to 4 hold bits 12 to 10 before the 0x5412 XOR).
    int bits = 0;
    for (int x = 2; x <= 4; x++) {
        bits = bits << 1 | module_at(bitmap, 21, x, 8);
    }
    EXPECT_EQ(bits ^ ((0x5412 >> 10) & 7), 2);
}

}  // namespace

namespace {

// qr_measure must give the width that the encoding itself gives, for every
// way the search and the acceptance can end, and leave the last symbol's
// mask alone.
TEST(Encode, MeasureAgreesWithTheEncoding) {
    struct Case {
        int line, level, version;
        std::string text;
        int no_kanji, eci;
    };
    const std::string kanji = "\x93\x5f\xe4\xaa";
    const Case cases[] = {
        {__LINE__, QR_LEVEL_M, 0, "01234567", 0, QR_ECI_NONE},
        {__LINE__, QR_LEVEL_L, 0, std::string(17, 'a'), 0, QR_ECI_NONE},   // 19 codewords exactly
        {__LINE__, QR_LEVEL_L, 0, std::string(18, 'a'), 0, QR_ECI_NONE},   // needs version 2
        {__LINE__, QR_LEVEL_L, 1, std::string(18, 'a'), 0, QR_ECI_NONE},   // too small: -1
        {__LINE__, QR_LEVEL_L, 5, "A", 0, QR_ECI_NONE},                    // larger one used
        {__LINE__, QR_LEVEL_M, 0, std::string(180, 'a'), 0, QR_ECI_NONE},  // 9
        {__LINE__, QR_LEVEL_M, 0, std::string(180, 'a'), 0, QR_ECI_UTF8},  // header: 10
        {__LINE__, QR_LEVEL_H, 0, kanji, 0, QR_ECI_NONE},
        {__LINE__, QR_LEVEL_H, 0, kanji, 1, QR_ECI_NONE},
        {__LINE__, QR_LEVEL_L, 0, std::string(QR_MAX_INPUT_BYTES, '7'), 0, QR_ECI_NONE},
        {__LINE__, QR_LEVEL_L, 0, std::string(QR_MAX_INPUT_BYTES + 1, '7'), 0, QR_ECI_NONE},
        {__LINE__, QR_LEVEL_Q, 0, "", 0, QR_ECI_NONE},                     // empty: -1
        {__LINE__, 4, 0, "A", 0, QR_ECI_NONE},                             // bad level
        {__LINE__, QR_LEVEL_M, 0, "A", 0, 128},                            // bad designator
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line);
        int length = static_cast<int>(c.text.size());
        int encoded = qr_encode_with_options(c.level, c.version, c.text.data(), length,
                                             c.no_kanji, c.eci, bitmap);
        int mask = qr_last_mask();
        EXPECT_EQ(qr_measure(c.level, c.version, c.text.data(), length, c.no_kanji, c.eci),
                  encoded);
        EXPECT_EQ(qr_last_mask(), mask);
    }
    EXPECT_EQ(qr_measure(QR_LEVEL_M, 0, nullptr, 1, 0, QR_ECI_NONE), -1);
}

// The segments that a single-block symbol of versions 1 to 9 holds, read
// from its data codewords: each mode indicator, its count, its data bits
// skipped, up to the terminator. Lengths in bytes of the text, as
// qr_last_segments gives them (a Kanji character is two).
std::vector<std::pair<int, int>> segments_in_symbol(const std::vector<uint8_t> &codewords) {
    size_t at = 0;
    auto take = [&](int count) {
        int value = 0;
        for (int i = 0; i < count; i++, at++) {
            value = value << 1 | ((codewords[at / 8] >> (7 - at % 8)) & 1);
        }
        return value;
    };
    std::vector<std::pair<int, int>> segments;
    for (;;) {
        const int indicator = take(4);
        const int mode = indicator == 1 ? QR_SEGMENT_NUMERIC : indicator == 2 ? QR_SEGMENT_ALNUM
                       : indicator == 4 ? QR_SEGMENT_BYTE : indicator == 8 ? QR_SEGMENT_KANJI : -1;
        if (mode < 0) {
            return segments;
        }
        static const int count_bits[4] = {10, 9, 8, 8};  // versions 1 to 9
        const int count = take(count_bits[mode]);
        const int data_bits = mode == QR_SEGMENT_NUMERIC ? count / 3 * 10 + (count % 3 == 2 ? 7 : count % 3 == 1 ? 4 : 0)
                            : mode == QR_SEGMENT_ALNUM ? count / 2 * 11 + count % 2 * 6
                            : mode == QR_SEGMENT_BYTE ? 8 * count : 13 * count;
        take(data_bits);
        segments.push_back({mode, mode == QR_SEGMENT_KANJI ? 2 * count : count});
    }
}

std::vector<std::pair<int, int>> last_segments() {
    int modes[64], lengths[64];
    const int count = qr_last_segments(modes, lengths, 64);
    std::vector<std::pair<int, int>> segments;
    for (int i = 0; i < count && i < 64; i++) {
        segments.push_back({modes[i], lengths[i]});
    }
    return segments;
}

TEST(Encode, LastSegmentsAreTheSegmentsInTheSymbol) {
    const struct {
        int line;
        std::string text;
        std::vector<std::pair<int, int>> segments;
    } cases[] = {
        {__LINE__, "01234567", {{QR_SEGMENT_NUMERIC, 8}}},
        {__LINE__, "HELLO WORLD 0123456789012345678901234567890123456789",
         {{QR_SEGMENT_ALNUM, 12}, {QR_SEGMENT_NUMERIC, 40}}},
        {__LINE__, "https://example.com/a?b=1", {{QR_SEGMENT_BYTE, 25}}},
        {__LINE__, "\x93\xfa\x96\x7b\x8c\xea", {{QR_SEGMENT_KANJI, 6}}},
        {__LINE__, "abc\x93\xfa\x96\x7b\x8c\xea\x93\xfa\x96\x7b\x8c\xea" "0123456789012345678901234",
         {{QR_SEGMENT_BYTE, 3}, {QR_SEGMENT_KANJI, 12}, {QR_SEGMENT_NUMERIC, 25}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        ASSERT_GT(encode(QR_LEVEL_L, 0, c.text, 0), 0);
        ASSERT_LE(qr_version, 9);  // one block at level L
        EXPECT_EQ(last_segments(), c.segments);
        EXPECT_EQ(segments_in_symbol(read_codewords(bitmap)), c.segments);
    }
    // The smallest segmentation keeps this text in one alphanumeric segment,
    // which version 1-H holds where the default's numeric run in the middle
    // does not fit, and the list follows.
    ASSERT_EQ(qr_encode_smallest(QR_LEVEL_H, 1, "A1111111B", 0, 0, QR_ECI_NONE, bitmap), 21);
    const std::vector<std::pair<int, int>> one_alphanumeric = {{QR_SEGMENT_ALNUM, 9}};
    EXPECT_EQ(last_segments(), one_alphanumeric);
    EXPECT_EQ(segments_in_symbol(read_codewords(bitmap)), one_alphanumeric);
}

TEST(Encode, LastSegmentsKeepTheLastSymbolsList) {
    ASSERT_GT(encode(QR_LEVEL_M, 0, "HELLO WORLD 0123456789012345678901234567890123456789", 0), 0);
    const std::vector<std::pair<int, int>> made = last_segments();
    ASSERT_EQ(made.size(), 2u);
    // A failed encoding, a measurement and another thread's encoding leave it.
    EXPECT_EQ(encode(QR_LEVEL_H, 1, std::string(100, 'a'), 0), -1);
    EXPECT_GT(qr_measure(QR_LEVEL_M, 0, "abc", 0, 0, QR_ECI_NONE), 0);
    std::thread other([] { qr_encode(QR_LEVEL_M, 0, "abc", 0, bitmap); });
    other.join();
    EXPECT_EQ(last_segments(), made);
    // At most `capacity` entries are written; the count is the whole list's.
    int modes[2] = {-7, -7}, lengths[2] = {-7, -7};
    EXPECT_EQ(qr_last_segments(modes, lengths, 1), 2);
    EXPECT_EQ(modes[0], QR_SEGMENT_ALNUM);
    EXPECT_EQ(lengths[0], 12);
    EXPECT_EQ(modes[1], -7);
    EXPECT_EQ(lengths[1], -7);
    EXPECT_EQ(qr_last_segments(nullptr, nullptr, 0), 2);
}

TEST(Encode, LastSegmentsCoverTheWholeTextAtAnySize) {
    // The longest text a symbol holds is one segment of every byte.
    const std::string digits(QR_MAX_INPUT_BYTES, '7');
    ASSERT_EQ(encode(QR_LEVEL_L, 0, digits, 0), 177);
    EXPECT_EQ(last_segments(), (std::vector<std::pair<int, int>>{{QR_SEGMENT_NUMERIC, QR_MAX_INPUT_BYTES}}));
    // Runs of digits, capitals and other bytes, cut wherever they change:
    // the lengths add up to the text in every case.
    unsigned seed = 12345;
    for (int round = 0; round < 20; round++) {
        std::string text;
        while (text.size() < 1500) {
            seed = seed * 1103515245u + 12345u;
            const char *alphabet = (seed >> 16) % 3 == 0 ? "0123456789" : (seed >> 16) % 3 == 1 ? "ABCXYZ" : "abc~";
            const size_t run = 1 + (seed >> 20) % 12;
            for (size_t i = 0; i < run; i++) {
                text += alphabet[(seed >> (i % 8)) % std::char_traits<char>::length(alphabet)];
            }
        }
        SCOPED_TRACE("text " + text);
        ASSERT_GT(encode(QR_LEVEL_M, 0, text, 0), 0);
        int modes[QR_MAX_INPUT_BYTES], lengths[QR_MAX_INPUT_BYTES];
        const int count = qr_last_segments(modes, lengths, QR_MAX_INPUT_BYTES);
        ASSERT_GT(count, 1);
        int total = 0;
        for (int i = 0; i < count; i++) {
            EXPECT_TRUE(modes[i] >= QR_SEGMENT_NUMERIC && modes[i] <= QR_SEGMENT_KANJI);
            EXPECT_GT(lengths[i], 0);
            EXPECT_TRUE(i == 0 || modes[i] != modes[i - 1]) << "segment " << i;
            total += lengths[i];
        }
        EXPECT_EQ(total, static_cast<int>(text.size()));
    }
}

}  // namespace
