// Helpers shared by the text module's tests.
#pragma once

#include <string>
#include <string_view>

namespace gridlet::text_test {

// Lower-case hexadecimal of `bytes`, for naming a failing input.
inline std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// `piece` `count` times over, for long texts of one character.
inline std::string repeat(std::string_view piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

}  // namespace gridlet::text_test
