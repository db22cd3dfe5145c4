// The smallest segmentation on texts that mix words and numbers: its symbol
// is never larger than the fixed segmentation's or than that of a peer
// encoder with its own automatic modes (libqrencode, as a black box), and
// both decoders read it back as the exact bytes.
#include <gtest/gtest.h>
#include <qrencode.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "decode.h"
#include "encoder_test_helpers.h"
#include "qr_encode.h"

namespace {

using encoder_test::hex_text;
using gridlet::test::Decoded;
using gridlet::test::render_bitmap;

std::string repeated(const std::string& piece, size_t length) {
    std::string text;
    while (text.size() < length) text += piece;
    text.resize(length);
    return text;
}

struct Text {
    int line;
    std::string bytes;
    bool kanji;  // holds Shift JIS, so the peer is told to look for Kanji
};

const std::vector<Text>& mixed_texts() {
    static const std::vector<Text> texts = {
        {__LINE__, "A1111111B", false},
        {__LINE__, repeated("HELLO WORLD 0123456789 ", 3300), false},
        {__LINE__, "https://example.com/products/item?id=12345&ref=qr", false},
        {__LINE__, "WIFI:S:MyNetwork;T:WPA;P:correct-horse-battery;;", false},
        {__LINE__, "Order 20261222-0042 shipped: 3 items, total EUR 149.90", false},
        {__LINE__, "INVOICE 2026/12345 DUE 2027-01-31 AMOUNT 000012345.67", false},
        {__LINE__, "tel:+4930123456789", false},
        {__LINE__, "MECARD:N:Doe,John;TEL:0123456789;EMAIL:john@example.com;;", false},
        {__LINE__, "SKU 0000012345678 BATCH 7788990011 LOT A1B2C3", false},
        {__LINE__, "2026-12-22T07:29:32Z sensor=42 temp=21.5C humidity=48%", false},
        {__LINE__, "BEGIN:VCARD\nVERSION:3.0\nN:Smith;Anna\nTEL;TYPE=CELL:+491701234567\nEND:VCARD", false},
        {__LINE__, "PAYMENT CODE 12345678901234567890 REF ABCDEFGH", false},
        {__LINE__, "ID:0123456789ABCDEF0123456789abcdef", false},
        {__LINE__, "serial 31415926535897932384626433 rev B2", false},
        {__LINE__, repeated("Track 00421337 at HUB-7 ", 900), false},
        {__LINE__, repeated("x=123456;Y=ABCDEF;", 1500), false},
        // Tokyo 2026, year 12, month: Kanji pairs around digits.
        {__LINE__, "\x93\x8c\x8b\x9e" "2026" "\x94\x4e" "12" "\x8c\x8e", true},
        {__LINE__, "\x93\x8c\x8b\x9e" "ABC-123 " "\x93\x8c\x8b\x9e" "4567", true},
        {__LINE__, repeated("\x93\x8c\x8b\x9e" "0012345678" "\x94\x4e", 700), true},
    };
    return texts;
}

// Words, numbers and separators of fixed-seed random lengths, some with
// Kanji pairs.
std::vector<Text> random_texts(int count, unsigned seed) {
    static const char* const words[] = {"HELLO", "world", "ID", "Order", "KG", "ref", "A", "x"};
    static const char* const separators[] = {" ", "-", ":", "/", ", ", "=", "."};
    static const char* const kanji[] = {"\x93\x8c", "\x8b\x9e", "\x94\x4e", "\x8c\x8e"};
    std::mt19937 random(seed);
    std::vector<Text> texts;
    for (int t = 0; t < count; t++) {
        const bool with_kanji = t % 4 == 3;
        const size_t length = 10 + random() % 400;
        std::string text;
        while (text.size() < length) {
            switch (random() % (with_kanji ? 4 : 3)) {
                case 0: text += words[random() % std::size(words)]; break;
                case 1: {
                    const int digits = 1 + static_cast<int>(random() % 14);
                    for (int d = 0; d < digits; d++) text += static_cast<char>('0' + random() % 10);
                    break;
                }
                case 2: text += separators[random() % std::size(separators)]; break;
                default: text += kanji[random() % std::size(kanji)]; break;
            }
        }
        texts.push_back({t, text, with_kanji});
    }
    return texts;
}

// The width of libqrencode's symbol at `level` with its own choice of
// modes (case kept; Kanji looked for when told), or -1 when it makes none.
int peer_width(const Text& text, int level) {
    QRcode* code = QRcode_encodeString(text.bytes.c_str(), 0, static_cast<QRecLevel>(level),
                                       text.kanji ? QR_MODE_KANJI : QR_MODE_8, 1);
    if (code == nullptr) return -1;
    const int width = code->width;
    QRcode_free(code);
    return width;
}

// Pixels per module for each decoder: zbar reads every version at 2,
// zxing-cpp misses some of the largest at exactly 2.
struct Reader {
    const char* name;
    std::optional<Decoded> (*decode)(const gridlet::test::GrayImage&);
    int scale;
};
constexpr Reader kReaders[] = {{"zbar", gridlet::test::decode_zbar, 2},
                               {"zxing-cpp", gridlet::test::decode_zxing, 3}};

void expect_decoders_read(const unsigned char* bitmap, int width, const std::string& bytes,
                          const std::string& what) {
    for (const Reader& reader : kReaders) {
        const std::optional<Decoded> decoded = reader.decode(render_bitmap(bitmap, width, reader.scale, 4));
        if (!decoded) {
            ADD_FAILURE() << reader.name << " found no symbol; " << what;
        } else if (decoded->bytes != bytes) {
            ADD_FAILURE() << reader.name << " read " << hex_text(decoded->bytes) << "; " << what;
        }
    }
}

// Encodes `text` with the smallest segmentation at `level`, checks its
// width against the fixed segmentation's and the peer's and, when `decode`,
// reads it back. Returns the width.
int check_smallest(const Text& text, int level, bool decode, const std::string& what) {
    unsigned char bitmap[QR_BITMAP_BYTES];
    const int length = static_cast<int>(text.bytes.size());
    const int width = qr_encode_smallest(level, 0, text.bytes.data(), length, 0, QR_ECI_NONE, bitmap);
    EXPECT_EQ(qr_measure_smallest(level, 0, text.bytes.data(), length, 0, QR_ECI_NONE), width) << what;
    const int fixed = qr_measure(level, 0, text.bytes.data(), length, 0, QR_ECI_NONE);
    const int peer = peer_width(text, level);
    if (fixed != -1 || peer != -1) {
        EXPECT_NE(width, -1) << what << ": the fixed segmentation gives " << fixed << ", the peer " << peer;
    }
    if (width == -1) return width;
    if (fixed != -1) {
        EXPECT_LE(width, fixed) << what << ": the fixed segmentation's symbol is smaller";
    }
    if (peer != -1) {
        EXPECT_LE(width, peer) << what << ": the peer's symbol is smaller";
    }
    if (decode) expect_decoders_read(bitmap, width, text.bytes, what);
    return width;
}

const char kLevelNames[] = "LMQH";

TEST(SmallestInterop, MixedTextsAreNeverLargerAndReadBackExactly) {
    for (const Text& text : mixed_texts()) {
        for (int level = QR_LEVEL_L; level <= QR_LEVEL_H; level++) {
            check_smallest(text, level, true, "line " + std::to_string(text.line) + " level " + kLevelNames[level]);
        }
    }
}

// The two texts that the fixed segmentation refuses where they fit.
TEST(SmallestInterop, TextsTheFixedSegmentationRefusesFit) {
    const Text short_text{__LINE__, "A1111111B", false};
    EXPECT_EQ(check_smallest(short_text, QR_LEVEL_H, true, "A1111111B at H"), 21);
    const Text long_text{__LINE__, repeated("HELLO WORLD 0123456789 ", 3300), false};
    ASSERT_EQ(qr_measure(QR_LEVEL_M, 0, long_text.bytes.data(), 3300, 0, QR_ECI_NONE), -1);
    EXPECT_NE(check_smallest(long_text, QR_LEVEL_M, true, "3300 characters at M"), -1);
}

TEST(SmallestInterop, RandomMixedTextsAreNeverLarger) {
    for (const Text& text : random_texts(200, 20261222)) {
        for (int level = QR_LEVEL_L; level <= QR_LEVEL_H; level++) {
            // Each text is read back at one level, so every level is read.
            check_smallest(text, level, text.line % 4 == level,
                           "random text " + std::to_string(text.line) + " (" + hex_text(text.bytes) +
                               ") level " + kLevelNames[level]);
        }
    }
}

}  // namespace
