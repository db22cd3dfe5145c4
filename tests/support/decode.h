// Test support: draw a symbol as a grey image and read it back with real
// decoders, so that a test can check that what we encode is what scans. The
// grey image and the decoders are the readback library's (decoders.h), the
// ones gridlet-cli's --check reads with; named here for the tests too.
#ifndef GRIDLET_TESTS_SUPPORT_DECODE_H
#define GRIDLET_TESTS_SUPPORT_DECODE_H

#include <vector>

#include "decoders.h"
#include "gray_image.h"

namespace gridlet::test {

using gridlet::Decoded;
using gridlet::decode_zbar;
using gridlet::decode_zxing;
using gridlet::decode_zxing_sequence;
using gridlet::decoders;
using gridlet::GrayImage;
using gridlet::NamedDecoder;
using gridlet::well_formed;
using gridlet::pictures_in_a_grid;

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

}  // namespace gridlet::test

#endif  // GRIDLET_TESTS_SUPPORT_DECODE_H
