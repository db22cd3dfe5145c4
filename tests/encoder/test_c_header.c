/* The public header must stay plain C11: this file is compiled as C with
 * every pedantic warning as part of the build, so a C++-only construct in
 * the header breaks the build. It is built, never run. */
#include "qr_encode.h"

#include <stddef.h>

static unsigned char bitmap[QR_BITMAP_BYTES];

/* Every declaration is taken by address with its exact C type. */
static int (*const encode)(int, int, const char *, int, unsigned char *) = qr_encode;
static int (*const encode_with_options)(int, int, const char *, int, int, int,
                                        unsigned char *) = qr_encode_with_options;
static int (*const measure)(int, int, const char *, int, int, int) = qr_measure;
static int (*const encode_smallest)(int, int, const char *, int, int, int,
                                    unsigned char *) = qr_encode_smallest;
static int (*const measure_smallest)(int, int, const char *, int, int, int) = qr_measure_smallest;
static int (*const encode_part)(int, int, const char *, int, int, int, int, int, int, int,
                                unsigned char *) = qr_encode_part;
static int (*const measure_part)(int, int, const char *, int, int, int, int) = qr_measure_part;
static int (*const last_mask)(void) = qr_last_mask;
static int (*const is_kanji_pair)(int, int) = qr_is_kanji_pair;
static int (*const last_segments)(int *, int *, int) = qr_last_segments;

_Static_assert(QR_BITMAP_BYTES * 8 >= QR_MAX_MODULES * QR_MAX_MODULES,
               "the bitmap holds the largest symbol");
_Static_assert(QR_LEVEL_L == 0 && QR_LEVEL_M == 1 && QR_LEVEL_Q == 2 && QR_LEVEL_H == 3,
               "levels index the capacity tables");
_Static_assert(QR_MIN_VERSION == 1 && QR_MAX_VERSION == 40, "versions 1 to 40");
_Static_assert(QR_ECI_NONE < 0 && QR_ECI_UTF8 == 26, "ECI designators");
_Static_assert(QR_MAX_INPUT_BYTES == 7089, "7089 digits fill version 40-L");
_Static_assert(QR_SEGMENT_NUMERIC == 0 && QR_SEGMENT_ALNUM == 1 && QR_SEGMENT_BYTE == 2 && QR_SEGMENT_KANJI == 3,
               "segment modes are the mode codes");

int main(void) {
    int width = encode(QR_LEVEL_M, 0, "HELLO", 0, bitmap);
    int width_utf8 = encode_with_options(QR_LEVEL_L, 0, "HELLO", 5, 1, QR_ECI_UTF8, bitmap);
    int measured = measure(QR_LEVEL_M, 0, "HELLO", 0, 0, QR_ECI_NONE);
    int smallest = encode_smallest(QR_LEVEL_H, 0, "A1111111B", 0, 0, QR_ECI_NONE, bitmap) +
                   measure_smallest(QR_LEVEL_H, 0, "A1111111B", 0, 0, QR_ECI_NONE);
    int part = encode_part(QR_LEVEL_M, 0, "HE", 2, 0, QR_ECI_NONE, 0, 0, 2, 0x48 ^ 0x45 ^ 0x4C ^ 0x4C ^ 0x4F,
                           bitmap) +
               measure_part(QR_LEVEL_M, 0, "LLO", 3, 0, QR_ECI_NONE, 0);
    int kanji = is_kanji_pair(0x93, 0xFA);
    int modes[4], lengths[4];
    int segments = last_segments(modes, lengths, 4);
    return (width + width_utf8 + measured + smallest + part + last_mask() + kanji + segments) == 0 && bitmap[0] == 0 ? 1 : 0;
}
