// The encoder's module-level state, one set per thread. It lives for the
// whole run of the thread; within a thread, one encoding at a time.
#include "qr_internal.h"

QR_THREAD_LOCAL int32_t qr_level = 0;
QR_THREAD_LOCAL int32_t qr_mask = 0;
QR_THREAD_LOCAL int32_t qr_bit_count = 0;
QR_THREAD_LOCAL int32_t qr_segment_count = 0;
QR_THREAD_LOCAL int32_t qr_found_version = 0;
QR_THREAD_LOCAL int32_t qr_version = 0;
QR_THREAD_LOCAL int32_t qr_codeword_count = 0;
QR_THREAD_LOCAL int32_t qr_width = 0;

QR_THREAD_LOCAL int32_t qr_no_kanji = 0;
QR_THREAD_LOCAL int32_t qr_eci = QR_ECI_NONE;
