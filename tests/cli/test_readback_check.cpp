// --check itself: an output that does not read back as the input is caught,
// whichever way it is wrong, and a sound one passes.
#include <gtest/gtest.h>

#include <string>

#include "layouts.h"
#include "qr_encode.h"
#include "readback_check.h"

namespace {

using gridlet::cli::CheckRequest;

std::string listing_of(const std::string& text, bool invert = false) {
    const gridlet::Symbol symbol = gridlet::encode_symbol(gridlet::prepare_raw(text), QR_LEVEL_M, 0);
    return gridlet::c_listing_text(gridlet::make_raster(symbol, 1, 0, invert), "qr");
}

TEST(ReadbackCheck, CatchesEveryKindOfMismatch) {
    const std::string sound = listing_of("check");
    // Most of the data bytes zeroed: more damage than error correction mends.
    std::string damaged = sound;
    for (std::size_t at = damaged.find('{') + 30; at < damaged.size() - 40; ++at)
        if (damaged[at] >= '1' && damaged[at] <= '9') damaged[at] = '0';
    const std::string inverted = listing_of("check", true);
    const struct {
        int line;
        std::string output;
        bool inverted;
        std::string payload;
        std::optional<std::string> text;
        std::string problem;  // empty: the check passes
    } cases[] = {
        {__LINE__, sound, false, "check", std::string("check"), ""},
        {__LINE__, inverted, true, "check", std::string("check"), ""},
        {__LINE__, sound, false, "other", std::nullopt, "reads back as 5 other bytes"},
        {__LINE__, sound, false, "check", std::string("Check"), "reads them as other characters"},
        // Inverted data read as if plain is no symbol at all.
        {__LINE__, inverted, false, "check", std::nullopt, "finds no readable QR Code symbol"},
        {__LINE__, damaged, false, "check", std::nullopt, "finds no readable QR Code symbol"},
        {__LINE__, "uchar qr[3]={1,2,3};\n", false, "check", std::nullopt, "could not be read back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        CheckRequest request;
        request.layout = gridlet::find_output_layout("c");
        request.output = c.output;
        request.inverted = c.inverted;
        request.payload = c.payload;
        if (c.text) request.text = *c.text;
        const std::string problem = gridlet::cli::check_output(request);
        if (c.problem.empty())
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

}  // namespace
