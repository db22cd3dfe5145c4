// The character-set work behind prepare_text: UTF-8 validation and the
// Shift JIS form of a text, kept apart from the encoder so that it can be
// checked on its own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace gridlet {

enum class Utf8Problem {
    none,
    stray_continuation,  // a byte 0x80-0xBF where a character should begin
    invalid_byte,        // 0xF5-0xFF: never part of UTF-8
    truncated,           // a lead byte without all of its continuation bytes
    overlong,            // a longer form than the character needs (0xC0, 0xC1, E0 80-9F, F0 80-8F)
    surrogate,           // U+D800-U+DFFF (ED A0-BF), which UTF-8 must not carry
    beyond_unicode,      // above U+10FFFF (F4 90-BF)
};

struct Utf8Fault {
    Utf8Problem problem = Utf8Problem::none;
    std::size_t offset = 0;  // first byte of the ill-formed sequence
};

// One character of UTF-8: its code point and length in bytes, or length 0
// and the problem when the bytes there are no well-formed character.
struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 0;
    Utf8Problem problem = Utf8Problem::none;
};

// The character that begins at byte `at` of `bytes` (at < bytes.size()),
// by RFC 3629: the one UTF-8 decoder of the system.
Utf8Char decode_utf8(std::string_view bytes, std::size_t at);

// True for a byte 0x80-0xBF, which continues a character and begins none.
constexpr bool is_utf8_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The first ill-formed sequence of `bytes` (RFC 3629), or problem none.
// The offset is that of the sequence's first byte: for a truncated sequence
// it is the lead byte that lacks its continuation bytes.
Utf8Fault find_utf8_fault(std::string_view bytes);

// One sentence for the user about `fault`, naming the offset and the byte.
std::string describe_utf8_fault(const Utf8Fault& fault, std::string_view bytes);

// The short form of the same, as gridlet-cli reports refused input: "the
// input is not valid UTF-8 at byte offset 3 (0xC3)".
std::string invalid_utf8_message(std::string_view bytes, std::size_t offset);

// `text` with the ASCII letters a-z in upper case, every other byte kept.
std::string ascii_upper(std::string_view text);

bool is_ascii(std::string_view bytes);

// The text in Shift JIS (JIS X 0208 as the Shift JIS table maps it, which is
// how readers decode Kanji mode), or nullopt when some character has no
// Shift JIS form or the bytes do not convert back to exactly `utf8`.
// `utf8` must be valid UTF-8.
std::optional<std::string> to_shift_jis(std::string_view utf8);

// True when every character of `shift_jis` is a double-byte pair that the
// encoder's Kanji test takes, so the whole text forms one Kanji segment and
// no byte of it is left to a reader's guess of the character set; and none
// of the pairs is one that Shift JIS tables disagree on (wave dash, double
// vertical line, minus sign, cent, pound, not sign, horizontal bar), which
// readers would turn into different characters.
bool is_faithful_kanji_text(std::string_view shift_jis);

}  // namespace gridlet
