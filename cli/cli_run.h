// gridlet-cli's whole run as a function, so that it can be driven in-process
// (by tests or a fuzzer) as well as from main. One run leaves nothing behind
// that changes the next: option parsing starts afresh every time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gridlet::cli {

// Where one run reads and writes. By default the process's standard
// streams; each can be replaced by bytes in memory, which then also count
// as no terminal.
struct CliStreams {
    int input_fd = 0;
    std::optional<std::string_view> input_bytes;  // standard input, when set
    int output_fd = 1;
    std::string* output_bytes = nullptr;  // standard output is appended here, when set
    int error_fd = 2;
    std::string* error_bytes = nullptr;   // standard error is appended here, when set
};

// Runs gridlet-cli on `args` (the words after the program's name) and
// returns its exit status: 0 success, 1 the data fits no symbol, 2 bad
// usage or input, 3 --check found that the output does not read back.
int run_cli(const std::vector<std::string>& args, const CliStreams& streams = {});

// Appends `text` to the run's standard error. A failure to write there is
// not reported: nothing is left to tell it on, and every run that writes
// there fails already.
void write_standard_error(const CliStreams& streams, std::string_view text);

}  // namespace gridlet::cli
