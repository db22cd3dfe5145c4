// PNG output: a 1-bit greyscale image through libpng, and its reading back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "layouts.h"

namespace gridlet {

// The raster as a 1-bit greyscale PNG, ink black and paper white. Empty
// when libpng fails (`error` then says why) or the raster is empty.
std::string png_bytes(const Raster& raster, std::string* error = nullptr);

// A PNG (any bit depth or colour type) read back as a raster whose ink is
// every pixel darker than mid-grey; nullopt when it is not a readable PNG.
std::optional<Raster> read_png(std::string_view bytes);

}  // namespace gridlet
