#include "png_layout.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace gridlet {
namespace {

void append_to_string(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void flush_nothing(png_structp) {}

struct ReadSource {
    std::string_view bytes;
    std::size_t at = 0;
};

void read_from_view(png_structp png, png_bytep data, png_size_t length) {
    auto* source = static_cast<ReadSource*>(png_get_io_ptr(png));
    if (source->bytes.size() - source->at < length) png_error(png, "truncated PNG");
    std::memcpy(data, source->bytes.data() + source->at, length);
    source->at += length;
}

// libpng reports its errors by longjmp; the message is kept here, and no
// object with a destructor lives between setjmp and the libpng calls.
void keep_message(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error != nullptr) *error = message;
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

}  // namespace

std::string png_bytes(const Raster& raster, std::string* error, const Colours& colours) {
    std::string out;
    std::string message;
    if (raster.width < 1 || raster.height < 1) {
        if (error != nullptr) *error = "empty image";
        return out;
    }
    // 1-bit greyscale: 0 is black, so ink is a 0 bit; with a palette ink
    // is index 1.
    const volatile bool grey = colours.are_default();  // read again after a longjmp
    const std::size_t row_bytes = (static_cast<std::size_t>(raster.width) + 7) / 8;
    std::vector<png_byte> rows(row_bytes * raster.height, grey ? 0xff : 0x00);
    for (int y = 0; y < raster.height; ++y)
        for (int x = 0; x < raster.width; ++x)
            if (raster.at(x, y)) rows[y * row_bytes + x / 8] ^= static_cast<png_byte>(0x80 >> (x % 8));
    png_color palette[2] = {{colours.paper.red, colours.paper.green, colours.paper.blue},
                            {colours.ink.red, colours.ink.green, colours.ink.blue}};
    std::vector<png_bytep> row_pointers(raster.height);
    for (int y = 0; y < raster.height; ++y) row_pointers[y] = rows.data() + y * row_bytes;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, keep_message, ignore_warning);
    if (png == nullptr) {
        if (error != nullptr) *error = "libpng could not start";
        return {};
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (error != nullptr) *error = message.empty() ? "libpng failed" : message;
        return {};
    }
    png_set_write_fn(png, &out, append_to_string, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(raster.width), static_cast<png_uint_32>(raster.height),
                 1, grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!grey) png_set_PLTE(png, info, palette, 2);
    png_set_rows(png, info, row_pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::optional<Raster> read_png(std::string_view bytes) {
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
        return std::nullopt;
    ReadSource source{bytes, 0};
    std::string message;
    Raster raster;
    std::vector<png_byte> pixels;
    std::vector<png_bytep> row_pointers;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, keep_message, ignore_warning);
    if (png == nullptr) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &source, read_from_view);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > 100000 || height > 100000) png_error(png, "odd size");
    // Everything to 8-bit grey without alpha.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_rgb_to_gray_fixed(png, 1, -1, -1);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != width) png_error(png, "unexpected row size");
    pixels.resize(static_cast<std::size_t>(width) * height);
    row_pointers.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) row_pointers[y] = pixels.data() + static_cast<std::size_t>(y) * width;
    png_read_image(png, row_pointers.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    raster.width = static_cast<int>(width);
    raster.height = static_cast<int>(height);
    raster.set.resize(pixels.size());
    // Halfway between the darkest and the lightest grey, so that a dark
    // palette ink on a darker-than-mid-grey paper still separates; a
    // picture of one grey is all paper.
    const auto [darkest, lightest] = std::minmax_element(pixels.begin(), pixels.end());
    const int middle = (*darkest + *lightest + 1) / 2;
    for (std::size_t i = 0; i < pixels.size(); ++i) raster.set[i] = pixels[i] < middle;
    return raster;
}

}  // namespace gridlet
