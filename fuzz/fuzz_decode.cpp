#include "fuzz_decode.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "packed_bitmap.h"

namespace {

constexpr int quiet_zone = 4;

FuzzReading read_at(const unsigned char* bitmap, int width, int scale) {
    const int side = (width + 2 * quiet_zone) * scale;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side, 255);
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x) {
            if (!gridlet::packed_bit(bitmap, gridlet::packed_bit_number(width, x, y))) continue;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    pixels[static_cast<std::size_t>((y + quiet_zone) * scale + dy) * side +
                           (x + quiet_zone) * scale + dx] = 0;
        }
    const ZXing::ImageView view(pixels.data(), side, side, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setIsPure(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    FuzzReading reading;
    if (!result.isValid()) return reading;
    reading.found = true;
    reading.bytes.assign(result.bytes().begin(), result.bytes().end());
    reading.level = result.ecLevel();
    reading.text = result.text();
    return reading;
}

unsigned long round_trips = 0;

void report_round_trips() { std::fprintf(stderr, "decoded round trips: %lu, all equal\n", round_trips); }

// Registered before the first input, so that a run that decoded nothing
// says so too.
const bool reported_at_exit = std::atexit(report_round_trips) == 0;

}  // namespace

FuzzReading fuzz_read_symbol(const unsigned char* bitmap, int width) {
    FuzzReading reading = read_at(bitmap, width, 1);
    if (!reading.found) reading = read_at(bitmap, width, 3);
    return reading;
}

bool fuzz_decode_sampled(const std::uint8_t* data, std::size_t size, unsigned every) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    return every <= 1 || hash % every == 0;
}

void fuzz_count_round_trip() {
    (void)reported_at_exit;
    ++round_trips;
}
