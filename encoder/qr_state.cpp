// The encoder's module-level state. It lives for the whole run of the
// program and is what makes the encoder non-re-entrant.
#include "qr_internal.h"

int32_t qr_level = 0;
int32_t qr_mask = 0;
int32_t qr_bit_count = 0;
int32_t qr_segment_count = 0;
int32_t qr_found_version = 0;
int32_t qr_version = 0;
int32_t qr_codeword_count = 0;
int32_t qr_width = 0;

int32_t qr_no_kanji = 0;
int32_t qr_eci = QR_ECI_NONE;
