// Masking, the penalty score that chooses the mask, the format information,
// and the matrix build that ties placement, masking and format together.
#include "qr_internal.h"

// 1 when a cell is dark: a dark function module, or a data module whose
// masked bit is set (the unmasked data bit never counts).
static int qr_cell_dark(uint8_t cell) {
    return (cell & QR_CELL_DARK_BITS) != 0 ? 1 : 0;
}

// The absolute value of `value`.
int qr_abs(int value) {
    return value < 0 ? -value : value;
}

// 1 when mask pattern `mask` inverts the data module in row i, column j; any
// mask other than 0 to 6 is pattern 7.
static int qr_mask_condition(int mask, int i, int j) {
    switch (mask) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return (i / 2 + j / 3) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default: return ((i * j) % 3 + (i + j) % 2) % 2 == 0;
    }
}

// Sets the masked bit of every data cell of the qr_width x qr_width symbol to
// its data bit XOR the condition of `mask` (0-7; others act as 7). The bit is
// recomputed from the data bit, so masks can be applied one after another
// over the same matrix. Function cells are left alone.
// Plain form: for each row i and column j, unless (j, i) is a function cell,
// bit 0 = data bit XOR qr_mask_condition(mask, i, j). Every condition repeats
// after 12 rows and 12 columns, so it is taken from a 12 x 12 tile, and the
// matrix is walked column by column in its byte order.
void qr_apply_mask(int mask, uint8_t *matrix) {
    static const int QR_MASK_PERIOD = 12;
    uint8_t tile[QR_MASK_PERIOD][QR_MASK_PERIOD];  // [j mod 12][i mod 12]
    for (int j = 0; j < QR_MASK_PERIOD; j++) {
        for (int i = 0; i < QR_MASK_PERIOD; i++) {
            tile[j][i] = (uint8_t)qr_mask_condition(mask, i, j);
        }
    }
    int w = qr_width;
    for (int j = 0; j < w; j++) {
        uint8_t *column = &matrix[QR_MAX_MODULES * j];
        const uint8_t *conditions = tile[j % QR_MASK_PERIOD];
        int i_mod = 0;
        for (int i = 0; i < w; i++) {
            uint8_t cell = column[i];
            uint8_t masked = (uint8_t)((cell & ~QR_CELL_MASKED_BIT) |
                                       (((cell >> 1) ^ conditions[i_mod]) & QR_CELL_MASKED_BIT));
            column[i] = (cell & QR_CELL_FUNCTION) ? cell : masked;
            i_mod = i_mod == QR_MASK_PERIOD - 1 ? 0 : i_mod + 1;
        }
    }
}

// Writes the 15-bit format word of qr_level and `mask` (0-7) into both copies
// beside the finders, and the dark module at (8, qr_width - 8). The word is
// level indicator and mask, their BCH(15,5) remainder (generator 0x537),
// XOR 0x5412. A qr_level outside 0-3 is written as H.
void qr_set_format_info(int mask, uint8_t *matrix) {
    static const int level_bits[4] = {8, 0, 24, 16};  // L 01, M 00, Q 11, H 10
    int level_value = qr_level >= 0 && qr_level <= 3 ? level_bits[qr_level] : 16;
    int data = (level_value + mask) << 10;
    int remainder = data;
    for (int i = 0; i < 5; i++) {
        if ((remainder >> (14 - i)) & 1) {
            remainder ^= 0x537 << (4 - i);
        }
    }
    int word = (remainder + data) ^ 0x5412;
    int w = qr_width;
    for (int k = 0; k < 15; k++) {
        uint8_t value = ((word >> k) & 1) ? (QR_CELL_FUNCTION | QR_CELL_FUNCTION_DARK)
                                          : QR_CELL_FUNCTION;
        int x1, y1, x2, y2;
        if (k < 6) {
            x1 = 8; y1 = k;
            x2 = w - 1 - k; y2 = 8;
        } else if (k < 8) {
            x1 = 8; y1 = k + 1;          // (8, 7), (8, 8): past the timing row
            x2 = w - 1 - k; y2 = 8;      // (w - 7, 8), (w - 8, 8)
        } else if (k == 8) {
            x1 = 7; y1 = 8;
            x2 = 8; y2 = w - 7;
        } else {
            x1 = 14 - k; y1 = 8;
            x2 = 8; y2 = w - 15 + k;
        }
        matrix[QR_MAX_MODULES * x1 + y1] = value;
        matrix[QR_MAX_MODULES * x2 + y2] = value;
    }
    matrix[QR_MAX_MODULES * 8 + w - 8] = QR_CELL_FUNCTION | QR_CELL_FUNCTION_DARK;
}

// The penalty rules below read the matrix in its byte order: a column is
// contiguous, so columns are scanned one by one and all rows at once, each
// row keeping its own running state. Every score equals that of the plain
// rule given in each comment.

// Rule 1: every run of k >= 5 modules of one colour in a row or column adds
// N1 + (k - 5).
// Plain rule, per line: p = 0; while p < w - 4: extend the run from p to its
// length k, add k - 2 when k >= 5, continue after the run. Runs that start
// at p >= w - 4 are shorter than 5, so this is the sum over maximal runs.
// Here every run is counted as it grows, without a branch: N1 when it
// reaches 5 modules, 1 more for each further module.
int qr_penalty_runs(const uint8_t *matrix) {
    int w = qr_width;
    int score = 0;
    uint8_t row_colour[QR_MAX_MODULES];
    int32_t row_run[QR_MAX_MODULES];
    for (int y = 0; y < w; y++) {
        row_colour[y] = 2;  // no colour yet: the first module starts a run
        row_run[y] = 0;
    }
    for (int x = 0; x < w; x++) {
        const uint8_t *column = &matrix[QR_MAX_MODULES * x];
        int colour = 2;
        int run = 0;
        for (int y = 0; y < w; y++) {
            int c = qr_cell_dark(column[y]);
            run = run * (c == colour) + 1;  // longer run, or a new one
            colour = c;
            score += (run == 5) * QR_PENALTY_N1 + (run > 5);
            int row = row_run[y] * (c == row_colour[y]) + 1;
            row_run[y] = row;
            row_colour[y] = (uint8_t)c;
            score += (row == 5) * QR_PENALTY_N1 + (row > 5);
        }
    }
    return score;
}

// Rule 2: every 2 x 2 block of one colour adds N2, overlapping blocks each.
// Plain rule: for x and y from 0 to w - 2, add N2 when (x, y), (x + 1, y),
// (x, y + 1) and (x + 1, y + 1) have one colour. Here each column's colours
// are taken once and compared with the previous column's.
int qr_penalty_blocks(const uint8_t *matrix) {
    int w = qr_width;
    int score = 0;
    uint8_t colours_a[QR_MAX_MODULES];
    uint8_t colours_b[QR_MAX_MODULES];
    uint8_t *previous = colours_a;
    uint8_t *current = colours_b;
    for (int x = 0; x < w; x++) {
        const uint8_t *column = &matrix[QR_MAX_MODULES * x];
        for (int y = 0; y < w; y++) {
            current[y] = (uint8_t)qr_cell_dark(column[y]);
        }
        if (x > 0) {
            for (int y = 0; y < w - 1; y++) {
                int colour = current[y];
                int differs = (current[y + 1] ^ colour) | (previous[y] ^ colour) |
                              (previous[y + 1] ^ colour);
                score += (differs == 0) * QR_PENALTY_N2;
            }
        }
        uint8_t *swap = previous;
        previous = current;
        current = swap;
    }
    return score;
}

// Rule 3 as a window test. `window` holds the colours of positions p - 4 to
// p + 10 of a line, p - 4 in bit 14 and p + 10 in bit 0, positions outside
// the line light. Outside positions being light is exactly what the plain
// rule's edge exceptions say (no test before position 0 or at position w).
static const int QR_FINDER_CORE_BITS = 0x0FF8;   // p - 1 to p + 7
static const int QR_FINDER_CORE = 0x05D0;        // light, 1 0 1 1 1 0 1, light
static const int QR_FINDER_LEFT_BITS = 0x7000;   // p - 4 to p - 2
static const int QR_FINDER_RIGHT_BITS = 0x0007;  // p + 8 to p + 10

static int qr_finder_window_scores(int window) {
    return (window & QR_FINDER_CORE_BITS) == QR_FINDER_CORE &&
           ((window & QR_FINDER_LEFT_BITS) == 0 || (window & QR_FINDER_RIGHT_BITS) == 0);
}

// Rule 3: every finder-like 1:1:3:1:1 pattern in a row or column, light
// before and after it and four light modules on one side, adds N3.
// Plain rule, per line, for every start p from 0 to w - 7: no points if
// c(p - 1) is dark (p > 0); c(p) to c(p + 6) must be dark, light, dark,
// dark, dark, light, dark; no points if c(p + 7) is dark (p + 7 < w); add N3
// when each of p - 2, p - 3, p - 4 inside the line is light, or each of
// p + 8, p + 9, p + 10 inside the line is light. Here a 15-bit window is
// shifted along the line; after position q it ends at p + 10 = q, and the
// line is followed by four light positions so that p runs up to w - 7.
int qr_penalty_finder_like(const uint8_t *matrix) {
    int w = qr_width;
    int hits = 0;
    uint16_t row_window[QR_MAX_MODULES];
    for (int y = 0; y < w; y++) {
        row_window[y] = 0;
    }
    for (int x = 0; x < w + 4; x++) {
        const uint8_t *column = x < w ? &matrix[QR_MAX_MODULES * x] : nullptr;
        int window = 0;
        for (int y = 0; y < w + 4; y++) {
            int c = x < w && y < w ? qr_cell_dark(column[y]) : 0;
            if (x < w) {
                window = ((window << 1) | c) & 0x7FFF;
                if (y >= 10) {
                    hits += qr_finder_window_scores(window);
                }
            }
            if (y < w) {
                row_window[y] = (uint16_t)(((row_window[y] << 1) | c) & 0x7FFF);
                if (x >= 10) {
                    hits += qr_finder_window_scores(row_window[y]);
                }
            }
        }
    }
    return hits * QR_PENALTY_N3;
}

// Rule 4: N4 for every full 5 points by which the truncated percentage of
// LIGHT modules lies away from 50.
int qr_penalty_balance(const uint8_t *matrix) {
    int w = qr_width;
    int light = 0;
    for (int x = 0; x < w; x++) {
        for (int y = 0; y < w; y++) {
            light += 1 - qr_cell_dark(matrix[QR_MAX_MODULES * x + y]);
        }
    }
    int percent = light * 100 / (w * w);
    return qr_abs(50 - percent) / 5 * QR_PENALTY_N4;
}

// The penalty score of the matrix as it stands: the sum of the four rules.
// Reads qr_width; only reads the matrix.
int qr_penalty(const uint8_t *matrix) {
    return qr_penalty_runs(matrix) + qr_penalty_blocks(matrix) +
           qr_penalty_finder_like(matrix) + qr_penalty_balance(matrix);
}

// Builds the finished symbol from the qr_codeword_count codewords: clears
// the matrix, draws the function patterns, places the codewords, chooses the
// mask by lowest penalty when qr_mask is -1 (ties keep the lower mask) and
// stores it in qr_mask, applies it with its format word, and reduces every
// cell of the qr_width x qr_width corner to 1 (dark) or 0. Reads qr_version,
// qr_width, qr_codeword_count, qr_level and qr_mask.
void qr_build_matrix(uint8_t *matrix, const uint8_t *codewords) {
    for (int i = 0; i < QR_MATRIX_BYTES; i++) {
        matrix[i] = 0;
    }
    qr_set_function_patterns(matrix);
    qr_place_codewords(matrix, codewords);

    if (qr_mask == -1) {
        qr_mask = 0;
        qr_apply_mask(0, matrix);
        qr_set_format_info(0, matrix);
        int best = qr_penalty(matrix);
        for (int m = 1; m < 8; m++) {
            qr_apply_mask(m, matrix);
            qr_set_format_info(m, matrix);
            int score = qr_penalty(matrix);
            if (score < best) {
                best = score;
                qr_mask = m;
            }
        }
    }
    qr_apply_mask(qr_mask, matrix);
    qr_set_format_info(qr_mask, matrix);

    int w = qr_width;
    for (int x = 0; x < w; x++) {
        for (int y = 0; y < w; y++) {
            uint8_t *cell = &matrix[QR_MAX_MODULES * x + y];
            *cell = qr_cell_dark(*cell) ? 1 : 0;
        }
    }
}
