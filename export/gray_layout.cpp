#include "gray_layout.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "c_text.h"
#include "pixel_packing.h"
#include "text_encodings.h"

namespace gridlet {
namespace {

// The comment's lines that the reader goes by; each begins a line, which
// the user's text in the comment never does.
constexpr std::string_view low_first_line = "\n * First pixel in the low bits";
constexpr std::string_view counts_ink_line = "\n * Levels count ink";

std::string levels_line(int bits) { return "\n * " + std::to_string(bits) + "-bit grey levels"; }

int top_level(int bits) { return (1 << bits) - 1; }

// Which controllers take which order, as their datasheets draw their
// display RAM.
std::string order_line(int bits, bool low_first) {
    std::string line = std::string(low_first ? low_first_line.substr(1) : " * First pixel in the high bits");
    if (bits == 4)
        return line + (low_first ? ": SSD1327 as reset leaves it (A0h nibble re-map off)\n"
                                 : ": SSD1322 with A0h nibble re-map on, as 256 x 64 modules are set up;\n"
                                   " * its column addresses hold 4 pixels, so its window wants a width that is a multiple of 4\n");
    return line + (low_first ? "\n" : ", as grey e-paper frame buffers take them\n");
}

std::vector<std::uint8_t> gray_bytes(const Raster& raster, const LayoutOptions& options, int bits,
                                     const GreyLevels& levels) {
    const auto ink = static_cast<std::uint8_t>(levels.ink);
    const auto paper = static_cast<std::uint8_t>(levels.paper);
    std::vector<std::uint8_t> values(raster.set.size());
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = raster.set[i] ? ink : paper;
    // The padding is the quiet zone's level, so that a window of whole
    // bytes shows it light.
    return packed_pixels(values, raster.width, raster.height, bits, options.low_pixel_first,
                         options.invert ? ink : paper);
}

// The picture from its levels: light where the level is high, unless the
// levels count ink.
Raster shown(const std::vector<std::uint8_t>& values, int width, int height, int bits, bool counts_ink) {
    std::vector<double> lightness(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        lightness[i] = counts_ink ? top_level(bits) - values[i] : values[i];
    return darker_half(lightness, width, height);
}

std::string ratio_text(double ratio) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f:1", std::floor(ratio * 100) / 100);
    return buffer;
}

}  // namespace

GreyLevels grey_levels(const Colours& colours, int bits, std::string& error) {
    const int top = top_level(bits);
    const auto level = [top](Rgb colour) { return static_cast<int>(std::lround(relative_luminance(colour) * top)); };
    const GreyLevels levels{level(colours.ink), level(colours.paper)};
    const double ink = static_cast<double>(levels.ink) / top, paper = static_cast<double>(levels.paper) / top;
    const double ratio = (paper + 0.05) / (ink + 0.05);
    if (levels.ink >= levels.paper || ratio < min_contrast_ratio) {
        char least[16];
        std::snprintf(least, sizeof least, "%g:1", min_contrast_ratio);
        error = "--fg " + rgb_hex(colours.ink) + " and --bg " + rgb_hex(colours.paper) + " become grey levels " +
                std::to_string(levels.ink) + " and " + std::to_string(levels.paper) + " of 0-" + std::to_string(top) +
                ", a contrast ratio of " + ratio_text(ratio) + "; in grey the foreground must be darker than the " +
                "background with a contrast ratio of at least " + least + ": give colours further apart";
    }
    return levels;
}

std::string gray_data(const Raster& raster, const LayoutOptions& options, int bits, std::string& error) {
    const GreyLevels levels = grey_levels(options.colours, bits, error);
    if (!error.empty()) return {};
    const std::vector<std::uint8_t> bytes = gray_bytes(raster, options, bits, levels);
    return std::string(bytes.begin(), bytes.end());
}

std::string gray_text(const Raster& raster, const Symbol& symbol, const LayoutOptions& options, int bits,
                      std::string& error) {
    const GreyLevels levels = grey_levels(options.colours, bits, error);
    if (!error.empty()) return {};
    const std::vector<std::uint8_t> bytes = gray_bytes(raster, options, bits, levels);
    const int top = top_level(bits);
    const std::string darkest = std::to_string(options.invert ? top : 0), lightest = std::to_string(options.invert ? 0 : top);
    // With --invert the ink (--fg) is the light modules.
    const int dark_level = options.invert ? levels.paper : levels.ink;
    const int light_level = options.invert ? levels.ink : levels.paper;
    const Rgb dark_colour = options.invert ? options.colours.paper : options.colours.ink;
    const Rgb light_colour = options.invert ? options.colours.ink : options.colours.paper;
    const std::string name(options.name);
    const std::string macro = ascii_upper(options.name);

    std::string out = facts_comment(raster, symbol, options, "an ink pixel");
    out += levels_line(bits).substr(1) + ", " + std::to_string(8 / bits) +
           " pixels a byte, rows from the top, padded to whole bytes\n * with the quiet zone's level: " +
           std::to_string(packed_row_bytes(raster.width, bits)) + " bytes per row, " + std::to_string(bytes.size()) +
           " bytes\n";
    out += order_line(bits, options.low_pixel_first);
    out += options.invert ? std::string(counts_ink_line.substr(1)) + " (--invert): 0 white, " + darkest + " black"
                          : " * Levels are light: 0 black (an OLED's unlit pixel), " + lightest + " white";
    out += "; dark modules " + std::to_string(dark_level) + " (" + rgb_hex(dark_colour) + "),\n * light modules " +
           std::to_string(light_level) + " (" + rgb_hex(light_colour) + ")\n";
    const std::string macros = "#define " + macro + "_WIDTH " + std::to_string(raster.width) + "\n" + "#define " +
                               macro + "_HEIGHT " + std::to_string(raster.height) + "\n";
    return out + c_array_part(options, "memcpy_P copies it into a frame buffer", macros, name, bytes);
}

std::optional<Raster> read_gray(std::string_view text, int bits) {
    const CScanner scanner(text);
    const std::string_view comment = text.substr(0, text.size() - scanner.text.size());
    if (comment.find(levels_line(bits)) == std::string_view::npos) return std::nullopt;
    const bool low_first = comment.find(low_first_line) != std::string_view::npos;
    const bool counts_ink = comment.find(counts_ink_line) != std::string_view::npos;
    const auto width = scanner.define_ending("_WIDTH");
    const auto height = scanner.define_ending("_HEIGHT");
    const auto bytes = scanner.values();
    if (!width || !height || !bytes || !sane_size(*width, *height)) return std::nullopt;
    const int w = static_cast<int>(*width), h = static_cast<int>(*height);
    if (bytes->size() != static_cast<std::size_t>(packed_row_bytes(w, bits)) * h) return std::nullopt;
    return shown(unpacked_pixels(bytes->data(), w, h, bits, low_first), w, h, bits, counts_ink);
}

std::optional<Raster> read_gray_data(std::string_view bytes, const LayoutOptions& options, int width, int height,
                                     int bits) {
    if (!sane_size(width, height) || bytes.size() != static_cast<std::size_t>(packed_row_bytes(width, bits)) * height)
        return std::nullopt;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return shown(unpacked_pixels(data, width, height, bits, options.low_pixel_first), width, height, bits,
                 options.invert);
}

}  // namespace gridlet
