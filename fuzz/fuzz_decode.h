// zxing-cpp as the oracle of the fuzz targets: a sample of the symbols they
// make is drawn and read back, and must hold exactly what was encoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What zxing-cpp read from a symbol: its payload bytes (without an ECI
// header; numeric and alphanumeric data as their characters, Kanji as the
// Shift JIS bytes) and its level letter.
struct FuzzReading {
    bool found = false;
    std::string bytes;
    std::string level;
    std::string text;  // zxing-cpp's reading of the bytes as text, in UTF-8
};

// The packed bitmap of a `width`-wide symbol (rows not padded, most
// significant bit first, 1 = dark) drawn inside a light quiet zone of four
// modules and read with zxing-cpp, at one pixel per module and, should that
// fail, at three.
FuzzReading fuzz_read_symbol(const unsigned char* bitmap, int width);

// Whether the input `data` is one of the one in `every` that are decoded:
// chosen by a hash of its bytes, so that replaying an input does what the
// run did with it.
bool fuzz_decode_sampled(const std::uint8_t* data, std::size_t size, unsigned every);

// Counts one reading that matched; the count is printed as "decoded round
// trips: N, all equal" when the process ends normally (a mismatch aborts).
void fuzz_count_round_trip();
