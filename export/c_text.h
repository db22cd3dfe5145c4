// Pieces that every C layout writes and reads in the same way: the comment
// on top, the hex values, padded rows, and the scanner that reads them back.
// Shared by the writers in export/ only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layouts.h"

namespace gridlet {

// The two comment lines every commented layout begins with, without the
// closing " */": `symbol`'s version, level and mask, `options`' text,
// scale, quiet zone and inversion ("`ink` is a dark module"), and the size
// of `raster`.
std::string facts_comment(const Raster& raster, const Symbol& symbol, const LayoutOptions& options,
                          std::string_view ink = "a 1 bit");

// Values as X11 writes bitmaps: twelve a line, three blanks in, ", " between,
// "};" behind the last value.
void append_hex_values(std::string& out, const std::vector<std::uint8_t>& bytes);

// 16-bit values the same way, eight a line ("0x0000").
void append_hex_words(std::string& out, const std::vector<std::uint16_t>& words);

// The rows padded to `row_bytes` whole bytes: each byte's first pixel in its
// most significant bit when `msb_left`, else in its least significant bit.
std::vector<std::uint8_t> padded_rows(const Raster& raster, int row_bytes, bool msb_left);

// The rows read back from such bytes.
Raster raster_from_padded_rows(const std::uint8_t* bytes, int width, int height, int row_bytes, bool msb_left);

// A raster of `width` x `height` with nothing set, and whether such a size
// is one that a reader accepts.
Raster blank_raster(long width, long height);
bool sane_size(long width, long height);

// A small scanner over the texts we write. The comment in front, which
// quotes the user's text, is skipped: that text may hold "#define" or "{".
struct CScanner {
    std::string_view text;

    explicit CScanner(std::string_view whole);

    // The number after "#define <something ending in suffix> ".
    std::optional<long> define_ending(std::string_view suffix) const;

    // The number after `key` (such as ".header.w = "), up to a ',' or blank.
    std::optional<long> number_after(std::string_view key) const;

    // Whether `word` stands in the text after the comment.
    bool has(std::string_view word) const { return text.find(word) != std::string_view::npos; }

    // The values between the first "{" and the "}" after it, in decimal or
    // 0x hex: bytes, or 16-bit words.
    std::optional<std::vector<std::uint8_t>> values() const;
    std::optional<std::vector<std::uint16_t>> words() const;
};

}  // namespace gridlet
