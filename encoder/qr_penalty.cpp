// The penalty score that chooses the mask: the four rules, each as a fast
// bit-parallel form over the packed symbol (the plain form of each rule is
// written beside it, and the tests hold the fast forms to the plain ones).
#include "qr_internal.h"

// The absolute value of `value`.
static int qr_abs(int value) {
    return value < 0 ? -value : value;
}

// The rules work on the symbol packed into bits, one line per 64-bit word
// group: `columns[x]` holds column x, module (x, y) in bit y % 64 of word
// y / 64, and `rows[y]` holds row y, module (x, y) in bit x % 64 of word
// x / 64; 1 is dark, bits beyond the width are 0. Read across the array,
// the words are bit-parallel: walking columns[0], columns[1], ... walks all
// rows at once, bit y of each word following row y, and walking rows[]
// walks all columns at once. So a rule that looks along a line is applied
// to 64 lines per word operation, to the rows through `columns` and to the
// columns through `rows`. Every score equals that of the plain rule given
// beside each.

// The words that a line of `w` modules uses, 1 to 3.
static int qr_line_words(int w) {
    return (w + 63) / 64;
}

// The bits of word `k` that stand for positions 0 to count - 1 of a line.
static uint64_t qr_positions_below(int k, int count) {
    int in_word = count - 64 * k;
    if (in_word >= 64) {
        return ~(uint64_t)0;
    }
    return in_word <= 0 ? 0 : ((uint64_t)1 << in_word) - 1;
}

// The 1 bits of `word`, counted in place by halves, nibbles and bytes (a
// portable count that needs no library and no special instruction).
static int qr_popcount(uint64_t word) {
    word = word - ((word >> 1) & 0x5555555555555555ull);
    word = (word & 0x3333333333333333ull) + ((word >> 2) & 0x3333333333333333ull);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return (int)((word * 0x0101010101010101ull) >> 56);
}

// Transposes the 64 x 64 bit block `block` in place: bit j of block[i]
// trades places with bit i of block[j]. The off-diagonal halves are swapped,
// then the quarters within each half, and so on down to single bits.
static void qr_transpose_block(uint64_t *block) {
    uint64_t keep = 0x00000000FFFFFFFFull;
    for (int span = 32; span != 0; span >>= 1, keep ^= keep << span) {
        for (int k = 0; k < 64; k = ((k | span) + 1) & ~span) {
            uint64_t t = ((block[k] >> span) ^ block[k | span]) & keep;
            block[k] ^= t << span;
            block[k | span] ^= t;
        }
    }
}

// lines_out[b][a] = bit b of lines_in[a] for the `w` x `w` corner: turns
// columns into rows and rows into columns. Entries beyond the width are 0.
void qr_transpose_lines(const uint64_t (*lines_in)[QR_LINE_WORDS],
                               uint64_t (*lines_out)[QR_LINE_WORDS], int w) {
    int words = qr_line_words(w);
    uint64_t block[64];
    for (int a_word = 0; a_word < words; a_word++) {
        for (int b_word = 0; b_word < words; b_word++) {
            for (int i = 0; i < 64; i++) {
                int a = 64 * a_word + i;
                block[i] = a < w ? lines_in[a][b_word] : 0;
            }
            qr_transpose_block(block);
            for (int j = 0; j < 64; j++) {
                int b = 64 * b_word + j;
                if (b < w) {
                    lines_out[b][a_word] = block[j];
                }
            }
        }
    }
    for (int b = 0; b < w; b++) {
        for (int k = words; k < QR_LINE_WORDS; k++) {
            lines_out[b][k] = 0;
        }
    }
}

// The cells[0 .. count - 1] (count 1 to 8) as one word, cell t in byte t.
// Eight cells are written out so that the compiler makes one load of them.
static uint64_t qr_eight_cells(const uint8_t *cells, int count) {
    if (count == 8) {
        return (uint64_t)cells[0] | (uint64_t)cells[1] << 8 | (uint64_t)cells[2] << 16 |
               (uint64_t)cells[3] << 24 | (uint64_t)cells[4] << 32 | (uint64_t)cells[5] << 40 |
               (uint64_t)cells[6] << 48 | (uint64_t)cells[7] << 56;
    }
    uint64_t word = 0;
    for (int t = 0; t < count; t++) {
        word |= (uint64_t)cells[t] << (8 * t);
    }
    return word;
}

// Bit 0 of each byte of `bytes` (all other bits 0) gathered into bits 0 to
// 7: the multiplier moves bit 8t to bit 56 + t, and no two of its products
// meet, so nothing carries.
static uint64_t qr_gather_bytes(uint64_t bytes) {
    return (bytes * 0x0102040810204080ull) >> 56;
}

// Packs the qr_width x qr_width cells of `matrix`, column by column, into
// the planes that are not null: `dark` (cell AND 0x11 not 0), `function_dark`
// (a dark function module), `data_module` (no QR_CELL_FUNCTION) and
// `data_bit` (a data module whose QR_CELL_DATA_BIT is set). Eight cells are
// taken at a time; each test is a shift and AND on all eight bytes. Words
// beyond the width are 0. Reads qr_width.
void qr_pack_planes(const uint8_t *matrix, uint64_t (*dark)[QR_LINE_WORDS],
                           uint64_t (*function_dark)[QR_LINE_WORDS],
                           uint64_t (*data_module)[QR_LINE_WORDS],
                           uint64_t (*data_bit)[QR_LINE_WORDS]) {
    const uint64_t ones = 0x0101010101010101ull;
    int w = qr_width;
    for (int x = 0; x < w; x++) {
        const uint8_t *column = &matrix[QR_MAX_MODULES * x];
        for (int k = 0; k < QR_LINE_WORDS; k++) {
            if (dark) dark[x][k] = 0;
            if (function_dark) function_dark[x][k] = 0;
            if (data_module) data_module[x][k] = 0;
            if (data_bit) data_bit[x][k] = 0;
        }
        for (int y = 0; y < w; y += 8) {
            int count = w - y < 8 ? w - y : 8;
            uint64_t cells = qr_eight_cells(column + y, count);
            uint64_t in_column = ((uint64_t)1 << count) - 1;
            int k = y / 64;
            int shift = y % 64;
            uint64_t not_function = ~(cells >> 5) & ones;
            if (dark) {
                dark[x][k] |= (qr_gather_bytes((cells | (cells >> 4)) & ones) & in_column) << shift;
            }
            if (function_dark) {
                uint64_t bits = (cells >> 5) & (cells >> 4) & ones;
                function_dark[x][k] |= (qr_gather_bytes(bits) & in_column) << shift;
            }
            if (data_module) {
                data_module[x][k] |= (qr_gather_bytes(not_function) & in_column) << shift;
            }
            if (data_bit) {
                uint64_t bits = (cells >> 1) & not_function;
                data_bit[x][k] |= (qr_gather_bytes(bits) & in_column) << shift;
            }
        }
    }
}

// Packs the dark modules of the matrix as it stands into both line sets.
static void qr_pack_modules(const uint8_t *matrix, QrModuleLines *lines) {
    qr_pack_planes(matrix, lines->columns, nullptr, nullptr, nullptr);
    qr_transpose_lines(lines->columns, lines->rows, qr_width);
}

// Rule 1 along the lines that `lines` holds bit-parallel (rows through
// `columns`, columns through `rows`), for a symbol of width `w`.
// Plain rule, per line: p = 0; while p < w - 4: extend the run from p to its
// length k, add k - 2 (N1 + k - 5) when k >= 5, continue after the run.
// Runs that start at p >= w - 4 are shorter than 5, so this is the sum over
// maximal runs. Here `five` marks the positions that end five modules of one
// colour: a run of k >= 5 at positions a to a + k - 1 has them at a + 4 to
// a + k - 1. Marked with the two positions after each as well (which lie in
// the next run before its own first mark, or past the end of the line), a
// run holds a + 4 to a + k + 1: k - 2 marks, its score, counted with one
// population count per step.
static_assert(QR_PENALTY_N1 == 3, "a run of five scores its k - 2 marks");
static int qr_runs_along(const uint64_t (*lines)[QR_LINE_WORDS], int w) {
    int marks = 0;
    for (int k = 0; k < qr_line_words(w); k++) {
        uint64_t in_symbol = qr_positions_below(k, w);
        uint64_t same_1 = 0, same_2 = 0, same_3 = 0, five_1 = 0, five_2 = 0;
        for (int p = 1; p < w; p++) {
            uint64_t same = ~(lines[p][k] ^ lines[p - 1][k]) & in_symbol;
            uint64_t five = same & same_1 & same_2 & same_3;
            marks += qr_popcount(five | five_1 | five_2);
            same_3 = same_2;
            same_2 = same_1;
            same_1 = same;
            five_2 = five_1;
            five_1 = five;
        }
        // Positions w and w + 1, past the end of the line.
        marks += qr_popcount(five_1 | five_2) + qr_popcount(five_1);
    }
    return marks;
}

// Word k of line position `position`, 0 (light) outside 0 to w - 1.
static uint64_t qr_padded_word(const uint64_t (*lines)[QR_LINE_WORDS], int k, int w,
                               int position) {
    return position >= 0 && position < w ? lines[position][k] : 0;
}

// Rule 3 along the lines that `lines` holds bit-parallel, width `w`.
// Plain rule, per line, for every start p from 0 to w - 7: no points if
// c(p - 1) is dark (p > 0); c(p) to c(p + 6) must be dark, light, dark,
// dark, dark, light, dark; no points if c(p + 7) is dark (p + 7 < w); add N3
// when each of p - 2, p - 3, p - 4 inside the line is light, or each of
// p + 8, p + 9, p + 10 inside the line is light. Here the line is read
// with four light positions added on each side, which is what the plain
// rule's edge exceptions amount to, and the tests are word operations.
static int qr_finder_like_along(const uint64_t (*lines)[QR_LINE_WORDS], int w) {
    static const int QR_FINDER_MARGIN = 4;
    static const int QR_PADDED = QR_MAX_MODULES + 2 * QR_FINDER_MARGIN;
    // For positions q of the padded line: `single` is light, dark, light at
    // q - 1, q, q + 1; `triple` dark at q to q + 2; `clear` light at q to
    // q + 2. A pattern at p is single(p), triple(p + 2) and single(p + 6),
    // with clear(p - 4) on the left or clear(p + 8) on the right.
    uint64_t single[QR_PADDED];
    uint64_t triple[QR_PADDED];
    uint64_t clear[QR_PADDED];
    int hits = 0;
    int padded_length = w + 2 * QR_FINDER_MARGIN;
    for (int k = 0; k < qr_line_words(w); k++) {
        uint64_t before = 0;
        uint64_t here = qr_padded_word(lines, k, w, 0 - QR_FINDER_MARGIN);
        uint64_t after = qr_padded_word(lines, k, w, 1 - QR_FINDER_MARGIN);
        uint64_t further = qr_padded_word(lines, k, w, 2 - QR_FINDER_MARGIN);
        for (int q = 0; q < padded_length; q++) {
            single[q] = ~before & here & ~after;
            triple[q] = here & after & further;
            clear[q] = ~(here | after | further);
            before = here;
            here = after;
            after = further;
            further = qr_padded_word(lines, k, w, q + 3 - QR_FINDER_MARGIN);
        }
        for (int p = QR_FINDER_MARGIN; p <= w - 7 + QR_FINDER_MARGIN; p++) {
            uint64_t found = single[p] & triple[p + 2] & single[p + 6] &
                             (clear[p - 4] | clear[p + 8]);
            if (found != 0) {
                hits += qr_popcount(found);
            }
        }
    }
    return hits * QR_PENALTY_N3;
}

// Rule 2 over the columns of a symbol of width `w`.
// Plain rule: for x and y from 0 to w - 2, add N2 when (x, y), (x + 1, y),
// (x, y + 1) and (x + 1, y + 1) have one colour. Here `below` is a column
// shifted by one module, so bit y of it is module y + 1.
static int qr_blocks_of(const uint64_t (*columns)[QR_LINE_WORDS], int w) {
    int words = qr_line_words(w);
    int blocks = 0;
    for (int x = 0; x + 1 < w; x++) {
        const uint64_t *left = columns[x];
        const uint64_t *right = columns[x + 1];
        for (int k = 0; k < words; k++) {
            uint64_t left_below = left[k] >> 1;
            uint64_t right_below = right[k] >> 1;
            if (k + 1 < words) {
                left_below |= left[k + 1] << 63;
                right_below |= right[k + 1] << 63;
            }
            uint64_t one_colour = ~(left[k] ^ right[k]) & ~(left[k] ^ left_below) &
                                  ~(left_below ^ right_below);
            blocks += qr_popcount(one_colour & qr_positions_below(k, w - 1));
        }
    }
    return blocks * QR_PENALTY_N2;
}

// Rule 4 over the columns of a symbol of width `w`.
// Plain rule: n = the light modules among all w x w, P = n x 100 / (w x w)
// truncated, add (|50 - P| / 5, truncated) x N4. Light, not dark, is
// counted: with w x w odd and P truncated, the two counts differ.
static int qr_balance_of(const uint64_t (*columns)[QR_LINE_WORDS], int w) {
    int dark = 0;
    for (int x = 0; x < w; x++) {
        for (int k = 0; k < qr_line_words(w); k++) {
            dark += qr_popcount(columns[x][k]);
        }
    }
    int percent = (w * w - dark) * 100 / (w * w);
    return qr_abs(50 - percent) / 5 * QR_PENALTY_N4;
}

// The whole score of a packed symbol of width `w`.
int qr_penalty_of_lines(const QrModuleLines *lines, int w) {
    return qr_runs_along(lines->columns, w) + qr_runs_along(lines->rows, w) +
           qr_blocks_of(lines->columns, w) + qr_finder_like_along(lines->columns, w) +
           qr_finder_like_along(lines->rows, w) + qr_balance_of(lines->columns, w);
}

// Rule 1: every run of k >= 5 modules of one colour in a row or column adds
// N1 + (k - 5). Reads qr_width; only reads the matrix.
int qr_penalty_runs(const uint8_t *matrix) {
    QrModuleLines lines;
    qr_pack_modules(matrix, &lines);
    return qr_runs_along(lines.columns, qr_width) + qr_runs_along(lines.rows, qr_width);
}

// Rule 2: every 2 x 2 block of one colour adds N2, overlapping blocks each.
// Reads qr_width; only reads the matrix.
int qr_penalty_blocks(const uint8_t *matrix) {
    QrModuleLines lines;
    qr_pack_modules(matrix, &lines);
    return qr_blocks_of(lines.columns, qr_width);
}

// Rule 3: every finder-like 1:1:3:1:1 pattern in a row or column, light
// before and after it and four light modules (or the edge) on one side, adds
// N3. Reads qr_width; only reads the matrix.
int qr_penalty_finder_like(const uint8_t *matrix) {
    QrModuleLines lines;
    qr_pack_modules(matrix, &lines);
    return qr_finder_like_along(lines.columns, qr_width) +
           qr_finder_like_along(lines.rows, qr_width);
}

// Rule 4: N4 for every full 5 points by which the truncated percentage of
// LIGHT modules lies away from 50. Reads qr_width; only reads the matrix.
int qr_penalty_balance(const uint8_t *matrix) {
    QrModuleLines lines;
    qr_pack_planes(matrix, lines.columns, nullptr, nullptr, nullptr);
    return qr_balance_of(lines.columns, qr_width);
}

// The penalty score of the matrix as it stands: the sum of the four rules.
// Reads qr_width; only reads the matrix.
int qr_penalty(const uint8_t *matrix) {
    QrModuleLines lines;
    qr_pack_modules(matrix, &lines);
    return qr_penalty_of_lines(&lines, qr_width);
}
