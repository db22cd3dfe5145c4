#include "symbol.h"

#include "text_encodings.h"

namespace gridlet {

const char* level_name(int level) {
    static const char* const names[] = {"L", "M", "Q", "H"};
    return level >= QR_LEVEL_L && level <= QR_LEVEL_H ? names[level] : "?";
}

std::optional<int> level_from_name(std::string_view name) {
    if (name.size() != 1) return std::nullopt;
    const std::string letter = ascii_upper(name);
    for (int level = QR_LEVEL_L; level <= QR_LEVEL_H; ++level)
        if (letter == level_name(level)) return level;
    return std::nullopt;
}

const char* segment_mode_name(int mode) {
    static const char* const names[] = {"numeric", "alphanumeric", "byte", "kanji"};
    return mode >= QR_SEGMENT_NUMERIC && mode <= QR_SEGMENT_KANJI ? names[mode] : "?";
}

Symbol encode_symbol(const EncoderInput& input, int level, int version) {
    Symbol symbol;
    symbol.level = level;
    symbol.input = input;
    symbol.width = encode_input(input, level, version, symbol.bitmap.data());
    if (symbol.ok()) {
        symbol.version = version_of_width(symbol.width);
        symbol.mask = qr_last_mask();
        const int count = qr_last_segments(nullptr, nullptr, 0);
        std::vector<int> modes(static_cast<std::size_t>(count)), lengths(static_cast<std::size_t>(count));
        qr_last_segments(modes.data(), lengths.data(), count);
        for (int i = 0; i < count; ++i)
            symbol.segments.push_back({modes[i], modes[i] == QR_SEGMENT_KANJI ? lengths[i] / 2 : lengths[i]});
    }
    return symbol;
}

Symbol no_symbol(int level) {
    Symbol symbol;
    symbol.level = level;
    return symbol;
}

}  // namespace gridlet
