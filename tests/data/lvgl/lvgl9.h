/* The part of LVGL 9 that an image file uses, written from LVGL's documented
 * image descriptor (lv_image_dsc.h, lv_color.h) so that the tests can build
 * the LVGL images without the library. Same field order and bit-field
 * widths as LVGL's own header on a little-endian target. */
#ifndef TEST_LVGL9_H
#define TEST_LVGL9_H

#include <stdint.h>

#define LV_IMAGE_HEADER_MAGIC (0x19)

typedef enum {
    LV_COLOR_FORMAT_UNKNOWN = 0,
    LV_COLOR_FORMAT_L8 = 0x06,
    LV_COLOR_FORMAT_I1 = 0x07,
    LV_COLOR_FORMAT_I2 = 0x08,
    LV_COLOR_FORMAT_I4 = 0x09,
    LV_COLOR_FORMAT_A8 = 0x0E,
    LV_COLOR_FORMAT_RGB888 = 0x0F,
    LV_COLOR_FORMAT_ARGB8888 = 0x10,
    LV_COLOR_FORMAT_RGB565 = 0x12
} lv_color_format_t;

typedef struct {
    uint32_t magic : 8;
    uint32_t cf : 8;
    uint32_t flags : 16;
    uint32_t w : 16;
    uint32_t h : 16;
    uint32_t stride : 16;
    uint32_t reserved_2 : 16;
} lv_image_header_t;

typedef struct {
    lv_image_header_t header;
    uint32_t data_size;
    const uint8_t *data;
    const void *reserved;
} lv_image_dsc_t;

/* A palette entry of an indexed image: blue, green, red, alpha. */
typedef struct {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t alpha;
} lv_color32_t;

#define LV_IMAGE_DECLARE(var_name) extern const lv_image_dsc_t var_name

#endif
