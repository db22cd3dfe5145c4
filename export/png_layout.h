// PNG output: a 1-bit image through libpng, greyscale or with a palette of
// two colours, and its reading back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "layouts.h"

namespace gridlet {

// The raster as a 1-bit PNG: greyscale, ink black and paper white, for the
// default colours; otherwise with a palette of the paper (index 0) and ink
// (index 1) colours. Empty when libpng fails (`error` then says why) or the
// raster is empty.
std::string png_bytes(const Raster& raster, std::string* error = nullptr, const Colours& colours = {});

// A PNG (any bit depth or colour type) read back as a raster whose ink is
// every pixel darker than halfway between its darkest and lightest grey;
// nullopt when it is not a readable PNG.
std::optional<Raster> read_png(std::string_view bytes);

}  // namespace gridlet
