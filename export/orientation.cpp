#include "orientation.h"

namespace gridlet {
namespace {

// One step at a time, each a plain copy: a picture is at most a few
// megapixels and this runs once an output.
std::vector<std::uint8_t> flipped(const std::vector<std::uint8_t>& pixels, int width, int height, bool across,
                                  bool down) {
    std::vector<std::uint8_t> out(pixels.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int from_x = across ? width - 1 - x : x;
            const int from_y = down ? height - 1 - y : y;
            out[static_cast<std::size_t>(y) * width + x] = pixels[static_cast<std::size_t>(from_y) * width + from_x];
        }
    return out;
}

// A quarter turn clockwise: the old bottom row becomes the new left column.
std::vector<std::uint8_t> quarter_turned(const std::vector<std::uint8_t>& pixels, int& width, int& height) {
    const int new_width = height, new_height = width;
    std::vector<std::uint8_t> out(pixels.size());
    for (int y = 0; y < new_height; ++y)
        for (int x = 0; x < new_width; ++x)
            out[static_cast<std::size_t>(y) * new_width + x] =
                pixels[static_cast<std::size_t>(height - 1 - x) * width + y];
    width = new_width;
    height = new_height;
    return out;
}

std::vector<std::uint8_t> turned(std::vector<std::uint8_t> pixels, int& width, int& height, int degrees) {
    const int quarters = ((degrees / 90) % 4 + 4) % 4;
    if (quarters == 2) return flipped(pixels, width, height, true, true);
    for (int i = 0; i < quarters; ++i) pixels = quarter_turned(pixels, width, height);
    return pixels;
}

}  // namespace

std::vector<std::uint8_t> oriented(const std::vector<std::uint8_t>& pixels, int& width, int& height,
                                   const Orientation& orientation) {
    if (orientation.is_identity()) return pixels;
    std::vector<std::uint8_t> out = pixels;
    if (orientation.mirror_x || orientation.mirror_y)
        out = flipped(out, width, height, orientation.mirror_x, orientation.mirror_y);
    return turned(std::move(out), width, height, orientation.turn);
}

std::vector<std::uint8_t> unoriented(const std::vector<std::uint8_t>& pixels, int& width, int& height,
                                     const Orientation& orientation) {
    if (orientation.is_identity()) return pixels;
    std::vector<std::uint8_t> out = turned(pixels, width, height, 360 - orientation.turn % 360);
    if (orientation.mirror_x || orientation.mirror_y)
        out = flipped(out, width, height, orientation.mirror_x, orientation.mirror_y);
    return out;
}

std::string orientation_words(const Orientation& orientation) {
    std::string words;
    if (orientation.mirror_x && orientation.mirror_y)
        words = "mirrored left to right and top to bottom";
    else if (orientation.mirror_x)
        words = "mirrored left to right";
    else if (orientation.mirror_y)
        words = "mirrored top to bottom";
    if (orientation.turn % 360 != 0) {
        if (!words.empty()) words += ", then ";
        words += "turned " + std::to_string(orientation.turn % 360) + " degrees clockwise";
    }
    return words;
}

}  // namespace gridlet
