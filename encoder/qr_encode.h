/* The QR Code encoder: one byte string and an error correction level in,
 * one finished symbol out as a packed bitmap.
 *
 * Pure computation over fixed buffers: no heap, no exceptions, no I/O, no
 * C++ runtime. Includable from C and C++; the sources build as C++11.
 *
 * Two profiles make the same symbols, bit for bit:
 *
 * - The small engine (qr_encode_in) works in memory the caller hands it: a
 *   work area of QR_WORK_BYTES(v) bytes and a bitmap of
 *   QR_BITMAP_BYTES_FOR(v), for symbols up to version v, and keeps nothing
 *   else but the few state variables below and its constant tables (in
 *   flash on AVR). Modules are packed a bit each in the bitmap; the function
 *   patterns, the mask patterns and the Reed-Solomon products are derived as
 *   they are needed, not cached, and the mask choice keeps its line buffers
 *   in the work area. It is the only engine built for microcontrollers, for
 *   C++11 and for a QR_CONFIG_MAX_VERSION below 40. Measured with -Os
 *   (make bench-firmware; RAM in all = work area, bitmap, static data and
 *   the deepest stack of a call):
 *
 *     target                    largest version   RAM in all   flash     version 4 url symbol
 *     ATmega328P (avr-gcc 5.4)  16                1,815 B      16.6 KB   2.5 M cycles (155 ms)
 *     ATmega2560                40                7,892 B      16.7 KB   2.5 M cycles
 *     Cortex-M0 (gcc 12)        40                8,004 B      9.3 KB    0.82 M instructions
 *
 *   A call takes about 200 bytes of stack on AVR and 350 on a Cortex-M0;
 *   version 4 needs 100 bytes of work area and 137 of bitmap, version 13
 *   532 and 596, version 40 3,706 and 3,917. Flash is about twice that of
 *   the smallest encoder we measured beside it on AVR and 1.7 times on a
 *   Cortex-M0: the price of the encoder's own segmentation, Kanji, ECI and
 *   speed (QR_CONFIG_SMALLEST 0 saves 1.4 KB on AVR).
 *
 * - The fast engine (hosts with C++14 or later; QR_CONFIG_FAST) keeps a
 *   byte per module and caches of the current version's packed function
 *   patterns (17 KB) and of the current generator's Reed-Solomon products
 *   (8 KB) in thread-local memory. qr_encode and its neighbours use it, in
 *   a work area of their own, and so does qr_encode_in whenever its work
 *   area holds the fast engine's 38 KB of buffers, aligned for them.
 *
 * Threads: the state and qr_encode's own work area are thread-local, one
 * set per thread: calls on different threads may run at the same time;
 * each thread makes one encoding at a time (a call is not re-entrant, e.g.
 * from a signal handler that interrupts one). On AVR, ARM Cortex-M, MSP430
 * and the ESP8266, or with QR_SINGLE_THREADED defined, the state is plain
 * static data instead (their linkers have no thread-local storage to give),
 * and the whole program makes one encoding at a time.
 *
 * Stack on hosts: qr_encode uses at most 20 KB of stack a call (19 KB
 * measured at version 40 on x86-64). glibc takes a thread's thread-local
 * data (about 72 KB with the fast engine's caches) from its stack
 * allocation, so a thread created with a stack size S has S less that for
 * its frames. */
#ifndef GRIDLET_QR_ENCODE_H
#define GRIDLET_QR_ENCODE_H

#ifdef __cplusplus
extern "C" {
#endif

/* Error correction levels; also the level column of the capacity tables. */
#define QR_LEVEL_L 0
#define QR_LEVEL_M 1
#define QR_LEVEL_Q 2
#define QR_LEVEL_H 3

#define QR_MIN_VERSION 1
#define QR_MAX_VERSION 40

/* The largest version this build makes (1 to 40), set at compile time: it
 * sizes every buffer and table of the encoder, and a text that needs a
 * larger version is refused with -1 like any text that does not fit.
 * Firmware that only ever shows short texts sets it low to save RAM. */
#ifndef QR_CONFIG_MAX_VERSION
#define QR_CONFIG_MAX_VERSION 40
#endif
#if QR_CONFIG_MAX_VERSION < 1 || QR_CONFIG_MAX_VERSION > 40
#error "QR_CONFIG_MAX_VERSION must be 1 to 40"
#endif

/* Modules per side of version v. */
#define QR_WIDTH_FOR(v) (4 * (v) + 17)

/* Bytes of a bitmap for version v: width x width bits, rounded up (56 for
 * version 1, 3917 for version 40). Constant expressions, so they size
 * static arrays. */
#define QR_BITMAP_BYTES_FOR(v) ((QR_WIDTH_FOR(v) * QR_WIDTH_FOR(v) + 7) / 8)

/* Bytes of work area that qr_encode_in needs for an encoding up to version
 * v with flags 0, QR_FLAG_UTF8 or QR_FLAG_NO_KANJI: the codewords of
 * version v, from its count of data modules (26 for version 1, 100 for
 * version 4, 3706 for version 40), which is also enough for the segment
 * marks of the longest text the version holds. With QR_FLAG_SMALLEST the
 * smallest segmentation keeps a choice per text byte as well:
 * QR_WORK_BYTES_SMALLEST(v), three bitmaps' worth. */
#define QR_ALIGNMENTS_FOR(v) ((v) / 7 + 2)
#define QR_DATA_MODULES_FOR(v)                                                             \
    ((16 * (v) + 128) * (v) + 64 -                                                         \
     ((v) >= 2 ? (25 * QR_ALIGNMENTS_FOR(v) - 10) * QR_ALIGNMENTS_FOR(v) - 55 : 0) -       \
     ((v) >= 7 ? 36 : 0))
#define QR_WORK_BYTES(v) (QR_DATA_MODULES_FOR(v) / 8)
#define QR_WORK_BYTES_SMALLEST(v) (3 * QR_BITMAP_BYTES_FOR(v))

/* QR_CONFIG_SMALLEST 0 leaves the smallest segmentation out of a firmware
 * build (about 1.4 KB of flash on AVR, 0.4 KB on a Cortex-M0):
 * QR_FLAG_SMALLEST and qr_encode_smallest then give -1. Default 1. */
#ifndef QR_CONFIG_SMALLEST
#define QR_CONFIG_SMALLEST 1
#endif

/* Flags of qr_encode_in. 0 is qr_encode's own behaviour: the text's bytes
 * as they are, byte pairs that pass the Shift JIS test in Kanji mode, no
 * ECI header.
 * QR_FLAG_UTF8: the text is UTF-8, as a phone should read it: no byte pair
 *   is taken for Kanji, and an ECI header for UTF-8 (26) comes first when
 *   the text holds any byte above 0x7F (plain ASCII needs none, and readers
 *   that know no ECI read it as well).
 * QR_FLAG_NO_KANJI: no byte pair is taken for Kanji, no ECI header.
 * QR_FLAG_SMALLEST: the smallest segmentation of the text, as
 *   qr_encode_smallest makes it (with either flag above). */
#define QR_FLAG_UTF8 1
#define QR_FLAG_NO_KANJI 2
#define QR_FLAG_SMALLEST 4

/* Modules per side of the largest symbol (version 40). */
#define QR_MAX_MODULES 177

/* Bytes of the caller's bitmap buffer: 177 x 177 bits, rounded up. */
#define QR_BITMAP_BYTES 3917

/* No symbol holds more bytes than this (7089 digits at version 40-L);
 * a longer text is refused before it is analysed. */
#define QR_MAX_INPUT_BYTES 7089

/* Segment modes, as qr_last_segments reports them: numeric, alphanumeric,
 * byte and Kanji data. */
#define QR_SEGMENT_NUMERIC 0
#define QR_SEGMENT_ALNUM 1
#define QR_SEGMENT_BYTE 2
#define QR_SEGMENT_KANJI 3

/* The ECI designator for UTF-8 (ISO/IEC 18004 extended channel
 * interpretation); QR_ECI_NONE writes no ECI header. */
#define QR_ECI_NONE (-1)
#define QR_ECI_UTF8 26

/* Encodes `text` at `level` (QR_LEVEL_*) into `bitmap`.
 *
 * `version` 0 picks the smallest version that holds the data; 1 to 40 uses
 * that version, or fails when the data needs a larger one.
 * `length` > 0 encodes exactly that many bytes (zero bytes included);
 * `length` <= 0 takes `text` as zero-terminated.
 * `bitmap` receives QR_BITMAP_BYTES bytes: the symbol row by row from the
 * top, each row left to right, most significant bit first, rows not padded,
 * 1 = dark; bytes beyond width x width bits are 0. It is cleared first, so
 * it is all 0 after a failure.
 *
 * Returns the width in modules (4 x version + 17, 21 to 177), or -1 for an
 * empty text, a text no allowed version holds, or arguments out of range
 * (level outside 0-3, version outside 0-40, a null text or bitmap). */
int qr_encode(int level, int version, const char *text, int length,
              unsigned char *bitmap);

/* qr_encode in memory of the caller's: nothing static, nothing from the
 * heap, so the caller chooses static, stack or heap memory and can use it
 * for other things between encodings.
 *
 * `work` is `work_bytes` bytes of scratch, any alignment: at least
 * QR_WORK_BYTES(v) for symbols up to version v (QR_WORK_BYTES_SMALLEST(v)
 * with QR_FLAG_SMALLEST). Its contents on entry do not matter and are
 * scratch on return. `bitmap` is `bitmap_bytes` bytes, at least
 * QR_BITMAP_BYTES_FOR(v) for the symbol made; it receives the symbol as
 * qr_encode writes it (row by row, MSB first, rows not padded, 1 dark),
 * and every byte of it beyond the symbol's bits is 0. `level`, `version`,
 * `text` and `length` are those of qr_encode; `flags` is 0 or QR_FLAG_*.
 *
 * Returns the width, or -1 for everything qr_encode refuses, a version or a
 * symbol above QR_CONFIG_MAX_VERSION, unknown flags, or a work area or
 * bitmap too small for the symbol (nothing is ever written outside the two
 * buffers; the bitmap's first bitmap_bytes bytes are 0 after a failure).
 * The symbol is the one qr_encode_with_options or qr_encode_smallest makes
 * with the same options, bit for bit. */
int qr_encode_in(void *work, int work_bytes, int level, int version, const char *text,
                 int length, int flags, unsigned char *bitmap, int bitmap_bytes);

/* qr_encode with two options, both off in qr_encode itself:
 * `no_kanji` != 0 keeps every byte pair out of Kanji mode (for text that is
 * not Shift JIS); `eci` 0 to 127 begins the data with an ECI header
 * (mode indicator 0111 and the designator in 8 bits), counted in the
 * version search; QR_ECI_NONE writes none. Any other `eci` gives -1. */
int qr_encode_with_options(int level, int version, const char *text,
                           int length, int no_kanji, int eci,
                           unsigned char *bitmap);

/* The width that qr_encode_with_options would return for the same
 * arguments (or -1), found by the version search alone: no symbol is built
 * and no bitmap written, so it costs a small part of an encoding. For
 * choosing between two encodings of one text before making one of them. */
int qr_measure(int level, int version, const char *text, int length,
               int no_kanji, int eci);

/* qr_encode_with_options and qr_measure with the smallest segmentation in
 * place of the fixed one: for every version group tried, the text is cut
 * into the numeric, alphanumeric, byte and (unless `no_kanji`) Kanji
 * segments whose data bit stream, ECI header included, is the shortest of
 * all ways to cut it. So the version found is the smallest that any
 * segmentation of the text reaches, which may be smaller than
 * qr_encode_with_options finds, and some texts that it refuses fit. The
 * arguments, results and failures are those of the two calls above; the
 * symbol holds the same bytes, but its bits may differ from theirs even at
 * the same version. */
int qr_encode_smallest(int level, int version, const char *text, int length,
                       int no_kanji, int eci, unsigned char *bitmap);
int qr_measure_smallest(int level, int version, const char *text, int length,
                        int no_kanji, int eci);

/* Structured append (ISO/IEC 18004): one text spread over a sequence of
 * 2 to 16 symbols that a reader joins again. qr_encode_part encodes the
 * part `text` as symbol `position` (0-based) of `count`, with `parity` (0
 * to 255) the XOR of every data byte of the whole text (all parts, as
 * encoded); the other arguments are those of qr_encode_with_options, and
 * `smallest` != 0 asks for qr_encode_smallest's segmentation. The data
 * begins with a header of 20 bits, before any ECI header: mode indicator
 * 0011, the position in 4 bits, count - 1 in 4 bits and the parity in 8,
 * counted in the version search. Each part carries the ECI header that the
 * whole text needs. Returns the width, or -1 for everything
 * qr_encode_with_options refuses and a position, count or parity out of
 * range. qr_measure_part is qr_measure for such a part (the header's
 * values do not change its length). Fast engine only: where the small
 * engine is the only one (firmware), both give -1. */
int qr_encode_part(int level, int version, const char *text, int length, int no_kanji,
                   int eci, int smallest, int position, int count, int parity,
                   unsigned char *bitmap);
int qr_measure_part(int level, int version, const char *text, int length, int no_kanji,
                    int eci, int smallest);

/* 1 when the bytes `first` and `second` (each 0 to 255) form a Shift JIS
 * double-byte code that the encoder puts into Kanji mode (0x8140-0x9FFC or
 * 0xE040-0xEBBF with a second byte of 0x40 or above), else 0: the encoder's
 * own test, for callers that must know which pairs it takes. */
int qr_is_kanji_pair(int first, int second);

/* The mask pattern (0 to 7) of the symbol made by the calling thread's last
 * call; only meaningful right after a call that returned a width. */
int qr_last_mask(void);

/* The segments of the symbol made by the last call of this thread that
 * returned a width (qr_encode, qr_encode_with_options, qr_encode_smallest),
 * in the order of the data: the mode (QR_SEGMENT_*) of segment i in
 * modes[i] and its length in bytes of the text in lengths[i] (a Kanji
 * character is two bytes). Writes the first `capacity` segments at most
 * (none when either array is null) and returns how many there are: 1 to
 * 1314 (each segment takes at least 18 of a symbol's 23648 data bits), or
 * 0 before the first such call. Calls that fail or only measure leave it
 * alone. */
int qr_last_segments(int *modes, int *lengths, int capacity);

#ifdef __cplusplus
}
#endif

#endif /* GRIDLET_QR_ENCODE_H */
