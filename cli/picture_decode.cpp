#include "picture_decode.h"

#include <cairo.h>
#include <librsvg/rsvg.h>
#include <png.h>
#include <zbar.h>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <cmath>
#include <memory>

namespace gridlet::cli {
namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
struct HandleDeleter {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct ScannerDeleter {
    void operator()(zbar::zbar_image_scanner_t* scanner) const { zbar::zbar_image_scanner_destroy(scanner); }
};
struct ZbarImageDeleter {
    void operator()(zbar::zbar_image_t* image) const { zbar::zbar_image_destroy(image); }
};

bool well_formed(const Picture& picture) {
    return !picture.empty() && picture.grey.size() == static_cast<std::size_t>(picture.width) * picture.height;
}

}  // namespace

std::optional<Picture> picture_from_png(std::string_view png, int max_side) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) return std::nullopt;
    if (image.width < 1 || image.height < 1 || image.width > static_cast<png_uint_32>(max_side) ||
        image.height > static_cast<png_uint_32>(max_side)) {
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_GRAY;
    Picture picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.grey.resize(PNG_IMAGE_SIZE(image));
    png_color white{255, 255, 255};
    if (png_image_finish_read(&image, &white, picture.grey.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

std::optional<Picture> picture_from_svg(std::string_view svg, int zoom, int max_side) {
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, HandleDeleter> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
    if (!handle) {
        if (error != nullptr) g_error_free(error);
        return std::nullopt;
    }
    gdouble width = 0, height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height)) return std::nullopt;
    width = std::ceil(width * zoom);
    height = std::ceil(height * zoom);
    if (!(width >= 1 && height >= 1 && width <= max_side && height <= max_side)) return std::nullopt;
    Picture picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);

    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
    cairo_set_source_rgb(context.get(), 1, 1, 1);  // the page under the picture
    cairo_paint(context.get());
    const RsvgRectangle viewport{0, 0, width, height};
    if (!rsvg_handle_render_document(handle.get(), context.get(), &viewport, &error)) {
        if (error != nullptr) g_error_free(error);
        return std::nullopt;
    }
    cairo_surface_flush(surface.get());

    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    picture.grey.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < picture.width; ++x) {
            // RGB24 keeps each pixel as 0x00RRGGBB in a native word.
            const std::uint32_t pixel = row[x];
            const unsigned red = (pixel >> 16) & 0xff, green = (pixel >> 8) & 0xff, blue = pixel & 0xff;
            picture.grey[static_cast<std::size_t>(y) * picture.width + x] =
                static_cast<std::uint8_t>((299 * red + 587 * green + 114 * blue + 500) / 1000);
        }
    }
    return picture;
}

std::optional<DecodedSymbol> decode_with_zbar(const Picture& picture) {
    using namespace zbar;  // zbar.h declares its C API inside namespace zbar for C++
    if (!well_formed(picture)) return std::nullopt;
    std::unique_ptr<zbar_image_scanner_t, ScannerDeleter> scanner(zbar_image_scanner_create());
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    // The stored bytes, not zbar's guess of their character set.
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    std::unique_ptr<zbar_image_t, ZbarImageDeleter> image(zbar_image_create());
    zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image.get(), static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height));
    // zbar only reads the pixels, which stay ours.
    zbar_image_set_data(image.get(), picture.grey.data(), picture.grey.size(), nullptr);
    if (zbar_scan_image(scanner.get(), image.get()) <= 0) return std::nullopt;
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(image.get()); symbol != nullptr;
         symbol = zbar_symbol_next(symbol)) {
        if (zbar_symbol_get_type(symbol) != ZBAR_QRCODE) continue;
        // The data may hold zero bytes: its length, not its terminator.
        std::string bytes(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
        return DecodedSymbol{bytes, bytes};
    }
    return std::nullopt;
}

std::optional<DecodedSymbol> decode_with_zxing(const Picture& picture) {
    if (!well_formed(picture)) return std::nullopt;
    ZXing::ImageView view(picture.grey.data(), picture.width, picture.height, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) return std::nullopt;
    const ZXing::ByteArray& bytes = result.bytes();
    return DecodedSymbol{std::string(bytes.begin(), bytes.end()), result.text()};
}

}  // namespace gridlet::cli
