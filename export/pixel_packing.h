// Pixels of 1, 2 or 4 bits packed into bytes, rows padded to whole bytes,
// as grey frame buffers take them; and the one rule by which the picture
// layouts read their pixels back as ink.
#pragma once

#include <cstdint>
#include <vector>

#include "raster.h"

namespace gridlet {

// Whole bytes of a row of `width` pixels of `bits` each (1, 2 or 4).
int packed_row_bytes(int width, int bits);

// `values` (row-major, width x height, each below 1 << bits) packed `8 / bits`
// a byte, rows from the top, each padded to whole bytes with `padding`; the
// first pixel of each byte in its most significant bits, or with
// `low_first` in its least significant bits.
std::vector<std::uint8_t> packed_pixels(const std::vector<std::uint8_t>& values, int width, int height, int bits,
                                        bool low_first, std::uint8_t padding);

// The values back from such bytes, which must hold
// packed_row_bytes(width, bits) * height of them.
std::vector<std::uint8_t> unpacked_pixels(const std::uint8_t* bytes, int width, int height, int bits, bool low_first);

// The picture as it shows, from each pixel's lightness (any scale, larger
// is lighter): ink where a pixel is darker than halfway between the darkest
// and the lightest. A picture of one lightness is all paper.
Raster darker_half(const std::vector<double>& lightness, int width, int height);

}  // namespace gridlet
