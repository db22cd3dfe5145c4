// The text module on any bytes: prepare_text at every level, with and
// without the ECI header, either refuses the bytes as invalid UTF-8 at an
// offset inside them or yields input that encode_input turns into a symbol
// (or -1), in one of its three forms; prepare_raw keeps the bytes. A sample
// of the symbols is read back with zxing-cpp (see check_reading).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_decode.h"
#include "qr_encode.h"
#include "text_encodings.h"
#include "text_input.h"

#ifndef GRIDLET_FUZZ_DECODE_EVERY
#define GRIDLET_FUZZ_DECODE_EVERY 50
#endif

namespace {

// A code point in UTF-8, the shortest form: the inverse of decoding.
std::string utf8_of(char32_t code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// The offset of the first ill-formed sequence, or size when the bytes are
// well-formed UTF-8, by the text module's decoder. Every character it
// accepts must be a Unicode scalar value whose shortest form is the very
// bytes it was decoded from, so that an overlong form, a surrogate or a
// code point past U+10FFFF that slipped through would show here.
std::size_t first_utf8_fault(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const gridlet::Utf8Char c = gridlet::decode_utf8(bytes, i);
        if (c.length == 0) {
            FUZZ_CHECK(c.problem != gridlet::Utf8Problem::none);
            return i;
        }
        FUZZ_CHECK(c.problem == gridlet::Utf8Problem::none);
        FUZZ_CHECK(c.code <= 0x10FFFF && !(c.code >= 0xD800 && c.code <= 0xDFFF));
        FUZZ_CHECK(utf8_of(c.code) == bytes.substr(i, c.length));
        i += c.length;
    }
    return bytes.size();
}

int measure(const gridlet::EncoderInput& input, int level) {
    if (input.bytes.empty() || input.bytes.size() > QR_MAX_INPUT_BYTES) return -1;
    return qr_measure(level, 0, input.bytes.data(), static_cast<int>(input.bytes.size()),
                      input.no_kanji ? 1 : 0, input.eci);
}

// A sample of the symbols (one input in GRIDLET_FUZZ_DECODE_EVERY, at the
// compared level) read back with zxing-cpp: the bytes and the level must
// come back exactly, and, where the symbol says how to read them (UTF-8
// behind its ECI header, or ASCII), the text as typed.
void check_reading(const unsigned char* bitmap, int width, const gridlet::EncoderInput& input, int level,
                   std::string_view typed) {
    const FuzzReading reading = fuzz_read_symbol(bitmap, width);
    FUZZ_CHECK(reading.found);
    FUZZ_CHECK(reading.bytes == input.bytes);
    FUZZ_CHECK(reading.level == std::string(1, "LMQH"[level]));
    if (input.eci == QR_ECI_UTF8 || gridlet::is_ascii(input.bytes)) FUZZ_CHECK(reading.text == typed);
    fuzz_count_round_trip();
}

// encode_input for `input`: a width or -1 as the version search predicts,
// with the bitmap all 0 on -1. With `compare_direct` also the encoder called
// directly on an exactly sized copy of the bytes, which must give the same
// bitmap (done at one level only: the encodings dominate the run time), and
// with `decode` the symbol read back as check_reading does.
int check_encoding(const gridlet::EncoderInput& input, int level, bool compare_direct, bool decode = false,
                   std::string_view typed = {}) {
    std::unique_ptr<unsigned char[]> bitmap(new unsigned char[QR_BITMAP_BYTES]);
    std::memset(bitmap.get(), 0xA5, QR_BITMAP_BYTES);
    const int width = gridlet::encode_input(input, level, 0, bitmap.get());
    FUZZ_CHECK(fuzz_is_width(width));
    FUZZ_CHECK(width == measure(input, level));
    if (width == -1) {
        FUZZ_CHECK(fuzz_all_zero(bitmap.get(), QR_BITMAP_BYTES));
        return width;
    }
    if (!compare_direct) return width;
    const std::size_t size = input.bytes.size();
    std::unique_ptr<char[]> bytes(new char[size]);
    std::memcpy(bytes.get(), input.bytes.data(), size);
    std::unique_ptr<unsigned char[]> direct(new unsigned char[QR_BITMAP_BYTES]);
    FUZZ_CHECK(qr_encode_with_options(level, 0, bytes.get(), static_cast<int>(size),
                                      input.no_kanji ? 1 : 0, input.eci, direct.get()) == width);
    FUZZ_CHECK(std::memcmp(bitmap.get(), direct.get(), QR_BITMAP_BYTES) == 0);
    if (decode) check_reading(bitmap.get(), width, input, level, typed);
    return width;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exactly sized copy, so that a read past the text is caught.
    std::unique_ptr<char[]> copy(new char[size + 1]);
    if (size > 0) std::memcpy(copy.get(), data, size);
    const std::string_view text(copy.get(), size);
    const std::size_t fault = first_utf8_fault(text);
    const bool ascii = gridlet::is_ascii(text);

    const gridlet::EncoderInput raw = gridlet::prepare_raw(text);
    FUZZ_CHECK(raw.bytes == text && !raw.no_kanji && raw.eci == QR_ECI_NONE);

    // The level at which encodings are also compared bit for bit.
    const int compared_level = static_cast<int>(size % 4);
    const bool decode = fuzz_decode_sampled(data, size, GRIDLET_FUZZ_DECODE_EVERY);
    const int raw_width = check_encoding(raw, compared_level, true, decode, text);
    if (raw_width > 0) {
        // prepare_text leaves the last symbol's mask alone.
        const int mask = qr_last_mask();
        (void)gridlet::prepare_text(text, compared_level, true);
        FUZZ_CHECK(qr_last_mask() == mask);
    }

    for (int level = QR_LEVEL_L; level <= QR_LEVEL_H; ++level) {
        for (const bool allow_eci : {true, false}) {
            const gridlet::TextConversion conversion = gridlet::prepare_text(text, level, allow_eci);
            FUZZ_CHECK(conversion.ok == (fault == size));
            if (!conversion.ok) {
                FUZZ_CHECK(conversion.error_offset == fault);
                FUZZ_CHECK(conversion.error_offset < size);
                FUZZ_CHECK(!conversion.error.empty());
                continue;
            }
            const gridlet::EncoderInput& input = conversion.input;
            if (ascii) {
                FUZZ_CHECK(input.bytes == text && !input.no_kanji && input.eci == QR_ECI_NONE);
            } else if (input.bytes == text) {
                // The UTF-8 form: out of Kanji mode, behind the header when allowed.
                FUZZ_CHECK(input.no_kanji);
                FUZZ_CHECK(input.eci == (allow_eci ? QR_ECI_UTF8 : QR_ECI_NONE));
            } else {
                // The Shift JIS form: Kanji pairs only, and a symbol that beats UTF-8.
                FUZZ_CHECK(!input.no_kanji && input.eci == QR_ECI_NONE);
                FUZZ_CHECK(!input.bytes.empty() && input.bytes.size() % 2 == 0);
                for (std::size_t i = 0; i < input.bytes.size(); i += 2)
                    FUZZ_CHECK(qr_is_kanji_pair(static_cast<unsigned char>(input.bytes[i]),
                                                static_cast<unsigned char>(input.bytes[i + 1])) == 1);
                gridlet::EncoderInput as_utf8;
                as_utf8.bytes.assign(text);
                as_utf8.no_kanji = true;
                as_utf8.eci = allow_eci ? QR_ECI_UTF8 : QR_ECI_NONE;
                const int shift_jis_width = measure(input, level);
                const int utf8_width = measure(as_utf8, level);
                FUZZ_CHECK(shift_jis_width > 0);
                FUZZ_CHECK(utf8_width == -1 || shift_jis_width < utf8_width ||
                           (!allow_eci && shift_jis_width == utf8_width));
            }
            // ASCII input is the raw input, checked above.
            if (!ascii)
                check_encoding(input, level, level == compared_level, decode && level == compared_level && allow_eci,
                               text);
        }
    }
    return 0;
}
