// RGB565 pictures for colour displays: one uint16_t a pixel, rows from the
// top, each from the left, as Adafruit GFX's drawRGBBitmap and TFT_eSPI's
// pushImage take them; and their reading back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layouts.h"

namespace gridlet {

// NAME_WIDTH, NAME_HEIGHT and a const uint16_t array, ink and paper in
// `options.colours`, kept as `options.storage` says. With
// `options.swap_bytes` each value's two bytes are swapped, so that a
// little-endian processor keeps the high byte first in memory: the order a
// display's bus takes as it is.
std::string rgb565_text(const Raster& raster, const Symbol& symbol, const LayoutOptions& options);

// The values of the raster's pixels, swapped when `options.swap_bytes`.
std::vector<std::uint16_t> rgb565_values(const Raster& raster, const LayoutOptions& options);

// The picture that such values show, `width` x `height` (nullopt when
// their number does not fit), with `swap_bytes` as they were made.
std::optional<Raster> raster_from_rgb565(const std::vector<std::uint16_t>& values, long width, long height,
                                         bool swap_bytes);

// The picture as it shows: set where a pixel has the darker of the colours
// in it, the bytes swapped back when the comment says they are swapped.
// nullopt when the text is not in this layout's form.
std::optional<Raster> read_rgb565(std::string_view text);

}  // namespace gridlet
