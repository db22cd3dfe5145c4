#include "batch_index.h"

#include <algorithm>
#include <utility>

#include "text_encodings.h"

namespace gridlet {
namespace {

// How each C layout names and types the array of line N, which its index
// points to.
struct IndexForm {
    const char* layout;
    const char* element;    // the type the index points to
    const char* suffix;     // behind NAME_N in the name of what it points to
    bool descriptor;        // it points to LVGL's image descriptors (&NAME_N), not to arrays
    bool lowercase_macros;  // the layout's macros are lower case (X BitMap's name_width)
    // A second array a line (e-paper's red plane beside its black one),
    // with an index of its own: NAME<suffix>_index and NAME<second>_index.
    const char* second_suffix = nullptr;
};

constexpr IndexForm forms[] = {
    {"c", "uchar", "", false, false},
    {"c-rows", "unsigned char", "", false, false},
    {"c-pages", "unsigned char", "", false, false},
    {"xbm", "unsigned char", "_bits", false, true},
    {"rgb565", "uint16_t", "", false, false},
    {"gray2", "unsigned char", "", false, false},
    {"gray4", "unsigned char", "", false, false},
    {"rgb332", "unsigned char", "", false, false},
    {"rgb888", "unsigned char", "", false, false},
    {"argb8888", "uint32_t", "", false, false},
    {"lvgl", "lv_image_dsc_t", "", true, false},
    {"lvgl8", "lv_img_dsc_t", "", true, false},
    {"epaper-bwr", "unsigned char", "_black", false, false, "_red"},
};

const IndexForm* form_of(std::string_view layout) {
    for (const IndexForm& form : forms)
        if (layout == form.layout) return &form;
    return nullptr;
}

// `count` entries (entry(i) the i-th), three blanks in, ", " between, "};"
// behind the last, in lines of at most 100 characters; made one at a time,
// as a batch may have a million.
template <typename Entry>
void append_entries(std::string& out, std::size_t count, const Entry& entry) {
    std::size_t line = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string piece = entry(i) + (i + 1 == count ? "};\n" : ",");
        if (line > 0 && line + 1 + piece.size() > 100) {
            out += '\n';
            line = 0;
        }
        out += line == 0 ? "   " : " ";
        out += piece;
        line += (line == 0 ? 3 : 1) + piece.size();
    }
}

}  // namespace

bool has_batch_index(std::string_view layout) { return form_of(layout) != nullptr; }

std::string batch_index_text(std::string_view layout, std::string_view name, const Storage& given,
                             const std::vector<IndexedSize>& sizes, std::string_view sequence_tail) {
    const IndexForm* form = form_of(layout);
    if (form == nullptr || sizes.empty()) return {};
    const std::string id(name);
    const std::string count = std::to_string(sizes.size());
    const bool heights = std::any_of(sizes.begin(), sizes.end(),
                                     [](const IndexedSize& size) { return size.height != size.width; });
    // LVGL's descriptors have external linkage in the source file itself, and
    // the declaration form declares them for other files; so has the index.
    Storage storage = given;
    if (form->descriptor && storage.linkage == Linkage::header) storage.linkage = Linkage::definition;
    const std::string pointer = std::string(form->element) + " *const";  // array_opening puts "const " in front
    const std::string macro = form->lowercase_macros ? id + "_count" : ascii_upper(id) + "_COUNT";

    // The index tables' names: NAME_index, or one for each array of a line.
    std::vector<std::pair<std::string, std::string>> tables;  // name, suffix of what it points to
    if (form->second_suffix == nullptr)
        tables.emplace_back(id + "_index", form->suffix);
    else
        for (const char* suffix : {form->suffix, form->second_suffix}) tables.emplace_back(id + suffix + "_index", suffix);
    const std::string indexed = form->second_suffix == nullptr
                                    ? id + "_index[i] is " + (form->descriptor ? "the image" : "the array")
                                    : tables[0].first + "[i] and " + tables[1].first + "[i] are the arrays";
    std::string out = "/* The index of the " + count + (sizes.size() == 1 ? " symbol" : " symbols") +
                      " above, to choose one at run time:\n * " + indexed +
                      (sequence_tail.empty() ? " of line i + 1" : " of symbol i + 1 of the sequence") + " (i from 0 to " + macro +
                      " - 1),\n * " +
                      (heights ? id + "_widths[i] x " + id + "_heights[i] pixels\n"
                               : id + "_widths[i] pixels wide and as many high\n");
    if (storage.progmem) {
        const std::string element(form->element);
        out += std::string(" * PROGMEM: on an AVR these tables are in flash") +
               (form->descriptor ? "" : " (and so are the arrays)") + ", where only\n * (const " + element +
               " *)pgm_read_ptr(&" + tables[0].first + "[i]) and pgm_read_word(&" + id + "_widths[i])\n * " +
               (heights ? "and pgm_read_word(&" + id + "_heights[i]) " : std::string()) +
               "read them; elsewhere PROGMEM is defined empty\n";
    }
    if (form->descriptor && storage.linkage == Linkage::declaration) {
        out += " * The declaration, for a header; the source file written without --declaration defines it\n";
    } else if (!form->descriptor) {
        Storage linkage_only = storage;
        linkage_only.progmem = false;
        out += storage_comment(linkage_only, {}, {});
    }
    out += " */\n";
    out += include_guard_open(storage, ascii_upper(id) + "_INDEX");
    out += progmem_preamble(storage);
    out += "#define " + macro + " " + count + "\n";

    const bool declaration = storage.linkage == Linkage::declaration;
    if (declaration) out += c_linkage_begin();
    const std::string target_prefix = (form->descriptor ? "&" : "") + id + "_";
    for (const auto& table : tables) {
        const std::string& suffix = table.second;  // a plain name: lambdas capture no bindings before C++20
        out += array_opening(storage, pointer, table.first, sizes.size());
        if (!declaration)
            append_entries(out, sizes.size(), [&](std::size_t i) {
                return target_prefix + std::to_string(i + 1) + std::string(sequence_tail) + suffix;
            });
    }
    out += array_opening(storage, "unsigned short", id + "_widths", sizes.size());
    if (!declaration) append_entries(out, sizes.size(), [&](std::size_t i) { return std::to_string(sizes[i].width); });
    if (heights) {
        out += array_opening(storage, "unsigned short", id + "_heights", sizes.size());
        if (!declaration)
            append_entries(out, sizes.size(), [&](std::size_t i) { return std::to_string(sizes[i].height); });
    }
    if (declaration) out += c_linkage_end();
    out += include_guard_close(storage);
    return out;
}

}  // namespace gridlet
