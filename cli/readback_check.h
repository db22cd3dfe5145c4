// --check: the output read back in its own layout and decoded with
// zxing-cpp, compared with what was meant to be encoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "output_layouts.h"

namespace gridlet::cli {

struct CheckRequest {
    const OutputLayout* layout = &output_layouts().front();
    std::string_view output;        // exactly what is to be written
    bool inverted = false;
    // Modules across the output (the symbol's width and both quiet zones),
    // from which the pixels a module of the read-back output follow;
    // 0 for one pixel a module.
    int modules_across = 0;
    std::string_view payload;       // the bytes given to the encoder
    std::optional<std::string_view> text;  // the UTF-8 text that must read back, unless raw
};

// Empty when the output reads back as the payload (and text); otherwise
// what went wrong, in a few words.
std::string check_output(const CheckRequest& request);

}  // namespace gridlet::cli
