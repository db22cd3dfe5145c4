#include "consumers.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <utility>

#include "cli_runner.h"
#include "pictures.h"
#include "png_reading.h"

namespace gridlet::test {
namespace {

// ---- screens ---------------------------------------------------------------

// The light and dark of what a screen shows for a set bit, for a clear bit,
// and for the rest of the screen around the drawing.
struct Screen {
    const char* name;
    uint8_t set;
    uint8_t clear;
    uint8_t around;
};
constexpr Screen screens[] = {
    {"paper", 0, 255, 255},
    {"oled", 255, 0, 0},
    {"epaper", 255, 0, 255},
};

// Pixels of screen around the drawing, and how much a camera enlarges the
// screen's pixels (both decoders miss symbols at one pixel per module).
constexpr int screen_border = 8;
constexpr int camera_zoom = 3;

// A screen of `width` x `height` drawn pixels plus the border, each pixel
// given by `pixel(x, y)` for the drawn area: 1 set, 0 clear, -1 untouched
// (shows `around`).
template <typename Pixel>
GrayImage show(const Screen& screen, int width, int height, Pixel pixel) {
    GrayImage image;
    image.width = width + 2 * screen_border;
    image.height = height + 2 * screen_border;
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, screen.around);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int value = pixel(x, y);
            if (value < 0) continue;
            image.pixels[static_cast<std::size_t>(y + screen_border) * image.width + x + screen_border] =
                value ? screen.set : screen.clear;
        }
    return zoomed(image, camera_zoom);
}

Seen failed(std::string why) { return Seen{std::nullopt, std::move(why)}; }

std::optional<CArray> array_of(const Output& output, Seen& seen) {
    auto array = parse_c_array(output.contents);
    if (!array) seen = failed("no C array with width and height macros in the output");
    return array;
}

std::string check_size(const CArray& array, std::size_t expected) {
    if (array.bytes.size() == expected) return "";
    return "the array holds " + std::to_string(array.bytes.size()) + " bytes; the drawing reads " +
           std::to_string(expected);
}

// ---- the drawing libraries, each as its documented drawing loop ---------------

// Rows padded to whole bytes, one after the other. `lsb_left`: the least
// significant bit of a byte is the leftmost pixel (else the most significant).
// `whole_bytes`: every bit of each row's bytes is drawn, the padding bits too,
// a clear bit in the clear colour; otherwise the drawing is the array's width
// and a clear bit leaves the screen as it is.
Seen padded_rows(const Output& output, const Screen& screen, bool lsb_left, bool whole_bytes) {
    Seen seen;
    auto array = array_of(output, seen);
    if (!array) return seen;
    const int byte_width = (array->width + 7) / 8;
    if (auto why = check_size(*array, static_cast<std::size_t>(byte_width) * array->height); !why.empty())
        return failed(why);
    const int width = whole_bytes ? byte_width * 8 : array->width;
    seen.picture = show(screen, width, array->height, [&](int i, int j) {
        const int bit = lsb_left ? 1 << (i & 7) : 128 >> (i & 7);
        if (array->bytes[static_cast<std::size_t>(j) * byte_width + i / 8] & bit) return 1;
        return whole_bytes ? 0 : -1;
    });
    return seen;
}

// drawBitmap(x, y, bitmap, w, h, color): rows padded to whole bytes, the most
// significant bit leftmost; a set bit is drawn in `color`, a clear bit left
// as the screen is.
Seen adafruit_gfx(const Output& output, const Screen& screen) {
    return padded_rows(output, screen, /*lsb_left=*/false, /*whole_bytes=*/false);
}

// drawXBMP(x, y, w, h, bitmap): X BitMap rows padded to whole bytes, the
// least significant bit leftmost; set bits in the draw colour. Clear bits are
// left as the screen was cleared (a solid bitmap mode draws them in the
// background colour, which on a cleared screen is the same).
Seen u8g2(const Output& output, const Screen& screen) {
    return padded_rows(output, screen, /*lsb_left=*/true, /*whole_bytes=*/false);
}

// A panel's own memory written with the bytes as they are, through a window
// of whole bytes: rows, the most significant bit leftmost, every bit shown,
// the padding bits at the end of each row too (e-paper controllers take
// images this way).
Seen panel_buffer(const Output& output, const Screen& screen) {
    return padded_rows(output, screen, /*lsb_left=*/false, /*whole_bytes=*/true);
}

// How an SSD1306's picture reaches the eye: as its RAM is laid out; with
// segment remap (command 0xA1 on a module wired for 0xA0), RAM column 0
// driving the rightmost segment, so that every row shows right to left; or
// mounted sideways, a quarter turn anticlockwise, the RAM's top row along
// the viewer's left edge.
enum class Mount { plain, segment_remap, sideways };

// An SSD1306 or SH1106 frame buffer: a byte per column of eight rows (a page),
// least significant bit on top, pages from the top. The array's pages are
// copied into the controller's RAM one page down and eight columns in, as a
// program copies a picture into its frame buffer; the controller lights each
// set bit of its RAM, and the rest of its RAM is clear.
Seen ssd1306_mounted(const Output& output, const Screen& screen, Mount mount) {
    Seen seen;
    auto array = array_of(output, seen);
    if (!array) return seen;
    const int pages = (array->height + 7) / 8;
    if (auto why = check_size(*array, static_cast<std::size_t>(pages) * array->width); !why.empty())
        return failed(why);
    const int columns = array->width + 2 * screen_border;
    const int ram_pages = pages + 2 * screen_border / 8;
    std::vector<unsigned char> ram(static_cast<std::size_t>(columns) * ram_pages, 0);
    for (int page = 0; page < pages; ++page)
        std::memcpy(&ram[static_cast<std::size_t>(page + screen_border / 8) * columns + screen_border],
                    &array->bytes[static_cast<std::size_t>(page) * array->width],
                    static_cast<std::size_t>(array->width));
    const int rows = ram_pages * 8;
    const auto lit = [&](int column, int row) {
        return (ram[static_cast<std::size_t>(row / 8) * columns + column] >> (row % 8)) & 1;
    };
    GrayImage image;
    image.width = mount == Mount::sideways ? rows : columns;
    image.height = mount == Mount::sideways ? columns : rows;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // The RAM pixel that the viewer sees at (x, y).
            const int column = mount == Mount::segment_remap ? columns - 1 - x
                               : mount == Mount::sideways    ? columns - 1 - y
                                                             : x;
            const int row = mount == Mount::sideways ? x : y;
            image.pixels[static_cast<std::size_t>(y) * image.width + x] = lit(column, row) ? screen.set : screen.clear;
        }
    seen.picture = zoomed(image, camera_zoom);
    return seen;
}

Seen ssd1306(const Output& output, const Screen& screen) { return ssd1306_mounted(output, screen, Mount::plain); }
Seen ssd1306_remapped(const Output& output, const Screen& screen) {
    return ssd1306_mounted(output, screen, Mount::segment_remap);
}
Seen ssd1306_sideways(const Output& output, const Screen& screen) {
    return ssd1306_mounted(output, screen, Mount::sideways);
}

// MicroPython's own framebuf module (the WebAssembly port under Node.js):
// the array's bytes as a FrameBuffer of `format`, blitted into a larger
// frame of `frame_format` cleared to 0, `frame_bytes` a Python expression
// of its size from FW and FH; every pixel of it read back with pixel() and
// printed by the Python expression `shown` of its value v, one character a
// pixel. The rows printed, or nullopt with `seen` failed.
std::optional<std::vector<std::string>> framebuf_rows(const Output& output, const CArray& array, const char* format,
                                                      const char* frame_format, const std::string& frame_bytes,
                                                      const char* shown, Seen& seen) {
    const std::string node = find_on_path({"node", "nodejs"});
    const std::string micropython = GRIDLET_MICROPYTHON_MJS;
    if (node.empty()) {
        seen = failed("node is not installed: run scripts/install-deps test");
        return std::nullopt;
    }
    if (::access(micropython.c_str(), R_OK) != 0) {
        seen = failed(micropython + " is missing: run scripts/install-deps test");
        return std::nullopt;
    }
    // The bytes as one hex string: a list of thousands of numbers exhausts
    // the parser's stack of MicroPython's WebAssembly port.
    std::string data;
    for (unsigned char byte : array.bytes) {
        static const char digits[] = "0123456789abcdef";
        data += digits[byte >> 4];
        data += digits[byte & 15];
    }
    std::ostringstream script;
    script << "import binascii, framebuf\n"
           << "W, H = " << array.width << ", " << array.height << "\n"
           << "image = framebuf.FrameBuffer(bytearray(binascii.unhexlify('" << data << "')), W, H, framebuf."
           << format << ")\n"
           << "B = " << screen_border << "\n"
           << "FW, FH = W + 2 * B, H + 2 * B\n"
           << "frame = framebuf.FrameBuffer(bytearray(" << frame_bytes << "), FW, FH, framebuf." << frame_format
           << ")\n"
           << "frame.fill(0)\n"
           << "frame.blit(image, B, B)\n"
           << "for y in range(FH):\n"
           << "    print(''.join(" << shown << " for v in (frame.pixel(x, y) for x in range(FW))))\n";
    const std::string script_path = output.dir + "/draw.py";
    write_file(script_path, script.str());
    const CliRun run = run_program(node, {micropython, script_path});
    if (run.exit_code != 0) {
        seen = failed("MicroPython failed: " + run.err + run.out);
        return std::nullopt;
    }
    std::vector<std::string> rows;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    const int width = array.width + 2 * screen_border, height = array.height + 2 * screen_border;
    if (static_cast<int>(rows.size()) != height) {
        seen = failed("MicroPython printed " + run.out);
        return std::nullopt;
    }
    for (const auto& row : rows)
        if (static_cast<int>(row.size()) != width) {
            seen = failed("MicroPython printed a row " + row);
            return std::nullopt;
        }
    return rows;
}

// A monochrome format, drawn into a MONO_VLSB frame (the format of the
// SSD1306 driver), its set pixels as the screen shows them.
Seen framebuf(const Output& output, const Screen& screen, const char* format) {
    Seen seen;
    auto array = array_of(output, seen);
    if (!array) return seen;
    const auto rows =
        framebuf_rows(output, *array, format, "MONO_VLSB", "FW * ((FH + 7) // 8)", "'1' if v else '0'", seen);
    if (!rows) return seen;
    GrayImage image;
    image.width = static_cast<int>(rows->front().size());
    image.height = static_cast<int>(rows->size());
    for (const auto& row : *rows)
        for (char c : row) image.pixels.push_back(c == '1' ? screen.set : screen.clear);
    seen.picture = zoomed(image, camera_zoom);
    return seen;
}

// A grey format (GS4_HMSB: a byte's first pixel in its high nibble;
// GS2_HMSB: in its low bits; rows padded to whole bytes), as a grey OLED's
// driver uses it: drawn into a frame of the same format, each level shown
// as light (0 unlit, the top level white).
Seen framebuf_grey(const Output& output, const char* format, int bits) {
    Seen seen;
    auto array = array_of(output, seen);
    if (!array) return seen;
    const int per_byte = 8 / bits;
    const std::string frame_bytes =
        "(FW + " + std::to_string(per_byte - 1) + ") // " + std::to_string(per_byte) + " * FH";
    const auto rows = framebuf_rows(output, *array, format, format, frame_bytes, "'%x' % v", seen);
    if (!rows) return seen;
    const int top = (1 << bits) - 1;
    GrayImage image;
    image.width = static_cast<int>(rows->front().size());
    image.height = static_cast<int>(rows->size());
    for (const auto& row : *rows)
        for (const char c : row) {
            const int level = std::stoi(std::string(1, c), nullptr, 16);
            if (level > top) return failed("MicroPython printed a level above " + std::to_string(top));
            image.pixels.push_back(static_cast<std::uint8_t>(level * 255 / top));
        }
    seen.picture = zoomed(image, camera_zoom);
    return seen;
}

Seen framebuf_gs2(const Output& output, const std::string&) { return framebuf_grey(output, "GS2_HMSB", 2); }
Seen framebuf_gs4(const Output& output, const std::string&) { return framebuf_grey(output, "GS4_HMSB", 4); }

// ---- renderers of SVG and PNG ----------------------------------------------

Seen picture_from(const std::string& png, const std::string& who) {
    auto image = gridlet::read_png_gray(read_file(png));
    if (!image) return failed(who + " wrote no readable PNG");
    return Seen{image, ""};
}

Seen rsvg_convert(const Output& output, const std::string&) {
    const std::string tool = find_on_path({"rsvg-convert"});
    if (tool.empty()) return failed("rsvg-convert is not installed: run scripts/install-deps test");
    const std::string png = output.dir + "/rsvg.png";
    const CliRun run = run_program(tool, {"-o", png, output.path});
    if (run.exit_code != 0) return failed("rsvg-convert failed: " + run.err);
    return picture_from(png, "rsvg-convert");
}

// Debian's ImageMagick binary by its own name first, so that the test runs
// ImageMagick itself whatever else is called `convert` on PATH.
Seen imagemagick(const Output& output, const std::string&) {
    const std::string tool = find_on_path({"convert-im6.q16", "convert"});
    if (tool.empty()) return failed("ImageMagick is not installed: run scripts/install-deps test");
    const std::string png = output.dir + "/imagemagick.png";
    const CliRun run = run_program(tool, {output.path, png});
    if (run.exit_code != 0) return failed("convert failed: " + run.err);
    return picture_from(png, "ImageMagick");
}

// Headless Chromium's screenshot of a page that shows the file as an image
// at its own size on a white page, with a border of page around it.
Seen chromium(const Output& output, const std::string&) {
    const std::string tool = find_on_path({"chromium", "chromium-browser"});
    if (tool.empty()) return failed("chromium is not installed: run scripts/install-deps test");
    int width = 0, height = 0;
    if (output.layout == "svg") {
        std::smatch match;
        static const std::regex size(R"re(<svg[^>]* width="(\d+)" height="(\d+)")re");
        if (!std::regex_search(output.contents, match, size)) return failed("the SVG has no width and height");
        width = std::stoi(match[1]);
        height = std::stoi(match[2]);
    } else {
        auto image = gridlet::read_png_gray(read_file(output.path));
        if (!image) return failed("the PNG does not read");
        width = image->width;
        height = image->height;
    }
    const int margin = 16;
    const std::string page = output.dir + "/page.html";
    write_file(page, "<!DOCTYPE html><html><body style=\"margin:" + std::to_string(margin) +
                         "px;background:#fff\"><img style=\"display:block\" src=\"file://" + output.path +
                         "\"></body></html>\n");
    const std::string png = output.dir + "/chromium.png";
    std::vector<std::string> args = {"--headless", "--disable-gpu", "--hide-scrollbars",
                                     "--force-device-scale-factor=1", "--user-data-dir=" + output.dir + "/profile",
                                     "--screenshot=" + png,
                                     "--window-size=" + std::to_string(width + 2 * margin) + "," +
                                         std::to_string(height + 2 * margin),
                                     "file://" + page};
    if (::geteuid() == 0) args.insert(args.begin(), "--no-sandbox");  // Chromium refuses root otherwise
    const CliRun run = run_program(tool, args);
    if (run.exit_code != 0) return failed("chromium failed: " + run.err);
    return picture_from(png, "Chromium");
}

// ---- programs built with the host's C compiler ---------------------------------

// Builds `sources` (with `flags`) into a program in the output's folder, runs
// it with `args`, and gives its standard output; on failure `seen` says why.
std::optional<std::string> built_and_run(const Output& output, const std::vector<std::string>& sources,
                                         const std::vector<std::string>& flags, const std::vector<std::string>& args,
                                         Seen& seen) {
    const std::string cc = find_on_path({"cc", "gcc", "clang"});
    if (cc.empty()) {
        seen = failed("no C compiler on PATH: run scripts/install-deps test");
        return std::nullopt;
    }
    std::vector<std::string> command = {"-std=c99", "-Wall", "-Wextra", "-Wpedantic", "-Werror"};
    command.insert(command.end(), flags.begin(), flags.end());
    command.insert(command.end(), {"-o", output.dir + "/viewer"});
    command.insert(command.end(), sources.begin(), sources.end());
    const CliRun built = run_program(cc, command);
    if (built.exit_code != 0) {
        seen = failed("the C compiler failed: " + built.err);
        return std::nullopt;
    }
    const CliRun run = run_program(output.dir + "/viewer", args);
    if (run.exit_code != 0) {
        seen = failed("the viewer failed: " + run.err);
        return std::nullopt;
    }
    return run.out;
}

// A picture that a viewer printed as a binary PGM, on a white screen.
Seen on_white_screen(const std::string& pgm) {
    GrayImage image = parse_pgm(pgm);
    if (image.width == 0) return failed("the viewer printed no picture");
    return Seen{zoomed(with_border(image, screen_border), camera_zoom), ""};
}

// An LVGL image drawn the way LVGL draws it, through the descriptor of a
// header written from LVGL's documented layout (tests/data/lvgl): the
// colour format says how wide a pixel is and whether a palette comes first
// (each index picks its colour), L8 is grey, A8 is opacity drawn in the
// image's default recolour (black), RGB565 is little-endian, RGB888 and
// ARGB8888 are blue, green, red (and alpha); every pixel over a white
// screen. Built with FROM_FILE, it reads a binary image file as LVGL's file
// decoder does: the header struct read whole, then the data behind it. The
// viewer prints the header's fields, then the picture's grey as a binary PGM.
const char lvgl_viewer[] = R"(#include <stdio.h>
#include <stdlib.h>
#include LVGL_HEADER

#if LVGL_VERSION == 9
typedef lv_image_dsc_t image_t;
typedef lv_image_header_t header_t;
#define CHANNELS(colour) (colour)
#ifndef FROM_FILE
LV_IMAGE_DECLARE(IMAGE);
#endif
#else
typedef lv_img_dsc_t image_t;
typedef lv_img_header_t header_t;
#define CHANNELS(colour) (colour).ch
#ifndef FROM_FILE
LV_IMG_DECLARE(IMAGE)
#endif
#endif

/* Bits a pixel and palette entries of a colour format; 0 bits for one this
   viewer does not know. */
static void format_of(unsigned cf, unsigned *bits, unsigned *entries) {
    *bits = 0;
    *entries = 0;
    switch (cf) {
#if LVGL_VERSION == 9
    case LV_COLOR_FORMAT_I1: *bits = 1; *entries = 2; break;
    case LV_COLOR_FORMAT_I2: *bits = 2; *entries = 4; break;
    case LV_COLOR_FORMAT_I4: *bits = 4; *entries = 16; break;
    case LV_COLOR_FORMAT_L8: case LV_COLOR_FORMAT_A8: *bits = 8; break;
    case LV_COLOR_FORMAT_RGB565: *bits = 16; break;
    case LV_COLOR_FORMAT_RGB888: *bits = 24; break;
    case LV_COLOR_FORMAT_ARGB8888: *bits = 32; break;
#else
    case LV_IMG_CF_INDEXED_1BIT: *bits = 1; *entries = 2; break;
    case LV_IMG_CF_INDEXED_2BIT: *bits = 2; *entries = 4; break;
    case LV_IMG_CF_INDEXED_4BIT: *bits = 4; *entries = 16; break;
    case LV_IMG_CF_ALPHA_8BIT: *bits = 8; break;
    /* The build's own pixel: RGB565 at depth 16, blue, green, red, alpha at 32;
       at 16 an alpha byte follows the colour. */
    case LV_IMG_CF_TRUE_COLOR: *bits = LV_COLOR_DEPTH; break;
    case LV_IMG_CF_TRUE_COLOR_ALPHA: *bits = LV_COLOR_DEPTH == 32 ? 32 : LV_COLOR_DEPTH + 8; break;
#endif
    default: break;
    }
}

/* A colour's grey, `alpha` of it over white. */
static unsigned grey(unsigned red, unsigned green, unsigned blue, unsigned alpha) {
    unsigned luma = (299u * red + 587u * green + 114u * blue + 500u) / 1000u;
    return (luma * alpha + 255u * (255u - alpha) + 127u) / 255u;
}

static unsigned rgb565_grey(unsigned value, unsigned alpha) {
    return grey((value >> 11) * 255u / 31u, ((value >> 5) & 63u) * 255u / 63u, (value & 31u) * 255u / 31u, alpha);
}

static unsigned pixel_grey(unsigned cf, const uint8_t *data, unsigned bits, unsigned entries, unsigned stride,
                           unsigned x, unsigned y) {
    const uint8_t *row = data + 4 * entries + (size_t)y * stride, *p = row + x * (bits / 8);
    if (entries > 0) {
        const lv_color32_t *palette = (const lv_color32_t *)data;
        unsigned bit = x * bits, index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        return grey(CHANNELS(palette[index]).red, CHANNELS(palette[index]).green, CHANNELS(palette[index]).blue,
                    CHANNELS(palette[index]).alpha);
    }
#if LVGL_VERSION == 9
    if (cf == LV_COLOR_FORMAT_L8) return p[0];
    if (cf == LV_COLOR_FORMAT_A8) return grey(0, 0, 0, p[0]);
    if (cf == LV_COLOR_FORMAT_RGB565) return rgb565_grey(p[0] | (unsigned)p[1] << 8, 255);
    if (cf == LV_COLOR_FORMAT_RGB888) return grey(p[2], p[1], p[0], 255);
    return grey(p[2], p[1], p[0], p[3]);
#else
    if (cf == LV_IMG_CF_ALPHA_8BIT) return grey(0, 0, 0, p[0]);
#if LV_COLOR_DEPTH == 16
    return rgb565_grey(p[0] | (unsigned)p[1] << 8, cf == LV_IMG_CF_TRUE_COLOR_ALPHA ? p[2] : 255);
#else
    (void)rgb565_grey;
    return grey(p[2], p[1], p[0], cf == LV_IMG_CF_TRUE_COLOR_ALPHA ? p[3] : 255);
#endif
#endif
}

int main(int argc, char **argv) {
    header_t header;
    const uint8_t *data;
    unsigned long size;
    unsigned w, h, cf, stride, bits, entries, x, y, opaque = 1;
#ifdef FROM_FILE
    uint8_t *buffer = NULL;
    size_t got = 0, room = 0;
    FILE *file = argc > 1 ? fopen(argv[1], "rb") : NULL;
    if (file == NULL || fread(&header, sizeof header, 1, file) != 1) return 1;
    for (;;) {
        if (got == room && (buffer = (uint8_t *)realloc(buffer, room = 2 * room + 4096)) == NULL) return 1;
        size_t n = fread(buffer + got, 1, room - got, file);
        if (n == 0) break;
        got += n;
    }
    fclose(file);
    data = buffer;
    size = got;
#else
    const image_t *image = &IMAGE;
    (void)argc;
    (void)argv;
    header = image->header;
    data = image->data;
    size = image->data_size;
#endif
    w = header.w;
    h = header.h;
    cf = header.cf;
    format_of(cf, &bits, &entries);
    if (bits == 0) {
        printf("cf %u unknown\n", cf);
        return 0;
    }
#if LVGL_VERSION == 9
    stride = header.stride;
    printf("magic %u cf %u flags %u", (unsigned)header.magic, cf, (unsigned)header.flags);
#else
    stride = (w * bits + 7) / 8;
    printf("cf %u always_zero %u", cf, (unsigned)header.always_zero);
#endif
    for (x = 0; x < entries; ++x) opaque = opaque && CHANNELS(((const lv_color32_t *)data)[x]).alpha == 255;
    printf(" w %u h %u stride %u bits %u entries %u size %lu header %u opaque %u entry %u\n", w, h, stride, bits,
           entries, size, (unsigned)sizeof header, opaque, (unsigned)sizeof(lv_color32_t));
    if (size != 4ul * entries + (unsigned long)stride * h) return 0;
    printf("P5\n%u %u\n255\n", w, h);
    for (y = 0; y < h; ++y)
        for (x = 0; x < w; ++x) putchar((int)pixel_grey(cf, data, bits, entries, stride, x, y));
    return 0;
}
)";

// The image of an lvgl (9) or lvgl8 output, or (`from_file`) of an lvgl-bin
// or lvgl8-bin file. `expect` holds words: "nested" finds lvgl.h as
// "lvgl/lvgl.h"; "cf N" is the colour format the header must name; "depth N"
// builds LVGL 8 with LV_COLOR_DEPTH N. The header's fields must be those of
// an image of that format with rows of the fewest bytes, opaque palette
// colours, and the data's size.
Seen lvgl(const Output& output, const std::string& expect, int version, bool from_file) {
    std::istringstream words(expect);
    bool nested = false;
    std::optional<unsigned long> want_cf;
    std::string depth;
    for (std::string word; words >> word;) {
        if (word == "nested") nested = true;
        if (word == "cf") want_cf.emplace(), words >> *want_cf;
        if (word == "depth") words >> depth;
    }
    const std::string include = output.dir + "/include";
    run_program("/bin/mkdir", {"-p", include + "/lvgl"});
    write_file(include + (nested ? "/lvgl/lvgl.h" : "/lvgl.h"),
               read_file(std::string(GRIDLET_TEST_DATA_DIR) + (version == 9 ? "/lvgl/lvgl9.h" : "/lvgl/lvgl8.h")));
    std::vector<std::string> sources = {output.dir + "/viewer.c"};
    std::vector<std::string> flags = {"-I" + include,
                                      "-DLVGL_HEADER=" + std::string(nested ? "\"lvgl/lvgl.h\"" : "\"lvgl.h\""),
                                      "-DLVGL_VERSION=" + std::to_string(version)};
    if (!depth.empty()) flags.push_back("-DLV_COLOR_DEPTH=" + depth);
    if (from_file) {
        flags.push_back("-DFROM_FILE");
    } else {
        static const std::regex descriptor(R"(lv_im(?:g|age)_dsc_t (\w+) = \{)");
        std::smatch name;
        if (!std::regex_search(output.contents, name, descriptor))
            return failed("no LVGL image descriptor in the output");
        write_file(output.dir + "/image.c", output.contents);
        sources.push_back(output.dir + "/image.c");
        flags.push_back("-DIMAGE=" + std::string(name[1]));
    }
    write_file(output.dir + "/viewer.c", lvgl_viewer);
    Seen seen;
    const auto printed = built_and_run(output, sources, flags, {output.path}, seen);
    if (!printed) return seen;
    const std::size_t end = printed->find('\n');
    std::istringstream fields(printed->substr(0, end));
    std::map<std::string, unsigned long> field;
    for (std::string key; fields >> key;) fields >> field[key];
    const unsigned long stride = (field["w"] * field["bits"] + 7) / 8;
    const bool header_right = version == 9 ? field["magic"] == 0x19 && field["flags"] == 0 && field["stride"] == stride
                                           : field.count("always_zero") == 1 && field["always_zero"] == 0;
    const unsigned long header_size = version == 9 ? 12 : 4;
    if (!header_right || field["bits"] == 0 || (want_cf && field["cf"] != *want_cf) ||
        field["size"] != 4 * field["entries"] + stride * field["h"] || field["entry"] != 4 || field["opaque"] != 1 ||
        (from_file && field["header"] != header_size))
        return failed("the image's header is wrong: " + printed->substr(0, end));
    return on_white_screen(printed->substr(end + 1));
}

Seen lvgl9(const Output& output, const std::string& expect) { return lvgl(output, expect, 9, false); }
Seen lvgl8(const Output& output, const std::string& expect) { return lvgl(output, expect, 8, false); }
Seen lvgl9_file(const Output& output, const std::string& expect) { return lvgl(output, expect, 9, true); }
Seen lvgl8_file(const Output& output, const std::string& expect) { return lvgl(output, expect, 8, true); }

// An RGB565 picture as a colour display shows it: each value as
// drawRGBBitmap writes it, or, with `memory_order`, the bytes of the array
// as they lie in memory, the first of each pair the high byte, as pushImage
// after setSwapBytes(false) and a DMA transfer send them.
const char rgb565_viewer[] = R"(#include <stdio.h>
#include "picture.h"

int main(void) {
    unsigned i;
    printf("P5\n%u %u\n255\n", (unsigned)WIDTH, (unsigned)HEIGHT);
    for (i = 0; i < (unsigned)(WIDTH * HEIGHT); ++i) {
#if MEMORY_ORDER
        const unsigned char *bytes = (const unsigned char *)&ARRAY[i];
        unsigned value = ((unsigned)bytes[0] << 8) | bytes[1];
#else
        unsigned value = ARRAY[i];
#endif
        unsigned red = (value >> 11) * 255 / 31, green = ((value >> 5) & 63) * 255 / 63, blue = (value & 31) * 255 / 31;
        putchar((int)((299 * red + 587 * green + 114 * blue + 500) / 1000));
    }
    return 0;
}
)";

Seen rgb565(const Output& output, bool memory_order) {
    static const std::regex array(R"(uint16_t (\w+)\[\d+\](?: PROGMEM)? = \{)");
    static const std::regex width(R"(#define (\w+)_WIDTH )");
    std::smatch name, macro;
    if (!std::regex_search(output.contents, name, array) || !std::regex_search(output.contents, macro, width))
        return failed("no uint16_t array with width and height macros in the output");
    write_file(output.dir + "/picture.h", output.contents);
    write_file(output.dir + "/viewer.c", rgb565_viewer);
    Seen seen;
    const auto printed = built_and_run(
        output, {output.dir + "/viewer.c"},
        {"-I" + output.dir, "-DARRAY=" + std::string(name[1]), "-DWIDTH=" + std::string(macro[1]) + "_WIDTH",
         "-DHEIGHT=" + std::string(macro[1]) + "_HEIGHT", "-DMEMORY_ORDER=" + std::string(memory_order ? "1" : "0")},
        {}, seen);
    if (!printed) return seen;
    return on_white_screen(*printed);
}

Seen draw_rgb_bitmap(const Output& output, const std::string&) { return rgb565(output, false); }
Seen push_image_dma(const Output& output, const std::string&) { return rgb565(output, true); }
// The bytes of a picture, from the C array in "picture.h" (as they lie in
// memory, whatever the array's type) or, FROM_FILE, from the file named by
// the first argument, as firmware reads a file system or a serial link.
const char picture_bytes[] = R"(#include <stdio.h>
#include <stdlib.h>
#if FROM_FILE
static unsigned char file_bytes[1 << 22];
static const unsigned char *BYTES = file_bytes;
static unsigned long COUNT;
static void read_picture(char **argv) {
    FILE *file = fopen(argv[1], "rb");
    if (!file) exit(2);
    COUNT = (unsigned long)fread(file_bytes, 1, sizeof file_bytes, file);
    fclose(file);
}
#else
#include "picture.h"
#define BYTES ((const unsigned char *)ARRAY)
#define COUNT ((unsigned long)sizeof ARRAY)
static void read_picture(char **argv) { (void)argv; }
#endif
static void expect_bytes(unsigned long count) {
    if (COUNT != count) {
        fprintf(stderr, "%lu bytes, where the display takes %lu\n", COUNT, count);
        exit(1);
    }
}
)";

// A grey controller's display RAM, as SSD1322 and SSD1327 datasheets draw
// it: RAM_W x RAM_H pixels of BITS each, all at CLEAR (0: unlit) after
// reset; the picture's bytes written one after the other through a window
// BORDER pixels in, whose width is whole columns of COLUMN pixels (4 on an
// SSD1322, 2 on an SSD1327); a byte's first pixel in its high bits, or
// LOW_FIRST in its low bits. Each level shows as light (or, INK, as ink)
// in proportion to it, as the controllers' linear grey tables drive it.
const char grey_viewer[] = R"(
int main(int argc, char **argv) {
    static unsigned char ram[HEIGHT + 2 * BORDER][((WIDTH + COLUMN - 1) / COLUMN) * COLUMN + 2 * BORDER];
    const unsigned per_byte = 8 / BITS, top = (1u << BITS) - 1;
    const unsigned window = ((WIDTH + COLUMN - 1) / COLUMN) * COLUMN, ram_w = window + 2 * BORDER;
    unsigned long i;
    unsigned x, y;
    (void)argc;
    read_picture(argv);
    expect_bytes((unsigned long)window * HEIGHT / per_byte);
    for (y = 0; y < HEIGHT + 2 * BORDER; ++y)
        for (x = 0; x < ram_w; ++x) ram[y][x] = CLEAR;
    for (i = 0; i < COUNT * per_byte; ++i) {
        unsigned slot = (unsigned)(i % per_byte);
        unsigned shift = LOW_FIRST ? slot * BITS : (per_byte - 1 - slot) * BITS;
        ram[BORDER + i / window][BORDER + i % window] = (unsigned char)((BYTES[i / per_byte] >> shift) & top);
    }
    printf("P5\n%u %u\n255\n", ram_w, (unsigned)(HEIGHT + 2 * BORDER));
    for (y = 0; y < HEIGHT + 2 * BORDER; ++y)
        for (x = 0; x < ram_w; ++x) {
            unsigned light = ram[y][x] * 255u / top;
            putchar((int)(INK ? 255 - light : light));
        }
    return 0;
}
)";

// A colour frame buffer scanned as its controller takes it, the bytes as
// they lie in memory: RGB332 one byte RRRGGGBB (an SSD1331's 256-colour
// mode), RGB888 red, green, blue, ARGB8888 blue, green, red, alpha (a
// little-endian 32-bit frame buffer, as LVGL's ARGB8888 and Linux's
// XRGB8888 lie), whose alpha must be opaque.
const char colour_viewer[] = R"(
int main(int argc, char **argv) {
    unsigned long i, n = (unsigned long)WIDTH * HEIGHT;
    (void)argc;
    read_picture(argv);
    expect_bytes(n * PIXEL_BYTES);
    printf("P5\n%u %u\n255\n", (unsigned)WIDTH, (unsigned)HEIGHT);
    for (i = 0; i < n; ++i) {
        const unsigned char *p = BYTES + i * PIXEL_BYTES;
        unsigned red, green, blue;
#if PIXEL_BYTES == 1
        red = (p[0] >> 5) * 255u / 7;
        green = ((p[0] >> 2) & 7) * 255u / 7;
        blue = (p[0] & 3) * 255u / 3;
#elif PIXEL_BYTES == 3
        red = p[0], green = p[1], blue = p[2];
#else
        blue = p[0], green = p[1], red = p[2];
        if (p[3] != 255) {
            fprintf(stderr, "pixel %lu has alpha %u\n", i, (unsigned)p[3]);
            return 1;
        }
#endif
        putchar((int)((299 * red + 587 * green + 114 * blue + 500) / 1000));
    }
    return 0;
}
)";

// How a viewer finds its picture: the array and its size in a C output, or
// a file of a display's whole frame.
struct PictureSource {
    std::vector<std::string> flags;
    std::vector<std::string> args;
    std::string failure;
};

PictureSource source_of(const Output& output, int file_width, int file_height) {
    PictureSource source;
    if (file_width > 0) {
        source.flags = {"-DFROM_FILE=1", "-DWIDTH=" + std::to_string(file_width),
                        "-DHEIGHT=" + std::to_string(file_height)};
        source.args = {output.path};
        return source;
    }
    static const std::regex array(R"((?:unsigned char|uint32_t) (\w+)\[\d+\](?: PROGMEM)? = \{)");
    static const std::regex width(R"(#define (\w+)_WIDTH )");
    std::smatch name, macro;
    if (!std::regex_search(output.contents, name, array) || !std::regex_search(output.contents, macro, width)) {
        source.failure = "no array with width and height macros in the output";
        return source;
    }
    write_file(output.dir + "/picture.h", output.contents);
    source.flags = {"-I" + output.dir, "-DFROM_FILE=0", "-DARRAY=" + std::string(name[1]),
                    "-DWIDTH=" + std::string(macro[1]) + "_WIDTH", "-DHEIGHT=" + std::string(macro[1]) + "_HEIGHT"};
    return source;
}

// A grey controller's RAM (see grey_viewer), as the panel shows it.
struct GreyPanel {
    int bits;
    int column;      // pixels a column address holds
    bool low_first;
    bool ink;        // levels count ink: 0 is white
    int clear;       // the level its RAM holds before the picture is written
    int file_width;  // a whole frame read from a file (--binary), or 0 for a C array
    int file_height;
};

Seen grey_panel(const Output& output, const GreyPanel& panel) {
    PictureSource source = source_of(output, panel.file_width, panel.file_height);
    if (!source.failure.empty()) return failed(source.failure);
    write_file(output.dir + "/viewer.c", std::string(picture_bytes) + grey_viewer);
    source.flags.insert(source.flags.end(),
                        {"-DBITS=" + std::to_string(panel.bits), "-DCOLUMN=" + std::to_string(panel.column),
                         "-DLOW_FIRST=" + std::to_string(panel.low_first ? 1 : 0),
                         "-DINK=" + std::to_string(panel.ink ? 1 : 0), "-DCLEAR=" + std::to_string(panel.clear),
                         "-DBORDER=" + std::to_string(screen_border)});
    Seen seen;
    const auto printed = built_and_run(output, {output.dir + "/viewer.c"}, source.flags, source.args, seen);
    if (!printed) return seen;
    GrayImage image = parse_pgm(*printed);
    if (image.width == 0) return failed("the viewer printed no picture");
    return Seen{zoomed(image, camera_zoom), ""};
}

Seen colour_frame_buffer(const Output& output, int pixel_bytes, int file_width = 0, int file_height = 0) {
    PictureSource source = source_of(output, file_width, file_height);
    if (!source.failure.empty()) return failed(source.failure);
    write_file(output.dir + "/viewer.c", std::string(picture_bytes) + colour_viewer);
    source.flags.push_back("-DPIXEL_BYTES=" + std::to_string(pixel_bytes));
    Seen seen;
    const auto printed = built_and_run(output, {output.dir + "/viewer.c"}, source.flags, source.args, seen);
    if (!printed) return seen;
    return on_white_screen(*printed);
}

// An SSD1322 as 256 x 64 modules set it up (nibble re-map on: the first
// pixel in the high bits; columns of 4 pixels), an SSD1327 as reset leaves
// it (the first pixel in the low bits; columns of 2), both unlit around the
// picture; grey e-paper of 2-bit pixels cleared to white, whose levels are
// light (0 black) or, for drivers that count ink, ink (0 white).
Seen ssd1322(const Output& output, const std::string&) { return grey_panel(output, {4, 4, false, false, 0, 0, 0}); }
Seen ssd1327(const Output& output, const std::string&) { return grey_panel(output, {4, 2, true, false, 0, 0, 0}); }
Seen gray2_epaper(const Output& output, const std::string&) { return grey_panel(output, {2, 4, false, false, 3, 0, 0}); }
Seen gray2_epaper_ink(const Output& output, const std::string&) {
    return grey_panel(output, {2, 4, false, true, 0, 0, 0});
}
// A window of 256 x 128 pixels of that SSD1322's RAM (its 128 rows) filled
// from a file (--binary).
Seen ssd1322_file(const Output& output, const std::string&) {
    return grey_panel(output, {4, 4, false, false, 0, 256, 128});
}
Seen rgb332_frame_buffer(const Output& output, const std::string&) { return colour_frame_buffer(output, 1); }
Seen rgb888_frame_buffer(const Output& output, const std::string&) { return colour_frame_buffer(output, 3); }
Seen argb8888_frame_buffer(const Output& output, const std::string&) { return colour_frame_buffer(output, 4); }
// A 320 x 240 32-bit frame buffer filled from a file (--binary), as a Linux
// /dev/fb0 of that size takes it.
Seen argb8888_file(const Output& output, const std::string&) { return colour_frame_buffer(output, 4, 320, 240); }


// A three-colour e-paper controller as a panel driver uses it: each plane
// sent after its write-RAM command into the controller's two RAMs (0x24
// and 0x26 on an SSD1680, 0x10 and 0x13 on a UC8151 or IL0373), byte by
// byte through the array's pgm_read_byte on an AVR; then the panel as its
// datasheet composes the RAMs: a red bit (1, or 0 with RED_IS_ZERO: a
// UC8151 with DDX[1] set in CDI) shows red over the black/white RAM, whose
// 1 is white and 0 black. Every bit of the window shows, padding too, and
// the rest of the panel is white. The viewer prints the panel's grey as a
// binary PGM: its third colour as pure red's grey, or, when `expect` is
// "yellow", as a yellow panel's (#FFD000).
const char epaper_viewer[] = R"(#include <stdio.h>
#include "panel.h"

#define ROW_BYTES ((WIDTH + 7) / 8)
#define PLANE_BYTES ((unsigned long)ROW_BYTES * HEIGHT)
#ifndef pgm_read_byte
#define pgm_read_byte(address) (*(const unsigned char *)(address))
#endif

static unsigned char bw_ram[PLANE_BYTES], red_ram[PLANE_BYTES];

/* What the controller does with a write-RAM command and the bytes after it. */
static void send(unsigned command, const unsigned char *data, unsigned long count) {
    unsigned char *ram = command == WRITE_BLACK ? bw_ram : command == WRITE_RED ? red_ram : 0;
    unsigned long i;
    for (i = 0; ram != 0 && i < count && i < PLANE_BYTES; ++i) ram[i] = pgm_read_byte(&data[i]);
}

int main(void) {
    unsigned x, y;
    if (sizeof BLACK != PLANE_BYTES || sizeof RED != PLANE_BYTES) {
        fprintf(stderr, "planes of %lu and %lu bytes for a window of %lu\n", (unsigned long)sizeof BLACK,
                (unsigned long)sizeof RED, PLANE_BYTES);
        return 1;
    }
    send(WRITE_BLACK, BLACK, sizeof BLACK);
    send(WRITE_RED, RED, sizeof RED);
    printf("P5\n%u %u\n255\n", (unsigned)(ROW_BYTES * 8), (unsigned)HEIGHT);
    for (y = 0; y < HEIGHT; ++y)
        for (x = 0; x < ROW_BYTES * 8; ++x) {
            unsigned long at = (unsigned long)y * ROW_BYTES + x / 8;
            int white = (bw_ram[at] >> (7 - x % 8)) & 1, red = (red_ram[at] >> (7 - x % 8)) & 1;
            putchar(red != RED_IS_ZERO ? THIRD_GREY : white ? 255 : 0);
        }
    return 0;
}
)";

Seen epaper(const Output& output, const std::string& expect, bool uc8151_red_zero) {
    static const std::regex plane(R"(unsigned char (\w+)_black\[\d+\])");
    static const std::regex width(R"(#define (\w+)_WIDTH )");
    std::smatch name, macro;
    if (!std::regex_search(output.contents, name, plane) || !std::regex_search(output.contents, macro, width))
        return failed("no NAME_black array with width and height macros in the output");
    write_file(output.dir + "/panel.h", output.contents);
    write_file(output.dir + "/viewer.c", epaper_viewer);
    const std::string array = name[1], prefix = macro[1];
    Seen seen;
    const auto printed = built_and_run(
        output, {output.dir + "/viewer.c"},
        {"-I" + output.dir, "-DBLACK=" + array + "_black", "-DRED=" + array + "_red", "-DWIDTH=" + prefix + "_WIDTH",
         "-DHEIGHT=" + prefix + "_HEIGHT", uc8151_red_zero ? "-DWRITE_BLACK=0x10" : "-DWRITE_BLACK=0x24",
         uc8151_red_zero ? "-DWRITE_RED=0x13" : "-DWRITE_RED=0x26",
         "-DRED_IS_ZERO=" + std::string(uc8151_red_zero ? "1" : "0"),
         // Luma (0.299 R + 0.587 G + 0.114 B) of #FF0000 and of #FFD000.
         "-DTHIRD_GREY=" + std::string(expect == "yellow" ? "198" : "76")},
        {}, seen);
    if (!printed) return seen;
    return on_white_screen(*printed);
}

Seen epaper_ssd1680(const Output& output, const std::string& expect) { return epaper(output, expect, false); }
Seen epaper_uc8151_red_zero(const Output& output, const std::string& expect) { return epaper(output, expect, true); }

// ---- builds for microcontrollers ---------------------------------------------

// A source file that includes the output and uses its array, so that the
// compiler keeps it.
std::string unit_source(const CArray& array, const std::string& header, const std::string& function) {
    return "#include \"" + header + "\"\nconst unsigned char *" + function + "(void);\nconst unsigned char *" +
           function + "(void) { return " + array.name + "; }\n";
}

std::string header_for(const Output& output) {
    const std::string header = output.dir + "/symbol.h";
    write_file(header, output.contents);
    return header;
}

const std::vector<std::string> strict = {"-std=c99", "-Wall", "-Wextra", "-Wpedantic", "-Werror", "-Os"};

// avr-gcc for an ATmega328P, -Wall -Wextra -Werror: the array's section in
// the object (avr-objdump -t) must be `expect`, and its size the array's.
Seen avr_gcc(const Output& output, const std::string& expect) {
    const std::string gcc = find_on_path({"avr-gcc"}), objdump = find_on_path({"avr-objdump"});
    if (gcc.empty() || objdump.empty()) return failed("gcc-avr is not installed: run scripts/install-deps test");
    auto array = parse_c_array(output.contents);
    if (!array) return failed("no C array in the output");
    write_file(output.dir + "/unit.c", unit_source(*array, header_for(output), "symbol_data"));
    std::vector<std::string> args = {"-mmcu=atmega328p", "-c", output.dir + "/unit.c", "-o", output.dir + "/unit.o"};
    args.insert(args.end(), strict.begin(), strict.end());
    const CliRun compiled = run_program(gcc, args);
    if (compiled.exit_code != 0) return failed("avr-gcc failed: " + compiled.err);
    const CliRun table = run_program(objdump, {"-t", output.dir + "/unit.o"});
    // e.g. "00000000 l     O .rodata	0000003f qr"
    const std::regex entry(R"((\S+)\s+([0-9a-f]+)\s+)" + array->name + "$");
    std::istringstream lines(table.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, entry)) continue;
        const std::string section = match[1];
        const unsigned long size = std::stoul(match[2], nullptr, 16);
        if (section != expect) return failed(array->name + " is in " + section + ", not in " + expect);
        if (size != array->bytes.size())
            return failed(array->name + " has " + std::to_string(size) + " bytes in the object");
        return Seen{};
    }
    return failed("avr-objdump lists no " + array->name + ":\n" + table.out);
}

// arm-none-eabi-gcc for a Cortex-M4, -Wall -Wextra -Werror: two source files
// include the output and are linked into one program; the program must hold
// `expect` copies of the array (arm-none-eabi-nm), each of the array's size.
Seen arm_gcc(const Output& output, const std::string& expect) {
    const std::string gcc = find_on_path({"arm-none-eabi-gcc"}), nm = find_on_path({"arm-none-eabi-nm"});
    if (gcc.empty() || nm.empty()) return failed("gcc-arm-none-eabi is not installed: run scripts/install-deps test");
    auto array = parse_c_array(output.contents);
    if (!array) return failed("no C array in the output");
    const std::string header = header_for(output);
    write_file(output.dir + "/first.c", unit_source(*array, header, "first_data"));
    write_file(output.dir + "/second.c",
               unit_source(*array, header, "second_data") +
                   "const unsigned char *first_data(void);\n"
                   "int main(void) { return first_data()[0] + second_data()[0]; }\n");
    std::vector<std::string> args = {"-mcpu=cortex-m4", "-mthumb", "--specs=nosys.specs",
                                     output.dir + "/first.c", output.dir + "/second.c",
                                     "-o", output.dir + "/program.elf"};
    args.insert(args.end(), strict.begin(), strict.end());
    const CliRun built = run_program(gcc, args);
    if (built.exit_code != 0) return failed("arm-none-eabi-gcc failed: " + built.err);
    const CliRun symbols = run_program(nm, {"-S", output.dir + "/program.elf"});
    // e.g. "0000a1b4 0000003f r qr"
    const std::regex entry(R"(^[0-9a-f]+ ([0-9a-f]+) [a-zA-Z] )" + array->name + "$");
    int copies = 0;
    std::istringstream lines(symbols.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, entry)) continue;
        ++copies;
        if (std::stoul(match[1], nullptr, 16) != array->bytes.size())
            return failed("a copy of " + array->name + " has the wrong size: " + line);
    }
    if (std::to_string(copies) != expect)
        return failed("the program holds " + std::to_string(copies) + " copies of " + array->name + ", not " +
                      expect + ":\n" + symbols.out);
    return Seen{};
}

// ---- the registry -------------------------------------------------------------

using Drawing = Seen (*)(const Output&, const Screen&);
struct Library {
    const char* name;
    Drawing draw;
};
Seen framebuf_hlsb(const Output& o, const Screen& s) { return framebuf(o, s, "MONO_HLSB"); }
Seen framebuf_vlsb(const Output& o, const Screen& s) { return framebuf(o, s, "MONO_VLSB"); }
Seen framebuf_hmsb(const Output& o, const Screen& s) { return framebuf(o, s, "MONO_HMSB"); }
constexpr Library libraries[] = {
    {"adafruit-gfx", adafruit_gfx},   {"u8g2", u8g2}, {"panel-buffer", panel_buffer},
    {"ssd1306", ssd1306},             {"framebuf-MONO_HLSB", framebuf_hlsb},
    {"ssd1306-remapped", ssd1306_remapped}, {"ssd1306-sideways", ssd1306_sideways},
    {"framebuf-MONO_VLSB", framebuf_vlsb}, {"framebuf-MONO_HMSB", framebuf_hmsb},
};

struct Tool {
    const char* name;
    bool draws;
    Seen (*consume)(const Output&, const std::string&);
};
constexpr Tool tools[] = {
    {"rsvg-convert", true, rsvg_convert}, {"imagemagick", true, imagemagick}, {"chromium", true, chromium},
    {"avr-gcc", false, avr_gcc},          {"arm-none-eabi-gcc", false, arm_gcc},
    {"lvgl9", true, lvgl9},               {"lvgl8", true, lvgl8},
    {"lvgl9-bin", true, lvgl9_file},      {"lvgl8-bin", true, lvgl8_file},
    {"adafruit-gfx-rgb565", true, draw_rgb_bitmap}, {"tft-espi-dma", true, push_image_dma},
    {"framebuf-GS2_HMSB", true, framebuf_gs2},      {"framebuf-GS4_HMSB", true, framebuf_gs4},
    {"epaper-ssd1680", true, epaper_ssd1680}, {"epaper-uc8151-red0", true, epaper_uc8151_red_zero},
    {"ssd1322", true, ssd1322},           {"ssd1327", true, ssd1327},
    {"gray2-epaper", true, gray2_epaper}, {"gray2-epaper-ink", true, gray2_epaper_ink},
    {"ssd1322-file", true, ssd1322_file}, {"rgb332-framebuffer", true, rgb332_frame_buffer},
    {"rgb888-framebuffer", true, rgb888_frame_buffer}, {"argb8888-framebuffer", true, argb8888_frame_buffer},
    {"argb8888-file", true, argb8888_file},
};

// The drawing consumers take their screen as a parameter, which a plain
// function pointer cannot hold: one trampoline per library and screen.
template <int L, int S>
Seen drawn(const Output& output, const std::string&) {
    return libraries[L].draw(output, screens[S]);
}
template <int L, int... S>
constexpr auto screen_row(std::integer_sequence<int, S...>) {
    return std::array<Seen (*)(const Output&, const std::string&), sizeof...(S)>{drawn<L, S>...};
}
template <int... L>
constexpr auto drawing_table(std::integer_sequence<int, L...>) {
    return std::array{screen_row<L>(std::make_integer_sequence<int, std::size(screens)>())...};
}
constexpr auto drawings = drawing_table(std::make_integer_sequence<int, std::size(libraries)>());

}  // namespace

std::optional<Consumer> find_consumer(std::string_view name) {
    for (const Tool& tool : tools)
        if (name == tool.name) return Consumer{tool.name, tool.draws, tool.consume};
    for (std::size_t l = 0; l < std::size(libraries); ++l)
        for (std::size_t s = 0; s < std::size(screens); ++s)
            if (name == std::string(libraries[l].name) + "/" + screens[s].name)
                return Consumer{std::string(name), true, drawings[l][s]};
    return std::nullopt;
}

std::optional<CArray> parse_c_array(const std::string& text) {
    // The declaration by a pattern up to its opening brace, the values up to
    // the closing one by a plain search: std::regex recurses a level a
    // character, which a pattern over a large array's values overflows.
    static const std::regex declaration(R"(unsigned char\s+(\w+)\s*\[[^\]]*\](?:\s*PROGMEM)?\s*=\s*\{)");
    static const std::regex width(R"(#define\s+\w+_(?:WIDTH|width)\s+(\d+))");
    static const std::regex height(R"(#define\s+\w+_(?:HEIGHT|height)\s+(\d+))");
    std::smatch d, w, h;
    if (!std::regex_search(text, d, declaration) || !std::regex_search(text, w, width) ||
        !std::regex_search(text, h, height))
        return std::nullopt;
    const std::size_t begin = static_cast<std::size_t>(d.position(0) + d.length(0));
    const std::size_t end = text.find('}', begin);
    if (end == std::string::npos) return std::nullopt;
    CArray array;
    array.name = d[1];
    array.width = std::stoi(w[1]);
    array.height = std::stoi(h[1]);
    const std::string values = text.substr(begin, end - begin);
    static const std::regex value(R"(0x([0-9a-fA-F]{1,2})\b)");
    for (auto it = std::sregex_iterator(values.begin(), values.end(), value); it != std::sregex_iterator(); ++it)
        array.bytes.push_back(static_cast<unsigned char>(std::stoul((*it)[1], nullptr, 16)));
    return array;
}

}  // namespace gridlet::test
