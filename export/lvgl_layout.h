// LVGL images: a C source file that defines an image descriptor for LVGL 9
// (lv_image_dsc_t) or LVGL 8 (lv_img_dsc_t) in the pixel format that
// options.lvgl_format names (lvgl_formats.h): by default a two-colour
// indexed image (LV_COLOR_FORMAT_I1, LV_IMG_CF_INDEXED_1BIT: a palette of
// two 32-bit colours, then rows padded to whole bytes, most significant bit
// leftmost); and its reading back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "layouts.h"
#include "lvgl_formats.h"

namespace gridlet {

// The image of `raster` under `options.name` in options.lvgl_format, which
// must be one that `version` has (lvgl_format_problem): palette index 1 is
// the ink colour, index 0 the paper. With Linkage::declaration the header that
// declares the descriptor for other files; the other storage forms are all
// the one source file that defines it, with PROGMEM on its pixel array.
std::string lvgl_text(const Raster& raster, const Symbol& symbol, const LayoutOptions& options,
                      LvglVersion version);

// The image as it shows: set where a pixel has the darker of the two
// colours. nullopt when the text is not such an image of `version`.
std::optional<Raster> read_lvgl(std::string_view text, LvglVersion version);

}  // namespace gridlet
