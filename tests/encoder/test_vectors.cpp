// Whole symbols against the sample vectors made by an independent
// implementation of the same algorithm: width and every bitmap bit must match.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoder_test_helpers.h"
#include "qr_internal.h"
#include "sample_vectors.h"

namespace {

using encoder_test::hex_text;

TEST(Vectors, EverySampleSymbolMatchesBitForBit) {
    const std::vector<encoder_test::Sample> samples = encoder_test::read_samples();
    ASSERT_EQ(samples.size(), 300u) << "the sample vectors at " << encoder_test::sample_vectors_path()
                                    << " hold 300 cases";
    for (const encoder_test::Sample &sample : samples) {
        const int input_length = (int)sample.input.size() - 1;
        const std::string input_hex = hex_text(sample.input.data(), (size_t)input_length);
        SCOPED_TRACE("line " + std::to_string(sample.line) + ": level " + std::to_string(sample.level) +
                     ", version " + std::to_string(sample.version) + ", input " + input_hex.substr(0, 40) +
                     (input_hex.size() > 40 ? "..." : ""));

        uint8_t bitmap[QR_BITMAP_BYTES];
        const int width = qr_encode(sample.level, sample.version, (const char *)sample.input.data(),
                                    input_length, bitmap);
        ASSERT_EQ(width, sample.width);
        ASSERT_EQ(sample.bitmap.size(), (size_t)QR_BITMAP_BYTES) << "the listed bitmap is too long";
        // Compared as hex of the whole buffer: the bytes past the symbol must be 0 too.
        EXPECT_EQ(hex_text(bitmap, QR_BITMAP_BYTES), hex_text(sample.bitmap.data(), QR_BITMAP_BYTES));
    }
}

}  // namespace
