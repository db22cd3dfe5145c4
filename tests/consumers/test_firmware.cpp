// The firmware and colour layouts beyond what the consumer table draws: an
// LVGL or RGB565 picture scans as it is, and --invert is refused there; the
// LVGL declaration serves C and C++ files; --progmem built for an AVR keeps
// the array in flash in the object and in the linked program; the single
// definition linked from two units is one copy; every C layout in every
// storage form builds for a Cortex-M; colour PNG and SVG; the colour
// pairs and option mixes that are refused; and the encoder itself built
// into bare-metal firmware.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "consumers.h"
#include "decode.h"
#include "pictures.h"
#include "qr_encode.h"

namespace {

using gridlet::test::CliRun;
using gridlet::test::GrayImage;
using gridlet::test::run_cli;
using gridlet::test::run_program;

const std::string url = "https://example.com/door?id=42";
const std::string wifi = "WIFI:S:Gridlet Lab;T:WPA;P:correct horse battery staple;;";
const std::string japanese = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9\xe3\x83\x88";

std::string long_text() {
    std::string text;
    while (text.size() < 300) text += "Three hundred characters of text, ";
    return text.substr(0, 300);
}

// A tool the tests need, by the first of its names on PATH; the test fails,
// saying what to install, when there is none.
std::string tool(const std::vector<std::string>& names) {
    const std::string path = gridlet::test::find_on_path(names);
    if (path.empty()) ADD_FAILURE() << names.front() << " is not installed: run scripts/install-deps test";
    return path;
}

// Both decoders read `image`, inside a border of `surround` (a white
// screen, or the picture's own paper), as `text`.
void expect_scans(const GrayImage& image, const std::string& text, std::uint8_t surround = 255) {
    ASSERT_GT(image.width, 0);
    const GrayImage framed = gridlet::test::with_border(image, 16, surround);
    for (const auto& decoder : gridlet::test::decoders) {
        const auto decoded = decoder.decode(framed);
        ASSERT_TRUE(decoded.has_value()) << decoder.name << " found no symbol";
        EXPECT_EQ(decoded->text_utf8, text) << decoder.name;
    }
}

std::string compile_error(const CliRun& compile, const std::string& source) {
    return compile.err + "\n--- source ---\n" + source;
}

std::string header_text(const char* file) {
    return gridlet::test::read_file(std::string(GRIDLET_TEST_DATA_DIR) + "/lvgl/" + file);
}

// ---- Inverted colour pictures, and the check ------------------------------------

// The colour layouts draw ink and paper as they are, so the consumer's
// picture scans and --check passes and changes nothing. Regression:
// --invert made them a negative that no reader takes, with exit 0; it is
// refused now, and the message names --fg and --bg.
TEST(CliColourLayouts, PictureScansAndInvertIsRefused) {
    const struct {
        int line;
        const char* layout;
        std::vector<std::string> options;
        const char* consumer;
    } cases[] = {
        {__LINE__, "lvgl", {"-s", "2"}, "lvgl9"},
        {__LINE__, "lvgl8", {"--fg", "000080", "--bg", "FFFF00"}, "lvgl8"},
        {__LINE__, "rgb565", {"-s", "3"}, "adafruit-gfx-rgb565"},
        {__LINE__, "rgb565", {"--swap-bytes", "--fg", "0000FF", "--bg", "FFE000"}, "tft-espi-dma"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        std::vector<std::string> args = {"-t", c.layout};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(wifi);
        const CliRun run = run_cli(args);
        ASSERT_EQ(run.exit_code, 0) << describe(run);
        const auto consumer = gridlet::test::find_consumer(c.consumer);
        ASSERT_TRUE(consumer.has_value());
        gridlet::test::Output output{c.layout, "", run.out, gridlet::test::make_temp_dir()};
        const auto seen = consumer->consume(output, "");
        ASSERT_EQ(seen.failure, "");
        ASSERT_TRUE(seen.picture.has_value());
        expect_scans(*seen.picture, wifi);
        std::vector<std::string> checked_args = args;
        checked_args.insert(checked_args.begin(), "--check");
        const CliRun checked = run_cli(checked_args);
        EXPECT_EQ(checked.exit_code, 0) << describe(checked);
        EXPECT_EQ(checked.out, run.out);
        args.insert(args.begin(), "--invert");
        const CliRun inverted = run_cli(args);
        EXPECT_EQ(inverted.exit_code, 2) << describe(inverted);
        EXPECT_EQ(inverted.out, "");
        EXPECT_NE(inverted.err.find("give --fg and --bg"), std::string::npos) << inverted.err;
    }
}

TEST(CliLvgl, DeclarationServesAsTheHeaderForOtherFiles) {
    const std::string dir = gridlet::test::make_temp_dir();
    gridlet::test::write_file(dir + "/lvgl.h", header_text("lvgl9.h"));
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
    const std::string cc = tool({"cc", "gcc"}), cxx = tool({"c++", "g++"});
    for (const std::string main : {"/main.c", "/main.cpp"}) {
        SCOPED_TRACE(main);
        CliRun compile = run_program(cc, {"-std=c99", "-Wall", "-Wextra", "-Werror", "-I" + dir, "-c", "-o",
                                          dir + "/badge.o", dir + "/badge.c"});
        ASSERT_EQ(compile.exit_code, 0) << compile.err;
        compile = run_program(main == "/main.c" ? cc : cxx, {"-Wall", "-Wextra", "-Werror", "-I" + dir, "-o",
                                                             dir + "/program", dir + main, dir + "/badge.o"});
        ASSERT_EQ(compile.exit_code, 0) << compile_error(compile, header.out);
        EXPECT_EQ(run_program(dir + "/program", {}).exit_code, 0);
    }
}

// A C++ program that uses the image through its declaration in another
// file: it prints the header's fields, then the picture's grey as a binary
// PGM, each pixel its palette colour.
const char lvgl_cxx_viewer[] = R"(#include <cstdio>
#include "lvgl.h"

#if LVGL_VERSION == 9
LV_IMAGE_DECLARE(IMAGE);
typedef lv_image_dsc_t image_t;
#define CHANNELS(colour) (colour)
#define STRIDE(image) (image).header.stride
#define MAGIC(image) (image).header.magic
#else
LV_IMG_DECLARE(IMAGE)
typedef lv_img_dsc_t image_t;
#define CHANNELS(colour) (colour).ch
#define STRIDE(image) (((image).header.w + 7) / 8)
#define MAGIC(image) 0x19
#endif

int main() {
    const image_t &image = IMAGE;
    const lv_color32_t *palette = reinterpret_cast<const lv_color32_t *>(image.data);
    const uint8_t *pixels = image.data + 2 * sizeof(lv_color32_t);
    const unsigned w = image.header.w, h = image.header.h, stride = STRIDE(image);
    std::printf("magic %u cf %u w %u h %u stride %u size %u\n", unsigned(MAGIC(image)), unsigned(image.header.cf),
                w, h, stride, unsigned(image.data_size));
    std::printf("P5\n%u %u\n255\n", w, h);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            const lv_color32_t c = palette[(pixels[y * stride + x / 8] >> (7 - x % 8)) & 1];
            std::putchar(int((299u * CHANNELS(c).red + 587u * CHANNELS(c).green + 114u * CHANNELS(c).blue + 500u) /
                             1000u));
        }
    return 0;
}
)";

// Regression: the LVGL images set their descriptor with designated
// initializers (.header.magic = ...), which C++ does not take, so an
// Arduino sketch or a C++ firmware could not build them. Built as C++11 and
// C++17 with every warning an error, linked to a C++ file that declares the
// image, each gives the right header and a picture that both decoders read.
TEST(CliLvgl, ImagesBuildAsCxxAndScan) {
    const struct {
        int line;
        const char* layout;
        std::vector<std::string> options;
    } cases[] = {
        {__LINE__, "lvgl", {"-s", "2"}},
        {__LINE__, "lvgl", {"--progmem", "--fg", "000080", "--bg", "FFFF00"}},
        {__LINE__, "lvgl8", {}},
        {__LINE__, "lvgl8", {"--definition", "-m", "2", "--name", "door_code"}},
    };
    const std::string cxx = tool({"g++", "c++"});
    for (const auto& c : cases) {
        for (const char* standard : {"-std=c++11", "-std=c++17"}) {
            SCOPED_TRACE("case at line " + std::to_string(c.line) + ", " + standard);
            const bool v9 = std::string(c.layout) == "lvgl";
            std::vector<std::string> args = {"-t", c.layout};
            args.insert(args.end(), c.options.begin(), c.options.end());
            args.push_back(url);
            const CliRun image = run_cli(args);
            ASSERT_EQ(image.exit_code, 0) << describe(image);
            const auto named = std::find(c.options.begin(), c.options.end(), "--name");
            const std::string name = named == c.options.end() ? "qr" : *(named + 1);
            const std::string dir = gridlet::test::make_temp_dir();
            gridlet::test::write_file(dir + "/lvgl.h", header_text(v9 ? "lvgl9.h" : "lvgl8.h"));
            gridlet::test::write_file(dir + "/image.c", image.out);
            gridlet::test::write_file(dir + "/viewer.cpp", lvgl_cxx_viewer);
            const std::vector<std::string> flags = {standard, "-Wall", "-Wextra", "-Wpedantic", "-Werror",
                                                    "-I" + dir, "-DLVGL_VERSION=" + std::string(v9 ? "9" : "8"),
                                                    "-DIMAGE=" + name};
            std::vector<std::string> build = flags;
            build.insert(build.end(), {"-x", "c++", "-c", "-o", dir + "/image.o", dir + "/image.c"});
            CliRun compile = run_program(cxx, build);
            ASSERT_EQ(compile.exit_code, 0) << compile_error(compile, image.out);
            build = flags;
            build.insert(build.end(), {"-o", dir + "/viewer", dir + "/viewer.cpp", dir + "/image.o"});
            compile = run_program(cxx, build);
            ASSERT_EQ(compile.exit_code, 0) << compile_error(compile, image.out);
            const CliRun shown = run_program(dir + "/viewer", {});
            ASSERT_EQ(shown.exit_code, 0) << shown.err;
            const std::size_t end = shown.out.find('\n');
            ASSERT_NE(end, std::string::npos);
            const GrayImage picture = gridlet::test::parse_pgm(shown.out.substr(end + 1));
            const int width = picture.width, stride = (width + 7) / 8;
            EXPECT_EQ(shown.out.substr(0, end),
                      "magic 25 cf 7 w " + std::to_string(width) + " h " + std::to_string(picture.height) +
                          " stride " + std::to_string(stride) + " size " + std::to_string(8 + stride * picture.height));
            // As a camera sees a screen: a few pixels to a pixel.
            expect_scans(gridlet::test::zoomed(picture, 3), url);
        }
    }
}

TEST(CliRgb565, DefaultColoursAreBlackAndWhiteValues) {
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
    const char* array;  // the array's name for --name qr
    bool source_file;   // the output is a .c file of its own (LVGL), not a header
    // A second array of the output (e-paper's black plane beside its red
    // one), which the units use too: a C unit warns of an unused one.
    const char* second = nullptr;
};

// What a unit adds to use the second array, if any, in a function called `function`.
std::string second_use(const StorageLayout& layout, const std::string& function = "second_array") {
    if (layout.second == nullptr) return {};
    return "const void *" + function + "(void);\nconst void *" + function + "(void) { return " + layout.second +
           "; }\n";
}

const StorageLayout storage_layouts[] = {
    {"c-rows", "qr", false}, {"c-pages", "qr", false}, {"xbm", "qr_bits", false},
    {"rgb565", "qr", false}, {"lvgl", "qr_map", true}, {"lvgl8", "qr_map", true},
    {"epaper-bwr", "qr_red", false, "qr_black"},
};

// The section that objdump's symbol table gives for `symbol`.
std::string section_of(const std::string& table, const std::string& symbol) {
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
    const CliRun run = run_cli(args);
    EXPECT_EQ(run.exit_code, 0) << describe(run);
    gridlet::test::write_file(dir + "/lvgl.h", header_text(std::string(layout.type) == "lvgl" ? "lvgl9.h" : "lvgl8.h"));
    if (layout.source_file) {
        gridlet::test::write_file(dir + "/unit.c", run.out);
        gridlet::test::write_file(dir + "/main.c", "#include \"lvgl.h\"\nextern const " +
                                                       std::string(std::string(layout.type) == "lvgl" ? "lv_image_dsc_t" : "lv_img_dsc_t") +
                                                       " qr;\nint main(void) {\n    const void *volatile p = &qr;\n"
                                                       "    (void)p;\n    return 0;\n}\n");
    } else {
        gridlet::test::write_file(dir + "/data.h", run.out);
        gridlet::test::write_file(dir + "/unit.c", std::string("#include \"data.h\"\nconst void *array(void);\n"
                                                               "const void *array(void) { return ") +
                                                       layout.array + "; }\n" + second_use(layout));
        gridlet::test::write_file(dir + "/main.c", "const void *array(void);\nint main(void) {\n"
                                                   "    const void *volatile p = array();\n    (void)p;\n    return 0;\n}\n");
    }
    const std::string avr_gcc = tool({"avr-gcc"}), objdump = tool({"avr-objdump"});
    const std::vector<std::string> flags = {"-mmcu=atmega328p", "-Os", "-std=c99", "-Wall", "-Wextra", "-Werror", "-I" + dir};
    std::vector<std::string> compile_args = flags;
    compile_args.insert(compile_args.end(), {"-c", "-o", dir + "/unit.o", dir + "/unit.c"});
    CliRun compile = run_program(avr_gcc, compile_args);
    EXPECT_EQ(compile.exit_code, 0) << compile_error(compile, run.out.substr(0, 2000));
    std::vector<std::string> link_args = flags;
    link_args.insert(link_args.end(), {"-o", dir + "/program.elf", dir + "/main.c", dir + "/unit.o"});
    compile = run_program(avr_gcc, link_args);
    EXPECT_EQ(compile.exit_code, 0) << compile.err;
    return {section_of(run_program(objdump, {"-t", dir + "/unit.o"}).out, layout.array),
            section_of(run_program(objdump, {"-t", dir + "/program.elf"}).out, layout.array)};
}

// Without PROGMEM an AVR copies const data into RAM (.data) at start-up;
// with it the array stays in flash (.progmem.data, linked into .text).
TEST(CliStorage, ProgmemPutsTheArrayInAvrFlash) {
    const std::string dir = gridlet::test::make_temp_dir();
    for (const StorageLayout& layout : storage_layouts) {
        SCOPED_TRACE(layout.type);
        const auto [plain_object, plain_program] = avr_sections(dir, layout, {});
        EXPECT_EQ(plain_program, ".data");
        const auto [object, program] = avr_sections(dir, layout, {"--progmem"});
        EXPECT_EQ(object, ".progmem.data");
        EXPECT_EQ(program, ".text");
        if (!layout.source_file) {
            const auto [defined_object, defined_program] = avr_sections(dir, layout, {"--progmem", "--definition"});
            EXPECT_EQ(defined_object, ".progmem.data");
            EXPECT_EQ(defined_program, ".text");
        }
    }
    const CliRun reminder = run_cli({"-t", "c-rows", "--progmem", url});
    EXPECT_NE(reminder.out.find("pgm_read_byte"), std::string::npos) << reminder.out.substr(0, 600);
    EXPECT_NE(reminder.out.find("#ifdef __AVR__\n#include <avr/pgmspace.h>\n#endif\n#ifndef PROGMEM\n#define PROGMEM\n#endif\n"),
              std::string::npos);
    EXPECT_NE(run_cli({"-t", "rgb565", "--progmem", url}).out.find("pgm_read_word"), std::string::npos);
}

// The symbols named `name` in nm's listing of a program, with their types.
std::vector<std::string> symbols_named(const std::string& listing, const std::string& name) {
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
    const std::string cc = tool({"cc", "gcc"}), cxx = tool({"c++", "g++"}), nm = tool({"nm"});
    const std::string dir = gridlet::test::make_temp_dir();
    for (const StorageLayout& layout : storage_layouts) {
        if (layout.source_file) continue;
        const std::string array = layout.array;
        for (const bool progmem : {false, true}) {
            SCOPED_TRACE(std::string(layout.type) + (progmem ? " --progmem" : ""));
            const auto output = [&](const std::vector<std::string>& options) {
                std::vector<std::string> args = {"-t", layout.type};
                args.insert(args.end(), options.begin(), options.end());
                if (progmem) args.push_back("--progmem");
                args.push_back(wifi);
                const CliRun run = run_cli(args);
                EXPECT_EQ(run.exit_code, 0) << describe(run);
                return run.out;
            };
            const std::string first = "#include \"data.h\"\nint first(void);\nint first(void) { return " + array + "[0]; }\n" +
                                      second_use(layout);
            const std::string main = "#include \"data.h\"\nint first(void);\nint main(void) { return first() + " + array +
                                     "[1] > 200000; }\n" + second_use(layout, "second_in_main");
            gridlet::test::write_file(dir + "/first.c", first);
            gridlet::test::write_file(dir + "/main.c", main);
            gridlet::test::write_file(dir + "/first.cpp", "#include \"data.h\"\nextern \"C\" int first();\n"
                                                          "extern \"C\" int first() { return " + array + "[0]; }\n");
            const struct {
                const char* what;
                std::vector<std::string> header_options;
                bool separate_definition;
                std::vector<std::string> units;  // compiled with the C++ compiler when .cpp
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
                    const std::string object = dir + "/unit" + std::to_string(objects.size()) + ".o";
                    const bool cxx_unit = std::string(language) == "c++";
                    const CliRun result = run_program(cxx_unit ? cxx : cc,
                                                      {"-x", language, "-Wall", "-Wextra", "-Werror", "-I" + dir, "-c",
                                                       "-o", object, source});
                    EXPECT_EQ(result.exit_code, 0) << result.err;
                    objects.push_back(object);
                };
                if (build.separate_definition) {
                    gridlet::test::write_file(dir + "/definition.c", output({"--definition"}));
                    compile(dir + "/definition.c", build.definition_language);
                }
                for (const std::string& unit : build.units)
                    compile(dir + unit, unit.size() > 4 && unit.substr(unit.size() - 4) == ".cpp" ? "c++" : "c");
                if (build.units.size() == 1) compile(dir + "/main.c", "c");
                std::vector<std::string> link = {"-o", dir + "/program"};
                link.insert(link.end(), objects.begin(), objects.end());
                const CliRun linked = run_program(cxx, link);
                ASSERT_EQ(linked.exit_code, 0) << linked.err;
                EXPECT_EQ(run_program(dir + "/program", {}).exit_code, 0);
                const auto copies = symbols_named(run_program(nm, {dir + "/program"}).out, array);
                EXPECT_EQ(copies.size(), build.copies) << testing::PrintToString(copies);
                if (build.copies == 1 && !copies.empty()) {
                    EXPECT_EQ(copies[0], "R");  // global, read-only
                }
            }
        }
    }
}

// Every C layout in every storage form builds for a Cortex-M with warnings
// as errors, a header also when a file includes it twice.
TEST(CliStorage, EveryCLayoutBuildsForCortexM) {
    const std::string arm_gcc = tool({"arm-none-eabi-gcc"});
    const std::string dir = gridlet::test::make_temp_dir();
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
            const bool own_file = layout.source_file || (!form.empty() && form[0] == "--definition");
            if (own_file) {
                gridlet::test::write_file(dir + "/unit.c", run.out);
            } else {
                // Regression: a header included twice in one file (once
                // through another header) defined its array twice. The
                // standard X BitMap keeps its form, which has no guard.
                const bool standard_xbm = std::string(layout.type) == "xbm" && form.empty();
                const std::string include = "#include \"data.h\"\n";
                const std::string array = std::string(layout.type).rfind("lvgl", 0) == 0 ? "&qr" : layout.array;
                gridlet::test::write_file(dir + "/data.h", run.out);
                gridlet::test::write_file(dir + "/unit.c", (standard_xbm ? include : include + include) +
                                                               "const void *array(void);\n"
                                                               "const void *array(void) { return " + array + "; }\n" +
                                                               second_use(layout));
            }
            const CliRun compile = run_program(arm_gcc, {"-mcpu=cortex-m4", "-mthumb", "-std=c99", "-Wall", "-Wextra",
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

TEST(CliColours, ColourPngAndSvgScan) {
    const std::string dir = gridlet::test::make_temp_dir();
    const struct {
        int line;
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
        EXPECT_EQ(gridlet::test::read_png(png).colour_type, 3);  // a palette
        EXPECT_EQ(gridlet::test::read_png(png).bit_depth, 1);
        // On its own paper: zbar misses black on #767676 framed in white,
        // though it reads it surrounded by its own grey.
        const GrayImage grey = gridlet::test::read_png(png).gray;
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
    EXPECT_EQ(gridlet::test::read_png(gridlet::test::read_file(dir + "/plain.png")).colour_type, 0);
}

TEST(CliColours, RefusedPairsAndOptionMixesExitWithUsage) {
    const struct {
        int line;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {__LINE__, {"-t", "png", "--fg", "FFFFFF", "--bg", "000000"}, "is not darker than its background"},
        {__LINE__, {"-t", "rgb565", "--fg", "777777"}, "has a contrast ratio of 4.47:1"},
        {__LINE__, {"-t", "lvgl", "--fg", "FF0000"}, "has a contrast ratio of 3.99:1"},
        {__LINE__, {"-t", "lvgl8", "--bg", "000000"}, "is not darker than its background"},
        {__LINE__, {"-t", "svg", "--fg", "2020A0", "--bg", "2020A0"}, "is not darker than its background"},
        {__LINE__, {"-t", "png", "--fg", "12345"}, "--fg needs a colour as six hex digits RRGGBB"},
        {__LINE__, {"-t", "png", "--bg", "white"}, "--bg needs a colour as six hex digits RRGGBB"},
        {__LINE__, {"-t", "c-rows", "--fg", "000080"}, "--fg and --bg are for rgb565, gray2, gray4, rgb332, rgb888, argb8888, epaper-bwr, lvgl, lvgl8, lvgl-bin, lvgl8-bin, png and svg (not c-rows)"},
        {__LINE__, {"-t", "c", "--progmem"}, "--progmem, --definition and --declaration are for"},
        {__LINE__, {"-t", "png", "--definition"}, "--progmem, --definition and --declaration are for"},
        {__LINE__, {"-t", "c-rows", "--definition", "--declaration"}, "give either --definition (for one .c file) or --declaration (for its header)"},
        {__LINE__, {"-t", "c-pages", "--declaration", "--check"}, "--declaration holds no picture to check"},
        {__LINE__, {"-t", "png", "--swap-bytes"}, "--swap-bytes is for rgb565"},
        {__LINE__, {"-t", "lvgl8", "-s", "32", "-v", "40"}, "LVGL 8 images are at most 2047 pixels wide"},
        // Regression: only the width was held to the header's 11 bits, so a
        // frame 4000 pixels high was written with a height LVGL 8 truncates.
        {__LINE__, {"-t", "lvgl8", "--frame", "100x4000"}, "would be 100 x 4000; give a smaller frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        std::vector<std::string> args = c.args;
        args.push_back(url);
        const CliRun run = run_cli(args);
        EXPECT_EQ(run.exit_code, 2) << describe(run);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // The rule is named in full.
    const CliRun refused = run_cli({"-t", "png", "--fg", "777777", url});
    EXPECT_NE(refused.err.find("must be darker than the background, with a contrast ratio of at least 4.5:1"),
              std::string::npos)
        << refused.err;
}

// ---- The encoder in firmware ----------------------------------------------------

// One encoding the firmware makes, and the same call on the host.
struct FirmwareJob {
    int level;
    int version;
    bool smallest;
    std::string text;
    bool decodes;  // read back by the decoders as the same bytes (not Shift JIS)
};

std::vector<FirmwareJob> firmware_jobs() {
    std::string alphabet;
    while (alphabet.size() < 2953) alphabet += "the quick brown fox jumps over the lazy dog ";
    std::string kanji;
    for (int i = 0; i < 20; ++i) kanji += "\x93\xfa\x96\x7b\x8c\xea";  // Shift JIS pairs
    return {
        {QR_LEVEL_M, 0, false, "https://example.com/products/item?id=12345&ref=qr", true},
        {QR_LEVEL_Q, 0, false, wifi, true},
        {QR_LEVEL_H, 0, false, std::string(100, '7'), true},
        {QR_LEVEL_Q, 7, false, "HELLO WORLD", true},
        {QR_LEVEL_L, 0, false, alphabet.substr(0, 2953), true},  // version 40
        {QR_LEVEL_H, 0, false, alphabet.substr(0, 1273), true},  // version 40
        {QR_LEVEL_M, 0, false, kanji, false},
        {QR_LEVEL_H, 1, true, "A1111111B", true},
    };
}

// Every byte as a three-digit octal escape, which no following digit extends.
std::string c_string(const std::string& bytes) {
    std::string literal = "\"";
    for (const unsigned char byte : bytes) {
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\%03o", byte);
        literal += escape;
    }
    return literal + "\"";
}

// A firmware program that makes each job's symbol and prints its width, mask
// and bitmap, one line each.
std::string firmware_program(const std::vector<FirmwareJob>& jobs) {
    std::string jobs_table;
    for (const FirmwareJob& job : jobs)
        jobs_table += "    {" + std::to_string(job.level) + ", " + std::to_string(job.version) + ", " +
                      (job.smallest ? "1" : "0") + ", " + c_string(job.text) + ", " + std::to_string(job.text.size()) +
                      "},\n";
    return "#include <stdio.h>\n#include \"qr_encode.h\"\n"
           "static unsigned char bitmap[QR_BITMAP_BYTES];\n"
           "struct job { int level, version, smallest; const char *text; int length; };\n"
           "static const struct job jobs[] = {\n" + jobs_table + "};\n"
           "int main(void) {\n"
           "    for (unsigned i = 0; i < sizeof jobs / sizeof jobs[0]; ++i) {\n"
           "        const struct job *j = &jobs[i];\n"
           "        int width = j->smallest\n"
           "            ? qr_encode_smallest(j->level, j->version, j->text, j->length, 0, QR_ECI_NONE, bitmap)\n"
           "            : qr_encode(j->level, j->version, j->text, j->length, bitmap);\n"
           "        printf(\"%d %d \", width, qr_last_mask());\n"
           "        for (int b = 0; b < (width * width + 7) / 8; ++b) printf(\"%02x\", bitmap[b]);\n"
           "        printf(\"\\n\");\n"
           "    }\n"
           "    return 0;\n"
           "}\n";
}

// The encoder's sources and the program, compiled for `cpu` as a firmware
// build would (single-threaded: a bare-metal target has no thread-local
// storage) and linked with newlib under `specs`; the error, or "".
std::string build_firmware(const std::string& dir, const std::vector<std::string>& cpu, const std::string& specs,
                           const std::string& program) {
    const std::string gcc = tool({"arm-none-eabi-gcc"}), gxx = tool({"arm-none-eabi-g++"});
    if (gcc.empty() || gxx.empty()) return "no ARM cross compiler";
    gridlet::test::write_file(dir + "/main.c", program);
    std::vector<std::string> objects;
    std::vector<std::pair<std::string, std::string>> units = {{dir + "/main.c", gcc}};
    for (const auto& entry : std::filesystem::directory_iterator(GRIDLET_ENCODER_DIR))
        if (entry.path().extension() == ".cpp") units.emplace_back(entry.path().string(), gxx);
    for (const auto& [source, compiler] : units) {
        const std::string object = dir + "/" + std::filesystem::path(source).stem().string() + ".o";
        std::vector<std::string> args = cpu;
        const bool cxx = compiler == gxx;
        for (const std::string flag : {"-Os", "-Wall", "-Wextra", "-Werror", "-DQR_SINGLE_THREADED", "-I" GRIDLET_ENCODER_DIR})
            args.push_back(flag);
        if (cxx) {
            for (const std::string flag : {"-std=c++20", "-fno-exceptions", "-fno-rtti"}) args.push_back(flag);
        } else {
            for (const std::string flag : {"-std=c99", "-pedantic"}) args.push_back(flag);
        }
        for (const std::string& flag : {std::string("-c"), std::string("-o"), object, source}) args.push_back(flag);
        const CliRun compile = run_program(compiler, args);
        if (compile.exit_code != 0) return source + ": " + compile.err;
        objects.push_back(object);
    }
    std::vector<std::string> link = cpu;
    link.push_back("--specs=" + specs);
    link.insert(link.end(), objects.begin(), objects.end());
    for (const std::string& flag : {std::string("-o"), dir + "/firmware.elf"}) link.push_back(flag);
    const CliRun linked = run_program(gcc, link);
    return linked.exit_code == 0 ? "" : "link: " + linked.err;
}

// Regression: the encoder's thread-local state left a Cortex-M firmware
// unlinkable (no __aeabi_read_tp on bare metal). Single-threaded, it links
// with newlib alone: no C++ runtime, no thread support.
TEST(FirmwareEncoder, LinksForCortexMSingleThreaded) {
    const std::string dir = gridlet::test::make_temp_dir();
    EXPECT_EQ(build_firmware(dir, {"-mcpu=cortex-m4", "-mthumb"}, "nosys.specs", firmware_program(firmware_jobs())),
              "");
}

// The encoder built for a 32-bit bare-metal ARM target, run under qemu-arm
// (semihosting prints its lines): every symbol is the host's, bit for bit,
// mask included, and both decoders read it back.
TEST(FirmwareEncoder, RunsOnABareMetalArmTargetAsOnTheHost) {
    const std::string qemu = tool({"qemu-arm"});
    ASSERT_FALSE(qemu.empty());
    const std::string dir = gridlet::test::make_temp_dir();
    const std::vector<FirmwareJob> jobs = firmware_jobs();
    ASSERT_EQ(build_firmware(dir, {"-mcpu=cortex-a9", "-mthumb"}, "rdimon.specs", firmware_program(jobs)), "");
    const CliRun run = run_program(qemu, {"-cpu", "cortex-a9", dir + "/firmware.elf"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::istringstream lines(run.out);
    for (const FirmwareJob& job : jobs) {
        SCOPED_TRACE(job.text.substr(0, 40));
        int width = 0, mask = 0;
        std::string hex;
        ASSERT_TRUE(lines >> width >> mask >> hex) << run.out.substr(0, 400);
        std::vector<unsigned char> host(QR_BITMAP_BYTES);
        const int text_length = static_cast<int>(job.text.size());
        const int host_width =
            job.smallest
                ? qr_encode_smallest(job.level, job.version, job.text.data(), text_length, 0, QR_ECI_NONE, host.data())
                : qr_encode(job.level, job.version, job.text.data(), text_length, host.data());
        ASSERT_GT(host_width, 0);
        EXPECT_EQ(width, host_width);
        EXPECT_EQ(mask, qr_last_mask());
        std::vector<unsigned char> firmware;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            firmware.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        host.resize(static_cast<std::size_t>((host_width * host_width + 7) / 8));
        ASSERT_EQ(firmware, host);
        if (!job.decodes) continue;
        const GrayImage image = gridlet::test::render_bitmap(firmware.data(), width, 3, 4);
        for (const auto& decoder : gridlet::test::decoders) {
            const auto decoded = decoder.decode(image);
            ASSERT_TRUE(decoded.has_value()) << decoder.name;
            EXPECT_EQ(decoded->bytes, job.text) << decoder.name;
        }
    }
}

}  // namespace
