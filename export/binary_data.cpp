#include "binary_data.h"

#include <cstdint>
#include <vector>

#include "c_pages_layout.h"
#include "c_text.h"
#include "packed_bitmap.h"
#include "rgb565_layout.h"

namespace gridlet {
namespace {

std::string as_string(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

const std::uint8_t* bytes_of(std::string_view bytes) { return reinterpret_cast<const std::uint8_t*>(bytes.data()); }

std::optional<Raster> from_padded_rows(std::string_view bytes, int width, int height, bool msb_left) {
    const int row_bytes = (width + 7) / 8;
    if (!sane_size(width, height) || bytes.size() != static_cast<std::size_t>(row_bytes) * height) return std::nullopt;
    return raster_from_padded_rows(bytes_of(bytes), width, height, row_bytes, msb_left);
}

}  // namespace

std::string c_listing_data(const Symbol& symbol, const LayoutOptions& options, std::string&) {
    const Raster raster = make_raster(symbol, options);
    std::string packed(packed_bytes(raster.set.size()), '\0');
    for (std::size_t n = 0; n < raster.set.size(); ++n)
        if (raster.set[n]) set_packed_bit(reinterpret_cast<unsigned char*>(packed.data()), n);
    return packed;
}

std::optional<Raster> read_c_listing_data(std::string_view bytes, const LayoutOptions&, int width, int height) {
    if (!sane_size(width, height)) return std::nullopt;
    Raster raster = blank_raster(width, height);
    if (bytes.size() != packed_bytes(raster.set.size())) return std::nullopt;
    for (std::size_t n = 0; n < raster.set.size(); ++n)
        raster.set[n] = packed_bit(reinterpret_cast<const unsigned char*>(bytes.data()), n);
    return raster;
}

std::string c_rows_data(const Symbol& symbol, const LayoutOptions& options, std::string&) {
    const Raster raster = make_raster(symbol, options);
    return as_string(padded_rows(raster, (raster.width + 7) / 8, true));
}

std::optional<Raster> read_c_rows_data(std::string_view bytes, const LayoutOptions&, int width, int height) {
    return from_padded_rows(bytes, width, height, true);
}

std::string c_pages_data(const Symbol& symbol, const LayoutOptions& options, std::string&) {
    return as_string(c_pages_bytes(make_raster(symbol, options)));
}

std::optional<Raster> read_c_pages_data(std::string_view bytes, const LayoutOptions&, int width, int height) {
    return raster_from_c_pages(bytes_of(bytes), bytes.size(), width, height);
}

std::string xbm_data(const Symbol& symbol, const LayoutOptions& options, std::string&) {
    const Raster raster = make_raster(symbol, options);
    return as_string(padded_rows(raster, (raster.width + 7) / 8, false));
}

std::optional<Raster> read_xbm_data(std::string_view bytes, const LayoutOptions&, int width, int height) {
    return from_padded_rows(bytes, width, height, false);
}

std::string rgb565_data(const Symbol& symbol, const LayoutOptions& options, std::string&) {
    std::string bytes;
    for (const std::uint16_t value : rgb565_values(make_raster(symbol, options), options)) {
        bytes += static_cast<char>(value & 0xff);
        bytes += static_cast<char>(value >> 8);
    }
    return bytes;
}

std::optional<Raster> read_rgb565_data(std::string_view bytes, const LayoutOptions& options, int width, int height) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint16_t> values(bytes.size() / 2);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::uint16_t>(bytes_of(bytes)[2 * i] | (bytes_of(bytes)[2 * i + 1] << 8));
    return raster_from_rgb565(values, width, height, options.swap_bytes);
}

}  // namespace gridlet
