// Segment analysis and version search: the text is cut into runs of one
// character class, neighbouring runs are merged where the exact bit costs
// say so, and the smallest version that holds the written stream is found.
#include "qr_internal.h"

// Removes entry `index` of both segment arrays by moving the entries behind
// it down by one; entries at and beyond the new qr_segment_count are stale.
static void qr_remove_segment(int index, int32_t *lengths, uint8_t *modes) {
    for (int k = index; k < qr_segment_count - 1; k++) {
        lengths[k] = lengths[k + 1];
        modes[k] = modes[k + 1];
    }
    qr_segment_count--;
}

// The header of one byte segment in `group`: mode and count indicator.
static int qr_byte_header_bits(int group) {
    return qr_count_bits[QR_MODE_BYTE][group] + 4;
}

void qr_classify(const uint8_t *text, int length, int32_t *lengths, uint8_t *modes) {
    for (int k = 0; k < QR_MAX_SEGMENTS; k++) {
        lengths[k] = 0;
    }
    qr_segment_count = 0;
    if (length < 1 || length > QR_MAX_INPUT_BYTES) {
        return;  // never more runs than bytes, so the arrays cannot overflow
    }
    for (int i = 0; i < length; i++) {
        uint8_t mode;
        // The Kanji test comes first; the last byte never starts a pair.
        if (qr_no_kanji == 0 && i < length - 1 && qr_is_kanji(text[i], text[i + 1])) {
            mode = QR_MODE_KANJI;
        } else if (qr_is_numeric(text[i])) {
            mode = QR_MODE_NUMERIC;
        } else if (qr_is_alnum(text[i])) {
            mode = QR_MODE_ALNUM;
        } else {
            mode = QR_MODE_BYTE;
        }
        if (i == 0) {
            modes[0] = mode;
        } else if (mode != modes[qr_segment_count]) {
            qr_segment_count++;
            modes[qr_segment_count] = mode;
        }
        lengths[qr_segment_count]++;
        if (mode == QR_MODE_KANJI) {
            lengths[qr_segment_count]++;
            i++;  // the pair's second byte is not classified by itself
        }
    }
    qr_segment_count++;
}

void qr_merge_alnum(int group, int32_t *lengths, uint8_t *modes) {
    int i = 0;
    while (i < qr_segment_count - 1) {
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
        // Joining one of the pair to a neighbouring byte segment may beat
        // the alphanumeric merge; a tie favours the byte segment.
        int preceding_byte = 0;
        if (i >= 1 && modes[i - 1] == QR_MODE_BYTE) {
            int l0 = lengths[i - 1];
            preceding_byte = qr_segment_bits(QR_MODE_BYTE, l0 + l1, group) +
                                 qr_segment_bits(m2, l2, group) <=
                             qr_segment_bits(QR_MODE_BYTE, l0, group) + merged;
        }
        int following_byte = 0;
        if (i + 2 < qr_segment_count && modes[i + 2] == QR_MODE_BYTE) {
            int l3 = lengths[i + 2];
            following_byte = qr_segment_bits(m1, l1, group) +
                                 qr_segment_bits(QR_MODE_BYTE, l2 + l3, group) <=
                             qr_segment_bits(QR_MODE_BYTE, l3, group) + merged;
        }
        // i stays: the pair now at i is examined next.
        if (preceding_byte) {
            lengths[i - 1] += l1;
            qr_remove_segment(i, lengths, modes);
        } else if (following_byte) {
            modes[i + 1] = QR_MODE_BYTE;
            lengths[i + 1] = l2 + lengths[i + 2];
            qr_remove_segment(i + 2, lengths, modes);
        } else {
            // The merged segment also swallows an alphanumeric segment
            // that follows the pair.
            if (i + 2 < qr_segment_count && modes[i + 2] == QR_MODE_ALNUM) {
                lengths[i + 1] += lengths[i + 2];
                qr_remove_segment(i + 2, lengths, modes);
            }
            modes[i] = QR_MODE_ALNUM;
            lengths[i] += lengths[i + 1];
            qr_remove_segment(i + 1, lengths, modes);
        }
    }
}

void qr_merge_bytes(int group, int32_t *lengths, uint8_t *modes) {
    int header = qr_byte_header_bits(group);
    int i = 0;
    while (i < qr_segment_count - 1) {
        int separate = qr_segment_bits(modes[i], lengths[i], group) +
                       qr_segment_bits(modes[i + 1], lengths[i + 1], group);
        // A byte neighbour would be joined as well, which saves its header.
        int merged = qr_segment_bits(QR_MODE_BYTE, lengths[i] + lengths[i + 1], group);
        if (i >= 1 && modes[i - 1] == QR_MODE_BYTE) {
            merged -= header;
        }
        if (i + 2 < qr_segment_count && modes[i + 2] == QR_MODE_BYTE) {
            merged -= header;
        }
        if (merged >= separate) {
            i++;
            continue;
        }
        if (i >= 1 && modes[i - 1] == QR_MODE_BYTE) {
            lengths[i - 1] += lengths[i];
            qr_remove_segment(i, lengths, modes);
            i--;  // the pair's second segment is now at i + 1
        }
        if (i + 2 < qr_segment_count && modes[i + 2] == QR_MODE_BYTE) {
            lengths[i + 1] += lengths[i + 2];
            qr_remove_segment(i + 2, lengths, modes);
        }
        modes[i] = QR_MODE_BYTE;
        lengths[i] += lengths[i + 1];
        qr_remove_segment(i + 1, lengths, modes);
        // Go on with the segment before the new byte segment, if any.
        if (i >= 1) {
            i--;
        }
    }
}

int qr_encode_source(const uint8_t *text, int length, int group,
                     int32_t *lengths, uint8_t *modes, uint8_t *bit_stream) {
    qr_classify(text, length, lengths, modes);
    if (qr_segment_count == 0) {
        // A text too long for the segment arrays (or empty) holds no symbol.
        qr_bit_count = -1;
        return 0;
    }
    qr_merge_alnum(group, lengths, modes);
    qr_merge_bytes(group, lengths, modes);
    return qr_write_segments(text, group, lengths, modes, bit_stream);
}

int qr_find_version(int version, const uint8_t *text, int length,
                    int32_t *lengths, uint8_t *modes, uint8_t *bit_stream) {
    if (length < 1 || length > QR_MAX_INPUT_BYTES) {
        return 0;
    }
    static const int first_version[3] = {1, 10, 27};
    static const int last_version[3] = {9, 26, 40};
    int start_group = version >= 27 ? 2 : version >= 10 ? 1 : 0;
    for (int group = start_group; group <= 2; group++) {
        if (qr_encode_source(text, length, group, lengths, modes, bit_stream) == 0) {
            continue;
        }
        int codewords_needed = (qr_bit_count + 7) / 8;
        for (int v = first_version[group]; v <= last_version[group]; v++) {
            if (qr_version_table[v].data_codewords[qr_level] >= codewords_needed) {
                return v;
            }
        }
    }
    return 0;
}
