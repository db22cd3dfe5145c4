// Test support: draw a symbol as a grey image and read it back with real
// decoders, so that a test can check that what we encode is what scans.
//
// What the two fields of Decoded hold, per decoder (checked with symbols that
// hold zero bytes, bytes above 0x7F, Kanji and an ECI header):
//
//   decode_zbar   bytes:     a scan with ZBAR_CFG_BINARY, in which zbar hands
//                            back the stored bytes without text conversion;
//                            the length is zbar's symbol data length, so zero
//                            bytes stay. Byte and Kanji segments give their
//                            bytes as stored (Kanji as Shift JIS), numeric and
//                            alphanumeric segments their characters; an ECI
//                            header is not included.
//                 text_utf8: a second scan without ZBAR_CFG_BINARY: zbar's own
//                            conversion to UTF-8 (by the ECI designator when
//                            there is one; Kanji from Shift JIS; byte data
//                            guessed, e.g. 0xFF read as ISO 8859-1 "ÿ").
//   decode_zxing  bytes:     Result::bytes(): the same payload bytes, ECI
//                            header not included, Kanji as Shift JIS.
//                 text_utf8: Result::text() with UTF-8 strings: zxing-cpp's
//                            reading of those bytes by ECI, Kanji from
//                            Shift JIS, byte data by its guess of the
//                            character set.
//
// So `bytes` is exact with both decoders; `text_utf8` is exact wherever the
// symbol says how to read it (an ECI, Kanji, numeric or alphanumeric data) and
// a guess for plain byte data.
//
// Scale: zbar reads every version at 2 pixels per module and misses all at 1;
// it is about ten times slower on version 30-40 images at 3 and more.
// zxing-cpp 1.4 reads every version at 1, 3 and 4 but misses version 40 at
// exactly 2. Both correct errors, so a symbol that reads back is not proof
// that every module is right: compare bitmaps for that.
//
// Both decoders are asked for QR symbols only; nullopt means that no QR symbol
// was found (or that it failed to decode).
#ifndef GRIDLET_TESTS_SUPPORT_DECODE_H
#define GRIDLET_TESTS_SUPPORT_DECODE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gridlet::test {

// 8-bit grey image, row-major, 0 = black, 255 = white.
struct GrayImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// Whether `pixels` holds exactly width x height values, at least one; the
// decoders refuse any other image rather than read past it.
inline bool well_formed(const GrayImage& image) {
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() == static_cast<size_t>(image.width) * image.height;
}

// A packed bitmap (as the text module's packed_bitmap.h lays it out) of
// `modules` per side, drawn with a
// light quiet zone of `quiet` modules at `scale` pixels per module.
// Gives an empty image for modules, scale < 1 or quiet < 0.
GrayImage render_bitmap(const unsigned char* bitmap, int modules, int scale = 4, int quiet = 4);

// Whether the module in column x, row y of such a bitmap is dark.
bool bitmap_module(const unsigned char* bitmap, int modules, int x, int y);

// A square module grid given as rows of dark flags, drawn the same way.
// Gives an empty image for an empty or non-square grid.
GrayImage render_modules(const std::vector<std::vector<bool>>& dark, int scale = 4, int quiet = 4);

struct Decoded {
    std::string bytes;      // the payload bytes as stored in the symbol (see above)
    std::string text_utf8;  // the decoder's reading of those bytes as text, in UTF-8
};

std::optional<Decoded> decode_zbar(const GrayImage& image);
std::optional<Decoded> decode_zxing(const GrayImage& image);

// Both decoders by name, for a test that asks each in turn.
struct NamedDecoder {
    const char* name;
    std::optional<Decoded> (*decode)(const GrayImage& image);
};
inline constexpr NamedDecoder decoders[] = {{"zbar", decode_zbar}, {"zxing-cpp", decode_zxing}};

}  // namespace gridlet::test

#endif  // GRIDLET_TESTS_SUPPORT_DECODE_H
