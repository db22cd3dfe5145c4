// Character classes, code values, the bit writer, segment costs and the
// writing of segment lists into the data bit stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "qr_internal.h"

namespace {

// The first `bits` bits of `stream` as a '0'/'1' string, in writing order.
std::string bit_string(const uint8_t *stream, int bits) {
    std::string text;
    for (int p = 0; p < bits; p++) {
        text += (stream[p / 8] >> (7 - p % 8)) & 1 ? '1' : '0';
    }
    return text;
}

std::string without_blanks(const char *text) {
    std::string result;
    for (const char *c = text; *c; c++) {
        if (*c != ' ') {
            result += *c;
        }
    }
    return result;
}

int32_t lengths[QR_MAX_SEGMENTS];
uint8_t modes[QR_MAX_SEGMENTS];
uint8_t stream[QR_MAX_DATA_CODEWORDS];

struct Segment {
    uint8_t mode;
    int length;
};

// Writes `segments` over `text` in `group` and returns the written bits;
// the writer's result lands in `result`.
std::string write(const std::string &text, const std::vector<Segment> &segments, int group,
                  int *result) {
    for (size_t j = 0; j < segments.size(); j++) {
        modes[j] = segments[j].mode;
        lengths[j] = segments[j].length;
    }
    qr_segment_count = static_cast<int32_t>(segments.size());
    *result = qr_write_segments(reinterpret_cast<const uint8_t *>(text.data()), group, lengths,
                                modes, stream);
    return qr_bit_count < 0 ? std::string() : bit_string(stream, qr_bit_count);
}

class BitStream : public ::testing::Test {
  protected:
    void SetUp() override {
        qr_no_kanji = 0;
        qr_eci = QR_ECI_NONE;
    }
    void TearDown() override {
        qr_eci = QR_ECI_NONE;
        qr_structured_append = -1;
    }
};

TEST_F(BitStream, SegmentsAreWrittenFieldByField) {
    struct Case {
        int line;
        std::string text;
        std::vector<Segment> segments;
        int group;
        const char *bits;
    };
    const Case cases[] = {
        {__LINE__, "01234567", {{QR_MODE_NUMERIC, 8}}, 0,
         "0001 0000001000 0000001100 0101011001 1000011"},
        {__LINE__, "AC-42", {{QR_MODE_ALNUM, 5}}, 0,
         "0010 000000101 00111001110 11100111001 000010"},
        {__LINE__, "\x93\x5F\xE4\xAA", {{QR_MODE_KANJI, 4}}, 0,
         "1000 00000010 0110110011111 1101010101010"},
        {__LINE__, "a1", {{QR_MODE_BYTE, 2}}, 0, "0100 00000010 01100001 00110001"},
        {__LINE__, "a1", {{QR_MODE_BYTE, 2}}, 2, "0100 0000000000000010 01100001 00110001"},
        {__LINE__, "123ABC", {{QR_MODE_ALNUM, 6}}, 0,
         "0010 000000110 00000101111 00010010001 00111111011"},
        // Segments lie back to back: the second starts where the first ended.
        {__LINE__, "12A", {{QR_MODE_NUMERIC, 2}, {QR_MODE_ALNUM, 1}}, 0,
         "0001 0000000010 0001100 0010 000000001 001010"},
        {__LINE__, "7", {{QR_MODE_NUMERIC, 1}}, 1, "0001 000000000001 0111"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        int result = -2;
        std::string expected = without_blanks(c.bits);
        EXPECT_EQ(write(c.text, c.segments, c.group, &result), expected);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(qr_bit_count, static_cast<int>(expected.size()));
    }
}

TEST_F(BitStream, EciHeaderComesBeforeTheFirstSegment) {
    qr_eci = QR_ECI_UTF8;
    int result = -2;
    EXPECT_EQ(write("a1", {{QR_MODE_BYTE, 2}}, 0, &result),
              without_blanks("0111 00011010 0100 00000010 01100001 00110001"));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(qr_bit_count, 40);
}

TEST_F(BitStream, StructuredAppendHeaderComesFirstAndIsCounted) {
    // Symbol 3 (position 2) of 5, parity 0x5A; then ECI 26, then the data.
    qr_structured_append = 2 << 12 | 4 << 8 | 0x5A;
    qr_eci = QR_ECI_UTF8;
    int result = -2;
    const std::string expected =
        without_blanks("0011 0010 0100 01011010 0111 00011010 0100 00000010 01100001 00110001");
    EXPECT_EQ(write("a1", {{QR_MODE_BYTE, 2}}, 0, &result), expected);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(qr_bit_count, 60);
    qr_segment_count = 1;
    EXPECT_EQ(qr_list_bits(0, lengths, modes), 60);
    // Past the fast writer's limit the field-by-field writer writes it too.
    qr_eci = QR_ECI_NONE;
    qr_structured_append = 15 << 12 | 15 << 8 | 0xFF;
    write(std::string(2954, 'a'), {{QR_MODE_BYTE, 2954}}, 2, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(bit_string(stream, 20), "00111111111111111111");
}

TEST_F(BitStream, WritingStartsFromACleanStream) {
    // Regression: a stream left over from a longer group must not show
    // through, since the writer only sets bits.
    int result = -2;
    write(std::string(300, '\xFF'), {{QR_MODE_BYTE, 300}}, 1, &result);
    EXPECT_EQ(write("0", {{QR_MODE_NUMERIC, 1}}, 0, &result),
              without_blanks("0001 0000000001 0000"));
    EXPECT_EQ(bit_string(stream, QR_MAX_BITS),
              without_blanks("0001 0000000001 0000") + std::string(QR_MAX_BITS - 18, '0'));
}

TEST_F(BitStream, StreamOfExactlyTheLimitIsCompleteOneMoreBitOverflows) {
    // 7089 digits in group 2: 4 + 14 + 2363 x 10 = 23648 bits exactly.
    std::string digits(7089, '5');
    int result = -2;
    write(digits, {{QR_MODE_NUMERIC, 7089}}, 2, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(qr_bit_count, QR_MAX_BITS);
    // Two segments ending exactly at the limit: 20 + 8 x 2947 + 18 + 34.
    write(std::string(2947, 'a') + std::string(10, '1'), {{QR_MODE_BYTE, 2947}, {QR_MODE_NUMERIC, 10}},
          2, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(qr_bit_count, QR_MAX_BITS);
    // One bit over: 20 + 8 x 2948 + 18 + 27 = 23649.
    write(std::string(2948, 'a') + std::string(8, '1'), {{QR_MODE_BYTE, 2948}, {QR_MODE_NUMERIC, 8}},
          2, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(qr_bit_count, -1);
    // The same bits with the ECI header in front: 12 more, so it overflows.
    qr_eci = 3;
    write(digits, {{QR_MODE_NUMERIC, 7089}}, 2, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(qr_bit_count, -1);
}

// The segment list as classification makes it, by the rule as it reads:
// a Kanji pair first (unless qr_no_kanji), else digit, else alphanumeric,
// else byte; one segment per run.
std::vector<Segment> plain_runs(const std::string &text) {
    std::vector<Segment> runs;
    const auto *bytes = reinterpret_cast<const uint8_t *>(text.data());
    const int n = (int)text.size();
    for (int i = 0; i < n; i++) {
        uint8_t mode = QR_MODE_BYTE;
        int size = 1;
        if (!qr_no_kanji && i < n - 1 && qr_is_kanji(bytes[i], bytes[i + 1])) {
            mode = QR_MODE_KANJI;
            size = 2;
        } else if (qr_is_numeric(bytes[i])) {
            mode = QR_MODE_NUMERIC;
        } else if (qr_is_alnum(bytes[i])) {
            mode = QR_MODE_ALNUM;
        }
        if (runs.empty() || runs.back().mode != mode) {
            runs.push_back({mode, 0});
        }
        runs.back().length += size;
        i += size - 1;
    }
    return runs;
}

// The stream of a segment list written field by field with qr_put_bits,
// by the rule as it reads; "" when it overflows.
std::string plain_stream(const std::string &text, const std::vector<Segment> &segments, int group) {
    static uint8_t buffer[QR_MAX_DATA_CODEWORDS];
    std::fill(buffer, buffer + QR_MAX_DATA_CODEWORDS, 0);
    const auto *bytes = reinterpret_cast<const uint8_t *>(text.data());
    int at = 0;
    if (qr_eci != QR_ECI_NONE) {
        at = qr_put_bits(at, 7, 4, buffer);
        at = qr_put_bits(at, (uint16_t)qr_eci, 8, buffer);
    }
    int offset = 0;
    for (const Segment &s : segments) {
        const uint8_t *p = bytes + offset;
        const int width = qr_count_bits[s.mode][group];
        at = qr_put_bits(at, (uint16_t)(1 << s.mode), 4, buffer);
        if (s.mode == QR_MODE_NUMERIC) {
            at = qr_put_bits(at, (uint16_t)s.length, width, buffer);
            for (int k = 0; k < s.length; k += 3) {
                int left = s.length - k < 3 ? s.length - k : 3;
                int value = 0;
                for (int d = 0; d < left; d++) {
                    value = value * 10 + (p[k + d] - '0');
                }
                at = qr_put_bits(at, (uint16_t)value, left == 3 ? 10 : left == 2 ? 7 : 4, buffer);
            }
        } else if (s.mode == QR_MODE_ALNUM) {
            at = qr_put_bits(at, (uint16_t)s.length, width, buffer);
            for (int k = 0; k < s.length; k += 2) {
                if (k + 1 < s.length) {
                    at = qr_put_bits(at, (uint16_t)(qr_alnum_value(p[k]) * 45 + qr_alnum_value(p[k + 1])),
                                     11, buffer);
                } else {
                    at = qr_put_bits(at, qr_alnum_value(p[k]), 6, buffer);
                }
            }
        } else if (s.mode == QR_MODE_BYTE) {
            at = qr_put_bits(at, (uint16_t)s.length, width, buffer);
            for (int k = 0; k < s.length; k++) {
                at = qr_put_bits(at, p[k], 8, buffer);
            }
        } else {
            at = qr_put_bits(at, (uint16_t)(s.length / 2), width, buffer);
            for (int k = 0; k < s.length; k += 2) {
                at = qr_put_bits(at, qr_kanji_value((uint16_t)(p[k] * 256 + p[k + 1])), 13, buffer);
            }
        }
        offset += s.length;
    }
    return at < 0 ? std::string() : bit_string(buffer, at);
}

TEST_F(BitStream, ClassifyingAndWritingEqualThePlainRulesOnRandomTexts) {
    // Random texts (fixed seed) over digits, alphanumerics, lower case,
    // Kanji lead bytes and any byte, in short runs, written as their runs
    // and as the merged list in every group, with and without an ECI header;
    // long ones reach the overflow.
    const std::string pieces[] = {"0123456789", "ABCXYZ $%*+-./:", "abcxyz", "\x81\x9f\xe0\xeb",
                                  "\x40\x7f\xfc\xff"};
    std::mt19937 random(9);
    for (int round = 0; round < 300; round++) {
        std::string text;
        const int length = round < 290 ? 1 + (int)(random() % 200) : 2900 + (int)(random() % 400);
        while ((int)text.size() < length) {
            const std::string &piece = pieces[random() % 5];
            for (int run = 1 + (int)(random() % 4); run > 0 && (int)text.size() < length; run--) {
                text += piece[random() % piece.size()];
            }
        }
        qr_no_kanji = round % 7 == 0;
        qr_eci = round % 5 == 0 ? 26 : QR_ECI_NONE;
        SCOPED_TRACE(testing::Message() << "round " << round << ", text " << text.size()
                                        << " bytes");
        const auto *bytes = reinterpret_cast<const uint8_t *>(text.data());
        std::vector<Segment> runs = plain_runs(text);
        qr_classify(bytes, (int)text.size(), lengths, modes);
        ASSERT_EQ(qr_segment_count, (int)runs.size());
        for (size_t j = 0; j < runs.size(); j++) {
            ASSERT_EQ(modes[j], runs[j].mode) << "segment " << j;
            ASSERT_EQ(lengths[j], runs[j].length) << "segment " << j;
        }
        for (int group = 0; group < 3; group++) {
            int result = -2;
            EXPECT_EQ(write(text, runs, group, &result), plain_stream(text, runs, group));
            qr_classify(bytes, (int)text.size(), lengths, modes);
            qr_merge_alnum(group, lengths, modes);
            qr_merge_bytes(group, lengths, modes);
            std::vector<Segment> merged;
            for (int j = 0; j < qr_segment_count; j++) {
                merged.push_back({modes[j], lengths[j]});
            }
            const std::string expected = plain_stream(text, merged, group);
            EXPECT_EQ(write(text, merged, group, &result), expected);
            EXPECT_EQ(result, expected.empty() ? 0 : 1);
            EXPECT_EQ(qr_list_bits(group, lengths, modes) <= QR_MAX_BITS, !expected.empty());
        }
    }
}

TEST(PutBits, LimitsAndStickyOverflow) {
    struct Case {
        int line;
        int position;
        uint16_t value;
        int count;
        int result;
    };
    const Case cases[] = {
        {__LINE__, -1, 0xFFFF, 16, -1},
        {__LINE__, -1, 0, 0, -1},
        {__LINE__, 23640, 0xAB, 8, 23648},
        {__LINE__, 23641, 0xAB, 8, -1},
        {__LINE__, 23648, 0, 0, 23648},
        {__LINE__, 23648, 1, 1, -1},
        {__LINE__, 5, 0, 9, 14},
        {__LINE__, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        static uint8_t buffer[QR_MAX_DATA_CODEWORDS];
        for (uint8_t &byte : buffer) {
            byte = 0;
        }
        EXPECT_EQ(qr_put_bits(c.position, c.value, c.count, buffer), c.result);
        int set_bits = 0;
        for (uint8_t byte : buffer) {
            set_bits += __builtin_popcount(byte);
        }
        // A refused write and a write of zeros set nothing.
        if (c.result == -1 || c.value == 0) {
            EXPECT_EQ(set_bits, 0);
        }
    }
}

TEST(PutBits, WritesTheLowBitsMostSignificantFirstAcrossBytes) {
    uint8_t buffer[4] = {0, 0, 0, 0};
    // Only the low 9 bits of 0xFF35 count: 1 0011 0101, from bit 6 on.
    EXPECT_EQ(qr_put_bits(6, 0xFF35, 9, buffer), 15);
    EXPECT_EQ(bit_string(buffer, 24), "000000100110101000000000");
    // Bits are only ever set, never cleared.
    EXPECT_EQ(qr_put_bits(0, 0, 8, buffer), 8);
    EXPECT_EQ(buffer[0], 0x02);
    EXPECT_EQ(qr_put_bits(0, 0x1, 1, buffer), 1);
    EXPECT_EQ(buffer[0], 0x82);
}

TEST(SegmentBits, CostsMatchWhatIsWritten) {
    struct Case {
        int line;
        uint8_t mode;
        int count;
        int group;
        int bits;
    };
    const Case cases[] = {
        {__LINE__, QR_MODE_NUMERIC, 8, 0, 41}, {__LINE__, QR_MODE_ALNUM, 5, 0, 41},
        {__LINE__, QR_MODE_BYTE, 17, 0, 148},  {__LINE__, QR_MODE_KANJI, 4, 0, 38},
        {__LINE__, QR_MODE_NUMERIC, 1, 2, 22}, {__LINE__, QR_MODE_NUMERIC, 1, 0, 18},
        {__LINE__, QR_MODE_NUMERIC, 2, 0, 21}, {__LINE__, QR_MODE_NUMERIC, 3, 0, 24},
        {__LINE__, QR_MODE_BYTE, 256, 0, 2060}, {__LINE__, QR_MODE_ALNUM, 1, 1, 21},
        {__LINE__, QR_MODE_BYTE, 1, 1, 28},    {__LINE__, QR_MODE_KANJI, 2, 2, 29},
        {__LINE__, QR_MODE_NUMERIC, 7089, 2, 23648},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(qr_segment_bits(c.mode, c.count, c.group), c.bits);
    }
}

TEST(CharacterClasses, KanjiPairs) {
    struct Case {
        int line;
        uint8_t first, second;
        int accepted;
    };
    const Case cases[] = {
        {__LINE__, 0x9F, 0xFC, 1}, {__LINE__, 0xEB, 0xBF, 1}, {__LINE__, 0x81, 0x40, 1},
        {__LINE__, 0x81, 0x7F, 1}, {__LINE__, 0x81, 0xFF, 1}, {__LINE__, 0xE0, 0x40, 1},
        {__LINE__, 0x9F, 0xFD, 0}, {__LINE__, 0xEB, 0xC0, 0}, {__LINE__, 0x81, 0x3F, 0},
        {__LINE__, 0x80, 0x40, 0}, {__LINE__, 0xA0, 0x40, 0}, {__LINE__, 0xEC, 0x40, 0},
        {__LINE__, 0xDF, 0x80, 0}, {__LINE__, 0x9E, 0xFF, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(qr_is_kanji(c.first, c.second), c.accepted);
        // The exported test is the same one.
        EXPECT_EQ(qr_is_kanji_pair(c.first, c.second), c.accepted);
    }
    // Values beyond a byte are no pair, even where their low byte is one.
    EXPECT_EQ(qr_is_kanji_pair(0x181, 0x40), 0);
    EXPECT_EQ(qr_is_kanji_pair(0x81, 0x140), 0);
    EXPECT_EQ(qr_is_kanji_pair(-1, 0x40), 0);
}

TEST(CharacterClasses, KanjiValues) {
    struct Case {
        int line;
        uint16_t code;
        uint16_t value;
    };
    const Case cases[] = {
        {__LINE__, 0x8140, 0},    {__LINE__, 0x9FFC, 5948}, {__LINE__, 0xE040, 5952},
        {__LINE__, 0xEBBF, 8191}, {__LINE__, 0x935F, 3487}, {__LINE__, 0xE4AA, 6826},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(qr_kanji_value(c.code), c.value);
    }
    // Every accepted pair fits the 13 bits of a Kanji character.
    for (int code = 0; code <= 0xFFFF; code++) {
        if (qr_is_kanji(static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code & 0xFF))) {
            ASSERT_LE(qr_kanji_value(static_cast<uint16_t>(code)), 8191) << std::hex << code;
        }
    }
}

TEST(CharacterClasses, NumericAndAlphanumericSets) {
    const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    int numeric = 0;
    int alnum = 0;
    for (int c = 0; c < 256; c++) {
        uint8_t byte = static_cast<uint8_t>(c);
        size_t index = alphabet.find(static_cast<char>(c));
        SCOPED_TRACE(c);
        EXPECT_EQ(qr_is_alnum(byte), index != std::string::npos ? 1 : 0);
        EXPECT_EQ(qr_is_numeric(byte), c >= '0' && c <= '9' ? 1 : 0);
        // Members get their index in the set; everything else gets 44.
        EXPECT_EQ(qr_alnum_value(byte), index != std::string::npos ? index : 44u);
        numeric += qr_is_numeric(byte);
        alnum += qr_is_alnum(byte);
    }
    EXPECT_EQ(numeric, 10);
    EXPECT_EQ(alnum, 45);
    EXPECT_EQ(qr_is_alnum('a'), 0);
    EXPECT_EQ(qr_is_alnum(','), 0);
    EXPECT_EQ(qr_alnum_value(':'), 44);
    EXPECT_EQ(qr_alnum_value('a'), 44);
}

}  // namespace
