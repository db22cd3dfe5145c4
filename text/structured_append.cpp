#include "structured_append.h"

#include <algorithm>
#include <optional>
#include <string>

#include "text_encodings.h"

namespace gridlet {

int sequence_parity(std::string_view bytes) {
    int parity = 0;
    for (const char c : bytes) parity ^= static_cast<unsigned char>(c);
    return parity;
}

std::vector<std::size_t> part_boundaries(const EncoderInput& input) {
    const std::string& bytes = input.bytes;
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < bytes.size();) {
        ends.push_back(i);
        if (input.form == TextForm::utf8) {
            ++i;
            while (i < bytes.size() && is_utf8_continuation(static_cast<unsigned char>(bytes[i]))) ++i;
            continue;
        }
        // The encoder takes pairs from the left, so a part that begins where
        // it began one reads its pairs as the whole text does.
        const bool pair = !input.no_kanji && i + 1 < bytes.size() &&
                          qr_is_kanji_pair(static_cast<unsigned char>(bytes[i]),
                                           static_cast<unsigned char>(bytes[i + 1])) == 1;
        i += pair ? 2 : 1;
    }
    ends.push_back(bytes.size());
    return ends;
}

EncoderInput input_for_sequence(const EncoderInput& prepared, int level) {
    if (prepared.form != TextForm::utf8 || measure_input(prepared, level, 0) > 0) return prepared;
    std::optional<std::string> shift_jis = to_shift_jis(prepared.bytes);
    if (!shift_jis || !is_faithful_kanji_text(*shift_jis)) return prepared;
    EncoderInput input;
    input.bytes = std::move(*shift_jis);
    input.form = TextForm::shift_jis;
    input.smallest = prepared.smallest;
    return input;
}

namespace {

// The cuts of one text, over its boundaries: a part runs from boundary
// index `from` to index `to`.
class Cutter {
public:
    Cutter(const EncoderInput& whole, int level, int version)
        : whole_(whole), level_(level), version_(version), ends_(part_boundaries(whole)) {}

    std::size_t characters() const { return ends_.size() - 1; }
    std::size_t bytes(std::size_t from, std::size_t to) const { return ends_[to] - ends_[from]; }
    std::size_t end_offset(std::size_t index) const { return ends_[index]; }

    // Whether the part holds in one symbol, its header counted.
    bool fits(std::size_t from, std::size_t to) const {
        const std::size_t length = bytes(from, to);
        if (length > QR_MAX_INPUT_BYTES) return false;
        return qr_measure_part(level_, version_, whole_.bytes.data() + ends_[from], static_cast<int>(length),
                               whole_.no_kanji ? 1 : 0, whole_.eci, whole_.smallest ? 1 : 0) > 0;
    }

    // The end indices of the parts when each is the longest that fits and
    // holds at most `most` bytes (and, when `even`, no more than an even
    // share of the bytes left for the parts left); nullopt when that takes
    // more than `most_parts` parts or some character fits no symbol (or
    // `most`).
    std::optional<std::vector<std::size_t>> greedy(std::size_t most, std::size_t most_parts,
                                                   bool even = false) const {
        std::vector<std::size_t> cuts;
        const std::size_t last = characters();
        for (std::size_t from = 0; from < last;) {
            if (cuts.size() == most_parts) return std::nullopt;
            std::size_t reach = std::min<std::size_t>(most, QR_MAX_INPUT_BYTES);
            if (even) {
                const std::size_t parts_left = most_parts - cuts.size();
                reach = std::min(reach, (ends_.back() - ends_[from] + parts_left - 1) / parts_left);
            }
            std::size_t high = static_cast<std::size_t>(
                std::upper_bound(ends_.begin() + static_cast<std::ptrdiff_t>(from), ends_.end(), ends_[from] + reach) -
                ends_.begin() - 1);
            if (high == from || !fits(from, from + 1)) return std::nullopt;
            // The longest start that fits, by a binary search: a part that
            // fits is taken to fit without its last characters too.
            std::size_t low = from + 1;
            while (low < high) {
                const std::size_t middle = (low + high + 1) / 2;
                if (fits(from, middle))
                    low = middle;
                else
                    high = middle - 1;
            }
            cuts.push_back(low);
            from = low;
        }
        return cuts;
    }

private:
    const EncoderInput& whole_;
    int level_;
    int version_;
    std::vector<std::size_t> ends_;
};

// `cuts` with more parts, up to `count`: the part of the most characters
// is halved, as long as both halves fit.
void add_cuts(const Cutter& cutter, std::vector<std::size_t>& cuts, std::size_t count) {
    while (cuts.size() < count) {
        std::size_t widest = cuts.size();
        std::size_t widest_characters = 1;
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            const std::size_t from = i == 0 ? 0 : cuts[i - 1];
            if (cuts[i] - from > widest_characters) {
                widest = i;
                widest_characters = cuts[i] - from;
            }
        }
        if (widest == cuts.size()) return;  // every part is one character
        const std::size_t from = widest == 0 ? 0 : cuts[widest - 1];
        const std::size_t middle = from + widest_characters / 2;
        if (!cutter.fits(from, middle) || !cutter.fits(middle, cuts[widest])) return;
        cuts.insert(cuts.begin() + static_cast<std::ptrdiff_t>(widest), middle);
    }
}

}  // namespace

Split split_input(const EncoderInput& whole, int level, int version, int count) {
    Split split;
    const Cutter cutter(whole, level, version);
    split.characters = cutter.characters();
    if (count > 0 && split.characters < static_cast<std::size_t>(count)) {
        split.problem = SplitProblem::too_few_characters;
        return split;
    }
    // The fewest of all is one plain symbol, which has no header to hold.
    if (count == 0 && measure_input(whole, level, version) > 0) {
        split.fewest = 1;
        split.parts.push_back(whole);
        return split;
    }
    const std::optional<std::vector<std::size_t>> fewest = cutter.greedy(whole.bytes.size(), max_sequence_symbols);
    split.fewest = fewest ? static_cast<int>(fewest->size()) : 0;
    if (!fewest || (count > 0 && split.fewest > count)) {
        split.problem = SplitProblem::does_not_fit;
        return split;
    }
    if (count == 0 && split.fewest == 1) {
        split.parts.push_back(whole);
        return split;
    }
    const std::size_t symbols = count > 0 ? static_cast<std::size_t>(count) : fewest->size();
    // The least bytes a part may be held to and still make do with the
    // symbols: between an even share and the longest greedy part.
    std::size_t low = (whole.bytes.size() + symbols - 1) / symbols;
    std::size_t high = 0;
    for (std::size_t i = 0, from = 0; i < fewest->size(); from = (*fewest)[i++])
        high = std::max(high, cutter.bytes(from, (*fewest)[i]));
    low = std::min(low, high);
    std::vector<std::size_t> cuts = *fewest;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (std::optional<std::vector<std::size_t>> balanced = cutter.greedy(middle, symbols)) {
            cuts = std::move(*balanced);
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    // Even shares where the characters allow, so that no part is left short.
    if (std::optional<std::vector<std::size_t>> even = cutter.greedy(high, symbols, true))
        cuts = std::move(*even);
    else if (std::optional<std::vector<std::size_t>> balanced = cutter.greedy(high, symbols))
        cuts = std::move(*balanced);
    add_cuts(cutter, cuts, symbols);
    if (cuts.size() != symbols) {
        split.problem = SplitProblem::does_not_fit;
        return split;
    }
    const int parity = sequence_parity(whole.bytes);
    for (std::size_t i = 0, from = 0; i < cuts.size(); from = cuts[i++]) {
        EncoderInput part = whole;
        part.bytes = whole.bytes.substr(cutter.end_offset(from), cutter.bytes(from, cuts[i]));
        part.part_index = static_cast<int>(i);
        part.part_count = static_cast<int>(symbols);
        part.parity = parity;
        split.parts.push_back(std::move(part));
    }
    return split;
}

}  // namespace gridlet
