#include "storage.h"

namespace gridlet {

std::string progmem_preamble(const Storage& storage) {
    if (!storage.progmem) return {};
    return "#ifdef __AVR__\n"
           "#include <avr/pgmspace.h>\n"
           "#endif\n"
           "#ifndef PROGMEM\n"
           "#define PROGMEM\n"
           "#endif\n";
}

std::string storage_comment(const Storage& storage, std::string_view reader, std::string_view library_note) {
    std::string out;
    if (storage.progmem)
        out += " * PROGMEM: on an AVR the array is in flash, where only " + std::string(reader) +
               " reads it\n * (" + std::string(library_note) + ");\n * elsewhere PROGMEM is defined empty\n";
    switch (storage.linkage) {
        case Linkage::header: break;
        case Linkage::definition:
            out += " * The definition, for one source file; the header that other files include holds\n"
                   " * its declaration (--declaration)\n";
            break;
        case Linkage::declaration:
            out += " * The declaration, for a header; one source file holds the definition (--definition)\n";
            break;
    }
    return out;
}

std::string array_opening(const Storage& storage, std::string_view type, std::string_view name,
                          std::size_t count, std::string_view qualifiers) {
    const std::string declarator = std::string(type) + " " + std::string(name) + "[" +
                                   (count > 0 ? std::to_string(count) : std::string()) + "]";
    const std::string constant = qualifiers.empty() ? "const " : "const " + std::string(qualifiers) + " ";
    const std::string attribute = storage.progmem ? " PROGMEM" : "";
    switch (storage.linkage) {
        case Linkage::header: return "static " + constant + declarator + attribute + " = {\n";
        case Linkage::definition:
            // The declaration first: C++ gives a const array without one internal linkage.
            return "extern " + constant + declarator + attribute + ";\n" + constant + declarator + attribute +
                   " = {\n";
        case Linkage::declaration: return "extern " + constant + declarator + attribute + ";\n";
    }
    return {};
}

std::string include_guard_open(const Storage& storage, std::string_view macro) {
    if (storage.linkage == Linkage::definition) return {};
    const std::string guard = "GRIDLET_" + std::string(macro) + "_H";
    return "#ifndef " + guard + "\n#define " + guard + "\n";
}

std::string include_guard_close(const Storage& storage) {
    return storage.linkage == Linkage::definition ? std::string() : std::string("#endif\n");
}

std::string c_linkage_begin() { return "#ifdef __cplusplus\nextern \"C\" {\n#endif\n"; }

std::string c_linkage_end() { return "#ifdef __cplusplus\n}\n#endif\n"; }

}  // namespace gridlet
