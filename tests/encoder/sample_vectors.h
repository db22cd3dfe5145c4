// The sample symbol vectors (tests/data/symbols-sample.tsv), read once for
// the tests that encode them: one row a case, level, requested version,
// input, width and bitmap, the hex fields as bytes.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "encoder_test_helpers.h"
#include "qr_encode.h"

namespace encoder_test {

struct Sample {
    int line, level, version, width;
    // The input's bytes and a 0 after them, so that an empty input is a valid
    // empty text; its length is size() - 1, passed explicitly since 00 bytes
    // occur.
    std::vector<uint8_t> input;
    // The listed bitmap, padded with 0 to QR_BITMAP_BYTES (longer only when
    // the file lists too many bytes).
    std::vector<uint8_t> bitmap;
};

inline std::string sample_vectors_path() {
    return std::string(GRIDLET_VECTORS_DIR) + "/symbols-sample.tsv";
}

// Every row of the file, in order; none when it cannot be read.
inline std::vector<Sample> read_samples() {
    std::ifstream file(sample_vectors_path());
    std::vector<Sample> samples;
    std::string line;
    int line_number = 0;
    while (std::getline(file, line)) {
        line_number++;
        if (line.empty()) {
            continue;
        }
        std::istringstream fields(line);
        std::string level, version, input, width, bitmap;
        std::getline(fields, level, '\t');
        std::getline(fields, version, '\t');
        std::getline(fields, input, '\t');
        std::getline(fields, width, '\t');
        std::getline(fields, bitmap, '\t');
        Sample sample{line_number, std::stoi(level), std::stoi(version), std::stoi(width),
                      hex_bytes(input), hex_bytes(bitmap)};
        if (sample.bitmap.size() < QR_BITMAP_BYTES) {
            sample.bitmap.resize(QR_BITMAP_BYTES, 0);
        }
        sample.input.push_back(0);
        samples.push_back(sample);
    }
    return samples;
}

}  // namespace encoder_test
