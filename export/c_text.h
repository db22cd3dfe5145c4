// Pieces that every C layout writes and reads in the same way: the comment
// on top and the user's text in it, the array in its storage form, the hex
// values, padded rows, and the scanner that reads them back. Shared by the
// writers in export/ only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layouts.h"

namespace gridlet {

// `text` made safe for a C block comment, in double quotes: printable ASCII
// stays, except that a '*' beside a '/' is written \x2a so that nothing can
// open or close a comment; '\' and '"' are escaped; control characters and
// bytes of invalid UTF-8 become \xNN, other characters \uNNNN or \UNNNNNNNN;
// a hex digit right after \xNN follows a "" so that it stays a character.
// Longer than `limit` characters of output, the text is cut at a character
// and "..." follows the closing quote.
std::string c_comment_text(std::string_view text, std::size_t limit = 60);

// The two comment lines every commented layout begins with, without the
// closing " */": `symbol`'s version, level and mask, `options`' text,
// scale, quiet zone and inversion ("`ink` is a dark module"), and the size
// of `raster`.
std::string facts_comment(const Raster& raster, const Symbol& symbol, const LayoutOptions& options,
                          std::string_view ink = "a 1 bit");

// The end of a C layout behind its comment's own lines: the storage lines
// and the comment's close, the include guard, the PROGMEM preamble, the
// macros, and the array in its storage form (only declared, for a
// declaration). `plain_line` is the array's opening in the default form
// when it is not "static const": the standard X BitMap, which keeps its
// form without a guard.
std::string c_array_part(const LayoutOptions& options, std::string_view library_note, const std::string& macros,
                         const std::string& array, const std::vector<std::uint8_t>& bytes,
                         std::string_view plain_line = {});

// Values as X11 writes bitmaps: twelve a line, three blanks in, ", " between,
// "};" behind the last value.
void append_hex_values(std::string& out, const std::vector<std::uint8_t>& bytes);

// 16-bit values the same way, eight a line ("0x0000").
void append_hex_words(std::string& out, const std::vector<std::uint16_t>& words);

// 32-bit values the same way, six a line ("0xff000000").
void append_hex_longs(std::string& out, const std::vector<std::uint32_t>& values);

// The rows padded to `row_bytes` whole bytes: each byte's first pixel in its
// most significant bit when `msb_left`, else in its least significant bit.
std::vector<std::uint8_t> padded_rows(const Raster& raster, int row_bytes, bool msb_left);

// The rows read back from such bytes.
Raster raster_from_padded_rows(const std::uint8_t* bytes, int width, int height, int row_bytes, bool msb_left);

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
    // 0x hex: bytes, 16-bit words or 32-bit values.
    std::optional<std::vector<std::uint8_t>> values() const;
    std::optional<std::vector<std::uint16_t>> words() const;
    std::optional<std::vector<std::uint32_t>> longs() const;
};

// Padded rows as c-rows and xbm write them, their size in the macros whose
// names end in `width_suffix` and `height_suffix`; nullopt when the text is
// not in that form.
std::optional<Raster> read_padded_rows(std::string_view text, std::string_view width_suffix,
                                       std::string_view height_suffix, bool msb_left);

}  // namespace gridlet
