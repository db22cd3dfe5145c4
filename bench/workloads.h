// The eight texts that every encoder in the peer benchmark is timed on: the
// same bytes for all, each with its error correction level and the version
// that a symbol of it takes at that level.
#ifndef GRIDLET_BENCH_WORKLOADS_H
#define GRIDLET_BENCH_WORKLOADS_H

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "qr_encode.h"

namespace bench {

struct Workload {
    const char* name;
    int level;             // QR_LEVEL_*
    int version;           // the version the text fills at that level
    bool kanji;            // Shift JIS double-byte text, meant for Kanji mode
    std::string text;      // the bytes, never a zero byte
};

// Bytes that no encoder can put into any mode but byte mode: no digit, no
// character of the alphanumeric set and no Shift JIS lead byte (0x81-0x9F,
// 0xE0-0xEF), so no byte pair passes the Kanji test. A fixed seed, so every
// run and every encoder sees the same string.
inline std::string byte_mode_only(int length, unsigned seed) {
    std::vector<char> alphabet;
    for (int c = 1; c < 256; ++c) {
        const bool digit = c >= '0' && c <= '9';
        const bool alphanumeric = digit || (c >= 'A' && c <= 'Z') || c == ' ' || c == '$' ||
                                  c == '%' || c == '*' || c == '+' || c == '-' || c == '.' ||
                                  c == '/' || c == ':';
        const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF);
        if (!alphanumeric && !lead) alphabet.push_back(static_cast<char>(c));
    }
    std::mt19937 random(seed);
    std::string text;
    for (int k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
    return text;
}

inline std::string drawn_from(const char* alphabet, int length, unsigned seed) {
    const std::string letters(alphabet);
    std::mt19937 random(seed);
    std::string text;
    for (int k = 0; k < length; ++k) text += letters[random() % letters.size()];
    return text;
}

// 200 bytes of plain lower-case English prose.
inline std::string english_text() {
    const std::string prose =
        "the committee met on a cold morning in late autumn, and after a long "
        "discussion of the budget, the roads and the new library, it agreed that "
        "the work on the bridge would begin in spring and end before the harvest, "
        "weather permitting.";
    return prose.substr(0, 200);
}

// 100 Kanji-mode characters in Shift JIS: the first 100 characters of the
// preamble of the Japanese constitution (kanji, hiragana and the ideographic
// comma, every one a double-byte code).
inline std::string shift_jis_text() {
    return std::string(
        "\x93\xfa\x96\x7b\x8d\x91\x96\xaf\x82\xcd\x81\x41\x90\xb3\x93\x96\x82\xc9\x91\x49"
        "\x8b\x93\x82\xb3\x82\xea\x82\xbd\x8d\x91\x89\xef\x82\xc9\x82\xa8\x82\xaf\x82\xe9"
        "\x91\xe3\x95\x5c\x8e\xd2\x82\xf0\x92\xca\x82\xb6\x82\xc4\x8d\x73\x93\xae\x82\xb5"
        "\x81\x41\x82\xed\x82\xea\x82\xe7\x82\xc6\x82\xed\x82\xea\x82\xe7\x82\xcc\x8e\x71"
        "\x91\xb7\x82\xcc\x82\xbd\x82\xdf\x82\xc9\x81\x41\x8f\x94\x8d\x91\x96\xaf\x82\xc6"
        "\x82\xcc\x8b\xa6\x98\x61\x82\xc9\x82\xe6\x82\xe9\x90\xac\x89\xca\x82\xc6\x81\x41"
        "\x82\xed\x82\xaa\x8d\x91\x91\x53\x93\x79\x82\xc9\x82\xed\x82\xbd\x82\xc2\x82\xc4"
        "\x8e\xa9\x97\x52\x82\xcc\x82\xe0\x82\xbd\x82\xe7\x82\xb7\x8c\x62\x91\xf2\x82\xf0"
        "\x8a\x6d\x95\xdb\x82\xb5\x81\x41\x90\xad\x95\x7b\x82\xcc\x8d\x73\x88\xd7\x82\xc9"
        "\x82\xe6\x82\xc2\x82\xc4\x8d\xc4\x82\xd1\x90\xed\x91\x88\x82\xcc\x8e\x53\x89\xd0",
        200);
}

inline const std::vector<Workload>& workloads() {
    static const std::vector<Workload> all = {
        {"url", QR_LEVEL_M, 4, false, "https://example.com/products/item?id=12345&ref=qr"},
        {"wifi", QR_LEVEL_Q, 5, false, "WIFI:S:MyNetwork;T:WPA;P:correct-horse-battery;;"},
        {"digits-100", QR_LEVEL_H, 5, false, drawn_from("0123456789", 100, 100)},
        {"text-200", QR_LEVEL_M, 10, false, english_text()},
        {"alnum-500", QR_LEVEL_L, 12, false,
         drawn_from("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ", 500, 500)},
        {"bytes-2953", QR_LEVEL_L, 40, false, byte_mode_only(2953, 2953)},
        {"bytes-1273", QR_LEVEL_H, 40, false, byte_mode_only(1273, 1273)},
        {"kanji-100", QR_LEVEL_M, 9, true, shift_jis_text()},
    };
    return all;
}

}  // namespace bench

#endif  // GRIDLET_BENCH_WORKLOADS_H
