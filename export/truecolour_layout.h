// Colour pictures of 8, 24 and 32 bits a pixel for colour displays and
// frame buffers, rows from the top, each from the left; and their reading
// back:
//   rgb332    one byte a pixel, RRRGGGBB (red in the top three bits)
//   rgb888    three bytes a pixel: red, green, blue
//   argb8888  one uint32_t a pixel, 0xAARRGGBB with alpha 0xFF: in a
//             little-endian memory the bytes blue, green, red, alpha
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "layouts.h"

namespace gridlet {

enum class TrueColour { rgb332, rgb888, argb8888 };

// NAME_WIDTH, NAME_HEIGHT and the array (unsigned char, or uint32_t for
// argb8888), ink and paper in `options.colours`, kept as `options.storage`
// says; empty with `error` set when RGB332's few bits leave the colours too
// little contrast.
std::string truecolour_text(const Raster& raster, const Symbol& symbol, const LayoutOptions& options,
                            TrueColour form, std::string& error);

// The array's bytes alone, as they lie in a little-endian memory.
std::string truecolour_data(const Raster& raster, const LayoutOptions& options, TrueColour form, std::string& error);

// The picture as it shows: set where a pixel has the darker of the colours
// in it; nullopt when the text is not in this form.
std::optional<Raster> read_truecolour(std::string_view text, TrueColour form);

// The bytes alone, of a picture `width` x `height`.
std::optional<Raster> read_truecolour_data(std::string_view bytes, int width, int height, TrueColour form);

}  // namespace gridlet

namespace gridlet {

// The layout table's entries for -t rgb332, rgb888 and argb8888: writer,
// reader, the bytes for --binary and their reader.
template <TrueColour form>
std::string write_truecolour(const Symbol& symbol, const LayoutOptions& options, std::string& error) {
    return truecolour_text(make_raster(symbol, options), symbol, options, form, error);
}
template <TrueColour form>
std::optional<Raster> read_truecolour_of(std::string_view text) {
    return read_truecolour(text, form);
}
template <TrueColour form>
std::string truecolour_data_of(const Symbol& symbol, const LayoutOptions& options, std::string& error) {
    return truecolour_data(make_raster(symbol, options), options, form, error);
}
template <TrueColour form>
std::optional<Raster> read_truecolour_data_of(std::string_view bytes, const LayoutOptions&, int width, int height) {
    return read_truecolour_data(bytes, width, height, form);
}

}  // namespace gridlet
