// An 8-bit grey picture: what the decoders read, whatever it was drawn from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gridlet {

// No picture read back or drawn for a reader grows beyond this many pixels
// a side.
inline constexpr int max_picture_side = 16384;

// Row-major, 0 black, 255 white.
struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Whether `pixels` holds exactly width x height values, at least one; the
// decoders refuse any other image rather than read past it.
inline bool well_formed(const GrayImage& image) {
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
}

// `pictures` (each well formed) in one, as symbols printed side by side are
// seen together: a grid of as many columns as rows (or one more), left to
// right and top to bottom, each in a cell of the largest one's size on
// `background`. zbar reads a structured append sequence only whole, from
// one picture.
GrayImage pictures_in_a_grid(const std::vector<GrayImage>& pictures, std::uint8_t background);

}  // namespace gridlet
