// LVGL images: a C source file that defines an image descriptor of a
// two-colour indexed image (a palette of two 32-bit colours, then rows
// padded to whole bytes, most significant bit leftmost), for LVGL 9
// (lv_image_dsc_t, LV_COLOR_FORMAT_I1) or LVGL 8 (lv_img_dsc_t,
// LV_IMG_CF_INDEXED_1BIT); and its reading back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "colours.h"
#include "layouts.h"
#include "storage.h"

namespace gridlet {

enum class LvglVersion { v8, v9 };

// LVGL 8 keeps width and height in 11 bits.
inline constexpr int lvgl8_max_side = 2047;

struct LvglOptions {
    LvglVersion version = LvglVersion::v9;
    Colours colours;  // palette index 1 is ink, index 0 paper
    Storage storage;  // Linkage::declaration writes the extern descriptor for a header
};

std::string lvgl_text(const Raster& raster, std::string_view name, const SymbolFacts& facts,
                      const LvglOptions& options);

// The image as it shows: set where a pixel has the darker of the two
// palette colours. nullopt when the text is not such an image of `version`.
std::optional<Raster> read_lvgl(std::string_view text, LvglVersion version);

}  // namespace gridlet
