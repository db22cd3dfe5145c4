#include "text_input.h"

#include <climits>
#include <cstring>
#include <optional>

#include "text_encodings.h"

namespace gridlet {

TextConversion prepare_text(std::string_view utf8, int level, bool allow_eci, bool smallest) {
    TextConversion conversion;
    const Utf8Fault fault = find_utf8_fault(utf8);
    if (fault.problem != Utf8Problem::none) {
        conversion.error = describe_utf8_fault(fault, utf8);
        conversion.error_offset = fault.offset;
        return conversion;
    }
    conversion.ok = true;
    conversion.input.smallest = smallest;
    if (is_ascii(utf8)) {
        conversion.input.bytes.assign(utf8);
        return conversion;
    }

    EncoderInput as_utf8;
    as_utf8.bytes.assign(utf8);
    as_utf8.no_kanji = true;
    as_utf8.eci = allow_eci ? QR_ECI_UTF8 : QR_ECI_NONE;
    as_utf8.form = TextForm::utf8;
    as_utf8.smallest = smallest;

    std::optional<std::string> shift_jis;
    if (utf8.size() <= QR_MAX_INPUT_BYTES * 2) {  // longer never fits, in either form
        shift_jis = to_shift_jis(utf8);
        if (shift_jis && !is_faithful_kanji_text(*shift_jis)) shift_jis.reset();
    }
    if (shift_jis) {
        EncoderInput as_shift_jis;
        as_shift_jis.bytes = std::move(*shift_jis);
        as_shift_jis.form = TextForm::shift_jis;
        as_shift_jis.smallest = smallest;
        // The choice between the two forms needs no symbol built.
        const int shift_jis_width = measure_input(as_shift_jis, level, 0);
        const int utf8_width = measure_input(as_utf8, level, 0);
        const bool smaller = shift_jis_width > 0 &&
                             (utf8_width < 0 || shift_jis_width < utf8_width ||
                              (!allow_eci && shift_jis_width == utf8_width));
        if (smaller) {
            conversion.input = std::move(as_shift_jis);
            return conversion;
        }
    }
    conversion.input = std::move(as_utf8);
    return conversion;
}

EncoderInput prepare_raw(std::string_view bytes, bool smallest) {
    EncoderInput input;
    input.bytes.assign(bytes);
    input.smallest = smallest;
    return input;
}

int encode_input(const EncoderInput& input, int level, int version, unsigned char* bitmap) {
    // The encoder reads a length of 0 as "zero-terminated", and no symbol
    // holds more than QR_MAX_INPUT_BYTES: answer both here.
    static_assert(QR_MAX_INPUT_BYTES <= INT_MAX);
    if (input.bytes.empty() || input.bytes.size() > QR_MAX_INPUT_BYTES) {
        if (bitmap != nullptr) std::memset(bitmap, 0, QR_BITMAP_BYTES);
        return -1;
    }
    const int length = static_cast<int>(input.bytes.size());
    if (input.part_count > 0)
        return qr_encode_part(level, version, input.bytes.data(), length, input.no_kanji ? 1 : 0, input.eci,
                              input.smallest ? 1 : 0, input.part_index, input.part_count, input.parity, bitmap);
    const auto encode = input.smallest ? qr_encode_smallest : qr_encode_with_options;
    return encode(level, version, input.bytes.data(), length, input.no_kanji ? 1 : 0, input.eci, bitmap);
}

int measure_input(const EncoderInput& input, int level, int version) {
    if (input.bytes.empty() || input.bytes.size() > QR_MAX_INPUT_BYTES) return -1;
    const int length = static_cast<int>(input.bytes.size());
    if (input.part_count > 0)
        return qr_measure_part(level, version, input.bytes.data(), length, input.no_kanji ? 1 : 0, input.eci,
                               input.smallest ? 1 : 0);
    const auto measure = input.smallest ? qr_measure_smallest : qr_measure;
    return measure(level, version, input.bytes.data(), length, input.no_kanji ? 1 : 0, input.eci);
}

}  // namespace gridlet
