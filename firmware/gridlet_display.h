/* Display buffers made on the device from the encoder's bitmap, byte for
 * byte as gridlet-cli writes them, and the one rule that places a symbol in
 * a whole frame (gridlet-cli's --frame calls it too, so that the two never
 * disagree).
 *
 * Input: the packed bitmap that qr_encode writes and its width w in modules:
 * module (x, y) is bit n = y * w + x, in byte n / 8 at bit 7 - n % 8, 1 dark;
 * rows are not padded. The bitmap holds (w * w + 7) / 8 bytes.
 *
 * Outputs (each the data of the gridlet-cli layout of the same name):
 *   c-rows   rows from the top, padded to whole bytes, most significant bit
 *            leftmost (Adafruit GFX drawBitmap)
 *   xbm      the same rows with the least significant bit leftmost
 *            (u8g2 drawXBMP, Adafruit GFX drawXBitmap)
 *   c-pages  pages of 8 rows from the top, a byte per column from the left,
 *            least significant bit on top (SSD1306 and SH1106 frame buffers);
 *            rows below the picture in the last page are 0
 *   rgb565   one 16-bit value a pixel, rows from the top (drawRGBBitmap,
 *            pushImage)
 * In the monochrome layouts a 1 bit is ink: a dark module, or with `invert`
 * a light one (the quiet zone and the rest of a frame are light); the bits
 * that pad a row or a page are 0 either way.
 *
 * The pictures are written as they are to be seen: gridlet-cli's
 * --mirror-x, --mirror-y and --rotate have no writer here, as a device sets
 * its controller's own remap and scan direction instead.
 *
 * Each layout comes in two forms: into one buffer of the caller's
 * (..._write, sized by ..._bytes), or a line at a time (a pixel row, or a
 * page for c-pages) through a callback (..._stream), so that a device can
 * send a frame to its display while holding one line of it.
 *
 * C and C++ (C++11 and later) alike; no heap, no data of its own, nothing
 * from the C++ runtime. Sizes of whole buffers are long, as a frame's may
 * not fit a 16-bit int; a line's fit an int. No function writes outside
 * the buffer whose size the caller passes; every one gives -1 for an
 * argument it cannot take, a buffer too small among them. Link
 * firmware/gridlet_display.cpp (with -ffunction-sections and
 * --gc-sections a program keeps only the layouts it calls).
 *
 * Cost, measured at -Os: flash for gridlet_place_in_frame with one
 * writer, c-pages 1.8 KB on an ATmega328P and 1.2 KB on a Cortex-M0,
 * c-rows 2.5 KB and 1.8 KB; under 100 bytes of stack on the AVR, 200 on
 * the Cortex-M0, besides the callback's own. A whole 128 x 64 frame
 * (25 modules at 2 pixels) takes 80,000 cycles as c-pages and 60,000 as
 * c-rows on the ATmega328P (5 and 4 ms at 16 MHz), less than the I2C
 * transfer of its 1024 bytes. */
#ifndef GRIDLET_DISPLAY_H
#define GRIDLET_DISPLAY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The least quiet zone, in modules, that a frame leaves around the symbol
 * when no margin is asked for; a margin asked for may not be less. */
#define GRIDLET_FRAME_LEAST_QUIET_ZONE 2

/* The largest symbol the writers take: version 40, 177 modules. */
#define GRIDLET_MAX_MODULES 177

/* The largest side of an output, in pixels (gridlet-cli's --frame takes
 * the same): a line of any layout then fits a 16-bit int. */
#define GRIDLET_MAX_SIDE 8192

/* Where the symbol goes in the output, in pixels: the output is width x
 * height, the symbol's top left module starts at (left, top) and each module
 * is scale x scale pixels. quiet_zone is the whole modules of light between
 * the symbol and the nearest edge of the output. */
typedef struct gridlet_placement {
    int width;
    int height;
    int scale;
    int left;
    int top;
    int quiet_zone;
} gridlet_placement;

/* The symbol alone: `modules` wide at `scale` pixels a module inside a
 * quiet zone of `margin` modules, as gridlet-cli writes it without --frame.
 * 0 and *placement filled; -1 (placement untouched) unless 1 <= modules <=
 * GRIDLET_MAX_MODULES, scale >= 1, margin >= 0 and the side
 * (modules + 2 * margin) * scale is at most GRIDLET_MAX_SIDE. */
int gridlet_place_plain(int modules, int scale, int margin, gridlet_placement *placement);

/* The symbol centred in a whole frame_width x frame_height frame, as
 * gridlet-cli's --frame places it:
 *   - scale >= 1 takes exactly that many pixels a module; scale 0 (or less)
 *     takes the largest at which the quiet zone keeps its least;
 *   - the least quiet zone is `margin` modules, or with margin < 0 (none
 *     asked for) GRIDLET_FRAME_LEAST_QUIET_ZONE;
 *   - the spare pixels are halved, an odd one going right (or below):
 *     left = (frame_width - modules * scale) / 2, top alike.
 * 0 and *placement filled (quiet_zone is what the narrower side leaves,
 * at least the least); -1 (placement untouched) when the symbol with its
 * least quiet zone does not fit at that scale (or at one pixel a module),
 * or unless 1 <= modules <= GRIDLET_MAX_MODULES, both sides are 1 to
 * GRIDLET_MAX_SIDE and a margin asked for is at least
 * GRIDLET_FRAME_LEAST_QUIET_ZONE. */
int gridlet_place_in_frame(int modules, int frame_width, int frame_height, int scale, int margin,
                           gridlet_placement *placement);

/* Where gridlet_place_in_frame_at puts the symbol: centred (as
 * gridlet_place_in_frame does), in a corner with just the least quiet zone
 * between it and the two edges there, or with its top left module at a
 * pixel of the caller's (GRIDLET_ALIGN_AT). */
#define GRIDLET_ALIGN_CENTER 0
#define GRIDLET_ALIGN_TOP_LEFT 1
#define GRIDLET_ALIGN_TOP_RIGHT 2
#define GRIDLET_ALIGN_BOTTOM_LEFT 3
#define GRIDLET_ALIGN_BOTTOM_RIGHT 4
#define GRIDLET_ALIGN_AT 5

/* The symbol in a whole frame at the scale gridlet_place_in_frame picks
 * (which does not depend on where it goes), placed as `align` says; `left`
 * and `top` are its first pixel with GRIDLET_ALIGN_AT and ignored
 * otherwise. A corner leaves the least quiet zone to its two edges, so it
 * fits wherever the centre does: GRIDLET_ALIGN_TOP_LEFT gives the least
 * left and top a symbol may take, GRIDLET_ALIGN_BOTTOM_RIGHT the most.
 * 0 and *placement filled (quiet_zone is what the nearest edge leaves);
 * -1 (placement untouched) when gridlet_place_in_frame refuses, for an
 * unknown `align`, or when (left, top) leaves less than the least quiet
 * zone to an edge. */
int gridlet_place_in_frame_at(int modules, int frame_width, int frame_height, int scale, int margin, int align,
                              int left, int top, gridlet_placement *placement);

/* A line of output handed to a callback: `index` is the pixel row from the
 * top (or the page, for c-pages), `line` its `line_bytes` bytes (uint16_t
 * values for rgb565). The line is only valid during the call, and is
 * not to be changed: a row like the one before is sent again as it is.
 * Return 0 to go on; anything else stops the stream, which then gives -1. */
typedef int (*gridlet_line_sink)(void *context, int index, const void *line, int line_bytes);

/* The bytes of one buffer for each layout at `placement`, or -1 for a
 * placement whose sides are not 1 to GRIDLET_MAX_SIDE:
 *   c-rows, xbm  ((width + 7) / 8) * height
 *   c-pages      ((height + 7) / 8) * width   (1024 for a 128 x 64 frame)
 *   rgb565       width * height * 2
 * And the bytes of one line that a ..._stream call needs: (width + 7) / 8,
 * width, and width * 2. */
long gridlet_c_rows_bytes(const gridlet_placement *placement);
long gridlet_c_pages_bytes(const gridlet_placement *placement);
long gridlet_rgb565_bytes(const gridlet_placement *placement);
long gridlet_xbm_bytes(const gridlet_placement *placement);
int gridlet_c_rows_line_bytes(const gridlet_placement *placement);
int gridlet_c_pages_line_bytes(const gridlet_placement *placement);
int gridlet_rgb565_line_bytes(const gridlet_placement *placement);
int gridlet_xbm_line_bytes(const gridlet_placement *placement);

/* The whole picture into `out` of `out_bytes` bytes: the bytes written (the
 * layout's ..._bytes), or -1 when `out` is too small (nothing written) or an
 * argument is bad (a placement that does not hold the symbol among them).
 * `bitmap` and `modules` are the encoder's bitmap and width; `invert`
 * nonzero makes the light modules ink. */
long gridlet_c_rows_write(const unsigned char *bitmap, int modules, const gridlet_placement *placement, int invert,
                          unsigned char *out, long out_bytes);
long gridlet_xbm_write(const unsigned char *bitmap, int modules, const gridlet_placement *placement, int invert,
                       unsigned char *out, long out_bytes);
long gridlet_c_pages_write(const unsigned char *bitmap, int modules, const gridlet_placement *placement,
                           int invert, unsigned char *out, long out_bytes);

/* RGB565: a dark module's pixels are `ink`, every other pixel `paper`
 * (GRIDLET_RGB565 makes them from 8-bit channels, as gridlet-cli's --fg and
 * --bg do; the colours themselves say which is dark, so there is no
 * inversion). With `swap_bytes` nonzero each value has its two bytes swapped,
 * so that a little-endian processor keeps the high byte first in memory, the
 * order a display's bus takes. `out_bytes` counts bytes (sizeof a uint16_t
 * array); the result is the bytes written, or -1. */
long gridlet_rgb565_write(const unsigned char *bitmap, int modules, const gridlet_placement *placement,
                          uint16_t ink, uint16_t paper, int swap_bytes, uint16_t *out, long out_bytes);

#define GRIDLET_RGB565(red, green, blue)                                                            \
    ((uint16_t)((((unsigned)(red) >> 3) << 11) | (((unsigned)(green) >> 2) << 5) | ((unsigned)(blue) >> 3)))

/* The same pictures a line at a time: each line is made in `line` (of
 * `line_bytes` bytes, at least the layout's ..._line_bytes) and handed to
 * `sink` with `context`, rows (or pages) from the top. 0 when every line
 * went, -1 when `line` is too small or an argument is bad (no line sent)
 * or when `sink` stopped the stream. */
int gridlet_c_rows_stream(const unsigned char *bitmap, int modules, const gridlet_placement *placement, int invert,
                          unsigned char *line, int line_bytes, gridlet_line_sink sink, void *context);
int gridlet_xbm_stream(const unsigned char *bitmap, int modules, const gridlet_placement *placement, int invert,
                       unsigned char *line, int line_bytes, gridlet_line_sink sink, void *context);
int gridlet_c_pages_stream(const unsigned char *bitmap, int modules, const gridlet_placement *placement, int invert,
                           unsigned char *line, int line_bytes, gridlet_line_sink sink, void *context);
int gridlet_rgb565_stream(const unsigned char *bitmap, int modules, const gridlet_placement *placement, uint16_t ink,
                          uint16_t paper, int swap_bytes, uint16_t *line, int line_bytes, gridlet_line_sink sink,
                          void *context);

#ifdef __cplusplus
}
#endif

#endif
