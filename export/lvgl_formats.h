// LVGL's image pixel formats as the lvgl layouts write them (--format): one
// table of what each format is called in LVGL 9 and LVGL 8, how wide a
// pixel is and how big its palette, the packing of a raster into the
// format's bytes (palette first, then the rows) and the reading of those
// bytes back. The C source (lvgl_layout) and the binary files
// (lvgl_bin_layout) both write these bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colours.h"
#include "raster.h"

namespace gridlet {

enum class LvglVersion { v8, v9 };

// LVGL 8 keeps width and height in 11 bits.
inline constexpr int lvgl8_max_side = 2047;

enum class LvglFormat { i1, i2, i4, l8, a8, rgb565, rgb888, argb8888 };

struct LvglFormatFacts {
    LvglFormat format;
    const char* name;      // as given after --format
    int bits;              // per pixel
    int palette_entries;   // of 4 bytes (blue, green, red, alpha) before the rows; 0 for none
    const char* v9_name;   // lv_color_format_t
    int v9_code;
    // lv_img_cf_t, or null where LVGL 8 has no such format; then
    // v8_instead says what to give in its place.
    const char* v8_name;
    int v8_code;
    const char* v8_instead;
    // The LV_COLOR_DEPTH that LVGL 8 must be built with for the format (its
    // true-colour formats are the build's own pixels); 0 for any.
    int v8_colour_depth;
};

const LvglFormatFacts& lvgl_format_facts(LvglFormat format);

// The format called `name` ("i1" ... "argb8888", in any case), or nullopt.
std::optional<LvglFormat> lvgl_format_named(std::string_view name);

// "i1, i2, i4, l8, a8, rgb565, rgb888 or argb8888".
std::string lvgl_format_names();

// The format's name for `version` (LV_COLOR_FORMAT_I1, LV_IMG_CF_INDEXED_1BIT).
const char* lvgl_format_name(LvglFormat format, LvglVersion version);

// Why `format` cannot be written for `version` with `colours`, as a
// sentence that says what to give instead; empty when it can.
std::string lvgl_format_problem(LvglFormat format, LvglVersion version, const Colours& colours);

// The sRGB grey whose relative luminance is the colour's, so that an L8
// image keeps the contrast the colours were checked for.
std::uint8_t lvgl_grey(Rgb colour);

// Bytes of one row: the pixels packed, padded to a whole byte, no more.
int lvgl_stride(LvglFormat format, int width);

// Bytes of the palette in front of the rows.
int lvgl_palette_bytes(LvglFormat format);

// The image data LVGL reads: the palette (index 0 paper, index 1 ink, any
// further entries paper) and then the rows, `stride` bytes each, the
// leftmost pixel of a byte in its most significant bits; multi-byte pixels
// little-endian (RGB565 its low byte first; RGB888 blue, green, red;
// ARGB8888 blue, green, red, alpha). L8 holds the grey of each colour's
// luminance; A8 holds ink opaque and paper transparent.
std::vector<std::uint8_t> lvgl_image_data(const Raster& raster, const Colours& colours, LvglFormat format);

// The pixels of such data as they show over a white background (A8 drawn
// black, LVGL's default for an image without recolouring): set where a pixel
// is the darker of the two colours. nullopt when `size` is not what a
// `width` x `height` image of that stride holds.
std::optional<Raster> lvgl_read_image_data(const std::uint8_t* data, std::size_t size, LvglFormat format, int width,
                                           int height, int stride);

}  // namespace gridlet
