// gridlet-cli's outputs used the way embedded developers use them: drawn by
// each display library's documented drawing loop, by MicroPython's real
// framebuf module, rendered by librsvg, ImageMagick and Chromium, and built
// for AVR and Cortex-M microcontrollers. Every picture must read back as the
// input with both zbar and zxing-cpp.
//
// Two tables drive it: `rows` below (layout, options, consumer, crossed with
// every text), and the README's recipes (each exact command, drawn by the
// consumer that its marker names), so that the README cannot drift from what
// is tested.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cli_runner.h"
#include "consumers.h"
#include "decode.h"

namespace {

using gridlet::test::CliRun;
using gridlet::test::find_consumer;
using gridlet::test::GrayImage;
using gridlet::test::Output;
using gridlet::test::Seen;

struct Text {
    const char* label;
    std::string text;
};

std::string three_hundred_characters() {
    const std::string sentence = "Gridlet puts a QR Code on every small display, one command and one paste away. ";
    std::string text;
    while (text.size() < 300) text += sentence;
    return text.substr(0, 300);
}

const std::vector<Text> texts = {
    {"url", "https://example.org/gridlet?id=42"},
    {"wifi", "WIFI:S:MyNetwork;T:WPA;P:correct-horse-battery;;"},
    {"300_characters", three_hundred_characters()},
    {"japanese", "こんにちは、世界。QRコードの試験です"},
};

// One way of using a layout: the options a user gives it and the consumer
// that draws or builds the result (see consumers.h for the names). A new
// layout or option adds one row per consumer that takes it; `expect` is what
// a build check holds the result to.
struct Row {
    int line;
    const char* layout;
    std::vector<std::string> options;
    const char* consumer;
    const char* expect = "";
};

const Row rows[] = {
    // Drawn on a light screen, the set bits dark: the symbol as it is; the
    // screen around it is the quiet zone.
    {__LINE__, "c-rows", {}, "adafruit-gfx/paper"},
    {__LINE__, "xbm", {}, "u8g2/paper"},
    {__LINE__, "c-rows", {}, "framebuf-MONO_HLSB/paper"},
    {__LINE__, "c-pages", {}, "framebuf-MONO_VLSB/paper"},
    {__LINE__, "xbm", {}, "framebuf-MONO_HMSB/paper"},
    // On an OLED the set bits are lit and the rest of the screen is dark: the
    // light modules and a quiet zone of their own must be the set bits.
    {__LINE__, "c-rows", {"--invert", "-m", "2"}, "adafruit-gfx/oled"},
    {__LINE__, "xbm", {"--invert", "-m", "2"}, "u8g2/oled"},
    {__LINE__, "c-pages", {"--invert", "-m", "2"}, "ssd1306/oled"},
    {__LINE__, "c-pages", {"--invert", "-m", "2"}, "framebuf-MONO_VLSB/oled"},
    // Controllers that show the picture another way round: mirrored or
    // turned in the data, so that the display's scan undoes it.
    {__LINE__, "c-pages", {"--invert", "-m", "2", "--mirror-x"}, "ssd1306-remapped/oled"},
    {__LINE__, "c-pages", {"--invert", "-m", "2", "--rotate", "90"}, "ssd1306-sideways/oled"},
    // E-paper whose 1 bits are white, written through a window of whole
    // bytes: the light modules are the set bits, and the quiet zone must be
    // in the data, for the clear padding bits at the end of each row show
    // dark beside the symbol.
    {__LINE__, "c-rows", {"--invert", "-m", "2"}, "panel-buffer/epaper"},
    // Renderers.
    {__LINE__, "svg", {}, "rsvg-convert"},
    {__LINE__, "svg", {}, "imagemagick"},
    {__LINE__, "svg", {}, "chromium"},
    {__LINE__, "png", {}, "imagemagick"},
    {__LINE__, "png", {}, "chromium"},
    // Builds: the section that holds the array on an AVR (a static const
    // array is in .rodata, which AVR's start-up code copies to RAM; XBM is
    // not const, so .data), and the copies in a Cortex-M program whose two
    // source files include the header (static arrays: one each).
    {__LINE__, "c-rows", {}, "avr-gcc", ".rodata"},
    {__LINE__, "c-pages", {}, "avr-gcc", ".rodata"},
    {__LINE__, "xbm", {}, "avr-gcc", ".data"},
    {__LINE__, "c-rows", {}, "arm-none-eabi-gcc", "2"},
    {__LINE__, "c-pages", {}, "arm-none-eabi-gcc", "2"},
    {__LINE__, "xbm", {}, "arm-none-eabi-gcc", "2"},
    // With --progmem the array stays in an AVR's flash, and draws as before.
    {__LINE__, "c-rows", {"--progmem"}, "avr-gcc", ".progmem.data"},
    {__LINE__, "c-pages", {"--progmem"}, "avr-gcc", ".progmem.data"},
    {__LINE__, "xbm", {"--progmem"}, "avr-gcc", ".progmem.data"},
    {__LINE__, "c-rows", {"--progmem"}, "adafruit-gfx/paper"},
    {__LINE__, "xbm", {"--progmem", "--definition"}, "u8g2/paper"},
    {__LINE__, "c-pages", {"--progmem"}, "arm-none-eabi-gcc", "2"},
    // LVGL images drawn in their palette colours through the descriptor, on
    // a white screen; "nested" finds lvgl.h as "lvgl/lvgl.h".
    {__LINE__, "lvgl", {}, "lvgl9"},
    {__LINE__, "lvgl", {"-s", "2", "-m", "2", "--fg", "000080", "--bg", "FFFF00"}, "lvgl9", "nested"},
    {__LINE__, "lvgl8", {}, "lvgl8", "nested"},
    {__LINE__, "lvgl8", {"-m", "0", "--fg", "333333", "--bg", "EEEEEE", "--progmem"}, "lvgl8"},
    // Every --format through the descriptor, its colour format named by
    // the number LVGL documents (lv_color_format_t, lv_img_cf_t); LVGL 8's
    // true colour built at the LV_COLOR_DEPTH it needs.
    {__LINE__, "lvgl", {"--format", "i2", "--fg", "003366", "--bg", "FFEECC"}, "lvgl9", "cf 8"},
    {__LINE__, "lvgl", {"--format", "i4", "-s", "2"}, "lvgl9", "cf 9"},
    {__LINE__, "lvgl", {"--format", "l8", "--fg", "204060", "--bg", "F0F0E0"}, "lvgl9", "cf 6"},
    {__LINE__, "lvgl", {"--format", "a8"}, "lvgl9", "cf 14"},
    {__LINE__, "lvgl", {"--format", "rgb565", "--fg", "003366", "--bg", "FFEECC"}, "lvgl9", "cf 18"},
    {__LINE__, "lvgl", {"--format", "rgb888", "--fg", "800000"}, "lvgl9", "cf 15"},
    {__LINE__, "lvgl", {"--format", "argb8888", "--bg", "E0FFE0"}, "lvgl9", "cf 16"},
    {__LINE__, "lvgl8", {"--format", "i2"}, "lvgl8", "cf 8"},
    {__LINE__, "lvgl8", {"--format", "i4", "--fg", "000080", "--bg", "FFFF00"}, "lvgl8", "cf 9"},
    {__LINE__, "lvgl8", {"--format", "a8", "-s", "2"}, "lvgl8", "cf 14"},
    {__LINE__, "lvgl8", {"--format", "rgb565", "--fg", "003366"}, "lvgl8", "cf 4 depth 16"},
    {__LINE__, "lvgl8", {"--format", "argb8888", "--bg", "FFEECC"}, "lvgl8", "cf 5 depth 32"},
    // The binary image files, read as LVGL's file decoder reads them.
    {__LINE__, "lvgl-bin", {}, "lvgl9-bin", "cf 7"},
    {__LINE__, "lvgl-bin", {"--format", "i2", "--fg", "003366", "--bg", "FFEECC"}, "lvgl9-bin", "cf 8"},
    {__LINE__, "lvgl-bin", {"--format", "i4", "-s", "3"}, "lvgl9-bin", "cf 9"},
    {__LINE__, "lvgl-bin", {"--format", "l8"}, "lvgl9-bin", "cf 6"},
    {__LINE__, "lvgl-bin", {"--format", "a8"}, "lvgl9-bin", "cf 14"},
    {__LINE__, "lvgl-bin", {"--format", "rgb565", "--frame", "120x100"}, "lvgl9-bin", "cf 18"},
    {__LINE__, "lvgl-bin", {"--format", "rgb888", "--fg", "003366"}, "lvgl9-bin", "cf 15"},
    {__LINE__, "lvgl-bin", {"--format", "argb8888", "-m", "2"}, "lvgl9-bin", "cf 16"},
    {__LINE__, "lvgl8-bin", {}, "lvgl8-bin", "cf 7"},
    {__LINE__, "lvgl8-bin", {"--format", "i2", "-s", "2"}, "lvgl8-bin", "cf 8"},
    {__LINE__, "lvgl8-bin", {"--format", "i4", "--fg", "400000"}, "lvgl8-bin", "cf 9"},
    {__LINE__, "lvgl8-bin", {"--format", "a8"}, "lvgl8-bin", "cf 14"},
    {__LINE__, "lvgl8-bin", {"--format", "rgb565", "--bg", "FFEECC"}, "lvgl8-bin", "cf 4 depth 16"},
    {__LINE__, "lvgl8-bin", {"--format", "argb8888"}, "lvgl8-bin", "cf 5 depth 32"},
    // Colour displays: each RGB565 value as drawRGBBitmap writes it, or the
    // swapped bytes as they lie in memory, as a display's bus sends them.
    {__LINE__, "rgb565", {}, "adafruit-gfx-rgb565"},
    {__LINE__, "rgb565", {"-s", "2", "--fg", "003366", "--bg", "FFEECC"}, "adafruit-gfx-rgb565"},
    {__LINE__, "rgb565", {"--swap-bytes", "--fg", "0000FF", "--bg", "FFE000"}, "tft-espi-dma"},
    // Three-colour e-paper: both planes into the controller's RAMs, the
    // panel's picture as its datasheet composes them; red ink, a yellow
    // panel's paper, a whole 296 x 128 panel and either red polarity.
    {__LINE__, "epaper-bwr", {"-s", "3"}, "epaper-ssd1680"},
    {__LINE__, "epaper-bwr", {"--frame", "296x128", "--fg", "B00000"}, "epaper-ssd1680"},
    {__LINE__, "epaper-bwr", {"--frame", "296x128", "--bg", "FFD000", "--red-bit", "0"}, "epaper-uc8151-red0", "yellow"},
    {__LINE__, "epaper-bwr", {"-s", "2", "--progmem", "--fg", "A00000", "--red-bit", "0"}, "epaper-uc8151-red0"},
    // Colour PNG and SVG through the renderers.
    {__LINE__, "png", {"--fg", "003366", "--bg", "FFEECC"}, "imagemagick"},
    {__LINE__, "svg", {"--fg", "003366", "--bg", "FFEECC"}, "rsvg-convert"},
    {__LINE__, "svg", {"--fg", "003366", "--bg", "FFEECC"}, "chromium"},
    // Grey controllers, the levels light and the panel unlit around: an
    // SSD1322's window is whole columns of 4 pixels (a frame 128 wide), an
    // SSD1327's of 2, its first pixel low; grey e-paper cleared to white.
    {__LINE__, "gray4", {"--frame", "128x96"}, "ssd1322"},
    {__LINE__, "gray4", {"--frame", "128x96", "--fg", "333333", "--bg", "CCCCCC"}, "ssd1322"},
    {__LINE__, "gray4", {"--pixel-order", "low"}, "ssd1327"},
    {__LINE__, "gray4", {"--pixel-order", "low", "--frame", "128x128", "--progmem"}, "ssd1327"},
    {__LINE__, "gray2", {"-s", "2"}, "gray2-epaper"},
    {__LINE__, "gray2", {"--invert"}, "gray2-epaper-ink"},
    // MicroPython's own framebuf: GS4_HMSB takes a byte's first pixel in
    // its high nibble (the default order), GS2_HMSB in its low bits.
    {__LINE__, "gray4", {}, "framebuf-GS4_HMSB"},
    {__LINE__, "gray4", {"-s", "2", "--fg", "333333", "--bg", "CCCCCC"}, "framebuf-GS4_HMSB"},
    {__LINE__, "gray2", {"--pixel-order", "low"}, "framebuf-GS2_HMSB"},
    // Colour frame buffers, the bytes as they lie in memory.
    {__LINE__, "rgb332", {}, "rgb332-framebuffer"},
    {__LINE__, "rgb332", {"--fg", "000080", "--bg", "FFFF00"}, "rgb332-framebuffer"},
    {__LINE__, "rgb888", {"--fg", "003366", "--bg", "FFEECC"}, "rgb888-framebuffer"},
    {__LINE__, "argb8888", {"-s", "2", "--fg", "003366", "--bg", "FFEECC"}, "argb8888-framebuffer"},
    // The bytes alone, as a file that fills a whole frame.
    {__LINE__, "gray4", {"--binary", "--frame", "256x128", "-o", "frame.bin"}, "ssd1322-file"},
    {__LINE__, "argb8888", {"--binary", "--frame", "320x240", "-o", "frame.bin"}, "argb8888-file"},
};

bool is_ascii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Both decoders must read the input back, and not as a mirror image: ASCII
// as the exact bytes, other text as the exact characters (the symbol says
// how: ECI or Kanji).
void expect_reads_back(const GrayImage& picture, const std::string& text, const std::string& where) {
    for (const auto& decoder : gridlet::test::decoders) {
        const auto decoded = decoder.decode(picture);
        if (!decoded) {
            ADD_FAILURE() << where << ": " << decoder.name << " finds no symbol in the " << picture.width << " x "
                          << picture.height << " picture";
            continue;
        }
        // A mirror image is not what was encoded, though both decoders may read it.
        EXPECT_FALSE(decoded->mirrored) << where << ": " << decoder.name << " reads a mirror image";
        if (is_ascii(text))
            EXPECT_EQ(decoded->bytes, text) << where << ": " << decoder.name;
        else
            EXPECT_EQ(decoded->text_utf8, text) << where << ": " << decoder.name;
    }
}

std::string extension(const std::string& layout) {
    if (layout == "png" || layout == "svg" || layout == "xbm") return layout;
    return "h";
}

// Runs gridlet-cli with `args`, its -o file (or standard output) in `dir`.
std::optional<Output> produce(std::vector<std::string> args, const std::string& dir, std::string& failure) {
    Output output;
    output.dir = dir;
    output.layout = "c";
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "-t" || args[i] == "--type") output.layout = args[i + 1];
        if (args[i] == "-o" || args[i] == "--output") output.path = args[i + 1] = dir + "/" + args[i + 1];
    }
    const CliRun run = gridlet::test::run_cli(args);
    if (run.exit_code != 0) {
        failure = "gridlet-cli exits " + std::to_string(run.exit_code) + ": " + run.err;
        return std::nullopt;
    }
    if (output.path.empty()) {
        output.path = dir + "/output." + extension(output.layout);
        gridlet::test::write_file(output.path, run.out);
    }
    output.contents = gridlet::test::read_file(output.path);
    return output;
}

// The consumer's verdict on an output: no failure, and for a drawing
// consumer a picture that reads back as `text`.
void check_consumed(const std::string& consumer_name, const std::vector<std::string>& args, const std::string& expect,
                    const std::string& text, const std::string& where) {
    const auto consumer = find_consumer(consumer_name);
    ASSERT_TRUE(consumer) << where << ": no consumer named " << consumer_name;
    std::string failure;
    const auto output = produce(args, gridlet::test::make_temp_dir(), failure);
    ASSERT_TRUE(output) << where << ": " << failure;
    const Seen seen = consumer->consume(*output, expect);
    ASSERT_EQ(seen.failure, "") << where;
    if (!consumer->draws) return;
    ASSERT_TRUE(seen.picture) << where << ": " << consumer_name << " drew nothing";
    expect_reads_back(*seen.picture, text, where);
}

// A text output of several symbols (--split), each behind its heading
// "/* symbol I of N ...": drawn one by one by the consumer, each read by
// zxing-cpp as its place in a sequence of that many with one parity, all
// of them joined by zxing-cpp and seen side by side by zbar as `text`.
void check_sequence_consumed(const std::string& consumer_name, const std::vector<std::string>& args,
                             const std::string& text, const std::string& where) {
    const auto consumer = find_consumer(consumer_name);
    ASSERT_TRUE(consumer && consumer->draws) << where << ": no drawing consumer named " << consumer_name;
    std::string failure;
    const auto output = produce(args, gridlet::test::make_temp_dir(), failure);
    ASSERT_TRUE(output) << where << ": " << failure;
    const std::string heading = "/* symbol ";
    const std::string symbols = output->contents.substr(0, output->contents.rfind("\n/* The index of the "));
    std::vector<GrayImage> pictures;
    for (std::size_t at = symbols.find(heading); at != std::string::npos;) {
        const std::size_t next = symbols.find(heading, at + heading.size());
        Output part = *output;
        part.contents = symbols.substr(at, next == std::string::npos ? std::string::npos : next - at);
        part.dir = gridlet::test::make_temp_dir();
        part.path = part.dir + "/symbol." + extension(part.layout);
        gridlet::test::write_file(part.path, part.contents);
        const Seen seen = consumer->consume(part, "");
        ASSERT_EQ(seen.failure, "") << where << ": symbol " << pictures.size() + 1;
        ASSERT_TRUE(seen.picture) << where << ": " << consumer_name << " drew nothing";
        pictures.push_back(*seen.picture);
        at = next;
    }
    ASSERT_GE(pictures.size(), 2u) << where << ": not a sequence of symbols";
    std::string parity;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const auto read = gridlet::test::decode_zxing(pictures[i]);
        ASSERT_TRUE(read) << where << ": zxing-cpp finds no symbol " << i + 1;
        EXPECT_EQ(read->sequence_index, static_cast<int>(i)) << where;
        EXPECT_EQ(read->sequence_size, static_cast<int>(pictures.size())) << where;
        if (i == 0) parity = read->sequence_id;
        EXPECT_EQ(read->sequence_id, parity) << where;
    }
    const auto joined = gridlet::test::decode_zxing_sequence(pictures);
    ASSERT_TRUE(joined) << where << ": zxing-cpp does not join the sequence";
    EXPECT_EQ(is_ascii(text) ? joined->bytes : joined->text_utf8, text) << where;
    const auto zbar = gridlet::test::decode_zbar(gridlet::test::pictures_in_a_grid(pictures, 255));
    ASSERT_TRUE(zbar) << where << ": zbar reads no sequence in the symbols side by side";
    EXPECT_EQ(is_ascii(text) ? zbar->bytes : zbar->text_utf8, text) << where;
}

// ---- the table ------------------------------------------------------------

class ConsumerTable : public testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

TEST_P(ConsumerTable, ReadsBackAsTheInput) {
    const Row& row = rows[std::get<0>(GetParam())];
    const Text& text = texts[std::get<1>(GetParam())];
    std::vector<std::string> args = {"-t", row.layout};
    args.insert(args.end(), row.options.begin(), row.options.end());
    args.push_back(text.text);
    check_consumed(row.consumer, args, row.expect, text.text,
                   std::string("row at line ") + std::to_string(row.line) + " (" + row.layout + " for " +
                       row.consumer + "), text " + text.label);
}

std::string test_name(std::string name) {
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Consumers, ConsumerTable,
    testing::Combine(testing::Range<std::size_t>(0, std::size(rows)), testing::Range<std::size_t>(0, texts.size())),
    [](const testing::TestParamInfo<ConsumerTable::ParamType>& info) {
        const Row& row = rows[std::get<0>(info.param)];
        return test_name(std::string(row.consumer) + "_" + row.layout + "_line" + std::to_string(row.line) + "_" +
                         texts[std::get<1>(info.param)].label);
    });

// ---- the README's recipes -------------------------------------------------

// A recipe in the README: a `<!-- recipe: CONSUMER -->` line, then a code
// block whose first command is run exactly as written. The picture reads
// back as the command's last word, or, for a command that builds its text
// (a payload option), as the text given after "reads " in the marker:
// `<!-- recipe: CONSUMER reads TEXT -->`. `<!-- recipe: CONSUMER sequence -->`
// marks a command that spreads its text over several symbols (--split):
// each is drawn by itself and read as its place, and all of them together
// read as the text.
struct Recipe {
    int line = 0;
    std::string consumer;
    std::string command;
    std::optional<std::string> reads;
    bool sequence = false;
};

std::vector<Recipe> readme_recipes() {
    std::ifstream in(GRIDLET_README);
    std::vector<Recipe> recipes;
    const std::string marker = "<!-- recipe: ";
    int number = 0;
    bool pending = false;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.rfind(marker, 0) == 0 && line.size() > marker.size() + 4) {
            std::string said = line.substr(marker.size(), line.size() - marker.size() - 4);
            Recipe recipe{number, said, "", std::nullopt};
            if (const std::size_t reads = said.find(" reads "); reads != std::string::npos) {
                recipe.consumer = said.substr(0, reads);
                recipe.reads = said.substr(reads + 7);
            } else if (const std::size_t sequence = said.find(" sequence"); sequence != std::string::npos) {
                recipe.consumer = said.substr(0, sequence);
                recipe.sequence = true;
            }
            recipes.push_back(recipe);
            pending = true;
        } else if (pending && line.rfind("gridlet-cli ", 0) == 0) {
            recipes.back().command = line;
            pending = false;
        }
    }
    return recipes;
}

// The words of a command line with '...' and "..." quoting, as the shell
// splits it; a character that would make the shell do more (a pipe, a
// redirection, an expansion, a comment) leaves it unsplit (empty result).
std::vector<std::string> shell_words(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = command.find(c, i + 1);
            if (end == std::string::npos) return {};
            const std::string quoted = command.substr(i + 1, end - i - 1);
            if (c == '"' && quoted.find_first_of("$`\\") != std::string::npos) return {};
            word += quoted;
            in_word = true;
            i = end;
        } else if (c == ' ') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else if (std::string("|&;<>()$`\\#*?").find(c) != std::string::npos) {
            return {};
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

// CTest lists each test with its parameter: the command.
void PrintTo(const Recipe& recipe, std::ostream* out) { *out << recipe.command; }

class ReadmeRecipe : public testing::TestWithParam<Recipe> {};

TEST_P(ReadmeRecipe, ReadsBackAsTheInput) {
    const Recipe& recipe = GetParam();
    const std::string where = "README.md line " + std::to_string(recipe.line) + " (" + recipe.consumer + ")";
    ASSERT_NE(recipe.command, "") << where << ": no gridlet-cli command follows the marker";
    std::vector<std::string> words = shell_words(recipe.command);
    ASSERT_GE(words.size(), 2u) << where << ": a command the test cannot split: " << recipe.command;
    // The text is the last word, unless the marker says what the command builds.
    const std::string text = recipe.reads.value_or(words.back());
    words.erase(words.begin());
    if (recipe.sequence)
        check_sequence_consumed(recipe.consumer, words, text, where + ": " + recipe.command);
    else
        check_consumed(recipe.consumer, words, "", text, where + ": " + recipe.command);
}

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeRecipe, testing::ValuesIn(readme_recipes()),
                         [](const testing::TestParamInfo<Recipe>& info) {
                             return test_name(info.param.consumer + "_line" + std::to_string(info.param.line));
                         });

// LVGL 8's true colour is the build's own pixel: an image of one depth
// must stop the build of another instead of showing garbage.
TEST(LvglTrueColour, StopsTheBuildAtAnotherColourDepth) {
    const struct {
        int line;
        const char* format;
        const char* depth;
        const char* says;
    } cases[] = {
        {__LINE__, "rgb565", "32", "LV_COLOR_DEPTH 16"},
        {__LINE__, "argb8888", "16", "LV_COLOR_DEPTH 32"},
    };
    const auto consumer = find_consumer("lvgl8");
    ASSERT_TRUE(consumer);
    for (const auto& c : cases) {
        std::string failure;
        const auto output =
            produce({"-t", "lvgl8", "--format", c.format, "Hi"}, gridlet::test::make_temp_dir(), failure);
        ASSERT_TRUE(output) << "line " << c.line << ": " << failure;
        const Seen seen = consumer->consume(*output, std::string("depth ") + c.depth);
        EXPECT_NE(seen.failure.find("the C compiler failed"), std::string::npos) << "line " << c.line;
        EXPECT_NE(seen.failure.find(c.says), std::string::npos) << "line " << c.line << ": " << seen.failure;
    }
}

// Regression guard: each display library's section keeps its recipe, so a
// section cannot lose its tested command unnoticed.
TEST(ReadmeRecipes, EveryDisplayLibraryHasOne) {
    std::set<std::string> libraries;
    for (const Recipe& recipe : readme_recipes()) libraries.insert(recipe.consumer.substr(0, recipe.consumer.find('/')));
    for (const char* library : {"adafruit-gfx", "u8g2", "ssd1306", "framebuf-MONO_HLSB", "framebuf-MONO_VLSB",
                                "framebuf-MONO_HMSB", "framebuf-GS4_HMSB", "framebuf-GS2_HMSB", "panel-buffer",
                                "ssd1322", "ssd1327", "gray2-epaper", "rgb332-framebuffer", "rgb888-framebuffer",
                                "argb8888-framebuffer", "epaper-ssd1680", "lvgl9", "lvgl9-bin", "lvgl8-bin"})
        EXPECT_TRUE(libraries.count(library)) << "README.md has no recipe for " << library;
}

}  // namespace
