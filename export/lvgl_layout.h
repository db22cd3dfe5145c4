// LVGL images: a C source file that defines an image descriptor of a
// two-colour indexed image (a palette of two 32-bit colours, then rows
// padded to whole bytes, most significant bit leftmost), for LVGL 9
// (lv_image_dsc_t, LV_COLOR_FORMAT_I1) or LVGL 8 (lv_img_dsc_t,
// LV_IMG_CF_INDEXED_1BIT); and its reading back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "layouts.h"

namespace gridlet {

enum class LvglVersion { v8, v9 };

// LVGL 8 keeps width and height in 11 bits.
inline constexpr int lvgl8_max_side = 2047;

// The image of `raster` under `options.name`: palette index 1 is the ink
// colour, index 0 the paper. With Linkage::declaration the header that
// declares the descriptor for other files; the other storage forms are all
// the one source file that defines it, with PROGMEM on its pixel array.
std::string lvgl_text(const Raster& raster, const Symbol& symbol, const LayoutOptions& options,
                      LvglVersion version);

// The image as it shows: set where a pixel has the darker of the two
// palette colours. nullopt when the text is not such an image of `version`.
std::optional<Raster> read_lvgl(std::string_view text, LvglVersion version);

}  // namespace gridlet
