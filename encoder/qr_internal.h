/* The encoder's stages, tables and module-level state. Included only by the
 * encoder's sources and its tests: the seam that lets each stage be tested
 * without exporting it to users. */
#ifndef GRIDLET_QR_INTERNAL_H
#define GRIDLET_QR_INTERNAL_H

#include <stdint.h>
#include <string.h>

#include "qr_encode.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Limits (the maxima of version 40) --------------------------------- */

#define QR_MAX_DATA_CODEWORDS 2956   /* version 40-L */
#define QR_MAX_BITS 23648            /* QR_MAX_DATA_CODEWORDS x 8 */
#define QR_MAX_CODEWORDS 3706        /* version 40 */
#define QR_MAX_BLOCK_CODEWORDS 153   /* longest block, data and ECC */
#define QR_MATRIX_BYTES (QR_MAX_MODULES * QR_MAX_MODULES)
/* One segment per run before merging, and never more runs than bytes: sized
 * for the longest text that can fit a symbol. */
#define QR_MAX_SEGMENTS QR_MAX_INPUT_BYTES

/* Eight consecutive cells (of one column) as one word, cell t in byte t,
 * and back: one load or store instead of eight. */
static inline uint64_t qr_load_cells(const uint8_t *cells) {
    uint64_t word;
    memcpy(&word, cells, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

static inline void qr_store_cells(uint8_t *cells, uint64_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    memcpy(cells, &word, sizeof word);
}

/* ---- Segment modes ------------------------------------------------------ */

#define QR_MODE_NUMERIC 0
#define QR_MODE_ALNUM 1
#define QR_MODE_BYTE 2
#define QR_MODE_KANJI 3

/* ---- Module matrix cells: cell (x, y) is byte QR_MAX_MODULES * x + y ---- */

#define QR_CELL_FUNCTION 0x20
#define QR_CELL_FUNCTION_DARK 0x10
#define QR_CELL_DATA_BIT 0x02
#define QR_CELL_MASKED_BIT 0x01
#define QR_CELL_DARK_BITS 0x11

/* ---- Penalty weights: ISO/IEC 18004, 7.8.3, Table 11 --------------------- */

#define QR_PENALTY_N1 3
#define QR_PENALTY_N2 3
#define QR_PENALTY_N3 40
#define QR_PENALTY_N4 10

/* ---- Tables (qr_tables.cpp) --------------------------------------------- */

typedef struct QrBlockInfo {
    int32_t block_count;
    int32_t block_codewords;       /* data and error correction together */
    int32_t block_data_codewords;
} QrBlockInfo;

typedef struct QrVersionInfo {
    int32_t version_number;
    int32_t total_codewords;
    int32_t data_codewords[4];       /* by level index */
    int32_t alignment_count;         /* entries of alignment_positions in use */
    int32_t alignment_positions[6];  /* centre coordinates without the first, 6 */
    QrBlockInfo group1[4];           /* the shorter blocks, by level index */
    QrBlockInfo group2[4];           /* all 0 where a level has one block length */
} QrVersionInfo;

extern const QrVersionInfo qr_version_table[41];
extern const int32_t qr_count_bits[4][3];          /* [mode][version group] */
/* GF(256): exp[i] = 2^i and log[exp[i]] = i (qr_small_tables.cpp, in flash
 * on AVR, read by both engines). */
extern const uint8_t qr_exp_table[256];
extern const uint8_t qr_log_table[256];
extern const uint8_t *const qr_generator_table[69]; /* by degree; null where absent */
extern const uint8_t qr_finder_rows[7];
extern const uint8_t qr_alignment_rows[5];
extern const int32_t qr_bit_masks[8];

/* ---- Module-level state (qr_state.cpp), all 0 at thread start ---------- */

/* One set of the state per thread: encodings on different threads never
 * share a variable. Within a thread, one encoding at a time. Built with
 * QR_SINGLE_THREADED (a target without thread-local storage, such as a
 * bare-metal microcontroller), the state is one set of plain static data. */
#if defined(__cplusplus) && __cplusplus >= 202002L
/* constinit: the variables need no dynamic initialization, so accesses go
 * straight to the thread's copy instead of through an initialization check. */
#define QR_CONSTINIT constinit
#else
#define QR_CONSTINIT
#endif
/* Microcontrollers have no thread-local storage: their compilers emulate it
 * through the heap (__emutls_get_address, malloc), which a build that
 * cannot pass -DQR_SINGLE_THREADED (an Arduino library) would link. There
 * the state is plain static data without being asked. */
#if !defined(QR_SINGLE_THREADED) &&                                                   \
    (defined(__AVR__) || defined(__MSP430__) || defined(ESP8266) ||                  \
     (defined(__XTENSA__) && defined(__XTENSA_CALL0_ABI__)) ||                         \
     (defined(__ARM_ARCH_PROFILE) && __ARM_ARCH_PROFILE == 'M'))
#define QR_SINGLE_THREADED
#endif
#if defined(QR_SINGLE_THREADED)
#define QR_THREAD_LOCAL QR_CONSTINIT
#elif defined(__cplusplus)
#define QR_THREAD_LOCAL QR_CONSTINIT thread_local
#else
#define QR_THREAD_LOCAL _Thread_local
#endif

/* ---- Profiles ------------------------------------------------------------ */

/* Two engines make the same symbols. The small one works in the caller's
 * work area, modules packed a bit each, function patterns, mask patterns
 * and Reed-Solomon products derived as it goes: it is the firmware
 * profile, and the only one built for microcontrollers, for C++11 and for a
 * QR_CONFIG_MAX_VERSION below 40. The fast one (QR_CONFIG_FAST) keeps a
 * byte per module and caches of the function patterns and the generator's
 * products in thread-local memory; on hosts it makes the symbols of
 * qr_encode and of every call whose work area is large enough for it. */
#ifndef QR_CONFIG_FAST
#if defined(__AVR__) || defined(__XTENSA__) || defined(__MSP430__) || \
    (defined(__ARM_ARCH_PROFILE) && __ARM_ARCH_PROFILE == 'M') || \
    QR_CONFIG_MAX_VERSION < 40 || !defined(__cplusplus) || __cplusplus < 201402L
#define QR_CONFIG_FAST 0
#else
#define QR_CONFIG_FAST 1
#endif
#endif

/* A stage kept out of line on AVR: inlined into its one caller, it leaves
 * an 8-bit core too few registers for that caller's loops. Elsewhere the
 * compiler chooses, and inlining saves the stack of a call. */
#if defined(__GNUC__)
#define QR_NOINLINE __attribute__((noinline))
#else
#define QR_NOINLINE
#endif
/* Inlined everywhere: a small step of a hot loop, whose call costs more
 * than its body. */
#if defined(__GNUC__)
#define QR_INLINE inline __attribute__((always_inline))
#else
#define QR_INLINE inline
#endif
/* Out of line everywhere: a frame that only a rare path needs. */
#if defined(__GNUC__)
#define QR_RARE __attribute__((noinline))
#else
#define QR_RARE
#endif

/* Constant tables of the small engine sit in flash on AVR, which has
 * separate address spaces for program and data, and are read with the
 * program-memory loads there; elsewhere they are plain read-only data. */
#if defined(__AVR__)
#include <avr/pgmspace.h>
#define QR_FLASH PROGMEM
#define qr_flash_byte(address) pgm_read_byte(address)
#define qr_flash_word(address) pgm_read_word(address)
#else
#define QR_FLASH
#define qr_flash_byte(address) (*(const uint8_t *)(address))
#define qr_flash_word(address) (*(const uint16_t *)(address))
#endif

extern QR_THREAD_LOCAL int32_t qr_level;          /* level index of the current call */
extern QR_THREAD_LOCAL int32_t qr_mask;           /* mask pattern number, -1 = still to choose */
extern QR_THREAD_LOCAL int32_t qr_bit_count;      /* bits in the data bit stream, -1 after overflow */
extern QR_THREAD_LOCAL int32_t qr_segment_count;  /* segments in use */
extern QR_THREAD_LOCAL int32_t qr_found_version;  /* smallest fitting version, 0 for none */
extern QR_THREAD_LOCAL int32_t qr_version;        /* version in use */
extern QR_THREAD_LOCAL int32_t qr_codeword_count; /* total codewords of qr_version */
extern QR_THREAD_LOCAL int32_t qr_width;          /* 4 x qr_version + 17 */

/* Options of qr_encode_with_options; qr_encode sets both off. */
extern QR_THREAD_LOCAL int32_t qr_no_kanji;       /* 1: classification never forms Kanji pairs */
extern QR_THREAD_LOCAL int32_t qr_eci;            /* ECI designator written first, QR_ECI_NONE for none */
/* The 16 bits of a structured append header after its mode indicator
 * (position, count - 1, parity), written before everything else; -1 for
 * none. Set only while qr_encode_part or qr_measure_part runs (fast engine,
 * qr_bits.cpp). */
extern QR_THREAD_LOCAL int32_t qr_structured_append;

/* ---- Character classes and bit stream (qr_bits.cpp) --------------------- */

int qr_is_numeric(uint8_t c);
int qr_is_alnum(uint8_t c);
int qr_is_kanji(uint8_t first, uint8_t second);
uint8_t qr_alnum_value(uint8_t c);
uint16_t qr_kanji_value(uint16_t code);

/* Writes the low `count` (0-16) bits of `value` at bit `position` of
 * `buffer`, most significant first, by setting bits only. Returns
 * position + count, or -1 (nothing written) when `position` is -1 or the
 * field would end beyond QR_MAX_BITS. */
int qr_put_bits(int position, uint16_t value, int count, uint8_t *buffer);

/* A bit writer for a stream known to fit, which both engines write with:
 * fields gather in a word and leave it as whole bytes at `out`, each byte
 * written once (no clearing, no bit-by-bit setting): the same bits as
 * qr_put_bits writes into a cleared buffer. */
typedef struct QrStreamWriter {
    uint8_t *out;
    int bytes;         /* whole bytes written */
    uint32_t pending;  /* the low `pending_bits` bits are still to be written */
    int pending_bits;  /* 0 to 7 between fields */
} QrStreamWriter;

/* Appends the low `count` (0-16) bits of `value`, most significant first. */
void qr_stream_put(QrStreamWriter *writer, uint32_t value, int count);

/* Appends one segment of `mode` and `length` bytes at `text` (a Kanji
 * character being two of them): mode indicator, character count in
 * `count_width` bits, data. */
void qr_stream_segment(QrStreamWriter *writer, const uint8_t *text, uint8_t mode, int length,
                       int count_width);

/* Bits that a segment of `mode` and `count` bytes takes in version group
 * `group` (0-2), mode indicator and character count indicator included. */
int qr_segment_bits(uint8_t mode, int count, int group);

/* The bits that the segment list (qr_segment_count entries of
 * `modes`/`lengths`) takes in the stream of `group`, the structured append
 * and ECI headers included: what qr_write_segments writes when it fits
 * QR_MAX_BITS. */
int qr_list_bits(int group, const int32_t *lengths, const uint8_t *modes);

/* Writes the segment list (qr_segment_count entries of `modes`/`lengths`
 * over `text`) into `bit_stream` with the count widths of `group`, after
 * clearing all QR_MAX_DATA_CODEWORDS bytes and, first, the structured
 * append header when qr_structured_append is set and the ECI header when
 * qr_eci is. Sets qr_bit_count. Returns 1 when all was written, 0 on
 * overflow (qr_bit_count -1). */
int qr_write_segments(const uint8_t *text, int group, const int32_t *lengths,
                      const uint8_t *modes, uint8_t *bit_stream);

/* ---- Segment analysis and version search (qr_segments.cpp) -------------- */

/* Classifies `text` (`length` >= 1 bytes) into runs, merges them for
 * version group `group` and writes the stream (qr_write_segments).
 * `lengths` and `modes` hold QR_MAX_SEGMENTS entries, `bit_stream`
 * QR_MAX_DATA_CODEWORDS bytes.
 * Sets qr_segment_count, both arrays, the stream and qr_bit_count.
 * Returns 1 when the stream was written completely, 0 on overflow. */
int qr_encode_source(const uint8_t *text, int length, int group,
                     int32_t *lengths, uint8_t *modes, uint8_t *bit_stream);

/* The three stages that qr_encode_source runs before writing, in this order;
 * each works on `lengths`/`modes` (QR_MAX_SEGMENTS entries) and
 * qr_segment_count. qr_classify makes one segment per run of one character
 * class (Kanji pairs unless qr_no_kanji), writing only the entries it uses,
 * and sets qr_segment_count; it makes none for a `length` outside 1 to
 * QR_MAX_INPUT_BYTES. qr_merge_alnum and qr_merge_bytes are the two merge
 * passes, with the costs of version group `group`. */
void qr_classify(const uint8_t *text, int length, int32_t *lengths, uint8_t *modes);
void qr_merge_alnum(int group, int32_t *lengths, uint8_t *modes);
void qr_merge_bytes(int group, int32_t *lengths, uint8_t *modes);

/* Returns the smallest version at qr_level that holds the stream, searching
 * from the group of `version` (0: group 0) up, or 0 when none does or the
 * text is longer than QR_MAX_INPUT_BYTES. Leaves the segment list, stream
 * and qr_bit_count of the last group tried. */
int qr_find_version(int version, const uint8_t *text, int length,
                    int32_t *lengths, uint8_t *modes, uint8_t *bit_stream);

/* ---- The smallest segmentation (qr_optimal.cpp) ------------------------- */

/* 1 while qr_encode_smallest or qr_measure_smallest runs: the version
 * search (qr_find_version, qr_encode_source) then cuts the text with
 * qr_segment_smallest in place of the classification and the merge passes.
 * 0 at thread start and after each of those calls. */
extern QR_THREAD_LOCAL int32_t qr_smallest;

/* Cuts `text` (`length` bytes, 1 to QR_MAX_INPUT_BYTES) into the segment
 * list whose stream is shortest with the count widths of version group
 * `group` (0-2): numeric, alphanumeric and byte segments, and Kanji segments
 * over pairs that pass qr_is_kanji unless qr_no_kanji. Writes `lengths` and
 * `modes` (QR_MAX_SEGMENTS entries) in the form qr_write_segments reads and
 * sets qr_segment_count. Returns the stream's bits, ECI header not counted,
 * or -1 (no segments) for a `length` out of range or a list longer than
 * QR_MAX_SEGMENTS. */
int qr_segment_smallest(const uint8_t *text, int length, int group, int32_t *lengths,
                        uint8_t *modes);

/* ---- Packing (qr_encode.cpp) -------------------------------------------- */

/* Flips bit `bit_number` (from 1) of `bitmap` when `dark` is not 0. */
void qr_set_output_bit(uint32_t bit_number, int dark, uint8_t *bitmap);
/* Packs the finished qr_width x qr_width matrix (cells 0 or 1) into the
 * cleared `bitmap` (QR_BITMAP_BYTES): the module in row y, column x sets
 * bit number y x qr_width + x + 1, as qr_set_output_bit numbers them.
 * Reads qr_width. */
void qr_pack_bitmap(const uint8_t *matrix, uint8_t *bitmap);

/* ---- Format and version words (qr_small_symbol.cpp, for both engines) --- */

/* The 15-bit format word of `level` (0-3; others read as H) and `mask`
 * (0-7), BCH(15,5) protected and XORed with 0x5412; bit k is format bit k. */
int qr_format_word(int level, int mask);

/* The 18-bit version word of `version` (7-40) with its BCH(18,6) remainder. */
int32_t qr_version_word(int version);

/* ---- Blocks and error correction (qr_blocks.cpp) ------------------------ */

/* Reed-Solomon: on entry work[0..k-1] holds a block's data codewords and
 * work[k..k+n-1] zeros; on return work[0..n-1] holds its n error correction
 * codewords, first first. n must have a generator table entry. */
void qr_rs_remainder(uint8_t *work, int data_count, int ec_count);

/* Splits the D data codewords of qr_version/qr_level in `bit_stream` into
 * blocks, computes every block's error correction codewords in `rs_work`
 * (QR_MAX_BLOCK_CODEWORDS bytes) and writes the interleaved sequence to
 * codewords[0 .. total_codewords - 1]. */
void qr_interleave_blocks(const uint8_t *bit_stream, uint8_t *codewords,
                          uint8_t *rs_work);

/* ---- Module matrix, placement and the build (qr_matrix.cpp) ------------- */

/* Every stage takes the QR_MATRIX_BYTES matrix and works in its qr_width x
 * qr_width corner only; the contracts are beside the definitions. */
void qr_set_function_patterns(uint8_t *matrix);
void qr_place_codewords(uint8_t *matrix, const uint8_t *codewords);
void qr_build_matrix(uint8_t *matrix, const uint8_t *codewords);

/* ---- Masking, format information, the mask choice (qr_mask.cpp) --------- */

void qr_apply_mask(int mask, uint8_t *matrix);
void qr_set_format_info(int mask, uint8_t *matrix);
/* qr_apply_mask(mask) followed by the reduction of every cell of the
 * qr_width x qr_width corner to 1 (cell AND 0x11 not 0 after masking) or 0,
 * in one pass. Reads qr_width. */
void qr_mask_and_reduce(int mask, uint8_t *matrix);
/* The mask choice's scores: `matrix` holds the function patterns and the
 * placed codewords (with any mask and format word applied or none); on
 * return scores[m] (8 entries) is what qr_penalty gives after
 * qr_apply_mask(m) and qr_set_format_info(m). Reads qr_version, qr_width
 * and qr_level; only reads the matrix. The packed function patterns of
 * qr_version are taken from the first matrix scored for it on this thread. */
void qr_score_masks(const uint8_t *matrix, int32_t *scores);

/* ---- Penalty score (qr_penalty.cpp) ------------------------------------- */

int qr_penalty(const uint8_t *matrix);
int qr_penalty_runs(const uint8_t *matrix);         /* rule 1 */
int qr_penalty_blocks(const uint8_t *matrix);       /* rule 2 */
int qr_penalty_finder_like(const uint8_t *matrix);  /* rule 3 */
int qr_penalty_balance(const uint8_t *matrix);      /* rule 4 */

/* The symbol packed into bits for the fast rules: columns[x] holds column
 * x, module (x, y) in bit y % 64 of word y / 64; rows[y] holds row y, module
 * (x, y) in bit x % 64 of word x / 64; bits beyond the width are 0. */
#define QR_LINE_WORDS 3  /* 192 bits hold a line of 177 modules */
typedef struct QrModuleLines {
    uint64_t columns[QR_MAX_MODULES][QR_LINE_WORDS];
    uint64_t rows[QR_MAX_MODULES][QR_LINE_WORDS];
} QrModuleLines;

/* Packs the qr_width x qr_width cells of `matrix`, column by column, into
 * the planes that are not null: `dark` (cell AND 0x11 not 0),
 * `function_dark` (a dark function module), `data_module` (no
 * QR_CELL_FUNCTION) and `data_bit` (a data module whose QR_CELL_DATA_BIT is
 * set). Words beyond the width are 0. Reads qr_width. */
void qr_pack_planes(const uint8_t *matrix, uint64_t (*dark)[QR_LINE_WORDS],
                    uint64_t (*function_dark)[QR_LINE_WORDS],
                    uint64_t (*data_module)[QR_LINE_WORDS],
                    uint64_t (*data_bit)[QR_LINE_WORDS]);
/* lines_out[b][a] = bit b of lines_in[a] for the `w` x `w` corner: turns
 * columns into rows and rows into columns. Entries beyond the width are 0. */
void qr_transpose_lines(const uint64_t (*lines_in)[QR_LINE_WORDS],
                        uint64_t (*lines_out)[QR_LINE_WORDS], int w);
/* The penalty score (the four rules) of the symbol of width `w` that
 * `lines` holds in both packings; only reads them. */
int qr_penalty_of_lines(const QrModuleLines *lines, int w);


/* ---- Entries (qr_encode.cpp, qr_encode_in.cpp) --------------------------- */

/* What every entry point checks first: level 0-3, version 0-40, a text, and
 * an `eci` of QR_ECI_NONE or 0-127. 1 when all hold. */
int qr_arguments_valid(int level, int version, const char *text, int eci);

/* `length` when it is above 0, else the length of the zero-terminated
 * `text`, counted no further than one byte past QR_MAX_INPUT_BYTES: any
 * longer text is refused by the search anyway. */
int qr_text_length(const char *text, int length);

/* Sets the first `count` bytes of `bytes` to 0. */
void qr_clear_bytes(uint8_t *bytes, int count);

/* What every encoding does first: clears the first `bitmap_bytes` bytes of
 * `bitmap` (so that it is all 0 after any failure) and checks the
 * arguments and that there is a work area. 1 when the encoding may go on.
 * Inlined, so that a chip's stack holds no frame more. */
static QR_INLINE int qr_entry_ready(const void *work, int level, int version, const char *text, int eci,
                                    unsigned char *bitmap, int bitmap_bytes) {
    if (bitmap == nullptr || bitmap_bytes < 0) {
        return 0;
    }
    qr_clear_bytes(bitmap, bitmap_bytes);
    return work != nullptr && qr_arguments_valid(level, version, text, eci);
}

/* The encoding behind every entry point, over checked flags: clears the
 * first `bitmap_bytes` bytes of `bitmap`, refuses what qr_encode_in refuses,
 * and runs the fast engine in `work` when it is large enough and aligned
 * for it (fast profile only), else the small engine. */
int qr_encode_job(void *work, int work_bytes, int level, int version, const char *text,
                  int length, int no_kanji, int eci, int smallest, unsigned char *bitmap,
                  int bitmap_bytes);

/* The small engine's encoding, for checked arguments and a cleared bitmap:
 * the width, or -1 (the bitmap cleared again). Sets the encoder state. */
int qr_small_encode(void *work, int work_bytes, int level, int version, const char *text,
                    int length, int no_kanji, int eci, int smallest, unsigned char *bitmap,
                    int bitmap_bytes);

/* The small engine's version search alone, in `work`: the width that
 * qr_small_encode would return, or -1. */
int qr_small_measure(void *work, int work_bytes, int level, int version, const char *text,
                     int length, int no_kanji, int eci, int smallest);

/* ---- The small engine (qr_small_*.cpp) ----------------------------------- */

/* One encoding of the small engine: its inputs and what the stages fill in.
 * The stages read everything from it, so a call shows what flows. Small
 * fields in small types: on a chip this sits on the stack, which is RAM. */
typedef struct QrSmallJob {
    const uint8_t *text;
    uint8_t *work;         /* the caller's work area, work_bytes long */
    uint8_t *bitmap;       /* the caller's bitmap, bitmap_bytes long */
    int work_bytes;
    int bitmap_bytes;
    int16_t length;        /* bytes of text, 1 to QR_MAX_INPUT_BYTES + 1 */
    int16_t bits;          /* bits of the data stream, ECI header included (set by the search) */
    int16_t eci;           /* designator written first, QR_ECI_NONE for none */
    uint8_t level;         /* 0-3 */
    uint8_t no_kanji;      /* 1: no byte pair forms Kanji */
    uint8_t smallest;      /* 1: the smallest segmentation */
    uint8_t version;       /* set by the version search */
} QrSmallJob;

extern const uint8_t qr_small_versions[40][10];
extern const uint8_t qr_small_count_bits[4][3];
extern const uint8_t qr_small_generator_degrees[13];
extern const uint8_t qr_small_generators[246];

/* Bits that a segment of `mode` and `count` bytes takes in version group
 * `group`, mode and count indicators included; both engines count with it.
 * A text is at most 7089 bytes, so the bits of any segments of it, even
 * three headers and 8 bits a byte, stay below 65536: unsigned, 16 bits on
 * an 8-bit core, holds them and their sums in the merge passes. */
typedef unsigned qr_bit_cost;
qr_bit_cost qr_small_segment_bits(int mode, unsigned count, int group);

/* Total codewords of `version`, and its data codewords at `level`. */
int qr_small_total_codewords(int version);
int qr_small_data_codewords(int version, int level);

/* The version search: segments the text for each version group from that
 * of `version` (0: the first) up to QR_CONFIG_MAX_VERSION, finds the
 * smallest version of the group that holds the stream, and writes the
 * stream (cleared, then the segments, the last byte's spare bits 0) to
 * job->bitmap. The segment marks take the front of the work area (a byte
 * per four text bytes; QR_FLAG_SMALLEST a byte per text byte more). Sets
 * job->version and job->bits; returns the version, or 0 when none holds
 * the text or the work area or bitmap is too small for the search. With
 * `write_stream` 0 only measures. */
int qr_small_find_version(QrSmallJob *job, int version, int write_stream);

/* Builds the symbol of job->version from the data stream in job->bitmap
 * (job->bits long): terminator and pad codewords, blocks and error
 * correction in the work area, the matrix in the bitmap, the mask with the
 * lowest penalty, its format information. Sets qr_mask. Returns the width,
 * or -1 when the work area or bitmap is too small for the version. */
int qr_small_build_symbol(QrSmallJob *job);

/* The smallest segmentation's shortest path over `text` (`length` >= 1
 * bytes) with the count widths of `group`: back[i] (i from 1 to length,
 * length + 1 bytes) receives the mode before each state, two bits per mode
 * (bits 2m+1..2m for the state of mode m after byte i). Kanji pairs unless
 * `no_kanji`. Returns the mode of the last segment in the low two bits and
 * the stream's bits (ECI header not counted) above them. */
int32_t qr_smallest_path(const uint8_t *text, int length, int group, int no_kanji,
                         uint8_t *back);

/* Bytes of the text that one character of `mode` takes: 2 for Kanji. */
int qr_character_bytes(int mode);

#ifdef __cplusplus
}
#endif

#endif /* GRIDLET_QR_INTERNAL_H */
