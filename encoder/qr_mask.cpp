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
void qr_apply_mask(int mask, uint8_t *matrix) {
    int w = qr_width;
    for (int i = 0; i < w; i++) {
        for (int j = 0; j < w; j++) {
            uint8_t *cell = &matrix[QR_MAX_MODULES * j + i];
            if (*cell & QR_CELL_FUNCTION) {
                continue;
            }
            int data_bit = (*cell & QR_CELL_DATA_BIT) ? 1 : 0;
            *cell = (uint8_t)((*cell & ~QR_CELL_MASKED_BIT) | (data_bit ^ qr_mask_condition(mask, i, j)));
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

// Rule 1 over one line of qr_width modules starting at `line`, `stride`
// bytes apart.
static int qr_line_runs(const uint8_t *line, int stride) {
    int w = qr_width;
    int score = 0;
    int p = 0;
    while (p < w - 4) {
        int colour = qr_cell_dark(line[p * stride]);
        int k = 1;
        while (p + k < w && qr_cell_dark(line[(p + k) * stride]) == colour) {
            k++;
        }
        if (k >= 5) {
            score += QR_PENALTY_N1 + (k - 5);
        }
        p += k;
    }
    return score;
}

// Rule 1: every run of k >= 5 modules of one colour in a row or column adds
// N1 + (k - 5).
int qr_penalty_runs(const uint8_t *matrix) {
    int score = 0;
    for (int a = 0; a < qr_width; a++) {
        score += qr_line_runs(&matrix[QR_MAX_MODULES * a], 1);  // column x = a
        score += qr_line_runs(&matrix[a], QR_MAX_MODULES);      // row y = a
    }
    return score;
}

// Rule 2: every 2 x 2 block of one colour adds N2, overlapping blocks each.
int qr_penalty_blocks(const uint8_t *matrix) {
    int w = qr_width;
    int score = 0;
    for (int x = 0; x < w - 1; x++) {
        const uint8_t *left = &matrix[QR_MAX_MODULES * x];
        const uint8_t *right = left + QR_MAX_MODULES;
        for (int y = 0; y < w - 1; y++) {
            int colour = qr_cell_dark(left[y]);
            if (qr_cell_dark(left[y + 1]) == colour && qr_cell_dark(right[y]) == colour &&
                qr_cell_dark(right[y + 1]) == colour) {
                score += QR_PENALTY_N2;
            }
        }
    }
    return score;
}

// Rule 3 over one line: the dark/light pattern 1:1:3:1:1 with a light module
// or the edge directly before and after it, and three more light modules (or
// the edge) on at least one side.
static int qr_line_finder_like(const uint8_t *line, int stride) {
    static const int pattern[7] = {1, 0, 1, 1, 1, 0, 1};
    int w = qr_width;
    int score = 0;
    for (int p = 0; p <= w - 7; p++) {
        if (p > 0 && qr_cell_dark(line[(p - 1) * stride])) {
            continue;
        }
        int matches = 1;
        for (int k = 0; k < 7; k++) {
            if (qr_cell_dark(line[(p + k) * stride]) != pattern[k]) {
                matches = 0;
                break;
            }
        }
        if (!matches) {
            continue;
        }
        if (p + 7 < w && qr_cell_dark(line[(p + 7) * stride])) {
            continue;
        }
        int left_clear = 1;
        for (int q = p - 4; q <= p - 2; q++) {
            if (q >= 0 && qr_cell_dark(line[q * stride])) {
                left_clear = 0;
            }
        }
        int right_clear = 1;
        for (int q = p + 8; q <= p + 10; q++) {
            if (q <= w - 1 && qr_cell_dark(line[q * stride])) {
                right_clear = 0;
            }
        }
        if (left_clear || right_clear) {
            score += QR_PENALTY_N3;
        }
    }
    return score;
}

// Rule 3: every finder-like 1:1:3:1:1 pattern in a row or column, light
// before and after it and four light modules on one side, adds N3.
int qr_penalty_finder_like(const uint8_t *matrix) {
    int score = 0;
    for (int a = 0; a < qr_width; a++) {
        score += qr_line_finder_like(&matrix[QR_MAX_MODULES * a], 1);
        score += qr_line_finder_like(&matrix[a], QR_MAX_MODULES);
    }
    return score;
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
