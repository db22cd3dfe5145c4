// Where the C layouts keep their array: a header that any number of source
// files include (static const, a copy in each), one definition with
// external linkage for one source file and its extern declaration for a
// header, and AVR flash (PROGMEM) in any of these.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gridlet {

enum class Linkage {
    header,       // static const NAME[N] = {...}: a copy in every file that includes it
    definition,   // const NAME[N] = {...} with external linkage: for one .c file
    declaration,  // extern const NAME[N]; and the macros: for the header beside it
};

struct Storage {
    Linkage linkage = Linkage::header;
    bool progmem = false;  // in AVR flash, read with pgm_read_byte or pgm_read_word

    bool is_default() const { return linkage == Linkage::header && !progmem; }
};

// The lines that make PROGMEM mean AVR flash under __AVR__ and nothing
// elsewhere, so that one file builds for every target; empty without
// progmem.
std::string progmem_preamble(const Storage& storage);

// The leading comment's lines (each " * ...\n") that say how the array is
// stored and read: `reader` is the pgm_read call for its elements and
// `library_note` says which library calls make it themselves.
std::string storage_comment(const Storage& storage, std::string_view reader, std::string_view library_note);

// The array's declaration up to its data: "static const TYPE NAME[N] = {\n"
// and its other forms, with `qualifiers` (such as LVGL's attribute macros)
// after "const"; for Linkage::declaration the whole extern declaration,
// ending in ";\n". `count` of 0 leaves the brackets empty.
std::string array_opening(const Storage& storage, std::string_view type, std::string_view name,
                          std::size_t count, std::string_view qualifiers = {});

// The include guard of a header form, named from the array's macro prefix
// `macro` ("#ifndef GRIDLET_QR_H\n#define GRIDLET_QR_H\n" for QR), so that a
// header included twice in one file (through another header) still builds;
// and its "#endif\n". Both are empty for the definition, a .c file's own.
std::string include_guard_open(const Storage& storage, std::string_view macro);
std::string include_guard_close(const Storage& storage);

// The guard that gives a declaration C linkage when a C++ file includes it.
std::string c_linkage_begin();
std::string c_linkage_end();

}  // namespace gridlet
