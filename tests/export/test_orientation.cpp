// Mirroring and turning the output: the plain steps on a fixture small
// enough to write out by hand, each undone exactly, and every layout of the
// table writing the very picture it writes plain, mirrored and turned, as
// its own reader reads it back.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "export_test_helpers.h"
#include "layout_readers.h"
#include "orientation.h"
#include "output_layouts.h"

namespace {

using gridlet::Orientation;
using gridlet::Raster;

// Six distinct pixel values, three wide and two high, as rows of letters.
std::vector<std::uint8_t> pixels_of(const std::vector<std::string>& rows) {
    std::vector<std::uint8_t> pixels;
    for (const std::string& row : rows) pixels.insert(pixels.end(), row.begin(), row.end());
    return pixels;
}

std::vector<std::string> rows_of(const std::vector<std::uint8_t>& pixels, int width, int height) {
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y)
        rows.emplace_back(pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
    return rows;
}

TEST(Orientation, MirrorsFirstThenTheTurnClockwise) {
    const std::vector<std::string> plain = {"abc", "def"};
    const struct {
        int line;
        Orientation orientation;
        std::vector<std::string> expected;
    } cases[] = {
        {__LINE__, {}, {"abc", "def"}},
        {__LINE__, {true, false, 0}, {"cba", "fed"}},
        {__LINE__, {false, true, 0}, {"def", "abc"}},
        {__LINE__, {true, true, 0}, {"fed", "cba"}},
        // Clockwise: the left column, read upwards, becomes the top row.
        {__LINE__, {false, false, 90}, {"da", "eb", "fc"}},
        {__LINE__, {false, false, 180}, {"fed", "cba"}},
        {__LINE__, {false, false, 270}, {"cf", "be", "ad"}},
        // Mirrored first: "cba" / "fed", then turned.
        {__LINE__, {true, false, 90}, {"fc", "eb", "da"}},
        {__LINE__, {true, false, 270}, {"ad", "be", "cf"}},
        // "def" / "abc" turned.
        {__LINE__, {false, true, 90}, {"ad", "be", "cf"}},
        {__LINE__, {true, true, 180}, {"abc", "def"}},
        {__LINE__, {true, true, 90}, {"cf", "be", "ad"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        int width = 3, height = 2;
        const std::vector<std::uint8_t> turned = gridlet::oriented(pixels_of(plain), width, height, c.orientation);
        EXPECT_EQ(rows_of(turned, width, height), c.expected);
        EXPECT_EQ(c.orientation.swaps_sides(), width == 2);
        const std::vector<std::uint8_t> back = gridlet::unoriented(turned, width, height, c.orientation);
        EXPECT_EQ(rows_of(back, width, height), plain) << "undone, it is the plain picture again";
    }
}

// Where pixel (x, y) of the picture as written comes from in the plain
// picture of `width` x `height`: the turn taken back, then the mirror,
// pixel by pixel.
std::pair<int, int> plain_pixel(int x, int y, int width, int height, const Orientation& orientation) {
    int u = x, v = y;
    if (orientation.turn == 90) u = y, v = height - 1 - x;
    if (orientation.turn == 180) u = width - 1 - x, v = height - 1 - y;
    if (orientation.turn == 270) u = width - 1 - y, v = x;
    if (orientation.mirror_x) u = width - 1 - u;
    if (orientation.mirror_y) v = height - 1 - v;
    return {u, v};
}

// The top left `width` x `height` of a raster read back: the terminal
// preview reads back a whole last pair of rows, of which the second may be
// no pixel of the picture.
Raster cropped(const Raster& read, int width, int height) {
    Raster raster = gridlet::blank_raster(width, height);
    for (int y = 0; y < height && y < read.height; ++y)
        for (int x = 0; x < width && x < read.width; ++x) raster.set[static_cast<std::size_t>(y) * width + x] = read.at(x, y);
    return raster;
}

// Pixel for pixel, `written` is `plain` mirrored and turned as asked; the
// first pixel that differs otherwise.
std::string difference(const Raster& plain, const Raster& written, const Orientation& orientation) {
    const bool swapped = orientation.swaps_sides();
    if (written.width != (swapped ? plain.height : plain.width) ||
        written.height != (swapped ? plain.width : plain.height))
        return "written " + std::to_string(written.width) + " x " + std::to_string(written.height) + " from " +
               std::to_string(plain.width) + " x " + std::to_string(plain.height);
    for (int y = 0; y < written.height; ++y)
        for (int x = 0; x < written.width; ++x) {
            const auto [u, v] = plain_pixel(x, y, plain.width, plain.height, orientation);
            if (written.at(x, y) != plain.at(u, v))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") differs";
        }
    return "";
}

// A symbol of no real data but of no symmetry either: each mirror and turn
// of it is another picture.
gridlet::Symbol lopsided_symbol() {
    gridlet::Symbol symbol = export_test::some_symbol();
    std::mt19937 random(16);
    for (int n = 0; n < symbol.width * symbol.width; ++n)
        if (random() % 2) symbol.bitmap[n / 8] |= static_cast<unsigned char>(0x80 >> (n % 8));
    return symbol;
}

TEST(Orientation, EveryLayoutWritesThePlainPictureMirroredAndTurned) {
    const gridlet::Symbol symbol = lopsided_symbol();
    const Orientation orientations[] = {
        {true, false, 0}, {false, true, 0}, {false, false, 90}, {false, false, 180},
        {false, false, 270}, {true, false, 90}, {false, true, 270}, {true, true, 90},
    };
    const struct {
        int line;
        int scale, margin;
        int frame_width, frame_height;  // 0: none
        int align;
    } placements[] = {
        {__LINE__, 1, 4, 0, 0, GRIDLET_ALIGN_CENTER},
        {__LINE__, 2, 1, 0, 0, GRIDLET_ALIGN_CENTER},
        // Wider than high, with an odd spare pixel each way.
        {__LINE__, 1, 2, 41, 28, GRIDLET_ALIGN_CENTER},
        {__LINE__, 2, 2, 80, 51, GRIDLET_ALIGN_BOTTOM_LEFT},
    };
    for (const gridlet::OutputLayout& layout : gridlet::output_layouts())
        for (const auto& p : placements)
            for (const Orientation& orientation : orientations) {
                SCOPED_TRACE(std::string(layout.name) + ", placement at line " + std::to_string(p.line) + ", " +
                             gridlet::orientation_words(orientation));
                gridlet::LayoutOptions options = export_test::named("qr");
                options.scale = p.scale;
                options.margin = p.margin;
                options.frame_width = p.frame_width;
                options.frame_height = p.frame_height;
                options.align = p.align;
                std::string error;
                const std::string plain = layout.write(symbol, options, error);
                ASSERT_EQ(error, "");
                options.orientation = orientation;
                const std::string written = layout.write(symbol, options, error);
                ASSERT_EQ(error, "");
                const std::optional<Raster> plain_raster = gridlet::test::output_raster(layout.name, plain);
                const std::optional<Raster> written_raster = gridlet::test::output_raster(layout.name, written);
                ASSERT_TRUE(plain_raster && written_raster) << "the layout's reader takes both";
                // An SVG of the symbol alone is one unit a module.
                const bool in_modules = layout.name == std::string("svg") && p.frame_width == 0;
                const int side = (symbol.width + 2 * p.margin) * (in_modules ? 1 : p.scale);
                const int width = p.frame_width > 0 ? p.frame_width : side;
                const int height = p.frame_width > 0 ? p.frame_height : side;
                const bool swapped = orientation.swaps_sides();
                // The preview's last row pair may hold one row more; any other layout reads back whole.
                const int spare = layout.name == std::string("utf8") ? 1 : 0;
                ASSERT_LE(plain_raster->height - height, spare);
                ASSERT_LE(written_raster->height - (swapped ? width : height), spare);
                EXPECT_EQ(difference(cropped(*plain_raster, width, height),
                                     cropped(*written_raster, swapped ? height : width, swapped ? width : height),
                                     orientation),
                          "");
            }
}

}  // namespace
