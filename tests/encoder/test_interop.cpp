// Interoperability: every version at every level, in every mode, must be read
// back by two independent decoders, zbar and zxing-cpp, as the exact bytes
// that went in. Payloads fill their version to its capacity, so a symbol is
// only as large as the data needs and every data module carries data.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "decode.h"
#include "encoder_test_helpers.h"
#include "qr_encode.h"

namespace {

using gridlet::test::Decoded;
using gridlet::test::decode_zbar;
using gridlet::test::decode_zxing;
using gridlet::test::render_bitmap;

// Data codewords per version (row) and level L, M, Q, H (ISO/IEC 18004,
// Table 7), kept apart from the encoder's own table so that a capacity the
// encoder gets wrong shows here.
constexpr int kDataCodewords[41][4] = {
    {0, 0, 0, 0},             {19, 16, 13, 9},          {34, 28, 22, 16},
    {55, 44, 34, 26},         {80, 64, 48, 36},         {108, 86, 62, 46},
    {136, 108, 76, 60},       {156, 124, 88, 66},       {194, 154, 110, 86},
    {232, 182, 132, 100},     {274, 216, 154, 122},     {324, 254, 180, 140},
    {370, 290, 206, 158},     {428, 334, 244, 180},     {461, 365, 261, 197},
    {523, 415, 295, 223},     {589, 453, 325, 253},     {647, 507, 367, 283},
    {721, 563, 397, 313},     {795, 627, 445, 341},     {861, 669, 485, 385},
    {932, 714, 512, 406},     {1006, 782, 568, 442},    {1094, 860, 614, 464},
    {1174, 914, 664, 514},    {1276, 1000, 718, 538},   {1370, 1062, 754, 596},
    {1468, 1128, 808, 628},   {1531, 1193, 871, 661},   {1631, 1267, 911, 701},
    {1735, 1373, 985, 745},   {1843, 1455, 1033, 793},  {1955, 1541, 1115, 845},
    {2071, 1631, 1171, 901},  {2191, 1725, 1231, 961},  {2306, 1812, 1286, 986},
    {2434, 1914, 1354, 1054}, {2566, 1992, 1426, 1096}, {2702, 2102, 1502, 1142},
    {2812, 2216, 1582, 1222}, {2956, 2334, 1666, 1276},
};

enum class Mode { Numeric, Alphanumeric, Byte, Kanji, Mixed };
constexpr Mode kModes[] = {Mode::Numeric, Mode::Alphanumeric, Mode::Byte, Mode::Kanji, Mode::Mixed};

const char* mode_name(Mode mode) {
    switch (mode) {
        case Mode::Numeric: return "Numeric";
        case Mode::Alphanumeric: return "Alphanumeric";
        case Mode::Byte: return "Byte";
        case Mode::Kanji: return "Kanji";
        case Mode::Mixed: return "Mixed";
    }
    return "?";
}

const char kLevelNames[] = "LMQH";

// Character count indicator widths (ISO/IEC 18004, Table 3) of a single-mode
// segment in `version`.
int count_bits(Mode mode, int version) {
    const int group = version <= 9 ? 0 : version <= 26 ? 1 : 2;
    static constexpr int kBits[4][3] = {{10, 12, 14}, {9, 11, 13}, {8, 16, 16}, {8, 10, 12}};
    return kBits[static_cast<int>(mode)][group];
}

// Characters of `mode` (Kanji: characters of two bytes) that one segment in
// `version` at `level` holds at most.
int capacity(Mode mode, int version, int level) {
    const int bits = 8 * kDataCodewords[version][level] - 4 - count_bits(mode, version);
    switch (mode) {
        case Mode::Numeric: return bits / 10 * 3 + (bits % 10 >= 7 ? 2 : bits % 10 >= 4 ? 1 : 0);
        case Mode::Alphanumeric: return bits / 11 * 2 + (bits % 11 >= 6 ? 1 : 0);
        case Mode::Byte: return bits / 8;
        case Mode::Kanji: return bits / 13;
        case Mode::Mixed: break;
    }
    return 0;
}

// Characters in the Kanji mode's range (Shift JIS 0x8140-0x9FFC and
// 0xE040-0xEBBF), kana and kanji of both ranges, with their UTF-8 forms.
struct KanjiCharacter {
    const char* shift_jis;
    const char* utf8;
};
constexpr KanjiCharacter kKanji[] = {
    {"\x8a\xbf", "漢"}, {"\x8e\x9a", "字"}, {"\x83\x65", "テ"}, {"\x83\x58", "ス"},
    {"\x83\x67", "ト"}, {"\x93\xfa", "日"}, {"\x96\x7b", "本"}, {"\x8c\xea", "語"},
    {"\x93\x8c", "東"}, {"\x8b\x9e", "京"}, {"\x97\xf1", "列"}, {"\x9f\x54", "鬱"},
    {"\x88\x9f", "亜"}, {"\x9f\xfc", "滌"}, {"\xe0\x40", "漾"}, {"\xe4\xaa", "茗"},
    {"\xe6\x40", "襦"}, {"\xe8\xa0", "陟"}, {"\xea\xa4", "熙"},
};

const char kAlphanumericSet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

struct Payload {
    std::string bytes;
    std::optional<std::string> text_utf8;  // what both decoders must read as text, when defined
};

// Random text of `count` characters of one class; a seed per case keeps every
// case reproducible on its own.
Payload make_payload(Mode mode, int count, std::mt19937& random) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Payload payload;
    switch (mode) {
        case Mode::Numeric:
            for (int i = 0; i < count; ++i) payload.bytes += static_cast<char>('0' + pick(10));
            payload.text_utf8 = payload.bytes;
            break;
        case Mode::Alphanumeric:
            // Letters and symbols only: digits would let runs go to numeric
            // mode and the payload would no longer fill the symbol exactly.
            for (int i = 0; i < count; ++i) payload.bytes += kAlphanumericSet[10 + pick(35)];
            payload.text_utf8 = payload.bytes;
            break;
        case Mode::Byte:
            // Every byte value, zero and high bytes included; text has no
            // defined reading, so only the bytes are compared.
            for (int i = 0; i < count; ++i) payload.bytes += static_cast<char>(pick(256));
            break;
        case Mode::Kanji: {
            std::string text;
            for (int i = 0; i < count; ++i) {
                const KanjiCharacter& c = kKanji[pick(std::size(kKanji))];
                payload.bytes += c.shift_jis;
                text += c.utf8;
            }
            payload.text_utf8 = text;
            break;
        }
        case Mode::Mixed:
            // Runs of digits, alphanumerics, arbitrary bytes and Kanji in turn,
            // `count` bytes in all (a Kanji pair may be cut at the end).
            while (static_cast<int>(payload.bytes.size()) < count) {
                for (int i = pick(12) + 1; i > 0; --i) payload.bytes += static_cast<char>('0' + pick(10));
                for (int i = pick(10) + 1; i > 0; --i) payload.bytes += kAlphanumericSet[pick(45)];
                for (int i = pick(8) + 1; i > 0; --i) payload.bytes += static_cast<char>(pick(256));
                for (int i = pick(4) + 1; i > 0; --i) payload.bytes += kKanji[pick(std::size(kKanji))].shift_jis;
            }
            payload.bytes.resize(count);
            break;
    }
    return payload;
}

using encoder_test::hex_text;

int width_of(int version) { return 4 * version + 17; }

int encode(int level, int version, const std::string& bytes, unsigned char* bitmap) {
    return qr_encode(level, version, bytes.data(), static_cast<int>(bytes.size()), bitmap);
}

// Pixels per module for each decoder. zbar reads every version at 2 and slows
// down tenfold on the largest symbols at 3; zxing-cpp 1.4 misses some version
// 37-40 symbols at exactly 2 (its detector, not the symbol: it reads the same
// bitmap at 1, 3 and 4), so it gets 3.
constexpr int kZbarScale = 2;
constexpr int kZxingScale = 3;

// Renders the symbol with a 4-module quiet zone and checks that both decoders
// read exactly `payload` back; every mismatch is reported under `what`.
void expect_decoders_read(const unsigned char* bitmap, int width, const Payload& payload,
                          const std::string& what) {
    struct Reader {
        const char* name;
        std::optional<Decoded> (*decode)(const gridlet::test::GrayImage&);
        int scale;
    };
    for (const Reader& reader : {Reader{"zbar", decode_zbar, kZbarScale},
                                 Reader{"zxing-cpp", decode_zxing, kZxingScale}}) {
        const std::optional<Decoded> decoded = reader.decode(render_bitmap(bitmap, width, reader.scale, 4));
        if (!decoded) {
            ADD_FAILURE() << reader.name << " found no symbol; " << what;
            continue;
        }
        if (decoded->bytes != payload.bytes)
            ADD_FAILURE() << reader.name << " read bytes " << hex_text(decoded->bytes) << "; " << what;
        if (payload.text_utf8 && decoded->text_utf8 != *payload.text_utf8)
            ADD_FAILURE() << reader.name << " read text \"" << decoded->text_utf8 << "\", expected \""
                          << *payload.text_utf8 << "\"; " << what;
    }
}

std::string describe(int level, int version, Mode mode, const std::string& bytes) {
    return std::string("level ") + kLevelNames[level] + ", version " + std::to_string(version) + ", " +
           mode_name(mode) + ", " + std::to_string(bytes.size()) + " bytes: " + hex_text(bytes);
}

// The mixed payload of `version`: the longest prefix of a random mixed text
// that still fits that version at `level`, so the version is the one needed.
Payload fill_mixed(int version, int level, std::mt19937& random, unsigned char* bitmap) {
    const Payload all = make_payload(Mode::Mixed, QR_MAX_INPUT_BYTES, random);
    int fits = 0;
    int too_long = QR_MAX_INPUT_BYTES + 1;
    while (too_long - fits > 1) {
        const int middle = (fits + too_long) / 2;
        const int width = encode(level, 0, all.bytes.substr(0, middle), bitmap);
        if (width > 0 && width <= width_of(version)) fits = middle;
        else too_long = middle;
    }
    return Payload{all.bytes.substr(0, fits), std::nullopt};
}

struct Shard {
    Mode mode;
    int first_version;
    int last_version;
};

void PrintTo(const Shard& shard, std::ostream* out) {
    *out << mode_name(shard.mode) << ", versions " << shard.first_version << " to " << shard.last_version;
}

class Interop : public ::testing::TestWithParam<Shard> {};

// Each version at each level with a payload that fills it: the encoder takes
// exactly that version by itself (not one smaller, not one larger), one more
// character no longer fits it, and both decoders read the payload back.
TEST_P(Interop, EveryVersionAndLevelReadsBackExactly) {
    const Shard shard = GetParam();
    unsigned char bitmap[QR_BITMAP_BYTES];
    for (int version = shard.first_version; version <= shard.last_version; ++version) {
        for (int level = QR_LEVEL_L; level <= QR_LEVEL_H; ++level) {
            std::mt19937 random(static_cast<unsigned>(1000 * version + 10 * level + static_cast<int>(shard.mode)));
            Payload payload;
            if (shard.mode == Mode::Mixed) {
                payload = fill_mixed(version, level, random, bitmap);
            } else {
                const int count = capacity(shard.mode, version, level);
                payload = make_payload(shard.mode, count, random);
                // One character more than a single segment holds.
                std::mt19937 more(7);
                const Payload longer{payload.bytes + make_payload(shard.mode, 1, more).bytes, std::nullopt};
                // A byte payload's segmentation may beat one byte segment, so the
                // exact boundary is only checked for the single-class modes.
                if (shard.mode != Mode::Byte) {
                    EXPECT_EQ(encode(level, version, longer.bytes, bitmap), -1)
                        << "one character over capacity still fits; "
                        << describe(level, version, shard.mode, longer.bytes);
                }
            }
            const std::string what = describe(level, version, shard.mode, payload.bytes);
            ASSERT_FALSE(payload.bytes.empty()) << what;

            EXPECT_EQ(encode(level, 0, payload.bytes, bitmap), width_of(version))
                << "smallest version differs; " << what;
            const int width = encode(level, version, payload.bytes, bitmap);
            ASSERT_EQ(width, width_of(version)) << "requested version refused; " << what;
            expect_decoders_read(bitmap, width, payload, what);
        }
    }
}

std::vector<Shard> all_shards() {
    std::vector<Shard> shards;
    for (Mode mode : kModes)
        for (int first = 1; first <= 40; first += 10) shards.push_back({mode, first, first + 9});
    return shards;
}

INSTANTIATE_TEST_SUITE_P(Versions, Interop, ::testing::ValuesIn(all_shards()),
                         [](const ::testing::TestParamInfo<Shard>& info) {
                             return std::string(mode_name(info.param.mode)) + "_V" +
                                    std::to_string(info.param.first_version) + "to" +
                                    std::to_string(info.param.last_version);
                         });

// Named payloads at every level, each row with its own reading.
TEST(InteropPayloads, ReadBackExactlyAtEveryLevel) {
    struct Row {
        int line;
        std::string bytes;
        std::optional<std::string> text_utf8;
    };
    const std::vector<Row> rows = {
        {__LINE__, "01234567", "01234567"},
        {__LINE__, "HELLO WORLD", "HELLO WORLD"},
        {__LINE__, "\x8a\xbf\x8e\x9a\x83\x65\x83\x58\x83\x67", "漢字テスト"},
        {__LINE__, std::string(1, '\0'), std::nullopt},
        {__LINE__, std::string("\0\0\0a\0b", 6), std::nullopt},
        {__LINE__, std::string(40, '\xff'), std::nullopt},
        {__LINE__, std::string("\x80\x81\x82\xfe\xfd\x00\x01", 7), std::nullopt},
        {__LINE__, std::string("ABC123456789\x8a\xbf\x8e\x9a" "abc\0DEF", 23), std::nullopt},
        // A lone first byte of a Kanji pair at the very end stays a byte.
        {__LINE__, "\x8a\xbf\x8e", std::nullopt},
        {__LINE__, "line one\nline two", "line one\nline two"},
    };
    unsigned char bitmap[QR_BITMAP_BYTES];
    for (const Row& row : rows) {
        for (int level = QR_LEVEL_L; level <= QR_LEVEL_H; ++level) {
            const std::string what = "row at line " + std::to_string(row.line) + ", level " +
                                     kLevelNames[level] + ", input " + hex_text(row.bytes);
            const int width = encode(level, 0, row.bytes, bitmap);
            ASSERT_GE(width, 21) << what;
            expect_decoders_read(bitmap, width, Payload{row.bytes, row.text_utf8}, what);
        }
    }
}

// UTF-8 text under a UTF-8 ECI, with Kanji mode off so that no byte pair of the
// UTF-8 text is taken for Shift JIS: both decoders read the same characters.
TEST(InteropEci, Utf8TextReadsBackAsTheSameText) {
    std::string long_text;
    while (long_text.size() < 600) long_text += "Grüße aus 東京タワー, café crème · ";
    struct Row {
        int line;
        std::string text;
    };
    const std::vector<Row> rows = {
        {__LINE__, "café"},
        {__LINE__, "東京タワー"},
        {__LINE__, "01234567 Ärger ∑ 😀"},
        {__LINE__, long_text},
    };
    unsigned char bitmap[QR_BITMAP_BYTES];
    for (const Row& row : rows) {
        for (int level = QR_LEVEL_L; level <= QR_LEVEL_H; ++level) {
            const std::string what = "row at line " + std::to_string(row.line) + ", level " +
                                     kLevelNames[level] + ", input " + hex_text(row.text);
            const int width = qr_encode_with_options(level, 0, row.text.data(), static_cast<int>(row.text.size()),
                                                     1, QR_ECI_UTF8, bitmap);
            ASSERT_GE(width, 21) << what;
            expect_decoders_read(bitmap, width, Payload{row.text, row.text}, what);
        }
    }
}

}  // namespace
