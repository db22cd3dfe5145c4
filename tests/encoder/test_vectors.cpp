// Whole symbols against the sample vectors made by an independent
// implementation of the same algorithm: width and every bitmap bit must match.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "encoder_test_helpers.h"
#include "qr_internal.h"

namespace {

using encoder_test::hex_bytes;
using encoder_test::hex_text;

TEST(Vectors, EverySampleSymbolMatchesBitForBit) {
    const std::string path = std::string(GRIDLET_VECTORS_DIR) + "/symbols-sample.tsv";
    std::ifstream file(path);
    ASSERT_TRUE(file) << "cannot read the sample vectors at " << path;
    std::string line;
    int line_number = 0;
    int rows = 0;
    while (std::getline(file, line)) {
        line_number++;
        if (line.empty()) {
            continue;
        }
        std::istringstream fields(line);
        std::string level_text, version_text, input_hex, width_text, bitmap_hex;
        std::getline(fields, level_text, '\t');
        std::getline(fields, version_text, '\t');
        std::getline(fields, input_hex, '\t');
        std::getline(fields, width_text, '\t');
        std::getline(fields, bitmap_hex, '\t');
        const int level = std::stoi(level_text);
        const int version = std::stoi(version_text);
        const int expected_width = std::stoi(width_text);
        // Zero-terminated after its bytes, so that an empty input is a valid
        // empty text; the length is passed explicitly since 00 bytes occur.
        std::vector<uint8_t> input = hex_bytes(input_hex);
        const int input_length = (int)input.size();
        input.push_back(0);
        SCOPED_TRACE("line " + std::to_string(line_number) + ": level " + level_text +
                     ", version " + version_text + ", input " + input_hex.substr(0, 40) +
                     (input_hex.size() > 40 ? "..." : ""));

        uint8_t bitmap[QR_BITMAP_BYTES];
        const int width = qr_encode(level, version, (const char *)input.data(),
                                    input_length, bitmap);
        ASSERT_EQ(width, expected_width);
        std::vector<uint8_t> expected(QR_BITMAP_BYTES, 0);
        const std::vector<uint8_t> listed = hex_bytes(bitmap_hex);
        ASSERT_LE(listed.size(), expected.size());
        std::copy(listed.begin(), listed.end(), expected.begin());
        // Compared as hex of the whole buffer: the bytes past the symbol must be 0 too.
        EXPECT_EQ(hex_text(bitmap, QR_BITMAP_BYTES), hex_text(expected.data(), QR_BITMAP_BYTES));
        rows++;
    }
    EXPECT_EQ(rows, 300) << "symbols-sample.tsv holds 300 cases";
}

}  // namespace
