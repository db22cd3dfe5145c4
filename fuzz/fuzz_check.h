// The one way a fuzz target reports a broken invariant: name it, then abort,
// so libFuzzer keeps the input and the replay fails. Unlike assert it stays
// in every build type. Also what both targets ask of an encoder's result.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qr_encode.h"

#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__,     \
                         #condition);                                                      \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

// A result qr_encode may give: -1, or a symbol width of versions 1 to 40.
inline bool fuzz_is_width(int width) {
    return width == -1 || (width >= 21 && width <= QR_MAX_MODULES && (width - 17) % 4 == 0);
}

// Whether `count` (at most QR_BITMAP_BYTES) bytes are all 0; compared at
// once, as loops over bytes dominate a run under coverage tracing.
inline bool fuzz_all_zero(const unsigned char* bytes, std::size_t count) {
    static constexpr unsigned char zeros[QR_BITMAP_BYTES] = {};
    return std::memcmp(bytes, zeros, count) == 0;
}
