#include "epaper_layout.h"

#include <algorithm>

#include "c_text.h"
#include "text_encodings.h"

namespace gridlet {
namespace {

constexpr Rgb black{0x00, 0x00, 0x00};
constexpr Rgb white{0xff, 0xff, 0xff};

// The panel's third colour when a comment names none: no pixel is red then.
constexpr Rgb plain_red{0xff, 0x00, 0x00};

bool is_third(Rgb colour) { return colour != black && colour != white; }

// The comment's lines that a reader goes by; the user's text in the comment
// never holds a line break, so it cannot make one.
constexpr std::string_view red_is_zero_line = "\n * Red plane: 0 for red";
constexpr std::string_view red_ink_line = "\n * Red ink #";

std::string plane_lines(std::string_view id, bool red_bit_zero) {
    std::string out = " * " + std::string(id) +
                      "_black: the black/white RAM, 1 white and 0 black, the symbol in black on white\n";
    if (red_bit_zero)
        out += std::string(red_is_zero_line.substr(1)) + ", 1 elsewhere (" + std::string(id) +
               "_red): UC8151, IL0373, UC8176\n"
               " * or UC8179 with DDX[1] set in CDI (0x50); SSD1680, SSD1675A or SSD1681 with the\n"
               " * red RAM inverted in 0x21\n";
    else
        out += " * Red plane: 1 for red, 0 elsewhere (" + std::string(id) +
               "_red): SSD1680, SSD1675A,\n"
               " * SSD1681; UC8151, IL0373, UC8176 and UC8179 at their reset data polarity\n";
    return out;
}

std::string red_ink_text(const Colours& colours) {
    const bool ink = is_third(colours.ink), paper = is_third(colours.paper);
    if (!ink && !paper) return " * Red ink: none, the red plane is blank\n";
    const std::string colour = rgb_hex(ink ? colours.ink : colours.paper);
    return std::string(red_ink_line.substr(1)) + colour.substr(1) + " (the panel's red or yellow): " +
           (ink ? "the dark modules" : "the light modules,\n * the quiet zone and the rest") +
           ", over the black plane\n";
}

// The pixels whose bit is 1 in rows padded to whole bytes, padding 0.
std::vector<std::uint8_t> plane(const Raster& raster, bool (*lit)(bool ink, const Colours&), const Colours& colours) {
    Raster marks = blank_raster(raster.width, raster.height);
    for (std::size_t i = 0; i < raster.set.size(); ++i) marks.set[i] = lit(raster.set[i] != 0, colours);
    return padded_rows(marks, (raster.width + 7) / 8, true);
}

void invert_bytes(std::vector<std::uint8_t>& bytes) {
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(~byte);
}

std::optional<std::vector<std::uint8_t>> values_after(const CScanner& scanner, std::string_view opening) {
    const std::size_t at = scanner.text.find(opening);
    if (at == std::string_view::npos) return std::nullopt;
    return CScanner(scanner.text.substr(at)).values();
}

// The two planes of `raster` as the panel takes them. Ink is black in the
// black plane whatever its colour: a red bit covers it.
struct Planes {
    std::vector<std::uint8_t> black;
    std::vector<std::uint8_t> red;
};

Planes planes_of(const Raster& raster, const LayoutOptions& options) {
    Planes planes;
    planes.black = plane(raster, [](bool ink, const Colours&) { return ink; }, options.colours);
    invert_bytes(planes.black);
    planes.red = plane(
        raster, [](bool ink, const Colours& colours) { return is_third(ink ? colours.ink : colours.paper); },
        options.colours);
    if (options.red_bit_zero) invert_bytes(planes.red);
    return planes;
}

// What the panel shows of two planes of `width` x `height`, each
// `row_bytes` a row, with `red` as its third colour.
EpaperPicture composed(const std::uint8_t* black_plane, const std::uint8_t* red_plane, int width, int height,
                       bool red_bit_zero, Rgb red) {
    const int row_bytes = (width + 7) / 8;
    const Raster whites = raster_from_padded_rows(black_plane, width, height, row_bytes, true);
    const Raster reds = raster_from_padded_rows(red_plane, width, height, row_bytes, true);
    EpaperPicture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(whites.set.size());
    for (std::size_t i = 0; i < whites.set.size(); ++i)
        picture.pixels[i] = (reds.set[i] != 0) != red_bit_zero ? red : whites.set[i] ? white : black;
    return picture;
}

// The picture in grey, the luma a camera gives: 0.299 R + 0.587 G + 0.114 B.
GreyRaster grey_of(const EpaperPicture& picture) {
    GreyRaster grey;
    grey.width = picture.width;
    grey.height = picture.height;
    grey.grey.reserve(picture.pixels.size());
    for (const Rgb& pixel : picture.pixels)
        grey.grey.push_back(static_cast<std::uint8_t>((299u * pixel.red + 587u * pixel.green + 114u * pixel.blue + 500u) / 1000u));
    return grey;
}

// Set where the grey is darker than halfway between its darkest and
// lightest (all clear for a picture of one grey).
Raster dark_of(const GreyRaster& grey) {
    unsigned darkest = 255, lightest = 0;
    for (const std::uint8_t value : grey.grey) {
        darkest = std::min<unsigned>(darkest, value);
        lightest = std::max<unsigned>(lightest, value);
    }
    Raster raster = blank_raster(grey.width, grey.height);
    for (std::size_t i = 0; i < grey.grey.size(); ++i)
        raster.set[i] = lightest > darkest && grey.grey[i] * 2u < darkest + lightest;
    return raster;
}

}  // namespace

std::string epaper_colours_problem(const Colours& colours) {
    const struct {
        const char* option;
        Rgb colour;
    } given[] = {{"--fg", colours.ink}, {"--bg", colours.paper}};
    for (const auto& [option, colour] : given)
        if (is_third(colour) && colour.red == colour.green && colour.green == colour.blue)
            return std::string(option) + " " + rgb_hex(colour) +
                   " is a grey, which a three-colour panel does not show: it shows black (000000), white "
                   "(FFFFFF) and its red or yellow (give that colour as it looks)";
    if (is_third(colours.ink) && is_third(colours.paper) && colours.ink != colours.paper)
        return "--fg " + rgb_hex(colours.ink) + " and --bg " + rgb_hex(colours.paper) +
               " are two colours beside black and white, and a three-colour panel has one (its red or yellow)";
    return {};
}

std::string epaper_text(const Raster& raster, const Symbol& symbol, const LayoutOptions& options) {
    const std::string id(options.name);
    const std::string macro = ascii_upper(options.name);
    const int row_bytes = (raster.width + 7) / 8;
    const std::size_t count = static_cast<std::size_t>(row_bytes) * raster.height;

    std::string out = facts_comment(raster, symbol, options, "a 0 bit of " + id + "_black");
    out += " * Three-colour e-paper: two planes of " + std::to_string(row_bytes) + " bytes per row, " +
           std::to_string(count) + " bytes each, rows from the top,\n"
           " * padded to whole bytes (white, not red), most significant bit leftmost\n";
    out += plane_lines(id, options.red_bit_zero);
    out += red_ink_text(options.colours);
    out += " * Send " + id + "_black with command 0x24 (SSD16xx) or 0x10 (UC81xx, IL0373) and " + id +
           "_red with\n * 0x26 or 0x13, through a window " + macro + "_WIDTH (rounded up to whole bytes) by " +
           macro + "_HEIGHT pixels\n";
    out += storage_comment(options.storage, "pgm_read_byte", "the loop that sends the bytes to the panel calls it");
    out += " */\n";
    out += include_guard_open(options.storage, macro);
    out += progmem_preamble(options.storage);
    out += "#define " + macro + "_WIDTH " + std::to_string(raster.width) + "\n";
    out += "#define " + macro + "_HEIGHT " + std::to_string(raster.height) + "\n";
    if (options.storage.linkage == Linkage::declaration)
        return out + c_linkage_begin() + array_opening(options.storage, "unsigned char", id + "_black", count) +
               array_opening(options.storage, "unsigned char", id + "_red", count) + c_linkage_end() +
               include_guard_close(options.storage);

    const Planes planes = planes_of(raster, options);
    out += array_opening(options.storage, "unsigned char", id + "_black", count);
    append_hex_values(out, planes.black);
    out += array_opening(options.storage, "unsigned char", id + "_red", count);
    append_hex_values(out, planes.red);
    return out + include_guard_close(options.storage);
}

std::optional<EpaperPicture> read_epaper_picture(std::string_view text) {
    const CScanner scanner(text);
    const auto width = scanner.define_ending("_WIDTH");
    const auto height = scanner.define_ending("_HEIGHT");
    const auto black_plane = values_after(scanner, "_black[");
    const auto red_plane = values_after(scanner, "_red[");
    if (!width || !height || !black_plane || !red_plane || !sane_size(*width, *height)) return std::nullopt;
    const int row_bytes = static_cast<int>((*width + 7) / 8);
    const std::size_t count = static_cast<std::size_t>(row_bytes) * *height;
    if (black_plane->size() != count || red_plane->size() != count) return std::nullopt;

    const std::string_view comment = text.substr(0, text.size() - scanner.text.size());
    const bool red_bit_zero = comment.find(red_is_zero_line) != std::string_view::npos;
    Rgb red = plain_red;
    if (const std::size_t at = comment.find(red_ink_line); at != std::string_view::npos)
        if (const auto named = parse_rgb(comment.substr(at + red_ink_line.size(), 6))) red = *named;

    return composed(black_plane->data(), red_plane->data(), static_cast<int>(*width), static_cast<int>(*height),
                    red_bit_zero, red);
}

std::optional<GreyRaster> read_epaper_grey(std::string_view text) {
    const std::optional<EpaperPicture> picture = read_epaper_picture(text);
    if (!picture) return std::nullopt;
    return grey_of(*picture);
}

std::optional<Raster> read_epaper(std::string_view text) {
    const std::optional<GreyRaster> grey = read_epaper_grey(text);
    if (!grey) return std::nullopt;
    return dark_of(*grey);
}

std::string epaper_data(const Symbol& symbol, const LayoutOptions& options, std::string& error) {
    error = epaper_colours_problem(options.colours);
    if (!error.empty()) return {};
    const Planes planes = planes_of(make_raster(symbol, options), options);
    std::string bytes(planes.black.begin(), planes.black.end());
    bytes.append(planes.red.begin(), planes.red.end());
    return bytes;
}

std::optional<Raster> read_epaper_data(std::string_view bytes, const LayoutOptions& options, int width, int height) {
    if (!sane_size(width, height)) return std::nullopt;
    const std::size_t count = static_cast<std::size_t>((width + 7) / 8) * height;
    if (bytes.size() != 2 * count) return std::nullopt;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const Colours& colours = options.colours;
    const Rgb red = is_third(colours.ink) ? colours.ink : is_third(colours.paper) ? colours.paper : plain_red;
    return dark_of(grey_of(composed(data, data + count, width, height, options.red_bit_zero, red)));
}

}  // namespace gridlet
