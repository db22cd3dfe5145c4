#include "cli_split.h"

#include <cstdio>

#include "symbol.h"
#include "text_encodings.h"

namespace gridlet::cli {

std::string part_name(std::string_view name, int index, int count) {
    return std::string(name) + "_" + std::to_string(index) + "_of_" + std::to_string(count);
}

std::string part_file(std::string_view file, int index, int count) {
    const std::size_t slash = file.rfind('/');
    const std::size_t base = slash == std::string_view::npos ? 0 : slash + 1;
    std::size_t dot = file.rfind('.');
    // A dot that begins the name (".png") or lies in a folder's name is no extension's.
    if (dot == std::string_view::npos || dot <= base) dot = file.size();
    return std::string(file.substr(0, dot)) + "_" + std::to_string(index) + "_of_" + std::to_string(count) +
           std::string(file.substr(dot));
}

std::string part_heading(int index, int count, int parity, bool c_comment) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", parity);
    const std::string words = "symbol " + std::to_string(index) + " of " + std::to_string(count) +
                              " of one text (structured append, parity " + hex + ")";
    if (!c_comment) return words + ":\n";
    return "/* " + words + ": show all " + std::to_string(count) + "; a reader that scans them joins the text */\n";
}

std::vector<std::string> part_texts(std::string_view utf8, const std::vector<EncoderInput>& parts) {
    std::vector<std::string> texts;
    std::size_t at = 0;
    for (const EncoderInput& part : parts) {
        if (part.form != TextForm::shift_jis) {
            texts.push_back(part.bytes);
            continue;
        }
        const std::size_t from = at;
        for (std::size_t pairs = part.bytes.size() / 2; pairs > 0 && at < utf8.size(); --pairs)
            at += std::max<std::size_t>(decode_utf8(utf8, at).length, 1);
        texts.emplace_back(utf8.substr(from, at - from));
    }
    return texts;
}

std::string split_problem_message(const Split& split, int count, std::size_t bytes, int level, int version) {
    const std::string where = std::string("at level ") + level_name(level) +
                              (version > 0 ? " in version " + std::to_string(version) : std::string());
    if (split.problem == SplitProblem::too_few_characters)
        return "--split " + std::to_string(count) + " needs a character a symbol at least, and the text has " +
               std::to_string(split.characters);
    const std::string amount = std::to_string(bytes) + " bytes";
    if (split.fewest == 0)
        return "the input does not fit " + std::to_string(max_sequence_symbols) + " symbols, the most a sequence has: " +
               amount + " " + where + "; give a larger version or a lower level";
    return "the input does not fit " + std::to_string(count) + " symbols: " + amount + " " + where + " take " +
           std::to_string(split.fewest) + " (--split " + std::to_string(split.fewest) + " or --split auto)";
}

}  // namespace gridlet::cli
