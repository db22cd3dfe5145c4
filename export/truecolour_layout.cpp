#include "truecolour_layout.h"

#include <cstdio>
#include <vector>

#include "c_text.h"
#include "pixel_packing.h"
#include "text_encodings.h"

namespace gridlet {
namespace {

struct Form {
    const char* what;   // as the comment names the values
    int bytes;          // a pixel
    const char* order;  // of a value's bits or bytes
};

Form form_of(TrueColour form) {
    switch (form) {
        case TrueColour::rgb332: return {"RGB332 values", 1, "RRRGGGBB, red in the top three bits"};
        case TrueColour::rgb888: return {"RGB888 pixels", 3, "three bytes each: red, green, blue"};
        case TrueColour::argb8888:
            return {"ARGB8888 values", 4, "uint32_t 0xAARRGGBB, alpha 0xFF; in a little-endian memory\n"
                                          " * the bytes blue, green, red, alpha"};
    }
    return {};
}

std::uint8_t rgb332(Rgb colour) {
    return static_cast<std::uint8_t>((colour.red & 0xe0) | ((colour.green >> 5) << 2) | (colour.blue >> 6));
}

Rgb from_rgb332(unsigned value) {
    const unsigned red = value >> 5, green = (value >> 2) & 7, blue = value & 3;
    return {static_cast<std::uint8_t>(red * 255 / 7), static_cast<std::uint8_t>(green * 255 / 7),
            static_cast<std::uint8_t>(blue * 255 / 3)};
}

std::uint32_t argb8888(Rgb colour) {
    return 0xff000000u | (std::uint32_t{colour.red} << 16) | (std::uint32_t{colour.green} << 8) | colour.blue;
}

// The colour a display shows for `colour` in this form.
Rgb as_shown(Rgb colour, TrueColour form) { return form == TrueColour::rgb332 ? from_rgb332(rgb332(colour)) : colour; }

// The value of a colour as the comment writes it.
std::string value_text(Rgb colour, TrueColour form) {
    char buffer[24];
    switch (form) {
        case TrueColour::rgb332: std::snprintf(buffer, sizeof buffer, "0x%02X", static_cast<unsigned>(rgb332(colour))); break;
        case TrueColour::rgb888:
            std::snprintf(buffer, sizeof buffer, "0x%02X, 0x%02X, 0x%02X", colour.red, colour.green, colour.blue);
            break;
        case TrueColour::argb8888:
            std::snprintf(buffer, sizeof buffer, "0x%08lX", static_cast<unsigned long>(argb8888(colour)));
            break;
    }
    return buffer;
}

// The bytes of one pixel in memory (argb8888 little-endian).
void append_pixel(std::vector<std::uint8_t>& bytes, Rgb colour, TrueColour form) {
    switch (form) {
        case TrueColour::rgb332: bytes.push_back(rgb332(colour)); return;
        case TrueColour::rgb888: bytes.insert(bytes.end(), {colour.red, colour.green, colour.blue}); return;
        case TrueColour::argb8888: bytes.insert(bytes.end(), {colour.blue, colour.green, colour.red, 0xff}); return;
    }
}

std::vector<std::uint8_t> pixel_bytes(const Raster& raster, const LayoutOptions& options, TrueColour form) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(raster.set.size() * static_cast<std::size_t>(form_of(form).bytes));
    for (const std::uint8_t ink : raster.set)
        append_pixel(bytes, ink ? options.colours.ink : options.colours.paper, form);
    return bytes;
}

// RGB332 keeps three bits of red and green and two of blue: a pair that
// passes in full colour may not pass as it shows.
std::string shown_contrast_problem(const Colours& colours, TrueColour form) {
    const Colours shown{as_shown(colours.ink, form), as_shown(colours.paper, form)};
    if (shown.ink == colours.ink && shown.paper == colours.paper) return {};
    const std::string problem = contrast_problem(shown);
    if (problem.empty()) return {};
    return "in RGB332 --fg " + rgb_hex(colours.ink) + " and --bg " + rgb_hex(colours.paper) + " show as " +
           rgb_hex(shown.ink) + " and " + rgb_hex(shown.paper) + ", and " + problem;
}

// The picture from the bytes of `count` pixels.
Raster shown_from_bytes(const std::uint8_t* bytes, int width, int height, TrueColour form) {
    const int step = form_of(form).bytes;
    std::vector<double> lightness(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < lightness.size(); ++i) {
        const std::uint8_t* pixel = bytes + i * static_cast<std::size_t>(step);
        Rgb colour;
        switch (form) {
            case TrueColour::rgb332: colour = from_rgb332(pixel[0]); break;
            case TrueColour::rgb888: colour = {pixel[0], pixel[1], pixel[2]}; break;
            case TrueColour::argb8888: colour = {pixel[2], pixel[1], pixel[0]}; break;
        }
        lightness[i] = relative_luminance(colour);
    }
    return darker_half(lightness, width, height);
}

std::string marker(TrueColour form) { return std::string(" ") + form_of(form).what + ", "; }

}  // namespace

std::string truecolour_data(const Raster& raster, const LayoutOptions& options, TrueColour form, std::string& error) {
    error = shown_contrast_problem(options.colours, form);
    if (!error.empty()) return {};
    const std::vector<std::uint8_t> bytes = pixel_bytes(raster, options, form);
    return std::string(bytes.begin(), bytes.end());
}

std::string truecolour_text(const Raster& raster, const Symbol& symbol, const LayoutOptions& options,
                            TrueColour form, std::string& error) {
    error = shown_contrast_problem(options.colours, form);
    if (!error.empty()) return {};
    const Form facts = form_of(form);
    const std::size_t count = static_cast<std::size_t>(raster.width) * raster.height;
    const std::string name(options.name);
    const std::string macro = ascii_upper(options.name);
    std::string out = facts_comment(raster, symbol, options, "an ink pixel");
    out += " * " + std::to_string(count) + marker(form) + "one a pixel, rows from the top: " + facts.order +
           "\n * ink " + value_text(options.colours.ink, form) + " (" + rgb_hex(options.colours.ink) + "), paper " +
           value_text(options.colours.paper, form) + " (" + rgb_hex(options.colours.paper) + ")\n";
    const std::string macros = "#define " + macro + "_WIDTH " + std::to_string(raster.width) + "\n" + "#define " +
                               macro + "_HEIGHT " + std::to_string(raster.height) + "\n";
    if (form != TrueColour::argb8888)
        return out + c_array_part(options, "memcpy_P copies it into a frame buffer", macros, name,
                                  pixel_bytes(raster, options, form));
    out += storage_comment(options.storage, "pgm_read_dword", "memcpy_P copies it into a frame buffer");
    out += " */\n";
    out += include_guard_open(options.storage, macro);
    out += "#include <stdint.h>\n";
    out += progmem_preamble(options.storage);
    out += macros;
    if (options.storage.linkage == Linkage::declaration)
        return out + c_linkage_begin() + array_opening(options.storage, "uint32_t", name, count) + c_linkage_end() +
               include_guard_close(options.storage);
    out += array_opening(options.storage, "uint32_t", name, count);
    std::vector<std::uint32_t> values(count);
    for (std::size_t i = 0; i < count; ++i) values[i] = argb8888(raster.set[i] ? options.colours.ink : options.colours.paper);
    append_hex_longs(out, values);
    return out + include_guard_close(options.storage);
}

std::optional<Raster> read_truecolour(std::string_view text, TrueColour form) {
    const CScanner scanner(text);
    const std::string_view comment = text.substr(0, text.size() - scanner.text.size());
    if (comment.find(marker(form)) == std::string_view::npos) return std::nullopt;
    const auto width = scanner.define_ending("_WIDTH");
    const auto height = scanner.define_ending("_HEIGHT");
    if (!width || !height || !sane_size(*width, *height)) return std::nullopt;
    const int w = static_cast<int>(*width), h = static_cast<int>(*height);
    std::vector<std::uint8_t> bytes;
    if (form == TrueColour::argb8888) {
        const auto values = scanner.longs();
        if (!values) return std::nullopt;
        for (const std::uint32_t value : *values)
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                       static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
    } else {
        auto values = scanner.values();
        if (!values) return std::nullopt;
        bytes = std::move(*values);
    }
    return read_truecolour_data(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), w, h,
                                form);
}

std::optional<Raster> read_truecolour_data(std::string_view bytes, int width, int height, TrueColour form) {
    if (!sane_size(width, height) ||
        bytes.size() != static_cast<std::size_t>(width) * height * static_cast<std::size_t>(form_of(form).bytes))
        return std::nullopt;
    return shown_from_bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), width, height, form);
}

}  // namespace gridlet
