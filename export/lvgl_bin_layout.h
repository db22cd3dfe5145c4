// LVGL's binary image files, for an image kept on a file system
// (lv_image_set_src(image, "A:qr.bin") in LVGL 9, lv_img_set_src in LVGL 8)
// or sent over a link: the image header as LVGL defines it, then the image
// data of lvgl_formats.h (palette first for the indexed formats).
//   LVGL 9: 12 bytes of lv_image_header_t, little-endian: magic (0x19),
//           cf, flags (16 bits), w, h, stride (16 bits each), reserved (16)
//   LVGL 8: 4 bytes of lv_img_header_t, one little-endian 32-bit word of
//           cf (bits 0-4), always_zero (5-7), reserved (8-9), w (10-20)
//           and h (21-31)
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "layouts.h"
#include "lvgl_formats.h"

namespace gridlet {

inline constexpr std::size_t lvgl9_header_bytes = 12;
inline constexpr std::size_t lvgl8_header_bytes = 4;
inline constexpr int lvgl9_header_magic = 0x19;

// The file of `raster` in options.lvgl_format, which must be one that
// `version` has (lvgl_format_problem) and within its header's sizes.
std::string lvgl_bin_bytes(const Raster& raster, const LayoutOptions& options, LvglVersion version);

// The file's image as it shows (lvgl_read_image_data); nullopt when it is
// not such a file of `version`, or its data is not the size its header says.
std::optional<Raster> read_lvgl_bin(std::string_view bytes, LvglVersion version);

}  // namespace gridlet
