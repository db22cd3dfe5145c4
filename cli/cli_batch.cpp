#include "cli_batch.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "batch_index.h"
#include "cli_failure.h"
#include "cli_files.h"

namespace gridlet::cli {
namespace {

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

// Where the workers keep their pieces of output until the batch is done:
// memory while they are small, an unnamed temporary file in TMPDIR (or
// /tmp) once they pass spill_bytes, so that memory holds only the pieces in
// the making however large the batch's output. The file has no name, or
// loses it at once, so that it goes with the process whatever ends it.
// Pieces are kept from any thread, in whatever order they are done; each
// is read back by the place it was given, once every thread is done.
class Spool {
public:
    struct Piece {
        std::size_t offset = 0;
        std::size_t length = 0;
    };

    Spool() = default;
    ~Spool() {
        if (fd_ >= 0) ::close(fd_);
    }
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    // Where `bytes` are kept, or nullopt when the file cannot be made or
    // takes no more (failure() says why; every later keep fails too).
    std::optional<Piece> keep(std::string_view bytes) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!error_.empty()) return std::nullopt;
        const Piece piece{size_, bytes.size()};
        if (fd_ < 0 && size_ + bytes.size() <= spill_bytes) {
            held_.append(bytes);
        } else if ((fd_ < 0 && !spill()) || !write_at(bytes, size_)) {
            return std::nullopt;
        }
        size_ += bytes.size();
        return piece;
    }

    bool failed() const { return !error_.empty(); }

    // `piece`, given to `sink` a block at a time; throws Failure.
    void read(Piece piece, const std::function<void(std::string_view)>& sink) const {
        if (fd_ < 0) return sink(std::string_view(held_).substr(piece.offset, piece.length));
        std::string block;
        for (std::size_t at = 0; at < piece.length; at += block.size()) {
            block.resize(std::min(block_bytes, piece.length - at));
            const std::string error = read_at(block, piece.offset + at);
            if (!error.empty()) throw failure_for(error);
            sink(block);
        }
    }

    // `piece` written to `fd`, from the file without passing through memory
    // where the kernel can; the strerror text on failure, empty on success.
    std::string copy(Piece piece, int fd) const {
        if (fd_ < 0) return write_all(fd, std::string_view(held_).substr(piece.offset, piece.length));
        auto at = static_cast<off_t>(piece.offset);
        std::size_t left = piece.length;
        while (left > 0) {
            const ssize_t sent = ::sendfile(fd, fd_, &at, std::min<std::size_t>(left, block_bytes));
            if (sent < 0 && errno == EINTR) continue;
            if (sent < 0 && (errno == EINVAL || errno == ENOSYS)) break;  // a target opened to append, say
            if (sent <= 0) return std::strerror(sent < 0 ? errno : EIO);
            left -= static_cast<std::size_t>(sent);
        }
        std::string block;
        for (std::size_t done = piece.length - left; done < piece.length; done += block.size()) {
            block.resize(std::min(block_bytes, piece.length - done));
            std::string error = read_at(block, piece.offset + done);
            if (error.empty()) error = write_all(fd, block);
            if (!error.empty()) return error;
        }
        return {};
    }

    // Why a keep failed, as the run's failure.
    Failure failure() const { return failure_for(error_); }

private:
    static constexpr std::size_t spill_bytes = std::size_t{16} << 20;
    static constexpr std::size_t block_bytes = std::size_t{1} << 20;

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
        const bool written = write_at(held_, 0);
        std::string().swap(held_);
        return written;
    }

    bool write_at(std::string_view bytes, std::size_t offset) {
        while (!bytes.empty()) {
            const ssize_t written = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                error_ = std::strerror(written < 0 ? errno : EIO);
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
            offset += static_cast<std::size_t>(written);
        }
        return true;
    }

    std::string read_at(std::string& block, std::size_t offset) const {
        std::size_t done = 0;
        while (done < block.size()) {
            const ssize_t got = ::pread(fd_, block.data() + done, block.size() - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return std::strerror(got < 0 ? errno : EIO);
            done += static_cast<std::size_t>(got);
        }
        return {};
    }

    Failure failure_for(const std::string& reason) const {
        const bool too_large = reason == std::strerror(EFBIG);
        return Failure{exit_bad_usage, "cannot keep the batch's output in a temporary file" + where_ + ": " + reason +
                                           (too_large ? "; the output is larger than the file size limit (ulimit -f)"
                                                      : "; set TMPDIR to a writable folder with room")};
    }

    std::mutex mutex_;      // for keep: the fields below change only under it
    int fd_ = -1;           // the file, once memory held spill_bytes
    std::size_t size_ = 0;  // kept so far
    std::string held_;      // all that was kept, until the file is made
    std::string error_;
    std::string where_;  // " in 'FOLDER'" when the file could not be made
};

// A worker's buffer goes to the spool once it holds this much, so that
// memory holds at most this much a thread.
constexpr std::size_t buffer_bytes = std::size_t{1} << 20;

// The lines a worker takes at a time: at least as many as make a thread's
// start worth it (so a batch of a few lines runs on one thread), at most
// few enough that the last ranges spread over the threads.
constexpr std::size_t least_range_lines = 16;
constexpr std::size_t most_range_lines = 256;

// A document of its own (PNG, SVG) or the bytes alone (--binary) is a file
// a line; the rest is one output, the C layouts' with an index at its end.
bool writes_files(const BatchRequest& request) { return request.layout->one_per_file || request.binary; }
bool has_index(const BatchRequest& request) { return !request.binary && has_batch_index(request.layout->name); }

// The first line that failed, with what it said before it failed.
struct LineFailure {
    std::size_t index;
    Failure failure;
    std::string notes;
};

// The lines made into outputs on `jobs` threads. Each thread takes the next
// contiguous range of lines, makes them one after another into its own
// buffer (a text layout's with an empty line between two) and keeps the
// buffer in the spool; after the last thread is done, the ranges' pieces in
// range order are the output in line order. A failing line stops its
// thread, and the others stop at the lines after it, but every line before
// it is made, so that the first failing line is the one reported whatever
// the threads did.
class BatchRun {
public:
    BatchRun(const BatchRequest& request, std::size_t lines, int jobs)
        : request_(request),
          jobs_(jobs),
          separated_(!writes_files(request)),
          range_lines_(std::clamp<std::size_t>(lines / (static_cast<std::size_t>(jobs) * 8), least_range_lines,
                                               most_range_lines)),
          ranges_((lines + range_lines_ - 1) / range_lines_),
          first_failed_(lines) {
        if (writes_files(request)) documents_.resize(lines);
        if (has_index(request)) sizes_.resize(lines);
    }

    // Makes `lines`, as many as the constructor was told, and returns when
    // all are made or the batch stopped. This thread works too, and draws the
    // progress bar between its lines.
    void run(const std::vector<std::string_view>& lines, Progress& progress) {
        std::vector<std::thread> threads;
        const int jobs = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs_), ranges_.size()));
        std::vector<std::optional<LineFailure>> failures(static_cast<std::size_t>(jobs));
        for (int i = 1; i < jobs; ++i) {
            try {
                threads.emplace_back(
                    [this, &lines, &failures, i] { work(lines, failures[static_cast<std::size_t>(i)], nullptr); });
            } catch (const std::system_error&) {
                break;  // as many threads as the system gives
            }
        }
        work(lines, failures[0], &progress);
        for (std::thread& thread : threads) thread.join();
        for (std::optional<LineFailure>& failure : failures)
            if (failure && (!failure_ || failure->index < failure_->index)) failure_ = std::move(failure);
    }

    Spool& spool() { return spool_; }
    const std::optional<LineFailure>& failure() const { return failure_; }

    // The pieces of the whole output (of a text layout), in line order.
    std::vector<Spool::Piece> output() const { return in_order(&Range::output); }
    // What the lines said on standard error, in line order.
    std::vector<Spool::Piece> notes() const { return in_order(&Range::notes); }
    // Line i's document, for a one_per_file layout.
    Spool::Piece document(std::size_t index) const { return documents_[index]; }
    // The lines' pictures, for a layout with an index.
    const std::vector<IndexedSize>& sizes() const { return sizes_; }

private:
    // One range's output and notes, in as many pieces as its buffers filled.
    struct Range {
        std::vector<Spool::Piece> output;
        std::vector<Spool::Piece> notes;
    };

    std::vector<Spool::Piece> in_order(std::vector<Spool::Piece> Range::*pieces) const {
        std::vector<Spool::Piece> all;
        for (const Range& range : ranges_) all.insert(all.end(), (range.*pieces).begin(), (range.*pieces).end());
        return all;
    }

    // `buffer` into the spool as the next piece of `pieces`; false, with
    // every thread stopped, when the spool takes no more.
    bool keep(std::string& buffer, std::vector<Spool::Piece>& pieces) {
        if (buffer.empty()) return true;
        const std::optional<Spool::Piece> piece = spool_.keep(buffer);
        buffer.clear();
        if (!piece) {
            lower_first_failed(0);
            return false;
        }
        pieces.push_back(*piece);
        return true;
    }

    void lower_first_failed(std::size_t index) {
        std::size_t known = first_failed_.load();
        while (index < known && !first_failed_.compare_exchange_weak(known, index)) {
        }
    }

    void work(const std::vector<std::string_view>& lines, std::optional<LineFailure>& failure, Progress* progress) {
        std::string output;
        std::string notes;
        for (;;) {
            const std::size_t begin = next_range_.fetch_add(1) * range_lines_;
            if (begin >= lines.size() || begin > first_failed_.load()) return;
            const std::size_t end = std::min(lines.size(), begin + range_lines_);
            Range& range = ranges_[begin / range_lines_];
            for (std::size_t index = begin; index < end; ++index) {
                if (index > first_failed_.load(std::memory_order_relaxed)) return;
                std::string said;
                std::optional<Failure> failed;
                LineOutput made;
                try {
                    if (lines[index].empty())
                        throw Failure{exit_bad_usage, "the line is empty; there is nothing to encode"};
                    made = request_.output_of(lines[index], index + 1,
                                              request_.name + "_" + std::to_string(index + 1), said);
                } catch (const Failure& caught) {
                    failed = caught;
                } catch (const std::exception& caught) {
                    failed = Failure{exit_bad_usage, caught.what()};
                } catch (...) {
                    failed = Failure{exit_bad_usage, "an unknown failure"};
                }
                if (failed) {
                    failed->message = "line " + std::to_string(index + 1) + ": " + failed->message;
                    failure = LineFailure{index, std::move(*failed), std::move(said)};
                    lower_first_failed(index);
                    return;
                }
                notes += said;
                if (!sizes_.empty()) sizes_[index] = made.size;
                if (!documents_.empty()) {
                    // A document is a piece of its own, to be written as a file.
                    const std::optional<Spool::Piece> piece = spool_.keep(made.bytes);
                    if (!piece) return lower_first_failed(0);
                    documents_[index] = *piece;
                } else {
                    if (separated_ && index > 0) output += '\n';
                    output += made.bytes;
                    if (output.size() >= buffer_bytes && !keep(output, range.output)) return;
                }
                if (notes.size() >= buffer_bytes && !keep(notes, range.notes)) return;
                const std::size_t done = done_.fetch_add(1, std::memory_order_relaxed) + 1;
                if (progress != nullptr) progress->update("encoding", done);
            }
            if (!keep(output, range.output) || !keep(notes, range.notes)) return;
        }
    }

    const BatchRequest& request_;
    const int jobs_;
    const bool separated_;
    const std::size_t range_lines_;
    // Each range, each document and each size is written by the one thread
    // that took its lines, and read once all threads are joined.
    std::vector<Range> ranges_;
    std::vector<Spool::Piece> documents_;
    std::vector<IndexedSize> sizes_;
    Spool spool_;
    std::atomic<std::size_t> next_range_{0};
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> first_failed_;  // index of the first line known to fail; the count for none
    std::optional<LineFailure> failure_;
};

}  // namespace

std::vector<std::string_view> batch_lines(std::string_view bytes, bool keep_cr, std::size_t most) {
    const auto text_of = [keep_cr](std::string_view line) {
        if (!keep_cr && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    };
    // The empty lines at the end go first, each with the line feed before it.
    while (!bytes.empty()) {
        const std::size_t stop = bytes.back() == '\n' ? bytes.size() - 1 : bytes.size();
        const std::size_t feed = stop == 0 ? std::string_view::npos : bytes.rfind('\n', stop - 1);
        const std::size_t start = feed == std::string_view::npos ? 0 : feed + 1;
        if (!text_of(bytes.substr(start, stop - start)).empty()) break;
        bytes = bytes.substr(0, start);
    }
    std::vector<std::string_view> lines;
    while (!bytes.empty() && lines.size() < most) {
        const std::size_t end = bytes.find('\n');
        lines.push_back(text_of(bytes.substr(0, end)));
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
           "                        symbol of its own (the line feed, and a CR before it,\n"
           "                        are not part of it), in the order of the lines: the\n"
           "                        text layouts write one output, the arrays named\n"
           "                        NAME_1, NAME_2 ... after --name, and the C layouts end\n"
           "                        it with an index of them (NAME_COUNT, NAME_index[],\n"
           "                        NAME_widths[]); these write a file a line to -o, in\n"
           "                        which %d is the line number (-o 'out/qr_%d.png'):\n"
           "                        " + names + ".\n"
           "                        An empty line (other than at the end) or one that\n"
           "                        fits no symbol stops the batch, and nothing is\n"
           "                        written. At most " + std::to_string(max_batch_lines) + " lines and " +
           std::to_string(max_batch_bytes >> 20) + " MiB\n"
           "      --keep-cr         with --batch, a CR before the line feed is part of the\n"
           "                        text\n"
           "      --crlf            with --batch, a CR before the line feed is dropped (as\n"
           "                        it is without --keep-cr)\n"
           "  -j, --jobs N          with --batch, encode on N threads (default: one per\n"
           "                        online CPU)\n";
}

int run_batch(const BatchRequest& request, const CliStreams& streams) {
    const OutputLayout& layout = *request.layout;
    const bool to_files = writes_files(request);
    if (to_files) {
        if (!request.output || *request.output == "-")
            throw usage_error(std::string("--batch with ") + (request.binary ? "--binary" : "-t " + std::string(layout.name)) +
                              " writes one file a line: give -o with %d for the line number, e.g. -o 'qr_%d." +
                              (request.binary ? "bin" : layout.name) + "'");
        const std::string problem = file_pattern_problem(*request.output);
        if (!problem.empty())
            throw usage_error("-o '" + *request.output + "' cannot name a file a line: " + problem);
    } else if (request.output && request.output->find("%d") != std::string::npos) {
        // A file a line was meant, which this layout does not write.
        throw usage_error(std::string("-t ") + layout.name + " writes the whole batch into one output, so -o '" +
                          *request.output + "' would be one file with '%d' in its name; give -o a plain file name");
    }

    // The input goes once the lines are made, before the output is written.
    std::size_t count = 0;
    std::optional<BatchRun> batch;
    {
        const std::string bytes = read_batch(request, streams);
        const std::vector<std::string_view> lines = batch_lines(bytes, request.keep_cr);
        if (lines.empty()) throw Failure{exit_bad_usage, "the batch is empty; there is nothing to encode"};
        if (lines.size() > max_batch_lines)
            throw Failure{exit_bad_usage, "the batch has more than " + std::to_string(max_batch_lines) +
                                              " lines; split it into smaller batches"};
        count = lines.size();
        const int jobs = static_cast<int>(
            std::min<std::size_t>(count, static_cast<std::size_t>(request.jobs > 0 ? request.jobs : online_cpus())));
        Progress progress(streams, count);
        batch.emplace(request, count, jobs);
        batch->run(lines, progress);
        progress.clear();
    }
    const Spool& spool = batch->spool();
    if (spool.failed()) throw spool.failure();
    if (const std::optional<LineFailure>& failed = batch->failure()) {
        write_standard_error(streams, failed->notes);
        throw failed->failure;
    }
    for (const Spool::Piece& piece : batch->notes())
        spool.read(piece, [&](std::string_view said) { write_standard_error(streams, said); });

    if (to_files) {
        Progress progress(streams, count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::string path = file_for_line(*request.output, i + 1);
            const Spool::Piece document = batch->document(i);
            const std::string error = write_file_whole(
                path, FileContent{document.length, [&](int fd) { return spool.copy(document, fd); }});
            progress.update("writing", i + 1);
            if (!error.empty()) {
                progress.clear();
                throw Failure{exit_bad_usage, "cannot write '" + path + "': " + error + " (" + std::to_string(i) +
                                                  " of " + std::to_string(count) + " files written)"};
            }
        }
        progress.clear();
        return exit_ok;
    }
    const std::vector<Spool::Piece> output = batch->output();
    const std::string index = has_index(request)
                                  ? "\n" + batch_index_text(layout.name, request.name, request.storage, batch->sizes())
                                  : std::string();
    // Standard output takes the output a block at a time; a file is written
    // whole, so that it holds its old content or all of the new.
    if (!request.output || *request.output == "-") {
        for (const Spool::Piece& piece : output) spool.read(piece, request.write);
        if (!index.empty()) request.write(index);
        return exit_ok;
    }
    FileContent content;
    content.size = index.size();
    for (const Spool::Piece& piece : output) content.size += piece.length;
    content.write_to = [&](int fd) {
        for (const Spool::Piece& piece : output) {
            const std::string error = spool.copy(piece, fd);
            if (!error.empty()) return error;
        }
        return write_all(fd, index);
    };
    const std::string error = write_file_whole(*request.output, content);
    if (!error.empty()) throw Failure{exit_bad_usage, "cannot write '" + *request.output + "': " + error};
    return exit_ok;
}

}  // namespace gridlet::cli
