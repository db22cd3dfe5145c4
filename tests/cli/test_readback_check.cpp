// --check itself: an output that does not read back as the input is caught,
// whichever way it is wrong, and a sound one passes.
#include <gtest/gtest.h>

#include <string>

#include "c_listing.h"
#include "c_rows_layout.h"
#include "layout_readers.h"
#include "layouts.h"
#include "png_layout.h"
#include "qr_encode.h"
#include "readback_check.h"
#include "structured_append.h"
#include "svg_layout.h"

namespace {

using gridlet::cli::CheckRequest;

std::string listing_of(const std::string& text, bool invert = false, int margin = 0) {
    const gridlet::Symbol symbol = gridlet::encode_symbol(gridlet::prepare_raw(text), QR_LEVEL_M, 0);
    return gridlet::c_listing_text(gridlet::make_raster(symbol, 1, margin, invert), "qr");
}

TEST(ReadbackCheck, CatchesEveryKindOfMismatch) {
    const std::string sound = listing_of("check");
    // Most of the data bytes zeroed: more damage than error correction mends.
    std::string damaged = sound;
    for (std::size_t at = damaged.find('{') + 30; at < damaged.size() - 40; ++at)
        if (damaged[at] >= '1' && damaged[at] <= '9') damaged[at] = '0';
    const std::string inverted = listing_of("check", true);
    const std::string inverted_with_margin = listing_of("check", true, 2);
    const struct {
        int line;
        std::string output;
        bool inverted;
        std::string payload;
        std::optional<std::string> text;
        std::string problem;  // empty: the check passes
    } cases[] = {
        {__LINE__, sound, false, "check", std::string("check"), ""},
        {__LINE__, inverted_with_margin, true, "check", std::string("check"), ""},
        // Lit on a dark screen, inverted data needs a quiet zone of its own.
        {__LINE__, inverted, true, "check", std::string("check"), "only with a light quiet zone around it"},
        {__LINE__, sound, false, "other", std::nullopt, "back as 5 other bytes, not as the 5 bytes encoded"},
        {__LINE__, sound, false, "check", std::string("Check"), "reads them as other characters"},
        // Inverted data read as if plain is no symbol at all.
        {__LINE__, inverted, false, "check", std::nullopt, "zbar as well as zxing-cpp finds no readable QR Code symbol"},
        {__LINE__, damaged, false, "check", std::nullopt, "zbar as well as zxing-cpp finds no readable QR Code symbol"},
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

gridlet::Symbol symbol_of(const std::string& text) {
    return gridlet::encode_symbol(gridlet::prepare_raw(text), QR_LEVEL_M, 0);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? std::string() : text.replace(at, from.size(), to);
}

// Regression: the SVG check read our own path back and never drew it, so
// an SVG that renders as something else passed. Each doctored file below
// still parses to the very same modules; only its rendering differs.
TEST(ReadbackCheck, SvgIsJudgedByItsRenderedPixels) {
    const gridlet::Symbol symbol = symbol_of("rendered");
    const std::string sound = gridlet::svg_text(gridlet::make_raster(symbol, 1, 4, false), 8);
    const std::string side = std::to_string(symbol.width + 8);
    const struct {
        int line;
        std::string svg;
        std::string problem;  // empty: the check passes
    } cases[] = {
        {__LINE__, sound, ""},
        // The modules painted white on white.
        {__LINE__, replaced(sound, "<path fill=\"#000\"", "<path fill=\"#fff\""), "zbar as well as zxing-cpp finds no"},
        // A white sheet over the whole symbol.
        {__LINE__, replaced(sound, "</svg>", "<rect width=\"" + side + "\" height=\"" + side + "\" fill=\"#fff\"/></svg>"),
         "zbar as well as zxing-cpp finds no"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        ASSERT_FALSE(c.svg.empty());
        const auto parsed = gridlet::test::svg_raster(c.svg);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->set, gridlet::test::svg_raster(sound)->set) << "our own parser sees no difference";
        CheckRequest request;
        request.layout = gridlet::find_output_layout("svg");
        request.output = c.svg;
        request.pixels_per_module = 8;
        request.payload = "rendered";
        const std::string problem = gridlet::cli::check_output(request);
        if (c.problem.empty())
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

// A picture is judged as it is, a display's bits as the display draws them:
// set bits dark, or lit on a dark screen when the data is inverted.
TEST(ReadbackCheck, EachLayoutIsSeenAsItsAppearanceSays) {
    const gridlet::Symbol symbol = symbol_of("as seen");
    const std::string png_plain = gridlet::png_bytes(gridlet::make_raster(symbol, 4, 4, false));
    const std::string png_inverted = gridlet::png_bytes(gridlet::make_raster(symbol, 4, 4, true));
    const auto rows = [&](bool invert, int margin) {
        gridlet::LayoutOptions options;
        options.invert = invert;
        options.margin = margin;
        return gridlet::c_rows_text(gridlet::make_raster(symbol, 1, margin, invert), symbol, options);
    };
    const struct {
        int line;
        const char* layout;
        std::string output;
        bool inverted;
        int pixels_per_module;
        std::string problem;  // empty: the check passes
    } cases[] = {
        {__LINE__, "png", png_plain, false, 4, ""},
        {__LINE__, "png", png_inverted, true, 4, "reads back only as a negative"},
        // The flag says nothing about a picture: its pixels are what is seen.
        {__LINE__, "png", png_inverted, false, 4, "reads back only as a negative"},
        {__LINE__, "png", png_plain, true, 4, ""},
        {__LINE__, "c-rows", rows(false, 0), false, 1, ""},
        {__LINE__, "c-rows", rows(true, 2), true, 1, ""},
        {__LINE__, "c-rows", rows(true, 0), true, 1, "only with a light quiet zone"},
        // Data inverted for a lit screen but drawn dark, and the other way round.
        {__LINE__, "c-rows", rows(true, 2), false, 1, "reads back only as a negative"},
        {__LINE__, "c-rows", rows(false, 2), true, 1, "reads back only as a negative"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        CheckRequest request;
        request.layout = gridlet::find_output_layout(c.layout);
        request.output = c.output;
        request.inverted = c.inverted;
        request.pixels_per_module = c.pixels_per_module;
        request.payload = "as seen";
        const std::string problem = gridlet::cli::check_output(request);
        if (c.problem.empty())
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

}  // namespace

namespace {

// The check of a sequence catches symbols out of their order, a wrong
// parity, a part that holds other bytes and a sequence that is not whole,
// and passes a sound one.
TEST(ReadbackCheck, SequenceCatchesEveryKindOfMismatch) {
    const gridlet::EncoderInput whole = gridlet::prepare_raw("ONE TWO THREE");
    const gridlet::Split split = gridlet::split_input(whole, QR_LEVEL_M, 0, 3);
    ASSERT_EQ(split.parts.size(), 3u);
    std::vector<std::string> listings;
    for (const gridlet::EncoderInput& part : split.parts)
        listings.push_back(gridlet::c_listing_text(
            gridlet::make_raster(gridlet::encode_symbol(part, QR_LEVEL_M, 0), 1, 0, false), "qr"));
    const auto requests = [&](std::vector<int> order) {
        std::vector<CheckRequest> made;
        for (std::size_t i = 0; i < order.size(); ++i) {
            CheckRequest request;
            request.layout = gridlet::find_output_layout("c");
            request.output = listings[static_cast<std::size_t>(order[i])];
            request.payload = split.parts[i].bytes;
            made.push_back(request);
        }
        return made;
    };
    const int parity = split.parts[0].parity;
    const struct {
        int line;
        std::vector<int> order;  // the listing checked as symbol i
        int parity;
        std::string problem;  // empty: the check passes
    } cases[] = {
        {__LINE__, {0, 1, 2}, parity, ""},
        {__LINE__, {0, 1, 2}, parity ^ 1, "symbol 1 of 3: zxing-cpp reads it as symbol 1 of 3 with parity"},
        {__LINE__, {1, 0, 2}, parity, "symbol 1 of 3: zxing-cpp reads the output back as"},
        {__LINE__, {0, 1}, parity, "symbol 1 of 2: zxing-cpp reads it as symbol 1 of 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("case at line " + std::to_string(c.line));
        const std::string problem =
            gridlet::cli::check_sequence(requests(c.order), c.parity, whole.bytes, std::string_view(whole.bytes));
        if (c.problem.empty()) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
    }
}

}  // namespace
