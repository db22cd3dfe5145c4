#include "cli_batch.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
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

// The outputs made but not yet appended that the threads may go on past.
constexpr std::size_t pending_bytes = std::size_t{16} << 20;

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

// Where the lines' outputs are appended in line order: memory while they
// are small, an unnamed temporary file in TMPDIR (or /tmp) once they pass
// spill_bytes, so that memory holds only the lines not yet appended however
// large the batch's output. The file has no name, or loses it at once, so
// that it goes with the process whatever ends it.
class Spool {
public:
    Spool() = default;
    ~Spool() {
        if (fd_ >= 0) ::close(fd_);
    }
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    // False, with the reason kept for failure(), when the file cannot be
    // made or takes no more. Bytes for the file are gathered into large
    // writes; finish() writes the rest.
    bool append(std::string_view bytes) {
        if (fd_ < 0 && held_.size() + bytes.size() <= spill_bytes) {
            held_.append(bytes);
        } else {
            if (fd_ < 0 && !spill()) return false;
            if (held_.size() + bytes.size() > buffer_bytes && !finish()) return false;
            if (bytes.size() >= buffer_bytes) {
                if (!write(bytes)) return false;
            } else {
                held_.append(bytes);
            }
        }
        size_ += bytes.size();
        return true;
    }
    bool finish() {
        if (fd_ < 0) return true;
        const bool written = write(held_);
        held_.clear();
        return written;
    }
    std::size_t size() const { return size_; }

    // Bytes [offset, offset + length) of what was appended and finished;
    // throws Failure.
    std::string read(std::size_t offset, std::size_t length) const {
        if (fd_ < 0) return held_.substr(offset, length);
        std::string bytes(length, '\0');
        std::size_t done = 0;
        while (done < length) {
            const ssize_t got = ::pread(fd_, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) throw failure_for(std::strerror(got < 0 ? errno : EIO));
            done += static_cast<std::size_t>(got);
        }
        return bytes;
    }

    // `use` is given all that was appended and finished as one piece (from
    // the file, mapped rather than copied into memory); throws Failure.
    void use_whole(const std::function<void(std::string_view)>& use) const {
        if (fd_ < 0 || size_ == 0) return use(held_);
        void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (mapped == MAP_FAILED) throw failure_for(std::strerror(errno));
        struct Unmap {
            void* at;
            std::size_t size;
            ~Unmap() { ::munmap(at, size); }
        } unmap{mapped, size_};
        use(std::string_view(static_cast<const char*>(mapped), size_));
    }

    // All that was appended and finished, given to `sink` a block at a
    // time; throws Failure.
    void use_in_blocks(const std::function<void(std::string_view)>& sink) const {
        if (fd_ < 0) {
            if (!held_.empty()) sink(held_);
            return;
        }
        for (std::size_t at = 0; at < size_; at += buffer_bytes) sink(read(at, std::min(buffer_bytes, size_ - at)));
    }

    // Why the last append failed, as the run's failure.
    Failure failure() const { return failure_for(error_); }

private:
    static constexpr std::size_t spill_bytes = std::size_t{16} << 20;
    static constexpr std::size_t buffer_bytes = std::size_t{1} << 20;

    // The file is made and takes what memory held.
    bool spill() {
        const char* tmpdir = std::getenv("TMPDIR");
        const std::string dir = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
        fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            std::string path = dir + "/.gridlet-batch-XXXXXX";
            fd_ = ::mkostemp(path.data(), O_CLOEXEC);
            if (fd_ >= 0) ::unlink(path.c_str());
        }
        if (fd_ < 0) {
            error_ = std::strerror(errno);
            where_ = " in '" + dir + "'";
            return false;
        }
        const bool written = write(held_);
        std::string().swap(held_);
        return written;
    }

    bool write(std::string_view bytes) {
        const std::string problem = write_all(fd_, bytes);
        if (!problem.empty()) error_ = problem;
        return problem.empty();
    }

    Failure failure_for(const std::string& reason) const {
        const bool too_large = reason == std::strerror(EFBIG);
        return Failure{exit_bad_usage, "cannot keep the batch's output in a temporary file" + where_ + ": " + reason +
                                           (too_large ? "; the output is larger than the file size limit (ulimit -f)"
                                                      : "; set TMPDIR to a writable folder with room")};
    }

    int fd_ = -1;           // the file, once memory held spill_bytes
    std::size_t size_ = 0;  // appended, written or not
    std::string held_;      // all that was appended, until the file is made; then what is not yet written to it
    std::string error_;
    std::string where_;  // " in 'FOLDER'" when the file could not be made
};

// The lines' outputs, made on `jobs` threads and appended to `spool` in line
// order (a text layout's with an empty line between them); the failure of
// the first line that fails, if one does. Every line before the first
// failing one is made, so that which failure is reported does not depend
// on the threads. A thread waits while a line is more than `window` lines
// past the first line not yet appended, or the outputs made but not
// appended hold more than pending_bytes (room_for), so that they stay few.
struct Outputs {
    std::vector<std::size_t> offsets;  // where each appended line's output begins in the spool
    std::string notes;                 // what the lines say on standard error, in line order
    std::optional<std::size_t> failed_line;  // index
    std::optional<Failure> failure;
    std::string failed_notes;  // what the failing line said before it failed
};

class BatchRun {
public:
    BatchRun(const BatchRequest& request, const std::vector<std::string_view>& lines, int jobs, Spool& spool)
        : request_(request),
          lines_(lines),
          jobs_(jobs),
          spool_(spool),
          separated_(!request.layout->one_per_file),
          window_(std::max<std::size_t>(4096, chunk_lines * static_cast<std::size_t>(jobs) * 4)),
          slots_(window_),
          first_failed_(lines.size()) {}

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

    // Whether the batch stopped because the spool took no more.
    bool spool_failed() const { return spool_failed_; }

private:
    struct Slot {
        bool ready = false;
        std::string output;
        std::string notes;
    };

    void work() {
        for (;;) {
            const std::size_t begin = next_.fetch_add(chunk_lines);
            if (begin >= lines_.size() || begin > first_failed_.load()) break;
            const std::size_t end = std::min(lines_.size(), begin + chunk_lines);
            bool failed = false;
            for (std::size_t index = begin; index < end; ++index) {
                if (!wait_for_room(index) || !make(index)) {
                    failed = true;
                    break;
                }
                done_.fetch_add(1, std::memory_order_relaxed);
            }
            if (failed) break;
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        if (--running_ == 0) finished_.notify_all();
    }

    // Line `index` is made when its slot is free (it is fewer than window_
    // lines past the first line not yet appended) and the outputs made but
    // not yet appended hold at most pending_bytes, so that large outputs stay
    // few in memory however many threads make them. The next line in order
    // is always made, so the batch goes on. False, at once or after the
    // wait, when a line before it failed.
    bool room_for(std::size_t index) const {
        const std::size_t next = appended_.load();
        return index == next || (index < next + window_ && pending_bytes_.load() <= pending_bytes);
    }
    bool wait_for_room(std::size_t index) {
        if (!room_for(index)) {
            std::unique_lock<std::mutex> lock(mutex_);
            room_.wait(lock, [&] { return room_for(index) || index > first_failed_.load(); });
        }
        return index <= first_failed_.load();
    }

    // Line `index`'s output into its slot, and every line that is then next
    // in order into the spool; false when the line failed.
    bool make(std::size_t index) {
        const std::string number = std::to_string(index + 1);
        std::optional<Failure> failure;
        std::string notes;
        std::string output;
        try {
            if (lines_[index].empty())
                throw Failure{exit_bad_usage, "the line is empty; there is nothing to encode"};
            output = request_.output_of(lines_[index], index + 1, request_.name + "_" + number, notes);
        } catch (const Failure& caught) {
            failure = caught;
        } catch (const std::exception& caught) {
            failure = Failure{exit_bad_usage, caught.what()};
        } catch (...) {
            failure = Failure{exit_bad_usage, "an unknown failure"};
        }
        std::unique_lock<std::mutex> lock(mutex_);
        if (failure) {
            failure->message = "line " + number + ": " + failure->message;
            fail_at(index, std::move(*failure), std::move(notes));
            return false;
        }
        Slot& slot = slots_[index % window_];
        slot.ready = true;
        pending_bytes_ += output.size();
        slot.output = std::move(output);
        slot.notes = std::move(notes);
        append_ready(lock);
        return true;
    }

    // Under the lock: the first failure found is kept, and threads past it
    // stop.
    void fail_at(std::size_t index, Failure failure, std::string notes) {
        if (!result_.failed_line || index < *result_.failed_line) {
            result_.failed_line = index;
            result_.failure = std::move(failure);
            result_.failed_notes = std::move(notes);
            first_failed_.store(index);
            room_.notify_all();
        }
    }

    // Under `lock`: the lines that are next in order go to the spool. One
    // thread at a time appends, outside the lock, so that the others go on
    // making lines meanwhile; it takes what became ready while it wrote too.
    void append_ready(std::unique_lock<std::mutex>& lock) {
        if (appending_) return;
        appending_ = true;
        std::vector<Slot> taken;
        for (;;) {
            const std::size_t first = appended_;
            while (appended_ < lines_.size() && appended_ < first_failed_.load()) {
                Slot& slot = slots_[appended_ % window_];
                if (!slot.ready) break;
                taken.push_back(std::move(slot));
                slot = Slot{};
                ++appended_;
            }
            if (taken.empty()) break;
            room_.notify_all();
            lock.unlock();
            std::vector<std::size_t> offsets;
            std::string notes;
            std::size_t taken_bytes = 0;
            for (const Slot& slot : taken) taken_bytes += slot.output.size();
            std::optional<std::size_t> stopped;  // the line whose output found no room
            for (std::size_t i = 0; i < taken.size(); ++i) {
                const std::size_t line = first + i;
                const bool separated = !separated_ || line == 0 || spool_.append("\n");
                offsets.push_back(spool_.size());
                if (!separated || !spool_.append(taken[i].output)) {
                    stopped = line;
                    break;
                }
                notes += taken[i].notes;
            }
            taken.clear();
            lock.lock();
            pending_bytes_ -= taken_bytes;
            room_.notify_all();
            result_.offsets.insert(result_.offsets.end(), offsets.begin(), offsets.end());
            result_.notes += notes;
            if (stopped) {
                // No room for the output: the batch stops as at a failing line.
                spool_failed_ = true;
                fail_at(*stopped, Failure{exit_bad_usage, ""}, {});
                break;
            }
        }
        appending_ = false;
    }

    const BatchRequest& request_;
    const std::vector<std::string_view>& lines_;
    const int jobs_;
    Spool& spool_;
    const bool separated_;
    const std::size_t window_;
    std::vector<Slot> slots_;  // line i's output waits in slot i % window_ until appended
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> first_failed_;  // index of the first line known to fail; the count for none
    std::mutex mutex_;
    std::condition_variable finished_;
    std::condition_variable room_;
    int running_ = 0;
    std::atomic<std::size_t> appended_{0};       // lines taken for the spool
    std::atomic<std::size_t> pending_bytes_{0};  // of the outputs made, not yet in the spool
    bool appending_ = false;    // a thread is appending to the spool
    bool spool_failed_ = false;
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
    } else if (request.output && request.output->find("%d") != std::string::npos) {
        // A file a line was meant, which this layout does not write.
        throw usage_error(std::string("-t ") + layout.name + " writes the whole batch into one output, so -o '" +
                          *request.output + "' would be one file with '%d' in its name; give -o a plain file name");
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
    Spool spool;
    BatchRun batch(request, lines, jobs, spool);
    Outputs made = batch.run(progress);
    progress.clear();
    if (batch.spool_failed() || (!made.failure && !spool.finish())) throw spool.failure();
    if (made.failure) {
        write_standard_error(streams, made.failed_notes);
        throw *made.failure;
    }
    write_standard_error(streams, made.notes);

    if (to_files) {
        made.offsets.push_back(spool.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string path = file_for_line(*request.output, i + 1);
            const std::string error =
                write_file_whole(path, spool.read(made.offsets[i], made.offsets[i + 1] - made.offsets[i]));
            progress.update("writing", i + 1);
            if (!error.empty()) {
                progress.clear();
                throw Failure{exit_bad_usage, "cannot write '" + path + "': " + error + " (" + std::to_string(i) +
                                                  " of " + std::to_string(lines.size()) + " files written)"};
            }
        }
        progress.clear();
        return exit_ok;
    }
    // Standard output takes the output a block at a time; a file is written
    // whole, so that it holds its old content or all of the new.
    if (!request.output || *request.output == "-")
        spool.use_in_blocks([&](std::string_view block) { request.write(block); });
    else
        spool.use_whole(request.write);
    return exit_ok;
}

}  // namespace gridlet::cli
