// The smallest segmentation: the text is cut into numeric, alphanumeric,
// byte and Kanji segments so that the data bit stream is as short as any
// segmentation can make it with the count widths of one version group. It
// replaces the classification and the two greedy merge passes when
// qr_smallest is set; the writing stage and everything after it are the
// ones qr_encode uses.
//
// Shortest path over the text: the state after byte i is the mode of the
// segment that is still open there, and its cost the fewest bits for bytes
// 0 to i - 1 with that segment open. Numeric and alphanumeric characters
// cost a fraction of a bit each (10 bits per three digits, 11 per two
// characters), so costs are kept in sixths of a bit: a digit costs 20, an
// alphanumeric character 33, a byte 48, a Kanji pair 78. A segment's exact
// length is its fractional length rounded up to a whole bit (4 and 7 bits
// for one and two final digits, 6 for one final alphanumeric character),
// so the cost of a state is rounded up whenever a segment is closed and a
// new one begins with its header. Rounding up is monotone, so of two ways
// to reach the same state the cheaper one in sixths never ends up longer:
// keeping the cheapest per state is exact.
//
// Two neighbouring segments of one mode are never shorter than the two
// joined, so the path only changes mode at a segment boundary. A count
// longer than its indicator holds (256 bytes in versions 1 to 9, say)
// makes a segment longer than every version of its group holds, so such a
// path never reaches a symbol and needs no bound of its own.
#include "qr_internal.h"

thread_local int32_t qr_smallest = 0;

// The mode of the open segment before each state, two bits per mode, one
// byte per text position: back[i] bits 2m+1..2m for the state (i, m).
// Module-level so that a call keeps its stack small.
static thread_local uint8_t qr_smallest_back[QR_MAX_INPUT_BYTES + 1];

static const int32_t QR_SIXTHS_UNREACHED = 0x3FFFFFFF;

// The cost in sixths of a bit that one character of `mode` adds to its
// segment (a Kanji character being a pair of bytes).
static int32_t qr_sixths_per_character(int mode) {
    static const int32_t sixths[4] = {20, 33, 48, 78};
    return sixths[mode];
}

// `sixths` rounded up to whole bits, still in sixths: the cost once the
// open segment is closed.
static int32_t qr_close_segment(int32_t sixths) {
    return (sixths + 5) / 6 * 6;
}

// 1 when the text byte (or, for Kanji, the pair) that ends at position
// `end` (exclusive) can be a character of `mode`.
static int qr_character_fits(const uint8_t *text, int end, int mode) {
    switch (mode) {
    case QR_MODE_NUMERIC:
        return qr_is_numeric(text[end - 1]);
    case QR_MODE_ALNUM:
        return qr_is_alnum(text[end - 1]);
    case QR_MODE_BYTE:
        return 1;
    default:  // QR_MODE_KANJI
        return qr_no_kanji == 0 && end >= 2 && qr_is_kanji(text[end - 2], text[end - 1]);
    }
}

// Bytes of the text that one character of `mode` takes.
static int qr_character_bytes(int mode) {
    return mode == QR_MODE_KANJI ? 2 : 1;
}

int qr_segment_smallest(const uint8_t *text, int length, int group, int32_t *lengths,
                        uint8_t *modes) {
    qr_segment_count = 0;
    if (length < 1 || length > QR_MAX_INPUT_BYTES) {
        return -1;
    }
    int32_t header[4];
    for (int m = 0; m < 4; m++) {
        header[m] = 6 * (4 + qr_count_bits[m][group]);
    }
    // The costs of the states after byte i - 2, i - 1 and i, at i % 3; the
    // state before the first byte has no open segment and costs nothing.
    int32_t cost[3][4];
    for (int m = 0; m < 4; m++) {
        cost[0][m] = QR_SIXTHS_UNREACHED;
    }
    for (int i = 1; i <= length; i++) {
        int32_t *row = cost[i % 3];
        uint8_t back = 0;
        for (int m = 0; m < 4; m++) {
            row[m] = QR_SIXTHS_UNREACHED;
            if (!qr_character_fits(text, i, m)) {
                continue;
            }
            int start = i - qr_character_bytes(m);
            int32_t step = qr_sixths_per_character(m);
            if (start == 0) {
                row[m] = header[m] + step;  // the first segment
                continue;
            }
            const int32_t *before = cost[start % 3];
            // Going on with the open segment first, so that a tie keeps
            // the segment open; then a new segment after each other mode.
            int best_previous = m;
            int32_t best = before[m] == QR_SIXTHS_UNREACHED ? QR_SIXTHS_UNREACHED
                                                            : before[m] + step;
            for (int p = 0; p < 4; p++) {
                if (p == m || before[p] == QR_SIXTHS_UNREACHED) {
                    continue;
                }
                int32_t switched = qr_close_segment(before[p]) + header[m] + step;
                if (switched < best) {
                    best = switched;
                    best_previous = p;
                }
            }
            row[m] = best;
            back = (uint8_t)(back | (best_previous << (2 * m)));
        }
        qr_smallest_back[i] = back;
    }

    // The cheapest closed state at the end; the byte state always exists.
    const int32_t *last = cost[length % 3];
    int mode = QR_MODE_BYTE;
    for (int m = 0; m < 4; m++) {
        if (last[m] != QR_SIXTHS_UNREACHED &&
            qr_close_segment(last[m]) < qr_close_segment(last[mode])) {
            mode = m;
        }
    }
    int bits = qr_close_segment(last[mode]) / 6;

    // Walk the back-pointers twice: once to count the segments, once to
    // write them from the last to the first.
    int count = 1;
    for (int i = length, m = mode; ;) {
        int previous = (qr_smallest_back[i] >> (2 * m)) & 3;
        i -= qr_character_bytes(m);
        if (i == 0) {
            break;
        }
        if (previous != m) {
            count++;
        }
        m = previous;
    }
    if (count > QR_MAX_SEGMENTS) {
        return -1;  // never with one segment per byte at most; the arrays bound it
    }
    int segment = count - 1;
    modes[segment] = (uint8_t)mode;
    lengths[segment] = 0;
    for (int i = length, m = mode; ;) {
        int previous = (qr_smallest_back[i] >> (2 * m)) & 3;
        lengths[segment] += qr_character_bytes(m);
        i -= qr_character_bytes(m);
        if (i == 0) {
            break;
        }
        if (previous != m) {
            segment--;
            modes[segment] = (uint8_t)previous;
            lengths[segment] = 0;
        }
        m = previous;
    }
    qr_segment_count = count;
    return bits;
}

int qr_encode_source_smallest(const uint8_t *text, int length, int group,
                              int32_t *lengths, uint8_t *modes, uint8_t *bit_stream) {
    if (qr_segment_smallest(text, length, group, lengths, modes) < 0) {
        qr_bit_count = -1;  // no symbol holds an empty or overlong text
        return 0;
    }
    return qr_write_segments(text, group, lengths, modes, bit_stream);
}

// The public entries run the pipeline of qr_encode_with_options and
// qr_measure with the smallest segmentation switched on for the one call.

int qr_encode_smallest(int level, int version, const char *text, int length,
                       int no_kanji, int eci, unsigned char *bitmap) {
    qr_smallest = 1;
    int width = qr_encode_with_options(level, version, text, length, no_kanji, eci, bitmap);
    qr_smallest = 0;
    return width;
}

int qr_measure_smallest(int level, int version, const char *text, int length,
                        int no_kanji, int eci) {
    qr_smallest = 1;
    int width = qr_measure(level, version, text, length, no_kanji, eci);
    qr_smallest = 0;
    return width;
}
