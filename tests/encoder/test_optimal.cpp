// The smallest segmentation against an exhaustive search: for short texts,
// every way to cut the text into segments of every mode its characters
// allow is tried, and the encoder's segmentation must reach the fewest bits
// in every version group, write exactly that many, and give the smallest
// version those bits fit, ECI header included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "encoder_test_helpers.h"
#include "qr_internal.h"

namespace {

using encoder_test::hex_text;

// Character count indicator widths by mode and version group (ISO/IEC
// 18004, Table 3), kept apart from the encoder's table.
constexpr int kCountBits[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};

// Data codewords of versions 1 to 9 at levels L, M, Q, H (ISO/IEC 18004,
// Table 7); row 0 unused.
constexpr int kDataCodewords[10][4] = {
    {0, 0, 0, 0},       {19, 16, 13, 9},    {34, 28, 22, 16},
    {55, 44, 34, 26},   {80, 64, 48, 36},   {108, 86, 62, 46},
    {136, 108, 76, 60}, {156, 124, 88, 66}, {194, 154, 110, 86},
    {232, 182, 132, 100},
};

// Bits of one segment of `mode` over `bytes` bytes of text in `group`.
int segment_bits(int mode, int bytes, int group) {
    const int header = 4 + kCountBits[mode][group];
    switch (mode) {
        case QR_MODE_NUMERIC: return header + 10 * (bytes / 3) + (bytes % 3 == 2 ? 7 : bytes % 3 == 1 ? 4 : 0);
        case QR_MODE_ALNUM: return header + 11 * (bytes / 2) + 6 * (bytes % 2);
        case QR_MODE_BYTE: return header + 8 * bytes;
        default: return header + 13 * (bytes / 2);
    }
}

// Whether text[begin, end) can be one segment of `mode`.
bool segment_fits(const std::string& text, size_t begin, size_t end, int mode, bool kanji) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    switch (mode) {
        case QR_MODE_NUMERIC:
        case QR_MODE_ALNUM:
            for (size_t i = begin; i < end; i++) {
                if (!(mode == QR_MODE_NUMERIC ? qr_is_numeric(byte(i)) : qr_is_alnum(byte(i)))) return false;
            }
            return true;
        case QR_MODE_BYTE: return true;
        default:
            if (!kanji || (end - begin) % 2 != 0) return false;
            for (size_t i = begin; i < end; i += 2) {
                if (!qr_is_kanji(byte(i), byte(i + 1))) return false;
            }
            return true;
    }
}

// The fewest bits of text[begin, end of text) over every way to cut it into
// segments and every mode each segment allows: plain enumeration.
int fewest_bits(const std::string& text, size_t begin, int group, bool kanji) {
    if (begin == text.size()) return 0;
    int best = 1 << 30;
    for (size_t end = begin + 1; end <= text.size(); end++) {
        for (int mode = 0; mode < 4; mode++) {
            if (segment_fits(text, begin, end, mode, kanji)) {
                const int bits = segment_bits(mode, static_cast<int>(end - begin), group) +
                                 fewest_bits(text, end, group, kanji);
                best = std::min(best, bits);
            }
        }
    }
    return best;
}

const char* const kShortTexts[] = {
    "A1111111B",            // one alphanumeric segment beats A N B
    "123ABC", "A1B", "aA00", "00Aa", "a1", "ab1cd", "abc1A2", "000a0", "ABC123abc",
    "1111aaaa1111",         // two segments that end in a partial digit group
    "AB1aaaaaaa1AB",        // and two that end in an odd alphanumeric
    "1a2B3", "Ab12345", "a1b2c3d4", "12345678A", "HELLO 12", "x=12345", "3.14159a",
    "\x31\x81\x40",         // digit, then a Kanji pair
    "\x82\x82\x41",         // two overlapping pairs: K then A, or B then K
    "\x81\x40\x40\x40",     // the pair can start at the first or the second byte
    "\x93\x5f" "1234" "\xe4\xaa",
    "\xe4\xaa" "AB" "\x93\x5f" "a",
    "\x81",                 // a lead byte with nothing after it
    "\xff\x00\x31\x32\x33",
};

// Short texts over digits, upper and lower case, a few symbols, Kanji pairs
// and lone Shift JIS lead bytes that pair with what follows them.
std::vector<std::string> random_texts(int count, unsigned seed) {
    static const char* const pieces[] = {"0", "1", "7", "9", "A", "Z", "K", " ", ":", "a", "q", "@",
                                         "\x93\x5f", "\xe4\xaa", "\x82", "\x9f", "\xfc"};
    std::mt19937 random(seed);
    std::vector<std::string> texts;
    while (static_cast<int>(texts.size()) < count) {
        std::string text;
        const size_t length = 1 + random() % 11;
        while (text.size() < length) text += pieces[random() % std::size(pieces)];
        texts.push_back(text.substr(0, length));
    }
    return texts;
}

std::vector<std::string> exhaustive_cases() {
    std::vector<std::string> texts(std::begin(kShortTexts), std::end(kShortTexts));
    texts.emplace_back("\x00\x31", 2);  // a zero byte is text like any other
    for (const std::string& text : random_texts(1000, 20261222)) texts.push_back(text);
    return texts;
}

// Every case, every group, Kanji allowed or not: the segment list covers the
// text with segments its characters allow, costs the exhaustive minimum, and
// the writing stage writes exactly that, plus the ECI header when set.
TEST(SmallestSegmentation, MatchesTheExhaustiveSearchInEveryGroup) {
    int32_t lengths[QR_MAX_SEGMENTS];
    uint8_t modes[QR_MAX_SEGMENTS];
    uint8_t stream[QR_MAX_DATA_CODEWORDS];
    for (const std::string& text : exhaustive_cases()) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        const int length = static_cast<int>(text.size());
        for (int kanji = 0; kanji <= 1; kanji++) {
            for (int group = 0; group <= 2; group++) {
                const std::string what = "text " + hex_text(text) + " group " + std::to_string(group) +
                                         (kanji ? "" : " no Kanji");
                const int expected = fewest_bits(text, 0, group, kanji);
                qr_no_kanji = kanji ? 0 : 1;
                qr_eci = QR_ECI_NONE;
                ASSERT_EQ(qr_segment_smallest(bytes, length, group, lengths, modes), expected) << what;

                int covered = 0;
                int bits = 0;
                for (int j = 0; j < qr_segment_count; j++) {
                    ASSERT_GT(lengths[j], 0) << what << " segment " << j;
                    ASSERT_LE(covered + lengths[j], length) << what << " segment " << j;
                    EXPECT_TRUE(segment_fits(text, covered, covered + lengths[j], modes[j], kanji))
                        << what << " segment " << j << " mode " << int(modes[j]);
                    bits += segment_bits(modes[j], lengths[j], group);
                    covered += lengths[j];
                }
                EXPECT_EQ(covered, length) << what;
                EXPECT_EQ(bits, expected) << what;

                qr_smallest = 1;
                for (int eci : {QR_ECI_NONE, QR_ECI_UTF8}) {
                    qr_eci = eci;
                    EXPECT_EQ(qr_encode_source(bytes, length, group, lengths, modes, stream), 1) << what;
                    EXPECT_EQ(qr_bit_count, expected + (eci == QR_ECI_NONE ? 0 : 12)) << what << " eci " << eci;
                }
                qr_smallest = 0;
            }
        }
    }
    qr_no_kanji = 0;
    qr_eci = QR_ECI_NONE;
}

// The version measured is the smallest whose capacity holds the exhaustive
// minimum of group 0 with the ECI header: no text gets a larger symbol than
// some segmentation of it needs, and the header is never left out.
TEST(SmallestSegmentation, MeasuresTheSmallestVersionAnySegmentationFits) {
    for (const std::string& text : exhaustive_cases()) {
        const int minimum = fewest_bits(text, 0, 0, true);
        for (int level = QR_LEVEL_L; level <= QR_LEVEL_H; level++) {
            for (int eci : {QR_ECI_NONE, QR_ECI_UTF8}) {
                const int bits = minimum + (eci == QR_ECI_NONE ? 0 : 12);
                int version = 1;
                while (kDataCodewords[version][level] * 8 < bits) version++;
                EXPECT_EQ(qr_measure_smallest(level, 0, text.data(), static_cast<int>(text.size()), 0, eci),
                          4 * version + 17)
                    << "text " << hex_text(text) << " level " << level << " eci " << eci;
            }
        }
    }
}

// The fixed segmentation needs a larger version for these, or refuses them.
TEST(SmallestSegmentation, FitsWhereTheFixedSegmentationDoesNot) {
    // Runs A1 N7 A1 take 76 bits, one alphanumeric segment 63: version 1-H
    // holds 72, and 75 with the ECI header need version 2.
    EXPECT_EQ(qr_measure(QR_LEVEL_H, 1, "A1111111B", 0, 0, QR_ECI_NONE), -1);
    EXPECT_EQ(qr_measure_smallest(QR_LEVEL_H, 1, "A1111111B", 0, 0, QR_ECI_NONE), 21);
    unsigned char bitmap[QR_BITMAP_BYTES];
    EXPECT_EQ(qr_encode_smallest(QR_LEVEL_H, 0, "A1111111B", 0, 0, QR_ECI_NONE, bitmap), 21);
    EXPECT_EQ(qr_encode_smallest(QR_LEVEL_H, 0, "A1111111B", 0, 0, QR_ECI_UTF8, bitmap), 25);

    std::string words;
    while (words.size() < 3300) words += "HELLO WORLD 0123456789 ";
    words.resize(3300);
    const int length = static_cast<int>(words.size());
    EXPECT_EQ(qr_measure(QR_LEVEL_M, 0, words.data(), length, 0, QR_ECI_NONE), -1);
    const int width = qr_measure_smallest(QR_LEVEL_M, 0, words.data(), length, 0, QR_ECI_NONE);
    EXPECT_GE(width, 21);
    EXPECT_EQ(qr_encode_smallest(QR_LEVEL_M, 0, words.data(), length, 0, QR_ECI_NONE, bitmap), width);
}

// The option lasts for its own call only: qr_encode and qr_measure after it
// are the fixed segmentation's, bit for bit.
TEST(SmallestSegmentation, LeavesTheFixedSegmentationAsItWas) {
    const char* const text = "A1111111B";
    unsigned char before[QR_BITMAP_BYTES];
    unsigned char smallest[QR_BITMAP_BYTES];
    unsigned char after[QR_BITMAP_BYTES];
    ASSERT_EQ(qr_encode(QR_LEVEL_H, 0, text, 0, before), 25);
    ASSERT_EQ(qr_encode_smallest(QR_LEVEL_H, 0, text, 0, 0, QR_ECI_NONE, smallest), 21);
    EXPECT_EQ(qr_encode(QR_LEVEL_H, 0, text, 0, after), 25);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    ASSERT_EQ(qr_measure_smallest(QR_LEVEL_H, 0, text, 0, 0, QR_ECI_NONE), 21);
    EXPECT_EQ(qr_measure(QR_LEVEL_H, 0, text, 0, 0, QR_ECI_NONE), 25);
}

// Failures are those of qr_encode_with_options and qr_measure.
TEST(SmallestSegmentation, RefusesWhatTheFixedOneRefuses) {
    unsigned char bitmap[QR_BITMAP_BYTES];
    const std::string digits(7090, '1');
    const std::string letters(2953, 'a');
    struct Case {
        int line, level, version;
        const char* text;
        int length, eci;
    } const cases[] = {
        {__LINE__, QR_LEVEL_M, 0, "", 0, QR_ECI_NONE},
        {__LINE__, 4, 0, "A", 0, QR_ECI_NONE},
        {__LINE__, QR_LEVEL_M, 41, "A", 0, QR_ECI_NONE},
        {__LINE__, QR_LEVEL_M, 0, nullptr, 1, QR_ECI_NONE},
        {__LINE__, QR_LEVEL_M, 0, "A", 0, 128},
        {__LINE__, QR_LEVEL_L, 0, digits.data(), 7090, QR_ECI_NONE},
        {__LINE__, QR_LEVEL_L, 0, letters.data(), 2953, QR_ECI_UTF8},  // fits only without the header
        {__LINE__, QR_LEVEL_L, 2, letters.data(), 40, QR_ECI_NONE},
    };
    for (const Case& c : cases) {
        std::memset(bitmap, 0x55, sizeof bitmap);
        EXPECT_EQ(qr_encode_smallest(c.level, c.version, c.text, c.length, 0, c.eci, bitmap), -1)
            << "line " << c.line;
        EXPECT_EQ(std::count(bitmap, bitmap + QR_BITMAP_BYTES, 0), QR_BITMAP_BYTES) << "line " << c.line;
        EXPECT_EQ(qr_measure_smallest(c.level, c.version, c.text, c.length, 0, c.eci), -1) << "line " << c.line;
    }
    EXPECT_EQ(qr_measure_smallest(QR_LEVEL_L, 0, letters.data(), 2953, 0, QR_ECI_NONE), 177);
}

// The option and the working storage of the search are one per thread:
// threads that encode at once, with and without the option, make the
// bitmaps that one thread makes alone.
TEST(SmallestSegmentation, ThreadsEncodingAtOnceMakeTheSameSymbols) {
    std::vector<std::string> texts;
    for (const std::string& text : random_texts(40, 7)) texts.push_back(text + "A1111111B" + text);
    std::string words;
    while (words.size() < 2000) words += "HELLO WORLD 0123456789 ";
    texts.push_back(words);
    const auto encode_all = [&](std::vector<std::string>& bitmaps) {
        for (int round = 0; round < 5; round++) {
            bitmaps.clear();
            for (const std::string& text : texts) {
                unsigned char bitmap[QR_BITMAP_BYTES];
                const int length = static_cast<int>(text.size());
                for (int smallest = 0; smallest <= 1; smallest++) {
                    const int width = smallest ? qr_encode_smallest(QR_LEVEL_Q, 0, text.data(), length, 0, QR_ECI_NONE, bitmap)
                                               : qr_encode_with_options(QR_LEVEL_Q, 0, text.data(), length, 0, QR_ECI_NONE, bitmap);
                    bitmaps.push_back(std::to_string(width) + ":" + hex_text(bitmap, sizeof bitmap));
                }
            }
        }
    };
    std::vector<std::string> alone;
    encode_all(alone);
    std::vector<std::vector<std::string>> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results) threads.emplace_back(encode_all, std::ref(result));
    for (std::thread& thread : threads) thread.join();
    for (size_t t = 0; t < results.size(); t++) {
        ASSERT_EQ(results[t].size(), alone.size()) << "thread " << t;
        for (size_t i = 0; i < alone.size(); i++) {
            EXPECT_EQ(results[t][i], alone[i]) << "thread " << t << ", text " << i / 2
                                               << (i % 2 ? " smallest" : " fixed");
        }
    }
}

}  // namespace
