// gridlet-cli --batch: every line comes out exactly as that text alone would
// (renamed NAME_N), in every layout of the table and under the usual
// options; the C layouts end with an index that a program walks to decode
// every symbol; the image layouts write a file a line that both decoders
// read back as the line; the lines are split as documented; a failing line
// stops the batch with its number and writes nothing, as does a temporary
// file that cannot hold the output; the thread count and the source (file or
// standard input) change nothing; the progress bar shows on a terminal only.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "cli_run.h"
#include "cli_runner.h"
#include "decode.h"
#include "layout_readers.h"
#include "output_layouts.h"

namespace {

using gridlet::test::CliRun;
using gridlet::test::list_dir;
using gridlet::test::make_temp_dir;
using gridlet::test::read_file;
using gridlet::test::run_cli;
using gridlet::test::write_file;

// Texts of every kind the encoder meets: alphanumerics, a web address, UTF-8
// (behind an ECI), text that goes to Kanji mode, digits, blanks and '|'.
const std::vector<std::string> sample_lines = {
    "HELLO WORLD",
    "https://example.com/products/item?id=00042&ref=qr",
    "Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln",
    "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
    "0123456789012345678901234567890",
    "two words | and a bar",
};

std::string batch_file(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\n";
    return bytes;
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A text layout's batch without the index that a C layout's ends with.
std::string outputs_part(const std::string& out) {
    const std::size_t index = out.rfind("\n/* The index of the ");
    return index == std::string::npos ? out : out.substr(0, index);
}

// What a text layout's batch must print before its index: each line's own
// output under NAME_N, an empty line between two.
std::string expected_batch(const std::vector<std::string>& texts, const std::vector<std::string>& args,
                           const std::string& name) {
    std::string whole;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const CliRun single = run_cli(with(args, {"--name", name + "_" + std::to_string(i + 1), "--", texts[i]}));
        EXPECT_EQ(single.exit_code, 0) << "line " << i + 1 << ": " << describe(single);
        if (i > 0) whole += '\n';
        whole += single.out;
    }
    return whole;
}

TEST(CliBatch, EveryLayoutGivesEachLineTheOutputOfThatTextAlone) {
    struct OptionSet {
        std::vector<std::string> args;
        std::string name;  // the --name among args, or the default
    };
    const std::vector<OptionSet> option_sets = {
        {{}, "qr"},
        {{"-l", "H", "-s", "2", "-m", "1", "--invert", "--name", "logo"}, "logo"},
        {{"--raw", "--no-eci", "-v", "5", "-l", "Q"}, "qr"},
        {{"--check", "-l", "L", "--smallest"}, "qr"},
        {{"--frame", "100x80", "--invert"}, "qr"},
    };
    const std::string dir = make_temp_dir();
    write_file(dir + "/batch.txt", batch_file(sample_lines));
    for (const gridlet::OutputLayout& layout : gridlet::output_layouts()) {
        for (std::size_t set = 0; set < option_sets.size(); ++set) {
            SCOPED_TRACE(std::string("-t ") + layout.name + ", option set " + std::to_string(set));
            std::vector<std::string> args = with({"-t", layout.name}, option_sets[set].args);
            // Those layouts refuse --invert, which makes only a negative of their colours.
            if (layout.inversion == gridlet::Inversion::refused)
                args.erase(std::remove(args.begin(), args.end(), "--invert"), args.end());
            if (!layout.one_per_file) {
                const CliRun batch = run_cli(with(args, {"--batch", dir + "/batch.txt"}));
                ASSERT_EQ(batch.exit_code, 0) << describe(batch);
                EXPECT_EQ(batch.err, "");
                const std::string outputs = outputs_part(batch.out);
                EXPECT_EQ(outputs, expected_batch(sample_lines, args, option_sets[set].name));
                // Every C layout ends with the index; the terminal preview has none.
                EXPECT_EQ(outputs.size() < batch.out.size(), std::string(layout.name) != "utf8");
                continue;
            }
            const std::string out = dir + "/" + layout.name + std::to_string(set);
            ASSERT_EQ(::mkdir(out.c_str(), 0777), 0);
            const CliRun batch = run_cli(with(args, {"--batch", dir + "/batch.txt", "-o", out + "/qr_%d"}));
            ASSERT_EQ(batch.exit_code, 0) << describe(batch);
            EXPECT_EQ(batch.out, "");
            EXPECT_EQ(list_dir(out).size(), sample_lines.size());
            for (std::size_t i = 0; i < sample_lines.size(); ++i) {
                const CliRun single = run_cli(with(args, {"--", sample_lines[i]}));
                ASSERT_EQ(single.exit_code, 0) << describe(single);
                EXPECT_EQ(read_file(out + "/qr_" + std::to_string(i + 1)), single.out) << "line " << i + 1;
            }
        }
    }
}

// One output holds many arrays: nothing in a C layout's output may be
// defined once only per file (a fixed name, a helper array), or the batch
// would not compile where each text alone does.
TEST(CliBatch, CBatchesCompileAsOneUnit) {
    struct Case {
        const char* layout;
        const char* header;  // of tests/data/lvgl, as lvgl.h; null for none
    };
    const Case cases[] = {{"c", nullptr},      {"c-rows", nullptr}, {"c-pages", nullptr}, {"xbm", nullptr},
                          {"rgb565", nullptr}, {"epaper-bwr", nullptr}, {"lvgl", "lvgl9.h"}, {"lvgl8", "lvgl8.h"},
                          {"gray2", nullptr},  {"gray4", nullptr},  {"rgb332", nullptr}, {"rgb888", nullptr},
                          {"argb8888", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const std::string dir = make_temp_dir();
        write_file(dir + "/batch.txt", batch_file({"one", "two", "three"}));
        if (c.header != nullptr)
            write_file(dir + "/lvgl.h", read_file(std::string(GRIDLET_TEST_DATA_DIR) + "/lvgl/" + c.header));
        const CliRun run = run_cli({"--batch", dir + "/batch.txt", "-t", c.layout, "-o", dir + "/batch.h"});
        ASSERT_EQ(run.exit_code, 0) << describe(run);
        write_file(dir + "/unit.c", "#include <stdint.h>\ntypedef unsigned char uchar;\n#include \"batch.h\"\n");
        const CliRun compile = gridlet::test::run_program(
            GRIDLET_SYSTEM_CC, {"-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", "-Wno-unused-variable",
                                "-Wno-unused-const-variable", "-I" + dir, "-c", "-o", dir + "/unit.o", dir + "/unit.c"});
        EXPECT_EQ(compile.exit_code, 0) << compile.err;
    }
}

// A raster (1 = ink) as a grey image, `scale` pixels a pixel.
gridlet::test::GrayImage grey(const gridlet::Raster& raster, int scale) {
    gridlet::test::GrayImage image;
    image.width = raster.width * scale;
    image.height = raster.height * scale;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.pixels[static_cast<std::size_t>(y) * image.width + x] = raster.at(x / scale, y / scale) ? 0 : 255;
    return image;
}

TEST(CliBatch, ImageFilesOneALineScanAsTheirLines) {
    const std::string dir = make_temp_dir();
    write_file(dir + "/batch.txt", batch_file(sample_lines));
    struct Case {
        const char* layout;
        const char* pattern;  // under dir
        const char* first;    // the file of line 1
        std::optional<gridlet::Raster> (*read)(std::string_view);
        int scale;            // to draw what `read` gives for the decoders
    };
    const Case cases[] = {
        {"png", "/png-%d.png", "/png-1.png", gridlet::test::png_raster, 1},
        {"svg", "/100%%-%d.svg", "/100%-1.svg", gridlet::test::svg_raster, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const CliRun run = run_cli({"--batch", dir + "/batch.txt", "-t", c.layout, "-o", dir + c.pattern});
        ASSERT_EQ(run.exit_code, 0) << describe(run);
        EXPECT_TRUE(read_file(dir + c.first).size() > 0);
        for (std::size_t i = 0; i < sample_lines.size(); ++i) {
            std::string path = dir + c.pattern;
            path = std::regex_replace(path, std::regex("%%"), "%");
            path = std::regex_replace(path, std::regex("%d"), std::to_string(i + 1));
            const auto raster = c.read(read_file(path));
            ASSERT_TRUE(raster.has_value()) << path;
            for (const auto& decoder : gridlet::test::decoders) {
                const auto decoded = decoder.decode(grey(*raster, c.scale));
                ASSERT_TRUE(decoded.has_value()) << decoder.name << " reads nothing in " << path;
                EXPECT_EQ(decoded->text_utf8, sample_lines[i]) << decoder.name << ", " << path;
            }
        }
    }
    EXPECT_EQ(list_dir(dir).size(), 1 + 2 * sample_lines.size());
}

// The C program that walks a batch's index: for each symbol, its width and
// height, then its pixels as rows of '#' (dark) and '.'. `pointer`, `width`
// and `height` read entry i of the index; `dark` tells a pixel of the
// symbol at p, w pixels wide and h high.
std::string index_walker(const std::string& type, const std::string& pointer, const std::string& width,
                         const std::string& height, const std::string& dark) {
    return "#include <stdio.h>\n#include <stdint.h>\ntypedef unsigned char uchar;\n#include \"batch.h\"\n"
           // What avr/pgmspace.h's reads do on an AVR, as plain reads here.
           "#ifndef pgm_read_ptr\n#define pgm_read_ptr(address) (*(const void *const *)(address))\n#endif\n"
           "#ifndef pgm_read_word\n#define pgm_read_word(address) (*(const unsigned short *)(address))\n#endif\n"
           "static int dark(const " + type + " *p, int w, int h, int x, int y) {\n"
           "    (void)w; (void)h;\n    return " + dark + ";\n}\n"
           "int main(void) {\n"
           "    int i, x, y;\n"
           "    for (i = 0; i < COUNT; ++i) {\n"
           "        const " + type + " *p = " + pointer + ";\n"
           "        const int w = " + width + ", h = " + height + ";\n"
           "        printf(\"%d %d\\n\", w, h);\n"
           "        for (y = 0; y < h; ++y) {\n"
           "            for (x = 0; x < w; ++x) putchar(dark(p, w, h, x, y) ? '#' : '.');\n"
           "            putchar('\\n');\n"
           "        }\n"
           "    }\n"
           "    return 0;\n"
           "}\n";
}

// The pictures that index_walker printed, each light around by `quiet`
// pixels and drawn at `scale`.
std::vector<gridlet::test::GrayImage> walked_pictures(const std::string& printed, int quiet, int scale) {
    std::vector<gridlet::test::GrayImage> pictures;
    std::size_t at = 0;
    while (at < printed.size()) {
        const std::size_t end = printed.find('\n', at);
        int w = 0, h = 0;
        if (std::sscanf(printed.substr(at, end - at).c_str(), "%d %d", &w, &h) != 2 || w <= 0 || h <= 0) break;
        at = end + 1;
        gridlet::test::GrayImage image;
        image.width = (w + 2 * quiet) * scale;
        image.height = (h + 2 * quiet) * scale;
        image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 255);
        for (int y = 0; y < h; ++y, at += static_cast<std::size_t>(w) + 1)
            for (int x = 0; x < w; ++x)
                if (printed[at + static_cast<std::size_t>(x)] == '#')
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            image.pixels[static_cast<std::size_t>((quiet + y) * scale + dy) * image.width +
                                         (quiet + x) * scale + dx] = 0;
        pictures.push_back(std::move(image));
    }
    return pictures;
}

// The reads that an index's PROGMEM comment gives, as C expressions: the
// pointer, the width and (when it has one) the height of entry i.
std::vector<std::string> progmem_reads(const std::string& out) {
    const std::string index = out.substr(outputs_part(out).size());
    const std::string comment = index.substr(0, index.find("*/"));
    const std::regex read("\\(const [a-z_0-9 ]+\\*\\)pgm_read_ptr\\([^)]*\\)|pgm_read_word\\([^)]*\\)");
    std::vector<std::string> reads;
    for (auto it = std::sregex_iterator(comment.begin(), comment.end(), read); it != std::sregex_iterator(); ++it)
        reads.push_back(it->str());
    return reads;
}

// Regression: a batch ended with its last array, so firmware had no way to
// choose a symbol at run time. A C program includes the batch, walks its
// index (through PROGMEM's reads as the comment gives them, where they are
// in flash) and prints every symbol, which both decoders read as its line.
TEST(CliBatch, AProgramWalksTheIndexOfACBatchAndEverySymbolReadsAsItsLine) {
    const std::string rows_msb = "(p[y * ((w + 7) / 8) + x / 8] >> (7 - x % 8)) & 1";
    const std::string lvgl_pixel =
        "p->data[(p->data[8 + y * ((w + 7) / 8) + x / 8] >> (7 - x % 8) & 1) * 4 + 1] < 128";
    struct Case {
        int line;
        const char* layout;
        std::vector<std::string> args;
        bool split;  // a --definition source file beside its --declaration header
        const char* lvgl_header;  // of tests/data/lvgl, as lvgl.h; null for none
        const char* type;
        std::string dark;
        bool heights;  // the index has a table of heights
    };
    const std::vector<Case> cases = {
        {__LINE__, "c", {}, false, nullptr, "uchar", "(p[(y * w + x) / 8] >> (7 - (y * w + x) % 8)) & 1", false},
        {__LINE__, "c", {"--frame", "100x80"}, false, nullptr, "uchar",
         "(p[(y * w + x) / 8] >> (7 - (y * w + x) % 8)) & 1", true},
        {__LINE__, "c-rows", {}, false, nullptr, "unsigned char", rows_msb, false},
        {__LINE__, "c-rows", {"--progmem"}, false, nullptr, "unsigned char", rows_msb, false},
        {__LINE__, "c-rows", {"-s", "2", "-m", "1"}, true, nullptr, "unsigned char", rows_msb, false},
        {__LINE__, "c-pages", {"--frame", "100x80", "--progmem"}, false, nullptr, "unsigned char",
         "(p[(y / 8) * w + x] >> (y % 8)) & 1", true},
        {__LINE__, "c-pages", {"--progmem"}, true, nullptr, "unsigned char", "(p[(y / 8) * w + x] >> (y % 8)) & 1",
         false},
        {__LINE__, "xbm", {}, false, nullptr, "unsigned char", "(p[y * ((w + 7) / 8) + x / 8] >> (x % 8)) & 1", false},
        {__LINE__, "xbm", {"--progmem", "--frame", "100x80"}, false, nullptr, "unsigned char",
         "(p[y * ((w + 7) / 8) + x / 8] >> (x % 8)) & 1", true},
        {__LINE__, "rgb565", {"--progmem"}, false, nullptr, "uint16_t", "(p[y * w + x] >> 11) < 16", false},
        {__LINE__, "rgb565", {"--fg", "000080", "--bg", "ffff00"}, true, nullptr, "uint16_t",
         "(p[y * w + x] >> 11) < 16", false},
        // The grey levels are light (a dark pixel below half), the colours' green channel.
        {__LINE__, "gray4", {"--progmem", "--frame", "100x80"}, false, nullptr, "unsigned char",
         "((p[y * ((w + 1) / 2) + x / 2] >> (x % 2 ? 0 : 4)) & 15) < 8", true},
        {__LINE__, "gray2", {"--pixel-order", "low"}, true, nullptr, "unsigned char",
         "((p[y * ((w + 3) / 4) + x / 4] >> (2 * (x % 4))) & 3) < 2", false},
        {__LINE__, "rgb332", {}, false, nullptr, "unsigned char", "((p[y * w + x] >> 2) & 7) < 4", false},
        {__LINE__, "rgb888", {"--progmem"}, true, nullptr, "unsigned char", "p[3 * (y * w + x) + 1] < 128", false},
        {__LINE__, "argb8888", {"--progmem"}, false, nullptr, "uint32_t", "((p[y * w + x] >> 8) & 255) < 128",
         false},
        {__LINE__, "lvgl", {}, false, "lvgl9.h", "lv_image_dsc_t", lvgl_pixel, false},
        {__LINE__, "lvgl", {"--progmem", "--frame", "100x80"}, false, "lvgl9.h", "lv_image_dsc_t", lvgl_pixel, true},
        {__LINE__, "lvgl", {}, true, "lvgl9.h", "lv_image_dsc_t", lvgl_pixel, false},
        {__LINE__, "lvgl8", {}, false, "lvgl8.h", "lv_img_dsc_t", lvgl_pixel, false},
        {__LINE__, "lvgl8", {"--progmem"}, true, "lvgl8.h", "lv_img_dsc_t", lvgl_pixel, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line) + " (-t " + c.layout + ")");
        const std::string dir = make_temp_dir();
        write_file(dir + "/batch.txt", batch_file(sample_lines));
        if (c.lvgl_header != nullptr)
            write_file(dir + "/lvgl.h", read_file(std::string(GRIDLET_TEST_DATA_DIR) + "/lvgl/" + c.lvgl_header));
        const std::vector<std::string> args = with({"--batch", dir + "/batch.txt", "-t", c.layout}, c.args);
        const CliRun header = run_cli(with(args, {"-o", dir + "/batch.h"}));
        ASSERT_EQ(header.exit_code, 0) << describe(header);
        std::vector<std::string> sources = {dir + "/walk.c"};
        if (c.split) {
            const CliRun declaration = run_cli(with(args, {"--declaration", "-o", dir + "/batch.h"}));
            ASSERT_EQ(declaration.exit_code, 0) << describe(declaration);
            const CliRun definition = run_cli(with(args, {"--definition", "-o", dir + "/batch.c"}));
            ASSERT_EQ(definition.exit_code, 0) << describe(definition);
            write_file(dir + "/batch.c", "#include <stdint.h>\n" + read_file(dir + "/batch.c"));
            sources.push_back(dir + "/batch.c");
        }
        const std::string batch = read_file(dir + "/batch.h");
        const std::string count = std::string(c.layout) == "xbm" ? "qr_count" : "QR_COUNT";
        std::string pointer = "qr_index[i]", width = "qr_widths[i]", height = c.heights ? "qr_heights[i]" : "w";
        const bool progmem = std::find(c.args.begin(), c.args.end(), "--progmem") != c.args.end();
        if (progmem) {
            // The comment says how to read the tables in flash: that is what the program does.
            const std::vector<std::string> reads = progmem_reads(c.split ? read_file(dir + "/batch.c") : batch);
            ASSERT_EQ(reads.size(), c.heights ? 3u : 2u) << batch;
            pointer = reads[0];
            width = reads[1];
            if (c.heights) height = reads[2];
        }
        write_file(dir + "/walk.c", "#define COUNT " + count + "\n" +
                                        index_walker(c.type, pointer, width, height, c.dark));
        std::vector<std::string> compile = {"-std=c99", "-Wall", "-Wextra", "-pedantic", "-Werror", "-I" + dir,
                                            "-o", dir + "/walk"};
        compile.insert(compile.end(), sources.begin(), sources.end());
        const CliRun built = gridlet::test::run_program(GRIDLET_SYSTEM_CC, compile);
        ASSERT_EQ(built.exit_code, 0) << built.err;
        const CliRun walked = gridlet::test::run_program(dir + "/walk", {});
        ASSERT_EQ(walked.exit_code, 0) << describe(walked);
        const std::vector<gridlet::test::GrayImage> pictures = walked_pictures(walked.out, 4, 3);
        ASSERT_EQ(pictures.size(), sample_lines.size()) << walked.out.substr(0, 200);
        for (std::size_t i = 0; i < sample_lines.size(); ++i)
            for (const auto& decoder : gridlet::test::decoders) {
                const auto decoded = decoder.decode(pictures[i]);
                ASSERT_TRUE(decoded.has_value()) << decoder.name << " reads nothing in entry " << i;
                EXPECT_EQ(decoded->text_utf8, sample_lines[i]) << decoder.name << ", entry " << i;
            }
    }
}

TEST(CliBatch, VerboseSaysWhatEachLineAloneWouldInLineOrder) {
    for (const char* jobs : {"1", "8"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        const CliRun batch = run_cli({"--batch", "-", "--verbose", "-t", "c-pages", "-j", jobs}, batch_file(sample_lines));
        ASSERT_EQ(batch.exit_code, 0) << describe(batch);
        std::string expected;
        for (std::size_t i = 0; i < sample_lines.size(); ++i) {
            const CliRun single = run_cli({"--verbose", "-t", "c-pages", "--", sample_lines[i]});
            ASSERT_EQ(single.exit_code, 0) << describe(single);
            EXPECT_FALSE(single.err.empty());
            expected += std::regex_replace(single.err, std::regex("(^|\n)gridlet-cli: "),
                                           "$1gridlet-cli: line " + std::to_string(i + 1) + ": ");
        }
        EXPECT_EQ(batch.err, expected);
    }
}

TEST(CliBatch, ArraysAreNamedAfterTheirLineNumbersInInputOrder) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 12; ++i) lines.push_back("line " + std::to_string(i));
    const CliRun run = run_cli({"--batch", "-", "-t", "c", "--name", "tag"}, batch_file(lines));
    ASSERT_EQ(run.exit_code, 0) << describe(run);
    std::vector<std::string> names;
    const std::regex array("#define (\\w+)_WIDTH 21\nuchar (\\w+)\\[");
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), array); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1].str() + " " + (*it)[2].str());
    std::vector<std::string> expected;
    for (int i = 1; i <= 12; ++i) expected.push_back("TAG_" + std::to_string(i) + " tag_" + std::to_string(i));
    EXPECT_EQ(names, expected);
}

// Regression: a CR before the line feed was part of the text unless --crlf
// was given, so a file saved on Windows put "\x0d" into every symbol; empty
// lines at the end (as editors leave them) stopped the batch.
TEST(CliBatch, LinesEndAtLineFeedsWithTheCarriageReturnBeforeAndEmptyLinesAtTheEndAreNoTexts) {
    struct Case {
        int line;
        const char* bytes;
        std::vector<std::string> args;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {__LINE__, "a\nb", {}, {"a", "b"}},               // a last line without a line feed counts
        {__LINE__, "a\nb\n", {}, {"a", "b"}},             // and nothing follows a final line feed
        {__LINE__, "a\nb\n\n", {}, {"a", "b"}},           // nor an empty line at the end
        {__LINE__, "a\nb\n\n\n\n", {}, {"a", "b"}},       // nor several
        {__LINE__, "a\r\nb\r\n\r\n", {}, {"a", "b"}},     // nor ones a Windows editor ends
        {__LINE__, "a\nb\n\n\r", {}, {"a", "b"}},
        {__LINE__, "a\r\nb\r\n", {}, {"a", "b"}},         // a CR before the line feed ends the line
        {__LINE__, "a\r\nb\r", {}, {"a", "b"}},           // the last line's CR too
        {__LINE__, "a\rb\n", {}, {"a\rb"}},               // a CR inside a line stays
        {__LINE__, "a\r\r\n", {}, {"a\r"}},               // one CR a line ending
        {__LINE__, " \t\n", {}, {" \t"}},                 // blanks are text
        {__LINE__, "a\r\nb\r\n", {"--crlf"}, {"a", "b"}},  // --crlf, the old way to ask it, still works
        {__LINE__, "a\r\nb\r\n", {"--keep-cr"}, {"a\r", "b\r"}},
        {__LINE__, "a\r\nb\r", {"--keep-cr"}, {"a\r", "b\r"}},
        {__LINE__, "a\n\r\n", {"--keep-cr"}, {"a", "\r"}},  // a CR kept is a text, even at the end
        {__LINE__, "a\n\n\n", {"--keep-cr"}, {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        const CliRun run = run_cli(with({"--batch", "-", "-t", "c-rows"}, c.args), std::string(c.bytes));
        ASSERT_EQ(run.exit_code, 0) << describe(run);
        EXPECT_EQ(outputs_part(run.out), expected_batch(c.texts, {"-t", "c-rows"}, "qr"));
        EXPECT_NE(run.out.find("#define QR_COUNT " + std::to_string(c.texts.size()) + "\n"), std::string::npos);
    }
}

TEST(CliBatch, AFailingLineStopsTheBatchWithItsNumberAndNothingIsWritten) {
    std::vector<std::string> many(200, "fits");
    // The first failing line is reported, though a thread may well finish
    // the slower failure of a later line after it.
    many[149] = "";
    many[179] = std::string(5000, 'A');
    // Past the thousands of lines whose outputs wait in memory at a time:
    // the earlier ones were already set aside when the failure came.
    std::vector<std::string> more(4500, "fits");
    more[4399] = std::string(5000, 'A');
    more[4449] = "";
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> args;
        int exit_code;
        std::string message;  // standard error starts with it
    };
    const std::vector<Case> cases = {
        {{"ok", "ok", std::string(5000, 'A'), "ok"}, {}, 1, "gridlet-cli: line 3: the input does not fit: 5000 bytes"},
        {{"ok", "caf\xe9"}, {}, 2, "gridlet-cli: line 2: "},
        {{"ok", "ok", "ok", "", "ok"}, {}, 2, "gridlet-cli: line 4: the line is empty"},
        // An empty line stays one before other lines, also when a CR ends it.
        {{"ok", "\r", "ok", ""}, {}, 2, "gridlet-cli: line 2: the line is empty"},
        {{"short", std::string(40, 'x')}, {"-v", "1"}, 1, "gridlet-cli: line 2: the input does not fit"},
        {many, {}, 2, "gridlet-cli: line 150: the line is empty"},
        {more, {}, 1, "gridlet-cli: line 4400: the input does not fit"},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        const std::string dir = make_temp_dir();
        write_file(dir + "/batch.txt", batch_file(c.lines));
        write_file(dir + "/old.h", "old");
        const std::vector<std::vector<std::string>> outputs = {
            {"-t", "c-rows"},
            {"-t", "c-rows", "-o", dir + "/new.h"},
            {"-t", "c-rows", "-o", dir + "/old.h"},
            {"-t", "png", "-o", dir + "/qr_%d.png"},
            {"-t", "svg", "-o", dir + "/qr_%d.svg"},
        };
        for (const auto& output : outputs)
            for (const char* jobs : {"1", "8"}) {
                SCOPED_TRACE("case " + std::to_string(k) + ", " + output.back() + ", -j " + jobs);
                const CliRun run = run_cli(with(with({"--batch", dir + "/batch.txt", "-j", jobs}, c.args), output));
                EXPECT_EQ(run.exit_code, c.exit_code) << describe(run);
                EXPECT_EQ(run.err.substr(0, c.message.size()), c.message) << run.err;
                EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
                EXPECT_EQ(run.out, "");
            }
        std::vector<std::string> files = list_dir(dir);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"batch.txt", "old.h"})) << "case " << k;
        EXPECT_EQ(read_file(dir + "/old.h"), "old") << "case " << k;
    }
}

TEST(CliBatch, ThreadsAndSourceChangeNothing) {
    // Fixed-seed texts of printable ASCII and a few UTF-8 letters, 1 to 300
    // bytes, so that versions, modes and masks vary from line to line.
    std::mt19937 random(20261222);
    const std::vector<std::string> alphabet = {"A", "7", " ", "q", "%", "/", "\xc3\xa9", "\xe2\x82\xac", "Z", "0"};
    // More lines than wait in memory at a time, so that outputs set aside
    // early and late meet in the one output.
    std::vector<std::string> lines(5000);
    for (std::string& line : lines) {
        const int length = 1 + static_cast<int>(random() % 300);
        for (int i = 0; i < length; ++i) line += alphabet[random() % alphabet.size()];
    }
    const std::string dir = make_temp_dir();
    write_file(dir + "/batch.txt", batch_file(lines));
    const CliRun one = run_cli({"--batch", dir + "/batch.txt", "-t", "c-rows", "-j", "1"});
    ASSERT_EQ(one.exit_code, 0) << describe(one);
    const std::string arrays = outputs_part(one.out);
    EXPECT_EQ(std::count(arrays.begin(), arrays.end(), '['), 5000);
    const std::vector<std::vector<std::string>> others = {
        {"--batch", dir + "/batch.txt", "-t", "c-rows", "-j", "8"},
        {"--batch", dir + "/batch.txt", "-t", "c-rows", "--jobs", "3"},
        {"--batch", dir + "/batch.txt", "-t", "c-rows"},
        {"--batch", "-", "-t", "c-rows", "-j", "8"},
    };
    for (const auto& args : others) {
        const CliRun run = run_cli(args, batch_file(lines));
        EXPECT_EQ(run.exit_code, 0) << describe(run);
        EXPECT_TRUE(run.out == one.out) << ::testing::PrintToString(args) << " differs from -j 1";
    }
    const CliRun to_file = run_cli({"--batch", dir + "/batch.txt", "-t", "c-rows", "-o", dir + "/all.h"});
    ASSERT_EQ(to_file.exit_code, 0) << describe(to_file);
    EXPECT_EQ(to_file.out, "");
    EXPECT_TRUE(read_file(dir + "/all.h") == one.out) << "-o holds another output than standard output";
    // Spot checks against the texts alone: the first, a middle and the last line.
    for (std::size_t i : {std::size_t{0}, std::size_t{2500}, std::size_t{4999}}) {
        const CliRun single = run_cli({"-t", "c-rows", "--name", "qr_" + std::to_string(i + 1), "--", lines[i]});
        EXPECT_NE(one.out.find(single.out), std::string::npos) << "line " << i + 1;
    }
}

// Outputs past 16 MiB wait in a temporary file until the last line is done:
// where none can be made, or it fills (a file size limit), the batch fails
// with a line that says so, and writes nothing. A smaller batch needs no
// file, and is written whatever TMPDIR or the limit say.
TEST(CliBatch, ATemporaryFileThatFailsStopsTheBatchAndNothingIsWritten) {
    const std::string dir = make_temp_dir();
    write_file(dir + "/batch.txt", batch_file(std::vector<std::string>(200, "https://example.com/a/long/path?id=1")));
    write_file(dir + "/old.h", "old");
    const std::string cli = gridlet::test::cli_path();
    const std::string large = "--batch " + dir + "/batch.txt -t rgb565 -s 4";  // 37 MB
    const std::string small = "--batch " + dir + "/batch.txt -t c-rows";       // 228 kB
    const CliRun whole = gridlet::test::run_program("/bin/sh", {"-c", cli + " " + small + " | wc -c"});
    ASSERT_EQ(whole.exit_code, 0) << describe(whole);
    const std::string missing = "TMPDIR=" + dir + "/missing ";
    const std::string no_folder = "gridlet-cli: cannot keep the batch's output in a temporary file in '" + dir +
                                  "/missing': No such file or directory; set TMPDIR to a writable folder with room\n";
    // dash counts `ulimit -f` in blocks of 512 bytes: 20000 is 10 MB, 100 is
    // 51 kB. With SIGXFSZ ignored, a write past it fails instead of ending
    // the process.
    const std::string limited = "trap '' XFSZ; ulimit -f ";
    const struct {
        int line;
        std::string command;
        int exit_code;
        std::string message;
    } cases[] = {
        {__LINE__, missing + cli + " " + large, 2, no_folder},
        {__LINE__, missing + cli + " " + large + " -o " + dir + "/old.h", 2, no_folder},
        {__LINE__, limited + "20000; exec " + cli + " " + large + " -o " + dir + "/old.h", 2,
         "gridlet-cli: cannot keep the batch's output in a temporary file: File too large; the output is larger "
         "than the file size limit (ulimit -f)\n"},
        // Regression: every batch needed a temporary file, so these failed.
        {__LINE__, missing + cli + " " + small + " | wc -c", 0, ""},
        {__LINE__, limited + "100; " + cli + " " + small + " | wc -c", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        const CliRun run = gridlet::test::run_program("/bin/sh", {"-c", c.command});
        EXPECT_EQ(run.exit_code, c.exit_code) << describe(run);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, c.exit_code == 0 ? whole.out : "");
        std::vector<std::string> files = list_dir(dir);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"batch.txt", "old.h"}));
        EXPECT_EQ(read_file(dir + "/old.h"), "old");
    }
}

// Outputs past 16 MiB wait in the temporary file, and are copied from it to
// -o's file without passing through memory, or read back a block at a time
// for standard output: every way gives the same bytes. A descriptor opened
// to append (-o /dev/stdout under >>) takes no such copy and gets the
// blocks instead.
TEST(CliBatch, AnOutputThatWaitedInTheTemporaryFileComesOutWholeEveryWay) {
    const std::string dir = make_temp_dir();
    write_file(dir + "/batch.txt", batch_file(std::vector<std::string>(200, "https://example.com/a/long/path?id=1")));
    const std::string cli = gridlet::test::cli_path();
    const std::string large = cli + " --batch " + dir + "/batch.txt -t rgb565 -s 4";  // 37 MB
    const CliRun whole = run_cli({"--batch", dir + "/batch.txt", "-t", "rgb565", "-s", "4"});
    ASSERT_EQ(whole.exit_code, 0) << describe(whole);
    ASSERT_GT(whole.out.size(), std::size_t{32} << 20);
    write_file(dir + "/appended.h", "old\n");
    const struct {
        int line;
        std::string command;
        std::string file;
        std::string before;  // what the file holds in front of the output
    } cases[] = {
        {__LINE__, large + " -o " + dir + "/new.h", dir + "/new.h", ""},
        {__LINE__, large + " -o /dev/stdout > " + dir + "/redirected.h", dir + "/redirected.h", ""},
        {__LINE__, large + " -o /dev/stdout >> " + dir + "/appended.h", dir + "/appended.h", "old\n"},
        {__LINE__, large + " -j 1 -o " + dir + "/one-thread.h", dir + "/one-thread.h", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        const CliRun run = gridlet::test::run_program("/bin/sh", {"-c", c.command});
        ASSERT_EQ(run.exit_code, 0) << describe(run);
        EXPECT_TRUE(read_file(c.file) == c.before + whole.out) << "the file differs from standard output";
    }
}

TEST(CliBatch, UsageAndInputProblemsAreRefusedBeforeAnythingIsWritten) {
    const std::string dir = make_temp_dir();
    const std::string file = dir + "/batch.txt";
    write_file(file, "one\ntwo\n");
    std::string many_lines;
    for (int i = 0; i <= 1'000'000; ++i) many_lines += "a\n";
    struct Case {
        std::vector<std::string> args;
        std::string stdin_bytes;
        std::string message;  // in standard error
    };
    const std::vector<Case> cases = {
        {{"--batch", file, "-t", "png"}, "", "give -o with %d for the line number"},
        {{"--batch", file, "-t", "svg", "-o", "-"}, "", "give -o with %d for the line number"},
        {{"--batch", file, "-t", "png", "-o", dir + "/qr.png"}, "", "it has no %d for the line number"},
        {{"--batch", file, "-t", "png", "-o", dir + "/%d-%d.png"}, "", "it has more than one %d"},
        {{"--batch", file, "-t", "png", "-o", dir + "/%s-%d.png"}, "", "'%s' is no directive of it"},
        {{"--batch", file, "-t", "png", "-o", dir + "/%05d.png"}, "", "'%0' is no directive of it"},
        {{"--batch", file, "-t", "svg", "-o", dir + "/%d%"}, "", "a '%' ends it"},
        // Regression: a text layout took the pattern as a file name, '%d' and all.
        {{"--batch", file, "-t", "c-rows", "-o", dir + "/qr_%d.h"}, "",
         "-t c-rows writes the whole batch into one output, so -o '" + dir +
             "/qr_%d.h' would be one file with '%d' in its name; give -o a plain file name"},
        {{"--batch", file, "TEXT"}, "", "--batch reads its texts from its file"},
        {{"--batch", file, "-r", file}, "", "--batch reads its texts from its file"},
        {{"--crlf", "TEXT"}, "", "--crlf, --keep-cr and --jobs go with --batch"},
        {{"--keep-cr", "TEXT"}, "", "--crlf, --keep-cr and --jobs go with --batch"},
        {{"-j", "2", "TEXT"}, "", "--crlf, --keep-cr and --jobs go with --batch"},
        {{"--batch", file, "--crlf", "--keep-cr"}, "", "--crlf drops the CR that --keep-cr keeps"},
        {{"--batch", "-"}, "\n\r\n\n", "the batch is empty"},
        {{"--batch", file, "-j", "0"}, "", "-j needs a number of threads from 1 to 1024"},
        {{"--batch", file, "-j", "x"}, "", "-j needs a number of threads from 1 to 1024"},
        {{"--batch", dir + "/missing.txt"}, "", "cannot read '" + dir + "/missing.txt': "},
        {{"--batch", dir}, "", "cannot read '" + dir + "': "},
        {{"--batch", file, "-t", "svg", "-o", dir + "/missing/qr_%d.svg"}, "",
         "cannot write '" + dir + "/missing/qr_1.svg': No such file or directory (0 of 2 files written)"},
        {{"--batch", "-"}, "", "the batch is empty"},
        {{"--batch", "-"}, many_lines, "the batch has more than 1000000 lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CliRun run = run_cli(c.args, c.stdin_bytes);
        EXPECT_EQ(run.exit_code, 2) << describe(run);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(list_dir(dir), std::vector<std::string>{"batch.txt"});
}

// The progress bar, run in-process with standard error on a pseudo-terminal.
std::string progress_shown(const std::string& batch, bool terminal) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "no terminal";
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    std::string out, err;
    gridlet::cli::CliStreams streams;
    streams.input_bytes = batch;
    streams.output_bytes = &out;
    streams.error_fd = slave;
    if (!terminal) streams.error_bytes = &err;
    const int code = gridlet::cli::run_cli({"--batch", "-", "-t", "c-rows"}, streams);
    EXPECT_EQ(code, 0) << err;
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(master, buffer, sizeof buffer)) > 0) err.append(buffer, static_cast<std::size_t>(n));
    ::close(slave);
    ::close(master);
    return err;
}

TEST(CliBatch, ProgressBarOnATerminalForALargeBatchOnly) {
    std::string large;
    for (int i = 0; i < 6000; ++i) large += "https://example.com/products/item?id=" + std::to_string(10000 + i) + "&ref=qr\n";
    const std::string shown = progress_shown(large, true);
    EXPECT_EQ(shown.substr(0, 11), "\rencoding [") << ::testing::PrintToString(shown);
    EXPECT_NE(shown.find("/6000 lines"), std::string::npos) << ::testing::PrintToString(shown);
    // Gone at the end: the line is cleared for whatever follows.
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << ::testing::PrintToString(shown);
    EXPECT_EQ(progress_shown(large, false), "");
    EXPECT_EQ(progress_shown("a\nb\nc\n", true), "");
}

}  // namespace
