// qr_encode and its neighbours where the small engine is the only one: each
// runs qr_encode_in's engine in a work area of the encoder's own, sized for
// QR_CONFIG_MAX_VERSION (thread-local unless QR_SINGLE_THREADED). It is in
// a file of its own so that firmware which only calls qr_encode_in links
// none of it.
#include "qr_internal.h"

#if !QR_CONFIG_FAST
static QR_THREAD_LOCAL uint8_t qr_own_work[QR_WORK_BYTES(QR_CONFIG_MAX_VERSION)];

int qr_encode_with_options(int level, int version, const char *text, int length,
                           int no_kanji, int eci, unsigned char *bitmap) {
    return qr_encode_job(qr_own_work, (int)sizeof qr_own_work, level, version, text, length,
                         no_kanji, eci, 0, bitmap, QR_BITMAP_BYTES);
}

int qr_encode(int level, int version, const char *text, int length, unsigned char *bitmap) {
    return qr_encode_with_options(level, version, text, length, 0, QR_ECI_NONE, bitmap);
}

int qr_measure(int level, int version, const char *text, int length, int no_kanji, int eci) {
    if (!qr_arguments_valid(level, version, text, eci)) {
        return -1;
    }
    return qr_small_measure(qr_own_work, (int)sizeof qr_own_work, level, version, text, length,
                            no_kanji, eci, 0);
}

// The small engine writes no structured append header: every byte of its
// flash goes to the single symbol.
int qr_encode_part(int level, int version, const char *text, int length, int no_kanji, int eci,
                   int smallest, int position, int count, int parity, unsigned char *bitmap) {
    (void)level, (void)version, (void)text, (void)length, (void)no_kanji, (void)eci;
    (void)smallest, (void)position, (void)count, (void)parity;
    if (bitmap != nullptr) {
        qr_clear_bytes(bitmap, QR_BITMAP_BYTES);
    }
    return -1;
}

int qr_measure_part(int level, int version, const char *text, int length, int no_kanji, int eci,
                    int smallest) {
    (void)level, (void)version, (void)text, (void)length, (void)no_kanji, (void)eci;
    (void)smallest;
    return -1;
}

// The small engine keeps no segment list: it has no room for one.
int qr_last_segments(int *modes, int *lengths, int capacity) {
    (void)modes;
    (void)lengths;
    (void)capacity;
    return 0;
}
#endif
