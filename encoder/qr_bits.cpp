// Character classes, code values, the bit writer, segment costs and the
// writing of a segment list into the data bit stream.
#include "qr_internal.h"


// 1 for the digits 0x30 to 0x39, else 0.
int qr_is_numeric(uint8_t c) {
    return c >= 0x30 && c <= 0x39 ? 1 : 0;
}

// 1 for the 45 characters of alphanumeric mode: digits, upper-case letters
// and space $ % * + - . / :, else 0 (lower-case letters are not in the set).
int qr_is_alnum(uint8_t c) {
    if (qr_is_numeric(c) || (c >= 0x41 && c <= 0x5A)) {
        return 1;
    }
    switch (c) {
    case 0x20: case 0x24: case 0x25: case 0x2A: case 0x2B:
    case 0x2D: case 0x2E: case 0x2F: case 0x3A:
        return 1;
    default:
        return 0;
    }
}

// 1 when the byte pair is a Shift JIS double-byte code that Kanji mode
// holds: 0x8140-0x9FFC or 0xE040-0xEBBF with a second byte of 0x40 or above.
int qr_is_kanji(uint8_t first, uint8_t second) {
    if (!((first >= 0x81 && first <= 0x9F) || (first >= 0xE0 && first <= 0xEB))) {
        return 0;
    }
    if (second < 0x40) {
        return 0;
    }
    if (first == 0x9F && second > 0xFC) {
        return 0;
    }
    if (first == 0xEB && second > 0xBF) {
        return 0;
    }
    return 1;
}

// qr_is_kanji for callers outside the encoder; values outside a byte are
// no Shift JIS code.
int qr_is_kanji_pair(int first, int second) {
    if (first < 0 || first > 0xFF || second < 0 || second > 0xFF) {
        return 0;
    }
    return qr_is_kanji((uint8_t)first, (uint8_t)second);
}

// The alphanumeric value 0 to 44 of `c`; any character outside the set gives
// 44, the value of ':' (the writer only passes members of the set).
uint8_t qr_alnum_value(uint8_t c) {
    if (qr_is_numeric(c)) {
        return (uint8_t)(c - 0x30);
    }
    if (c >= 0x41 && c <= 0x5A) {
        return (uint8_t)(c - 0x37);
    }
    switch (c) {
    case 0x20: return 36;
    case 0x24: return 37;
    case 0x25: return 38;
    case 0x2A: return 39;
    case 0x2B: return 40;
    case 0x2D: return 41;
    case 0x2E: return 42;
    case 0x2F: return 43;
    default: return 44;
    }
}

// The 13-bit Kanji value of the Shift JIS code `code` (first byte x 256 +
// second); 0 to 8191 for every pair that qr_is_kanji accepts.
uint16_t qr_kanji_value(uint16_t code) {
    uint16_t difference = (code >= 0x8140 && code <= 0x9FFC)
                              ? (uint16_t)(code - 0x8140)
                              : (uint16_t)(code - 0xC140);
    return (uint16_t)((difference >> 8) * 0xC0 + (difference & 0xFF));
}

void qr_stream_put(QrStreamWriter *writer, uint32_t value, int count) {
    writer->pending = (writer->pending << count) | (value & (((uint32_t)1 << count) - 1));
    writer->pending_bits += count;
    while (writer->pending_bits >= 8) {
        writer->pending_bits -= 8;
        writer->out[writer->bytes++] = (uint8_t)(writer->pending >> writer->pending_bits);
    }
}

// Writes one segment with the fast writer; the fields are exactly those of
// qr_write_numeric and its neighbours below.
void qr_stream_segment(QrStreamWriter *writer, const uint8_t *text, uint8_t mode,
                              int length, int count_width) {
    qr_stream_put(writer, (uint32_t)1 << mode, 4);  // mode indicators 1, 2, 4, 8
    switch (mode) {
    case QR_MODE_NUMERIC: {
        qr_stream_put(writer, (uint32_t)length, count_width);
        int k = 0;
        for (; k + 3 <= length; k += 3) {
            int number = (text[k] - 0x30) * 100 + (text[k + 1] - 0x30) * 10 + (text[k + 2] - 0x30);
            qr_stream_put(writer, (uint32_t)number, 10);
        }
        if (length - k == 2) {
            qr_stream_put(writer, (uint32_t)((text[k] - 0x30) * 10 + (text[k + 1] - 0x30)), 7);
        } else if (length - k == 1) {
            qr_stream_put(writer, (uint32_t)(text[k] - 0x30), 4);
        }
        break;
    }
    case QR_MODE_ALNUM: {
        qr_stream_put(writer, (uint32_t)length, count_width);
        int k = 0;
        for (; k + 1 < length; k += 2) {
            qr_stream_put(writer, (uint32_t)(qr_alnum_value(text[k]) * 45 + qr_alnum_value(text[k + 1])), 11);
        }
        if (k < length) {
            qr_stream_put(writer, qr_alnum_value(text[k]), 6);
        }
        break;
    }
    case QR_MODE_BYTE:
        qr_stream_put(writer, (uint32_t)length, count_width);
        for (int k = 0; k < length; k++) {
            qr_stream_put(writer, text[k], 8);
        }
        break;
    default:
        qr_stream_put(writer, (uint32_t)(length / 2), count_width);
        for (int k = 0; k < length / 2; k++) {
            uint16_t code = (uint16_t)(text[2 * k] * 256 + text[2 * k + 1]);
            qr_stream_put(writer, qr_kanji_value(code), 13);
        }
        break;
    }
}

#if QR_CONFIG_FAST
// Mode indicators, written in 4 bits before each segment.
static const uint16_t qr_mode_indicators[4] = {0x1, 0x2, 0x4, 0x8};
static const uint16_t QR_ECI_MODE_INDICATOR = 0x7;
static const uint16_t QR_STRUCTURED_APPEND_MODE_INDICATOR = 0x3;

// Mode indicator and the 16 bits of symbol position, count - 1 and parity.
static const int QR_STRUCTURED_APPEND_BITS = 20;

QR_THREAD_LOCAL int32_t qr_structured_append = -1;

int qr_put_bits(int position, uint16_t value, int count, uint8_t *buffer) {
    if (position == -1) {
        return -1;
    }
    if (position + count > QR_MAX_BITS) {
        return -1;
    }
    for (int i = 0; i < count; i++) {
        if ((value >> (count - 1 - i)) & 1) {
            int bit = position + i;
            buffer[bit / 8] = (uint8_t)(buffer[bit / 8] | (0x80 >> (bit % 8)));
        }
    }
    return position + count;
}

int qr_segment_bits(uint8_t mode, int count, int group) {
    return (int)qr_small_segment_bits(mode, (unsigned)count, group);
}

// Each writer below appends one segment of `length` bytes at `text` to the
// stream at qr_bit_count and leaves the new position (or -1) there.

static void qr_write_numeric(const uint8_t *text, int length, int count_width,
                             uint8_t *bit_stream) {
    qr_bit_count = qr_put_bits(qr_bit_count, (uint16_t)length, count_width, bit_stream);
    for (int k = 0; k < length; k += 3) {
        if (k + 3 <= length) {
            int number = (text[k] - 0x30) * 100 + (text[k + 1] - 0x30) * 10 + (text[k + 2] - 0x30);
            qr_bit_count = qr_put_bits(qr_bit_count, (uint16_t)number, 10, bit_stream);
        } else if (k + 2 == length) {
            int number = (text[k] - 0x30) * 10 + (text[k + 1] - 0x30);
            qr_bit_count = qr_put_bits(qr_bit_count, (uint16_t)number, 7, bit_stream);
        } else {
            qr_bit_count = qr_put_bits(qr_bit_count, (uint16_t)(text[k] - 0x30), 4, bit_stream);
        }
    }
}

static void qr_write_alnum(const uint8_t *text, int length, int count_width,
                           uint8_t *bit_stream) {
    qr_bit_count = qr_put_bits(qr_bit_count, (uint16_t)length, count_width, bit_stream);
    for (int k = 0; k < length; k += 2) {
        if (k + 1 < length) {
            int pair = qr_alnum_value(text[k]) * 45 + qr_alnum_value(text[k + 1]);
            qr_bit_count = qr_put_bits(qr_bit_count, (uint16_t)pair, 11, bit_stream);
        } else {
            qr_bit_count = qr_put_bits(qr_bit_count, qr_alnum_value(text[k]), 6, bit_stream);
        }
    }
}

static void qr_write_bytes(const uint8_t *text, int length, int count_width,
                           uint8_t *bit_stream) {
    qr_bit_count = qr_put_bits(qr_bit_count, (uint16_t)length, count_width, bit_stream);
    for (int k = 0; k < length; k++) {
        qr_bit_count = qr_put_bits(qr_bit_count, text[k], 8, bit_stream);
    }
}

static void qr_write_kanji(const uint8_t *text, int length, int count_width,
                           uint8_t *bit_stream) {
    qr_bit_count = qr_put_bits(qr_bit_count, (uint16_t)(length / 2), count_width, bit_stream);
    for (int k = 0; k < length / 2; k++) {
        uint16_t code = (uint16_t)(text[2 * k] * 256 + text[2 * k + 1]);
        qr_bit_count = qr_put_bits(qr_bit_count, qr_kanji_value(code), 13, bit_stream);
    }
}

int qr_list_bits(int group, const int32_t *lengths, const uint8_t *modes) {
    int bits = qr_eci != QR_ECI_NONE ? 12 : 0;
    if (qr_structured_append >= 0) {
        bits += QR_STRUCTURED_APPEND_BITS;
    }
    for (int j = 0; j < qr_segment_count; j++) {
        bits += qr_segment_bits(modes[j], lengths[j], group);
    }
    return bits;
}

// The buffer is cleared first. A list whose stream fits QR_MAX_BITS (the
// bits are counted first) is written with the fast writer; a list that
// overflows is written field by field with qr_put_bits, up to the overflow.
int qr_write_segments(const uint8_t *text, int group, const int32_t *lengths,
                      const uint8_t *modes, uint8_t *bit_stream) {
    int total = qr_list_bits(group, lengths, modes);
    for (int i = 0; i < QR_MAX_DATA_CODEWORDS; i++) {
        bit_stream[i] = 0;
    }
    if (total <= QR_MAX_BITS) {
        QrStreamWriter writer = {bit_stream, 0, 0, 0};
        if (qr_structured_append >= 0) {
            qr_stream_put(&writer, QR_STRUCTURED_APPEND_MODE_INDICATOR, 4);
            qr_stream_put(&writer, (uint32_t)qr_structured_append, 16);
        }
        if (qr_eci != QR_ECI_NONE) {
            qr_stream_put(&writer, QR_ECI_MODE_INDICATOR, 4);
            qr_stream_put(&writer, (uint32_t)qr_eci, 8);
        }
        int offset = 0;
        for (int j = 0; j < qr_segment_count; j++) {
            qr_stream_segment(&writer, text + offset, modes[j], lengths[j],
                              qr_count_bits[modes[j]][group]);
            offset += lengths[j];
        }
        if (writer.pending_bits > 0) {
            qr_stream_put(&writer, 0, 8 - writer.pending_bits);
        }
        qr_bit_count = total;
        return 1;
    }

    qr_bit_count = 0;
    if (qr_structured_append >= 0) {
        qr_bit_count = qr_put_bits(qr_bit_count, QR_STRUCTURED_APPEND_MODE_INDICATOR, 4, bit_stream);
        qr_bit_count = qr_put_bits(qr_bit_count, (uint16_t)qr_structured_append, 16, bit_stream);
    }
    if (qr_eci != QR_ECI_NONE) {
        qr_bit_count = qr_put_bits(qr_bit_count, QR_ECI_MODE_INDICATOR, 4, bit_stream);
        qr_bit_count = qr_put_bits(qr_bit_count, (uint16_t)qr_eci, 8, bit_stream);
    }
    int offset = 0;
    for (int j = 0; j < qr_segment_count && qr_bit_count != -1; j++) {
        uint8_t mode = modes[j];
        int length = lengths[j];
        int count_width = qr_count_bits[mode][group];
        qr_bit_count = qr_put_bits(qr_bit_count, qr_mode_indicators[mode], 4, bit_stream);
        switch (mode) {
        case QR_MODE_NUMERIC:
            qr_write_numeric(text + offset, length, count_width, bit_stream);
            break;
        case QR_MODE_ALNUM:
            qr_write_alnum(text + offset, length, count_width, bit_stream);
            break;
        case QR_MODE_BYTE:
            qr_write_bytes(text + offset, length, count_width, bit_stream);
            break;
        default:
            qr_write_kanji(text + offset, length, count_width, bit_stream);
            break;
        }
        offset += length;
    }
    return qr_bit_count != -1 ? 1 : 0;
}
#endif
