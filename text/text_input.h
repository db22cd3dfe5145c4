// Typed text to encoder input: the bytes and encoder options under which a
// symbol reads back, on real decoders, as the very characters that were typed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "qr_encode.h"

namespace gridlet {

// What goes to qr_encode_with_options for one text.
struct EncoderInput {
    std::string bytes;       // the data bytes, exactly as encoded
    bool no_kanji = false;   // keep byte pairs out of Kanji mode
    int eci = QR_ECI_NONE;   // ECI designator written first, or QR_ECI_NONE
};

struct TextConversion {
    bool ok = false;
    EncoderInput input;           // valid when ok
    std::string error;            // one sentence when !ok, e.g. invalid UTF-8
    std::size_t error_offset = 0; // byte offset of the fault when !ok
};

// UTF-8 text at `level`: ASCII goes unchanged (so the encoder's own results
// hold); text that converts to Shift JIS may go as Shift JIS when that gives
// the smaller symbol; any other text goes as UTF-8 bytes out of Kanji mode
// behind an ECI 26 header, unless `allow_eci` is false. Invalid UTF-8 is
// refused with the offset of the first bad byte.
TextConversion prepare_text(std::string_view utf8, int level, bool allow_eci = true);

// Bytes given to the encoder exactly as they are, with its automatic modes.
EncoderInput prepare_raw(std::string_view bytes);

// qr_encode_with_options for `input`; returns the width or -1 like qr_encode.
int encode_input(const EncoderInput& input, int level, int version, unsigned char* bitmap);

}  // namespace gridlet
