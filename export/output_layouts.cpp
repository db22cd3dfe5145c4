#include "output_layouts.h"

#include <array>
#include <vector>

#include "binary_data.h"
#include "c_listing.h"
#include "c_pages_layout.h"
#include "c_rows_layout.h"
#include "lvgl_bin_layout.h"
#include "epaper_layout.h"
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
    return svg_text(oriented(make_raster(symbol, 1, options.margin, options.invert), options.orientation),
                    options.scale, options.colours);
}

std::string write_rgb565(const Symbol& symbol, const LayoutOptions& options, std::string&) {
    return rgb565_text(raster_of(symbol, options), symbol, options);
}

// The raster of an LVGL image, or empty with the reason in `error`: a
// format the version lacks, or (LVGL 8) a side over its 11 bits.
Raster lvgl_raster(const Symbol& symbol, const LayoutOptions& options, LvglVersion version, std::string& error) {
    error = lvgl_format_problem(options.lvgl_format, version, options.colours);
    if (!error.empty()) return {};
    Raster raster = raster_of(symbol, options);
    if (version == LvglVersion::v8 && (raster.width > lvgl8_max_side || raster.height > lvgl8_max_side)) {
        error = "LVGL 8 images are at most " + std::to_string(lvgl8_max_side) + " pixels wide and high, and this one would be " +
                std::to_string(raster.width) + " x " + std::to_string(raster.height) +
                (options.frame_width > 0 ? "; give a smaller frame" : "; give a smaller size or margin");
        return {};
    }
    return raster;
}

template <LvglVersion version>
std::string write_lvgl(const Symbol& symbol, const LayoutOptions& options, std::string& error) {
    const Raster raster = lvgl_raster(symbol, options, version, error);
    return error.empty() ? lvgl_text(raster, symbol, options, version) : std::string();
}

template <LvglVersion version>
std::string write_lvgl_bin(const Symbol& symbol, const LayoutOptions& options, std::string& error) {
    const Raster raster = lvgl_raster(symbol, options, version, error);
    return error.empty() ? lvgl_bin_bytes(raster, options, version) : std::string();
}

template <LvglVersion version>
std::optional<Raster> read_lvgl_text(std::string_view output) { return read_lvgl(output, version); }

template <LvglVersion version>
std::optional<Raster> read_lvgl_file(std::string_view output) { return read_lvgl_bin(output, version); }

std::string write_epaper(const Symbol& symbol, const LayoutOptions& options, std::string& error) {
    error = epaper_colours_problem(options.colours);
    return error.empty() ? epaper_text(raster_of(symbol, options), symbol, options) : std::string();
}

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

constexpr std::array<OutputLayout, 18> layouts = {{
    {"c", write_c, read_c_listing, 1, 0, nullptr,
     "the window's listing: #define QR_WIDTH and\n"
     "uchar qr[], rows not padded, bit 7 first;\n"
     "typedef uchar yourself, and include it in\n"
     "one source file only",
     nullptr, takes_binary, display, false, Inversion::needed, nullptr, c_listing_data, read_c_listing_data},
    {"c-rows", write_c_rows, read_c_rows, 1, 0, nullptr,
     "rows padded to bytes, most significant bit\n"
     "leftmost (drawBitmap)",
     "c-rows to epaper-bwr are headers that any\n"
     "number of source files may include:",
     c_array, display, false, Inversion::needed, nullptr, c_rows_data, read_c_rows_data},
    {"c-pages", write_c_pages, read_c_pages, 1, 0, nullptr,
     "vertical bytes, 8 rows a page, least\n"
     "significant bit on top (OLED frame buffers)",
     nullptr, c_array, display, false, Inversion::needed, nullptr, c_pages_data, read_c_pages_data},
    {"xbm", write_xbm, read_xbm, 1, 0, nullptr, "X BitMap (drawXBM, image editors)", nullptr, c_array, display, false,
     Inversion::needed, nullptr, xbm_data, read_xbm_data},
    {"rgb565", write_rgb565, read_rgb565, 1, 4, nullptr,
     "uint16_t RGB565 pixels for colour displays\n"
     "(drawRGBBitmap, pushImage)",
     nullptr, c_array | picture | takes_swap_bytes, shown, false, Inversion::refused, nullptr, rgb565_data, read_rgb565_data},
    // Grey levels are light, so a dark module is an OLED's unlit pixel;
    // --invert is for panels whose drivers count ink (gray_layout.h).
    {"gray2", write_gray<2>, read_gray_of<2>, 1, 4, nullptr,
     "2-bit grey, 4 pixels a byte (grey e-paper,\n"
     "LCDs): 0 black, 3 white; with --invert 0\n"
     "white, for drivers that count ink",
     nullptr, c_array | picture | takes_pixel_order, lit, false, Inversion::needed, nullptr, gray_data_of<2>,
     read_gray_data_of<2>},
    {"gray4", write_gray<4>, read_gray_of<4>, 1, 4, nullptr,
     "4-bit grey, 2 pixels a byte (SSD1322 and\n"
     "SSD1327 OLEDs): 0 unlit (dark modules), 15\n"
     "white, so the quiet zone is in the picture",
     nullptr, c_array | picture | takes_pixel_order, lit, false, Inversion::needed, nullptr, gray_data_of<4>,
     read_gray_data_of<4>},
    {"rgb332", write_truecolour<TrueColour::rgb332>, read_truecolour_of<TrueColour::rgb332>, 1, 4, nullptr,
     "one byte a pixel, RRRGGGBB", nullptr, c_array | picture, shown, false, Inversion::refused,
     nullptr, truecolour_data_of<TrueColour::rgb332>, read_truecolour_data_of<TrueColour::rgb332>},
    {"rgb888", write_truecolour<TrueColour::rgb888>, read_truecolour_of<TrueColour::rgb888>, 1, 4, nullptr,
     "three bytes a pixel: red, green, blue", nullptr, c_array | picture, shown, false, Inversion::refused,
     nullptr, truecolour_data_of<TrueColour::rgb888>, read_truecolour_data_of<TrueColour::rgb888>},
    {"argb8888", write_truecolour<TrueColour::argb8888>, read_truecolour_of<TrueColour::argb8888>, 1, 4, nullptr,
     "uint32_t 0xAARRGGBB a pixel, alpha FF (in\n"
     "a little-endian memory B, G, R, A)",
     nullptr, c_array | picture, shown, false, Inversion::refused, nullptr, truecolour_data_of<TrueColour::argb8888>,
     read_truecolour_data_of<TrueColour::argb8888>},
    {"epaper-bwr", write_epaper, read_epaper, 1, 4, nullptr,
     "three-colour e-paper: planes NAME_black (1 is\n"
     "white) and NAME_red (1 is red; --red-bit 0),\n"
     "rows padded to bytes, most significant bit\n"
     "leftmost (SSD1680, SSD1675A, SSD1681, UC8151,\n"
     "IL0373, UC8176, UC8179)",
     nullptr, c_array | picture | takes_red_bit, shown, false, Inversion::refused, read_epaper_grey, epaper_data,
     read_epaper_data},
    {"lvgl", write_lvgl<LvglVersion::v9>, read_lvgl_text<LvglVersion::v9>, 1, 4, nullptr,
     "LVGL 9 image: lv_image_dsc_t, two colours\n"
     "(LV_COLOR_FORMAT_I1) or --format, for\n"
     "lv_image_set_src",
     "lvgl and lvgl8 are C source files that define\n"
     "an image for LVGL:",
     firmware | picture | takes_format, shown, false, Inversion::refused},
    {"lvgl8", write_lvgl<LvglVersion::v8>, read_lvgl_text<LvglVersion::v8>, 1, 4, nullptr,
     "LVGL 8 image: lv_img_dsc_t, two colours\n"
     "(LV_IMG_CF_INDEXED_1BIT) or --format, for\n"
     "lv_img_set_src",
     nullptr, firmware | picture | takes_format, shown, false, Inversion::refused},
    {"lvgl-bin", write_lvgl_bin<LvglVersion::v9>, read_lvgl_file<LvglVersion::v9>, 1, 4, "an LVGL image file",
     "LVGL 9 binary image file: the 12-byte\n"
     "lv_image_header_t, then the data, for\n"
     "lv_image_set_src(image, \"A:qr.bin\")",
     "lvgl-bin and lvgl8-bin are LVGL's binary image\n"
     "files, for a file system (--format as lvgl):",
     picture | takes_format, shown, true, Inversion::refused},
    {"lvgl8-bin", write_lvgl_bin<LvglVersion::v8>, read_lvgl_file<LvglVersion::v8>, 1, 4, "an LVGL image file",
     "LVGL 8 binary image file: the 4-byte\n"
     "lv_img_header_t, then the data",
     nullptr, picture | takes_format, shown, true, Inversion::refused},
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
