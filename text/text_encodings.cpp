#include "text_encodings.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

#include "qr_encode.h"

namespace gridlet {
namespace {

// One iconv conversion of a whole buffer; nullopt when a character has no
// form in the target set or the input is cut short.
std::optional<std::string> convert(const char* to, const char* from, std::string_view in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    // Shift JIS is never longer than the UTF-8 it came from, and UTF-8 is at
    // most 3/2 as long as Shift JIS; the loop grows the buffer when needed.
    out.resize(in.size() * 2 + 16);
    char* in_ptr = const_cast<char*>(in.data());  // iconv's signature; it does not write the input
    std::size_t in_left = in.size();
    std::size_t done = 0;
    bool ok = true;
    while (in_left > 0) {
        char* out_ptr = out.data() + done;
        std::size_t out_left = out.size() - done;
        const std::size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
        done = out.size() - out_left;
        if (result != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        ok = false;  // EILSEQ: no such character; EINVAL: cut short
        break;
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(done);
    return out;
}

// The pairs that the common Shift JIS tables map to different characters
// (0x815C U+2015/U+2014, 0x8160 U+301C/U+FF5E, 0x8161 U+2016/U+2225,
// 0x817C U+2212/U+FF0D, 0x8191 U+00A2/U+FFE0, 0x8192 U+00A3/U+FFE1,
// 0x81CA U+00AC/U+FFE2): a reader may show either.
bool is_disputed_pair(unsigned char first, unsigned char second) {
    if (first != 0x81) return false;
    switch (second) {
        case 0x5C: case 0x60: case 0x61: case 0x7C: case 0x91: case 0x92: case 0xCA: return true;
        default: return false;
    }
}

}  // namespace

Utf8Char decode_utf8(std::string_view bytes, std::size_t at) {
    const std::size_t size = bytes.size();
    const unsigned char lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) return {lead, 1, Utf8Problem::none};
    if (lead < 0xC0) return {0, 0, Utf8Problem::stray_continuation};
    if (lead < 0xC2) return {0, 0, Utf8Problem::overlong};
    if (lead > 0xF4) return {0, 0, Utf8Problem::invalid_byte};
    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code = lead & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= size || !is_utf8_continuation(static_cast<unsigned char>(bytes[at + k])))
            return {0, 0, Utf8Problem::truncated};
        code = code << 6 | (static_cast<unsigned char>(bytes[at + k]) & 0x3F);
    }
    // The second byte's range decides the three remaining faults.
    const unsigned char second = static_cast<unsigned char>(bytes[at + 1]);
    if (lead == 0xE0 && second < 0xA0) return {0, 0, Utf8Problem::overlong};
    if (lead == 0xF0 && second < 0x90) return {0, 0, Utf8Problem::overlong};
    if (lead == 0xED && second > 0x9F) return {0, 0, Utf8Problem::surrogate};
    if (lead == 0xF4 && second > 0x8F) return {0, 0, Utf8Problem::beyond_unicode};
    return {code, length, Utf8Problem::none};
}

Utf8Fault find_utf8_fault(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Char c = decode_utf8(bytes, i);
        if (c.length == 0) return {c.problem, i};
        i += c.length;
    }
    return {};
}

std::string describe_utf8_fault(const Utf8Fault& fault, std::string_view bytes) {
    const char* what = "is not valid UTF-8";
    switch (fault.problem) {
        case Utf8Problem::none: return {};
        case Utf8Problem::stray_continuation: what = "is a continuation byte without a lead byte"; break;
        case Utf8Problem::invalid_byte: what = "never occurs in UTF-8"; break;
        case Utf8Problem::truncated: what = "begins a sequence that is cut short"; break;
        case Utf8Problem::overlong: what = "begins an overlong sequence"; break;
        case Utf8Problem::surrogate: what = "begins a UTF-16 surrogate, which UTF-8 must not hold"; break;
        case Utf8Problem::beyond_unicode: what = "begins a character beyond U+10FFFF"; break;
    }
    const unsigned value = fault.offset < bytes.size() ? static_cast<unsigned char>(bytes[fault.offset]) : 0u;
    char sentence[160];
    std::snprintf(sentence, sizeof sentence, "The text is not valid UTF-8: byte %zu (0x%02X) %s.",
                  fault.offset, value, what);
    return sentence;
}

std::string invalid_utf8_message(std::string_view bytes, std::size_t offset) {
    const unsigned byte = offset < bytes.size() ? static_cast<unsigned char>(bytes[offset]) : 0u;
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    return "the input is not valid UTF-8 at byte offset " + std::to_string(offset) + " (" + hex + ")";
}

std::string ascii_upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

bool is_ascii(std::string_view bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::optional<std::string> to_shift_jis(std::string_view utf8) {
    std::optional<std::string> shift_jis = convert("SHIFT_JIS", "UTF-8", utf8);
    if (!shift_jis) return std::nullopt;
    // A form that reads back as other characters is no form of this text.
    const std::optional<std::string> back = convert("UTF-8", "SHIFT_JIS", *shift_jis);
    if (!back || *back != utf8) return std::nullopt;
    return shift_jis;
}

bool is_faithful_kanji_text(std::string_view shift_jis) {
    if (shift_jis.empty() || shift_jis.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < shift_jis.size(); i += 2) {
        const unsigned char first = static_cast<unsigned char>(shift_jis[i]);
        const unsigned char second = static_cast<unsigned char>(shift_jis[i + 1]);
        if (!qr_is_kanji_pair(first, second) || is_disputed_pair(first, second)) return false;
    }
    return true;
}

}  // namespace gridlet
