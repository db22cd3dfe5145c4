#include "c_text.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "text_encodings.h"

namespace gridlet {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// `values` as hex numbers of `digits` digits, `per_line` a line, three
// blanks in, ", " between, "};" behind the last. Written in place: a
// formatted print per value cost more than encoding the symbol. A value
// takes at most digits + 6 characters ("   0xff," at a line's start),
// "};\n" 3 more.
template <int digits, std::size_t per_line, typename Value>
void append_hex(std::string& out, const std::vector<Value>& values) {
    const std::size_t start = out.size();
    out.resize(start + values.size() * (digits + 6) + 3);
    char* at = out.data() + start;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i % per_line == 0) {
            *at++ = ' ';
            *at++ = ' ';
        }
        *at++ = ' ';
        *at++ = '0';
        *at++ = 'x';
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) *at++ = kHexDigits[(values[i] >> shift) & 0xf];
        if (i + 1 != values.size()) {
            *at++ = ',';
            if (i % per_line == per_line - 1) *at++ = '\n';
        }
    }
    *at++ = '}';
    *at++ = ';';
    *at++ = '\n';
    out.resize(static_cast<std::size_t>(at - out.data()));
}

}  // namespace

std::string c_comment_text(std::string_view text, std::size_t limit) {
    std::string out = "\"";
    std::size_t shown = 0;
    bool after_hex_escape = false;
    for (std::size_t at = 0; at < text.size();) {
        std::string piece;
        const unsigned char c = static_cast<unsigned char>(text[at]);
        std::size_t length = 1;
        if (c == '*' && ((at > 0 && text[at - 1] == '/') || (at + 1 < text.size() && text[at + 1] == '/'))) {
            piece = "\\x2a";
        } else if (c == '\\' || c == '"') {
            piece = std::string("\\") + static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            piece = std::string(1, static_cast<char>(c));
        } else if (c == '\n') {
            piece = "\\n";
        } else {
            const Utf8Char decoded = c >= 0x80 ? decode_utf8(text, at) : Utf8Char{};
            char buffer[16];
            if (decoded.length > 0) {
                length = decoded.length;
                std::snprintf(buffer, sizeof buffer, decoded.code < 0x10000 ? "\\u%04X" : "\\U%08X",
                              static_cast<unsigned>(decoded.code));
            } else {
                std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
            }
            piece = buffer;
        }
        // A hex escape takes every hex digit behind it: close the string and
        // open the next one, as C would be written.
        if (after_hex_escape && std::isxdigit(static_cast<unsigned char>(piece[0]))) piece = "\"\"" + piece;
        after_hex_escape = piece.size() >= 4 && piece.compare(piece.size() - 4, 2, "\\x") == 0;
        if (shown + piece.size() > limit) {
            out += "\"...";
            return out;
        }
        out += piece;
        shown += piece.size();
        at += length;
    }
    out += "\"";
    return out;
}

std::string facts_comment(const Raster& raster, const Symbol& symbol, const LayoutOptions& options,
                          std::string_view ink) {
    const std::string_view text = options.text;
    std::string out = "/* QR Code version " + std::to_string(symbol.version) + ", level " +
                      level_name(symbol.level) + ", mask " + std::to_string(symbol.mask) + "; text (" +
                      std::to_string(text.size()) + (text.size() == 1 ? " byte): " : " bytes): ") +
                      c_comment_text(text) + "\n * " + std::to_string(raster.width) + " x " +
                      std::to_string(raster.height) + " pixels" +
                      (options.orientation.swaps_sides() && raster.width != raster.height
                           ? " as written, " + std::to_string(raster.height) + " x " + std::to_string(raster.width) +
                                 " as seen"
                           : std::string()) +
                      ": ";
    const std::string modules = std::to_string(symbol.width) + " modules at " + std::to_string(options.scale) +
                                (options.scale == 1 ? " pixel" : " pixels");
    std::string ink_is = "; " + std::string(ink) + " is a " + (options.invert ? "light" : "dark") + " module\n";
    const std::string turned = orientation_words(options.orientation);
    if (!turned.empty()) ink_is = ";\n * written " + turned + " (the display's scan undoes it)" + ink_is;
    const std::optional<gridlet_placement> placement =
        options.frame_width > 0 ? output_placement(symbol.width, options) : std::nullopt;
    if (placement) {
        return out + "a whole frame, the symbol's " + modules + " " + placement_words(options.align) +
               " from pixel (" + std::to_string(placement->left) + ", " + std::to_string(placement->top) +
               "),\n * a quiet zone of at least " + std::to_string(placement->quiet_zone) +
               " modules and the rest of the frame light" + ink_is;
    }
    return out + modules + ", quiet zone " + std::to_string(options.margin) + ink_is;
}

std::string c_array_part(const LayoutOptions& options, std::string_view library_note, const std::string& macros,
                         const std::string& array, const std::vector<std::uint8_t>& bytes,
                         std::string_view plain_line) {
    const Storage& storage = options.storage;
    const bool plain = storage.is_default() && !plain_line.empty();
    std::string out = storage_comment(storage, "pgm_read_byte", library_note) + " */\n";
    if (!plain) out += include_guard_open(storage, ascii_upper(options.name));
    out += progmem_preamble(storage);
    out += macros;
    if (storage.linkage == Linkage::declaration)
        return out + c_linkage_begin() + array_opening(storage, "unsigned char", array, bytes.size()) +
               c_linkage_end() + include_guard_close(storage);
    out += plain ? std::string(plain_line) : array_opening(storage, "unsigned char", array, bytes.size());
    append_hex_values(out, bytes);
    if (!plain) out += include_guard_close(storage);
    return out;
}

void append_hex_values(std::string& out, const std::vector<std::uint8_t>& bytes) {
    append_hex<2, 12>(out, bytes);
}

void append_hex_words(std::string& out, const std::vector<std::uint16_t>& words) { append_hex<4, 8>(out, words); }

void append_hex_longs(std::string& out, const std::vector<std::uint32_t>& values) { append_hex<8, 6>(out, values); }

std::vector<std::uint8_t> padded_rows(const Raster& raster, int row_bytes, bool msb_left) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(row_bytes) * raster.height, 0);
    for (int y = 0; y < raster.height; ++y)
        for (int x = 0; x < raster.width; ++x)
            if (raster.at(x, y))
                bytes[static_cast<std::size_t>(y) * row_bytes + x / 8] |=
                    static_cast<std::uint8_t>(1 << (msb_left ? 7 - x % 8 : x % 8));
    return bytes;
}

Raster raster_from_padded_rows(const std::uint8_t* bytes, int width, int height, int row_bytes, bool msb_left) {
    Raster raster = blank_raster(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t byte = bytes[static_cast<std::size_t>(y) * row_bytes + x / 8];
            raster.set[static_cast<std::size_t>(y) * width + x] = (byte >> (msb_left ? 7 - x % 8 : x % 8)) & 1;
        }
    return raster;
}

CScanner::CScanner(std::string_view whole) : text(whole) {
    if (text.substr(0, 2) == "/*") {
        const std::size_t end = text.find("*/");
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
    }
}

std::optional<long> CScanner::define_ending(std::string_view suffix) const {
    std::size_t at = 0;
    while ((at = text.find("#define ", at)) != std::string_view::npos) {
        if (at > 0 && text[at - 1] != '\n') {
            ++at;
            continue;
        }
        at += 8;
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
        const std::string_view macro = text.substr(at, end - at);
        if (macro.size() >= suffix.size() && macro.substr(macro.size() - suffix.size()) == suffix) {
            if (end + 1 > text.size()) return std::nullopt;  // no blank after the name
            long value = 0;
            const char* first = text.data() + end + 1;
            const char* last = text.data() + text.size();
            auto [ptr, ec] = std::from_chars(first, last, value);
            if (ec != std::errc() || ptr == first) return std::nullopt;
            return value;
        }
    }
    return std::nullopt;
}

std::optional<long> CScanner::number_after(std::string_view key) const {
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    const char* first = text.data() + at + key.size();
    const char* last = text.data() + text.size();
    long value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr == first || (ptr != last && *ptr != ',' && *ptr != '\n' && *ptr != ' '))
        return std::nullopt;
    return value;
}

namespace {

// The values between the first "{" and the "}" after it, each at most `max_value`.
template <typename Value>
std::optional<std::vector<Value>> scan_values(std::string_view text, unsigned max_value) {
    const std::size_t open = text.find('{');
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = text.find('}', open);
    if (close == std::string_view::npos) return std::nullopt;
    std::vector<Value> values;
    std::size_t at = open + 1;
    while (at < close) {
        while (at < close && (text[at] == ' ' || text[at] == '\n' || text[at] == ',')) ++at;
        if (at >= close) break;
        int base = 10;
        if (text.substr(at, 2) == "0x") {
            base = 16;
            at += 2;
        }
        unsigned value = 0;
        auto [ptr, ec] = std::from_chars(text.data() + at, text.data() + close, value, base);
        if (ec != std::errc() || ptr == text.data() + at || value > max_value) return std::nullopt;
        values.push_back(static_cast<Value>(value));
        at = static_cast<std::size_t>(ptr - text.data());
        if (at < close && text[at] != ',' && text[at] != ' ' && text[at] != '\n') return std::nullopt;
    }
    return values;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> CScanner::values() const { return scan_values<std::uint8_t>(text, 0xff); }

std::optional<std::vector<std::uint16_t>> CScanner::words() const { return scan_values<std::uint16_t>(text, 0xffff); }

std::optional<std::vector<std::uint32_t>> CScanner::longs() const {
    return scan_values<std::uint32_t>(text, 0xffffffffu);
}

std::optional<Raster> read_padded_rows(std::string_view text, std::string_view width_suffix,
                                       std::string_view height_suffix, bool msb_left) {
    const CScanner scanner(text);
    const auto width = scanner.define_ending(width_suffix);
    const auto height = scanner.define_ending(height_suffix);
    const auto bytes = scanner.values();
    if (!width || !height || !bytes || !sane_size(*width, *height)) return std::nullopt;
    const long row_bytes = (*width + 7) / 8;
    if (static_cast<long>(bytes->size()) != row_bytes * *height) return std::nullopt;
    return raster_from_padded_rows(bytes->data(), static_cast<int>(*width), static_cast<int>(*height),
                                   static_cast<int>(row_bytes), msb_left);
}

}  // namespace gridlet
