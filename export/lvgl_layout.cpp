#include "lvgl_layout.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "c_text.h"

namespace gridlet {
namespace {

// Finds lvgl.h whether the build adds its folder or the folder above it to
// the include path, as LVGL's own image files do.
const char include_lvgl[] =
    "#ifdef __has_include\n"
    "#if __has_include(\"lvgl.h\")\n"
    "#ifndef LV_LVGL_H_INCLUDE_SIMPLE\n"
    "#define LV_LVGL_H_INCLUDE_SIMPLE\n"
    "#endif\n"
    "#endif\n"
    "#endif\n"
    "#if defined(LV_LVGL_H_INCLUDE_SIMPLE)\n"
    "#include \"lvgl.h\"\n"
    "#else\n"
    "#include \"lvgl/lvgl.h\"\n"
    "#endif\n";

// Where the descriptor's C++ form begins.
const char cxx_branch[] =
    "#else\n"
    "/* C++ before C++20 has no designated initializers: a function fills in the fields */\n";

// What differs between the two versions' descriptors.
struct Version {
    const char* title;
    const char* descriptor_type;
    const char* set_source;
    const char* declare;
};

const Version& version_of(LvglVersion version) {
    static const Version v9{"LVGL 9", "lv_image_dsc_t", "lv_image_set_src", "LV_IMAGE_DECLARE"};
    static const Version v8{"LVGL 8", "lv_img_dsc_t", "lv_img_set_src", "LV_IMG_DECLARE"};
    return version == LvglVersion::v9 ? v9 : v8;
}

// The palette's entries as LVGL keeps a 32-bit colour (blue, green, red,
// alpha), up to four a line.
void append_palette(std::string& out, const std::vector<std::uint8_t>& data, int entries) {
    for (int entry = 0; entry < entries; ++entry) {
        const std::uint8_t* colour = data.data() + 4 * entry;
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "0x%02x, 0x%02x, 0x%02x, 0x%02x", colour[0], colour[1], colour[2],
                      colour[3]);
        out += std::string(entry % 4 == 0 ? "   " : "") + buffer +
               (entry + 1 == entries || entry % 4 == 3 ? ",\n" : ", ");
    }
}

std::string hex_byte(unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%02x", value & 0xffu);
    return buffer;
}

std::string hex_word(unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%04X", value & 0xffffu);
    return buffer;
}

std::string bytes_of(int count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// The comment's lines on the pixels: the format, what a pixel holds, and
// how LVGL must be set up to show it.
std::string format_comment(const Raster& raster, const Colours& colours, LvglFormat format, LvglVersion version) {
    const LvglFormatFacts& facts = lvgl_format_facts(format);
    const int stride = lvgl_stride(format, raster.width);
    const std::string rows = std::to_string(raster.height) + " rows of " + bytes_of(stride);
    std::string out = std::string(" * ") + version_of(version).title + " image, " + lvgl_format_name(format, version);
    const std::string ink = rgb_hex(colours.ink), paper = rgb_hex(colours.paper);
    switch (format) {
        case LvglFormat::i1:
            return out + ": a palette of two colours of 4 bytes each\n * (blue, green, red, alpha), index 0 " + paper +
                   " and index 1 " + ink + ",\n * then " + rows + ", most significant bit leftmost\n";
        case LvglFormat::i2:
        case LvglFormat::i4:
            return out + ": a palette of " + std::to_string(facts.palette_entries) +
                   " colours of 4 bytes each\n * (blue, green, red, alpha): index 0 " + paper + ", index 1 " + ink +
                   ", the others " + paper + ";\n * then " + rows + ", " + std::to_string(8 / facts.bits) +
                   " pixels a byte, the leftmost in the top bits\n";
        case LvglFormat::l8:
            return out + ": one byte a pixel, its grey: ink " + hex_byte(lvgl_grey(colours.ink)) + " (for " + ink +
                   "), paper " + hex_byte(lvgl_grey(colours.paper)) + " (for " + paper +
                   "),\n * the greys of the same luminance; " + rows + "\n";
        case LvglFormat::a8:
            return out + ": one byte a pixel, its opacity: ink 0xff, paper 0x00\n"
                         " * (transparent); LVGL draws it in the image's recolour colour, black unless\n"
                         " * the style sets image recolour, over what is behind it, which must be light\n"
                         " * (the quiet zone is that background); " +
                   rows + "\n";
        case LvglFormat::rgb565:
            out += ": two bytes a pixel, RGB565, low byte first:\n * ink " + hex_word(rgb565(colours.ink)) + " (" +
                   ink + "), paper " + hex_word(rgb565(colours.paper)) + " (" + paper + "); " + rows + "\n";
            if (version == LvglVersion::v8)
                out += " * LVGL 8's true colour is the build's own pixel: this one needs LV_COLOR_DEPTH 16\n"
                       " * and LV_COLOR_16_SWAP 0 in lv_conf.h, and stops the build otherwise\n";
            return out;
        case LvglFormat::rgb888:
            return out + ": three bytes a pixel, blue, green, red:\n * ink " + ink + ", paper " + paper + "; " +
                   rows + "\n";
        case LvglFormat::argb8888:
            out += ": four bytes a pixel, blue, green, red, alpha\n * (0xff, opaque): ink " + ink + ", paper " +
                   paper + "; " + rows + "\n";
            if (version == LvglVersion::v8)
                out += " * LVGL 8's true colour is the build's own pixel: this one needs LV_COLOR_DEPTH 32\n"
                       " * in lv_conf.h, and stops the build otherwise\n";
            return out;
    }
    return out;
}

// For LVGL 8's true colour, which is only right in a build of that depth.
std::string colour_depth_guard(LvglFormat format, const char* id) {
    const LvglFormatFacts& facts = lvgl_format_facts(format);
    if (facts.v8_colour_depth == 0) return {};
    const std::string depth = std::to_string(facts.v8_colour_depth);
    std::string condition = "LV_COLOR_DEPTH != " + depth;
    if (facts.v8_colour_depth == 16) condition += " || LV_COLOR_16_SWAP != 0";
    return "#if " + condition + "\n#error \"" + id + ": the pixels are " + lvgl_format_name(format, LvglVersion::v8) +
           " for LV_COLOR_DEPTH " + depth + (facts.v8_colour_depth == 16 ? " without LV_COLOR_16_SWAP" : "") +
           "; set lv_conf.h so or write another --format\"\n#endif\n";
}

}  // namespace

std::string lvgl_text(const Raster& raster, const Symbol& symbol, const LayoutOptions& options,
                      LvglVersion lvgl_version) {
    const Version& version = version_of(lvgl_version);
    const LvglFormat format = options.lvgl_format;
    const std::string id(options.name);
    const int stride = lvgl_stride(format, raster.width);
    const std::vector<std::uint8_t> data = lvgl_image_data(raster, options.colours, format);
    const std::size_t data_size = data.size();
    const char* colour_format = lvgl_format_name(format, lvgl_version);

    std::string out = facts_comment(raster, symbol, options);
    out += format_comment(raster, options.colours, format, lvgl_version);
    out += std::string(" * Show it with ") + version.set_source + "(image, &" + id + "); other files declare it with " +
           version.declare + "(" + id + ")\n";
    if (options.storage.progmem)
        out += " * PROGMEM: on an AVR the array is in flash; LVGL reads image data as ordinary memory,\n"
               " * so this suits targets where PROGMEM is defined empty or flash is mapped\n";
    if (options.storage.linkage == Linkage::declaration)
        out += " * The declaration, for a header; the source file written without --declaration defines it\n";
    out += " */\n";
    out += include_lvgl;
    if (lvgl_version == LvglVersion::v8) out += colour_depth_guard(format, id.c_str());

    if (options.storage.linkage == Linkage::declaration) {
        out += c_linkage_begin();
        out += std::string("extern const ") + version.descriptor_type + " " + id + ";\n";
        out += c_linkage_end();
        return out;
    }

    out += progmem_preamble(options.storage);
    out += "#ifndef LV_ATTRIBUTE_MEM_ALIGN\n#define LV_ATTRIBUTE_MEM_ALIGN\n#endif\n";
    out += "#ifndef LV_ATTRIBUTE_LARGE_CONST\n#define LV_ATTRIBUTE_LARGE_CONST\n#endif\n\n";

    // The pixel array is this file's own; the descriptor is what other files use.
    Storage map_storage = options.storage;
    map_storage.linkage = Linkage::header;
    out += array_opening(map_storage, "uint8_t", id + "_map", data_size,
                         "LV_ATTRIBUTE_MEM_ALIGN LV_ATTRIBUTE_LARGE_CONST");
    const int palette = lvgl_palette_bytes(format);
    append_palette(out, data, palette / 4);
    append_hex_values(out, std::vector<std::uint8_t>(data.begin() + palette, data.end()));
    out += "\n";

    // The fields, by name: designated initializers for C; C++ before C++20
    // has none, so there the descriptor is filled in by a function, which
    // needs no knowledge of the order of LVGL's bit-fields (it differs
    // between little- and big-endian builds).
    std::vector<std::pair<std::string, std::string>> fields;
    if (lvgl_version == LvglVersion::v9)
        fields = {{"header.magic", "LV_IMAGE_HEADER_MAGIC"},
                  {"header.cf", colour_format},
                  {"header.flags", "0"},
                  {"header.w", std::to_string(raster.width)},
                  {"header.h", std::to_string(raster.height)},
                  {"header.stride", std::to_string(stride)}};
    else
        fields = {{"header.cf", colour_format},
                  {"header.always_zero", "0"},
                  {"header.reserved", "0"},
                  {"header.w", std::to_string(raster.width)},
                  {"header.h", std::to_string(raster.height)}};
    fields.push_back({"data_size", std::to_string(data_size)});
    fields.push_back({"data", id + "_map"});

    const std::string type = version.descriptor_type;
    out += "#ifndef __cplusplus\n";
    out += "const " + type + " " + id + " = {\n";
    for (const auto& [field, value] : fields) out += "    ." + field + " = " + value + ",\n";
    out += "};\n";
    out += cxx_branch;
    out += "extern const " + type + " " + id + ";\n";
    out += "static " + type + " " + id + "_descriptor() {\n";
    out += "    " + type + " image = " + type + "();\n";
    for (const auto& [field, value] : fields) out += "    image." + field + " = " + value + ";\n";
    out += "    return image;\n";
    out += "}\n";
    out += "const " + type + " " + id + " = " + id + "_descriptor();\n";
    out += "#endif\n";
    return out;
}

std::optional<Raster> read_lvgl(std::string_view text, LvglVersion version) {
    // The C initializer is read; the C++ form after it says the same.
    text = text.substr(0, text.find(cxx_branch));
    const CScanner scanner(text);
    if (!scanner.has(version_of(version).descriptor_type)) return std::nullopt;
    std::optional<LvglFormat> format;
    for (const LvglFormat each : {LvglFormat::i1, LvglFormat::i2, LvglFormat::i4, LvglFormat::l8, LvglFormat::a8,
                                  LvglFormat::rgb565, LvglFormat::rgb888, LvglFormat::argb8888}) {
        const char* name = lvgl_format_name(each, version);
        if (name != nullptr && scanner.has(std::string(".header.cf = ") + name + ",")) format = each;
    }
    if (!format) return std::nullopt;
    const auto width = scanner.number_after(".header.w = ");
    const auto height = scanner.number_after(".header.h = ");
    if (!width || !height || !sane_size(*width, *height)) return std::nullopt;
    long stride = lvgl_stride(*format, static_cast<int>(*width));
    if (version == LvglVersion::v9) {
        const auto given = scanner.number_after(".header.stride = ");
        if (!given || *given < stride || *given > 4 * max_read_side) return std::nullopt;
        stride = *given;
    }
    const auto values = scanner.values();
    const auto data_size = scanner.number_after(".data_size = ");
    if (!values) return std::nullopt;
    if (data_size && *data_size != static_cast<long>(values->size())) return std::nullopt;
    return lvgl_read_image_data(values->data(), values->size(), *format, static_cast<int>(*width),
                                static_cast<int>(*height), static_cast<int>(stride));
}

}  // namespace gridlet
