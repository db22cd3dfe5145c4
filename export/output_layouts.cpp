#include "output_layouts.h"

#include <array>
#include <vector>

#include "binary_data.h"
#include "c_listing.h"
#include "c_pages_layout.h"
#include "c_rows_layout.h"
#include "gray_layout.h"
#include "lvgl_layout.h"
#include "png_layout.h"
#include "rgb565_layout.h"
#include "svg_layout.h"
#include "truecolour_layout.h"
#include "utf8_layout.h"
#include "xbm_layout.h"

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
    std::string png = png_bytes(raster_of(symbol, options), &png_error, options.colours);
    if (png.empty()) error = "cannot make the PNG image: " + png_error;
    return png;
}

// A vector image: one unit a module, scaled by its width and height; a
// frame one unit a pixel, since the symbol need not start on a module.
std::string write_svg(const Symbol& symbol, const LayoutOptions& options, std::string&) {
    if (options.frame_width > 0) return svg_text(raster_of(symbol, options), 1, options.colours);
    return svg_text(make_raster(symbol, 1, options.margin, options.invert), options.scale, options.colours);
}

std::string write_rgb565(const Symbol& symbol, const LayoutOptions& options, std::string&) {
    return rgb565_text(raster_of(symbol, options), symbol, options);
}

std::string write_lvgl(const Symbol& symbol, const LayoutOptions& options, std::string&) {
    return lvgl_text(raster_of(symbol, options), symbol, options, LvglVersion::v9);
}

std::string write_lvgl8(const Symbol& symbol, const LayoutOptions& options, std::string& error) {
    const Raster raster = raster_of(symbol, options);
    // Its header holds the width and the height in 11 bits each.
    if (raster.width > lvgl8_max_side || raster.height > lvgl8_max_side) {
        error = "LVGL 8 images are at most " + std::to_string(lvgl8_max_side) + " pixels wide and high, and this one would be " +
                std::to_string(raster.width) + " x " + std::to_string(raster.height) +
                (options.frame_width > 0 ? "; give a smaller frame" : "; give a smaller size or margin");
        return {};
    }
    return lvgl_text(raster, symbol, options, LvglVersion::v8);
}

std::optional<Raster> read_lvgl9(std::string_view output) { return read_lvgl(output, LvglVersion::v9); }

std::optional<Raster> read_lvgl8(std::string_view output) { return read_lvgl(output, LvglVersion::v8); }

std::string write_utf8(const Symbol& symbol, const LayoutOptions& options, std::string&) {
    return utf8_text(raster_of(symbol, options));
}

constexpr unsigned firmware = takes_storage;
constexpr unsigned picture = takes_colours;
// A C array whose bytes --binary writes alone.
constexpr unsigned c_array = firmware | takes_binary;
constexpr auto display = Appearance::display;
constexpr auto shown = Appearance::shown;
constexpr auto lit = Appearance::lit;

constexpr std::array<OutputLayout, 15> layouts = {{
    {"c", write_c, read_c_listing, 1, 0, nullptr,
     "the window's listing: #define QR_WIDTH and\n"
     "uchar qr[], rows not padded, bit 7 first;\n"
     "typedef uchar yourself, and include it in\n"
     "one source file only",
     nullptr, takes_binary, display, false, Inversion::needed, c_listing_data, read_c_listing_data},
    {"c-rows", write_c_rows, read_c_rows, 1, 0, nullptr,
     "rows padded to bytes, most significant bit\n"
     "leftmost (drawBitmap)",
     "c-rows to argb8888 are headers that any number of\n"
     "source files may include:",
     c_array, display, false, Inversion::needed, c_rows_data, read_c_rows_data},
    {"c-pages", write_c_pages, read_c_pages, 1, 0, nullptr,
     "vertical bytes, 8 rows a page, least\n"
     "significant bit on top (OLED frame buffers)",
     nullptr, c_array, display, false, Inversion::needed, c_pages_data, read_c_pages_data},
    {"xbm", write_xbm, read_xbm, 1, 0, nullptr, "X BitMap (drawXBM, image editors)", nullptr, c_array, display, false,
     Inversion::needed, xbm_data, read_xbm_data},
    {"rgb565", write_rgb565, read_rgb565, 1, 4, nullptr,
     "uint16_t RGB565 pixels for colour displays\n"
     "(drawRGBBitmap, pushImage)",
     nullptr, c_array | picture | takes_swap_bytes, shown, false, Inversion::refused, rgb565_data, read_rgb565_data},
    // Grey levels are light, so a dark module is an OLED's unlit pixel;
    // --invert is for panels whose drivers count ink (gray_layout.h).
    {"gray2", write_gray<2>, read_gray_of<2>, 1, 4, nullptr,
     "2-bit grey, 4 pixels a byte (grey e-paper,\n"
     "LCDs): 0 black, 3 white; with --invert 0\n"
     "white, for drivers that count ink",
     nullptr, c_array | picture | takes_pixel_order, lit, false, Inversion::needed, gray_data_of<2>,
     read_gray_data_of<2>},
    {"gray4", write_gray<4>, read_gray_of<4>, 1, 4, nullptr,
     "4-bit grey, 2 pixels a byte (SSD1322 and\n"
     "SSD1327 OLEDs): 0 unlit (dark modules), 15\n"
     "white, so the quiet zone is in the picture",
     nullptr, c_array | picture | takes_pixel_order, lit, false, Inversion::needed, gray_data_of<4>,
     read_gray_data_of<4>},
    {"rgb332", write_truecolour<TrueColour::rgb332>, read_truecolour_of<TrueColour::rgb332>, 1, 4, nullptr,
     "one byte a pixel, RRRGGGBB", nullptr, c_array | picture, shown, false, Inversion::refused,
     truecolour_data_of<TrueColour::rgb332>, read_truecolour_data_of<TrueColour::rgb332>},
    {"rgb888", write_truecolour<TrueColour::rgb888>, read_truecolour_of<TrueColour::rgb888>, 1, 4, nullptr,
     "three bytes a pixel: red, green, blue", nullptr, c_array | picture, shown, false, Inversion::refused,
     truecolour_data_of<TrueColour::rgb888>, read_truecolour_data_of<TrueColour::rgb888>},
    {"argb8888", write_truecolour<TrueColour::argb8888>, read_truecolour_of<TrueColour::argb8888>, 1, 4, nullptr,
     "uint32_t 0xAARRGGBB a pixel, alpha FF (in\n"
     "a little-endian memory B, G, R, A)",
     nullptr, c_array | picture, shown, false, Inversion::refused, truecolour_data_of<TrueColour::argb8888>,
     read_truecolour_data_of<TrueColour::argb8888>},
    {"lvgl", write_lvgl, read_lvgl9, 1, 4, nullptr,
     "LVGL 9 image: lv_image_dsc_t, two colours\n"
     "(LV_COLOR_FORMAT_I1), for lv_image_set_src",
     "lvgl and lvgl8 are C source files that define\n"
     "an image for LVGL:",
     firmware | picture, Appearance::shown, false, Inversion::refused},
    {"lvgl8", write_lvgl8, read_lvgl8, 1, 4, nullptr,
     "LVGL 8 image: lv_img_dsc_t, two colours\n"
     "(LV_IMG_CF_INDEXED_1BIT), for lv_img_set_src",
     nullptr, firmware | picture, Appearance::shown, false, Inversion::refused},
    {"png", write_png, nullptr, 8, 4, "a PNG image", "1-bit PNG, greyscale or in two colours", nullptr, picture,
     Appearance::image, true, Inversion::negative},
    {"svg", write_svg, nullptr, 8, 4, nullptr, "standalone SVG", nullptr, picture, Appearance::vector, true, Inversion::negative},
    {"utf8", write_utf8, read_utf8, 1, 4, nullptr,
     "half-block preview for a terminal with light\n"
     "text on a dark background",
     nullptr, 0, Appearance::terminal},
}};

}  // namespace

std::span<const OutputLayout> output_layouts() { return layouts; }

const OutputLayout* find_output_layout(std::string_view name) {
    for (const OutputLayout& layout : layouts)
        if (name == layout.name) return &layout;
    return nullptr;
}

std::string output_layout_names_taking(LayoutTakes what) {
    std::vector<const char*> names;
    for (const OutputLayout& layout : layouts)
        if (layout.takes & what) names.push_back(layout.name);
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
        list += names[i];
    }
    return list;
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
