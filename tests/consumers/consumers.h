// The programs and libraries that use gridlet-cli's outputs, each as a
// consumer that takes one output file and gives back the picture that a user
// would see (for a decoder to read), or checks what a user's build makes of it.
//
// Names are "library/screen" for the drawing libraries (adafruit-gfx: drawBitmap
// of c-rows; u8g2: drawXBMP of xbm; ssd1306: c-pages copied into the
// controller's memory, ssd1306-remapped with segment remap, so each row shows
// right to left, ssd1306-sideways mounted a quarter turn anticlockwise; panel-buffer: c-rows written whole into a panel's
// memory; framebuf-MONO_HLSB, -MONO_VLSB, -MONO_HMSB: MicroPython's framebuf),
// whose set bits mean what the screen makes of them:
//   paper   set bits drawn dark on a light screen (TFTs drawn black on white,
//           most monochrome LCDs)
//   oled    set bits lit on an unlit screen (SSD1306, SH1106 and their kind)
//   epaper  set bits white on a panel cleared to white (e-paper whose 1 bits
//           are white)
// and plain tool names for the rest (rsvg-convert, imagemagick, chromium,
// avr-gcc, arm-none-eabi-gcc), and for the pictures drawn in their own
// colours on a white screen: lvgl9 and lvgl8 (an LVGL image built against a
// header of LVGL's documented descriptor and drawn through it, in any of its
// colour formats), lvgl9-bin and lvgl8-bin (an LVGL binary image file read
// as LVGL's file decoder reads it: the header struct, then the data),
// adafruit-gfx-rgb565 (each RGB565 value as drawRGBBitmap writes it) and
// tft-espi-dma (the bytes of swapped values as they lie in memory, as a
// display bus sends them), three-colour e-paper's two planes written
// into a controller's two RAMs and shown as its datasheet composes them:
// epaper-ssd1680 (red RAM 1 for red) and epaper-uc8151-red0 (a UC8151 set to
// 0 for red); the grey controllers' RAM as their datasheets
// draw it, levels light: ssd1322 (first pixel high, 4-pixel columns),
// ssd1327 (first pixel low) unlit around, gray2-epaper (2-bit, cleared
// white) and gray2-epaper-ink (levels that count ink); the colour frame
// buffers rgb332-, rgb888- and argb8888-framebuffer (bytes as they lie in
// memory); and --binary files that fill a whole frame: ssd1322-file
// (256 x 128) and argb8888-file (320 x 240).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode.h"

namespace gridlet::test {

// One output as gridlet-cli wrote it.
struct Output {
    std::string layout;    // the -t value
    std::string path;      // the file written
    std::string contents;  // its bytes
    std::string dir;       // scratch space for the consumer's own files
};

// What a consumer made of an output: a picture to decode (drawing consumers),
// or nothing but an empty failure (build checks). `failure` says what went
// wrong, for the test to report.
struct Seen {
    std::optional<GrayImage> picture;
    std::string failure;
};

struct Consumer {
    std::string name;
    bool draws;  // false: the consumer checks a build and gives no picture
    // `expect` is what a build check holds the build to (the section the
    // array lands in, the number of copies); unused by drawing consumers.
    Seen (*consume)(const Output& output, const std::string& expect);
};

// The consumer of that name, or nullopt.
std::optional<Consumer> find_consumer(std::string_view name);

// The array of a C layout's output as a user pastes it.
struct CArray {
    std::string name;  // the array's identifier
    int width = 0;     // from the ..._WIDTH / ..._width macro
    int height = 0;
    std::vector<unsigned char> bytes;
};
std::optional<CArray> parse_c_array(const std::string& text);

}  // namespace gridlet::test
