#include "lvgl_bin_layout.h"

#include <array>
#include <cstdint>

namespace gridlet {
namespace {

constexpr std::array<LvglFormat, 8> all_formats = {LvglFormat::i1, LvglFormat::i2,     LvglFormat::i4,
                                                   LvglFormat::l8, LvglFormat::a8,     LvglFormat::rgb565,
                                                   LvglFormat::rgb888, LvglFormat::argb8888};

// The format whose code `version` writes as `code`.
std::optional<LvglFormat> format_of_code(unsigned code, LvglVersion version) {
    for (const LvglFormat format : all_formats) {
        const LvglFormatFacts& facts = lvgl_format_facts(format);
        if (version == LvglVersion::v9 && facts.v9_code == static_cast<int>(code)) return format;
        if (version == LvglVersion::v8 && facts.v8_name != nullptr && facts.v8_code == static_cast<int>(code))
            return format;
    }
    return std::nullopt;
}

void append_u16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

unsigned u16_at(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

}  // namespace

std::string lvgl_bin_bytes(const Raster& raster, const LayoutOptions& options, LvglVersion version) {
    const LvglFormat format = options.lvgl_format;
    const LvglFormatFacts& facts = lvgl_format_facts(format);
    std::string out;
    if (version == LvglVersion::v9) {
        out += static_cast<char>(lvgl9_header_magic);
        out += static_cast<char>(facts.v9_code);
        append_u16(out, 0);  // flags: none (not premultiplied, not compressed)
        append_u16(out, static_cast<unsigned>(raster.width));
        append_u16(out, static_cast<unsigned>(raster.height));
        append_u16(out, static_cast<unsigned>(lvgl_stride(format, raster.width)));
        append_u16(out, 0);  // reserved
    } else {
        const std::uint32_t word = static_cast<std::uint32_t>(facts.v8_code & 0x1f) |
                                   static_cast<std::uint32_t>(raster.width & 0x7ff) << 10 |
                                   static_cast<std::uint32_t>(raster.height & 0x7ff) << 21;
        for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((word >> shift) & 0xff);
    }
    const std::vector<std::uint8_t> data = lvgl_image_data(raster, options.colours, format);
    out.append(data.begin(), data.end());
    return out;
}

std::optional<Raster> read_lvgl_bin(std::string_view bytes, LvglVersion version) {
    unsigned code = 0, width = 0, height = 0, stride = 0;
    std::size_t header = 0;
    if (version == LvglVersion::v9) {
        header = lvgl9_header_bytes;
        if (bytes.size() < header || static_cast<unsigned char>(bytes[0]) != lvgl9_header_magic) return std::nullopt;
        code = static_cast<unsigned char>(bytes[1]);
        // Flags that change what the data means (compression, say) are not ours.
        if (u16_at(bytes, 2) != 0) return std::nullopt;
        width = u16_at(bytes, 4);
        height = u16_at(bytes, 6);
        stride = u16_at(bytes, 8);
    } else {
        header = lvgl8_header_bytes;
        if (bytes.size() < header) return std::nullopt;
        std::uint32_t word = 0;
        for (int i = 3; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(bytes[i]);
        code = word & 0x1f;
        if (((word >> 5) & 0x7) != 0) return std::nullopt;  // always_zero
        width = (word >> 10) & 0x7ff;
        height = (word >> 21) & 0x7ff;
    }
    const std::optional<LvglFormat> format = format_of_code(code, version);
    if (!format || !sane_size(width, height)) return std::nullopt;
    if (version == LvglVersion::v8) stride = static_cast<unsigned>(lvgl_stride(*format, static_cast<int>(width)));
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + header;
    return lvgl_read_image_data(data, bytes.size() - header, *format, static_cast<int>(width),
                                static_cast<int>(height), static_cast<int>(stride));
}

}  // namespace gridlet
