#include "decode.h"
#include "packed_bitmap.h"

namespace gridlet::test {
namespace {

// Draws a `modules` x `modules` grid whose dark modules `is_dark(x, y)` tells.
template <typename IsDark>
GrayImage render(int modules, int scale, int quiet, IsDark is_dark) {
    GrayImage image;
    if (modules < 1 || scale < 1 || quiet < 0) return image;
    const int side = (modules + 2 * quiet) * scale;
    image.width = side;
    image.height = side;
    image.pixels.assign(static_cast<size_t>(side) * side, 255);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            if (!is_dark(x, y)) continue;
            const int left = (quiet + x) * scale;
            const int top = (quiet + y) * scale;
            for (int row = top; row < top + scale; ++row) {
                uint8_t* line = image.pixels.data() + static_cast<size_t>(row) * side;
                for (int column = left; column < left + scale; ++column) line[column] = 0;
            }
        }
    }
    return image;
}

}  // namespace

bool bitmap_module(const unsigned char* bitmap, int modules, int x, int y) {
    return packed_bit(bitmap, packed_bit_number(modules, x, y));
}

GrayImage render_bitmap(const unsigned char* bitmap, int modules, int scale, int quiet) {
    if (bitmap == nullptr) return {};
    return render(modules, scale, quiet, [&](int x, int y) { return bitmap_module(bitmap, modules, x, y); });
}

GrayImage render_modules(const std::vector<std::vector<bool>>& dark, int scale, int quiet) {
    const int modules = static_cast<int>(dark.size());
    for (const auto& row : dark)
        if (static_cast<int>(row.size()) != modules) return {};
    return render(modules, scale, quiet, [&](int x, int y) { return bool(dark[y][x]); });
}

}  // namespace gridlet::test
