// The C data listing of a packed bitmap: "#define QR_WIDTH", then the
// "uchar qr[...]={" initializer with the bytes in decimal, wrapped once a
// line grows longer than 80 characters. The window and gridlet-cli both
// print these lines, so their text is identical.
#pragma once

#include <string>
#include <vector>

namespace gridlet {

// `size` bytes of `bitmap` (width x width bits rounded up to whole bytes).
std::vector<std::string> c_listing_lines(int width, int size, const unsigned char* bitmap);

}  // namespace gridlet
