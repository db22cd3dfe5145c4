// The finished symbol as one value: what a caller of the text module gets
// back, and what the layouts, the command-line tool and the window read.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "packed_bitmap.h"
#include "qr_encode.h"
#include "text_input.h"

namespace gridlet {

// Error correction levels, in the order of the encoder's level index.
inline constexpr int level_l = QR_LEVEL_L;
inline constexpr int level_m = QR_LEVEL_M;
inline constexpr int level_q = QR_LEVEL_Q;
inline constexpr int level_h = QR_LEVEL_H;

inline constexpr int min_version = QR_MIN_VERSION;
inline constexpr int max_version = QR_MAX_VERSION;

// The version of a symbol `width` modules across: 1 for 21, 40 for 177.
constexpr int version_of_width(int width) { return (width - 17) / 4; }

// No symbol holds more data bytes than this.
inline constexpr std::size_t max_input_bytes = QR_MAX_INPUT_BYTES;

// The letter of a level index ("L", "M", "Q", "H"), "?" for any other value.
const char* level_name(int level);

// The level index of a letter, in either case ("m" is M); nullopt for
// anything but one of the four letters.
std::optional<int> level_from_name(std::string_view name);

// One segment of a symbol's data: its mode (QR_SEGMENT_*) and the characters
// it holds as its count indicator counts them (digits, alphanumeric
// characters, bytes, or Kanji characters of two bytes each).
struct Segment {
    int mode = QR_SEGMENT_BYTE;
    int characters = 0;
};

// The name of a segment mode: "numeric", "alphanumeric", "byte", "kanji";
// "?" for any other value.
const char* segment_mode_name(int mode);

struct Symbol {
    // Modules per side, 21 to 177; -1 when nothing was encoded.
    int width = -1;
    int version = 0;  // 1 to 40, 0 when nothing was encoded
    int level = QR_LEVEL_M;
    int mask = -1;    // mask pattern 0 to 7, -1 when nothing was encoded

    // The bytes that were encoded, and in which form (input.form): plain
    // bytes, UTF-8 behind an ECI 26 header, or Shift JIS in Kanji mode.
    EncoderInput input;

    // The segments of the data in their order, as the encoder chose them;
    // empty when nothing was encoded.
    std::vector<Segment> segments;

    // The modules, packed as packed_bitmap.h describes; bytes beyond the
    // symbol's are 0, and all are 0 when nothing was encoded.
    std::array<unsigned char, QR_BITMAP_BYTES> bitmap{};

    bool ok() const { return width > 0; }

    // True for a dark module; (x, y) with 0 <= x, y < width.
    bool module(int x, int y) const { return packed_bit(bitmap.data(), packed_bit_number(width, x, y)); }

    // Bytes of the bitmap that the symbol takes: width x width bits rounded
    // up to whole bytes (56 for width 21). A failed encoding's width of -1
    // gives 1, which is what the window reports for it.
    int bitmap_size() const { return static_cast<int>(packed_bytes(static_cast<std::size_t>(width * width))); }
};

// The symbol of `input` at `level` and `version` (0: the smallest that
// holds it), as encode_input makes it; width -1 when it fits no symbol.
// Calls the encoder, so it is no more re-entrant than the encoder.
Symbol encode_symbol(const EncoderInput& input, int level, int version);

// A symbol that holds nothing, at `level`: width -1, for text that could
// not be prepared.
Symbol no_symbol(int level);

}  // namespace gridlet
