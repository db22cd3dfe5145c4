#include "cli_batch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "cli_failure.h"
#include "cli_files.h"

namespace gridlet::cli {
namespace {

// Lines a worker takes at a time: enough to keep the shared counter cold,
// few enough that the last chunks spread over the threads.
constexpr std::size_t chunk_lines = 16;

// The progress bar shows on a terminal for a batch of this many lines, or
// for any batch once it has run this long.
constexpr std::size_t progress_lines = 5000;
constexpr auto progress_delay = std::chrono::seconds(1);
constexpr auto progress_interval = std::chrono::milliseconds(100);

// The batch file or standard input, through the same bounded reader as a
// single text, cut off one byte past max_batch_bytes.
std::string read_batch(const BatchRequest& request, const CliStreams& streams) {
    const bool from_stdin = request.source == "-";
    const std::string what = from_stdin ? "standard input" : "'" + request.source + "'";
    ReadResult read;
    if (from_stdin && streams.input_bytes) {
        read.ok = true;
        read.truncated = streams.input_bytes->size() > max_batch_bytes;
        read.bytes.assign(streams.input_bytes->substr(0, max_batch_bytes));
    } else {
        read = from_stdin ? read_bounded(streams.input_fd, max_batch_bytes)
                          : read_file_bounded(request.source, max_batch_bytes);
    }
    if (!read.ok) throw Failure{exit_bad_usage, "cannot read " + what + ": " + read.error};
    if (read.truncated)
        throw Failure{exit_bad_usage, "the batch in " + what + " is larger than " +
                                          std::to_string(max_batch_bytes >> 20) + " MiB; split it into smaller batches"};
    return std::move(read.bytes);
}

// The progress bar on standard error, when that is a terminal: what is
// being done, the lines done as a bar and a count, each drawing over the
// last (and clearing what a longer one left). It shows for a large
// batch at once, for any other once it has run for a while, and is redrawn
// at most every progress_interval; clear() takes it away again.
class Progress {
public:
    Progress(const CliStreams& streams, std::size_t total)
        : streams_(streams),
          terminal_(streams.error_bytes == nullptr && ::isatty(streams.error_fd) == 1),
          total_(total),
          start_(std::chrono::steady_clock::now()) {}

    void update(const char* doing, std::size_t done) {
        if (!terminal_) return;
        const auto now = std::chrono::steady_clock::now();
        if (total_ < progress_lines && now - start_ < progress_delay) return;
        if (shown_ && now - drawn_ < progress_interval) return;
        constexpr std::size_t width = 30;
        const std::size_t filled = done * width / total_;
        write_standard_error(streams_, std::string("\r") + doing + " [" + std::string(filled, '#') +
                                  std::string(width - filled, '.') + "] " + std::to_string(done * 100 / total_) +
                                  "% " + std::to_string(done) + "/" + std::to_string(total_) + " lines\033[K");
        shown_ = true;
        drawn_ = now;
    }

    // The bar goes; the terminal line is clean again.
    void clear() {
        if (shown_) write_standard_error(streams_, "\r\033[K");
        shown_ = false;
    }

private:
    const CliStreams& streams_;
    const bool terminal_;
    const std::size_t total_;  // at least 1
    const std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point drawn_;
    bool shown_ = false;
};

int online_cpus() {
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(std::min<long>(count, 1024)) : 1;
}

// The lines' outputs, made on `jobs` threads; the failure of the first line
// that fails, if one does. Every line before the first failing one is
// made, so that which failure is reported does not depend on the threads.
struct Outputs {
    std::vector<std::string> outputs;
    std::vector<std::string> notes;  // what each line says on standard error
    std::optional<std::size_t> failed_line;  // index
    std::optional<Failure> failure;
};

class BatchRun {
public:
    BatchRun(const BatchRequest& request, const std::vector<std::string_view>& lines, int jobs)
        : request_(request), lines_(lines), jobs_(jobs), first_failed_(lines.size()) {
        result_.outputs.resize(lines.size());
        result_.notes.resize(lines.size());
    }

    Outputs run(Progress& progress) {
        std::vector<std::thread> threads;
        for (int i = 0; i < jobs_; ++i) {
            const std::lock_guard<std::mutex> lock(mutex_);
            try {
                threads.emplace_back([this] { work(); });
                ++running_;
            } catch (const std::system_error&) {
                break;  // as many threads as the system gives
            }
        }
        if (threads.empty()) {
            running_ = 1;
            work();
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            do {
                lock.unlock();
                progress.update("encoding", done_.load(std::memory_order_relaxed));
                lock.lock();
            } while (!finished_.wait_for(lock, progress_interval, [this] { return running_ == 0; }));
        }
        for (std::thread& thread : threads) thread.join();
        return std::move(result_);
    }

private:
    void work() {
        for (;;) {
            const std::size_t begin = next_.fetch_add(chunk_lines);
            if (begin >= lines_.size() || begin > first_failed_.load()) break;
            const std::size_t end = std::min(lines_.size(), begin + chunk_lines);
            for (std::size_t index = begin; index < end && index <= first_failed_.load(); ++index) {
                if (!make(index)) break;
                done_.fetch_add(1, std::memory_order_relaxed);
            }
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        if (--running_ == 0) finished_.notify_all();
    }

    // Line `index`'s output into its place; false when the line failed.
    bool make(std::size_t index) {
        const std::string number = std::to_string(index + 1);
        std::optional<Failure> failure;
        try {
            if (lines_[index].empty())
                throw Failure{exit_bad_usage, "the line is empty; there is nothing to encode"};
            result_.outputs[index] =
                request_.output_of(lines_[index], index + 1, request_.name + "_" + number, result_.notes[index]);
            return true;
        } catch (const Failure& caught) {
            failure = caught;
        } catch (const std::exception& caught) {
            failure = Failure{exit_bad_usage, caught.what()};
        } catch (...) {
            failure = Failure{exit_bad_usage, "an unknown failure"};
        }
        failure->message = "line " + number + ": " + failure->message;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!result_.failed_line || index < *result_.failed_line) {
            result_.failed_line = index;
            result_.failure = std::move(failure);
            first_failed_.store(index);
        }
        return false;
    }

    const BatchRequest& request_;
    const std::vector<std::string_view>& lines_;
    const int jobs_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> first_failed_;  // index of the first line known to fail; the count for none
    std::mutex mutex_;
    std::condition_variable finished_;
    int running_ = 0;
    Outputs result_;
};

}  // namespace

std::vector<std::string_view> batch_lines(std::string_view bytes, bool crlf, std::size_t most) {
    std::vector<std::string_view> lines;
    while (!bytes.empty() && lines.size() < most) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (crlf && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

std::string file_pattern_problem(std::string_view pattern) {
    int numbers = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        if (i + 1 == pattern.size()) return "a '%' ends it; write %% for a '%' of the name";
        const char directive = pattern[++i];
        if (directive == 'd')
            ++numbers;
        else if (directive != '%')
            return std::string("'%") + directive + "' is no directive of it; only %d (the line number) and %% (a '%')";
    }
    if (numbers != 1) return numbers == 0 ? "it has no %d for the line number" : "it has more than one %d";
    return {};
}

std::string file_for_line(std::string_view pattern, std::size_t line) {
    std::string path;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            path += pattern[++i] == 'd' ? std::to_string(line) : "%";
        } else {
            path += pattern[i];
        }
    }
    return path;
}

std::string batch_help_text() {
    std::vector<std::string> documents;
    for (const OutputLayout& layout : output_layouts())
        if (layout.one_per_file) documents.push_back(layout.name);
    std::string names;
    for (std::size_t i = 0; i < documents.size(); ++i)
        names += (i == 0 ? "" : i + 1 == documents.size() ? " and " : ", ") + documents[i];
    return "      --batch FILE      encode each line of FILE ('-' is standard input) as a\n"
           "                        symbol of its own (the line feed is not part of it),\n"
           "                        in the order of the lines: the text layouts write one\n"
           "                        output, the arrays named NAME_1, NAME_2 ... after\n"
           "                        --name; " + names + " write a file a line to -o, in\n"
           "                        which %d is the line number (-o 'out/qr_%d.png').\n"
           "                        An empty line or one that fits no symbol stops the\n"
           "                        batch, and nothing is written. At most " + std::to_string(max_batch_lines) + "\n"
           "                        lines and " + std::to_string(max_batch_bytes >> 20) + " MiB\n"
           "      --crlf            with --batch, a CR at the end of a line is dropped\n"
           "                        (otherwise it is part of the text)\n"
           "  -j, --jobs N          with --batch, encode on N threads (default: one per\n"
           "                        online CPU)\n";
}

int run_batch(const BatchRequest& request, const CliStreams& streams) {
    const OutputLayout& layout = *request.layout;
    const bool to_files = layout.one_per_file;
    if (to_files) {
        if (!request.output || *request.output == "-")
            throw usage_error(std::string("--batch with -t ") + layout.name +
                              " writes one file a line: give -o with %d for the line number, e.g. -o 'qr_%d." +
                              layout.name + "'");
        const std::string problem = file_pattern_problem(*request.output);
        if (!problem.empty())
            throw usage_error("-o '" + *request.output + "' cannot name a file a line: " + problem);
    }

    const std::string bytes = read_batch(request, streams);
    const std::vector<std::string_view> lines = batch_lines(bytes, request.crlf);
    if (lines.empty()) throw Failure{exit_bad_usage, "the batch is empty; there is nothing to encode"};
    if (lines.size() > max_batch_lines)
        throw Failure{exit_bad_usage, "the batch has more than " + std::to_string(max_batch_lines) +
                                          " lines; split it into smaller batches"};

    const int jobs = static_cast<int>(
        std::min<std::size_t>(lines.size(), static_cast<std::size_t>(request.jobs > 0 ? request.jobs : online_cpus())));
    Progress progress(streams, lines.size());
    BatchRun batch(request, lines, jobs);
    Outputs made = batch.run(progress);
    progress.clear();
    if (made.failure) {
        write_standard_error(streams, made.notes[*made.failed_line]);
        throw *made.failure;
    }
    std::string notes;
    for (const std::string& line_notes : made.notes) notes += line_notes;
    write_standard_error(streams, notes);

    if (to_files) {
        for (std::size_t i = 0; i < made.outputs.size(); ++i) {
            const std::string path = file_for_line(*request.output, i + 1);
            const std::string error = write_file_whole(path, made.outputs[i]);
            progress.update("writing", i + 1);
            if (!error.empty()) {
                progress.clear();
                throw Failure{exit_bad_usage, "cannot write '" + path + "': " + error + " (" + std::to_string(i) +
                                                  " of " + std::to_string(made.outputs.size()) + " files written)"};
            }
        }
        progress.clear();
        return exit_ok;
    }
    // One empty line between the symbols' outputs.
    std::size_t size = 0;
    for (const std::string& output : made.outputs) size += output.size() + 1;
    std::string whole;
    whole.reserve(size);
    for (std::string& output : made.outputs) {
        if (!whole.empty()) whole += '\n';
        whole += output;
        std::string().swap(output);
    }
    request.write(whole);
    return exit_ok;
}

}  // namespace gridlet::cli
