// The pipeline: one call turns a byte string into a packed bitmap by running
// the stages in order, completing the data codewords with the terminator and
// the pad codewords, and packing the finished matrix.
#include "qr_internal.h"

#if QR_CONFIG_FAST

// The pad codewords that fill the data capacity after the terminator.
static const uint8_t QR_PAD_FIRST = 0xEC;
static const uint8_t QR_PAD_SECOND = 0x11;

// The smaller of a and b (a when they are equal).
static int qr_min(int a, int b) {
    return b < a ? b : a;
}

// Flips bit `bit_number` (counted from 1, most significant bit of byte 0
// first) of the packed bitmap when `dark` is not 0; on a cleared bitmap
// visited once per bit, that sets the dark modules.
void qr_set_output_bit(uint32_t bit_number, int dark, uint8_t *bitmap) {
    if (dark == 0) {
        return;
    }
    bitmap[(bit_number - 1) / 8] ^= (uint8_t)qr_bit_masks[(bit_number - 1) % 8];
}

// The length, the version search and the version acceptance of an
// encoding, for the level already in qr_level and checked arguments.
// Returns the version to use, or 0 when the text is empty, fits no version,
// or needs a larger one than `version` asked for. Sets qr_found_version and
// leaves the segment list, stream and qr_bit_count of the search behind.
static int qr_choose_version(int version, const uint8_t *text, int length,
                             int32_t *segment_lengths, uint8_t *segment_modes,
                             uint8_t *bit_stream) {
    int n = qr_text_length((const char *)text, length);
    if (n == 0) {
        return 0;
    }
    qr_found_version = qr_find_version(version, text, n, segment_lengths,
                                       segment_modes, bit_stream);
    if (qr_found_version == 0) {
        return 0;
    }
    if (version == 0) {
        return qr_found_version;
    }
    // A larger symbol than needed is made when asked for; a requested
    // version that is too small is never enlarged.
    return qr_found_version <= version ? version : 0;
}

// The working buffers of an encoding, one set per thread, kept at module
// level so that a call takes little stack. Each call owns them while it
// runs; nothing carries from one call to the next. The segment list is
// done with once the version search has written the bit stream, before the
// codewords and the matrix are filled, so those two share its storage.
typedef struct QrWorkingBuffers {
    uint8_t bit_stream[QR_MAX_DATA_CODEWORDS];
    union {
        struct {
            int32_t lengths[QR_MAX_SEGMENTS];
            uint8_t modes[QR_MAX_SEGMENTS];
        } segments;
        struct {
            uint8_t codewords[QR_MAX_CODEWORDS];
            uint8_t matrix[QR_MATRIX_BYTES];
        } symbol;
    } stage;
} QrWorkingBuffers;

// qr_encode's own working buffers, one set per thread.
static QR_THREAD_LOCAL QrWorkingBuffers qr_own_work = {};

// The buffers of the call in hand, in the work area `work` points to.
#define qr_bit_stream (work->bit_stream)
#define qr_segment_lengths (work->stage.segments.lengths)
#define qr_segment_modes (work->stage.segments.modes)
#define qr_codewords (work->stage.symbol.codewords)
#define qr_matrix (work->stage.symbol.matrix)

// Each byte value with its bits in reverse order.
typedef struct QrReversedBytes {
    uint8_t values[256];
} QrReversedBytes;

static constexpr QrReversedBytes qr_make_reversed_bytes() {
    QrReversedBytes table = {};
    for (int b = 0; b < 256; b++) {
        int reversed = 0;
        for (int t = 0; t < 8; t++) {
            reversed |= ((b >> t) & 1) << (7 - t);
        }
        table.values[b] = (uint8_t)reversed;
    }
    return table;
}

static constexpr QrReversedBytes qr_reversed_bytes = qr_make_reversed_bytes();

// Plain form: for x (outer) and y, qr_set_output_bit(y * w + x + 1,
// cell (x, y) is not 0, bitmap). Here the columns are packed into words and
// turned into rows, and each row goes out eight modules at a time: bit t of
// a row's word is module x = 64k + t, which is bit 7 - (n mod 8) of its
// byte, so each group of eight is reversed and split over at most two
// bytes.
void qr_pack_bitmap(const uint8_t *matrix, uint8_t *bitmap) {
    QrModuleLines lines;
    int w = qr_width;
    qr_pack_planes(matrix, lines.columns, nullptr, nullptr, nullptr);
    qr_transpose_lines(lines.columns, lines.rows, w);
    for (int y = 0; y < w; y++) {
        uint32_t n = (uint32_t)(y * w);
        for (int x = 0; x < w; x += 8, n += 8) {
            uint8_t eight = (uint8_t)(lines.rows[y][x / 64] >> (x % 64));
            if (eight == 0) {
                continue;
            }
            uint8_t ordered = qr_reversed_bytes.values[eight];
            int shift = (int)(n % 8);
            bitmap[n / 8] |= (uint8_t)(ordered >> shift);
            uint8_t spill = (uint8_t)(ordered << (8 - shift));
            if (shift != 0 && spill != 0) {
                bitmap[n / 8 + 1] |= spill;
            }
        }
    }
}

static_assert(QR_SEGMENT_NUMERIC == QR_MODE_NUMERIC && QR_SEGMENT_ALNUM == QR_MODE_ALNUM &&
                  QR_SEGMENT_BYTE == QR_MODE_BYTE && QR_SEGMENT_KANJI == QR_MODE_KANJI,
              "qr_last_segments reports the mode codes as they are");

// The segment list of the last symbol made on this thread, for
// qr_last_segments: copied from the search's arrays once a version is
// chosen, since the codewords and the matrix then take their storage.
// A segment in a stream that fits takes at least 18 bits (mode indicator,
// count indicator and one digit of numeric data at versions 1-9), so no
// symbol holds more than QR_MAX_BITS / 18 of them. Each is kept in 16 bits:
// the mode above QR_KEPT_LENGTH_BITS bits of length (at most
// QR_MAX_INPUT_BYTES).
#define QR_MAX_SYMBOL_SEGMENTS (QR_MAX_BITS / 18 + 1)
#define QR_KEPT_LENGTH_BITS 13
static_assert(QR_MAX_INPUT_BYTES < (1 << QR_KEPT_LENGTH_BITS), "a length fits its bits");
static QR_THREAD_LOCAL int32_t qr_kept_segment_count = 0;
static QR_THREAD_LOCAL uint16_t qr_kept_segments[QR_MAX_SYMBOL_SEGMENTS] = {};

// Copies the first qr_segment_count entries of `modes` and `lengths`.
static void qr_keep_segments(const uint8_t *modes, const int32_t *lengths) {
    int count = qr_segment_count < QR_MAX_SYMBOL_SEGMENTS ? qr_segment_count : QR_MAX_SYMBOL_SEGMENTS;
    for (int i = 0; i < count; i++) {
        qr_kept_segments[i] = (uint16_t)(modes[i] << QR_KEPT_LENGTH_BITS | lengths[i]);
    }
    qr_kept_segment_count = count;
}

// The pipeline over checked arguments and options, with the bitmap already
// cleared. Writes the whole encoder state; returns the width or -1.
static int qr_run_pipeline(QrWorkingBuffers *work, int level, int version,
                           const uint8_t *text, int length, uint8_t *bitmap,
                           int bitmap_bytes) {
    uint8_t qr_rs_work[QR_MAX_BLOCK_CODEWORDS];

    qr_level = level;
    qr_mask = -1;

    int chosen = qr_choose_version(version, text, length, qr_segment_lengths,
                                   qr_segment_modes, qr_bit_stream);
    if (chosen == 0) {
        return -1;
    }
    qr_version = chosen;
    qr_keep_segments(qr_segment_modes, qr_segment_lengths);

    int data_codewords = qr_version_table[qr_version].data_codewords[qr_level];
    int terminator = qr_min(4, 8 * data_codewords - qr_bit_count);
    if (terminator > 0) {
        qr_bit_count = qr_put_bits(qr_bit_count, 0, terminator, qr_bit_stream);
    }
    uint8_t pad = QR_PAD_FIRST;
    for (int i = (qr_bit_count + 7) / 8; i < data_codewords; i++) {
        qr_bit_stream[i] = pad;
        pad = pad == QR_PAD_FIRST ? QR_PAD_SECOND : QR_PAD_FIRST;
    }

    // The interleaving writes every one of the codewords exactly once, so
    // they need no clearing first.
    qr_codeword_count = qr_version_table[qr_version].total_codewords;
    qr_interleave_blocks(qr_bit_stream, qr_codewords, qr_rs_work);

    if (bitmap_bytes < QR_BITMAP_BYTES_FOR(qr_version)) {
        return -1;  // the caller's bitmap cannot hold this symbol
    }
    qr_width = 4 * qr_version + 17;
    qr_build_matrix(qr_matrix, qr_codewords);
    qr_pack_bitmap(qr_matrix, bitmap);
    return qr_width;
}

// 1 when `work` can hold the fast engine's buffers: large enough and
// aligned for them.
static int qr_fast_work_fits(const void *work, int work_bytes) {
    return work_bytes >= (int)sizeof(QrWorkingBuffers) &&
           (uintptr_t)work % alignof(QrWorkingBuffers) == 0;
}

int qr_encode_job(void *work, int work_bytes, int level, int version, const char *text,
                  int length, int no_kanji, int eci, int smallest, unsigned char *bitmap,
                  int bitmap_bytes) {
    if (!qr_entry_ready(work, level, version, text, eci, bitmap, bitmap_bytes)) {
        return -1;
    }
    if (!qr_fast_work_fits(work, work_bytes)) {
        return qr_small_encode(work, work_bytes, level, version, text, length, no_kanji, eci,
                               smallest, bitmap, bitmap_bytes);
    }
    qr_no_kanji = no_kanji != 0 ? 1 : 0;
    qr_eci = eci;
    qr_smallest = smallest != 0 ? 1 : 0;
    int width = qr_run_pipeline((QrWorkingBuffers *)work, level, version, (const uint8_t *)text,
                                length, bitmap, bitmap_bytes);
    qr_smallest = 0;
    return width;
}

// Refuses arguments out of range (level outside 0-3, version outside 0-40,
// null text or bitmap) and an `eci` other than QR_ECI_NONE or 0-127 with -1
// before any state changes, after clearing the bitmap.
int qr_encode_with_options(int level, int version, const char *text, int length,
                           int no_kanji, int eci, unsigned char *bitmap) {
    return qr_encode_job(&qr_own_work, (int)sizeof qr_own_work, level, version, text, length,
                         no_kanji, eci, 0, bitmap, QR_BITMAP_BYTES);
}

// qr_encode_with_options with Kanji allowed and no ECI header.
int qr_encode(int level, int version, const char *text, int length,
              unsigned char *bitmap) {
    return qr_encode_with_options(level, version, text, length, 0, QR_ECI_NONE, bitmap);
}

int qr_encode_smallest(int level, int version, const char *text, int length,
                       int no_kanji, int eci, unsigned char *bitmap) {
    return qr_encode_job(&qr_own_work, (int)sizeof qr_own_work, level, version, text, length,
                         no_kanji, eci, 1, bitmap, QR_BITMAP_BYTES);
}

// The version search of qr_encode_with_options alone: the width that call
// would return, or -1, without building a symbol. Sets qr_level, the options
// and qr_found_version; leaves qr_mask, qr_version, qr_codeword_count and
// qr_width as they were.
static int qr_measure_job(int level, int version, const char *text, int length, int no_kanji,
                          int eci, int smallest) {
    if (!qr_arguments_valid(level, version, text, eci)) {
        return -1;
    }
    QrWorkingBuffers *work = &qr_own_work;
    qr_level = level;
    qr_no_kanji = no_kanji != 0 ? 1 : 0;
    qr_eci = eci;
    qr_smallest = smallest;
    int chosen = qr_choose_version(version, (const uint8_t *)text, length,
                                   qr_segment_lengths, qr_segment_modes, qr_bit_stream);
    qr_smallest = 0;
    return chosen == 0 ? -1 : 4 * chosen + 17;
}

int qr_measure(int level, int version, const char *text, int length, int no_kanji,
               int eci) {
    return qr_measure_job(level, version, text, length, no_kanji, eci, 0);
}

int qr_measure_smallest(int level, int version, const char *text, int length,
                        int no_kanji, int eci) {
    return qr_measure_job(level, version, text, length, no_kanji, eci, 1);
}

// 1 when `position`, `count` and `parity` fit a structured append header:
// a sequence of 2 to 16 symbols, positions from 0, an 8-bit parity.
static int qr_part_valid(int position, int count, int parity) {
    return count >= 2 && count <= 16 && position >= 0 && position < count && parity >= 0 &&
           parity <= 255;
}

// The header's bits are set for this call only, so that no later call of
// another entry writes them.
int qr_encode_part(int level, int version, const char *text, int length, int no_kanji, int eci,
                   int smallest, int position, int count, int parity, unsigned char *bitmap) {
    if (!qr_part_valid(position, count, parity)) {
        if (bitmap != nullptr) {
            qr_clear_bytes(bitmap, QR_BITMAP_BYTES);
        }
        return -1;
    }
    qr_structured_append = position << 12 | (count - 1) << 8 | parity;
    int width = qr_encode_job(&qr_own_work, (int)sizeof qr_own_work, level, version, text, length,
                              no_kanji, eci, smallest, bitmap, QR_BITMAP_BYTES);
    qr_structured_append = -1;
    return width;
}

// The header's length does not depend on its values: any will do.
int qr_measure_part(int level, int version, const char *text, int length, int no_kanji, int eci,
                    int smallest) {
    qr_structured_append = 0;
    int width = qr_measure_job(level, version, text, length, no_kanji, eci, smallest != 0 ? 1 : 0);
    qr_structured_append = -1;
    return width;
}

// The kept segment list, up to `capacity` entries of it.
int qr_last_segments(int *modes, int *lengths, int capacity) {
    if (modes != nullptr && lengths != nullptr) {
        for (int i = 0; i < qr_kept_segment_count && i < capacity; i++) {
            modes[i] = qr_kept_segments[i] >> QR_KEPT_LENGTH_BITS;
            lengths[i] = qr_kept_segments[i] & ((1 << QR_KEPT_LENGTH_BITS) - 1);
        }
    }
    return qr_kept_segment_count;
}
#endif
