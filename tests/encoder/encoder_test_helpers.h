// Helpers shared by the encoder's tests: hex fixtures and names, random
// bytes, and the mask conditions written out plainly as an independent
// reference.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace encoder_test {

// Bytes from hexadecimal digits; blanks between them are ignored.
inline std::vector<uint8_t> hex_bytes(const std::string &text) {
    std::vector<uint8_t> bytes;
    std::string digits;
    for (char c : text) {
        if (c != ' ') {
            digits += c;
        }
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back((uint8_t)std::stoi(digits.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// Lower-case hexadecimal of `count` bytes, for comparing whole buffers and
// naming a failing input.
inline std::string hex_text(const uint8_t *bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < count; i++) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

inline std::string hex_text(const std::string &bytes) {
    return hex_text(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

// `count` bytes from `random`, one draw each, for codewords and data blocks.
inline std::vector<uint8_t> random_bytes(std::mt19937 &random, size_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint8_t &byte : bytes) {
        byte = (uint8_t)random();
    }
    return bytes;
}

// 1 when mask pattern `mask` inverts the module in row i, column j.
inline int mask_condition(int mask, int i, int j) {
    switch (mask) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return (i / 2 + j / 3) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default: return ((i * j) % 3 + (i + j) % 2) % 2 == 0;
    }
}

}  // namespace encoder_test
