#include "rgb565_layout.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "c_text.h"
#include "text_encodings.h"

namespace gridlet {
namespace {

std::uint16_t swapped(std::uint16_t value) {
    return static_cast<std::uint16_t>((value >> 8) | (value << 8));
}

Rgb from_rgb565(std::uint16_t value) {
    const unsigned red = value >> 11, green = (value >> 5) & 0x3f, blue = value & 0x1f;
    return {static_cast<std::uint8_t>((red * 255 + 15) / 31), static_cast<std::uint8_t>((green * 255 + 31) / 63),
            static_cast<std::uint8_t>((blue * 255 + 15) / 31)};
}

std::string word_hex(std::uint16_t value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%04X", static_cast<unsigned>(value));
    return buffer;
}

// The comment's line that marks swapped values; the user's text in the
// comment never holds a line break, so it cannot make one.
constexpr std::string_view swapped_line = "\n * Bytes swapped:";

}  // namespace

std::vector<std::uint16_t> rgb565_values(const Raster& raster, const LayoutOptions& options) {
    const std::uint16_t ink = rgb565(options.colours.ink);
    const std::uint16_t paper = rgb565(options.colours.paper);
    std::vector<std::uint16_t> words(raster.set.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::uint16_t value = raster.set[i] ? ink : paper;
        words[i] = options.swap_bytes ? swapped(value) : value;
    }
    return words;
}

std::optional<Raster> raster_from_rgb565(const std::vector<std::uint16_t>& values, long width, long height,
                                         bool swap_bytes) {
    if (!sane_size(width, height) || static_cast<long>(values.size()) != width * height) return std::nullopt;
    std::vector<double> luminance(values.size());
    double darkest = 2, lightest = -1;
    for (std::size_t i = 0; i < values.size(); ++i) {
        luminance[i] = relative_luminance(from_rgb565(swap_bytes ? swapped(values[i]) : values[i]));
        darkest = std::min(darkest, luminance[i]);
        lightest = std::max(lightest, luminance[i]);
    }
    Raster raster = blank_raster(width, height);
    // A picture of one colour is all paper.
    const double middle = (darkest + lightest) / 2;
    for (std::size_t i = 0; i < luminance.size(); ++i) raster.set[i] = lightest > darkest && luminance[i] < middle;
    return raster;
}

std::string rgb565_text(const Raster& raster, const Symbol& symbol, const LayoutOptions& options) {
    const std::string_view name = options.name;
    const std::uint16_t ink = rgb565(options.colours.ink);
    const std::uint16_t paper = rgb565(options.colours.paper);
    const std::size_t count = static_cast<std::size_t>(raster.width) * raster.height;
    const std::string id(name);
    const std::string macro = ascii_upper(name);

    std::string out = facts_comment(raster, symbol, options, "an ink pixel");
    out += " * " + std::to_string(count) + " RGB565 values, one a pixel, rows from the top: ink " +
           word_hex(ink) + " (" + rgb_hex(options.colours.ink) + "), paper " + word_hex(paper) + " (" +
           rgb_hex(options.colours.paper) + ")\n";
    if (options.swap_bytes)
        out += std::string(swapped_line.substr(1)) + " the high byte first in a little-endian memory, as a display takes it;\n"
               " * TFT_eSPI pushImage with setSwapBytes(false), or a DMA transfer\n";
    else
        out += " * Adafruit GFX drawRGBBitmap(x, y, " + id + ", " + macro + "_WIDTH, " + macro +
               "_HEIGHT); TFT_eSPI pushImage\n * after setSwapBytes(true)\n";
    out += storage_comment(options.storage, "pgm_read_word", "Adafruit GFX's drawRGBBitmap makes that call itself");
    out += " */\n";
    out += include_guard_open(options.storage, macro);
    out += "#include <stdint.h>\n";
    out += progmem_preamble(options.storage);
    out += "#define " + macro + "_WIDTH " + std::to_string(raster.width) + "\n";
    out += "#define " + macro + "_HEIGHT " + std::to_string(raster.height) + "\n";
    if (options.storage.linkage == Linkage::declaration) {
        out += c_linkage_begin() + array_opening(options.storage, "uint16_t", id, count) + c_linkage_end();
        return out + include_guard_close(options.storage);
    }
    out += array_opening(options.storage, "uint16_t", id, count);
    append_hex_words(out, rgb565_values(raster, options));
    return out + include_guard_close(options.storage);
}

std::optional<Raster> read_rgb565(std::string_view text) {
    const CScanner scanner(text);
    if (!scanner.has("uint16_t")) return std::nullopt;
    const std::string_view comment = text.substr(0, text.size() - scanner.text.size());
    const bool swap_bytes = comment.find(swapped_line) != std::string_view::npos;
    const auto width = scanner.define_ending("_WIDTH");
    const auto height = scanner.define_ending("_HEIGHT");
    const auto values = scanner.words();
    if (!width || !height || !values) return std::nullopt;
    return raster_from_rgb565(*values, *width, *height, swap_bytes);
}

}  // namespace gridlet
