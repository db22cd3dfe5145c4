#include "pixel_packing.h"

#include <algorithm>

namespace gridlet {

int packed_row_bytes(int width, int bits) { return (width * bits + 7) / 8; }

namespace {

// Where pixel `x` of a row lies: its byte, and the shift of its bits there.
struct Place {
    int byte;
    int shift;
};

Place place_of(int x, int bits, bool low_first) {
    const int per_byte = 8 / bits;
    const int slot = x % per_byte;
    return {x / per_byte, (low_first ? slot : per_byte - 1 - slot) * bits};
}

}  // namespace

std::vector<std::uint8_t> packed_pixels(const std::vector<std::uint8_t>& values, int width, int height, int bits,
                                        bool low_first, std::uint8_t padding) {
    const int row_bytes = packed_row_bytes(width, bits);
    const int per_byte = 8 / bits;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(row_bytes) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < row_bytes * per_byte; ++x) {
            const std::uint8_t value = x < width ? values[static_cast<std::size_t>(y) * width + x] : padding;
            const Place at = place_of(x, bits, low_first);
            bytes[static_cast<std::size_t>(y) * row_bytes + at.byte] |= static_cast<std::uint8_t>(value << at.shift);
        }
    return bytes;
}

std::vector<std::uint8_t> unpacked_pixels(const std::uint8_t* bytes, int width, int height, int bits, bool low_first) {
    const int row_bytes = packed_row_bytes(width, bits);
    const unsigned mask = (1u << bits) - 1;
    std::vector<std::uint8_t> values(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Place at = place_of(x, bits, low_first);
            values[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>((bytes[static_cast<std::size_t>(y) * row_bytes + at.byte] >> at.shift) & mask);
        }
    return values;
}

Raster darker_half(const std::vector<double>& lightness, int width, int height) {
    Raster raster = blank_raster(width, height);
    if (lightness.empty()) return raster;
    const auto [darkest, lightest] = std::minmax_element(lightness.begin(), lightness.end());
    const double middle = (*darkest + *lightest) / 2;
    for (std::size_t i = 0; i < lightness.size() && i < raster.set.size(); ++i)
        raster.set[i] = *lightest > *darkest && lightness[i] < middle;
    return raster;
}

}  // namespace gridlet
