// The packed bitmap in which the encoder hands over a finished symbol, and
// its bit order, written down here once for every reader and writer of it.
//
// A w x w grid of modules as bits, row by row from the top, each row from
// the left, rows not padded to whole bytes: module (x, y) is bit number
// n = y x w + x, which is bit 7 - (n mod 8) of byte n / 8 (the most
// significant bit first); 1 is a dark module. It takes w x w / 8 bytes,
// rounded up: 56 for width 21, 3917 for width 177.
//
// Header only and free of dependencies, so that the tests' renderer reads
// the encoder's bitmaps by the same rule.
#pragma once

#include <cstddef>

namespace gridlet {

// Bit number of module (x, y) in a grid `width` modules wide.
constexpr std::size_t packed_bit_number(int width, int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

// Bit number `n` of `packed`.
constexpr bool packed_bit(const unsigned char* packed, std::size_t n) {
    return ((packed[n / 8] >> (7 - n % 8)) & 1) != 0;
}

// Sets bit number `n` of `packed`.
constexpr void set_packed_bit(unsigned char* packed, std::size_t n) {
    packed[n / 8] = static_cast<unsigned char>(packed[n / 8] | (0x80u >> (n % 8)));
}

// Bytes of a packed grid of `bits` bits.
constexpr std::size_t packed_bytes(std::size_t bits) { return (bits + 7) / 8; }

}  // namespace gridlet
