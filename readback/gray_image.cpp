#include "gray_image.h"

#include <algorithm>

namespace gridlet {

GrayImage pictures_in_a_grid(const std::vector<GrayImage>& pictures, std::uint8_t background) {
    GrayImage grid;
    if (pictures.empty()) return grid;
    int columns = 1;
    while (columns * columns < static_cast<int>(pictures.size())) ++columns;
    const int rows = (static_cast<int>(pictures.size()) + columns - 1) / columns;
    int cell_width = 0, cell_height = 0;
    for (const GrayImage& picture : pictures) {
        cell_width = std::max(cell_width, picture.width);
        cell_height = std::max(cell_height, picture.height);
    }
    grid.width = cell_width * columns;
    grid.height = cell_height * rows;
    grid.pixels.assign(static_cast<std::size_t>(grid.width) * static_cast<std::size_t>(grid.height), background);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const GrayImage& picture = pictures[i];
        const int left = static_cast<int>(i) % columns * cell_width;
        const int top = static_cast<int>(i) / columns * cell_height;
        for (int y = 0; y < picture.height; ++y)
            std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width, picture.width,
                        grid.pixels.begin() + static_cast<std::ptrdiff_t>(top + y) * grid.width + left);
    }
    return grid;
}

}  // namespace gridlet
