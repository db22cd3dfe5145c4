// Block split, interleaving and Reed-Solomon error correction.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "encoder_test_helpers.h"
#include "qr_internal.h"

namespace {

using encoder_test::hex_bytes;

uint8_t gf_multiply(uint8_t a, uint8_t b) {
    if (a == 0 || b == 0) {
        return 0;
    }
    return qr_exp_table[(qr_log_table[a] + qr_log_table[b]) % 255];
}

// The codeword polynomial (highest power first) evaluated at alpha^power.
uint8_t evaluate_at_root(const std::vector<uint8_t> &block, int power) {
    uint8_t root = qr_exp_table[power % 255];
    uint8_t value = 0;
    for (uint8_t coefficient : block) {
        value = (uint8_t)(gf_multiply(value, root) ^ coefficient);
    }
    return value;
}

// The n error correction codewords of `data` from qr_rs_remainder.
std::vector<uint8_t> rs_codewords(const std::vector<uint8_t> &data, int n) {
    uint8_t work[QR_MAX_BLOCK_CODEWORDS] = {};
    for (size_t i = 0; i < data.size(); i++) {
        work[i] = data[i];
    }
    qr_rs_remainder(work, (int)data.size(), n);
    return std::vector<uint8_t>(work, work + n);
}

// Runs the block step for version/level over `data` (D codewords) and returns
// the whole interleaved sequence.
std::vector<uint8_t> interleave(int version, int level, const std::vector<uint8_t> &data) {
    qr_version = version;
    qr_level = level;
    uint8_t stream[QR_MAX_DATA_CODEWORDS] = {};
    for (size_t i = 0; i < data.size(); i++) {
        stream[i] = data[i];
    }
    uint8_t codewords[QR_MAX_CODEWORDS] = {};
    uint8_t work[QR_MAX_BLOCK_CODEWORDS];
    qr_interleave_blocks(stream, codewords, work);
    return std::vector<uint8_t>(codewords, codewords + qr_version_table[version].total_codewords);
}

// For every position of the interleaved data part, the index of the data
// codeword found there: two runs, one with the low and one with the high
// byte of each index as its value, so that 65536 indices stay apart.
std::vector<int> data_source_indices(int version, int level) {
    int data_count = qr_version_table[version].data_codewords[level];
    std::vector<uint8_t> low(data_count), high(data_count);
    for (int i = 0; i < data_count; i++) {
        low[i] = (uint8_t)(i & 0xFF);
        high[i] = (uint8_t)(i >> 8);
    }
    std::vector<uint8_t> by_low = interleave(version, level, low);
    std::vector<uint8_t> by_high = interleave(version, level, high);
    std::vector<int> sources(data_count);
    for (int p = 0; p < data_count; p++) {
        sources[p] = by_low[p] | by_high[p] << 8;
    }
    return sources;
}

TEST(ReedSolomon, KnownBlocksAtOneM) {
    struct Case {
        int line;
        const char *data;
        const char *ecc;
    };
    const Case cases[] = {
        // "01234567"
        {__LINE__, "10 20 0C 56 61 80 EC 11 EC 11 EC 11 EC 11 EC 11", "A5 24 D4 C1 ED 36 C7 87 2C 55"},
        // "HELLO WORLD"
        {__LINE__, "20 5B 0B 78 D1 72 DC 4D 43 40 EC 11 EC 11 EC 11", "C4 23 27 77 EB D7 E7 E2 5D 17"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line);
        std::vector<uint8_t> data = hex_bytes(c.data);
        std::vector<uint8_t> ecc = hex_bytes(c.ecc);
        EXPECT_EQ(rs_codewords(data, 10), ecc);
        // One block at 1-M: the sequence is the data, then its ECC codewords.
        std::vector<uint8_t> expected = data;
        expected.insert(expected.end(), ecc.begin(), ecc.end());
        EXPECT_EQ(interleave(1, QR_LEVEL_M, data), expected);
    }
}

TEST(ReedSolomon, EveryBlockLengthGivesACodewordWithTheGeneratorRoots) {
    // Independent of the division: a valid codeword vanishes at alpha^0 to
    // alpha^(n-1), the roots of the degree-n generator.
    std::mt19937 random(20261222);
    for (int version = 1; version <= 40; version++) {
        for (int level = 0; level < 4; level++) {
            const QrBlockInfo &group = qr_version_table[version].group1[level];
            int k = group.block_data_codewords;
            int n = group.block_codewords - k;
            std::vector<uint8_t> data = encoder_test::random_bytes(random, k);
            std::vector<uint8_t> block = data;
            std::vector<uint8_t> ecc = rs_codewords(data, n);
            block.insert(block.end(), ecc.begin(), ecc.end());
            for (int power = 0; power < n; power++) {
                ASSERT_EQ(evaluate_at_root(block, power), 0)
                    << "version " << version << " level " << level << " k " << k << " n " << n
                    << " root " << power;
            }
        }
    }
}

// The division as it reads, in place: each step takes the leading term,
// subtracts its multiple of the generator and moves the whole buffer down.
std::vector<uint8_t> plain_rs_codewords(const std::vector<uint8_t> &data, int n) {
    std::vector<uint8_t> work(data.size() + n + 1, 0);
    std::copy(data.begin(), data.end(), work.begin());
    const int k = (int)data.size();
    const uint8_t *g = qr_generator_table[n];
    for (int step = 0; step < k; step++) {
        if (work[0] != 0) {
            int lead = qr_log_table[work[0]];
            for (int j = 0; j < n; j++) {
                work[j] = (uint8_t)(qr_exp_table[(g[j] + lead) % 255] ^ work[j + 1]);
            }
            for (int j = n; j <= k + n - 2; j++) {
                work[j] = work[j + 1];
            }
        } else {
            for (int j = 0; j <= k + n - 2; j++) {
                work[j] = work[j + 1];
            }
        }
    }
    return std::vector<uint8_t>(work.begin(), work.begin() + n);
}

TEST(ReedSolomon, FastDivisionEqualsThePlainDivisionForEveryGenerator) {
    // Every generator the table holds (those of the versions and the longer
    // ones), each for random blocks of several lengths, alternating between
    // generators so that the per-generator table is laid down afresh.
    std::mt19937 random(153);
    for (int round = 0; round < 3; round++) {
        for (int n = 1; n <= 68; n++) {
            if (qr_generator_table[n] == nullptr) {
                continue;
            }
            for (int k : {1, 2, 15, QR_MAX_BLOCK_CODEWORDS - n}) {
                if (k < 1) {
                    continue;
                }
                std::vector<uint8_t> data(k);
                for (uint8_t &byte : data) {
                    byte = (uint8_t)(random() % 4 == 0 ? 0 : random());
                }
                ASSERT_EQ(rs_codewords(data, n), plain_rs_codewords(data, n))
                    << "n " << n << " k " << k << " round " << round;
            }
        }
    }
}

TEST(ReedSolomon, AllZeroBlockHasAllZeroCodewords) {
    std::vector<uint8_t> zeros(15, 0);
    EXPECT_EQ(rs_codewords(zeros, 30), std::vector<uint8_t>(30, 0));
}

TEST(Interleaving, FiveQTakesOneCodewordPerBlockInTurn) {
    // Two blocks of 15 and two of 16 data codewords, 18 ECC codewords each.
    std::vector<int> sources = data_source_indices(5, QR_LEVEL_Q);
    ASSERT_EQ(sources.size(), 62u);
    const std::vector<int> start = {0, 15, 30, 46, 1, 16, 31, 47};
    EXPECT_EQ(std::vector<int>(sources.begin(), sources.begin() + 8), start);
    const std::vector<int> end = {14, 29, 44, 60, 45, 61};
    EXPECT_EQ(std::vector<int>(sources.end() - 6, sources.end()), end);

    std::vector<uint8_t> data(62);
    for (int i = 0; i < 62; i++) {
        data[i] = (uint8_t)(i * 37 + 5);
    }
    std::vector<uint8_t> sequence = interleave(5, QR_LEVEL_Q, data);
    ASSERT_EQ(sequence.size(), 134u);
    const int block_starts[4] = {0, 15, 30, 46};
    const int block_lengths[4] = {15, 15, 16, 16};
    for (int b = 0; b < 4; b++) {
        std::vector<uint8_t> block(data.begin() + block_starts[b],
                                   data.begin() + block_starts[b] + block_lengths[b]);
        std::vector<uint8_t> ecc = rs_codewords(block, 18);
        for (int j = 0; j < 18; j++) {
            EXPECT_EQ(sequence[62 + 4 * j + b], ecc[j]) << "block " << b << " ECC " << j;
        }
    }
}

TEST(Interleaving, FortyHWithEightyOneBlocks) {
    // 20 blocks of 15 and 61 of 16 data codewords, 30 ECC codewords each.
    std::vector<int> sources = data_source_indices(40, QR_LEVEL_H);
    ASSERT_EQ(sources.size(), 1276u);
    for (int p = 0; p < 1276; p++) {
        int expected;
        if (p < 1215) {
            int j = p / 81;
            int b = p % 81;
            expected = b < 20 ? b * 15 + j : 300 + (b - 20) * 16 + j;
        } else {
            expected = 300 + (p - 1215) * 16 + 15;  // the 16th of each longer block
        }
        ASSERT_EQ(sources[p], expected) << "position " << p;
    }

    std::vector<uint8_t> data(1276);
    for (int i = 0; i < 1276; i++) {
        data[i] = (uint8_t)(i * 91 + i / 256);
    }
    std::vector<uint8_t> sequence = interleave(40, QR_LEVEL_H, data);
    ASSERT_EQ(sequence.size(), 3706u);
    for (int b = 0; b < 81; b++) {
        int start = b < 20 ? b * 15 : 300 + (b - 20) * 16;
        int length = b < 20 ? 15 : 16;
        std::vector<uint8_t> ecc =
            rs_codewords(std::vector<uint8_t>(data.begin() + start, data.begin() + start + length), 30);
        for (int j = 0; j < 30; j++) {
            ASSERT_EQ(sequence[1276 + 81 * j + b], ecc[j]) << "block " << b << " ECC " << j;
        }
    }
}

TEST(Interleaving, SingleBlockLevelKeepsTheDataInOrder) {
    // 3-L: one block of 55 data and 15 ECC codewords.
    ASSERT_EQ(qr_version_table[3].group1[QR_LEVEL_L].block_count, 1);
    ASSERT_EQ(qr_version_table[3].group2[QR_LEVEL_L].block_count, 0);
    std::vector<uint8_t> data(55);
    for (int i = 0; i < 55; i++) {
        data[i] = (uint8_t)(200 - 3 * i);
    }
    std::vector<uint8_t> expected = data;
    std::vector<uint8_t> ecc = rs_codewords(data, 15);
    expected.insert(expected.end(), ecc.begin(), ecc.end());
    EXPECT_EQ(interleave(3, QR_LEVEL_L, data), expected);
}

}  // namespace
