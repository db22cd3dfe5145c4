// The whole output picture mirrored and turned, for displays whose
// controller scans another way or that are mounted sideways: first the
// mirrors, then the turn (clockwise). The display's own scan undoes it, and
// so does --check before it reads the picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gridlet {

struct Orientation {
    bool mirror_x = false;  // each row right to left (a horizontal flip)
    bool mirror_y = false;  // the rows bottom to top (a vertical flip)
    int turn = 0;           // then turned clockwise: 0, 90, 180 or 270 degrees

    bool is_identity() const { return !mirror_x && !mirror_y && turn % 360 == 0; }
    // A quarter turn swaps the width and the height.
    bool swaps_sides() const { return turn == 90 || turn == 270; }
};

// Row-major pixels of `width` x `height`, of whatever they hold (ink flags,
// grey levels); `width` and `height` become the result's.
std::vector<std::uint8_t> oriented(const std::vector<std::uint8_t>& pixels, int& width, int& height,
                                   const Orientation& orientation);

// The same pixels put back as they were before `oriented`: the turn undone
// (anticlockwise), then the mirrors.
std::vector<std::uint8_t> unoriented(const std::vector<std::uint8_t>& pixels, int& width, int& height,
                                     const Orientation& orientation);

// "mirrored left to right, then turned 90 degrees clockwise", or "" for
// none: what --verbose and the C comments say.
std::string orientation_words(const Orientation& orientation);

}  // namespace gridlet
