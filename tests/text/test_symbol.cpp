// The finished symbol as one value: its modules are the encoder's, and its
// version, level, mask and form are those the symbol itself carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "symbol.h"
#include "text_input.h"

namespace gridlet {
namespace {

// The second copy of the format word (beside the top-right and bottom-left
// finders), unmasked: the level's two bits and the mask's three.
struct FormatInformation {
    int level_bits;
    int mask;
};

FormatInformation read_format(const Symbol& symbol) {
    const int w = symbol.width;
    int word = 0;
    for (int k = 0; k < 15; ++k) {
        const bool dark = k < 8 ? symbol.module(w - 1 - k, 8) : symbol.module(8, w - 15 + k);
        word |= (dark ? 1 : 0) << k;
    }
    const int data = (word ^ 0x5412) >> 10;
    return {data >> 3, data & 7};
}

TEST(Symbol, CarriesTheEncodersModulesVersionLevelAndMask) {
    // The level's format bits: L 01, M 00, Q 11, H 10.
    const int level_bits[] = {1, 0, 3, 2};
    const struct {
        int line;
        std::string text;
        int level;
        int version;  // asked for; 0 the smallest
        int expected_version;
    } cases[] = {
        {__LINE__, "A", level_m, 0, 1},
        {__LINE__, "HELLO WORLD", level_q, 0, 1},
        {__LINE__, std::string(41, '7'), level_l, 0, 1},   // 1-L holds 41 digits
        {__LINE__, std::string(42, '7'), level_l, 0, 2},
        {__LINE__, std::string(2953, 'x'), level_l, 0, 40},  // 40-L holds 2953 bytes
        {__LINE__, "A", level_l, 10, 10},
        {__LINE__, "mask and level", level_h, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        const Symbol symbol = encode_symbol(prepare_raw(c.text), c.level, c.version);
        ASSERT_TRUE(symbol.ok());
        EXPECT_EQ(symbol.version, c.expected_version);
        EXPECT_EQ(symbol.width, 4 * c.expected_version + 17);
        EXPECT_EQ(symbol.level, c.level);
        EXPECT_EQ(symbol.input.bytes, c.text);
        const FormatInformation format = read_format(symbol);
        EXPECT_EQ(format.level_bits, level_bits[c.level]);
        EXPECT_EQ(format.mask, symbol.mask);

        unsigned char bitmap[QR_BITMAP_BYTES];
        ASSERT_EQ(qr_encode(c.level, c.version, c.text.data(), static_cast<int>(c.text.size()), bitmap),
                  symbol.width);
        EXPECT_TRUE(std::equal(symbol.bitmap.begin(), symbol.bitmap.end(), bitmap));
        // module(x, y) is column x of row y: the finders' corners are dark,
        // the separator beside the top-left finder light.
        const int last = symbol.width - 1;
        EXPECT_TRUE(symbol.module(0, 0) && symbol.module(last, 0) && symbol.module(0, last));
        EXPECT_FALSE(symbol.module(7, 0) || symbol.module(0, 7));
        EXPECT_FALSE(symbol.module(last - 7, 0) || symbol.module(7, last));
        EXPECT_EQ(symbol.bitmap_size(), (symbol.width * symbol.width + 7) / 8);
    }
}

TEST(Symbol, NamesTheFormOfItsBytes) {
    const struct {
        int line;
        std::string text;
        bool allow_eci;
        TextForm form;
        int eci;
    } cases[] = {
        {__LINE__, "plain ASCII", true, TextForm::bytes, QR_ECI_NONE},
        {__LINE__, "Gr\xC3\xBC\xC3\x9F" "e", true, TextForm::utf8, QR_ECI_UTF8},
        {__LINE__, "Gr\xC3\xBC\xC3\x9F" "e", false, TextForm::utf8, QR_ECI_NONE},
        {__LINE__, "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", true,
         TextForm::shift_jis, QR_ECI_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        const TextConversion conversion = prepare_text(c.text, level_m, c.allow_eci);
        ASSERT_TRUE(conversion.ok);
        const Symbol symbol = encode_symbol(conversion.input, level_m, 0);
        ASSERT_TRUE(symbol.ok());
        EXPECT_EQ(symbol.input.form, c.form);
        EXPECT_EQ(symbol.input.eci, c.eci);
    }
}

TEST(Symbol, NothingEncodedHoldsNoModules) {
    const Symbol too_big = encode_symbol(prepare_raw(std::string(100, 'x')), level_h, 1);
    EXPECT_FALSE(too_big.ok());
    EXPECT_EQ(too_big.width, -1);
    EXPECT_EQ(too_big.version, 0);
    EXPECT_EQ(too_big.mask, -1);
    EXPECT_TRUE(std::all_of(too_big.bitmap.begin(), too_big.bitmap.end(), [](unsigned char b) { return b == 0; }));
    // The window reports a failure's size as 1 byte: (-1) x (-1) bits.
    EXPECT_EQ(too_big.bitmap_size(), 1);
    EXPECT_EQ(no_symbol(level_q).level, level_q);
    EXPECT_FALSE(no_symbol(level_q).ok());
}

TEST(Levels, LettersBothWays) {
    const struct {
        int line;
        std::string name;
        int level;  // -1: refused
    } cases[] = {
        {__LINE__, "L", level_l}, {__LINE__, "m", level_m}, {__LINE__, "Q", level_q}, {__LINE__, "h", level_h},
        {__LINE__, "", -1},       {__LINE__, "LM", -1},     {__LINE__, "X", -1},      {__LINE__, "1", -1},
        {__LINE__, "\xEC", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        const std::optional<int> level = level_from_name(c.name);
        EXPECT_EQ(level.value_or(-1), c.level);
        if (level) {
            EXPECT_EQ(level_name(*level), std::string(1, static_cast<char>(std::toupper(c.name[0]))));
        }
    }
    EXPECT_STREQ(level_name(4), "?");
    EXPECT_STREQ(level_name(-1), "?");
}

}  // namespace
}  // namespace gridlet
