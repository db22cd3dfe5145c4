// The layouts for firmware and colour displays, as firmware builds and draws
// them: LVGL images compiled against a header written from LVGL's documented
// descriptor and drawn through the struct; RGB565 drawn per pixel as
// drawRGBBitmap does, or byte by byte as a display bus sends it; --progmem
// built for an AVR with the array found in flash; the single definition
// linked from two units; every C layout built for a Cortex-M; colour PNGs;
// and the colour pairs and option mixes that are refused.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "decode.h"
#include "pictures.h"

namespace {

using gridlet::test::CliRun;
using gridlet::test::GrayImage;
using gridlet::test::run_cli;
using gridlet::test::run_program;

// Failure messages carry only the exit code and stderr. The picture itself arrives on stdout, so
// tests that need it add `run.out` to the message themselves.
std::string describe(const CliRun& run) {
    return "exit " + std::to_string(run.exit_code) + ", stderr: " + run.err;
}

// The texts every table runs over.
const std::string url = "https://example.com/door?id=42";
const std::string wifi = "WIFI:S:Gridlet Lab;T:WPA;P:correct horse battery staple;;";
// UTF-8 written as escapes, so the bytes do not depend on the encoding of this source file: eight
// characters of three bytes, 24 bytes in all. The decoders' `text_utf8` is compared with them byte
// for byte.
const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88";
std::string long_text() {
    // The phrase is 34 bytes long, so nine rounds give 306 and the cut below leaves exactly 300.
    std::string text;
    while (text.size() < 300) text += "Three hundred characters of text, ";
    return text.substr(0, 300);
}

// Both decoders read `image`, inside a border of `surround` (a white
// screen, or the picture's own paper), as `text`.
void expect_scans(const GrayImage& image, const std::string& text, std::uint8_t surround = 255) {
    // ASSERT leaves only this function, not the test that called it: after a failure here the
    // caller goes on with its next check.
    ASSERT_GT(image.width, 0);
    // The border is counted in pixels of the enlarged picture. For the LVGL case with `-m 0` it is
    // the whole quiet zone: scale 2 and zoom 2 give 4 pixels a module, so 16 pixels are 4 modules.
    const GrayImage framed = gridlet::test::with_border(image, 16, surround);
    for (const auto& decoder : gridlet::test::decoders) {
        const auto decoded = decoder.decode(framed);
        // The first decoder that finds nothing ends the loop, and the remaining decoders are not
        // tried; a wrong text, by contrast, is recorded and the loop goes on.
        ASSERT_TRUE(decoded.has_value()) << decoder.name << " found no symbol";
        EXPECT_EQ(decoded->text_utf8, text) << decoder.name;
    }
}

// Puts the generated code beside the compiler's messages, since the temporary file it was compiled
// from is overwritten by the next case.
std::string compile_error(const CliRun& compile, const std::string& source) {
    return compile.err + "\n--- source ---\n" + source;
}

// The words of the first line of `text`, and the rest after it.
std::pair<std::vector<std::string>, std::string> first_line(const std::string& text) {
    // Cuts at the first newline only, because the rest is a binary PGM whose pixel bytes may
    // themselves equal a newline. Without a newline the whole text is split into words and the
    // rest is empty.
    const std::size_t end = text.find('\n');
    std::istringstream in(text.substr(0, end));
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return {words, end == std::string::npos ? std::string() : text.substr(end + 1)};
}

// Gives the word after the first `name`, so the viewer's line is read as name and value pairs. A
// missing name, or one that ends the line, gives a text such as "(no cf)", which fails the
// comparison and says why. Of the two values after "alpha" only the first can be reached this way.
std::string field(const std::vector<std::string>& words, const std::string& name) {
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == name) return words[i + 1];
    return "(no " + name + ")";
}

// `file` is a name within the test data's lvgl directory. Callers write the text out under the
// name lvgl.h, so the same include line meets either version's descriptor.
std::string header_text(const char* file) {
    return gridlet::test::read_file(std::string(GRIDLET_TEST_DATA_DIR) + "/lvgl/" + file);
}

// ---- LVGL images ------------------------------------------------------------

// Draws an LVGL image the way LVGL draws an indexed image: each pixel's
// index picks its palette colour. Prints the header fields on one line,
// then the picture's grey as a binary PGM, each pixel `zoom` times.
const char lvgl_viewer[] = R"(#include <stdio.h>
#include <stdlib.h>
#include LVGL_HEADER

#if LVGL_VERSION == 9
LV_IMAGE_DECLARE(IMAGE);
typedef lv_image_dsc_t image_t;
#define CHANNELS(colour) (colour)
#else
LV_IMG_DECLARE(IMAGE)
typedef lv_img_dsc_t image_t;
#define CHANNELS(colour) (colour).ch
#endif

int main(int argc, char **argv) {
    const image_t *image = &IMAGE;
    const lv_color32_t *palette = (const lv_color32_t *)image->data;
    const uint8_t *pixels = image->data + 2 * sizeof(lv_color32_t);
    unsigned w = image->header.w, h = image->header.h, stride, x, y, zoom;
    if (argc != 2) return 2;
    zoom = (unsigned)atoi(argv[1]);
#if LVGL_VERSION == 9
    stride = image->header.stride;
    printf("magic %u cf %u flags %u", (unsigned)image->header.magic, (unsigned)image->header.cf,
           (unsigned)image->header.flags);
#else
    stride = (w + 7) / 8;
    printf("cf %u always_zero %u", (unsigned)image->header.cf, (unsigned)image->header.always_zero);
#endif
    printf(" w %u h %u stride %u size %u alpha %u %u palette_size %u\n", w, h, stride,
           (unsigned)image->data_size, (unsigned)CHANNELS(palette[0]).alpha,
           (unsigned)CHANNELS(palette[1]).alpha, (unsigned)sizeof(lv_color32_t));
    printf("P5\n%u %u\n255\n", w * zoom, h * zoom);
    for (y = 0; y < h * zoom; ++y)
        for (x = 0; x < w * zoom; ++x) {
            unsigned column = x / zoom, row = y / zoom;
            unsigned index = (pixels[row * stride + column / 8] >> (7 - column % 8)) & 1;
            unsigned grey = (299u * CHANNELS(palette[index]).red + 587u * CHANNELS(palette[index]).green +
                             114u * CHANNELS(palette[index]).blue + 500u) / 1000u;
            putchar((int)grey);
        }
    return 0;
}
)";

// Each case goes through the same steps: generate the image, compile it as a unit of its own, link
// it with the viewer, compare the printed header fields with values worked out from the picture's
// size, then scan what the viewer drew. The viewer sees the image only through the declared
// struct, so a wrongly filled descriptor shows as a wrong field or an unreadable picture.
TEST(CliLvgl, ImagesBuildAgainstTheDescriptorAndShowTheSymbol) {
    const struct {
        int line;
        // Picks three things that must agree: the `-t` type, the descriptor header and the
        // viewer's `LVGL_VERSION` branch.
        int version;
        std::vector<std::string> options;
        std::string text;
        bool nested_include;  // lvgl.h found as "lvgl/lvgl.h"
        // Modules plus a quiet zone on both sides, times the scale: 29 + 2 * 4 = 37 by default,
        // and (29 + 2 * 2) * 3 = 99 with `-s 3 -m 2`. Zero leaves the size unchecked; the picture
        // must still be square.
        int side;             // pixels
        // Goes with `--invert`: the picture is turned back before it is scanned, and `--check` is
        // expected to exit with 3 instead of 0.
        bool negative;
    } cases[] = {
        {__LINE__, 9, {}, url, false, 29 + 8, false},
        {__LINE__, 9, {"-s", "3", "-m", "2", "--name", "door_code"}, url, true, (29 + 4) * 3, false},
        {__LINE__, 9, {"--fg", "000080", "--bg", "FFFF00", "-l", "Q"}, wifi, false, 0, false},
        {__LINE__, 9, {"--invert", "-s", "2"}, japanese, true, 0, true},
        {__LINE__, 9, {"--progmem"}, long_text(), false, 0, false},
        {__LINE__, 8, {}, url, true, 29 + 8, false},
        {__LINE__, 8, {"-s", "2", "-m", "0", "--fg", "333333", "--bg", "EEEEEE"}, wifi, false, 0, false},
        {__LINE__, 8, {"--invert"}, japanese, false, 0, true},
        {__LINE__, 8, {"-l", "H", "--name", "logo"}, long_text(), true, 0, false},
    };
    // One directory serves all cases. The viewer's source is written once, while image.c and the
    // program are replaced by each case.
    const std::string dir = gridlet::test::make_temp_dir();
    gridlet::test::write_file(dir + "/viewer.c", lvgl_viewer);
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        const std::string type = c.version == 9 ? "lvgl" : "lvgl8";
        std::vector<std::string> args = {"-t", type};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(c.text);
        const CliRun run = run_cli(args);
        ASSERT_EQ(run.exit_code, 0) << describe(run);
        // The image file and LVGL's header in one of its two places.
        const std::string include = dir + "/include" + std::to_string(c.line);
        // image.c is overwritten each time, but the include directory is named after the case's
        // line, so it holds lvgl.h in just one of the two places. In a shared directory, a header
        // left by an earlier case could satisfy an include that should fail.
        gridlet::test::write_file(dir + "/image.c", run.out);
        const char* header = c.version == 9 ? "lvgl9.h" : "lvgl8.h";
        // Makes the include directory and its lvgl subdirectory in one step; `-p` creates the
        // parent, which the flat placement needs too.
        run_program("/bin/mkdir", {"-p", include + "/lvgl"});
        gridlet::test::write_file(include + (c.nested_include ? "/lvgl/lvgl.h" : "/lvgl.h"), header_text(header));
        // The viewer has to be told the symbol's name, and the zoom depends on the scale, so both
        // are read back from the options. "qr" and 1 stand for the program's defaults. The loop
        // stops one short of the end so that the value after an option can be read.
        std::string name = "qr";
        int scale = 1;
        for (std::size_t i = 0; i + 1 < c.options.size(); ++i) {
            if (c.options[i] == "--name") name = c.options[i + 1];
            if (c.options[i] == "-s") scale = std::stoi(c.options[i + 1]);
        }
        // `LVGL_HEADER` includes the quotation marks, as the viewer uses it directly after
        // `#include`. `IMAGE` is the generated symbol's name, which the linker resolves from
        // image.c. The strict flags turn any warning about the generated code into a failed build.
        const CliRun compile = run_program(
            GRIDLET_SYSTEM_CC,
            {"-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", "-I" + include,
             "-DLVGL_HEADER=" + std::string(c.nested_include ? "\"lvgl/lvgl.h\"" : "\"lvgl.h\""),
             "-DLVGL_VERSION=" + std::to_string(c.version), "-DIMAGE=" + name, "-o", dir + "/viewer",
             dir + "/viewer.c", dir + "/image.c"});
        ASSERT_EQ(compile.exit_code, 0) << compile_error(compile, run.out);
        // Three divided by the scale, rounded up, so that a module is drawn at least 3 pixels
        // wide: scale 1 gives zoom 3, scale 2 gives (3 + 1) / 2 = 2 and so 4 pixels, scale 3 gives
        // 1.
        const int zoom = (3 + scale - 1) / scale;
        const CliRun shown = run_program(dir + "/viewer", {std::to_string(zoom)});
        ASSERT_EQ(shown.exit_code, 0);
        const auto [fields, pgm] = first_line(shown.out);
        const GrayImage image = gridlet::test::parse_pgm(pgm);
        // Catches output that did not parse as a picture before its size is used below.
        ASSERT_GT(image.width, 0) << shown.out.substr(0, 200);
        // Undoes the viewer's zoom, to get back to the pixels that the descriptor counts.
        const int width = image.width / zoom;
        const int height = image.height / zoom;
        EXPECT_EQ(width, height);
        if (c.side > 0) {
            EXPECT_EQ(width, c.side);
        }
        // One bit a pixel, with rows padded to whole bytes: 37 pixels need (37 + 7) / 8 = 5 bytes.
        const int stride = (width + 7) / 8;
        if (c.version == 9) {
            EXPECT_EQ(field(fields, "magic"), "25");  // 0x19
            EXPECT_EQ(field(fields, "cf"), "7");      // LV_COLOR_FORMAT_I1
            EXPECT_EQ(field(fields, "flags"), "0");
        } else {
            EXPECT_EQ(field(fields, "cf"), "7");      // LV_IMG_CF_INDEXED_1BIT
            EXPECT_EQ(field(fields, "always_zero"), "0");
        }
        EXPECT_EQ(field(fields, "w"), std::to_string(width));
        EXPECT_EQ(field(fields, "stride"), std::to_string(stride));
        // Two palette entries of 4 bytes come before the pixels, so a picture of 37 by 37 has 8 +
        // 5 * 37 = 193 bytes.
        EXPECT_EQ(field(fields, "size"), std::to_string(8 + stride * height));
        EXPECT_EQ(field(fields, "alpha"), "255");
        // This and the next check count from the end of the line, which the viewer finishes with
        // "alpha A B palette_size N". N is the last word and B, the second colour's alpha, the
        // third from last; a field added to the end of that printf would break both.
        EXPECT_EQ(fields.back(), "4");  // sizeof(lv_color32_t)
        EXPECT_EQ(fields[fields.size() - 3], "255");
        // An inverted image is the negative: a dark field with light modules.
        expect_scans(c.negative ? gridlet::test::negative(image) : image, c.text);
        // --check reads it back as it shows.
        args.insert(args.begin(), "--check");
        // The same command with `--check` put in front. For a picture that passes, its output must
        // also equal the earlier run's byte for byte, so checking does not alter what is written.
        const CliRun checked = run_cli(args);
        if (c.negative) {
            EXPECT_EQ(checked.exit_code, 3) << describe(checked);
        } else {
            EXPECT_EQ(checked.exit_code, 0) << describe(checked);
            EXPECT_EQ(checked.out, run.out);
        }
    }
}

// The image is compiled once as C, and a second file that knows it only through the generated
// declaration is linked with it, first as C and then as C++. This shows that the declaration
// agrees with the definition in name, type and linkage for both languages.
TEST(CliLvgl, DeclarationServesAsTheHeaderForOtherFiles) {
    const std::string dir = gridlet::test::make_temp_dir();
    gridlet::test::write_file(dir + "/lvgl.h", header_text("lvgl9.h"));
    // Both runs get the same name and text; the two outputs fit together only when `--name`
    // matches.
    const CliRun image = run_cli({"-t", "lvgl", "--name", "badge", url});
    const CliRun header = run_cli({"-t", "lvgl", "--declaration", "--name", "badge", url});
    ASSERT_EQ(image.exit_code, 0) << describe(image);
    ASSERT_EQ(header.exit_code, 0) << describe(header);
    gridlet::test::write_file(dir + "/badge.c", image.out);
    gridlet::test::write_file(dir + "/badge.h", header.out);
    gridlet::test::write_file(dir + "/main.c",
                              "#include \"badge.h\"\nint main(void) { return badge.header.w == 0; }\n");
    gridlet::test::write_file(dir + "/main.cpp",
                              "#include \"badge.h\"\nint main() { return badge.header.w == 0; }\n");
    for (const std::string main : {"/main.c", "/main.cpp"}) {
        SCOPED_TRACE(main);
        // Only the main file changes language. badge.c is built by the C compiler in both rounds,
        // so the C++ round links against a C object.
        const std::string compiler = main == "/main.c" ? GRIDLET_SYSTEM_CC : GRIDLET_SYSTEM_CXX;
        CliRun compile = run_program(GRIDLET_SYSTEM_CC, {"-std=c99", "-Wall", "-Wextra", "-Werror", "-I" + dir, "-c",
                                                         "-o", dir + "/badge.o", dir + "/badge.c"});
        ASSERT_EQ(compile.exit_code, 0) << compile.err;
        compile = run_program(compiler, {"-Wall", "-Wextra", "-Werror", "-I" + dir, "-o", dir + "/program",
                                         dir + main, dir + "/badge.o"});
        ASSERT_EQ(compile.exit_code, 0) << compile_error(compile, header.out);
        // The program returns 1 when the width is 0, so exit code 0 shows that it reached the
        // filled-in descriptor.
        EXPECT_EQ(run_program(dir + "/program", {}).exit_code, 0);
    }
}

// ---- RGB565 -------------------------------------------------------------------

// Draws an RGB565 picture as a colour display shows it: per pixel as
// drawRGBBitmap writes each value, or, for swapped pictures, byte by byte in
// memory order with the first byte high, as a display bus sends a buffer.
// Prints the grey of the screen as a binary PGM, each pixel `zoom` times.
const char rgb565_viewer[] = R"(#include <stdio.h>
#include <stdlib.h>
#include "picture.h"

static unsigned pixel(unsigned i) {
#if SWAPPED
    const unsigned char *bytes = (const unsigned char *)&ARRAY[i];
    return ((unsigned)bytes[0] << 8) | bytes[1];
#else
    return ARRAY[i];
#endif
}

int main(int argc, char **argv) {
    unsigned x, y, zoom;
    if (argc != 2) return 2;
    zoom = (unsigned)atoi(argv[1]);
    printf("P5\n%u %u\n255\n", WIDTH * zoom, HEIGHT * zoom);
    for (y = 0; y < HEIGHT * zoom; ++y)
        for (x = 0; x < WIDTH * zoom; ++x) {
            unsigned value = pixel((y / zoom) * WIDTH + x / zoom);
            unsigned red = (value >> 11) * 255 / 31, green = ((value >> 5) & 63) * 255 / 63,
                     blue = (value & 31) * 255 / 31;
            putchar((int)((299 * red + 587 * green + 114 * blue + 500) / 1000));
        }
    return 0;
}
)";

// The picture is a header included by the viewer, so the viewer is compiled afresh for each case,
// with the array's name, its size macros and the byte order passed in as definitions. Colours are
// turned back into grey before scanning, which lets a wrong byte order show as wrong brightness.
TEST(CliRgb565, DrawnPerPixelOrPerByteTheSymbolScans) {
    const struct {
        int line;
        std::vector<std::string> options;
        std::string text;
        // `swapped` selects the viewer's byte-wise reading. The value 0x0010, for example, must
        // then lie in memory as 00 10, which on a little-endian host is an array element of
        // 0x1000.
        bool swapped, negative;
    } cases[] = {
        {__LINE__, {}, url, false, false},
        {__LINE__, {"-s", "2", "-m", "4"}, wifi, false, false},
        {__LINE__, {"--swap-bytes", "--fg", "000080", "--bg", "FFFF00"}, japanese, true, false},
        {__LINE__, {"--fg", "0000FF", "--bg", "FFE000", "--swap-bytes"}, url, true, false},
        {__LINE__, {"--invert", "-s", "3"}, long_text(), false, true},
        {__LINE__, {"--progmem", "--name", "tile"}, wifi, false, false},
    };
    const std::string dir = gridlet::test::make_temp_dir();
    gridlet::test::write_file(dir + "/viewer.c", rgb565_viewer);
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        std::vector<std::string> args = {"-t", "rgb565"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(c.text);
        const CliRun run = run_cli(args);
        ASSERT_EQ(run.exit_code, 0) << describe(run);
        gridlet::test::write_file(dir + "/picture.h", run.out);
        std::string name = "qr";
        int scale = 1;
        for (std::size_t i = 0; i + 1 < c.options.size(); ++i) {
            if (c.options[i] == "--name") name = c.options[i + 1];
            if (c.options[i] == "-s") scale = std::stoi(c.options[i + 1]);
        }
        // The size macros use the array's name in capitals: "tile" gives TILE_WIDTH and
        // TILE_HEIGHT. The cast to unsigned char is needed because toupper is undefined for
        // negative values other than EOF.
        std::string macro = name;
        for (char& ch : macro) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const CliRun compile = run_program(
            GRIDLET_SYSTEM_CC, {"-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", "-I" + dir,
                                "-DARRAY=" + name, "-DWIDTH=" + macro + "_WIDTH", "-DHEIGHT=" + macro + "_HEIGHT",
                                "-DSWAPPED=" + std::string(c.swapped ? "1" : "0"), "-o", dir + "/viewer",
                                dir + "/viewer.c"});
        ASSERT_EQ(compile.exit_code, 0) << compile_error(compile, run.out.substr(0, 2000));
        // Rounded up as for the LVGL images: a module takes at least 3 pixels on the drawn screen.
        const int zoom = (3 + scale - 1) / scale;
        const CliRun shown = run_program(dir + "/viewer", {std::to_string(zoom)});
        ASSERT_EQ(shown.exit_code, 0);
        const GrayImage image = gridlet::test::parse_pgm(shown.out);
        expect_scans(c.negative ? gridlet::test::negative(image) : image, c.text);
        args.insert(args.begin(), "--check");
        // An inverted picture is reported with exit code 3, although it scans once it has been
        // turned back.
        EXPECT_EQ(run_cli(args).exit_code, c.negative ? 3 : 0);
    }
}

TEST(CliRgb565, DefaultColoursAreBlackAndWhiteValues) {
    // One letter fits the smallest symbol, 21 modules a side. With no quiet zone and one pixel a
    // module the array has 21 * 21 = 441 values, and its first value is the corner of the finder.
    const CliRun run = run_cli({"-t", "rgb565", "-m", "0", "A"});
    ASSERT_EQ(run.exit_code, 0) << describe(run);
    // "A" starts with the top-left finder's first row: seven dark modules, then light.
    EXPECT_NE(run.out.find("#define QR_WIDTH 21\n#define QR_HEIGHT 21\nstatic const uint16_t qr[441] = {\n"
                           "   0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0xffff,\n"),
              std::string::npos)
        << run.out.substr(0, 800);
    // With its default quiet zone of four modules the picture is 29 pixels wide.
    EXPECT_NE(run_cli({"-t", "rgb565", "A"}).out.find("#define QR_WIDTH 29\n"), std::string::npos);
}

// ---- Storage: AVR flash, one definition, Cortex-M -------------------------------

struct StorageLayout {
    const char* type;
    // For LVGL this is the pixel array, qr_map; qr is then the descriptor that points to it. The
    // section checks look for the array, as that is where the bytes are.
    const char* array;  // the array's name for --name qr
    // Such output is compiled directly, whereas a header needs a small unit that includes it. The
    // test that counts copies skips these layouts.
    bool source_file;   // the output is a .c file of its own (LVGL), not a header
};

// Shared by the storage tests below, so a layout added here is at once built for AVR and Cortex-M
// and, if it is a header, counted for copies.
const StorageLayout storage_layouts[] = {
    {"c-rows", "qr", false}, {"c-pages", "qr", false}, {"xbm", "qr_bits", false},
    {"rgb565", "qr", false}, {"lvgl", "qr_map", true}, {"lvgl8", "qr_map", true},
};

// The section that objdump's symbol table gives for `symbol`.
std::string section_of(const std::string& table, const std::string& symbol) {
    // A line of the table ends with section, size and name, as in "00800100 g O .data 00000010
    // qr". The flags before them may be blank and give a varying number of words, so the section
    // is taken as the third word from the end. The first matching symbol wins.
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;) words.push_back(word);
        if (words.size() >= 4 && words.back() == symbol) return words[words.size() - 3];
    }
    return "(no " + symbol + ")";
}

// Builds `type` with `options` for an ATmega328P, as an object and as a
// linked program, and gives the array's section in each.
std::pair<std::string, std::string> avr_sections(const std::string& dir, const StorageLayout& layout,
                                                 const std::vector<std::string>& options) {
    std::vector<std::string> args = {"-t", layout.type};
    args.insert(args.end(), options.begin(), options.end());
    // A small symbol: without PROGMEM an AVR must hold the array in its 2 KiB of RAM.
    args.push_back("gridlet");
    // ASSERT can only be used in functions that return void, so failures here are recorded with
    // EXPECT and the function goes on to return what it finds, possibly "(no qr)".
    const CliRun run = run_cli(args);
    EXPECT_EQ(run.exit_code, 0) << describe(run);
    // Written for all layouts, though only the LVGL outputs include it. It has to be replaced on
    // each call, because the two LVGL versions need different descriptors under the same file
    // name.
    gridlet::test::write_file(dir + "/lvgl.h", header_text(std::string(layout.type) == "lvgl" ? "lvgl9.h" : "lvgl8.h"));
    std::string unit;
    if (layout.source_file) {
        gridlet::test::write_file(dir + "/unit.c", run.out);
        // The volatile pointer makes the compiler keep the reference to the descriptor, which
        // otherwise could be optimised away under `-Os`.
        gridlet::test::write_file(dir + "/main.c", "#include \"lvgl.h\"\nextern const " +
                                                       std::string(std::string(layout.type) == "lvgl" ? "lv_image_dsc_t" : "lv_img_dsc_t") +
                                                       " qr;\nint main(void) {\n    const void *volatile p = &qr;\n"
                                                       "    (void)p;\n    return 0;\n}\n");
    } else {
        gridlet::test::write_file(dir + "/data.h", run.out);
        // The header's array is static, and the compiler may drop a static array that nothing
        // uses; it would then be absent from the symbol table. Returning its address from an
        // external function keeps it. The separate prototype declares that function ahead of its
        // definition.
        gridlet::test::write_file(dir + "/unit.c", std::string("#include \"data.h\"\nconst void *array(void);\n"
                                                               "const void *array(void) { return ") +
                                                       layout.array + "; }\n");
        gridlet::test::write_file(dir + "/main.c", "const void *array(void);\nint main(void) {\n"
                                                   "    const void *volatile p = array();\n    (void)p;\n    return 0;\n}\n");
    }
    // The link step needs these flags as much as the compile step: `-mmcu` also selects the
    // start-up code and the memory layout of the linked program.
    const std::vector<std::string> flags = {"-mmcu=atmega328p", "-Os", "-std=c99", "-Wall", "-Wextra", "-Werror", "-I" + dir};
    std::vector<std::string> compile_args = flags;
    compile_args.insert(compile_args.end(), {"-c", "-o", dir + "/unit.o", dir + "/unit.c"});
    CliRun compile = run_program(GRIDLET_AVR_GCC, compile_args);
    EXPECT_EQ(compile.exit_code, 0) << compile_error(compile, run.out.substr(0, 2000));
    std::vector<std::string> link_args = flags;
    link_args.insert(link_args.end(), {"-o", dir + "/program.elf", dir + "/main.c", dir + "/unit.o"});
    compile = run_program(GRIDLET_AVR_GCC, link_args);
    EXPECT_EQ(compile.exit_code, 0) << compile.err;
    // The object shows where the compiler put the array, the linked program where the linker
    // finally placed it. Both are needed, since .progmem.data exists as a section of its own only
    // before linking.
    return {section_of(run_program(GRIDLET_AVR_OBJDUMP, {"-t", dir + "/unit.o"}).out, layout.array),
            section_of(run_program(GRIDLET_AVR_OBJDUMP, {"-t", dir + "/program.elf"}).out, layout.array)};
}

// Without PROGMEM an AVR copies const data into RAM (.data) at start-up;
// with it the array stays in flash (.progmem.data, linked into .text).
TEST(CliStorage, ProgmemPutsTheArrayInAvrFlash) {
    const std::string dir = gridlet::test::make_temp_dir();
    for (const StorageLayout& layout : storage_layouts) {
        SCOPED_TRACE(layout.type);
        const auto [plain_object, plain_program] = avr_sections(dir, layout, {});
        // The plain build is the control: if the array were already in .text without `--progmem`,
        // the checks below would prove nothing.
        EXPECT_EQ(plain_program, ".data");
        const auto [object, program] = avr_sections(dir, layout, {"--progmem"});
        EXPECT_EQ(object, ".progmem.data");
        EXPECT_EQ(program, ".text");
        // For the header layouts the array is also tested with external linkage, which must not
        // move it out of flash.
        if (!layout.source_file) {
            const auto [defined_object, defined_program] = avr_sections(dir, layout, {"--progmem", "--definition"});
            EXPECT_EQ(defined_object, ".progmem.data");
            EXPECT_EQ(defined_program, ".text");
        }
    }
    const CliRun reminder = run_cli({"-t", "c-rows", "--progmem", url});
    // Data left in AVR flash cannot be read through an ordinary pointer, so the output must name
    // the reading function. Byte arrays need pgm_read_byte, the 16-bit values of rgb565
    // pgm_read_word.
    EXPECT_NE(reminder.out.find("pgm_read_byte"), std::string::npos) << reminder.out.substr(0, 600);
    // Off AVR the macro becomes empty, so the same output compiles where avr/pgmspace.h does not
    // exist; the Cortex-M builds below depend on it. A PROGMEM that is already defined is left
    // alone.
    EXPECT_NE(reminder.out.find("#ifdef __AVR__\n#include <avr/pgmspace.h>\n#endif\n#ifndef PROGMEM\n#define PROGMEM\n#endif\n"),
              std::string::npos);
    EXPECT_NE(run_cli({"-t", "rgb565", "--progmem", url}).out.find("pgm_read_word"), std::string::npos);
}

// The symbols named `name` in nm's listing of a program, with their types.
std::vector<std::string> symbols_named(const std::string& listing, const std::string& name) {
    // nm prints address, type and name, as in "00002010 R qr", and leaves the address out for
    // undefined symbols; two words are therefore enough. Each match adds one entry, so the size of
    // the result is the number of copies.
    std::vector<std::string> types;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;) words.push_back(word);
        if (words.size() >= 2 && words.back() == name) types.push_back(words[words.size() - 2]);
    }
    return types;
}

// Two units use the array through the header; the program holds one copy
// with --definition and --declaration, and a copy per unit with the plain
// header (which shows that the count can tell).
TEST(CliStorage, OneDefinitionGivesOneCopyForManyUnits) {
    const std::string dir = gridlet::test::make_temp_dir();
    for (const StorageLayout& layout : storage_layouts) {
        if (layout.source_file) continue;
        const std::string array = layout.array;
        for (const bool progmem : {false, true}) {
            SCOPED_TRACE(std::string(layout.type) + (progmem ? " --progmem" : ""));
            // Runs the program for the current layout, adding `--progmem` when this round asks for
            // it, so that header and definition of one build are made with the same storage
            // option.
            const auto output = [&](const std::vector<std::string>& options) {
                std::vector<std::string> args = {"-t", layout.type};
                args.insert(args.end(), options.begin(), options.end());
                if (progmem) args.push_back("--progmem");
                args.push_back(wifi);
                const CliRun run = run_cli(args);
                EXPECT_EQ(run.exit_code, 0) << describe(run);
                return run.out;
            };
            const std::string first = "#include \"data.h\"\nint first(void);\nint first(void) { return " + array + "[0]; }\n";
            // Both units read the array, so neither can do without it. Even two 16-bit elements
            // add up to at most 131070, so the comparison with 200000 is false and the program
            // exits with 0.
            const std::string main = "#include \"data.h\"\nint first(void);\nint main(void) { return first() + " + array +
                                     "[1] > 200000; }\n";
            gridlet::test::write_file(dir + "/first.c", first);
            gridlet::test::write_file(dir + "/main.c", main);
            // The `extern "C"` is needed because main.c, compiled as C, calls this function by its
            // unmangled name.
            gridlet::test::write_file(dir + "/first.cpp", "#include \"data.h\"\nextern \"C\" int first();\n"
                                                          "extern \"C\" int first() { return " + array + "[0]; }\n");
            const struct {
                const char* what;
                std::vector<std::string> header_options;
                bool separate_definition;
                std::vector<std::string> units;  // compiled with the C++ compiler when .cpp
                // nullptr only where `separate_definition` is false. `compile` makes a std::string
                // of its language, which must not be given a null pointer.
                const char* definition_language;
                std::size_t copies;
            } builds[] = {
                {"header in both", {}, false, {"/first.c", "/main.c"}, nullptr, 2},
                {"definition and declaration", {"--declaration"}, true, {"/first.c", "/main.c"}, "c", 1},
                {"C++ unit", {"--declaration"}, true, {"/first.cpp"}, "c", 1},
                {"definition built as C++", {"--declaration"}, true, {"/first.cpp"}, "c++", 1},
            };
            for (const auto& build : builds) {
                SCOPED_TRACE(build.what);
                gridlet::test::write_file(dir + "/data.h", output(build.header_options));
                std::vector<std::string> objects;
                const auto compile = [&](const std::string& source, const char* language) {
                    // Objects are numbered by how many exist so far, unit0.o, unit1.o and so on,
                    // which keeps the units of one build apart. The next build overwrites them.
                    const std::string object = dir + "/unit" + std::to_string(objects.size()) + ".o";
                    const bool cxx = std::string(language) == "c++";
                    // `-x` sets the language whatever the file's extension, which is how
                    // definition.c can also be built as C++.
                    const CliRun result = run_program(cxx ? GRIDLET_SYSTEM_CXX : GRIDLET_SYSTEM_CC,
                                                      {"-x", language, "-Wall", "-Wextra", "-Werror", "-I" + dir, "-c",
                                                       "-o", object, source});
                    EXPECT_EQ(result.exit_code, 0) << result.err;
                    objects.push_back(object);
                };
                if (build.separate_definition) {
                    gridlet::test::write_file(dir + "/definition.c", output({"--definition"}));
                    // In C++ a const array at namespace scope is local to its unit unless it is
                    // declared extern. The C++ build therefore links only if the definition asks
                    // for external linkage itself instead of relying on C's default.
                    compile(dir + "/definition.c", build.definition_language);
                }
                for (const std::string& unit : build.units)
                    compile(dir + unit, unit.size() > 4 && unit.substr(unit.size() - 4) == ".cpp" ? "c++" : "c");
                // The builds that list only first.cpp have no main function yet; main.c supplies
                // it and is their second user of the array.
                if (build.units.size() == 1) compile(dir + "/main.c", "c");
                std::vector<std::string> link = {"-o", dir + "/program"};
                link.insert(link.end(), objects.begin(), objects.end());
                // Linked by the C++ compiler in each build, since some of the objects are C++ and
                // may need its runtime library.
                const CliRun linked = run_program(GRIDLET_SYSTEM_CXX, link);
                ASSERT_EQ(linked.exit_code, 0) << linked.err;
                EXPECT_EQ(run_program(dir + "/program", {}).exit_code, 0);
                const auto copies = symbols_named(run_program(GRIDLET_NM, {dir + "/program"}).out, array);
                EXPECT_EQ(copies.size(), build.copies) << testing::PrintToString(copies);
                // The count above is only an EXPECT, so the list may still be empty here and must
                // be tested before its first entry is read.
                if (build.copies == 1 && !copies.empty()) {
                    EXPECT_EQ(copies[0], "R");  // global, read-only
                }
            }
        }
    }
}

// Every C layout in every storage form builds for a Cortex-M with warnings
// as errors.
TEST(CliStorage, EveryCLayoutBuildsForCortexM) {
    const std::string dir = gridlet::test::make_temp_dir();
    // `--definition` has to stay first in its forms, because the choice of file below looks only
    // at `form[0]`.
    const std::vector<std::vector<std::string>> forms = {
        {}, {"--progmem"}, {"--definition"}, {"--declaration"}, {"--definition", "--progmem"}, {"--declaration", "--progmem"},
    };
    for (const StorageLayout& layout : storage_layouts) {
        for (const auto& form : forms) {
            SCOPED_TRACE(std::string(layout.type) + " " + testing::PrintToString(form));
            std::vector<std::string> args = {"-t", layout.type, "-s", "2"};
            args.insert(args.end(), form.begin(), form.end());
            args.push_back(japanese);
            const CliRun run = run_cli(args);
            ASSERT_EQ(run.exit_code, 0) << describe(run);
            gridlet::test::write_file(dir + "/lvgl.h",
                                      header_text(std::string(layout.type) == "lvgl" ? "lvgl9.h" : "lvgl8.h"));
            // LVGL output in any form, and a definition, is compiled as a unit of its own. A plain
            // header or a declaration is included by a small unit that returns the array's
            // address, so the name it declares is really used.
            const bool own_file = layout.source_file || (!form.empty() && form[0] == "--definition");
            if (own_file) {
                gridlet::test::write_file(dir + "/unit.c", run.out);
            } else {
                gridlet::test::write_file(dir + "/data.h", run.out);
                gridlet::test::write_file(dir + "/unit.c", std::string("#include \"data.h\"\nconst void *array(void);\n"
                                                                       "const void *array(void) { return ") +
                                                               (std::string(layout.type).rfind("lvgl", 0) == 0 ? "&qr" : layout.array) +
                                                               "; }\n");
            }
            // `-c` stops before linking. The forms with only a declaration can thus be built
            // although no unit here defines their array.
            const CliRun compile = run_program(GRIDLET_ARM_GCC, {"-mcpu=cortex-m4", "-mthumb", "-std=c99", "-Wall", "-Wextra",
                                                                 "-pedantic", "-Werror", "-I" + dir, "-c", "-o",
                                                                 dir + "/unit.o", dir + "/unit.c"});
            EXPECT_EQ(compile.exit_code, 0) << compile_error(compile, run.out.substr(0, 2000));
            // Every form but the declaration holds the picture, and --check reads it.
            if (std::find(form.begin(), form.end(), "--declaration") == form.end()) {
                args.insert(args.begin(), "--check");
                const CliRun checked = run_cli(args);
                EXPECT_EQ(checked.exit_code, 0) << describe(checked);
                EXPECT_EQ(checked.out, run.out);
            }
        }
    }
}

// ---- Colours and refusals -----------------------------------------------------------

struct PngFacts {
    int bit_depth = 0;
    int colour_type = 0;
};

// The IHDR's bit depth and colour type, at bytes 24 and 25 of every PNG.
PngFacts png_facts(const std::string& png) {
    // The offsets follow from the PNG layout: 8 bytes of signature, 4 of chunk length, 4 of chunk
    // type, then 4 each for width and height make 24. Shorter data gives zeros; colour type 0 is a
    // real type, grey, but no PNG has a bit depth of 0.
    if (png.size() < 26) return {};
    return {static_cast<unsigned char>(png[24]), static_cast<unsigned char>(png[25])};
}

// The picture as a viewer shows it, in grey: libpng applies the palette.
GrayImage png_grey(const std::string& png) {
    png_image image{};
    // libpng's simplified reading expects a zeroed struct with its version set before the first
    // call. A file it cannot begin to read gives back the default image, which the caller notices
    // by its width.
    image.version = PNG_IMAGE_VERSION;
    GrayImage grey;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return grey;
    // Must be set between the two reading calls: it decides what the pixels are converted to and
    // also enters into PNG_IMAGE_SIZE, here one byte a pixel.
    image.format = PNG_FORMAT_GRAY;
    grey.width = static_cast<int>(image.width);
    grey.height = static_cast<int>(image.height);
    grey.pixels.resize(PNG_IMAGE_SIZE(image));
    // Width and height are already filled in at this point, so a failed read returns a fresh image
    // and not a sized one with unfinished pixels.
    if (!png_image_finish_read(&image, nullptr, grey.pixels.data(), 0, nullptr)) return {};
    return grey;
}

TEST(CliColours, ColourPngAndSvgScan) {
    const std::string dir = gridlet::test::make_temp_dir();
    const struct {
        int line;
        // Pairs of option and value; the SVG check below steps through them two at a time. A
        // colour that is not given keeps its default, black or white. The grey 767676 is close to
        // the limit: on white its contrast is about 4.54:1, just above the required 4.5:1.
        std::vector<std::string> colours;
        std::string text;
    } cases[] = {
        {__LINE__, {"--fg", "003366", "--bg", "FFEECC"}, url},
        {__LINE__, {"--fg", "#000000", "--bg", "#767676"}, wifi},
        {__LINE__, {"--fg", "767676"}, japanese},
        {__LINE__, {"--bg", "C0FFC0"}, long_text()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        std::vector<std::string> args = {"-t", "png", "-s", "3", "-o", dir + "/out.png"};
        args.insert(args.end(), c.colours.begin(), c.colours.end());
        args.push_back(c.text);
        const CliRun run = run_cli(args);
        ASSERT_EQ(run.exit_code, 0) << describe(run);
        const std::string png = gridlet::test::read_file(dir + "/out.png");
        // Colours need a palette, and two of them fit in one bit a pixel.
        EXPECT_EQ(png_facts(png).colour_type, 3);  // a palette
        EXPECT_EQ(png_facts(png).bit_depth, 1);
        // On its own paper: zbar misses black on #767676 framed in white,
        // though it reads it surrounded by its own grey.
        const GrayImage grey = png_grey(png);
        // Has to come before `pixels[0]` is read. That pixel is the top left corner, which lies in
        // the quiet zone and so has the background's grey.
        ASSERT_GT(grey.width, 0);
        expect_scans(grey, c.text, grey.pixels[0]);
        args.insert(args.begin(), "--check");
        EXPECT_EQ(run_cli(args).exit_code, 0);

        std::vector<std::string> svg_args = {"-t", "svg"};
        svg_args.insert(svg_args.end(), c.colours.begin(), c.colours.end());
        svg_args.push_back(c.text);
        const CliRun svg = run_cli(svg_args);
        ASSERT_EQ(svg.exit_code, 0) << describe(svg);
        for (std::size_t i = 0; i + 1 < c.colours.size(); i += 2) {
            // Brings the option's value into the form the SVG uses: "#000000" loses its sign and
            // becomes "000", while "C0FFC0" becomes "c0ffc0".
            std::string hex = c.colours[i + 1];
            if (hex[0] == '#') hex = hex.substr(1);
            for (char& ch : hex) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // Black and white keep the short forms of the plain SVG.
            hex = hex == "000000" ? "000" : hex == "ffffff" ? "fff" : hex;
            EXPECT_NE(svg.out.find("fill=\"#" + hex + "\""), std::string::npos) << svg.out.substr(0, 400);
        }
        svg_args.insert(svg_args.begin(), "--check");
        EXPECT_EQ(run_cli(svg_args).exit_code, 0);
    }
    // Black on white given as colours is the plain picture: the same bytes.
    ASSERT_EQ(run_cli({"-t", "png", "-o", dir + "/plain.png", url}).exit_code, 0);
    ASSERT_EQ(run_cli({"-t", "png", "--fg", "000000", "--bg", "ffffff", "-o", dir + "/given.png", url}).exit_code, 0);
    EXPECT_EQ(gridlet::test::read_file(dir + "/given.png"), gridlet::test::read_file(dir + "/plain.png"));
    // The plain picture stays greyscale, type 0, where the coloured ones above have type 3.
    // Together with the equal bytes this shows that giving the default colours does not switch to
    // a palette.
    EXPECT_EQ(png_facts(gridlet::test::read_file(dir + "/plain.png")).colour_type, 0);
}

TEST(CliColours, RefusedPairsAndOptionMixesExitWithUsage) {
    const struct {
        int line;
        std::vector<std::string> args;
        // The ratios are cut to two decimals, not rounded. Red on white is 1.05 / 0.2626 = 3.998
        // and shows as 3.99, so a value just under a limit is not displayed as having reached it.
        // The last case is far beyond its limit: a version 40 symbol has 177 modules, and (177 +
        // 8) * 32 = 5920 pixels.
        const char* message;
    } cases[] = {
        {__LINE__, {"-t", "png", "--fg", "FFFFFF", "--bg", "000000"}, "is not darker than its background"},
        {__LINE__, {"-t", "rgb565", "--fg", "777777"}, "has a contrast ratio of 4.47:1"},
        {__LINE__, {"-t", "lvgl", "--fg", "FF0000"}, "has a contrast ratio of 3.99:1"},
        {__LINE__, {"-t", "lvgl8", "--bg", "000000"}, "is not darker than its background"},
        {__LINE__, {"-t", "svg", "--fg", "2020A0", "--bg", "2020A0"}, "is not darker than its background"},
        {__LINE__, {"-t", "png", "--fg", "12345"}, "--fg needs a colour as six hex digits RRGGBB"},
        {__LINE__, {"-t", "png", "--bg", "white"}, "--bg needs a colour as six hex digits RRGGBB"},
        {__LINE__, {"-t", "c-rows", "--fg", "000080"}, "--fg and --bg are for rgb565, lvgl, lvgl8, png and svg (not c-rows)"},
        {__LINE__, {"-t", "c", "--progmem"}, "--progmem, --definition and --declaration are for"},
        {__LINE__, {"-t", "png", "--definition"}, "--progmem, --definition and --declaration are for"},
        {__LINE__, {"-t", "c-rows", "--definition", "--declaration"}, "give either --definition (for one .c file) or --declaration (for its header)"},
        {__LINE__, {"-t", "c-pages", "--declaration", "--check"}, "--declaration holds no picture to check"},
        {__LINE__, {"-t", "png", "--swap-bytes"}, "--swap-bytes is for rgb565"},
        {__LINE__, {"-t", "lvgl8", "-s", "32", "-v", "40"}, "LVGL 8 images are at most 2047 pixels wide"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        std::vector<std::string> args = c.args;
        // Each command gets a valid text, so that the refusal comes from the options and not from
        // a missing argument.
        args.push_back(url);
        const CliRun run = run_cli(args);
        EXPECT_EQ(run.exit_code, 2) << describe(run);
        // A refused command must leave stdout empty; otherwise a redirected build step would be
        // left with part of a picture.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // The rule is named in full.
    const CliRun refused = run_cli({"-t", "png", "--fg", "777777", url});
    EXPECT_NE(refused.err.find("must be darker than the background, with a contrast ratio of at least 4.5:1"),
              std::string::npos)
        << refused.err;
}

}  // namespace
