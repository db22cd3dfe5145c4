// The display writers and the frame rule (see gridlet_display.h). Built for
// the host and for firmware alike: C++11, nothing from the C++ runtime, no
// data but the caller's. int may be 16 bits: the sizes of whole buffers go
// through long, and the rows are walked in bands, with no division a row.
#include "gridlet_display.h"

#include <string.h>

namespace {

int smaller(int a, int b) { return a < b ? a : b; }

bool side_ok(int side) { return side >= 1 && side <= GRIDLET_MAX_SIDE; }

// The placement holds the symbol whole, inside an output of sane sides.
// Past this check every figure within a row (sides, offsets, the symbol's
// pixels) is at most GRIDLET_MAX_SIDE, so the writers count in int.
bool holds_symbol(int modules, const gridlet_placement* placement) {
    if (placement == nullptr || modules < 1 || modules > GRIDLET_MAX_MODULES) return false;
    const gridlet_placement& p = *placement;
    if (!side_ok(p.width) || !side_ok(p.height) || p.scale < 1 || p.scale > GRIDLET_MAX_SIDE) return false;
    const long side = static_cast<long>(modules) * p.scale;
    return p.left >= 0 && p.top >= 0 && p.left + side <= p.width && p.top + side <= p.height;
}

// The pixel rows from the top in bands that show the same thing: the quiet
// zone above, each module row's `scale` rows, the quiet zone below; no
// division per row. `kind` is the module row shown, -1 for quiet zone.
// Equal kinds are always neighbours, so a writer makes a row once per
// kind and repeats it.
struct RowWalk {
    int kind;
    int rows_left;  // in this band
    int modules;
    int scale;
};

// Longer than any output: the band below the symbol never ends.
const int endless = 0x7fff;

RowWalk walk_rows(int modules, const gridlet_placement& p) {
    RowWalk walk = {-1, p.top, modules, p.scale};
    if (p.top == 0) {
        walk.kind = 0;
        walk.rows_left = p.scale;
    }
    return walk;
}

// Past `rows` rows, at most the rows left in the band.
void skip_rows(RowWalk& walk, int rows) {
    walk.rows_left -= rows;
    if (walk.rows_left > 0) return;
    // Only the band above ends with kind -1: the one below is endless.
    if (walk.kind < 0 || walk.kind + 1 < walk.modules) {
        ++walk.kind;
        walk.rows_left = walk.scale;
    } else {
        walk.kind = -1;
        walk.rows_left = endless;
    }
}

// Reads a module row's bits in order, a byte of the bitmap at a time.
struct ModuleReader {
    const unsigned char* byte;
    uint8_t mask;
};

ModuleReader module_row_start(const unsigned char* bitmap, int modules, int module_row) {
    // At most 177 * 177 = 31329: fits a 16-bit unsigned.
    const unsigned n = static_cast<unsigned>(module_row) * static_cast<unsigned>(modules);
    ModuleReader reader = {bitmap + n / 8, static_cast<uint8_t>(0x80u >> (n % 8))};
    return reader;
}

// Inlined always: it runs once a module.
inline __attribute__((always_inline)) bool next_module(ModuleReader& reader) {
    const bool dark = (*reader.byte & reader.mask) != 0;
    reader.mask = static_cast<uint8_t>(reader.mask >> 1);
    if (reader.mask == 0) {
        reader.mask = 0x80;
        ++reader.byte;
    }
    return dark;
}

// Bits into a row most significant first, from a pixel on: whole bytes
// leave as soon as they are full. `gathered` holds at most 7 + 8 bits.
struct BitWriter {
    unsigned char* at;
    unsigned gathered;
    uint8_t count;  // bits gathered, under 8 between calls
};

inline __attribute__((always_inline)) void put_bits(BitWriter& writer, unsigned bits, uint8_t length) {
    writer.gathered = (writer.gathered << length) | bits;
    writer.count = static_cast<uint8_t>(writer.count + length);
    if (writer.count >= 8) {
        writer.count = static_cast<uint8_t>(writer.count - 8);
        *writer.at++ = static_cast<unsigned char>(writer.gathered >> writer.count);
    }
}

// The bytes of a padded row, or -1 for sides out of range.
int padded_row_bytes(const gridlet_placement* p) {
    if (p == nullptr || !side_ok(p->width) || !side_ok(p->height)) return -1;
    return static_cast<int>((static_cast<unsigned>(p->width) + 7) / 8);
}

// Sets `length` pixels from pixel `from` of a most-significant-first row.
void set_run(unsigned char* row, unsigned from, unsigned length) {
    unsigned char* at = row + from / 8;
    const uint8_t skip = static_cast<uint8_t>(from % 8);
    if (skip + length < 8u) {
        *at |= static_cast<unsigned char>((0xffu >> skip) & ~(0xffu >> (skip + length)));
        return;
    }
    if (skip > 0) {
        *at++ |= static_cast<unsigned char>(0xffu >> skip);
        length -= 8 - skip;
    }
    memset(at, 0xff, static_cast<size_t>(length / 8));
    at += length / 8;
    if (length % 8 > 0u) *at |= static_cast<unsigned char>(0xff00u >> (length % 8));
}

uint8_t reversed(uint8_t b) {
    b = static_cast<uint8_t>((b >> 4) | (b << 4));
    b = static_cast<uint8_t>(((b & 0xcc) >> 2) | ((b & 0x33) << 2));
    return static_cast<uint8_t>(((b & 0xaa) >> 1) | ((b & 0x55) << 1));
}

// The dark modules of module row `kind` (none for -1) as set pixels of a
// most-significant-first row whose bytes are 0 on entry. At one pixel a
// module eight modules go at a time; under eight pixels a module's bits
// shift in whole; from eight on they are runs of whole bytes.
void put_dark_modules(const unsigned char* bitmap, int modules, const gridlet_placement& p, int kind,
                      unsigned char* out) {
    if (kind < 0) return;
    const int scale = p.scale;
    if (scale >= 8) {
        ModuleReader reader = module_row_start(bitmap, modules, kind);
        unsigned from = static_cast<unsigned>(p.left);
        for (int x = 0; x < modules; ++x, from += static_cast<unsigned>(scale))
            if (next_module(reader)) set_run(out, from, static_cast<unsigned>(scale));
        return;
    }
    const unsigned left = static_cast<unsigned>(p.left);  // unsigned: / 8 and % 8 are shifts, not a division
    BitWriter writer = {out + left / 8, 0, static_cast<uint8_t>(left % 8)};
    if (scale == 1) {
        const unsigned n = static_cast<unsigned>(kind) * static_cast<unsigned>(modules);
        const unsigned char* source = bitmap + n / 8;
        const uint8_t shift = static_cast<uint8_t>(n % 8);
        int left = modules;
        for (; left >= 8; left -= 8, ++source)
            put_bits(writer, shift == 0 ? *source : ((*source << shift) | (source[1] >> (8 - shift))) & 0xffu, 8);
        if (left > 0) {
            // The row's last bits; the byte after them is read only when they reach into it.
            unsigned last = static_cast<unsigned>(*source << shift) & 0xffu;
            if (shift + left > 8) last |= source[1] >> (8 - shift);
            put_bits(writer, last >> (8 - left), static_cast<uint8_t>(left));
        }
    } else {
        const unsigned module_bits = (1u << scale) - 1;
        ModuleReader reader = module_row_start(bitmap, modules, kind);
        for (int x = 0; x < modules; ++x)
            put_bits(writer, next_module(reader) ? module_bits : 0u, static_cast<uint8_t>(scale));
    }
    if (writer.count > 0) *writer.at |= static_cast<unsigned char>(writer.gathered << (8 - writer.count));
}

// One pixel row of c-rows (or xbm, lsb_left) into `out`: the dark pixels
// set, then all of them flipped when inverted, the pad bits kept 0.
void make_padded_row(const unsigned char* bitmap, int modules, const gridlet_placement& p, bool invert,
                     bool lsb_left, int kind, unsigned char* out) {
    const int row_bytes = padded_row_bytes(&p);
    const unsigned pad = static_cast<unsigned>(p.width) % 8;
    memset(out, 0, static_cast<size_t>(row_bytes));
    put_dark_modules(bitmap, modules, p, kind, out);
    if (invert) {
        for (int i = 0; i < row_bytes; ++i) out[i] = static_cast<unsigned char>(~out[i]);
        if (pad > 0) out[row_bytes - 1] &= static_cast<unsigned char>(0xff00u >> pad);
    }
    if (lsb_left)
        for (int i = 0; i < row_bytes; ++i) out[i] = reversed(out[i]);
}

// The next page of c-pages (its width column bytes) into `out`, `first` its
// top row, `walk` at that row. Its rows fall into bands (one module row, or
// quiet zone); a band sets its bits in the columns of its dark modules at
// once, and inversion flips the page's rows at the end.
void make_page(const unsigned char* bitmap, int modules, const gridlet_placement& p, bool invert, int first,
               RowWalk& walk, unsigned char* out) {
    memset(out, 0, static_cast<size_t>(p.width));
    const int rows = p.height - first < 8 ? p.height - first : 8;
    for (int row = 0; row < rows;) {
        const int band = walk.rows_left < rows - row ? walk.rows_left : rows - row;
        if (walk.kind >= 0) {
            const unsigned char bits =
                static_cast<unsigned char>(((1u << (row + band)) - 1) & ~((1u << row) - 1));
            ModuleReader reader = module_row_start(bitmap, modules, walk.kind);
            unsigned char* column = out + p.left;
            for (int x = 0; x < modules; ++x, column += p.scale)
                if (next_module(reader))
                    for (int i = 0; i < p.scale; ++i) column[i] |= bits;
        }
        row += band;
        skip_rows(walk, band);
    }
    if (invert) {
        const unsigned char rows_in_page = static_cast<unsigned char>((1u << rows) - 1);
        for (int x = 0; x < p.width; ++x) out[x] ^= rows_in_page;
    }
}

void fill_words(uint16_t* out, int count, uint16_t value) {
    for (int i = 0; i < count; ++i) out[i] = value;
}

// One pixel row of rgb565 into `out`; the colours come swapped already if
// they are to be.
void make_rgb565_row(const unsigned char* bitmap, int modules, const gridlet_placement& p, uint16_t ink,
                     uint16_t paper, int kind, uint16_t* out) {
    if (kind < 0) {
        fill_words(out, p.width, paper);
        return;
    }
    fill_words(out, p.left, paper);
    ModuleReader reader = module_row_start(bitmap, modules, kind);
    uint16_t* at = out + p.left;
    for (int x = 0; x < modules; ++x, at += p.scale) fill_words(at, p.scale, next_module(reader) ? ink : paper);
    const int right = p.left + modules * p.scale;
    fill_words(out + right, p.width - right, paper);
}

uint16_t swapped(uint16_t value) { return static_cast<uint16_t>((value >> 8) | (value << 8)); }


long write_padded_rows(const unsigned char* bitmap, int modules, const gridlet_placement* placement, int invert,
                       bool lsb_left, unsigned char* out, long out_bytes) {
    if (bitmap == nullptr || out == nullptr || !holds_symbol(modules, placement)) return -1;
    const gridlet_placement& p = *placement;
    const int row_bytes = padded_row_bytes(placement);
    const long total = static_cast<long>(row_bytes) * p.height;
    if (out_bytes < total) return -1;
    RowWalk walk = walk_rows(modules, p);
    int made = -2;
    for (unsigned char* row = out; row < out + total; row += row_bytes, skip_rows(walk, 1)) {
        if (walk.kind == made) {
            memcpy(row, row - row_bytes, static_cast<size_t>(row_bytes));
        } else {
            make_padded_row(bitmap, modules, p, invert != 0, lsb_left, walk.kind, row);
            made = walk.kind;
        }
    }
    return total;
}

int stream_padded_rows(const unsigned char* bitmap, int modules, const gridlet_placement* placement, int invert,
                       bool lsb_left, unsigned char* line, int line_bytes, gridlet_line_sink sink, void* context) {
    if (bitmap == nullptr || line == nullptr || sink == nullptr || !holds_symbol(modules, placement)) return -1;
    const gridlet_placement& p = *placement;
    const int row_bytes = padded_row_bytes(placement);
    if (line_bytes < row_bytes) return -1;
    RowWalk walk = walk_rows(modules, p);
    int made = -2;
    for (int y = 0; y < p.height; ++y, skip_rows(walk, 1)) {
        // The sink sees the line as const, so a repeated row is sent again as it is.
        if (walk.kind != made) {
            make_padded_row(bitmap, modules, p, invert != 0, lsb_left, walk.kind, line);
            made = walk.kind;
        }
        if (sink(context, y, line, row_bytes) != 0) return -1;
    }
    return 0;
}

}  // namespace

extern "C" {

int gridlet_place_plain(int modules, int scale, int margin, gridlet_placement* placement) {
    if (placement == nullptr || modules < 1 || modules > GRIDLET_MAX_MODULES || scale < 1 ||
        scale > GRIDLET_MAX_SIDE || margin < 0 || margin > GRIDLET_MAX_SIDE)
        return -1;
    const long side = (modules + 2L * margin) * scale;
    if (side > GRIDLET_MAX_SIDE) return -1;
    placement->width = placement->height = static_cast<int>(side);
    placement->scale = scale;
    placement->left = placement->top = margin * scale;
    placement->quiet_zone = margin;
    return 0;
}

int gridlet_place_in_frame(int modules, int frame_width, int frame_height, int scale, int margin,
                           gridlet_placement* placement) {
    return gridlet_place_in_frame_at(modules, frame_width, frame_height, scale, margin, GRIDLET_ALIGN_CENTER, 0, 0,
                                     placement);
}

int gridlet_place_in_frame_at(int modules, int frame_width, int frame_height, int scale, int margin, int align,
                              int left, int top, gridlet_placement* placement) {
    if (placement == nullptr || modules < 1 || modules > GRIDLET_MAX_MODULES || !side_ok(frame_width) ||
        !side_ok(frame_height) || align < GRIDLET_ALIGN_CENTER || align > GRIDLET_ALIGN_AT)
        return -1;
    if (margin >= 0 && margin < GRIDLET_FRAME_LEAST_QUIET_ZONE) return -1;
    const int narrow = smaller(frame_width, frame_height);
    const long least = margin < 0 ? GRIDLET_FRAME_LEAST_QUIET_ZONE : margin;
    const long across = modules + 2 * least;  // the symbol and its least quiet zone, in modules
    if (across > narrow || scale > narrow) return -1;
    // Past the check above `across` fits an int: no long division on AVR.
    const int chosen = scale >= 1 ? scale : narrow / static_cast<int>(across);
    if (across * chosen > narrow) return -1;
    const int side = modules * chosen;  // at most narrow
    // The least and the most a first pixel may be and keep the least quiet
    // zone: both within the frame, since the symbol fits its narrow side.
    const int low = static_cast<int>(least) * chosen;
    const int right_most = frame_width - side - low;
    const int bottom_most = frame_height - side - low;
    int x = (frame_width - side) / 2;
    int y = (frame_height - side) / 2;
    if (align == GRIDLET_ALIGN_TOP_LEFT || align == GRIDLET_ALIGN_BOTTOM_LEFT) x = low;
    if (align == GRIDLET_ALIGN_TOP_RIGHT || align == GRIDLET_ALIGN_BOTTOM_RIGHT) x = right_most;
    if (align == GRIDLET_ALIGN_TOP_LEFT || align == GRIDLET_ALIGN_TOP_RIGHT) y = low;
    if (align == GRIDLET_ALIGN_BOTTOM_LEFT || align == GRIDLET_ALIGN_BOTTOM_RIGHT) y = bottom_most;
    if (align == GRIDLET_ALIGN_AT) {
        if (left < low || left > right_most || top < low || top > bottom_most) return -1;
        x = left;
        y = top;
    }
    placement->width = frame_width;
    placement->height = frame_height;
    placement->scale = chosen;
    placement->left = x;
    placement->top = y;
    // The nearest edge; centred, that is the left or the top one.
    placement->quiet_zone =
        smaller(smaller(x, y), smaller(frame_width - side - x, frame_height - side - y)) / chosen;
    return 0;
}

long gridlet_c_rows_bytes(const gridlet_placement* placement) {
    const int row_bytes = padded_row_bytes(placement);
    return row_bytes < 0 ? -1 : static_cast<long>(row_bytes) * placement->height;
}

long gridlet_xbm_bytes(const gridlet_placement* placement) { return gridlet_c_rows_bytes(placement); }

long gridlet_c_pages_bytes(const gridlet_placement* placement) {
    if (placement == nullptr || !side_ok(placement->width) || !side_ok(placement->height)) return -1;
    return (placement->height + 7) / 8 * static_cast<long>(placement->width);
}

long gridlet_rgb565_bytes(const gridlet_placement* placement) {
    if (placement == nullptr || !side_ok(placement->width) || !side_ok(placement->height)) return -1;
    return static_cast<long>(placement->width) * placement->height * 2;
}

int gridlet_c_rows_line_bytes(const gridlet_placement* placement) { return padded_row_bytes(placement); }

int gridlet_xbm_line_bytes(const gridlet_placement* placement) { return gridlet_c_rows_line_bytes(placement); }

int gridlet_c_pages_line_bytes(const gridlet_placement* placement) {
    if (placement == nullptr || !side_ok(placement->width) || !side_ok(placement->height)) return -1;
    return placement->width;
}

int gridlet_rgb565_line_bytes(const gridlet_placement* placement) {
    if (placement == nullptr || !side_ok(placement->width) || !side_ok(placement->height)) return -1;
    return placement->width * 2;  // at most 16384
}

long gridlet_c_rows_write(const unsigned char* bitmap, int modules, const gridlet_placement* placement, int invert,
                          unsigned char* out, long out_bytes) {
    return write_padded_rows(bitmap, modules, placement, invert, false, out, out_bytes);
}

long gridlet_xbm_write(const unsigned char* bitmap, int modules, const gridlet_placement* placement, int invert,
                       unsigned char* out, long out_bytes) {
    return write_padded_rows(bitmap, modules, placement, invert, true, out, out_bytes);
}

long gridlet_c_pages_write(const unsigned char* bitmap, int modules, const gridlet_placement* placement, int invert,
                           unsigned char* out, long out_bytes) {
    if (bitmap == nullptr || out == nullptr || !holds_symbol(modules, placement)) return -1;
    const long total = gridlet_c_pages_bytes(placement);
    if (out_bytes < total) return -1;
    RowWalk walk = walk_rows(modules, *placement);
    unsigned char* page = out;
    for (int first = 0; first < placement->height; first += 8, page += placement->width)
        make_page(bitmap, modules, *placement, invert != 0, first, walk, page);
    return total;
}

long gridlet_rgb565_write(const unsigned char* bitmap, int modules, const gridlet_placement* placement, uint16_t ink,
                          uint16_t paper, int swap_bytes, uint16_t* out, long out_bytes) {
    if (bitmap == nullptr || out == nullptr || !holds_symbol(modules, placement)) return -1;
    const gridlet_placement& p = *placement;
    const long total = gridlet_rgb565_bytes(placement);
    if (out_bytes < total) return -1;
    if (swap_bytes) {
        ink = swapped(ink);
        paper = swapped(paper);
    }
    RowWalk walk = walk_rows(modules, p);
    int made = -2;
    uint16_t* row = out;
    for (int y = 0; y < p.height; ++y, row += p.width, skip_rows(walk, 1)) {
        if (walk.kind == made) {
            memcpy(row, row - p.width, static_cast<size_t>(p.width) * 2);
        } else {
            make_rgb565_row(bitmap, modules, p, ink, paper, walk.kind, row);
            made = walk.kind;
        }
    }
    return total;
}

int gridlet_c_rows_stream(const unsigned char* bitmap, int modules, const gridlet_placement* placement, int invert,
                          unsigned char* line, int line_bytes, gridlet_line_sink sink, void* context) {
    return stream_padded_rows(bitmap, modules, placement, invert, false, line, line_bytes, sink, context);
}

int gridlet_xbm_stream(const unsigned char* bitmap, int modules, const gridlet_placement* placement, int invert,
                       unsigned char* line, int line_bytes, gridlet_line_sink sink, void* context) {
    return stream_padded_rows(bitmap, modules, placement, invert, true, line, line_bytes, sink, context);
}

int gridlet_c_pages_stream(const unsigned char* bitmap, int modules, const gridlet_placement* placement, int invert,
                           unsigned char* line, int line_bytes, gridlet_line_sink sink, void* context) {
    if (bitmap == nullptr || line == nullptr || sink == nullptr || !holds_symbol(modules, placement)) return -1;
    if (line_bytes < placement->width) return -1;
    RowWalk walk = walk_rows(modules, *placement);
    for (int first = 0; first < placement->height; first += 8) {
        make_page(bitmap, modules, *placement, invert != 0, first, walk, line);
        if (sink(context, first / 8, line, placement->width) != 0) return -1;
    }
    return 0;
}

int gridlet_rgb565_stream(const unsigned char* bitmap, int modules, const gridlet_placement* placement, uint16_t ink,
                          uint16_t paper, int swap_bytes, uint16_t* line, int line_bytes, gridlet_line_sink sink,
                          void* context) {
    if (bitmap == nullptr || line == nullptr || sink == nullptr || !holds_symbol(modules, placement)) return -1;
    const gridlet_placement& p = *placement;
    if (line_bytes < p.width * 2) return -1;
    if (swap_bytes) {
        ink = swapped(ink);
        paper = swapped(paper);
    }
    RowWalk walk = walk_rows(modules, p);
    int made = -2;
    for (int y = 0; y < p.height; ++y, skip_rows(walk, 1)) {
        if (walk.kind != made) {
            make_rgb565_row(bitmap, modules, p, ink, paper, walk.kind, line);
            made = walk.kind;
        }
        if (sink(context, y, line, p.width * 2) != 0) return -1;
    }
    return 0;
}

}  // extern "C"
