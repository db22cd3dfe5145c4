#include "readback_check.h"

#include <algorithm>
#include <cstdint>

#include "picture_decode.h"

namespace gridlet::cli {
namespace {

constexpr std::uint8_t black = 0;
constexpr std::uint8_t white = 255;

// No picture that a check draws grows beyond this many pixels a side.
constexpr int max_picture_side = 16384;

// The pixels a module has at least in what a camera passes to a reader:
// zbar misses symbols at one pixel a module and zxing-cpp some at two.
constexpr int least_module_pixels = 4;

// And at most this many: zbar misses a symbol whose modules are some 240
// pixels wide (a large --frame), where a camera's picture would be smaller.
constexpr int most_module_pixels = 32;

// The whole-pixel enlargement that gives a module `module_pixels` wide at
// least least_module_pixels, as long as a picture `side` pixels wide stays
// within max_picture_side.
int zoom_for(int module_pixels, int side) {
    const int module = std::max(module_pixels, 1);
    int zoom = module >= least_module_pixels ? 1 : (least_module_pixels + module - 1) / module;
    while (zoom > 1 && static_cast<long>(side) * zoom > max_picture_side / 2) --zoom;
    return zoom;
}

// `picture` enlarged `zoom` times, pixel for pixel, inside a border of
// `border` pixels of `surround`.
Picture framed(const Picture& picture, int zoom, int border, std::uint8_t surround) {
    Picture out;
    out.width = picture.width * zoom + 2 * border;
    out.height = picture.height * zoom + 2 * border;
    out.grey.assign(static_cast<std::size_t>(out.width) * out.height, surround);
    for (int y = 0; y < picture.height * zoom; ++y) {
        const std::uint8_t* source = picture.grey.data() + static_cast<std::size_t>(y / zoom) * picture.width;
        std::uint8_t* target = out.grey.data() + static_cast<std::size_t>(border + y) * out.width + border;
        for (int x = 0; x < picture.width * zoom; ++x) target[x] = source[x / zoom];
    }
    return out;
}

// `picture` made `factor` times smaller, one pixel of each block of
// `factor` x `factor` kept, the one at its centre.
Picture shrunk(const Picture& picture, int factor) {
    Picture out;
    out.width = std::max(picture.width / factor, 1);
    out.height = std::max(picture.height / factor, 1);
    out.grey.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const int from_y = std::min(y * factor + factor / 2, picture.height - 1);
        for (int x = 0; x < out.width; ++x) {
            const int from_x = std::min(x * factor + factor / 2, picture.width - 1);
            out.grey[static_cast<std::size_t>(y) * out.width + x] =
                picture.grey[static_cast<std::size_t>(from_y) * picture.width + from_x];
        }
    }
    return out;
}

// What a person sees: the picture, and the colour around it, if any: a
// picture file stands for itself.
struct Seen {
    Picture picture;
    std::optional<std::uint8_t> surround;
    int zoom = 1;  // already applied to the picture
};

// A raster of ink flags as grey pixels: ink in `ink`, the rest the other way.
Picture picture_of(const Raster& raster, std::uint8_t ink) {
    Picture picture;
    picture.width = raster.width;
    picture.height = raster.height;
    picture.grey.resize(raster.set.size());
    for (std::size_t i = 0; i < raster.set.size(); ++i)
        picture.grey[i] = raster.set[i] ? ink : static_cast<std::uint8_t>(white - ink);
    return picture;
}

std::optional<Seen> seen(const CheckRequest& request) {
    const Appearance appearance = request.layout->appearance;
    Seen view;
    if (appearance == Appearance::image) {
        std::optional<Picture> picture = picture_from_png(request.output, max_picture_side);
        if (!picture) return std::nullopt;
        view.picture = std::move(*picture);
        return view;
    }
    if (appearance == Appearance::vector) {
        // Rendered at its own size first, to learn it, then at the size
        // that gives a module enough pixels.
        const std::optional<Picture> plain = picture_from_svg(request.output, 1, max_picture_side);
        if (!plain) return std::nullopt;
        view.zoom = zoom_for(request.pixels_per_module, std::max(plain->width, plain->height));
        std::optional<Picture> picture =
            view.zoom == 1 ? plain : picture_from_svg(request.output, view.zoom, max_picture_side);
        if (!picture) return std::nullopt;
        view.picture = std::move(*picture);
        return view;
    }
    const std::optional<Raster> raster = request.layout->read(request.output);
    if (!raster || raster->width < 1 || raster->height < 1) return std::nullopt;
    if (appearance == Appearance::shown) {
        // Read as it shows: dark where it is dark, whatever the inversion.
        view.picture = picture_of(*raster, black);
        return view;
    }
    // Ink is a set bit of a display layout and an unlit character cell of
    // the preview; either way dark unless inverted.
    view.picture = picture_of(*raster, request.inverted ? white : black);
    if (appearance == Appearance::display)
        view.surround = request.inverted ? black : white;  // a screen that lights set bits is dark around them
    else
        view.surround = request.inverted ? white : black;  // the terminal's own background
    return view;
}

// The picture at the size a decoder needs, in a border of four modules of
// `surround` (none without one).
Picture as_looked_at(const Seen& view, int pixels_per_module, std::optional<std::uint8_t> surround) {
    const int zoom =
        view.zoom > 1 ? 1 : zoom_for(pixels_per_module, std::max(view.picture.width, view.picture.height));
    const int module = std::max(pixels_per_module, 1) * view.zoom * zoom;
    if (module > most_module_pixels) {
        const int factor = (module + most_module_pixels - 1) / most_module_pixels;
        return framed(shrunk(view.picture, factor), 1, surround ? 4 * (module / factor) : 0, surround.value_or(white));
    }
    return framed(view.picture, zoom, surround ? 4 * module : 0, surround.value_or(white));
}

Picture negative(Picture picture) {
    for (std::uint8_t& value : picture.grey) value = static_cast<std::uint8_t>(white - value);
    return picture;
}

struct Reading {
    const char* decoder;
    std::optional<DecodedSymbol> symbol;
};

struct Readings {
    Reading zbar{"zbar", std::nullopt};
    Reading zxing{"zxing-cpp", std::nullopt};

    bool both_read(std::string_view payload) const {
        return zbar.symbol && zxing.symbol && zbar.symbol->bytes == payload && zxing.symbol->bytes == payload;
    }
};

Readings read(const Picture& picture) {
    return {{"zbar", decode_with_zbar(picture)}, {"zxing-cpp", decode_with_zxing(picture)}};
}

std::string bytes_count(std::size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

}  // namespace

std::string check_cannot_run(const CheckRequest& request) {
    return missing_check_library(request.layout->appearance == Appearance::vector);
}

std::string check_output(const CheckRequest& request) {
    const std::string missing = check_cannot_run(request);
    if (!missing.empty()) return "nothing was checked: " + missing;
    const std::optional<Seen> view = seen(request);
    if (!view) return "the output could not be read back in its own layout";
    const Picture picture = as_looked_at(*view, request.pixels_per_module, view->surround);
    const Readings readings = read(picture);

    for (const Reading* reading : {&readings.zbar, &readings.zxing})
        if (reading->symbol && reading->symbol->bytes != request.payload)
            return std::string(reading->decoder) + " reads the output back as " +
                   std::to_string(reading->symbol->bytes.size()) + " other bytes, not as the " +
                   bytes_count(request.payload.size()) + " encoded";

    if (!readings.zbar.symbol || !readings.zxing.symbol) {
        // Why not: the picture may read the other way round, or with a light
        // quiet zone that neither it nor the dark around it has.
        if (read(negative(picture)).both_read(request.payload))
            return std::string("the output reads back only as a negative (light modules on a dark field), which "
                               "readers do not take") +
                   (request.inverted ? "; leave out --invert, which is for displays that light set bits" : "");
        if (view->surround != white &&
            read(as_looked_at(*view, request.pixels_per_module, white)).both_read(request.payload))
            return std::string("the output reads back only with a light quiet zone around it, which ") +
                   (!view->surround ? std::string("it does not have")
                                    : std::string("the dark ") +
                                          (request.layout->appearance == Appearance::terminal ? "terminal" : "screen") +
                                          " around it does not give") +
                   "; give -m 2 or more";
        if (!readings.zbar.symbol && !readings.zxing.symbol)
            return "zbar as well as zxing-cpp finds no readable QR Code symbol in the output";
        const Reading& missing = readings.zbar.symbol ? readings.zxing : readings.zbar;
        const Reading& found = readings.zbar.symbol ? readings.zbar : readings.zxing;
        return std::string(missing.decoder) + " finds no readable QR Code symbol in the output, though " +
               found.decoder + " reads it";
    }
    if (request.text && readings.zxing.symbol->text != *request.text)
        return "the output holds the right bytes, but zxing-cpp reads them as other characters";
    return {};
}

}  // namespace gridlet::cli
