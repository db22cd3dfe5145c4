// The index that ends a batch in a C layout, so that firmware can choose a
// symbol at run time: the count, a table of pointers to the arrays in the
// order of the lines, and a table of their widths (and of their heights
// where any differs from its width).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "storage.h"

namespace gridlet {

// The size in pixels of one symbol's array.
struct IndexedSize {
    int width = 0;
    int height = 0;
};

// Whether a batch in the layout named `layout` ends with an index: the C
// layouts do, the documents and the terminal preview do not.
bool has_batch_index(std::string_view layout);

// The index of a batch of sizes.size() symbols (at least one) in `layout`,
// whose arrays are named NAME_1, NAME_2 ... after `name`, kept as `storage`
// says as the arrays are: NAME_COUNT, NAME_index[] and NAME_widths[] (and
// NAME_heights[]), with a comment that says how to read them. Empty for a
// layout without an index. With a `sequence_tail` the arrays are those of
// the symbols of one structured append sequence, NAME_1_of_3 ... (the tail
// "_of_3"), in their order.
std::string batch_index_text(std::string_view layout, std::string_view name, const Storage& storage,
                             const std::vector<IndexedSize>& sizes, std::string_view sequence_tail = {});

}  // namespace gridlet
