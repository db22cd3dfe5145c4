// RGB565 pictures for colour displays: one uint16_t a pixel, rows from the
// top, each from the left, as Adafruit GFX's drawRGBBitmap and TFT_eSPI's
// pushImage take them; and their reading back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "colours.h"
#include "layouts.h"
#include "storage.h"

namespace gridlet {

struct Rgb565Options {
    Colours colours;
    // Each value's two bytes swapped, so that a little-endian processor keeps
    // the high byte first in memory: the order a display's bus takes as it is.
    bool swap_bytes = false;
    Storage storage;
};

// NAME_WIDTH, NAME_HEIGHT and a const uint16_t array.
std::string rgb565_text(const Raster& raster, std::string_view name, const SymbolFacts& facts,
                        const Rgb565Options& options);

// The picture as it shows: set where a pixel has the darker of the colours
// in it (with `swapped`, the values are read with their bytes swapped back).
// nullopt when the text is not in this layout's form.
std::optional<Raster> read_rgb565(std::string_view text, bool swapped);

}  // namespace gridlet
