// Masks, the penalty rules that choose one, format information and the
// finished matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "encoder_test_helpers.h"
#include "qr_internal.h"

namespace {

uint8_t matrix[QR_MATRIX_BYTES];

uint8_t &cell(int x, int y) {
    return matrix[QR_MAX_MODULES * x + y];
}

const uint8_t codewords_01234567[26] = {
    0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC,
    0x11, 0xEC, 0x11, 0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55,
};

// The finished symbol of "01234567" at 1-M (mask 2), row y from the top.
const char *const symbol_01234567[21] = {
    "111111100101101111111", "100000100111101000001", "101110101000001011101",
    "101110101100001011101", "101110101011101011101", "100000101000101000001",
    "111111101010101111111", "000000001001100000000", "101111100100101111100",
    "000101011010100101100", "001000110101010011111", "000010000100000111100",
    "000111111001010010000", "000000001011111001100", "111111100110101100000",
    "100000101011111000101", "101110101000100101100", "101110101100100100000",
    "101110101011010010100", "100000100000000110110", "111111101111010010100",
};

void set_version(int version, int level) {
    qr_version = version;
    qr_width = 4 * version + 17;
    qr_codeword_count = qr_version_table[version].total_codewords;
    qr_level = level;
}

// Function patterns and placed codewords, not yet masked.
void place(const uint8_t *codewords) {
    for (uint8_t &byte : matrix) {
        byte = 0;
    }
    qr_set_function_patterns(matrix);
    qr_place_codewords(matrix, codewords);
}

// A plain matrix of qr_width for rule fixtures: a checkerboard, which has no
// run longer than 1, no 2 x 2 block and no three dark modules in a line.
void checkerboard() {
    for (uint8_t &byte : matrix) {
        byte = 0;
    }
    for (int x = 0; x < qr_width; x++) {
        for (int y = 0; y < qr_width; y++) {
            cell(x, y) = (x + y) % 2 ? QR_CELL_FUNCTION | QR_CELL_FUNCTION_DARK : QR_CELL_FUNCTION;
        }
    }
}

// Row 0 drawn from `line` ('#' dark, '.' light) over the checkerboard.
void draw_row_zero(const char *line) {
    checkerboard();
    for (int x = 0; line[x]; x++) {
        cell(x, 0) = line[x] == '#' ? QR_CELL_FUNCTION | QR_CELL_FUNCTION_DARK : QR_CELL_FUNCTION;
    }
}

// The format word as written into the first copy, read back bit 14 first,
// and the same from the second copy.
std::string format_copy(int copy) {
    int w = qr_width;
    std::string bits;
    for (int k = 14; k >= 0; k--) {
        int x, y;
        if (copy == 0) {
            if (k < 6) { x = 8; y = k; }
            else if (k < 8) { x = 8; y = k + 1; }
            else if (k == 8) { x = 7; y = 8; }
            else { x = 14 - k; y = 8; }
        } else {
            if (k < 8) { x = w - 1 - k; y = 8; }
            else { x = 8; y = w - 15 + k; }
        }
        uint8_t v = cell(x, y);
        bits += v == 0x30 ? '1' : v == 0x20 ? '0' : '?';
    }
    return bits;
}

TEST(MaskChoice, SymbolOfDigitsAtOneM) {
    set_version(1, QR_LEVEL_M);
    struct Scores {
        int runs, blocks, finder_like, balance, total;
    };
    const Scores expected[8] = {
        {155, 102, 800, 0, 1057}, {180, 153, 720, 0, 1053}, {206, 111, 720, 0, 1037},
        {187, 105, 760, 0, 1052}, {196, 174, 720, 0, 1090}, {220, 177, 800, 0, 1197},
        {191, 108, 800, 0, 1099}, {176, 150, 720, 0, 1046},
    };
    place(codewords_01234567);
    for (int mask = 0; mask < 8; mask++) {
        SCOPED_TRACE(testing::Message() << "mask " << mask);
        // Applied in turn over one matrix, as the build does.
        qr_apply_mask(mask, matrix);
        qr_set_format_info(mask, matrix);
        EXPECT_EQ(qr_penalty_runs(matrix), expected[mask].runs);
        EXPECT_EQ(qr_penalty_blocks(matrix), expected[mask].blocks);
        EXPECT_EQ(qr_penalty_finder_like(matrix), expected[mask].finder_like);
        EXPECT_EQ(qr_penalty_balance(matrix), expected[mask].balance);
        EXPECT_EQ(qr_penalty(matrix), expected[mask].total);
    }

    qr_mask = -1;
    qr_build_matrix(matrix, codewords_01234567);
    EXPECT_EQ(qr_mask, 2);
    for (int y = 0; y < 21; y++) {
        std::string row;
        for (int x = 0; x < 21; x++) {
            uint8_t v = cell(x, y);
            row += v == 1 ? '1' : v == 0 ? '0' : '?';
        }
        EXPECT_EQ(row, symbol_01234567[y]) << "row " << y;
    }
    // Nothing outside the 21 x 21 corner.
    int outside = 0;
    for (int x = 0; x < QR_MAX_MODULES; x++) {
        for (int y = 0; y < QR_MAX_MODULES; y++) {
            outside += (x >= 21 || y >= 21) && cell(x, y) != 0;
        }
    }
    EXPECT_EQ(outside, 0);
}

TEST(MaskChoice, PresetMaskIsUsedWithoutScoring) {
    set_version(1, QR_LEVEL_M);
    qr_mask = 5;
    qr_build_matrix(matrix, codewords_01234567);
    EXPECT_EQ(qr_mask, 5);
    // The format word of M with mask 5 stands in the matrix (1 = dark now).
    const char *word = "100000011001110";
    for (int k = 0; k < 6; k++) {
        EXPECT_EQ(cell(8, k), word[14 - k] - '0') << "bit " << k;
    }
}

TEST(MaskChoice, EqualLowestScoresKeepTheLowerMask) {
    // Random version 1 codewords (fixed seed); every build must pick the first
    // mask of lowest score, and ties of that score must occur among them.
    std::mt19937 random(4242);
    set_version(1, QR_LEVEL_L);
    int ties = 0;
    for (int round = 0; round < 400; round++) {
        uint8_t codewords[26];
        std::string input;
        for (uint8_t &byte : codewords) {
            byte = (uint8_t)random();
            input += std::to_string(byte) + " ";
        }
        place(codewords);
        int scores[8];
        int first_lowest = 0;
        for (int mask = 0; mask < 8; mask++) {
            qr_apply_mask(mask, matrix);
            qr_set_format_info(mask, matrix);
            scores[mask] = qr_penalty(matrix);
            if (scores[mask] < scores[first_lowest]) {
                first_lowest = mask;
            }
        }
        for (int mask = first_lowest + 1; mask < 8; mask++) {
            ties += scores[mask] == scores[first_lowest];
        }
        qr_mask = -1;
        qr_build_matrix(matrix, codewords);
        ASSERT_EQ(qr_mask, first_lowest) << "codewords " << input;
    }
    EXPECT_GT(ties, 0);
}

TEST(FormatInformation, WordsInBothCopies) {
    struct Case {
        int line, version, level, mask;
        const char *word;  // bit 14 first
    };
    const Case cases[] = {
        {__LINE__, 1, QR_LEVEL_M, 0, "101010000010010"}, {__LINE__, 1, QR_LEVEL_M, 5, "100000011001110"},
        {__LINE__, 1, QR_LEVEL_L, 0, "111011111000100"}, {__LINE__, 1, QR_LEVEL_H, 7, "000100000111011"},
        {__LINE__, 1, QR_LEVEL_M, 2, "101111001111100"}, {__LINE__, 40, QR_LEVEL_H, 7, "000100000111011"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line);
        set_version(c.version, c.level);
        for (uint8_t &byte : matrix) {
            byte = 0;
        }
        qr_set_function_patterns(matrix);
        qr_set_format_info(c.mask, matrix);
        EXPECT_EQ(format_copy(0), c.word);
        EXPECT_EQ(format_copy(1), c.word);
        EXPECT_EQ(cell(8, qr_width - 8), 0x30);  // the dark module
        EXPECT_EQ(cell(8, 6), 0x30);             // timing, passed over
        EXPECT_EQ(cell(6, 8), 0x30);
    }
}

TEST(Masking, ConditionsBitZeroAndRemainderModules) {
    // Mask conditions with i the row and j the column.
    const auto condition = encoder_test::mask_condition;
    std::mt19937 random(99);
    for (int version : {40, 2}) {  // version 2 (last) has 7 remainder modules
        SCOPED_TRACE(testing::Message() << "version " << version);
        set_version(version, QR_LEVEL_M);
        std::vector<uint8_t> codewords = encoder_test::random_bytes(random, qr_codeword_count);
        place(codewords.data());
        std::vector<uint8_t> placed(matrix, matrix + QR_MATRIX_BYTES);
        // Applied in an order that would show any accumulation of earlier masks.
        for (int mask : {7, 3, 3, 0, 5, 1, 6, 2, 4}) {
            SCOPED_TRACE(testing::Message() << "mask " << mask);
            qr_apply_mask(mask, matrix);
            for (int x = 0; x < qr_width; x++) {
                for (int y = 0; y < qr_width; y++) {
                    uint8_t before = placed[QR_MAX_MODULES * x + y];
                    if (before & QR_CELL_FUNCTION) {
                        ASSERT_EQ(cell(x, y), before);
                        continue;
                    }
                    int data_bit = before ? 1 : 0;  // remainder modules hold 0
                    uint8_t expected = (uint8_t)(before | (data_bit ^ condition(mask, y, x)));
                    ASSERT_EQ(cell(x, y), expected) << "(" << x << ", " << y << ")";
                }
            }
        }
    }
    // A remainder module is dark exactly where the condition holds: (0, 13)
    // under mask 1 (row 13 odd: light) and mask 2 (column 0: dark).
    qr_apply_mask(1, matrix);
    EXPECT_EQ(cell(0, 13) & QR_CELL_DARK_BITS, 0);
    qr_apply_mask(2, matrix);
    EXPECT_EQ(cell(0, 13) & QR_CELL_DARK_BITS, QR_CELL_MASKED_BIT);
}

TEST(Penalty, RunsAndFinderLikePatternsInOneLine) {
    // Row 0 of a version 1 matrix drawn as text over a checkerboard, which
    // adds nothing to rules 1 and 3 itself.
    const int N1 = QR_PENALTY_N1, N3 = QR_PENALTY_N3;
    struct Case {
        int line;
        const char *row;
        int runs, finder_like;
    };
    const Case cases[] = {
        {__LINE__, "#####.#.#.#.#.#.#.#.#", N1, 0},           // run of 5 at the edge
        {__LINE__, "#.#.#.#.#.#.#.#.#####", N1, 0},           // ... and at the other edge
        {__LINE__, "#.#.#######.#.#.#.#.#", N1 + 2, 0},       // run of 7
        {__LINE__, "#.#.####.#.#.#.#.#.#.", 0, 0},            // run of 4
        {__LINE__, "#####################", N1 + 16, 0},      // whole row: 19
        {__LINE__, "..........#..........", 2 * (N1 + 5), 0}, // two runs of 10
        // Four light modules before, light directly after.
        {__LINE__, "....#.###.#..#.#.#.#.", 0, N3},
        // Four light before but dark directly after: nothing.
        {__LINE__, "....#.###.##.#.#.#.#.", 0, 0},
        // Dark directly before, four light after: nothing.
        {__LINE__, "#.#.#.##.###.#....#.#", 0, 0},
        {__LINE__, "..#.#.#.##.###.#....#", 0, 0},
        // Light before and after, but dark within the next three on both sides.
        {__LINE__, "#.#..#.###.#..#.#.#.#", 0, 0},
        // At the left edge only a light module after it is needed.
        {__LINE__, "#.###.#.###.#.#.#.#.#", 0, N3},
        // Ending at the right edge, only a light module before it.
        {__LINE__, "#.#.#.#.###.#.#.###.#", 0, N3},
        {__LINE__, ".#.#.#.#.#.#.##.###.#", 0, 0},
        // Four light on the right only.
        {__LINE__, "#.#.#.#.#.#.###.#....", 0, N3},
    };
    set_version(1, QR_LEVEL_M);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": " << c.row);
        ASSERT_EQ(std::string(c.row).size(), 21u);
        draw_row_zero(c.row);
        EXPECT_EQ(qr_penalty_runs(matrix), c.runs);
        EXPECT_EQ(qr_penalty_finder_like(matrix), c.finder_like);
    }
}

// The rules exactly as they read, one line at a time, to hold the fast
// scoring of the encoder to them.
int plain_dark(int x, int y) {
    return (cell(x, y) & QR_CELL_DARK_BITS) != 0;
}

int plain_line(int a, int p, bool column) {
    return column ? plain_dark(a, p) : plain_dark(p, a);
}

int plain_rules(int rule) {
    const int w = qr_width;
    int score = 0;
    for (int a = 0; a < w; a++) {
        for (bool column : {true, false}) {
            auto c = [&](int p) { return plain_line(a, p, column); };
            if (rule == 1) {
                int p = 0;
                while (p < w - 4) {
                    int k = 1;
                    while (p + k < w && c(p + k) == c(p)) {
                        k++;
                    }
                    if (k >= 5) {
                        score += k - 2;
                    }
                    p += k;
                }
            } else if (rule == 3) {
                const int pattern[7] = {1, 0, 1, 1, 1, 0, 1};
                for (int p = 0; p <= w - 7; p++) {
                    if (p > 0 && c(p - 1)) {
                        continue;
                    }
                    bool matches = true;
                    for (int k = 0; k < 7; k++) {
                        matches = matches && c(p + k) == pattern[k];
                    }
                    if (!matches || (p + 7 < w && c(p + 7))) {
                        continue;
                    }
                    bool left = true, right = true;
                    for (int q = p - 4; q <= p - 2; q++) {
                        left = left && (q < 0 || !c(q));
                    }
                    for (int q = p + 8; q <= p + 10; q++) {
                        right = right && (q > w - 1 || !c(q));
                    }
                    score += left || right ? 40 : 0;
                }
            }
        }
    }
    if (rule == 4) {
        int light = 0;
        for (int x = 0; x < w; x++) {
            for (int y = 0; y < w; y++) {
                light += !plain_dark(x, y);
            }
        }
        int percent = light * 100 / (w * w);
        return (percent < 50 ? 50 - percent : percent - 50) / 5 * 10;
    }
    if (rule == 2) {
        for (int x = 0; x < w - 1; x++) {
            for (int y = 0; y < w - 1; y++) {
                int v = plain_dark(x, y);
                if (plain_dark(x + 1, y) == v && plain_dark(x, y + 1) == v && plain_dark(x + 1, y + 1) == v) {
                    score += 3;
                }
            }
        }
    }
    return score;
}

// The four fast rules and qr_penalty against the plain ones on the matrix
// as it stands; `what` names the matrix on failure.
void expect_plain_scores(const std::string &what) {
    SCOPED_TRACE(what);
    const int runs = plain_rules(1), blocks = plain_rules(2), finder_like = plain_rules(3),
              balance = plain_rules(4);
    EXPECT_EQ(qr_penalty_runs(matrix), runs);
    EXPECT_EQ(qr_penalty_blocks(matrix), blocks);
    EXPECT_EQ(qr_penalty_finder_like(matrix), finder_like);
    EXPECT_EQ(qr_penalty_balance(matrix), balance);
    EXPECT_EQ(qr_penalty(matrix), runs + blocks + finder_like + balance);
}

TEST(Penalty, FastRulesEqualThePlainRules) {
    // Random cell matrices (fixed seed) of several densities, so that long
    // runs, blocks and finder-like patterns all occur; every cell kind is
    // used: light and dark function cells, data cells with and without the
    // data and masked bits. Every width, so lines of one, two and three
    // 64-bit words, just below and above each word boundary.
    const uint8_t light_cells[] = {0x20, 0x00, 0x02};
    const uint8_t dark_cells[] = {0x30, 0x01, 0x03};
    std::mt19937 random(31337);
    int finder_hits = 0;
    for (int version = 1; version <= 40; version++) {
        for (int density : {10, 50, 90}) {
            set_version(version, QR_LEVEL_L);
            for (uint8_t &byte : matrix) {
                byte = 0;
            }
            for (int x = 0; x < qr_width; x++) {
                for (int y = 0; y < qr_width; y++) {
                    bool dark = (int)(random() % 100) < density;
                    cell(x, y) = dark ? dark_cells[random() % 3] : light_cells[random() % 3];
                }
            }
            expect_plain_scores("version " + std::to_string(version) + ", " +
                                std::to_string(density) + "% dark");
            finder_hits += plain_rules(3) / 40;
        }
    }
    EXPECT_GT(finder_hits, 10);
}

TEST(Penalty, FastRulesEqualThePlainRulesOnEdgeLines) {
    // One line drawn as text into a row and a column of a version 40
    // checkerboard, at the symbol's edges and on both sides of each 64-bit
    // word boundary of the packed lines. The text goes at the start of the
    // line ('<') or at its end ('>'); the rest keeps the checkerboard.
    struct Case {
        int line;
        char where;
        const char *text;
    };
    const Case cases[] = {
        {__LINE__, '<', "#.###.#."},        // finder-like at position 0: only p + 7 light
        {__LINE__, '>', ".#.###.#"},        // ... ending at the last position
        {__LINE__, '<', "#.###.##"},        // dark right after it: nothing
        {__LINE__, '>', "#.#.###.#"},       // dark right before it: nothing
        {__LINE__, '<', "....#.###.#.#"},   // four light before, light after
        {__LINE__, '<', "....#.###.##"},    // four light before, dark after
        {__LINE__, '<', "#####."},          // a run of exactly 5 at the edge
        {__LINE__, '>', ".#####"},          // ... at the other edge
        {__LINE__, '<', "....."},           // light run of 5
        {__LINE__, '<', "######"},          // 6
        {__LINE__, '*', "#"},               // the whole line dark
        {__LINE__, '*', "."},               // the whole line light
    };
    set_version(40, QR_LEVEL_M);
    const int w = qr_width;
    const uint8_t dark = QR_CELL_FUNCTION | QR_CELL_FUNCTION_DARK, light = QR_CELL_FUNCTION;
    for (const Case &c : cases) {
        for (int index : {0, 1, 62, 63, 64, 65, 127, 128, w - 2, w - 1}) {
            for (bool column : {false, true}) {
                checkerboard();
                const int n = (int)std::string(c.text).size();
                for (int p = 0; p < w; p++) {
                    int at = c.where == '<' ? p : c.where == '>' ? p - (w - n) : 0;
                    if (at < 0 || at >= n) {
                        continue;
                    }
                    uint8_t value = c.text[at] == '#' ? dark : light;
                    (column ? cell(index, p) : cell(p, index)) = value;
                }
                expect_plain_scores(testing::PrintToString(c.line) + ": " + c.text + " in " +
                                    (column ? "column " : "row ") + std::to_string(index));
            }
        }
    }
}

TEST(MaskChoice, ScoresOfEveryMaskEqualThePenaltyOfTheMaskedMatrix) {
    // The choice scores the candidates without masking the matrix; each
    // score must be qr_penalty of the matrix masked and formatted for it,
    // at every level (the format word differs) and widths of one, two and
    // three words per line; also over a matrix that still holds an earlier
    // mask and format word.
    std::mt19937 random(2718);
    for (int version : {1, 2, 7, 11, 14, 27, 28, 40}) {
        for (int level = 0; level < 4; level++) {
            SCOPED_TRACE(testing::Message() << "version " << version << " level " << level);
            set_version(version, level);
            std::vector<uint8_t> codewords = encoder_test::random_bytes(random, qr_codeword_count);
            place(codewords.data());
            qr_apply_mask(level + 3, matrix);
            qr_set_format_info(level + 3, matrix);
            int32_t scores[8];
            qr_score_masks(matrix, scores);
            for (int mask = 0; mask < 8; mask++) {
                qr_apply_mask(mask, matrix);
                qr_set_format_info(mask, matrix);
                EXPECT_EQ(scores[mask], qr_penalty(matrix)) << "mask " << mask;
                EXPECT_EQ(scores[mask], plain_rules(1) + plain_rules(2) + plain_rules(3) +
                                            plain_rules(4))
                    << "mask " << mask;
            }
        }
    }
}

TEST(MaskChoice, ScoresEqualThePlainRulesAtEveryWidth) {
    // The scores of the fast choice (packed planes laid down once per
    // version, format words set bit by bit) against the plain rules over
    // the masked matrix, for every version, each with another level.
    std::mt19937 random(1618);
    for (int version = 1; version <= 40; version++) {
        const int level = version % 4;
        SCOPED_TRACE(testing::Message() << "version " << version << " level " << level);
        set_version(version, level);
        std::vector<uint8_t> codewords = encoder_test::random_bytes(random, qr_codeword_count);
        place(codewords.data());
        int32_t scores[8];
        qr_score_masks(matrix, scores);
        for (int mask = 0; mask < 8; mask++) {
            qr_apply_mask(mask, matrix);
            qr_set_format_info(mask, matrix);
            ASSERT_EQ(scores[mask], plain_rules(1) + plain_rules(2) + plain_rules(3) +
                                        plain_rules(4))
                << "mask " << mask;
        }
    }
}

TEST(Build, MaskingAndReductionInOnePassEqualTheStepsInTurn) {
    // qr_mask_and_reduce against qr_apply_mask followed by the plain
    // reduction (cell AND 0x11 not 0), for every width and mask, over
    // random cells of every kind; cells outside the corner are not touched.
    const uint8_t kinds[] = {0x00, 0x01, 0x02, 0x03, 0x20, 0x30};
    std::mt19937 random(5);
    std::vector<uint8_t> expected(QR_MATRIX_BYTES), start(QR_MATRIX_BYTES);
    for (int version = 1; version <= 40; version++) {
        set_version(version, QR_LEVEL_M);
        for (int mask = 0; mask < 8; mask++) {
            SCOPED_TRACE(testing::Message() << "version " << version << " mask " << mask);
            for (int i = 0; i < QR_MATRIX_BYTES; i++) {
                start[i] = kinds[random() % 6];
            }
            std::copy(start.begin(), start.end(), matrix);
            qr_apply_mask(mask, matrix);
            for (int x = 0; x < qr_width; x++) {
                for (int y = 0; y < qr_width; y++) {
                    cell(x, y) = (cell(x, y) & QR_CELL_DARK_BITS) != 0 ? 1 : 0;
                }
            }
            std::copy(matrix, matrix + QR_MATRIX_BYTES, expected.begin());
            std::copy(start.begin(), start.end(), matrix);
            qr_mask_and_reduce(mask, matrix);
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), matrix));
        }
    }
}

TEST(Penalty, BlocksCountEveryOverlappingSquare) {
    set_version(1, QR_LEVEL_M);
    checkerboard();
    EXPECT_EQ(qr_penalty_blocks(matrix), 0);
    // A 3 x 3 dark area holds four overlapping 2 x 2 blocks.
    for (int x = 10; x < 13; x++) {
        for (int y = 10; y < 13; y++) {
            cell(x, y) = QR_CELL_FUNCTION | QR_CELL_FUNCTION_DARK;
        }
    }
    EXPECT_EQ(qr_penalty_blocks(matrix), 4 * QR_PENALTY_N2);
}

TEST(Penalty, BalanceCountsLightModulesAndTruncates) {
    const int N4 = QR_PENALTY_N4;
    struct Case {
        int line, light, points;
    };
    const Case cases[] = {
        {__LINE__, 199, N4}, {__LINE__, 200, N4}, {__LINE__, 220, 0},      {__LINE__, 241, 0},
        {__LINE__, 242, 0},  {__LINE__, 264, N4}, {__LINE__, 265, 2 * N4}, {__LINE__, 0, 10 * N4},
        {__LINE__, 441, 10 * N4},
    };
    set_version(1, QR_LEVEL_M);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": " << c.light << " light");
        for (uint8_t &byte : matrix) {
            byte = 0;
        }
        // Light cells first, column by column: a data cell with only its
        // unmasked data bit is light, one with the masked bit dark.
        int n = 0;
        for (int x = 0; x < 21; x++) {
            for (int y = 0; y < 21; y++, n++) {
                cell(x, y) = n < c.light ? QR_CELL_DATA_BIT : QR_CELL_MASKED_BIT;
            }
        }
        EXPECT_EQ(qr_penalty_balance(matrix), c.points);
    }
}

TEST(Build, EveryCellIsZeroOrOneWithTheDarkModuleSet) {
    std::mt19937 random(1234);
    for (int version : {2, 7, 21, 40}) {
        for (int level = 0; level < 4; level++) {
            SCOPED_TRACE(testing::Message() << "version " << version << " level " << level);
            set_version(version, level);
            std::vector<uint8_t> codewords = encoder_test::random_bytes(random, qr_codeword_count);
            qr_mask = -1;
            qr_build_matrix(matrix, codewords.data());
            ASSERT_GE(qr_mask, 0);
            ASSERT_LE(qr_mask, 7);
            int other = 0;
            for (int x = 0; x < QR_MAX_MODULES; x++) {
                for (int y = 0; y < QR_MAX_MODULES; y++) {
                    bool inside = x < qr_width && y < qr_width;
                    other += inside ? cell(x, y) > 1 : cell(x, y) != 0;
                }
            }
            EXPECT_EQ(other, 0);
            EXPECT_EQ(cell(8, qr_width - 8), 1);
            // The chosen mask's format word stands in the reduced matrix.
            static const int level_bits[4] = {8, 0, 24, 16};
            int data = (level_bits[level] + qr_mask) << 10;
            int remainder = data;
            for (int i = 14; i >= 10; i--) {
                if ((remainder >> i) & 1) {
                    remainder ^= 0x537 << (i - 10);
                }
            }
            int word = (data | remainder) ^ 0x5412;
            for (int k = 0; k < 6; k++) {
                EXPECT_EQ(cell(8, k), (word >> k) & 1) << "format bit " << k;
                EXPECT_EQ(cell(qr_width - 1 - k, 8), (word >> k) & 1) << "format bit " << k;
            }
        }
    }
}

}  // namespace
