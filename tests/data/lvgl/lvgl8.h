/* The part of LVGL 8 that an image file uses, written from LVGL's documented
 * image descriptor (lv_img_buf.h, lv_color.h of the 8.3 line) so that the
 * tests can build the LVGL images without the library. Same field order and
 * bit-field widths as LVGL's own header on a little-endian target. */
#ifndef TEST_LVGL8_H
#define TEST_LVGL8_H

#include <stdint.h>

/* lv_conf.h's colour depth (1, 8, 16 or 32), which makes LV_IMG_CF_TRUE_COLOR
 * the build's own pixel; 16 unless the build says otherwise. */
#ifndef LV_COLOR_DEPTH
#define LV_COLOR_DEPTH 16
#endif
#ifndef LV_COLOR_16_SWAP
#define LV_COLOR_16_SWAP 0
#endif

enum {
    LV_IMG_CF_UNKNOWN = 0,
    LV_IMG_CF_RAW,
    LV_IMG_CF_RAW_ALPHA,
    LV_IMG_CF_RAW_CHROMA_KEYED,
    LV_IMG_CF_TRUE_COLOR,
    LV_IMG_CF_TRUE_COLOR_ALPHA,
    LV_IMG_CF_TRUE_COLOR_CHROMA_KEYED,
    LV_IMG_CF_INDEXED_1BIT,
    LV_IMG_CF_INDEXED_2BIT,
    LV_IMG_CF_INDEXED_4BIT,
    LV_IMG_CF_INDEXED_8BIT,
    LV_IMG_CF_ALPHA_1BIT,
    LV_IMG_CF_ALPHA_2BIT,
    LV_IMG_CF_ALPHA_4BIT,
    LV_IMG_CF_ALPHA_8BIT
};
typedef uint8_t lv_img_cf_t;

typedef struct {
    uint32_t cf : 5;
    uint32_t always_zero : 3;
    uint32_t reserved : 2;
    uint32_t w : 11;
    uint32_t h : 11;
} lv_img_header_t;

typedef struct {
    lv_img_header_t header;
    uint32_t data_size;
    const uint8_t *data;
} lv_img_dsc_t;

/* A palette entry of an indexed image: blue, green, red, alpha. */
typedef union {
    struct {
        uint8_t blue;
        uint8_t green;
        uint8_t red;
        uint8_t alpha;
    } ch;
    uint32_t full;
} lv_color32_t;

#define LV_IMG_DECLARE(var_name) extern const lv_img_dsc_t var_name;

/* LVGL's configuration defines the attribute; the image must build either way. */
#define LV_ATTRIBUTE_LARGE_CONST

#endif
