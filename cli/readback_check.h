// --check: the output read back in its own layout and decoded with
// zxing-cpp, compared with what was meant to be encoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gridlet::cli {

enum class Layout { c, c_rows, c_pages, xbm, png, svg, utf8 };

struct CheckRequest {
    Layout layout = Layout::c;
    std::string_view output;        // exactly what is to be written
    bool inverted = false;
    int pixels_per_module = 1;      // of the output as written (1 for SVG)
    std::string_view payload;       // the bytes given to the encoder
    std::optional<std::string_view> text;  // the UTF-8 text that must read back, unless raw
};

// Empty when the output reads back as the payload (and text); otherwise
// what went wrong, in a few words.
std::string check_output(const CheckRequest& request);

}  // namespace gridlet::cli
