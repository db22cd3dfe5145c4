#include "lvgl_formats.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace gridlet {
namespace {

// lv_color_format_t (LVGL 9's lv_color.h) and lv_img_cf_t (LVGL 8's
// lv_img_buf.h). LVGL 8's true colour is the build's lv_color_t: RGB565 at
// LV_COLOR_DEPTH 16 (low byte first unless LV_COLOR_16_SWAP), blue, green,
// red and a byte at 32, where TRUE_COLOR_ALPHA's byte is the alpha.
constexpr std::array<LvglFormatFacts, 8> formats = {{
    {LvglFormat::i1, "i1", 1, 2, "LV_COLOR_FORMAT_I1", 0x07, "LV_IMG_CF_INDEXED_1BIT", 7, nullptr, 0},
    {LvglFormat::i2, "i2", 2, 4, "LV_COLOR_FORMAT_I2", 0x08, "LV_IMG_CF_INDEXED_2BIT", 8, nullptr, 0},
    {LvglFormat::i4, "i4", 4, 16, "LV_COLOR_FORMAT_I4", 0x09, "LV_IMG_CF_INDEXED_4BIT", 9, nullptr, 0},
    {LvglFormat::l8, "l8", 8, 0, "LV_COLOR_FORMAT_L8", 0x06, nullptr, 0,
     "LVGL 8 has no grey image format (L8 is LVGL 9's); give --format i2 or i4, whose palette holds the greys, or "
     "LVGL 9's -t lvgl or lvgl-bin",
     0},
    {LvglFormat::a8, "a8", 8, 0, "LV_COLOR_FORMAT_A8", 0x0E, "LV_IMG_CF_ALPHA_8BIT", 14, nullptr, 0},
    {LvglFormat::rgb565, "rgb565", 16, 0, "LV_COLOR_FORMAT_RGB565", 0x12, "LV_IMG_CF_TRUE_COLOR", 4, nullptr, 16},
    {LvglFormat::rgb888, "rgb888", 24, 0, "LV_COLOR_FORMAT_RGB888", 0x0F, nullptr, 0,
     "LVGL 8 has no 24-bit image format (its true colour is 8, 16 or 32 bits, as LV_COLOR_DEPTH says); give "
     "--format argb8888 for LV_COLOR_DEPTH 32 or rgb565 for 16, or LVGL 9's -t lvgl or lvgl-bin",
     0},
    {LvglFormat::argb8888, "argb8888", 32, 0, "LV_COLOR_FORMAT_ARGB8888", 0x10, "LV_IMG_CF_TRUE_COLOR_ALPHA", 5,
     nullptr, 32},
}};

// A pixel's colour over a white background, `opacity` of it covering the white.
Rgb over_white(Rgb colour, unsigned opacity) {
    const auto mix = [opacity](unsigned channel) {
        return static_cast<std::uint8_t>((channel * opacity + 255u * (255u - opacity) + 127u) / 255u);
    };
    return {mix(colour.red), mix(colour.green), mix(colour.blue)};
}

Rgb from_rgb565(unsigned value) {
    const unsigned red = (value >> 11) & 0x1f, green = (value >> 5) & 0x3f, blue = value & 0x1f;
    return {static_cast<std::uint8_t>((red * 255 + 15) / 31), static_cast<std::uint8_t>((green * 255 + 31) / 63),
            static_cast<std::uint8_t>((blue * 255 + 15) / 31)};
}

// One pixel's bytes, little-endian, for the formats of whole bytes.
void append_pixel(std::vector<std::uint8_t>& out, LvglFormat format, Rgb colour, bool ink) {
    switch (format) {
        case LvglFormat::l8: out.push_back(lvgl_grey(colour)); break;
        case LvglFormat::a8: out.push_back(ink ? 0xff : 0x00); break;
        case LvglFormat::rgb565: {
            const std::uint16_t value = rgb565(colour);
            out.push_back(static_cast<std::uint8_t>(value & 0xff));
            out.push_back(static_cast<std::uint8_t>(value >> 8));
            break;
        }
        case LvglFormat::rgb888:
        case LvglFormat::argb8888:
            out.insert(out.end(), {colour.blue, colour.green, colour.red});
            if (format == LvglFormat::argb8888) out.push_back(0xff);
            break;
        default: break;
    }
}

}  // namespace

std::uint8_t lvgl_grey(Rgb colour) {
    const double light = relative_luminance(colour);
    const double encoded = light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::clamp(std::lround(encoded * 255), 0L, 255L));
}

const LvglFormatFacts& lvgl_format_facts(LvglFormat format) {
    for (const LvglFormatFacts& facts : formats)
        if (facts.format == format) return facts;
    return formats.front();
}

std::optional<LvglFormat> lvgl_format_named(std::string_view name) {
    for (const LvglFormatFacts& facts : formats) {
        const std::string_view own = facts.name;
        if (own.size() == name.size() &&
            std::equal(own.begin(), own.end(), name.begin(), [](char a, char b) { return a == (b | 0x20); }))
            return facts.format;
    }
    return std::nullopt;
}

std::string lvgl_format_names() {
    std::string names;
    for (std::size_t i = 0; i < formats.size(); ++i)
        names += std::string(i == 0 ? "" : i + 1 == formats.size() ? " or " : ", ") + formats[i].name;
    return names;
}

const char* lvgl_format_name(LvglFormat format, LvglVersion version) {
    const LvglFormatFacts& facts = lvgl_format_facts(format);
    return version == LvglVersion::v9 ? facts.v9_name : facts.v8_name;
}

std::string lvgl_format_problem(LvglFormat format, LvglVersion version, const Colours& colours) {
    const LvglFormatFacts& facts = lvgl_format_facts(format);
    if (version == LvglVersion::v8 && facts.v8_name == nullptr) return facts.v8_instead;
    // An alpha image has no colour of its own: LVGL draws it in the
    // style's recolour colour, over whatever is behind it.
    if (format == LvglFormat::a8 && !colours.are_default())
        return "--format a8 holds only opacity (ink opaque, paper transparent), no colours: LVGL draws it in the "
               "image's recolour colour (black unless the style sets image recolour) over what is behind it, which "
               "must be light; leave out --fg and --bg, or give a format with colours";
    return {};
}

int lvgl_stride(LvglFormat format, int width) {
    return static_cast<int>((static_cast<long>(width) * lvgl_format_facts(format).bits + 7) / 8);
}

int lvgl_palette_bytes(LvglFormat format) { return 4 * lvgl_format_facts(format).palette_entries; }

std::vector<std::uint8_t> lvgl_image_data(const Raster& raster, const Colours& colours, LvglFormat format) {
    const LvglFormatFacts& facts = lvgl_format_facts(format);
    const int stride = lvgl_stride(format, raster.width);
    std::vector<std::uint8_t> out;
    out.reserve(lvgl_palette_bytes(format) + static_cast<std::size_t>(stride) * raster.height);
    for (int entry = 0; entry < facts.palette_entries; ++entry) {
        const Rgb colour = entry == 1 ? colours.ink : colours.paper;
        out.insert(out.end(), {colour.blue, colour.green, colour.red, 0xff});
    }
    for (int y = 0; y < raster.height; ++y) {
        const std::size_t row_start = out.size();
        for (int x = 0; x < raster.width; ++x) {
            const bool ink = raster.at(x, y);
            if (facts.palette_entries == 0) {
                append_pixel(out, format, ink ? colours.ink : colours.paper, ink);
                continue;
            }
            // Indexed: the leftmost pixel in the byte's most significant bits.
            const int bit = x * facts.bits;
            if (bit % 8 == 0) out.push_back(0);
            if (ink) out.back() |= static_cast<std::uint8_t>(1u << (8 - facts.bits - bit % 8));
        }
        out.resize(row_start + stride, 0);
    }
    return out;
}

std::optional<Raster> lvgl_read_image_data(const std::uint8_t* data, std::size_t size, LvglFormat format, int width,
                                           int height, int stride) {
    const LvglFormatFacts& facts = lvgl_format_facts(format);
    const std::size_t palette = lvgl_palette_bytes(format);
    if (width < 1 || height < 1 || stride < lvgl_stride(format, width) ||
        size != palette + static_cast<std::size_t>(stride) * height)
        return std::nullopt;
    std::vector<double> luminance(static_cast<std::size_t>(width) * height);
    std::vector<std::uint8_t> index_one(luminance.size(), 0);
    double darkest = 2, lightest = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = data + palette + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            Rgb colour;
            const std::size_t byte = static_cast<std::size_t>(x) * facts.bits / 8;
            if (facts.palette_entries > 0) {
                const int bit = x * facts.bits % 8;
                const unsigned index = (row[byte] >> (8 - facts.bits - bit)) & ((1u << facts.bits) - 1);
                const std::uint8_t* entry = data + 4 * index;
                colour = over_white({entry[2], entry[1], entry[0]}, entry[3]);
                index_one[static_cast<std::size_t>(y) * width + x] = index == 1;
            } else if (format == LvglFormat::l8) {
                colour = {row[byte], row[byte], row[byte]};
            } else if (format == LvglFormat::a8) {
                colour = over_white({0, 0, 0}, row[byte]);
            } else if (format == LvglFormat::rgb565) {
                colour = from_rgb565(row[byte] | (row[byte + 1] << 8));
            } else {
                const unsigned alpha = format == LvglFormat::argb8888 ? row[byte + 3] : 255;
                colour = over_white({row[byte + 2], row[byte + 1], row[byte]}, alpha);
            }
            const double value = relative_luminance(colour);
            luminance[static_cast<std::size_t>(y) * width + x] = value;
            darkest = std::min(darkest, value);
            lightest = std::max(lightest, value);
        }
    }
    if (facts.palette_entries > 0) {
        // A palette says which colours are ink and paper, even where the
        // picture shows only one of them.
        const auto shown = [data](int entry) {
            const std::uint8_t* colour = data + 4 * entry;
            return relative_luminance(over_white({colour[2], colour[1], colour[0]}, colour[3]));
        };
        darkest = std::min(shown(0), shown(1));
        lightest = std::max(shown(0), shown(1));
    }
    Raster raster = blank_raster(width, height);
    // A picture of one colour is all paper; a palette of one colour inks index 1.
    const double middle = (darkest + lightest) / 2;
    for (std::size_t i = 0; i < luminance.size(); ++i)
        raster.set[i] = lightest > darkest ? luminance[i] < middle : index_one[i];
    return raster;
}

}  // namespace gridlet
