#include "output_layouts.h"

#include <array>

#include "png_layout.h"

namespace gridlet {
namespace {

Raster raster_of(const Symbol& symbol, const LayoutOptions& options) { return make_raster(symbol, options); }

std::string write_c(const Symbol& symbol, const LayoutOptions& options, std::string&) {
    return c_listing_text(raster_of(symbol, options), options.name, options.frame_width > 0);
}

std::string write_c_rows(const Symbol& symbol, const LayoutOptions& options, std::string&) {
    return c_rows_text(raster_of(symbol, options), symbol, options);
}

std::string write_c_pages(const Symbol& symbol, const LayoutOptions& options, std::string&) {
    return c_pages_text(raster_of(symbol, options), symbol, options);
}

std::string write_xbm(const Symbol& symbol, const LayoutOptions& options, std::string&) {
    return xbm_text(raster_of(symbol, options), symbol, options);
}

std::string write_png(const Symbol& symbol, const LayoutOptions& options, std::string& error) {
    std::string png_error;
    std::string png = png_bytes(raster_of(symbol, options), &png_error);
    if (png.empty()) error = "cannot make the PNG image: " + png_error;
    return png;
}

// A vector image: one unit a module, scaled by its width and height; a
// frame one unit a pixel, since the symbol need not start on a module.
std::string write_svg(const Symbol& symbol, const LayoutOptions& options, std::string&) {
    if (options.frame_width > 0) return svg_text(raster_of(symbol, options), 1);
    return svg_text(make_raster(symbol, 1, options.margin, options.invert), options.scale);
}

std::string write_utf8(const Symbol& symbol, const LayoutOptions& options, std::string&) {
    return utf8_text(raster_of(symbol, options));
}

constexpr std::array<OutputLayout, 7> layouts = {{
    {"c", write_c, read_c_listing, 1, 0, nullptr,
     "the window's listing: #define QR_WIDTH and\n"
     "uchar qr[], rows not padded, bit 7 first;\n"
     "typedef uchar yourself, and include it in\n"
     "one source file only",
     nullptr, Appearance::display},
    {"c-rows", write_c_rows, read_c_rows, 1, 0, nullptr,
     "rows padded to bytes, most significant bit\n"
     "leftmost (drawBitmap)",
     "c-rows, c-pages and xbm are headers that any\n"
     "number of source files may include:", Appearance::display},
    {"c-pages", write_c_pages, read_c_pages, 1, 0, nullptr,
     "vertical bytes, 8 rows a page, least\n"
     "significant bit on top (OLED frame buffers)",
     nullptr, Appearance::display},
    {"xbm", write_xbm, read_xbm, 1, 0, nullptr, "X BitMap (drawXBM, image editors)", nullptr,
     Appearance::display},
    {"png", write_png, read_png, 8, 4, "a PNG image", "1-bit greyscale PNG", nullptr, Appearance::image},
    {"svg", write_svg, read_svg, 8, 4, nullptr, "standalone SVG", nullptr, Appearance::vector},
    {"utf8", write_utf8, read_utf8, 1, 4, nullptr,
     "half-block preview for a terminal with light\n"
     "text on a dark background",
     nullptr, Appearance::terminal},
}};

}  // namespace

std::span<const OutputLayout> output_layouts() { return layouts; }

const OutputLayout* find_output_layout(std::string_view name) {
    for (const OutputLayout& layout : layouts)
        if (name == layout.name) return &layout;
    return nullptr;
}

std::string output_layout_names() {
    std::string names;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        if (i > 0) names += i + 1 == layouts.size() ? " or " : ", ";
        names += layouts[i].name;
    }
    return names;
}

}  // namespace gridlet
