// --binary: the bytes of a C layout's array alone, as they lie in memory
// on a little-endian target, for a file system or a serial link; and their
// reading back, for which the caller gives the picture's size and the
// options it was made with (the bytes say neither). These are the layout
// table's `data` and `read_data` of c, c-rows, c-pages, xbm and rgb565;
// gray_layout.h and truecolour_layout.h give those of their own layouts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "layouts.h"

namespace gridlet {

std::string c_listing_data(const Symbol& symbol, const LayoutOptions& options, std::string& error);
std::optional<Raster> read_c_listing_data(std::string_view bytes, const LayoutOptions& options, int width, int height);

std::string c_rows_data(const Symbol& symbol, const LayoutOptions& options, std::string& error);
std::optional<Raster> read_c_rows_data(std::string_view bytes, const LayoutOptions& options, int width, int height);

std::string c_pages_data(const Symbol& symbol, const LayoutOptions& options, std::string& error);
std::optional<Raster> read_c_pages_data(std::string_view bytes, const LayoutOptions& options, int width, int height);

std::string xbm_data(const Symbol& symbol, const LayoutOptions& options, std::string& error);
std::optional<Raster> read_xbm_data(std::string_view bytes, const LayoutOptions& options, int width, int height);

// Each value low byte first, or, with options.swap_bytes, high byte first.
std::string rgb565_data(const Symbol& symbol, const LayoutOptions& options, std::string& error);
std::optional<Raster> read_rgb565_data(std::string_view bytes, const LayoutOptions& options, int width, int height);

}  // namespace gridlet
