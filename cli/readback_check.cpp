#include "readback_check.h"

#include <algorithm>
#include <cstdint>

#include "decoders.h"
#include "png_reading.h"
#include "svg_drawing.h"

namespace gridlet::cli {
namespace {

constexpr std::uint8_t black = 0;
constexpr std::uint8_t white = 255;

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
GrayImage framed(const GrayImage& picture, int zoom, int border, std::uint8_t surround) {
    GrayImage out;
    out.width = picture.width * zoom + 2 * border;
    out.height = picture.height * zoom + 2 * border;
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, surround);
    for (int y = 0; y < picture.height * zoom; ++y) {
        const std::uint8_t* source = picture.pixels.data() + static_cast<std::size_t>(y / zoom) * picture.width;
        std::uint8_t* target = out.pixels.data() + static_cast<std::size_t>(border + y) * out.width + border;
        for (int x = 0; x < picture.width * zoom; ++x) target[x] = source[x / zoom];
    }
    return out;
}

// `picture` made `factor` times smaller, one pixel of each block of
// `factor` x `factor` kept, the one at its centre.
GrayImage shrunk(const GrayImage& picture, int factor) {
    GrayImage out;
    out.width = std::max(picture.width / factor, 1);
    out.height = std::max(picture.height / factor, 1);
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        const int from_y = std::min(y * factor + factor / 2, picture.height - 1);
        for (int x = 0; x < out.width; ++x) {
            const int from_x = std::min(x * factor + factor / 2, picture.width - 1);
            out.pixels[static_cast<std::size_t>(y) * out.width + x] =
                picture.pixels[static_cast<std::size_t>(from_y) * picture.width + from_x];
        }
    }
    return out;
}

// What a person sees: the picture, and the colour around it, if any.
struct Seen {
    GrayImage picture;
    std::optional<std::uint8_t> surround;
    // A picture file (PNG, SVG) is judged as it is, as the decoders' own
    // readers (zbarimg, ZXingReader) read the file: not enlarged, made
    // smaller or framed. The rest is what a display or terminal shows,
    // looked at as a camera would.
    bool as_is = false;
};

// A raster of ink flags as grey pixels: ink in `ink`, the rest the other way.
GrayImage picture_of(const Raster& raster, std::uint8_t ink) {
    GrayImage picture;
    picture.width = raster.width;
    picture.height = raster.height;
    picture.pixels.resize(raster.set.size());
    for (std::size_t i = 0; i < raster.set.size(); ++i)
        picture.pixels[i] = raster.set[i] ? ink : static_cast<std::uint8_t>(white - ink);
    return picture;
}

// What is seen before the display's scan undoes the output's orientation.
std::optional<Seen> seen_as_written(const CheckRequest& request) {
    const Appearance appearance = request.layout->appearance;
    Seen view;
    if (appearance == Appearance::image || appearance == Appearance::vector) {
        // An SVG at its own size, as a viewer draws it.
        std::optional<GrayImage> picture =
            appearance == Appearance::image ? read_png_gray(request.output) : draw_svg_gray(request.output);
        if (!picture) return std::nullopt;
        view.picture = std::move(*picture);
        view.as_is = true;
        return view;
    }
    if (appearance == Appearance::shown && request.layout->read_grey != nullptr && request.binary == nullptr) {
        // More than two colours: the grey a camera sees, as it shows, on
        // the white of the rest of the panel (e-paper cleared to white): a
        // paper much darker than that white reads as a dark field beside it.
        std::optional<GreyRaster> grey = request.layout->read_grey(request.output);
        if (!grey || grey->width < 1 || grey->height < 1) return std::nullopt;
        view.picture.width = grey->width;
        view.picture.height = grey->height;
        view.picture.pixels = std::move(grey->grey);
        view.surround = white;
        return view;
    }
    if (request.binary != nullptr && request.layout->read_data == nullptr) return std::nullopt;
    if (request.binary == nullptr && request.layout->read == nullptr) return std::nullopt;
    const std::optional<Raster> raster =
        request.binary != nullptr
            ? request.layout->read_data(request.output, *request.binary, request.binary_width, request.binary_height)
            : request.layout->read(request.output);
    if (!raster || raster->width < 1 || raster->height < 1) return std::nullopt;
    if (appearance == Appearance::shown || appearance == Appearance::lit) {
        // Read as it shows: dark where it is dark, whatever the inversion;
        // an unlit screen around a lit one.
        view.picture = picture_of(*raster, black);
        if (appearance == Appearance::lit) view.surround = black;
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

// What the display shows: the picture with its mirrors and turn undone.
std::optional<Seen> seen(const CheckRequest& request) {
    std::optional<Seen> view = seen_as_written(request);
    if (view) {
        GrayImage& picture = view->picture;
        picture.pixels = unoriented(picture.pixels, picture.width, picture.height, request.orientation);
    }
    return view;
}

// The picture at `module` pixels a module from its own `pixels_per_module`
// (enlarged whole pixels, or made smaller), in a border of four modules of
// `surround` (none without one).
GrayImage rescaled(const GrayImage& picture, int pixels_per_module, int module,
                   std::optional<std::uint8_t> surround) {
    const int own = std::max(pixels_per_module, 1);
    if (module < own) {
        const int factor = (own + module - 1) / module;
        return framed(shrunk(picture, factor), 1, surround ? 4 * (own / factor) : 0, surround.value_or(white));
    }
    const int zoom = module / own;
    return framed(picture, zoom, surround ? 4 * own * zoom : 0, surround.value_or(white));
}

// The picture at the size a decoder needs, in a border of four modules of
// `surround` (none without one); a picture file as it is.
GrayImage as_looked_at(const Seen& view, int pixels_per_module, std::optional<std::uint8_t> surround) {
    const int own = std::max(pixels_per_module, 1);
    if (view.as_is) return rescaled(view.picture, own, own, surround);
    const int zoom = zoom_for(own, std::max(view.picture.width, view.picture.height));
    const int module = own * zoom;
    return rescaled(view.picture, own, module > most_module_pixels ? most_module_pixels : module, surround);
}

GrayImage negative(GrayImage picture) {
    for (std::uint8_t& value : picture.pixels) value = static_cast<std::uint8_t>(white - value);
    return picture;
}

struct Reading {
    const char* decoder;
    std::optional<std::string> bytes;
    std::string text;  // zxing-cpp's reading of the bytes as characters
    bool mirrored = false;  // zxing-cpp read it as a mirror image
};

struct Readings {
    Reading zbar{"zbar", std::nullopt, {}};
    Reading zxing{"zxing-cpp", std::nullopt, {}};

    bool both_read(std::string_view payload) const {
        return zbar.bytes && zxing.bytes && *zbar.bytes == payload && *zxing.bytes == payload;
    }
};

Readings read(const GrayImage& picture) {
    Readings readings;
    readings.zbar.bytes = decode_zbar_bytes(picture);
    if (const std::optional<Decoded> zxing = decode_zxing(picture)) {
        readings.zxing.bytes = zxing->bytes;
        readings.zxing.text = zxing->text_utf8;
        readings.zxing.mirrored = zxing->mirrored;
    }
    return readings;
}

std::string bytes_count(std::size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

std::string pixels_count(int count) { return std::to_string(count) + (count == 1 ? " pixel" : " pixels"); }

// Why a picture file does not read as it is: who finds nothing, and what
// would make both read it (a light quiet zone around it, or modules of
// another size), as far as one of those does.
std::string file_problem(const Seen& view, const CheckRequest& request, const Readings& readings) {
    const bool neither = !readings.zbar.bytes && !readings.zxing.bytes;
    const Reading& missing = readings.zbar.bytes ? readings.zxing : readings.zbar;
    const Reading& found = readings.zbar.bytes ? readings.zbar : readings.zxing;
    const std::string who =
        (neither ? std::string("zbar as well as zxing-cpp finds") : std::string(missing.decoder) + " finds") +
        " no readable QR Code symbol in the output" +
        (neither ? std::string() : std::string(", though ") + found.decoder + " reads it");
    const int own = std::max(request.pixels_per_module, 1);
    if (read(rescaled(view.picture, own, own, white)).both_read(request.payload))
        return who + "; it reads back only with a light quiet zone around it, which it does not have; give -m 2 "
                     "or more";
    const int side = std::max(view.picture.width, view.picture.height);
    for (int module = own + 1; module <= least_module_pixels; ++module) {
        if (module % own != 0 || static_cast<long>(side) * (module / own) > max_picture_side) continue;
        if (read(rescaled(view.picture, own, module, std::nullopt)).both_read(request.payload))
            return who + "; both read it at " + pixels_count(module) + " a module, where it has " +
                   std::to_string(own) + ": give -s " + std::to_string(module) + " or more";
    }
    if (own > most_module_pixels &&
        read(rescaled(view.picture, own, most_module_pixels, std::nullopt)).both_read(request.payload))
        return who + "; both read it at " + std::to_string(most_module_pixels) + " pixels a module, where it has " +
               std::to_string(own) + ": give -s " + std::to_string(most_module_pixels) +
               " or less, or a smaller frame";
    return who;
}

}  // namespace

std::string check_cannot_run(const CheckRequest& request) {
    const std::string& zbar = zbar_library_error();
    if (!zbar.empty()) return "--check reads with zbar, and " + zbar + " (Debian and Ubuntu: apt install libzbar0)";
    if (request.layout->appearance != Appearance::vector) return {};
    const std::string& rsvg = svg_library_error();
    if (!rsvg.empty()) return "--check draws SVG with librsvg, and " + rsvg + " (Debian and Ubuntu: apt install librsvg2-2)";
    return {};
}

std::string check_output(const CheckRequest& request) {
    const std::string missing = check_cannot_run(request);
    if (!missing.empty()) return "nothing was checked: " + missing;
    const std::optional<Seen> view = seen(request);
    if (!view) return "the output could not be read back in its own layout";
    const GrayImage picture = as_looked_at(*view, request.pixels_per_module, view->surround);
    const Readings readings = read(picture);

    for (const Reading* reading : {&readings.zbar, &readings.zxing})
        if (reading->bytes && *reading->bytes != request.payload)
            return std::string(reading->decoder) + " reads the output back as " +
                   std::to_string(reading->bytes->size()) + " other bytes, not as the " +
                   bytes_count(request.payload.size()) + " encoded";

    if (!readings.zbar.bytes || !readings.zxing.bytes) {
        // Why not: the picture may read the other way round, or with a light
        // quiet zone that neither it nor the dark around it has, or (a
        // picture file) with modules of another size.
        if (read(negative(picture)).both_read(request.payload))
            return std::string("the output reads back only as a negative (light modules on a dark field), which "
                               "readers do not take") +
                   (request.inverted ? "; leave out --invert, which is for displays that light set bits" : "");
        if (view->as_is) return file_problem(*view, request, readings);
        if (view->surround != white &&
            read(as_looked_at(*view, request.pixels_per_module, white)).both_read(request.payload))
            return std::string("the output reads back only with a light quiet zone around it, which ") +
                   (!view->surround ? std::string("it does not have")
                                    : std::string("the dark ") +
                                          (request.layout->appearance == Appearance::terminal ? "terminal" : "screen") +
                                          " around it does not give") +
                   "; give -m 2 or more";
        if (!readings.zbar.bytes && !readings.zxing.bytes)
            return "zbar as well as zxing-cpp finds no readable QR Code symbol in the output";
        const Reading& missing = readings.zbar.bytes ? readings.zxing : readings.zbar;
        const Reading& found = readings.zbar.bytes ? readings.zbar : readings.zxing;
        return std::string(missing.decoder) + " finds no readable QR Code symbol in the output, though " +
               found.decoder + " reads it";
    }
    // Both decoders read a mirror image, which many phone readers do not.
    if (readings.zxing.mirrored)
        return "the display shows the symbol mirrored (zxing-cpp reads it only as a mirror image), which many "
               "readers do not take; give --mirror-x or --mirror-y so that its scan shows it the right way round";
    if (request.text && readings.zxing.text != *request.text)
        return "the output holds the right bytes, but zxing-cpp reads them as other characters";
    return {};
}

std::string check_sequence(const std::vector<CheckRequest>& parts, int parity, std::string_view whole,
                           std::optional<std::string_view> text) {
    if (parts.empty()) return "there is no symbol to check";
    const std::string missing = check_cannot_run(parts.front());
    if (!missing.empty()) return "nothing was checked: " + missing;
    const std::string count = std::to_string(parts.size());
    std::vector<GrayImage> pictures;
    std::uint8_t background = white;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const CheckRequest& request = parts[i];
        const std::string which = "symbol " + std::to_string(i + 1) + " of " + count + ": ";
        const std::optional<Seen> view = seen(request);
        if (!view) return which + "the output could not be read back in its own layout";
        GrayImage picture = as_looked_at(*view, request.pixels_per_module, view->surround);
        const std::optional<Decoded> zxing = decode_zxing(picture);
        if (!zxing) return which + "zxing-cpp finds no readable QR Code symbol in the output";
        if (zxing->bytes != request.payload)
            return which + "zxing-cpp reads the output back as " + std::to_string(zxing->bytes.size()) +
                   " other bytes, not as the " + bytes_count(request.payload.size()) + " encoded";
        if (zxing->sequence_index != static_cast<int>(i) || zxing->sequence_size != static_cast<int>(parts.size()) ||
            zxing->sequence_id != std::to_string(parity))
            return which + "zxing-cpp reads it as symbol " + std::to_string(zxing->sequence_index + 1) + " of " +
                   std::to_string(zxing->sequence_size) + " with parity " + zxing->sequence_id + ", not of " + count +
                   " with parity " + std::to_string(parity);
        if (request.text && zxing->text_utf8 != *request.text)
            return which + "the output holds the right bytes, but zxing-cpp reads them as other characters";
        background = view->surround.value_or(white);
        pictures.push_back(std::move(picture));
    }
    const std::optional<std::string> zbar = decode_zbar_bytes(pictures_in_a_grid(pictures, background));
    if (!zbar) return "zbar finds no readable sequence in the " + count + " symbols seen together";
    if (*zbar != whole)
        return "zbar reads the " + count + " symbols seen together as " + std::to_string(zbar->size()) +
               " other bytes, not as the " + bytes_count(whole.size()) + " of the text";
    const std::optional<Decoded> joined = decode_zxing_sequence(pictures);
    if (!joined || joined->bytes != whole) return "zxing-cpp does not join the " + count + " symbols into the text";
    if (text && joined->text_utf8 != *text)
        return "the symbols join into the right bytes, but zxing-cpp reads them as other characters";
    return {};
}

}  // namespace gridlet::cli
