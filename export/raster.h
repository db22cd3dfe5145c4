// The symbol drawn as pixels: scale, quiet zone, inversion, and the
// placement of a symbol in a whole frame. Every layout writes one of these
// rasters in its own form.
#pragma once

#include <cstdint>
#include <vector>

#include "gridlet_display.h"
#include "symbol.h"

namespace gridlet {

// A grid of pixels of which `set` says which are ink: the 1 bits of the C
// layouts and XBM, the black pixels of PNG and SVG. Normally ink is a dark
// module; inverted output inks the light ones.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> set;  // row-major, 1 = ink

    bool at(int x, int y) const { return set[static_cast<std::size_t>(y) * width + x] != 0; }
};

// A picture in shades of grey as it shows (0 black, 255 white), for the
// layouts whose pictures have more than two colours: a check decodes it as
// a camera would see it.
struct GreyRaster {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> grey;  // row-major
};

// The largest side, in pixels, of a raster that the layouts' readers take
// back from a text.
inline constexpr long max_read_side = 100000;

// A raster of `width` x `height` with nothing set, and whether such a size
// is one that a reader accepts.
Raster blank_raster(long width, long height);
bool sane_size(long width, long height);

// The largest frame side --frame takes, in pixels (the frame rule's, in
// gridlet_display.h).
inline constexpr int max_frame_side = GRIDLET_MAX_SIDE;

// The symbol's modules at `scale` pixels per module inside a light quiet
// zone of `margin` modules; `invert` swaps ink and paper. Empty for a
// symbol that holds nothing, scale < 1 or margin < 0.
Raster make_raster(const Symbol& symbol, int scale, int margin, bool invert);

}  // namespace gridlet
