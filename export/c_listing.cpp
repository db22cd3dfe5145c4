#include "c_listing.h"

#include "text_encodings.h"

namespace gridlet {

std::vector<std::string> c_listing_lines(int width, int size, const unsigned char* bitmap) {
    return c_listing_lines(width, size, bitmap, "qr");
}

std::vector<std::string> c_listing_lines(int width, int size, const unsigned char* bitmap,
                                         std::string_view name) {
    if (bitmap == nullptr || size < 0) size = 0;
    const std::string macro = ascii_upper(name);

    std::vector<std::string> lines;
    lines.push_back("#define " + macro + "_WIDTH " + std::to_string(width));
    std::string line = "uchar " + std::string(name) + "[" + std::to_string(size) + "]={";
    for (int i = 0; i < size; ++i) {
        line += std::to_string(static_cast<unsigned>(bitmap[i]));
        if (i != size - 1) line += ',';
        // Tested after the comma: a line ends with a comma or the last
        // value, never inside a value.
        if (line.size() > 80) {
            lines.push_back(line);
            line = "   ";
        }
    }
    line += "};";
    lines.push_back(line);
    return lines;
}

}  // namespace gridlet
