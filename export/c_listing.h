// The C data listing of a packed bitmap: "#define QR_WIDTH", then the
// "uchar qr[...]={" initializer with the bytes in decimal, wrapped once a
// line grows longer than 80 characters. The window and gridlet-cli both
// print these lines, so their text is identical.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gridlet {

// `size` bytes of `bitmap` (width x width bits rounded up to whole bytes).
std::vector<std::string> c_listing_lines(int width, int size, const unsigned char* bitmap);

// The same lines under another array name: "#define NAME_WIDTH" (the name in
// upper case) and "uchar name[...]={". `name` "qr" gives c_listing_lines.
// A null bitmap or a negative size lists no bytes.
std::vector<std::string> c_listing_lines(int width, int size, const unsigned char* bitmap,
                                         std::string_view name);

}  // namespace gridlet
