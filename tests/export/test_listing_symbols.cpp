// The listing of symbols that the encoder makes, as the window prints them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "c_listing.h"
#include "qr_encode.h"

namespace {

TEST(ListingOfSymbols, TextAAtLevelMFromTheEncoderGivesTheFourKnownLines) {
    unsigned char bitmap[QR_BITMAP_BYTES];
    const int width = qr_encode(QR_LEVEL_M, 0, "A", 0, bitmap);
    ASSERT_EQ(width, 21);
    const std::vector<std::string> expected = {
        "#define QR_WIDTH 21",
        "uchar qr[56]={254,51,252,20,80,110,140,187,116,117,219,168,174,193,21,7,250,175,224,",
        "   11,0,170,16,144,235,17,133,218,34,144,196,108,120,171,128,106,163,249,221,144,",
        "   75,186,186,215,109,209,17,174,170,35,4,68,127,236,170,128};",
    };
    EXPECT_EQ(gridlet::c_listing_lines(width, (width * width + 7) / 8, bitmap), expected);
}

}  // namespace
