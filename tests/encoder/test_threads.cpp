// The encoder on many threads at once and on a thread with a small stack.
// Every thread has its own encoder state and working buffers, so encodings
// on different threads must neither disturb one another nor need more stack
// than the header states.
#include <gtest/gtest.h>

#include <link.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "encoder_test_helpers.h"
#include "qr_encode.h"
#include "sample_vectors.h"

namespace {

using encoder_test::hex_text;
using encoder_test::read_samples;
using encoder_test::Sample;

// Encodes `sample` and returns what differs from its vector, or "".
std::string encode_and_compare(const Sample &sample) {
    uint8_t bitmap[QR_BITMAP_BYTES];
    const int length = (int)sample.input.size() - 1;
    const int width = qr_encode(sample.level, sample.version, (const char *)sample.input.data(),
                                length, bitmap);
    if (width != sample.width) {
        return "line " + std::to_string(sample.line) + ": width " + std::to_string(width);
    }
    if (hex_text(bitmap, QR_BITMAP_BYTES) != hex_text(sample.bitmap.data(), QR_BITMAP_BYTES)) {
        return "line " + std::to_string(sample.line) + ": bitmap differs";
    }
    return "";
}

TEST(Threads, EightThreadsEncodeTheSampleVectorsAtOnce) {
    // Regression: the encoder's state and buffers were shared by all
    // threads, so concurrent encodings overwrote each other's symbols.
    const std::vector<Sample> samples = read_samples();
    ASSERT_EQ(samples.size(), 300u) << "cannot read the sample vectors";
    const int threads = 8;
    const int rounds = 4;
    std::atomic<int> ready{0};
    std::vector<std::vector<std::string>> failures(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++) {
        workers.emplace_back([&, t] {
            ready++;
            while (ready < threads) {
                std::this_thread::yield();  // start together
            }
            // Each thread walks the vectors from its own offset, so that
            // different symbols are in progress at the same moment.
            for (int round = 0; round < rounds; round++) {
                for (size_t i = 0; i < samples.size(); i++) {
                    const Sample &sample = samples[(i + 37 * t) % samples.size()];
                    std::string failure = encode_and_compare(sample);
                    if (!failure.empty()) {
                        failures[t].push_back(failure);
                    }
                }
            }
        });
    }
    for (std::thread &worker : workers) {
        worker.join();
    }
    for (int t = 0; t < threads; t++) {
        EXPECT_TRUE(failures[t].empty()) << "thread " << t << ": " << failures[t].size()
                                         << " failures, first " << failures[t].front();
    }
}

// The worst cases for the stack and the buffers: texts of many runs and
// the longest texts of each mode, at the capacity of version 40.
std::vector<std::string> worst_case_texts() {
    std::string a1, upper_digit, kanji, bytes;
    for (int i = 0; i < 1476; i++) a1 += "a1";          // 2952 bytes, 2952 runs
    for (int i = 0; i < 2148; i++) upper_digit += "A1"; // 4296 alphanumerics, 4296 runs
    for (int i = 0; i < 1817; i++) kanji += "\x93\x5F"; // 1817 Kanji characters
    for (int i = 0; i < 2953; i++) bytes += (char)(0xA0 + i % 64);
    return {a1, upper_digit, kanji, bytes, std::string(7089, '7')};
}

// The static thread-local storage of every loaded object: glibc takes it
// from the top of each new thread's stack allocation, before the first frame.
int static_tls_bytes() {
    int total = 0;
    dl_iterate_phdr(
        [](struct dl_phdr_info *info, size_t, void *data) {
            for (int i = 0; i < info->dlpi_phnum; i++) {
                const ElfW(Phdr) &header = info->dlpi_phdr[i];
                if (header.p_type == PT_TLS) {
                    size_t align = header.p_align ? header.p_align : 1;
                    *(int *)data += (int)((header.p_memsz + align - 1) / align * align);
                }
            }
            return 0;
        },
        &total);
    return total;
}

struct StackRun {
    std::vector<std::string> texts;
    std::vector<std::vector<uint8_t>> bitmaps;
    std::vector<int> widths;
    long room = 0;  // bytes of stack below the thread's first frame
};

void *encode_worst_cases(void *argument) {
    StackRun *run = (StackRun *)argument;
    pthread_attr_t attributes;
    void *low = nullptr;
    size_t size = 0;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
    char here;
    run->room = (long)(&here - (char *)low);
    for (const std::string &text : run->texts) {
        for (int level = QR_LEVEL_L; level <= QR_LEVEL_H; level++) {
            std::vector<uint8_t> bitmap(QR_BITMAP_BYTES);
            run->widths.push_back(qr_encode(level, 0, text.data(), (int)text.size(), bitmap.data()));
            run->bitmaps.push_back(bitmap);
            // The same text cut to what version 40 holds at this level.
            int fits = 0, too_long = (int)text.size() + 1;
            while (too_long - fits > 1) {
                const int middle = (fits + too_long) / 2;
                (qr_measure(level, 40, text.data(), middle, 0, QR_ECI_NONE) > 0 ? fits : too_long) =
                    middle;
            }
            run->widths.push_back(qr_encode(level, 40, text.data(), fits, bitmap.data()));
            run->bitmaps.push_back(bitmap);
            run->widths.push_back(qr_encode_smallest(level, 0, text.data(), fits, 0, QR_ECI_NONE,
                                                     bitmap.data()));
            run->bitmaps.push_back(bitmap);
        }
    }
    return nullptr;
}

TEST(Threads, WorstCasesRunOnAThreadWithSixtyFourKilobytesOfStack) {
    // Regression: one call took about 110 KB of stack, so threads with
    // 64 KB stacks crashed. The thread gets 64 KB for its frames (and a
    // guard page below them, which ends the test on an overflow), on top of
    // the thread-local storage that glibc places in the same allocation.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Instrumented frames are larger: the figure holds for the plain build.
    const int stack_bytes = 4 * 64 * 1024;
    const bool exact = false;
#else
    const int stack_bytes = 64 * 1024;
    const bool exact = true;
#endif
    const long page = sysconf(_SC_PAGESIZE);
    const long for_tls = (static_tls_bytes() + 4096 + page - 1) / page * page;

    StackRun small, main_thread;
    small.texts = main_thread.texts = worst_case_texts();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stack_bytes + for_tls), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, encode_worst_cases, &small), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    // The frames had 64 KB and not much more.
    EXPECT_GE(small.room, stack_bytes - 1024);
    if (exact) {
        EXPECT_LE(small.room, stack_bytes + 2 * page);
    }

    encode_worst_cases(&main_thread);
    ASSERT_EQ(small.widths.size(), main_thread.widths.size());
    int symbols = 0;
    for (size_t i = 0; i < small.widths.size(); i++) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        EXPECT_EQ(small.widths[i], main_thread.widths[i]);
        EXPECT_EQ(small.bitmaps[i], main_thread.bitmaps[i]);
        symbols += small.widths[i] == 177;
    }
    // Every text makes a version 40 symbol at every level, cut to fit.
    EXPECT_GE(symbols, 40);
}

}  // namespace
