// Segment analysis and version search: runs after classification, the list
// after each merge pass, the written stream's length, and the version the
// search settles on. Segment lists are written as mode letter and length in
// bytes (N numeric, A alphanumeric, B byte, K Kanji), blank-separated.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "encoder_test_helpers.h"
#include "qr_internal.h"

namespace {

int32_t lengths[QR_MAX_SEGMENTS];
uint8_t modes[QR_MAX_SEGMENTS];
uint8_t stream[QR_MAX_DATA_CODEWORDS];

const uint8_t *bytes(const std::string &text) {
    return reinterpret_cast<const uint8_t *>(text.data());
}

int length_of(const std::string &text) {
    return static_cast<int>(text.size());
}

std::string segment_list() {
    std::string list;
    for (int j = 0; j < qr_segment_count; j++) {
        if (j > 0) {
            list += ' ';
        }
        list += "NABK"[modes[j]];
        list += std::to_string(lengths[j]);
    }
    return list;
}

// The list after each stage of qr_encode_source, run stage by stage.
struct Stages {
    std::string runs, after_alnum, after_bytes;
    int written = -2;
    int bit_count = -2;
};

Stages run_stages(const std::string &text, int group) {
    Stages stages;
    qr_classify(bytes(text), length_of(text), lengths, modes);
    stages.runs = segment_list();
    qr_merge_alnum(group, lengths, modes);
    stages.after_alnum = segment_list();
    qr_merge_bytes(group, lengths, modes);
    stages.after_bytes = segment_list();
    stages.written = qr_write_segments(bytes(text), group, lengths, modes, stream);
    stages.bit_count = qr_bit_count;
    return stages;
}

class Segments : public ::testing::Test {
  protected:
    void SetUp() override {
        qr_no_kanji = 0;
        qr_eci = QR_ECI_NONE;
        qr_level = QR_LEVEL_M;
    }
    void TearDown() override {
        qr_no_kanji = 0;
        qr_eci = QR_ECI_NONE;
    }
};

TEST_F(Segments, ClassificationAndBothMergePasses) {
    struct Case {
        int line;
        std::string text;
        int group;
        const char *runs, *after_alnum, *after_bytes;
        int bits;
    };
    const Case cases[] = {
        // One alphanumeric segment would take 90 > 85.
        {__LINE__, "HELLO123456789", 0, "A5 N9", "A5 N9", "A5 N9", 85},
        {__LINE__, "123ABC", 0, "N3 A3", "A6", "A6", 46},
        // The following alphanumeric run joins the merged pair too.
        {__LINE__, "A1B", 0, "A1 N1 A1", "A3", "A3", 30},
        // Preceding-byte option (49 <= 20 + 30), then the byte merge.
        {__LINE__, "aA00", 0, "B1 A1 N2", "B2 N2", "B4", 44},
        // Following-byte option (49 <= 20 + 30), then the byte merge.
        {__LINE__, "00Aa", 0, "N2 A1 B1", "N2 B2", "B4", 44},
        {__LINE__, "a1", 0, "B1 N1", "B1 N1", "B2", 28},
        // Both byte neighbours' headers are saved: 36 - 12 = 24 < 46.
        {__LINE__, "ab1cd", 0, "B2 N1 B2", "B2 N1 B2", "B5", 52},
        // Two alphanumeric merges at the same index, then the byte merge.
        {__LINE__, "abc1A2", 0, "B3 N1 A1 N1", "B3 A3", "B6", 60},
        // (N3, B1) ties at 44 and stays; after (B1, N1) merge the pass steps
        // back to (N3, B2), which ties at 52.
        {__LINE__, "000a0", 0, "N3 B1 N1", "N3 B1 N1", "N3 B2", 52},
        // The following-byte option fails (90 > 82); byte merge 84 !< 82.
        {__LINE__, "ABC123abc", 0, "A3 N3 B3", "A6 B3", "A6 B3", 82},
        // Ties go to the byte segment: 44 + 28 <= 20 + 52 either way round.
        {__LINE__, "aABC1234", 0, "B1 A3 N4", "B4 N4", "B4 N4", 72},
        {__LINE__, "1234ABCa", 0, "N4 A3 B1", "N4 B4", "N4 B4", 72},
        // Wider count fields change the decisions.
        {__LINE__, "ABC123abc", 2, "A3 N3 B3", "A6 B3", "B9", 92},
        {__LINE__, "000a0", 1, "N3 B1 N1", "N3 B1 N1", "B5", 60},
        {__LINE__, "\x31\x81\x40", 0, "N1 K2", "N1 K2", "B3", 36},
        // A valid pair in any code page is a Kanji character.
        {__LINE__, "\xE9\x41", 0, "K2", "K2", "K2", 25},
        // The last byte never starts a pair.
        {__LINE__, "\x81", 0, "B1", "B1", "B1", 20},
        {__LINE__, "\x93\x5F\xE4\xAA", 0, "K4", "K4", "K4", 38},
        // A zero byte is a byte like any other.
        {__LINE__, std::string("a\0b", 3), 0, "B3", "B3", "B3", 36},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ", group " << c.group);
        Stages stages = run_stages(c.text, c.group);
        EXPECT_EQ(stages.runs, c.runs);
        EXPECT_EQ(stages.after_alnum, c.after_alnum);
        EXPECT_EQ(stages.after_bytes, c.after_bytes);
        EXPECT_EQ(stages.written, 1);
        EXPECT_EQ(stages.bit_count, c.bits);
        // The stages in one call give the same list and stream length.
        EXPECT_EQ(qr_encode_source(bytes(c.text), length_of(c.text), c.group, lengths, modes,
                                   stream),
                  1);
        EXPECT_EQ(segment_list(), c.after_bytes);
        EXPECT_EQ(qr_bit_count, c.bits);
    }
}

TEST_F(Segments, LastByteNeverStartsAPairEvenWhenTheNextByteWouldFit) {
    // Regression: the Kanji test must not look at the byte after the text.
    const std::string text = "1\x81\x40";
    qr_classify(bytes(text), 2, lengths, modes);
    EXPECT_EQ(segment_list(), "N1 B1");
    EXPECT_EQ(qr_encode_source(bytes(text), 2, 0, lengths, modes, stream), 1);
    EXPECT_EQ(segment_list(), "B2");
    EXPECT_EQ(qr_bit_count, 28);
}

TEST_F(Segments, NoKanjiOptionKeepsPairsAsBytes) {
    qr_no_kanji = 1;
    Stages stages = run_stages("\x81\x40", 0);
    EXPECT_EQ(stages.runs, "B2");
    EXPECT_EQ(stages.bit_count, 28);
    stages = run_stages("\x31\x81\x40", 0);
    EXPECT_EQ(stages.runs, "N1 B2");
    EXPECT_EQ(stages.after_bytes, "B3");
}

TEST_F(Segments, FindVersionStartsInTheRequestedGroup) {
    struct Case {
        int line;
        int requested;
        int found;
        int bits;
    };
    const Case cases[] = {
        {__LINE__, 0, 1, 41},   {__LINE__, 9, 1, 41},   {__LINE__, 15, 10, 43},
        {__LINE__, 26, 10, 43}, {__LINE__, 27, 27, 45}, {__LINE__, 40, 27, 45},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(qr_find_version(c.requested, bytes("HELLO"), 5, lengths, modes, stream), c.found);
        EXPECT_EQ(qr_bit_count, c.bits);
        EXPECT_EQ(segment_list(), "A5");
    }
}

TEST_F(Segments, CapacityLimits) {
    struct Case {
        int line;
        int level;
        std::string text;
        int found;
        int bits;  // qr_bit_count that the search leaves
    };
    const Case cases[] = {
        {__LINE__, QR_LEVEL_M, std::string(180, 'a'), 9, 1452},
        {__LINE__, QR_LEVEL_M, std::string(181, 'a'), 10, 1468},
        {__LINE__, QR_LEVEL_L, std::string(2953, 'a'), 40, 23644},
        {__LINE__, QR_LEVEL_L, std::string(2954, 'a'), 0, -1},
        {__LINE__, QR_LEVEL_L, std::string(7089, '7'), 40, 23648},
        {__LINE__, QR_LEVEL_H, std::string(1, 'a'), 1, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        qr_level = c.level;
        EXPECT_EQ(qr_find_version(0, bytes(c.text), length_of(c.text), lengths, modes, stream),
                  c.found);
        EXPECT_EQ(qr_bit_count, c.bits);
    }
    // The group-0 streams that fit no version 1 to 9.
    EXPECT_EQ(qr_encode_source(bytes(std::string(181, 'a')), 181, 0, lengths, modes, stream), 1);
    EXPECT_EQ(qr_bit_count, 1460);
    EXPECT_EQ(qr_encode_source(bytes(std::string(2954, 'a')), 2954, 0, lengths, modes, stream), 1);
    EXPECT_EQ(qr_bit_count, 23644);
    EXPECT_EQ(qr_encode_source(bytes(std::string(2954, 'a')), 2954, 1, lengths, modes, stream), 0);
    EXPECT_EQ(qr_bit_count, -1);
}

TEST_F(Segments, TextLongerThanAnySymbolIsRefusedUnread) {
    // Regression: a text longer than the segment arrays must be refused
    // before classification writes a run past their end.
    qr_level = QR_LEVEL_L;
    std::string digits(QR_MAX_INPUT_BYTES + 1, '7');
    EXPECT_EQ(qr_find_version(0, bytes(digits), length_of(digits), lengths, modes, stream), 0);
    EXPECT_EQ(qr_encode_source(bytes(digits), length_of(digits), 2, lengths, modes, stream), 0);
    EXPECT_EQ(qr_segment_count, 0);
    EXPECT_EQ(qr_bit_count, -1);
}

TEST_F(Segments, MoreRunsThanCodewordsStillFitAsOneSegment) {
    // Regression: alternating digits and letters make one run per byte,
    // more runs than the 2956 data codewords of the largest symbol; they
    // merge into one alphanumeric segment that fits version 40-L
    // (17 + 11 x 2148 = 23645 bits).
    qr_level = QR_LEVEL_L;
    std::string text;
    for (int k = 0; k < 2148; k++) {
        text += "1A";
    }
    qr_classify(bytes(text), length_of(text), lengths, modes);
    EXPECT_EQ(qr_segment_count, 4296);
    EXPECT_EQ(qr_find_version(0, bytes(text), length_of(text), lengths, modes, stream), 40);
    EXPECT_EQ(segment_list(), "A4296");
    EXPECT_EQ(qr_bit_count, 23645);
    // One character more no longer fits.
    text += "1";
    EXPECT_EQ(qr_find_version(0, bytes(text), length_of(text), lengths, modes, stream), 0);
}

TEST_F(Segments, EciHeaderIsCountedInTheFit) {
    qr_eci = QR_ECI_UTF8;
    std::string letters(180, 'a');
    EXPECT_EQ(qr_find_version(0, bytes(letters), 180, lengths, modes, stream), 10);
    EXPECT_EQ(qr_bit_count, 1460 + 12);  // 1452 + 12 bits overfill version 9-M
    EXPECT_EQ(qr_find_version(0, bytes("HELLO"), 5, lengths, modes, stream), 1);
    EXPECT_EQ(qr_bit_count, 41 + 12);
}

// ---- The merge passes against their plain form --------------------------

// The merge passes as first written: every removal moves the entries behind
// it down by one place. Slow on many runs, but a direct reading of the rules,
// which the passes in the encoder must follow decision for decision.
struct ReferenceList {
    int32_t lengths[QR_MAX_SEGMENTS];
    uint8_t modes[QR_MAX_SEGMENTS];
    int count;
};

void reference_remove(ReferenceList &list, int index) {
    for (int k = index; k < list.count - 1; k++) {
        list.lengths[k] = list.lengths[k + 1];
        list.modes[k] = list.modes[k + 1];
    }
    list.count--;
}

void reference_merge_alnum(int group, ReferenceList &list) {
    int32_t *lengths = list.lengths;
    uint8_t *modes = list.modes;
    int i = 0;
    while (i < list.count - 1) {
        uint8_t m1 = modes[i];
        uint8_t m2 = modes[i + 1];
        int l1 = lengths[i];
        int l2 = lengths[i + 1];
        int numeric_and_alnum = (m1 == QR_MODE_NUMERIC && m2 == QR_MODE_ALNUM) ||
                                (m1 == QR_MODE_ALNUM && m2 == QR_MODE_NUMERIC);
        if (!numeric_and_alnum) {
            i++;
            continue;
        }
        int separate = qr_segment_bits(m1, l1, group) + qr_segment_bits(m2, l2, group);
        int merged = qr_segment_bits(QR_MODE_ALNUM, l1 + l2, group);
        if (merged >= separate) {
            i++;
            continue;
        }
        int preceding_byte = 0;
        if (i >= 1 && modes[i - 1] == QR_MODE_BYTE) {
            int l0 = lengths[i - 1];
            preceding_byte = qr_segment_bits(QR_MODE_BYTE, l0 + l1, group) +
                                 qr_segment_bits(m2, l2, group) <=
                             qr_segment_bits(QR_MODE_BYTE, l0, group) + merged;
        }
        int following_byte = 0;
        if (i + 2 < list.count && modes[i + 2] == QR_MODE_BYTE) {
            int l3 = lengths[i + 2];
            following_byte = qr_segment_bits(m1, l1, group) +
                                 qr_segment_bits(QR_MODE_BYTE, l2 + l3, group) <=
                             qr_segment_bits(QR_MODE_BYTE, l3, group) + merged;
        }
        if (preceding_byte) {
            lengths[i - 1] += l1;
            reference_remove(list, i);
        } else if (following_byte) {
            modes[i + 1] = QR_MODE_BYTE;
            lengths[i + 1] = l2 + lengths[i + 2];
            reference_remove(list, i + 2);
        } else {
            if (i + 2 < list.count && modes[i + 2] == QR_MODE_ALNUM) {
                lengths[i + 1] += lengths[i + 2];
                reference_remove(list, i + 2);
            }
            modes[i] = QR_MODE_ALNUM;
            lengths[i] += lengths[i + 1];
            reference_remove(list, i + 1);
        }
    }
}

void reference_merge_bytes(int group, ReferenceList &list) {
    int32_t *lengths = list.lengths;
    uint8_t *modes = list.modes;
    int header = qr_count_bits[QR_MODE_BYTE][group] + 4;
    int i = 0;
    while (i < list.count - 1) {
        int separate = qr_segment_bits(modes[i], lengths[i], group) +
                       qr_segment_bits(modes[i + 1], lengths[i + 1], group);
        int merged = qr_segment_bits(QR_MODE_BYTE, lengths[i] + lengths[i + 1], group);
        if (i >= 1 && modes[i - 1] == QR_MODE_BYTE) {
            merged -= header;
        }
        if (i + 2 < list.count && modes[i + 2] == QR_MODE_BYTE) {
            merged -= header;
        }
        if (merged >= separate) {
            i++;
            continue;
        }
        if (i >= 1 && modes[i - 1] == QR_MODE_BYTE) {
            lengths[i - 1] += lengths[i];
            reference_remove(list, i);
            i--;
        }
        if (i + 2 < list.count && modes[i + 2] == QR_MODE_BYTE) {
            lengths[i + 1] += lengths[i + 2];
            reference_remove(list, i + 2);
        }
        modes[i] = QR_MODE_BYTE;
        lengths[i] += lengths[i + 1];
        reference_remove(list, i + 1);
        if (i >= 1) {
            i--;
        }
    }
}

ReferenceList reference;

void copy_to_reference() {
    reference.count = qr_segment_count;
    for (int j = 0; j < qr_segment_count; j++) {
        reference.lengths[j] = lengths[j];
        reference.modes[j] = modes[j];
    }
}

// The first entry where the encoder's list and the reference differ, or an
// empty string when they agree in count and in every entry.
std::string first_difference() {
    if (qr_segment_count != reference.count) {
        return "count " + std::to_string(qr_segment_count) + " != " +
               std::to_string(reference.count);
    }
    for (int j = 0; j < reference.count; j++) {
        if (modes[j] != reference.modes[j] || lengths[j] != reference.lengths[j]) {
            return "entry " + std::to_string(j) + ": " + "NABK"[modes[j] & 3] +
                   std::to_string(lengths[j]) + " != " + "NABK"[reference.modes[j] & 3] +
                   std::to_string(reference.lengths[j]);
        }
    }
    return "";
}

// A text of many short runs: each run takes one character class and, mostly,
// one to three characters, so that merges meet, cascade and step back.
std::string random_text(std::mt19937 &random, int length) {
    static const char punctuation[] = " $%*+-./:";
    std::string text;
    while (length_of(text) < length) {
        int kind = static_cast<int>(random() % 6);
        int run = random() % 8 == 0 ? 1 + static_cast<int>(random() % 40)
                                    : 1 + static_cast<int>(random() % 3);
        for (int k = 0; k < run && length_of(text) < length; k++) {
            switch (kind) {
            case 0:
                text += static_cast<char>('0' + random() % 10);
                break;
            case 1:
                text += static_cast<char>('A' + random() % 26);
                break;
            case 2:
                text += punctuation[random() % (sizeof punctuation - 1)];
                break;
            case 3:
                text += static_cast<char>('a' + random() % 26);
                break;
            case 4: {
                // A Kanji pair: a first byte of either range, then a second.
                unsigned first = random() % 2 == 0 ? 0x81 + random() % (0x9F - 0x81 + 1)
                                                   : 0xE0 + random() % (0xEB - 0xE0 + 1);
                text += static_cast<char>(first);
                text += static_cast<char>(0x40 + random() % (0xFC - 0x40 + 1));
                break;
            }
            default:
                text += static_cast<char>(0x80 + random() % 0x80);
                break;
            }
        }
    }
    text.resize(length);
    return text;
}

TEST_F(Segments, MergePassesMatchTheirPlainFormOnRandomTexts) {
    std::mt19937 random(20261222);
    for (int round = 0; round < 3000; round++) {
        // Mostly short texts, some of a few hundred bytes, a few of thousands.
        int bucket = static_cast<int>(random() % 20);
        int length = bucket < 14   ? 1 + static_cast<int>(random() % 40)
                     : bucket < 19 ? 41 + static_cast<int>(random() % 600)
                                   : 641 + static_cast<int>(random() % 3400);
        std::string text = random_text(random, length);
        for (int group = 0; group <= 2; group++) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", group " << group
                                            << ", text " << encoder_test::hex_text(text));
            qr_classify(bytes(text), length_of(text), lengths, modes);
            ASSERT_GT(qr_segment_count, 0);
            copy_to_reference();
            qr_merge_alnum(group, lengths, modes);
            reference_merge_alnum(group, reference);
            ASSERT_EQ(first_difference(), "") << "after the alphanumeric merge pass";
            qr_merge_bytes(group, lengths, modes);
            reference_merge_bytes(group, reference);
            ASSERT_EQ(first_difference(), "") << "after the byte merge pass";
        }
    }
}

TEST_F(Segments, MergePassesMatchTheirPlainFormOnAlternatingClasses) {
    // Texts that change class at every byte make the most runs; each one is
    // checked whole and at lengths around where the merges change course.
    struct Case {
        int line;
        std::string unit;
        int repeats;
    };
    const Case cases[] = {
        {__LINE__, "a1", 1400}, {__LINE__, "1A", 2148}, {__LINE__, "a1B", 900},
        {__LINE__, "A1", 3544}, {__LINE__, "1a", 3544}, {__LINE__, "a:1", 600},
        {__LINE__, "\x81\x40" "1", 1200}, {__LINE__, "\x81\x40" "a", 1200},
        {__LINE__, "00a", 1000}, {__LINE__, "ab1", 1000},
    };
    for (const Case &c : cases) {
        std::string text;
        for (int k = 0; k < c.repeats; k++) {
            text += c.unit;
        }
        for (int group = 0; group <= 2; group++) {
            SCOPED_TRACE(testing::Message() << "line " << c.line << ", group " << group);
            qr_classify(bytes(text), length_of(text), lengths, modes);
            copy_to_reference();
            qr_merge_alnum(group, lengths, modes);
            reference_merge_alnum(group, reference);
            ASSERT_EQ(first_difference(), "") << "after the alphanumeric merge pass";
            qr_merge_bytes(group, lengths, modes);
            reference_merge_bytes(group, reference);
            ASSERT_EQ(first_difference(), "") << "after the byte merge pass";
        }
    }
}

// ---- Sample vectors ------------------------------------------------------

struct VectorRow {
    int line;
    int level, requested;
    std::string input;
    int group;
    std::string runs, after_alnum, after_bytes;
    int bit_count;
};

std::vector<VectorRow> read_vectors(const std::string &path) {
    std::vector<VectorRow> rows;
    std::ifstream file(path);
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        number++;
        if (line.empty()) {
            continue;
        }
        std::vector<std::string> fields;
        std::stringstream columns(line);
        std::string field;
        while (std::getline(columns, field, '\t')) {
            fields.push_back(field);
        }
        if (fields.size() != 8) {
            ADD_FAILURE() << path << ":" << number << ": " << fields.size() << " fields";
            continue;
        }
        const std::vector<uint8_t> input = encoder_test::hex_bytes(fields[2]);
        rows.push_back({number, std::stoi(fields[0]), std::stoi(fields[1]),
                        std::string(input.begin(), input.end()),
                        std::stoi(fields[3]), fields[4], fields[5], fields[6],
                        std::stoi(fields[7])});
    }
    return rows;
}

int fits_in_group(int group) {
    static const int first[3] = {1, 10, 27};
    static const int last[3] = {9, 26, 40};
    if (qr_bit_count < 0) {
        return 0;
    }
    for (int v = first[group]; v <= last[group]; v++) {
        if (qr_version_table[v].data_codewords[qr_level] >= (qr_bit_count + 7) / 8) {
            return v;
        }
    }
    return 0;
}

TEST_F(Segments, SampleVectors) {
    const std::string path = std::string(GRIDLET_VECTORS_DIR) + "/segments-sample.tsv";
    std::ifstream probe(path);
    ASSERT_TRUE(probe) << "cannot read the sample vectors at " << path;
    std::vector<VectorRow> rows = read_vectors(path);
    ASSERT_FALSE(rows.empty());
    size_t k = 0;
    int inputs = 0;
    while (k < rows.size()) {
        // The rows of one input: every group the search tried, in order.
        size_t end = k + 1;
        while (end < rows.size() && rows[end].level == rows[k].level &&
               rows[end].requested == rows[k].requested && rows[end].input == rows[k].input &&
               rows[end].group > rows[end - 1].group) {
            end++;
        }
        const VectorRow &first = rows[k];
        qr_level = first.level;
        int start_group = first.requested >= 27 ? 2 : first.requested >= 10 ? 1 : 0;
        SCOPED_TRACE(testing::Message() << "segments-sample.tsv:" << first.line);
        EXPECT_EQ(first.group, start_group);
        int found = 0;
        for (size_t r = k; r < end; r++) {
            const VectorRow &row = rows[r];
            SCOPED_TRACE(testing::Message() << "row " << row.line << ", group " << row.group);
            EXPECT_EQ(row.group, start_group + static_cast<int>(r - k));
            Stages stages = run_stages(row.input, row.group);
            EXPECT_EQ(stages.runs, row.runs);
            EXPECT_EQ(stages.after_alnum, row.after_alnum);
            EXPECT_EQ(stages.after_bytes, row.after_bytes);
            EXPECT_EQ(stages.bit_count, row.bit_count);
            found = fits_in_group(row.group);
            // Only the last group tried may hold the stream.
            if (r + 1 < end) {
                EXPECT_EQ(found, 0);
            }
        }
        const VectorRow &last = rows[end - 1];
        if (found == 0) {
            EXPECT_EQ(last.group, 2) << "the search stops early only on a fit";
        }
        int length = length_of(first.input);
        EXPECT_EQ(qr_find_version(first.requested, bytes(first.input), length, lengths, modes,
                                  stream),
                  found);
        EXPECT_EQ(segment_list(), last.after_bytes);
        EXPECT_EQ(qr_bit_count, last.bit_count);
        inputs++;
        k = end;
    }
    EXPECT_GT(inputs, 0);
}

}  // namespace
