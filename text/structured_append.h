// Structured append: one text spread over a sequence of 2 to 16 symbols,
// each holding a part of its bytes behind a header that names its place in
// the sequence and the sequence's parity, for readers that join them again.
// Cut where a character ends, so that each symbol also reads on its own.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "text_input.h"

namespace gridlet {

inline constexpr int max_sequence_symbols = 16;

// The parity of a sequence: the XOR of every byte of the whole text as it is
// encoded (UTF-8 or Shift JIS bytes, as input.bytes holds them).
int sequence_parity(std::string_view bytes);

// The offsets at which a part of `input` may begin or end, rising from 0 to
// the size of its bytes: between two UTF-8 characters for the UTF-8 form;
// otherwise between two of the characters the encoder reads, a Kanji pair
// (a pair that passes its test, taken from the left as it takes them, unless
// input.no_kanji) being one. So no part holds half a character.
std::vector<std::size_t> part_boundaries(const EncoderInput& input);

// What a text goes as when it is spread over symbols: `prepared` (as
// prepare_text made it at `level`), unless that is UTF-8 too long for any
// one symbol which has a faithful Shift JIS form (is_faithful_kanji_text):
// then that form, since Kanji mode takes 13 bits a character where UTF-8
// takes 16 or 24, and prepare_text, which compares single symbols, had
// neither form fit to compare.
EncoderInput input_for_sequence(const EncoderInput& prepared, int level);

enum class SplitProblem {
    none,
    too_few_characters,  // fewer characters than symbols asked for
    does_not_fit,        // the symbols asked for (or 16) cannot hold the text
};

struct Split {
    SplitProblem problem = SplitProblem::none;
    // The parts in their order, whose bytes make the whole, each with its
    // index, the count and the parity; a single part with part_count 0 when
    // the fewest symbols were asked for and one plain symbol (without the
    // header) holds the text.
    std::vector<EncoderInput> parts;
    std::size_t characters = 0;  // of the text: the most symbols it can fill
    // The fewest symbols that hold the text at the level and version; 0 for
    // none up to 16 (or a character that fits no symbol).
    int fewest = 0;
};

// Cuts `whole` (prepared input, part_count 0) into `count` symbols (2 to
// 16), or with `count` 0 into the fewest that hold it, each at `level` and
// `version` (0: each at the smallest version that holds its part). The cuts
// lie on part_boundaries and the shares are balanced: the longest part is as
// short as the count allows, so the symbols come out of about one size. Each
// part carries whole's ECI header and options. Uses the encoder's version
// search (no symbol built), so it is no more re-entrant than the encoder.
Split split_input(const EncoderInput& whole, int level, int version, int count);

}  // namespace gridlet
