// gridlet-cli --split: one text as a structured append sequence of 2 to 16
// symbols, and how their outputs are named: the arrays NAME_1_of_3 ... in
// one output for the text layouts, one file a symbol for the pictures.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "structured_append.h"
#include "text_input.h"

namespace gridlet::cli {

// Options::split for --split auto: the fewest symbols.
inline constexpr int split_fewest = -1;

// The C name of symbol `index` (from 1) of `count` after --name:
// NAME_1_of_3, which passes the rules for a C name whenever NAME does and
// does not end in '_'.
std::string part_name(std::string_view name, int index, int count);

// The file of symbol `index` of `count` for -o FILE: "_1_of_3" before the
// extension of its last component ("out/qr.png" gives "out/qr_1_of_3.png",
// "qr" gives "qr_1_of_3").
std::string part_file(std::string_view file, int index, int count);

// The line that says, in a text output, which symbol of the sequence
// follows: a C comment for the C layouts (`c_comment`), a plain line for
// the terminal preview.
std::string part_heading(int index, int count, int parity, bool c_comment);

// The UTF-8 text that each part holds, for the comments and the check: the
// part's own bytes, but for the Shift JIS form the characters of `utf8`
// that its pairs stand for (one character a pair).
std::vector<std::string> part_texts(std::string_view utf8, const std::vector<EncoderInput>& parts);

// The message for a text that `split` could not cut (its problem is not
// none), as gridlet-cli says it: `count` the symbols asked for (0 for the
// fewest), `bytes` the size of the text.
std::string split_problem_message(const Split& split, int count, std::size_t bytes, int level, int version);

}  // namespace gridlet::cli
