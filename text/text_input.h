// Typed text to encoder input: the bytes and encoder options under which a
// symbol reads back, on real decoders, as the very characters that were typed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "qr_encode.h"

namespace gridlet {

// How the bytes of a symbol stand for its text.
enum class TextForm {
    bytes,      // the bytes as given, in the encoder's own modes (ASCII text, --raw input)
    utf8,       // UTF-8 out of Kanji mode, behind an ECI 26 header unless eci is QR_ECI_NONE
    shift_jis,  // Shift JIS, every character in Kanji mode
};

// What goes to qr_encode_with_options for one text.
struct EncoderInput {
    std::string bytes;       // the data bytes, exactly as encoded
    bool no_kanji = false;   // keep byte pairs out of Kanji mode
    int eci = QR_ECI_NONE;   // ECI designator written first, or QR_ECI_NONE
    TextForm form = TextForm::bytes;
    // The encoder's smallest segmentation (qr_encode_smallest) in place of
    // its fixed one (qr_encode_with_options, the window's): the same bytes,
    // never a larger symbol, but other modules.
    bool smallest = false;
    // Structured append (structured_append.h): these bytes are symbol
    // part_index (from 0) of part_count (2 to 16) that together hold one
    // text, and `parity` the XOR of all of that text's bytes; part_count 0
    // for a symbol that holds its text alone.
    int part_index = 0;
    int part_count = 0;
    int parity = 0;
};

struct TextConversion {
    bool ok = false;
    EncoderInput input;           // valid when ok
    std::string error;            // one sentence when !ok, e.g. invalid UTF-8
    std::size_t error_offset = 0; // byte offset of the fault when !ok
};

// UTF-8 text at `level`, in one of three forms:
//
// - ASCII (empty text included) goes unchanged with no options, so the
//   encoder's own results hold for it.
// - Text whose every character has a double-byte Shift JIS form may go as
//   Shift JIS with no options, so that it forms a single Kanji segment, which
//   every reader decodes as Shift JIS. It is taken only when all of these
//   hold: the conversion reads back as exactly the same text; every character
//   is a double-byte pair that the encoder's Kanji test takes (no ASCII byte,
//   in particular no 0x5C or 0x7E that Shift JIS readers show as a yen sign
//   and an overline, and no half-width katakana, all of which would be left
//   to byte mode and to the reader's guess of the character set); no pair is
//   one that Shift JIS tables map to different characters (wave dash,
//   double vertical line, minus sign, cent, pound, not sign, horizontal bar);
//   and its symbol at `level` is smaller than that of the UTF-8 form. On equal
//   widths the UTF-8 form with its ECI header wins, being the more widely
//   read; without the header (allow_eci false) Shift JIS wins, since UTF-8
//   bytes without it are misread by some readers while Kanji mode is not.
//   Deciding takes two version searches (qr_measure), no symbol built, and
//   none for other texts.
// - Any other text goes as its UTF-8 bytes out of Kanji mode (no_kanji) behind
//   an ECI 26 (UTF-8) header; with `allow_eci` false without the header.
//
// Nothing is stripped or normalised: a byte order mark at the start stays
// (it is part of the text and is encoded, as U+FEFF), CR LF stays CR LF, and
// U+0000 is encoded as the byte 0x00.
//
// Invalid UTF-8 (a stray continuation byte, 0xC0, 0xC1 or 0xF5-0xFF, a
// sequence cut short, an overlong form, a surrogate, a code point above
// U+10FFFF) is refused: ok false, one sentence in `error`, and in
// `error_offset` the offset of the first byte of the first ill-formed
// sequence.
//
// With `smallest` the input asks for the encoder's smallest segmentation
// (EncoderInput::smallest), and the two forms are compared by their sizes
// under it.
//
// Uses the encoder's version search, so it is no more re-entrant than the
// encoder; it leaves what qr_last_mask reports alone.
TextConversion prepare_text(std::string_view utf8, int level, bool allow_eci = true, bool smallest = false);

// Bytes given to the encoder exactly as they are, with its automatic modes
// (every pair that passes its Kanji test may go into Kanji mode), and with
// its smallest segmentation when `smallest`.
EncoderInput prepare_raw(std::string_view bytes, bool smallest = false);

// qr_encode_with_options (qr_encode_smallest when input.smallest, and
// qr_encode_part for a part of a sequence) for `input`, its length passed
// explicitly so that
// 0x00 bytes are encoded; returns the width or -1 like qr_encode. Empty bytes
// and more bytes than QR_MAX_INPUT_BYTES give -1 without calling the encoder
// (the bitmap, when not null, is cleared as the encoder would clear it).
int encode_input(const EncoderInput& input, int level, int version, unsigned char* bitmap);

// The width that encode_input would return, by the encoder's version search
// alone (qr_measure, qr_measure_smallest or qr_measure_part): no symbol
// built, no bitmap written.
int measure_input(const EncoderInput& input, int level, int version);

}  // namespace gridlet
