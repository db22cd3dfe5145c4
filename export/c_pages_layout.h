// c-pages: vertical bytes, eight rows a page, least significant bit on top,
// pages from the top and within a page columns from the left: the
// frame-buffer layout of the common monochrome OLED controllers; and its
// reading back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "layouts.h"

namespace gridlet {

// NAME_WIDTH, NAME_HEIGHT, NAME_PAGES and the array of `raster`, commented
// and stored as c_rows_text does (c_rows_layout.h); rows below the raster
// in the last page are 0.
std::string c_pages_text(const Raster& raster, const Symbol& symbol, const LayoutOptions& options);

// The array's bytes, and the raster back from `size` of them for a
// picture `width` x `height` (nullopt when their number does not fit it).
std::vector<std::uint8_t> c_pages_bytes(const Raster& raster);
std::optional<Raster> raster_from_c_pages(const std::uint8_t* bytes, std::size_t size, long width, long height);

// Such a text read back into its raster (1 = ink); nullopt when the text is
// not in this form.
std::optional<Raster> read_c_pages(std::string_view text);

}  // namespace gridlet
