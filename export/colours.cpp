#include "colours.h"

#include <cmath>
#include <cstdio>

namespace gridlet {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

double linear(std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::string ratio_text(double ratio) {
    char buffer[32];
    // Cut, not rounded, so that a pair just below the limit never shows as 4.50.
    std::snprintf(buffer, sizeof buffer, "%.2f:1", std::floor(ratio * 100) / 100);
    return buffer;
}

}  // namespace

std::optional<Rgb> parse_rgb(std::string_view text) {
    if (!text.empty() && text[0] == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    std::uint8_t channels[3];
    for (int i = 0; i < 3; ++i) {
        const int high = hex_digit(text[2 * i]);
        const int low = hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return Rgb{channels[0], channels[1], channels[2]};
}

std::string rgb_hex(Rgb colour) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", colour.red, colour.green, colour.blue);
    return buffer;
}

double relative_luminance(Rgb colour) {
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
}

double contrast_ratio(Rgb a, Rgb b) {
    const double la = relative_luminance(a);
    const double lb = relative_luminance(b);
    return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

std::string contrast_problem(const Colours& colours) {
    const std::string pair = "--fg " + rgb_hex(colours.ink) + " on --bg " + rgb_hex(colours.paper);
    char least[16];
    std::snprintf(least, sizeof least, "%g:1", min_contrast_ratio);
    const std::string rule = std::string("the foreground (the dark modules) must be darker than the background, "
                                         "with a contrast ratio of at least ") +
                             least + " (WCAG relative luminance), for decoders to read it";
    if (relative_luminance(colours.ink) >= relative_luminance(colours.paper))
        return pair + " is not darker than its background: " + rule;
    const double ratio = contrast_ratio(colours.ink, colours.paper);
    if (ratio < min_contrast_ratio) return pair + " has a contrast ratio of " + ratio_text(ratio) + ": " + rule;
    return {};
}

std::uint16_t rgb565(Rgb colour) {
    return static_cast<std::uint16_t>(((colour.red >> 3) << 11) | ((colour.green >> 2) << 5) | (colour.blue >> 3));
}

}  // namespace gridlet
