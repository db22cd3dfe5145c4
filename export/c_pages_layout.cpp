#include "c_pages_layout.h"

#include <cstdint>
#include <vector>

#include "c_text.h"
#include "text_encodings.h"

namespace gridlet {

std::vector<std::uint8_t> c_pages_bytes(const Raster& raster) {
    const int pages = (raster.height + 7) / 8;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(pages) * raster.width, 0);
    for (int y = 0; y < raster.height; ++y)
        for (int x = 0; x < raster.width; ++x)
            if (raster.at(x, y)) bytes[static_cast<std::size_t>(y / 8) * raster.width + x] |= 1 << (y % 8);
    return bytes;
}

std::optional<Raster> raster_from_c_pages(const std::uint8_t* bytes, std::size_t size, long width, long height) {
    if (!sane_size(width, height) || static_cast<long>(size) != (height + 7) / 8 * width) return std::nullopt;
    Raster raster = blank_raster(width, height);
    for (int y = 0; y < raster.height; ++y)
        for (int x = 0; x < raster.width; ++x)
            raster.set[static_cast<std::size_t>(y) * raster.width + x] =
                (bytes[static_cast<std::size_t>(y / 8) * raster.width + x] >> (y % 8)) & 1;
    return raster;
}

std::string c_pages_text(const Raster& raster, const Symbol& symbol, const LayoutOptions& options) {
    const std::string_view name = options.name;
    const int pages = (raster.height + 7) / 8;
    const std::vector<std::uint8_t> bytes = c_pages_bytes(raster);
    std::string out = facts_comment(raster, symbol, options);
    out += " * " + std::to_string(pages) + " pages of 8 rows, " + std::to_string(raster.width) +
           " bytes per page, " + std::to_string(bytes.size()) +
           " bytes: a byte per column, least significant bit on top,\n"
           " * pages from the top, columns from the left\n";
    const std::string macro = ascii_upper(name);
    const std::string macros = "#define " + macro + "_WIDTH " + std::to_string(raster.width) + "\n" +
                               "#define " + macro + "_HEIGHT " + std::to_string(raster.height) + "\n" +
                               "#define " + macro + "_PAGES " + std::to_string(pages) + "\n";
    return out + c_array_part(options, "memcpy_P copies it into a frame buffer", macros, std::string(name), bytes);
}

std::optional<Raster> read_c_pages(std::string_view text) {
    const CScanner scanner(text);
    const auto width = scanner.define_ending("_WIDTH");
    const auto height = scanner.define_ending("_HEIGHT");
    const auto bytes = scanner.values();
    if (!width || !height || !bytes) return std::nullopt;
    return raster_from_c_pages(bytes->data(), bytes->size(), *width, *height);
}

}  // namespace gridlet
