// The constant tables: the relations that tie the block structure, the
// capacities and the alignment coordinates together, the GF(256) tables and
// every generator polynomial recomputed from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "qr_internal.h"

namespace {

// Indexed by the same level number as data_codewords, group1 and group2, so the order must stay L,
// M, Q, H. It serves the failure messages only.
const char *const level_names[4] = {"L", "M", "Q", "H"};

// Data and error correction codewords make up a whole block, so the difference is the correction
// part: a 33-codeword block with 11 data codewords leaves 22. Group 1 is enough for the caller,
// since group 2 blocks grow by one in both counts.
int ecc_per_block(const QrBlockInfo &group) {
    return group.block_codewords - group.block_data_codewords;
}

TEST(VersionTable, RecordZeroIsAllZero) {
    const int32_t *fields = &qr_version_table[0].version_number;
    // The loop walks the record as a flat array from its first field, which works only while the
    // record is exactly 37 unpadded 32-bit integers: 1 version, 1 total, 4 capacities, 1 alignment
    // count, 6 positions and 2 x 4 x 3 block fields.
    static_assert(sizeof(QrVersionInfo) == 37 * sizeof(int32_t), "37 integers per record");
    for (int k = 0; k < 37; k++) {
        EXPECT_EQ(fields[k], 0) << "field " << k;
    }
}

TEST(VersionTable, BlockStructureAddsUpForEveryVersionAndLevel) {
    const int allowed_ecc[] = {7, 10, 13, 15, 16, 17, 18, 20, 22, 24, 26, 28, 30};
    int longest_block = 0;
    int longest_data_block = 0;
    int most_blocks = 0;
    int most_blocks_version = 0;
    int most_blocks_level = -1;
    for (int version = 1; version <= 40; version++) {
        const QrVersionInfo &info = qr_version_table[version];
        EXPECT_EQ(info.version_number, version);
        for (int level = 0; level < 4; level++) {
            SCOPED_TRACE(testing::Message() << "version " << version << "-" << level_names[level]);
            const QrBlockInfo &g1 = info.group1[level];
            const QrBlockInfo &g2 = info.group2[level];
            EXPECT_GE(g1.block_count, 1);
            // For 5-Q the data sum is 2 x 15 + 2 x 16 = 62 and the total is 2 x 33 + 2 x 34 = 134.
            // The total is the same at all four levels; only its split changes.
            EXPECT_EQ(g1.block_count * g1.block_data_codewords + g2.block_count * g2.block_data_codewords,
                      info.data_codewords[level]);
            EXPECT_EQ(g1.block_count * g1.block_codewords + g2.block_count * g2.block_codewords,
                      info.total_codewords);
            if (g2.block_count == 0) {
                EXPECT_EQ(g2.block_codewords, 0);
                EXPECT_EQ(g2.block_data_codewords, 0);
            } else {
                // The extra codeword is a data codeword, so both groups share one correction
                // length and one generator polynomial.
                EXPECT_EQ(g2.block_codewords, g1.block_codewords + 1);
                EXPECT_EQ(g2.block_data_codewords, g1.block_data_codewords + 1);
            }
            int ecc = ecc_per_block(g1);
            bool allowed = false;
            for (int a : allowed_ecc) {
                allowed = allowed || a == ecc;
            }
            EXPECT_TRUE(allowed) << ecc << " error correction codewords per block";
            // Every count that occurs must have a generator polynomial.
            EXPECT_NE(qr_generator_table[ecc], nullptr);
            // A group 2 block is one codeword longer, so it sets the maximum whenever the group
            // exists.
            const QrBlockInfo &longer = g2.block_count ? g2 : g1;
            longest_block = std::max(longest_block, longer.block_codewords);
            longest_data_block = std::max(longest_data_block, longer.block_data_codewords);
            int blocks = g1.block_count + g2.block_count;
            // The strict comparison keeps the first version and level to reach the maximum, so the
            // expectations below also say that nothing before 40-H has 81 blocks.
            if (blocks > most_blocks) {
                most_blocks = blocks;
                most_blocks_version = version;
                most_blocks_level = level;
            }
        }
        // Starts at version 2 because the predecessor of version 1 is the all-zero record.
        if (version > 1) {
            EXPECT_GE(info.data_codewords[0], qr_version_table[version - 1].data_codewords[0]);
        }
    }
    // Ties the size constants to the largest values found in the table; a changed row must not
    // outgrow them.
    EXPECT_EQ(longest_block, QR_MAX_BLOCK_CODEWORDS);
    EXPECT_EQ(longest_data_block, 123);
    EXPECT_EQ(most_blocks, 81);
    EXPECT_EQ(most_blocks_version, 40);
    EXPECT_EQ(most_blocks_level, QR_LEVEL_H);
    EXPECT_EQ(qr_version_table[40].data_codewords[QR_LEVEL_L], QR_MAX_DATA_CODEWORDS);
    EXPECT_EQ(qr_version_table[40].total_codewords, QR_MAX_CODEWORDS);
}

TEST(VersionTable, AlignmentCoordinates) {
    EXPECT_EQ(qr_version_table[1].alignment_count, 0);
    for (int version = 1; version <= 40; version++) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        const QrVersionInfo &info = qr_version_table[version];
        int count = info.alignment_count;
        if (version >= 2) {
            // The stored count leaves out the coordinate 6. Version 7 therefore stores 7 / 7 + 1 =
            // 2 positions, the last being 4 x 7 + 17 - 7 = 38.
            EXPECT_EQ(count, version / 7 + 1);
            // Fatal, because a count of zero would make the next line index position -1.
            ASSERT_GE(count, 1);
            EXPECT_EQ(info.alignment_positions[count - 1], 4 * version + 17 - 7);
        }
        int previous = 6;
        for (int k = 0; k < count; k++) {
            EXPECT_GT(info.alignment_positions[k], previous) << "ascending, after the leading 6";
            previous = info.alignment_positions[k];
        }
        for (int k = count; k < 6; k++) {
            EXPECT_EQ(info.alignment_positions[k], 0) << "entry " << k << " beyond the count";
        }
    }
}

TEST(VersionTable, TellingRows) {
    struct Row {
        int line;
        int version, total;
        int data[4];
        QrBlockInfo g1[4], g2[4];
    };
    // Block triples are block count, codewords per block, data codewords per block. The rows mix
    // levels with one group, such as 32-L with 17 x 115 = 1955 data codewords, and levels with
    // two.
    const Row rows[] = {
        {__LINE__, 5, 134, {108, 86, 62, 46},
         {{1, 134, 108}, {2, 67, 43}, {2, 33, 15}, {2, 33, 11}},
         {{0, 0, 0}, {0, 0, 0}, {2, 34, 16}, {2, 34, 12}}},
        {__LINE__, 14, 581, {461, 365, 261, 197},
         {{3, 145, 115}, {4, 64, 40}, {11, 36, 16}, {11, 36, 12}},
         {{1, 146, 116}, {5, 65, 41}, {5, 37, 17}, {5, 37, 13}}},
        {__LINE__, 32, 2465, {1955, 1541, 1115, 845},
         {{17, 145, 115}, {10, 74, 46}, {10, 54, 24}, {19, 45, 15}},
         {{0, 0, 0}, {23, 75, 47}, {35, 55, 25}, {35, 46, 16}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.line);
        const QrVersionInfo &info = qr_version_table[row.version];
        EXPECT_EQ(info.total_codewords, row.total);
        for (int level = 0; level < 4; level++) {
            EXPECT_EQ(info.data_codewords[level], row.data[level]);
            EXPECT_EQ(info.group1[level].block_count, row.g1[level].block_count);
            EXPECT_EQ(info.group1[level].block_data_codewords, row.g1[level].block_data_codewords);
            EXPECT_EQ(info.group2[level].block_count, row.g2[level].block_count);
            EXPECT_EQ(info.group2[level].block_data_codewords, row.g2[level].block_data_codewords);
        }
    }
}

TEST(CountBits, WidthsByModeAndGroup) {
    // Rows are numeric, alphanumeric, byte, Kanji; columns are versions 1-9, 10-26 and 27-40. Byte
    // mode jumps from 8 to 16 bits and then stays, so its header with the 4 mode bits grows from
    // 12 to 20 only once.
    const int32_t expected[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
    for (int mode = 0; mode < 4; mode++) {
        for (int group = 0; group < 3; group++) {
            EXPECT_EQ(qr_count_bits[mode][group], expected[mode][group]) << mode << "," << group;
        }
    }
}

TEST(GaloisField, ExpAndLogAreInverse) {
    // exp[i] = 2^i reduced by 0x11D, computed here independently.
    int element = 1;
    for (int i = 0; i < 255; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(qr_exp_table[i], element);
        EXPECT_EQ(qr_log_table[qr_exp_table[i]], i);
        element <<= 1;
        // Doubling past 8 bits is reduced at once: 2^8 = 0x100 becomes 0x100 ^ 0x11D = 0x1D, so
        // entry 8 is 29.
        if (element & 0x100) {
            element ^= 0x11D;
        }
    }
    // The powers repeat after 255 steps. Zero has no logarithm, so its entry is only a filler
    // equal to the logarithm of 1.
    EXPECT_EQ(qr_exp_table[255], 1);
    EXPECT_EQ(qr_log_table[0], 0);
}

// Product of two field elements through the tables.
uint8_t gf_multiply(uint8_t a, uint8_t b) {
    // Must come before the lookup: the filler logarithm of zero would make zero act like 1.
    if (a == 0 || b == 0) {
        return 0;
    }
    // The logarithms can sum to 508, hence the reduction. For 128 x 2 they are 7 + 1 = 8, giving
    // 29.
    return qr_exp_table[(qr_log_table[a] + qr_log_table[b]) % 255];
}

TEST(GeneratorTable, EveryEntryIsTheProductOfItsRoots) {
    const int present[] = {7,  10, 13, 15, 16, 17, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38,
                           40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62, 64, 66, 68};
    int checked = 0;
    for (int degree = 0; degree <= 68; degree++) {
        SCOPED_TRACE(testing::Message() << "degree " << degree);
        bool expected_present = false;
        for (int p : present) {
            expected_present = expected_present || p == degree;
        }
        // Fatal, since a missing polynomial would be read through a null pointer further down.
        ASSERT_EQ(qr_generator_table[degree] != nullptr, expected_present);
        if (!expected_present) {
            continue;
        }
        // coefficients[k] is the coefficient of x^k; start from 1 and
        // multiply by (x - a^j), which in GF(256) is (x + a^j).
        std::vector<uint8_t> coefficients(degree + 1, 0);
        coefficients[0] = 1;
        for (int j = 0; j < degree; j++) {
            uint8_t root = qr_exp_table[j];
            // Runs downwards so that coefficients[k - 1] still holds its value from before this
            // factor. Roots 1 and 2 take {1} to {1, 1} and then to {2, 3, 1}, lowest power first.
            for (int k = j + 1; k >= 1; k--) {
                coefficients[k] = static_cast<uint8_t>(coefficients[k - 1] ^
                                                       gf_multiply(coefficients[k], root));
            }
            coefficients[0] = gf_multiply(coefficients[0], root);
        }
        // The leading coefficient is always 1, so the table leaves it out and holds just degree
        // entries.
        ASSERT_EQ(coefficients[degree], 1);
        for (int j = 0; j < degree; j++) {
            // The table runs from the x^(degree - 1) coefficient down to the constant and stores
            // logarithms, not the coefficients themselves.
            uint8_t coefficient = coefficients[degree - 1 - j];
            // A zero coefficient could not be told from 1 in logarithm form.
            ASSERT_NE(coefficient, 0);
            EXPECT_EQ(qr_generator_table[degree][j], qr_log_table[coefficient]) << "byte " << j;
        }
        checked++;
    }
    EXPECT_EQ(checked, 32);
    // Literal exponents, independent of the field tables used above. The last entry is the product
    // of all roots: 0 + 1 + ... + 6 = 21 for degree 7, and 45 for degree 10.
    const uint8_t degree7[] = {87, 229, 146, 149, 238, 102, 21};
    const uint8_t degree10[] = {251, 67, 46, 61, 118, 70, 64, 94, 32, 45};
    for (int j = 0; j < 7; j++) {
        EXPECT_EQ(qr_generator_table[7][j], degree7[j]) << j;
    }
    for (int j = 0; j < 10; j++) {
        EXPECT_EQ(qr_generator_table[10][j], degree10[j]) << j;
    }
}

}  // namespace
