#include "raster.h"

#include <optional>

#include <algorithm>
#include <cstring>

#include "layouts.h"

namespace gridlet {
namespace {

// The symbol at `scale` pixels a module, its top left corner at (left, top)
// of a `width` x `height` raster that is light around it (paper, or ink when
// inverted). The callers have checked that it fits.
Raster place_symbol(const Symbol& symbol, int scale, int width, int height, int left, int top, bool invert) {
    Raster raster;
    raster.width = width;
    raster.height = height;
    raster.set.assign(static_cast<std::size_t>(width) * height, invert ? 1 : 0);
    const int modules = symbol.width;
    const std::size_t side = static_cast<std::size_t>(modules) * scale;
    for (int y = 0; y < modules; ++y) {
        // One pixel row of the module row, then its copies below.
        std::uint8_t* const first = raster.set.data() + static_cast<std::size_t>(top + y * scale) * width + left;
        for (int x = 0; x < modules; ++x) {
            const std::uint8_t ink = symbol.module(x, y) != invert;
            if (scale == 1)
                first[x] = ink;  // the usual case, too short for a call
            else
                std::memset(first + static_cast<std::size_t>(x) * scale, ink, static_cast<std::size_t>(scale));
        }
        for (int row = 1; row < scale; ++row)
            std::memcpy(first + static_cast<std::size_t>(row) * width, first, side);
    }
    return raster;
}

}  // namespace

Raster blank_raster(long width, long height) {
    Raster raster;
    raster.width = static_cast<int>(width);
    raster.height = static_cast<int>(height);
    raster.set.assign(static_cast<std::size_t>(width) * height, 0);
    return raster;
}

bool sane_size(long width, long height) {
    return width > 0 && height > 0 && width <= max_read_side && height <= max_read_side;
}

Raster make_raster(const Symbol& symbol, int scale, int margin, bool invert) {
    const int modules = symbol.width;
    if (modules < 1 || scale < 1 || margin < 0) return {};
    const int side = (modules + 2 * margin) * scale;
    return place_symbol(symbol, scale, side, side, margin * scale, margin * scale, invert);
}

std::optional<gridlet_placement> output_placement(int modules, const LayoutOptions& options) {
    gridlet_placement placement{};
    const int placed = options.frame_width > 0 || options.frame_height > 0
                           ? gridlet_place_in_frame_at(modules, options.frame_width, options.frame_height,
                                                       options.scale, options.frame_margin, options.align,
                                                       options.at_left, options.at_top, &placement)
                           : gridlet_place_plain(modules, options.scale, options.margin, &placement);
    if (placed != 0) return std::nullopt;
    return placement;
}

Raster make_raster(const Symbol& symbol, const LayoutOptions& options) {
    if (options.frame_width <= 0 && options.frame_height <= 0)
        return oriented(make_raster(symbol, options.scale, options.margin, options.invert), options.orientation);
    // options.scale < 1 would ask the rule to choose; the caller has chosen.
    const std::optional<gridlet_placement> placement = output_placement(symbol.width, options);
    if (symbol.width < 1 || options.scale < 1 || !placement) return {};
    return oriented(place_symbol(symbol, placement->scale, placement->width, placement->height, placement->left,
                                 placement->top, options.invert),
                    options.orientation);
}

const char* placement_words(int align) {
    switch (align) {
        case GRIDLET_ALIGN_TOP_LEFT: return "in its top left corner";
        case GRIDLET_ALIGN_TOP_RIGHT: return "in its top right corner";
        case GRIDLET_ALIGN_BOTTOM_LEFT: return "in its bottom left corner";
        case GRIDLET_ALIGN_BOTTOM_RIGHT: return "in its bottom right corner";
        case GRIDLET_ALIGN_AT: return "placed in it";
        default: return "centred in it";
    }
}

Raster oriented(Raster raster, const Orientation& orientation) {
    if (orientation.is_identity() || raster.set.empty()) return raster;
    raster.set = oriented(raster.set, raster.width, raster.height, orientation);
    return raster;
}

}  // namespace gridlet
