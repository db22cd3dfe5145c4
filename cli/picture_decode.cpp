#include "picture_decode.h"

#include <cairo.h>
#include <dlfcn.h>
#include <librsvg/rsvg.h>
#include <png.h>
#include <zbar.h>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <cmath>
#include <memory>

namespace gridlet::cli {
namespace {

// zbar and librsvg (with the cairo and GLib it brings) are opened when a
// check first needs them, not linked: loading them and what they pull in
// would cost every run of the tool several times its own start-up.
// The headers give the types; the sonames are the ABI those headers are for.
struct Library {
    void* handle = nullptr;
    std::string error;

    explicit Library(const char* soname) {
        handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) error = std::string("cannot load ") + soname + ": " + dlerror();
    }

    // `symbol` from the library or what it depends on; null (and the
    // error set) when it is not there.
    template <typename Function>
    Function* find(Function*, const char* symbol) {
        if (handle == nullptr) return nullptr;
        void* address = dlsym(handle, symbol);
        if (address == nullptr && error.empty()) error = std::string("cannot find ") + symbol + ": " + dlerror();
        return reinterpret_cast<Function*>(address);
    }
};

#define GRIDLET_FIND(library, scope, name) \
    decltype(&scope name) name = library.find(static_cast<decltype(&scope name)>(nullptr), #name)

struct Zbar {
    Library library{"libzbar.so.0"};
    GRIDLET_FIND(library, zbar::, zbar_image_scanner_create);
    GRIDLET_FIND(library, zbar::, zbar_image_scanner_destroy);
    GRIDLET_FIND(library, zbar::, zbar_image_scanner_set_config);
    GRIDLET_FIND(library, zbar::, zbar_image_create);
    GRIDLET_FIND(library, zbar::, zbar_image_destroy);
    GRIDLET_FIND(library, zbar::, zbar_image_set_format);
    GRIDLET_FIND(library, zbar::, zbar_image_set_size);
    GRIDLET_FIND(library, zbar::, zbar_image_set_data);
    GRIDLET_FIND(library, zbar::, zbar_scan_image);
    GRIDLET_FIND(library, zbar::, zbar_image_first_symbol);
    GRIDLET_FIND(library, zbar::, zbar_symbol_next);
    GRIDLET_FIND(library, zbar::, zbar_symbol_get_type);
    GRIDLET_FIND(library, zbar::, zbar_symbol_get_data);
    GRIDLET_FIND(library, zbar::, zbar_symbol_get_data_length);
};

struct Rsvg {
    Library library{"librsvg-2.so.2"};
    GRIDLET_FIND(library, ::, rsvg_handle_new_from_data);
    GRIDLET_FIND(library, ::, rsvg_handle_get_intrinsic_size_in_pixels);
    GRIDLET_FIND(library, ::, rsvg_handle_render_document);
    GRIDLET_FIND(library, ::, g_object_unref);
    GRIDLET_FIND(library, ::, g_error_free);
    GRIDLET_FIND(library, ::, cairo_image_surface_create);
    GRIDLET_FIND(library, ::, cairo_image_surface_get_data);
    GRIDLET_FIND(library, ::, cairo_image_surface_get_stride);
    GRIDLET_FIND(library, ::, cairo_surface_status);
    GRIDLET_FIND(library, ::, cairo_surface_flush);
    GRIDLET_FIND(library, ::, cairo_surface_destroy);
    GRIDLET_FIND(library, ::, cairo_create);
    GRIDLET_FIND(library, ::, cairo_destroy);
    GRIDLET_FIND(library, ::, cairo_set_source_rgb);
    GRIDLET_FIND(library, ::, cairo_paint);
};

#undef GRIDLET_FIND

// Each library, opened once for the whole process.
const Zbar& zbar_library() {
    static const Zbar library;
    return library;
}
const Rsvg& rsvg_library() {
    static const Rsvg library;
    return library;
}

bool well_formed(const Picture& picture) {
    return !picture.empty() && picture.grey.size() == static_cast<std::size_t>(picture.width) * picture.height;
}

}  // namespace

std::string missing_check_library(bool renders_svg) {
    const std::string& zbar = zbar_library().library.error;
    if (!zbar.empty()) return "--check reads with zbar, and " + zbar + " (Debian and Ubuntu: apt install libzbar0)";
    if (!renders_svg) return {};
    const std::string& rsvg = rsvg_library().library.error;
    if (!rsvg.empty()) return "--check draws SVG with librsvg, and " + rsvg + " (Debian and Ubuntu: apt install librsvg2-2)";
    return {};
}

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
    const Rsvg& rsvg = rsvg_library();
    if (!rsvg.library.error.empty()) return std::nullopt;
    const auto unref = [&rsvg](RsvgHandle* handle) { rsvg.g_object_unref(handle); };
    const auto destroy_surface = [&rsvg](cairo_surface_t* surface) { rsvg.cairo_surface_destroy(surface); };
    const auto destroy_context = [&rsvg](cairo_t* context) { rsvg.cairo_destroy(context); };

    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, decltype(unref)> handle(
        rsvg.rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error), unref);
    if (!handle) {
        if (error != nullptr) rsvg.g_error_free(error);
        return std::nullopt;
    }
    gdouble width = 0, height = 0;
    if (!rsvg.rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height)) return std::nullopt;
    width = std::ceil(width * zoom);
    height = std::ceil(height * zoom);
    if (!(width >= 1 && height >= 1 && width <= max_side && height <= max_side)) return std::nullopt;
    Picture picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);

    std::unique_ptr<cairo_surface_t, decltype(destroy_surface)> surface(
        rsvg.cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height), destroy_surface);
    if (rsvg.cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    std::unique_ptr<cairo_t, decltype(destroy_context)> context(rsvg.cairo_create(surface.get()), destroy_context);
    rsvg.cairo_set_source_rgb(context.get(), 1, 1, 1);  // the page under the picture
    rsvg.cairo_paint(context.get());
    const RsvgRectangle viewport{0, 0, width, height};
    if (!rsvg.rsvg_handle_render_document(handle.get(), context.get(), &viewport, &error)) {
        if (error != nullptr) rsvg.g_error_free(error);
        return std::nullopt;
    }
    rsvg.cairo_surface_flush(surface.get());

    const unsigned char* data = rsvg.cairo_image_surface_get_data(surface.get());
    const int stride = rsvg.cairo_image_surface_get_stride(surface.get());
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
    const Zbar& zbar = zbar_library();
    if (!zbar.library.error.empty() || !well_formed(picture)) return std::nullopt;
    const auto destroy_scanner = [&zbar](zbar::zbar_image_scanner_t* scanner) {
        zbar.zbar_image_scanner_destroy(scanner);
    };
    const auto destroy_image = [&zbar](zbar::zbar_image_t* image) { zbar.zbar_image_destroy(image); };
    std::unique_ptr<zbar::zbar_image_scanner_t, decltype(destroy_scanner)> scanner(zbar.zbar_image_scanner_create(),
                                                                                   destroy_scanner);
    zbar.zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    zbar.zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    // The stored bytes, not zbar's guess of their character set.
    zbar.zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    std::unique_ptr<zbar::zbar_image_t, decltype(destroy_image)> image(zbar.zbar_image_create(), destroy_image);
    zbar.zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar.zbar_image_set_size(image.get(), static_cast<unsigned>(picture.width),
                             static_cast<unsigned>(picture.height));
    // zbar only reads the pixels, which stay ours.
    zbar.zbar_image_set_data(image.get(), picture.grey.data(), picture.grey.size(), nullptr);
    if (zbar.zbar_scan_image(scanner.get(), image.get()) <= 0) return std::nullopt;
    for (const zbar::zbar_symbol_t* symbol = zbar.zbar_image_first_symbol(image.get()); symbol != nullptr;
         symbol = zbar.zbar_symbol_next(symbol)) {
        if (zbar.zbar_symbol_get_type(symbol) != zbar::ZBAR_QRCODE) continue;
        // The data may hold zero bytes: its length, not its terminator.
        std::string bytes(zbar.zbar_symbol_get_data(symbol), zbar.zbar_symbol_get_data_length(symbol));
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
