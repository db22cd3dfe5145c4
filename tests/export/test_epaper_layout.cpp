// The three-colour e-paper planes over small rasters drawn as text: the bytes
// of each plane for each use of the third colour and each red polarity,
// padding, the storage forms, the colours a panel cannot show, and that a
// text reads back into the colours the panel shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "epaper_layout.h"
#include "export_test_helpers.h"

namespace {

using gridlet::Colours;
using gridlet::LayoutOptions;
using gridlet::Raster;
using gridlet::Rgb;
using export_test::draw;
using export_test::named;
using export_test::some_symbol;

constexpr Rgb black{0, 0, 0};
constexpr Rgb white{0xff, 0xff, 0xff};
constexpr Rgb red{0xb0, 0x00, 0x00};
constexpr Rgb yellow{0xff, 0xd0, 0x00};

// From the line that opens the array on.
std::string from(const std::string& text, const std::string& start) {
    const std::size_t at = text.find(start);
    return at == std::string::npos ? "(no " + start + ")" : text.substr(at);
}

// Ten columns and two rows: the padding and the bit order show.
const std::vector<std::string> ten_by_two = {"#........#", ".#########"};

TEST(EpaperPlanes, BytesOfEachPlane) {
    const struct {
        int line;
        Colours colours;
        bool red_bit_zero;
        const char* black;  // the two arrays' values, as written
        const char* red;
    } cases[] = {
        // Black on white: the red plane is blank; the padding is white.
        {__LINE__, {black, white}, false, "0x7f, 0xbf, 0x80, 0x3f", "0x00, 0x00, 0x00, 0x00"},
        // The same polarity flipped: only the red plane changes, padding not red.
        {__LINE__, {black, white}, true, "0x7f, 0xbf, 0x80, 0x3f", "0xff, 0xff, 0xff, 0xff"},
        // Red ink: red where the dark modules are, black under it.
        {__LINE__, {red, white}, false, "0x7f, 0xbf, 0x80, 0x3f", "0x80, 0x40, 0x7f, 0xc0"},
        {__LINE__, {red, white}, true, "0x7f, 0xbf, 0x80, 0x3f", "0x7f, 0xbf, 0x80, 0x3f"},
        // Black on yellow paper: the paper is the third colour, the padding is not.
        {__LINE__, {black, yellow}, false, "0x7f, 0xbf, 0x80, 0x3f", "0x7f, 0x80, 0x80, 0x00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        LayoutOptions options = named("tag");
        options.colours = c.colours;
        options.red_bit_zero = c.red_bit_zero;
        const std::string text = gridlet::epaper_text(draw(ten_by_two), some_symbol(), options);
        EXPECT_EQ(from(text, "#ifndef"), std::string("#ifndef GRIDLET_TAG_H\n"
                                                     "#define GRIDLET_TAG_H\n"
                                                     "#define TAG_WIDTH 10\n"
                                                     "#define TAG_HEIGHT 2\n"
                                                     "static const unsigned char tag_black[4] = {\n   ") +
                                             c.black + "};\nstatic const unsigned char tag_red[4] = {\n   " +
                                             c.red + "};\n#endif\n");
    }
}

TEST(EpaperPlanes, ReadBackAsThePanelShowsThem) {
    std::mt19937 random(1680);
    const Colours pairs[] = {{black, white}, {red, white}, {black, yellow}, {black, {0xff, 0x00, 0x00}}};
    for (const Colours& colours : pairs) {
        for (const bool red_bit_zero : {false, true}) {
            Raster raster;
            raster.width = 1 + static_cast<int>(random() % 40);
            raster.height = 1 + static_cast<int>(random() % 30);
            for (int i = 0; i < raster.width * raster.height; ++i) raster.set.push_back(random() & 1);
            LayoutOptions options = named("qr");
            options.colours = colours;
            options.red_bit_zero = red_bit_zero;
            const std::string where = gridlet::rgb_hex(colours.ink) + " on " + gridlet::rgb_hex(colours.paper) +
                                      (red_bit_zero ? ", red 0" : ", red 1");
            const std::string text = gridlet::epaper_text(raster, some_symbol(), options);
            const auto picture = gridlet::read_epaper_picture(text);
            ASSERT_TRUE(picture.has_value()) << where << "\n" << text;
            ASSERT_EQ(picture->width, raster.width) << where;
            ASSERT_EQ(picture->height, raster.height) << where;
            std::vector<Rgb> expected;
            for (const auto set : raster.set) expected.push_back(set ? colours.ink : colours.paper);
            EXPECT_EQ(picture->pixels, expected) << where;
            // Dark where the ink is, as the check and the tests read it.
            const auto shown = gridlet::read_epaper(text);
            ASSERT_TRUE(shown.has_value()) << where;
            const bool two_tones = std::count(raster.set.begin(), raster.set.end(), 1) > 0 &&
                                   std::count(raster.set.begin(), raster.set.end(), 0) > 0;
            if (two_tones) {
                EXPECT_EQ(shown->set, raster.set) << where;
            }
        }
    }
}

// A reader that took the planes in the wrong order, or missed the comment's
// polarity, would show red where the panel shows none.
TEST(EpaperPlanes, ReaderGoesByTheCommentAndTheNames) {
    LayoutOptions options = named("qr");
    options.red_bit_zero = true;  // a red plane of 1 bits only: no red
    const std::string text = gridlet::epaper_text(draw({"#.", ".#"}), some_symbol(), options);
    const auto picture = gridlet::read_epaper_picture(text);
    ASSERT_TRUE(picture.has_value()) << text;
    EXPECT_EQ(picture->pixels, (std::vector<Rgb>{black, white, white, black}));

    std::string swapped = text;
    swapped.replace(swapped.find("qr_red["), 6, "qr_tmp");
    swapped.replace(swapped.find("qr_black["), 8, "qr_red");
    swapped.replace(swapped.find("qr_tmp["), 6, "qr_black");
    const auto crossed = gridlet::read_epaper_picture(swapped);
    ASSERT_TRUE(crossed.has_value()) << swapped;
    EXPECT_NE(crossed->pixels, picture->pixels);

    std::string unmarked = text;
    unmarked.replace(unmarked.find("Red plane: 0 for red"), 20, "Red plane: 1 for red");
    const auto all_red = gridlet::read_epaper_picture(unmarked);
    ASSERT_TRUE(all_red.has_value()) << unmarked;
    EXPECT_NE(all_red->pixels, picture->pixels);

    // A plane cut short is no picture.
    std::string cut = text;
    cut.replace(cut.rfind(", 0x"), 6, "");
    EXPECT_FALSE(gridlet::read_epaper_picture(cut).has_value()) << cut;
}

TEST(EpaperPlanes, DeclarationAndFlashForms) {
    LayoutOptions options = named("qr");
    options.storage = {gridlet::Linkage::declaration, true};
    const std::string header = gridlet::epaper_text(draw(ten_by_two), some_symbol(), options);
    EXPECT_EQ(from(header, "#define QR_WIDTH"),
              "#define QR_WIDTH 10\n#define QR_HEIGHT 2\n"
              "#ifdef __cplusplus\nextern \"C\" {\n#endif\n"
              "extern const unsigned char qr_black[4] PROGMEM;\n"
              "extern const unsigned char qr_red[4] PROGMEM;\n"
              "#ifdef __cplusplus\n}\n#endif\n#endif\n");
    EXPECT_FALSE(gridlet::read_epaper_picture(header).has_value());

    options.storage = {gridlet::Linkage::definition, true};
    const std::string source = gridlet::epaper_text(draw(ten_by_two), some_symbol(), options);
    EXPECT_NE(source.find("extern const unsigned char qr_red[4] PROGMEM;\n"
                          "const unsigned char qr_red[4] PROGMEM = {\n"),
              std::string::npos)
        << source;
    EXPECT_NE(source.find("pgm_read_byte"), std::string::npos) << source;
    EXPECT_TRUE(gridlet::read_epaper_picture(source).has_value());
}

TEST(EpaperPlanes, ColoursThePanelCannotShow) {
    const struct {
        int line;
        Colours colours;
        const char* problem;  // a part of the sentence; empty: accepted
    } cases[] = {
        {__LINE__, {black, white}, ""},
        {__LINE__, {red, white}, ""},
        {__LINE__, {black, yellow}, ""},
        {__LINE__, {{0x33, 0x33, 0x33}, white}, "--fg #333333 is a grey"},
        {__LINE__, {black, {0xee, 0xee, 0xee}}, "--bg #EEEEEE is a grey"},
        {__LINE__, {red, yellow}, "are two colours beside black and white"},
    };
    for (const auto& c : cases) {
        const std::string problem = gridlet::epaper_colours_problem(c.colours);
        if (*c.problem == '\0')
            EXPECT_EQ(problem, "") << "case at line " << c.line;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << "case at line " << c.line << ": " << problem;
    }
}

}  // namespace
