// The encoder's cost: whole encodings of full symbols of four sizes at every
// level, and the share that choosing the mask takes at version 40.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "qr_encode.h"
#include "qr_internal.h"

namespace {

const char kLevelNames[] = "LMQH";

// The longest prefix of a plain lower-case text that `version` holds at
// `level`: a symbol filled with data, as a long typed line makes it.
std::string filling_text(int version, int level) {
    std::string text;
    for (int i = 0; i < QR_MAX_INPUT_BYTES; ++i) text += static_cast<char>('a' + (i * 7) % 26);
    static unsigned char bitmap[QR_BITMAP_BYTES];
    int fits = 0;
    int too_long = QR_MAX_INPUT_BYTES + 1;
    while (too_long - fits > 1) {
        const int middle = (fits + too_long) / 2;
        const int width = qr_encode(level, 0, text.data(), middle, bitmap);
        if (width > 0 && width <= 4 * version + 17) fits = middle;
        else too_long = middle;
    }
    text.resize(fits);
    return text;
}

// One qr_encode of a full symbol; args: version, level.
void BM_Encode(benchmark::State& state) {
    const int version = static_cast<int>(state.range(0));
    const int level = static_cast<int>(state.range(1));
    const std::string text = filling_text(version, level);
    unsigned char bitmap[QR_BITMAP_BYTES];
    if (text.empty() || qr_encode(level, version, text.data(), static_cast<int>(text.size()), bitmap) < 0) {
        state.SkipWithError("no filling text for this version");
        return;
    }
    for (auto _ : state) {
        const int width = qr_encode(level, version, text.data(), static_cast<int>(text.size()), bitmap);
        benchmark::DoNotOptimize(width);
        benchmark::ClobberMemory();
    }
    state.SetLabel("version " + std::to_string(version) + "-" + kLevelNames[level] + ", " +
                   std::to_string(text.size()) + " bytes");
}
BENCHMARK(BM_Encode)->ArgsProduct({{1, 10, 25, 40}, {QR_LEVEL_L, QR_LEVEL_M, QR_LEVEL_Q, QR_LEVEL_H}});

// Texts that change character class at almost every byte form one run per
// byte or two, the most work for the merge passes; a long lower-case hex
// string (a key or a hash) is the realistic case. Level L, so both reach
// version 40.
std::string repeated_a1() {
    std::string text;
    for (int k = 0; k < 1400; ++k) text += "a1";
    return text;
}

std::string lower_case_hex() {
    std::mt19937 random(16);
    std::string text;
    for (int k = 0; k < 2900; ++k) text += "0123456789abcdef"[random() % 16];
    return text;
}

void encode_many_runs(benchmark::State& state, const std::string& text) {
    unsigned char bitmap[QR_BITMAP_BYTES];
    const int length = static_cast<int>(text.size());
    if (qr_encode(QR_LEVEL_L, 0, text.data(), length, bitmap) < 0) {
        state.SkipWithError("the text fits no symbol");
        return;
    }
    for (auto _ : state) {
        const int width = qr_encode(QR_LEVEL_L, 0, text.data(), length, bitmap);
        benchmark::DoNotOptimize(width);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(text.size()) + " bytes, width " +
                   std::to_string(qr_encode(QR_LEVEL_L, 0, text.data(), length, bitmap)));
}

void BM_EncodeManyRuns_A1x1400(benchmark::State& state) { encode_many_runs(state, repeated_a1()); }
BENCHMARK(BM_EncodeManyRuns_A1x1400)->Unit(benchmark::kMillisecond);

void BM_EncodeManyRuns_LowerHex2900(benchmark::State& state) { encode_many_runs(state, lower_case_hex()); }
BENCHMARK(BM_EncodeManyRuns_LowerHex2900)->Unit(benchmark::kMillisecond);

// The matrix stage at version 40 over random codewords, either choosing the
// mask (eight rounds of masking and scoring) or given one; the difference is
// the cost of the choice.
uint8_t bench_matrix[QR_MATRIX_BYTES];
uint8_t bench_codewords[QR_MAX_CODEWORDS];

void set_up_version_40(int level) {
    std::mt19937 random(40);
    for (uint8_t& codeword : bench_codewords) codeword = static_cast<uint8_t>(random());
    qr_level = level;
    qr_version = 40;
    qr_width = 4 * 40 + 17;
    qr_codeword_count = qr_version_table[40].total_codewords;
}

void BM_BuildMatrixChoosingMask_V40(benchmark::State& state) {
    set_up_version_40(QR_LEVEL_M);
    for (auto _ : state) {
        qr_mask = -1;
        qr_build_matrix(bench_matrix, bench_codewords);
        benchmark::DoNotOptimize(bench_matrix);
    }
    state.SetLabel("chose mask " + std::to_string(qr_mask));
}
BENCHMARK(BM_BuildMatrixChoosingMask_V40);

void BM_BuildMatrixGivenMask_V40(benchmark::State& state) {
    set_up_version_40(QR_LEVEL_M);
    for (auto _ : state) {
        qr_mask = 0;
        qr_build_matrix(bench_matrix, bench_codewords);
        benchmark::DoNotOptimize(bench_matrix);
    }
}
BENCHMARK(BM_BuildMatrixGivenMask_V40);

// The mask choice alone at version 40: the eight candidates' scores over the
// placed matrix, the difference between the two builds above.
void BM_ScoreMasks_V40(benchmark::State& state) {
    set_up_version_40(QR_LEVEL_M);
    for (uint8_t& byte : bench_matrix) byte = 0;
    qr_set_function_patterns(bench_matrix);
    qr_place_codewords(bench_matrix, bench_codewords);
    int32_t scores[8];
    for (auto _ : state) {
        qr_score_masks(bench_matrix, scores);
        benchmark::DoNotOptimize(scores);
    }
}
BENCHMARK(BM_ScoreMasks_V40);

// One penalty score of a masked version 40 matrix, packed from its cells.
void BM_Penalty_V40(benchmark::State& state) {
    set_up_version_40(QR_LEVEL_M);
    qr_mask = -1;
    // The finished 0/1 matrix scores like the masked one: a 1 is dark.
    qr_build_matrix(bench_matrix, bench_codewords);
    for (auto _ : state) {
        const int score = qr_penalty(bench_matrix);
        benchmark::DoNotOptimize(score);
    }
}
BENCHMARK(BM_Penalty_V40);

}  // namespace
