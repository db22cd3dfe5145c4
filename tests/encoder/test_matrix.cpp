// Function patterns and codeword placement.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "encoder_test_helpers.h"
#include "qr_internal.h"

namespace {

using Cell = std::pair<int, int>;  // (x, y)

// Shared by every helper and test here, as are the qr_ globals. A draw_functions call discards
// what was in it, so a test that needs earlier contents must copy them first.
uint8_t matrix[QR_MATRIX_BYTES];

uint8_t &cell(int x, int y) {
    // The stride is QR_MAX_MODULES for every version, not qr_width, so a module keeps its byte
    // offset whatever the symbol size. Neighbours in y are adjacent bytes. Nothing checks the
    // range of x or y.
    return matrix[QR_MAX_MODULES * x + y];
}

// Sets the state for `version` and draws its function patterns into a
// cleared matrix.
void draw_functions(int version) {
    // Callers read qr_width and qr_codeword_count after this call to bound their loops and size
    // their codeword vectors, so it has to come first. Width runs from 21 at version 1 to 177 at
    // version 40.
    qr_version = version;
    qr_width = 4 * version + 17;
    qr_codeword_count = qr_version_table[version].total_codewords;
    // The whole array is cleared, not just the symbol's square; otherwise modules of a larger
    // version drawn earlier would remain outside a smaller one and be counted as stray.
    for (uint8_t &byte : matrix) {
        byte = 0;
    }
    qr_set_function_patterns(matrix);
}

// The data modules in placement order, by the rule as it reads in words:
// column pairs from the right edge, column 6 never in a pair, the first pair
// upwards and then alternately, the right module of a row before the left.
std::vector<Cell> walk_in_words(int w) {
    std::vector<Cell> order;
    // Direction follows this counter and not the column number, because the jump over column 6
    // breaks the regular step of the columns. In version 1, right takes 20, 18, 16, 14, 12, 10, 8,
    // 5, 3, 1, so the pair at 8 (number 6) goes up and the pair at 5 (number 7) goes down.
    int pair = 0;
    for (int right = w - 1; right > 0; right -= 2) {
        if (right == 6) {
            // Changing the loop variable itself shifts all later pairs to 5/4, 3/2 and 1/0.
            // Without it the pairs would be 6/5, 4/3 and 2/1, and column 0 would never be visited.
            right = 5;
        }
        for (int step = 0; step < w; step++) {
            int y = pair % 2 == 0 ? w - 1 - step : step;
            for (int x = right; x >= right - 1; x--) {
                // Only the function flag is tested, so the function patterns must be drawn before
                // the walk, while data bits already placed do not alter the order.
                if (!(cell(x, y) & QR_CELL_FUNCTION)) {
                    order.push_back({x, y});
                }
            }
        }
        pair++;
    }
    return order;
}

// The module that receives bit `bit` (0 = the first codeword's top bit).
Cell module_of_bit(int version, int bit) {
    // Redrawing removes the bit placed by an earlier call, so exactly one data module can be dark.
    // Cell lists the caller already holds are copies and stay valid.
    draw_functions(version);
    std::vector<uint8_t> codewords(qr_codeword_count, 0);
    // Bit 10, for example, sets codewords[1] to 0x80 >> 2 = 0x20.
    codewords[bit / 8] = (uint8_t)(0x80 >> (bit % 8));
    qr_place_codewords(matrix, codewords.data());
    Cell found = {-1, -1};
    int hits = 0;
    for (int x = 0; x < qr_width; x++) {
        for (int y = 0; y < qr_width; y++) {
            // Equality, not a mask: the cell must hold the data bit and nothing else, so dark
            // function modules are not hits.
            if (cell(x, y) == QR_CELL_DATA_BIT) {
                found = {x, y};
                hits++;
            }
        }
    }
    // The fatal ASSERT macros cannot be used in a function that returns a value. With no hit the
    // result is (-1, -1), which matches no real module, so the caller's comparison fails too.
    EXPECT_EQ(hits, 1) << "bit " << bit;
    return found;
}

TEST(FunctionPatterns, CountsOfFunctionAndDarkModules) {
    struct Case {
        int line, version, function_cells, dark_cells;
    };
    // Function cells are the symbol's area less its data modules. Version 2 has 25 * 25 = 625
    // modules, of which 44 * 8 + 7 = 359 carry data or remainder, leaving 266.
    const Case cases[] = {
        {__LINE__, 1, 233, 105},  {__LINE__, 2, 266, 126},   {__LINE__, 7, 457, 241},
        {__LINE__, 14, 678, 382}, {__LINE__, 40, 1681, 1029},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ", version " << c.version);
        draw_functions(c.version);
        int function_cells = 0, dark_cells = 0, other = 0;
        for (int x = 0; x < QR_MAX_MODULES; x++) {
            for (int y = 0; y < QR_MAX_MODULES; y++) {
                uint8_t v = cell(x, y);
                bool inside = x < qr_width && y < qr_width;
                if (v == 0x30 && inside) {
                    dark_cells++;
                    function_cells++;
                } else if (v == 0x20 && inside) {
                    function_cells++;
                } else if (v != 0) {
                    other++;  // a stray value, or a write outside the symbol
                }
            }
        }
        EXPECT_EQ(function_cells, c.function_cells);
        EXPECT_EQ(dark_cells, c.dark_cells);
        EXPECT_EQ(other, 0);
    }
}

TEST(FunctionPatterns, FormatAreasAreReservedLightButForTheTimingModules) {
    for (int version : {1, 2, 7, 21, 40}) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        draw_functions(version);
        int w = qr_width;
        std::vector<Cell> area;
        for (int i = 0; i < 9; i++) {
            area.push_back({8, i});
            area.push_back({i, 8});
        }
        // The strip at x = 8 starts at (8, w - 8), the module that a finished symbol always has
        // dark. At this stage it is expected light like the rest of the area.
        for (int i = 0; i < 8; i++) {
            area.push_back({8, w - 8 + i});
            area.push_back({w - 8 + i, 8});
        }
        for (const Cell &c : area) {
            bool timing = c == Cell{8, 6} || c == Cell{6, 8};
            EXPECT_EQ(cell(c.first, c.second), timing ? 0x30 : 0x20)
                << "(" << c.first << ", " << c.second << ")";
        }
    }
}

TEST(FunctionPatterns, AlignmentPatternsOfVersionSeven) {
    draw_functions(7);
    // Each drawn pattern: dark centre, light inner ring, dark outer ring.
    const Cell centres[] = {{22, 6}, {6, 22}, {22, 22}, {22, 38}, {38, 22}, {38, 38}};
    for (const Cell &c : centres) {
        SCOPED_TRACE(testing::Message() << "(" << c.first << ", " << c.second << ")");
        EXPECT_EQ(cell(c.first, c.second), 0x30);
        EXPECT_EQ(cell(c.first + 1, c.second + 1), 0x20);
        EXPECT_EQ(cell(c.first - 1, c.second), 0x20);
        EXPECT_EQ(cell(c.first + 2, c.second - 2), 0x30);
    }
    // The requests (38, 6) and (6, 38) find a finder module at their centre
    // and draw nothing: a pattern there would have made the data modules
    // (36, 8) and (8, 36), its outer corners, dark function modules.
    EXPECT_EQ(cell(36, 8), 0);
    EXPECT_EQ(cell(8, 36), 0);
}

TEST(VersionInformation, WordsAndTheirCells) {
    struct Case {
        int line, version, word;
    };
    // The top six of the 18 bits are the version itself: 0x07C94 >> 12 is 7 and 0x28C69 >> 12 is
    // 40.
    const Case cases[] = {
        {__LINE__, 7, 0x07C94}, {__LINE__, 8, 0x085BC}, {__LINE__, 40, 0x28C69},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ", version " << c.version);
        draw_functions(c.version);
        int w = qr_width;
        int bottom_left = 0, top_right = 0;
        for (int i = 0; i < 6; i++) {
            for (int j = 0; j < 3; j++) {
                // The two copies mirror each other across the diagonal, so one k serves both. In
                // version 7, w - 11 is 34, and i = 0, j = 2 gives bit 2 at (0, 36) and (36, 0).
                int k = 3 * i + j;
                uint8_t a = cell(i, w - 11 + j);
                uint8_t b = cell(w - 11 + j, i);
                // A cell that is neither light nor dark function would otherwise pass as a 0 bit.
                ASSERT_TRUE(a == 0x20 || a == 0x30);
                ASSERT_TRUE(b == 0x20 || b == 0x30);
                bottom_left |= (a == 0x30) << k;
                top_right |= (b == 0x30) << k;
            }
        }
        EXPECT_EQ(bottom_left, c.word);
        EXPECT_EQ(top_right, c.word);
    }
    // Version 7 cell by cell: bit 0 (0), bit 2 (1), bit 17 (0).
    draw_functions(7);
    EXPECT_EQ(cell(0, 34), 0x20);
    EXPECT_EQ(cell(34, 0), 0x20);
    EXPECT_EQ(cell(0, 36), 0x30);
    EXPECT_EQ(cell(36, 0), 0x30);
    EXPECT_EQ(cell(5, 36), 0x20);
    EXPECT_EQ(cell(36, 5), 0x20);
    // Below version 7 nothing is drawn there.
    draw_functions(6);
    EXPECT_EQ(cell(0, qr_width - 11), 0);
    EXPECT_EQ(cell(qr_width - 11, 0), 0);
}

TEST(Placement, FirstAndLastModulesOfTheWalk) {
    struct Case {
        int line, version, bit;
        Cell module;
    };
    const Case cases[] = {
        {__LINE__, 1, 0, {20, 20}},   {__LINE__, 1, 1, {19, 20}},  {__LINE__, 1, 2, {20, 19}},
        {__LINE__, 1, 207, {0, 12}},  {__LINE__, 2, 0, {24, 24}},  {__LINE__, 2, 1, {23, 24}},
        {__LINE__, 2, 2, {24, 23}},   {__LINE__, 2, 3, {23, 23}},  {__LINE__, 40, 0, {176, 176}},
        {__LINE__, 40, 1, {175, 176}}, {__LINE__, 40, 2, {176, 175}},
        {__LINE__, 40, 3706 * 8 - 1, {0, 165}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ", version " << c.version
                                        << ", bit " << c.bit);
        EXPECT_EQ(module_of_bit(c.version, c.bit), c.module);
    }
}

TEST(Placement, VersionOneSkipsTheTimingColumn) {
    draw_functions(1);
    std::vector<Cell> order = walk_in_words(21);
    ASSERT_EQ(order.size(), 208u);
    int at = -1;
    for (size_t i = 0; i < order.size(); i++) {
        // (7, 9) ends the upward pair 8/7, at index 183: four pairs of 24 modules, two of 40 and
        // one of 8 come to 184. The next module must be (5, 9), the top of the downward pair 5/4.
        if (order[i] == Cell{7, 9}) {
            at = (int)i;
        }
    }
    ASSERT_GE(at, 0);
    EXPECT_EQ(module_of_bit(1, at), (Cell{7, 9}));
    EXPECT_EQ(module_of_bit(1, at + 1), (Cell{5, 9}));
}

TEST(Placement, VersionTwoLeavesSevenRemainderModules) {
    draw_functions(2);
    // With all bits set, every module that receives one becomes nonzero, so the zeros left are
    // exactly the remainder.
    std::vector<uint8_t> ones(qr_codeword_count, 0xFF);
    qr_place_codewords(matrix, ones.data());
    std::vector<Cell> untouched;
    for (int x = 0; x < qr_width; x++) {
        for (int y = 0; y < qr_width; y++) {
            if (cell(x, y) == 0) {
                untouched.push_back({x, y});
            }
        }
    }
    // Listed in scan order, x before y, not in walk order. The last pair runs down and the 352nd
    // bit lands on (1, 13), so (0, 13) is the first module left over.
    const std::vector<Cell> expected = {{0, 13}, {0, 14}, {0, 15}, {0, 16},
                                        {1, 14}, {1, 15}, {1, 16}};
    EXPECT_EQ(untouched, expected);
}

TEST(Placement, EveryVersionFollowsTheWalkAndLeavesItsRemainder) {
    // Remainder modules by version: 0, 7 for 2-6, 0 for 7-13, 3 for 14-20,
    // 4 for 21-27, 3 for 28-34, 0 for 35-40.
    std::mt19937 random(7);
    for (int version = 1; version <= 40; version++) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        int remainder = version >= 2 && version <= 6     ? 7
                        : version >= 14 && version <= 20 ? 3
                        : version >= 21 && version <= 27 ? 4
                        : version >= 28 && version <= 34 ? 3
                                                         : 0;
        draw_functions(version);
        std::vector<Cell> order = walk_in_words(qr_width);
        // Fatal on a mismatch, since the loop below takes each position in the walk as a bit
        // number.
        ASSERT_EQ((int)order.size(), 8 * qr_codeword_count + remainder);
        std::vector<uint8_t> codewords = encoder_test::random_bytes(random, qr_codeword_count);
        // Function cells must survive placement unchanged.
        std::vector<uint8_t> before(matrix, matrix + QR_MATRIX_BYTES);
        qr_place_codewords(matrix, codewords.data());
        for (size_t i = 0; i < order.size(); i++) {
            // Position 10 reads bit 5 of codeword 1. Positions past the last codeword are
            // remainder modules and must stay 0.
            int bit = i < (size_t)(8 * qr_codeword_count)
                          ? (codewords[i / 8] >> (7 - i % 8)) & 1
                          : 0;
            ASSERT_EQ(cell(order[i].first, order[i].second), bit ? QR_CELL_DATA_BIT : 0)
                << "walk position " << i;
        }
        for (int i = 0; i < QR_MATRIX_BYTES; i++) {
            if (before[i] & QR_CELL_FUNCTION) {
                ASSERT_EQ(matrix[i], before[i]) << "function byte " << i;
            }
        }
    }
}

}  // namespace
