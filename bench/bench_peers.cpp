// Our encoder beside the peer encoders a user could pick instead: each turns
// the same bytes into the final module matrix, choosing version and mask by
// itself. Every encoder's symbol is checked once before it is timed; the
// repetitions run interleaved in random order, so a slow spell of the machine
// falls on all encoders alike; one table closes the run.
//
//   gridlet-peer-bench [benchmark flags]     the timed run and the table
//   gridlet-peer-bench --list                 every workload and encoder name
//   gridlet-peer-bench --check                the check alone: each encoder's
//                                             version and mask per workload
//   gridlet-peer-bench --encode-only WORKLOAD ENCODER N
//                                             N encodings and nothing else, for
//                                             counting instructions per symbol
#include <benchmark/benchmark.h>

#include <qrcodegen/qrcodegen.h>
#include <qrcodegen/qrcodegen.hpp>
#include <qrencode.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "qr_encode.h"
#include "workloads.h"

#ifndef GRIDLET_BENCH_COMPILER
#define GRIDLET_BENCH_COMPILER "unknown compiler"
#endif
#ifndef GRIDLET_BENCH_FLAGS
#define GRIDLET_BENCH_FLAGS "unknown flags"
#endif
#ifndef GRIDLET_BENCH_PEER_VERSIONS
#define GRIDLET_BENCH_PEER_VERSIONS ""
#endif

namespace {

using bench::Workload;

// One finished symbol as one byte per module (1 = dark), row by row.
struct Symbol {
    int width = 0;
    std::vector<uint8_t> modules;
    int at(int x, int y) const { return modules[static_cast<size_t>(y) * width + x]; }
};

// A workload's bytes in each form an encoder takes them: the raw bytes, and
// the same text as wide characters for zxing-cpp's writer (decoded from
// Shift JIS for the Kanji workload, one character per byte otherwise).
struct Input {
    const Workload* workload;
    std::wstring wide;
};

std::wstring shift_jis_to_wide(const std::string& bytes) {
    iconv_t converter = iconv_open("WCHAR_T", "SHIFT_JIS");
    if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv: no Shift JIS");
    std::vector<wchar_t> out(bytes.size() + 1);
    char* in_pointer = const_cast<char*>(bytes.data());
    size_t in_left = bytes.size();
    char* out_pointer = reinterpret_cast<char*>(out.data());
    size_t out_left = out.size() * sizeof(wchar_t);
    const size_t result = iconv(converter, &in_pointer, &in_left, &out_pointer, &out_left);
    iconv_close(converter);
    if (result == static_cast<size_t>(-1) || in_left != 0) throw std::runtime_error("iconv failed");
    return std::wstring(out.data(), (out.size() * sizeof(wchar_t) - out_left) / sizeof(wchar_t));
}

Input prepare(const Workload& workload) {
    Input input{&workload, {}};
    if (workload.kanji) {
        input.wide = shift_jis_to_wide(workload.text);
    } else {
        for (unsigned char c : workload.text) input.wide += static_cast<wchar_t>(c);
    }
    return input;
}

// The 13-bit Kanji-mode values of a Shift JIS text, for the encoders that take
// a Kanji segment as bits: the caller's share of Kanji mode, so it is timed.
template <typename PutBits>
void kanji_values(const std::string& text, PutBits put) {
    for (size_t k = 0; k + 1 < text.size(); k += 2) {
        const int code = static_cast<unsigned char>(text[k]) * 256 + static_cast<unsigned char>(text[k + 1]);
        const int difference = code <= 0x9FFC ? code - 0x8140 : code - 0xC140;
        put((difference >> 8) * 0xC0 + (difference & 0xFF));
    }
}

// Each encoder: one encoding of `input`, true when a symbol came out; with
// `out` it also copies the symbol there (outside the timed loop only).

bool encode_gridlet(const Input& input, Symbol* out) {
    unsigned char bitmap[QR_BITMAP_BYTES];
    const Workload& w = *input.workload;
    const int width = qr_encode(w.level, 0, w.text.data(), static_cast<int>(w.text.size()), bitmap);
    benchmark::DoNotOptimize(bitmap);
    if (width < 0) return false;
    if (out) {
        out->width = width;
        out->modules.resize(static_cast<size_t>(width) * width);
        for (int n = 0; n < width * width; ++n) out->modules[n] = (bitmap[n / 8] >> (7 - n % 8)) & 1;
    }
    return true;
}

bool encode_libqrencode(const Input& input, Symbol* out) {
    static const QRecLevel levels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    const Workload& w = *input.workload;
    QRcode* code = QRcode_encodeString(w.text.c_str(), 0, levels[w.level],
                                       w.kanji ? QR_MODE_KANJI : QR_MODE_8, 1);
    if (!code) return false;
    benchmark::DoNotOptimize(code->data);
    if (out) {
        out->width = code->width;
        out->modules.resize(static_cast<size_t>(code->width) * code->width);
        for (size_t n = 0; n < out->modules.size(); ++n) out->modules[n] = code->data[n] & 1;
        if (code->version != (code->width - 17) / 4) out->width = -1;  // the API and the matrix disagree
    }
    QRcode_free(code);
    return true;
}

bool encode_qrcodegen_c(const Input& input, Symbol* out) {
    static const qrcodegen_Ecc levels[] = {qrcodegen_Ecc_LOW, qrcodegen_Ecc_MEDIUM, qrcodegen_Ecc_QUARTILE,
                                           qrcodegen_Ecc_HIGH};
    const Workload& w = *input.workload;
    uint8_t qrcode[qrcodegen_BUFFER_LEN_MAX];
    uint8_t temp[qrcodegen_BUFFER_LEN_MAX];
    bool ok;
    if (w.kanji) {
        // Only the bytes the segment fills are cleared, so the wrapper adds
        // no work of its own beyond the conversion.
        uint8_t bits[qrcodegen_BUFFER_LEN_MAX];
        std::memset(bits, 0, (w.text.size() / 2 * 13 + 7) / 8);
        int bit_length = 0;
        kanji_values(w.text, [&](int value) {
            for (int i = 12; i >= 0; --i, ++bit_length) bits[bit_length >> 3] |= ((value >> i) & 1) << (7 - (bit_length & 7));
        });
        qrcodegen_Segment segment{qrcodegen_Mode_KANJI, static_cast<int>(w.text.size() / 2), bits, bit_length};
        ok = qrcodegen_encodeSegmentsAdvanced(&segment, 1, levels[w.level], qrcodegen_VERSION_MIN, qrcodegen_VERSION_MAX,
                                              qrcodegen_Mask_AUTO, false, temp, qrcode);
    } else {
        ok = qrcodegen_encodeText(w.text.c_str(), temp, qrcode, levels[w.level], qrcodegen_VERSION_MIN,
                                  qrcodegen_VERSION_MAX, qrcodegen_Mask_AUTO, false);
    }
    benchmark::DoNotOptimize(qrcode);
    if (!ok) return false;
    if (out) {
        out->width = qrcodegen_getSize(qrcode);
        out->modules.resize(static_cast<size_t>(out->width) * out->width);
        for (int y = 0; y < out->width; ++y)
            for (int x = 0; x < out->width; ++x) out->modules[y * out->width + x] = qrcodegen_getModule(qrcode, x, y);
    }
    return true;
}

bool encode_qrcodegen_cpp(const Input& input, Symbol* out) {
    using qrcodegen::QrCode;
    using qrcodegen::QrSegment;
    static const QrCode::Ecc levels[] = {QrCode::Ecc::LOW, QrCode::Ecc::MEDIUM, QrCode::Ecc::QUARTILE,
                                         QrCode::Ecc::HIGH};
    const Workload& w = *input.workload;
    try {
        std::vector<QrSegment> segments;
        if (w.kanji) {
            std::vector<bool> bits;
            kanji_values(w.text, [&](int value) {
                for (int i = 12; i >= 0; --i) bits.push_back(((value >> i) & 1) != 0);
            });
            segments.emplace_back(QrSegment::Mode::KANJI, static_cast<int>(w.text.size() / 2), std::move(bits));
        } else {
            segments = QrSegment::makeSegments(w.text.c_str());
        }
        const QrCode code = QrCode::encodeSegments(segments, levels[w.level], QrCode::MIN_VERSION,
                                                   QrCode::MAX_VERSION, -1, false);
        benchmark::DoNotOptimize(&code);
        if (out) {
            out->width = code.getSize();
            out->modules.resize(static_cast<size_t>(out->width) * out->width);
            for (int y = 0; y < out->width; ++y)
                for (int x = 0; x < out->width; ++x) out->modules[y * out->width + x] = code.getModule(x, y);
            if (code.getVersion() != (out->width - 17) / 4) out->width = -1;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// zxing-cpp's writer takes the level as 0 to 8 (in steps of two from L);
// margin 0 and a requested size of 0 give one pixel per module, no border.
bool encode_zxing(const Input& input, Symbol* out) {
    const Workload& w = *input.workload;
    try {
        ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
        writer.setEccLevel(2 * w.level + 1).setMargin(0);
        if (w.kanji) writer.setEncoding(ZXing::CharacterSet::Shift_JIS);
        const ZXing::BitMatrix matrix = writer.encode(input.wide, 0, 0);
        benchmark::DoNotOptimize(&matrix);
        if (out) {
            if (matrix.width() != matrix.height()) return false;
            out->width = matrix.width();
            out->modules.resize(static_cast<size_t>(out->width) * out->width);
            for (int y = 0; y < out->width; ++y)
                for (int x = 0; x < out->width; ++x) out->modules[y * out->width + x] = matrix.get(x, y);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

struct Encoder {
    const char* name;
    bool (*encode)(const Input&, Symbol*);
};

// libqrencode first: the others are compared with it.
const std::vector<Encoder> kEncoders = {
    {"libqrencode", encode_libqrencode},
    {"gridlet", encode_gridlet},
    {"qrcodegen-c", encode_qrcodegen_c},
    {"qrcodegen-cpp", encode_qrcodegen_cpp},
    {"zxing-cpp", encode_zxing},
};

// What the symbol itself says: the level and mask from its format
// information, and a fault when it is not a well-formed QR Code symbol
// (a square of a QR Code width, both copies of the format information one of the 32
// valid codewords and equal, timing patterns alternating).
struct Reading {
    int version = -1;
    int level = -1;
    int mask = -1;
    const char* fault = nullptr;
};

int format_codeword(int level, int mask) {
    static const int level_bits[] = {1, 0, 3, 2};  // L M Q H
    const int data = (level_bits[level] << 3) | mask;
    int remainder = data << 10;
    for (int bit = 14; bit >= 10; --bit)
        if (remainder & (1 << bit)) remainder ^= 0x537 << (bit - 10);
    return ((data << 10) | remainder) ^ 0x5412;
}

Reading read_symbol(const Symbol& symbol) {
    Reading reading;
    const int w = symbol.width;
    if (w < 21 || w > QR_MAX_MODULES || (w - 17) % 4 != 0 ||
        symbol.modules.size() != static_cast<size_t>(w) * w) {
        reading.fault = "not a square matrix of a QR Code width";
        return reading;
    }
    reading.version = (w - 17) / 4;
    for (int k = 8; k < w - 8; ++k) {
        if (symbol.at(k, 6) != (k % 2 == 0) || symbol.at(6, k) != (k % 2 == 0)) {
            reading.fault = "timing patterns broken";
            return reading;
        }
    }
    // Bit 14 (most significant) first.
    int first = 0;
    int second = 0;
    for (int i = 14; i >= 0; --i) {
        int x, y;
        if (i <= 5) { x = 8; y = i; }
        else if (i == 6) { x = 8; y = 7; }
        else if (i == 7) { x = 8; y = 8; }
        else if (i == 8) { x = 7; y = 8; }
        else { x = 14 - i; y = 8; }
        first = (first << 1) | symbol.at(x, y);
        second = (second << 1) | (i < 8 ? symbol.at(w - 1 - i, 8) : symbol.at(8, w - 15 + i));
    }
    if (first != second) {
        reading.fault = "the two copies of the format information differ";
        return reading;
    }
    for (int level = 0; level < 4; ++level)
        for (int mask = 0; mask < 8; ++mask)
            if (format_codeword(level, mask) == first) {
                reading.level = level;
                reading.mask = mask;
            }
    if (reading.level < 0) reading.fault = "format information is no valid codeword";
    return reading;
}

// The first encoding of each pair, checked; the table shows what it read.
struct Check {
    Reading reading;
    bool encoded = false;
};

std::map<std::pair<size_t, size_t>, Check>& checks() {
    static std::map<std::pair<size_t, size_t>, Check> all;
    return all;
}

std::vector<Input>& inputs() {
    static std::vector<Input> all;
    return all;
}

Check check_pair(size_t w, size_t e) {
    const Input& input = inputs()[w];
    Check check;
    Symbol symbol;
    check.encoded = kEncoders[e].encode(input, &symbol);
    if (!check.encoded) {
        check.reading.fault = "the encoder refused the text";
        return check;
    }
    check.reading = read_symbol(symbol);
    if (!check.reading.fault && check.reading.level != input.workload->level)
        check.reading.fault = "another level than asked for";
    if (!check.reading.fault && e == 1 && check.reading.mask != qr_last_mask())
        check.reading.fault = "the matrix's mask is not qr_last_mask()";
    if (!check.reading.fault && e == 1 && check.reading.version != input.workload->version)
        check.reading.fault = "our encoder chose another version than the workload's";
    return check;
}

void BM_Peer(benchmark::State& state, size_t w, size_t e) {
    const Check& check = checks()[{w, e}];
    if (check.reading.fault) {
        state.SkipWithError(check.reading.fault);
        return;
    }
    const Input& input = inputs()[w];
    const auto encode = kEncoders[e].encode;
    for (auto _ : state) {
        bool ok = encode(input, nullptr);
        benchmark::DoNotOptimize(ok);
    }
}

// Collects every repetition; prints one dot per finished benchmark on
// standard error so a long run shows progress.
class Collector : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context& context) override {
        cpus_ = context.cpu_info.num_cpus;
        mhz_ = context.cpu_info.cycles_per_second / 1e6;
        return true;
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            if (run.error_occurred) {
                errors_[run.run_name.function_name] = run.error_message;
                continue;
            }
            times_[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
        }
        std::fputc('.', stderr);
        std::fflush(stderr);
    }
    std::vector<double> times(const std::string& name) const {
        const auto found = times_.find(name);
        return found == times_.end() ? std::vector<double>{} : found->second;
    }
    int cpus_ = 0;
    double mhz_ = 0;

private:
    std::map<std::string, std::vector<double>> times_;
    std::map<std::string, std::string> errors_;
};

std::string benchmark_name(size_t w, size_t e) {
    return std::string("peer/") + inputs()[w].workload->name + "/" + kEncoders[e].name;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The table; with `repetitions` 0 (the check alone) without the times.
void print_table(const Collector& collector, int repetitions) {
    const char level_names[] = "LMQH";
    const bool timed = repetitions > 0;
    std::printf("\nPeer benchmark: text to final module matrix, automatic version and mask.\n");
    std::printf("gridlet: %s %s; peers: Debian packages (%s).\n", GRIDLET_BENCH_COMPILER, GRIDLET_BENCH_FLAGS,
                GRIDLET_BENCH_PEER_VERSIONS);
    if (timed) {
        std::printf("Median CPU time of %d interleaved repetitions; %d CPUs at %.0f MHz.\n", repetitions,
                    collector.cpus_, collector.mhz_);
        std::printf("speed-up = libqrencode's median / this encoder's median; ");
    }
    std::printf("* = not the workload's version.\n\n");
    std::printf("%-11s %-5s %-6s %-14s %-8s %-5s", "workload", "level", "bytes", "encoder", "version", "mask");
    if (timed) std::printf(" %13s %9s", "median ns", "speed-up");
    std::printf("\n");
    for (size_t w = 0; w < inputs().size(); ++w) {
        const Workload& workload = *inputs()[w].workload;
        const double reference = median(collector.times(benchmark_name(w, 0)));
        for (size_t e = 0; e < kEncoders.size(); ++e) {
            const Check& check = checks()[{w, e}];
            const double ns = median(collector.times(benchmark_name(w, e)));
            char version[16] = "-";
            char mask[16] = "-";
            if (check.reading.version > 0)
                std::snprintf(version, sizeof version, "%d%s", check.reading.version,
                              check.reading.version != workload.version ? "*" : "");
            if (check.reading.mask >= 0) std::snprintf(mask, sizeof mask, "%d", check.reading.mask);
            std::printf("%-11s %-5c %-6zu %-14s %-8s %-5s", e == 0 ? workload.name : "", level_names[workload.level],
                        workload.text.size(), kEncoders[e].name, version, mask);
            if (timed && ns > 0 && reference > 0)
                std::printf(" %13.0f %8.2fx", ns, reference / ns);
            else if (timed && ns > 0)
                std::printf(" %13.0f %9s", ns, "-");
            else if (timed)
                std::printf(" %13s %9s", "-", "-");
            if (check.reading.fault) std::printf("  FAULT: %s", check.reading.fault);
            std::printf("\n");
        }
    }
}

int find_workload(const char* name) {
    for (size_t w = 0; w < inputs().size(); ++w)
        if (std::strcmp(inputs()[w].workload->name, name) == 0) return static_cast<int>(w);
    return -1;
}

int find_encoder(const char* name) {
    for (size_t e = 0; e < kEncoders.size(); ++e)
        if (std::strcmp(kEncoders[e].name, name) == 0) return static_cast<int>(e);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    for (const Workload& workload : bench::workloads()) inputs().push_back(prepare(workload));

    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Input& input : inputs())
            for (const Encoder& encoder : kEncoders) std::printf("%s %s\n", input.workload->name, encoder.name);
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "--encode-only") == 0) {
        const int w = find_workload(argv[2]);
        const int e = find_encoder(argv[3]);
        const long count = std::strtol(argv[4], nullptr, 10);
        if (w < 0 || e < 0 || count < 0) {
            std::fprintf(stderr, "gridlet-peer-bench: unknown workload or encoder, or a bad count\n");
            return 2;
        }
        for (long k = 0; k < count; ++k)
            if (!kEncoders[e].encode(inputs()[w], nullptr)) return 1;
        return 0;
    }

    int faults = 0;
    for (size_t w = 0; w < inputs().size(); ++w)
        for (size_t e = 0; e < kEncoders.size(); ++e) {
            const Check check = check_pair(w, e);
            checks()[{w, e}] = check;
            if (check.reading.fault) {
                ++faults;
                std::fprintf(stderr, "gridlet-peer-bench: %s on %s: %s\n", kEncoders[e].name,
                             inputs()[w].workload->name, check.reading.fault);
            }
            benchmark::RegisterBenchmark(benchmark_name(w, e).c_str(), BM_Peer, w, e)
                ->Unit(benchmark::kNanosecond);
        }
    if (argc == 2 && std::strcmp(argv[1], "--check") == 0) {
        Collector nothing_timed;
        print_table(nothing_timed, 0);
        return faults == 0 ? 0 : 1;
    }

    // Defaults first, so that flags given on the command line win.
    std::vector<char*> arguments = {argv[0]};
    std::string repetitions_flag = "--benchmark_repetitions=9";
    std::string interleave_flag = "--benchmark_enable_random_interleaving=true";
    std::string min_time_flag = "--benchmark_min_time=0.1";
    arguments.push_back(repetitions_flag.data());
    arguments.push_back(interleave_flag.data());
    arguments.push_back(min_time_flag.data());
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;

    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    std::fputc('\n', stderr);

    int repetitions = 9;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_repetitions=", 24) == 0) repetitions = std::atoi(argv[i] + 24);
    print_table(collector, repetitions);
    return faults == 0 ? 0 : 1;
}
