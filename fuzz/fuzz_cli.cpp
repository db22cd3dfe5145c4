// gridlet-cli run in-process on any words and any standard input: the exit
// code is 0 to 3, nothing is written (to standard output or to a file) by a
// run that fails, nothing is left behind beside the files, and a run that
// wrote an output passes --check on it: zxing-cpp reads back the bytes that
// were encoded (counted as decoded round trips). A failed run says why in
// one line on standard error; a run that succeeds says nothing there.
//
// Input layout: one flag byte, then words separated by zero bytes. With bit
// 0 of the flag set, the last word is standard input (else it is empty).
//
// Files: every word that getopt could take as the value of -o, -r or
// --batch is replaced by one of a few paths inside a scratch folder made at
// start-up (a file, a missing one, a folder, a link, a read-only file, a
// path under a missing folder), which is put back as it was before every
// run, so that no file outside it is ever read or written.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli_run.h"
#include "fuzz_check.h"
#include "fuzz_decode.h"
#include "layouts.h"
#include "utf8_layout.h"

#ifndef GRIDLET_FUZZ_CHECK_EVERY
#define GRIDLET_FUZZ_CHECK_EVERY 1
#endif

namespace {

constexpr std::size_t max_words = 24;

std::string scratch;  // the scratch folder, absolute

// The scratch folder's files as every run finds them.
struct ScratchFile {
    const char* name;
    const char* content;  // nullptr: a folder
    mode_t mode;
};
constexpr ScratchFile scratch_files[] = {
    {"a", "old a\n", 0644},
    {"in.txt", "hello from a file\n", 0644},
    {"ro", "read-only\n", 0444},
    {"sub", nullptr, 0755},
};
// What a path word becomes: these, inside the scratch folder.
constexpr const char* scratch_paths[] = {"a", "b", "in.txt", "ro", "sub", "link", "sub/new", "missing/x"};

void remove_tree(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        if (DIR* dir = ::opendir(path.c_str())) {
            std::vector<std::string> names;
            while (dirent* entry = ::readdir(dir))
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    names.push_back(entry->d_name);
            ::closedir(dir);
            for (const std::string& name : names) remove_tree(path + "/" + name);
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

void write_whole(const std::string& path, const char* content, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    const std::size_t length = std::strlen(content);
    FUZZ_CHECK(::write(fd, content, length) == static_cast<ssize_t>(length));
    ::fchmod(fd, mode);
    ::close(fd);
}

std::string read_whole(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return bytes;
}

std::vector<std::string> entries(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void reset_scratch() {
    for (const std::string& name : entries(scratch)) remove_tree(scratch + "/" + name);
    for (const ScratchFile& file : scratch_files) {
        const std::string path = scratch + "/" + file.name;
        if (file.content == nullptr)
            FUZZ_CHECK(::mkdir(path.c_str(), file.mode) == 0);
        else
            write_whole(path, file.content, file.mode);
    }
    FUZZ_CHECK(::symlink("a", (scratch + "/link").c_str()) == 0);
}

// The scratch folder as the runs leave it: every name (one level into
// sub/) with its content.
std::vector<std::string> scratch_state() {
    std::vector<std::string> state;
    for (const std::string& name : entries(scratch)) {
        state.push_back(name + "=" + read_whole(scratch + "/" + name));
        if (name == "sub")
            for (const std::string& inner : entries(scratch + "/sub"))
                state.push_back("sub/" + inner + "=" + read_whole(scratch + "/sub/" + inner));
    }
    return state;
}

void remove_scratch() { remove_tree(scratch); }

std::string confined(std::string_view word) {
    if (word == "-") return "-";  // standard input or output
    std::uint32_t hash = 2166136261u;
    for (char c : word) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return scratch + "/" + scratch_paths[hash % std::size(scratch_paths)];
}

struct LongOption {
    const char* name;
    bool takes_value;
    bool path;
};
constexpr LongOption long_options[] = {
    {"read-from", true, true}, {"level", true, false}, {"symversion", true, false}, {"type", true, false},
    {"output", true, true},    {"size", true, false},  {"margin", true, false},     {"invert", false, false},
    {"name", true, false},     {"no-eci", false, false}, {"raw", false, false},     {"check", false, false},
    {"batch", true, true},     {"crlf", false, false},   {"keep-cr", false, false}, {"jobs", true, false},
    {"help", false, false},    {"version", false, false},
};
constexpr std::string_view short_with_value = "rlvtosmj";

// Replaces every word that getopt could read as a file name with a path in
// the scratch folder. Each word is looked at as an option, wherever it
// stands (also after "--", which may itself be an option's value), and a
// word that may be the value of -o or -r is confined whatever it is, so
// that a wrong guess about which words getopt takes as values confines a
// word too many, never one too few.
void confine_paths(std::vector<std::string>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string& word = words[i];
        bool next_is_path = false;
        if (word.size() >= 2 && word[0] == '-' && word[1] == '-') {
            if (word.size() == 2) continue;
            const std::size_t equals = word.find('=');
            const std::string_view name = std::string_view(word).substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            bool path = false;
            for (const LongOption& option : long_options)
                if (option.path && std::string_view(option.name).substr(0, name.size()) == name) path = true;
            if (!path) continue;
            if (equals != std::string::npos)
                word = word.substr(0, equals + 1) + confined(std::string_view(word).substr(equals + 1));
            else
                next_is_path = true;
        } else if (word.size() >= 2 && word[0] == '-') {
            for (std::size_t k = 1; k < word.size(); ++k) {
                if (short_with_value.find(word[k]) == std::string_view::npos) continue;
                const bool path = word[k] == 'o' || word[k] == 'r';
                if (path && k + 1 < word.size())
                    word = word.substr(0, k + 1) + confined(std::string_view(word).substr(k + 1));
                else if (path)
                    next_is_path = true;
                break;  // the rest of the word, or the next word, is the value
            }
        }
        if (next_is_path && i + 1 < words.size()) words[i + 1] = confined(words[i + 1]);
    }
}

struct Run {
    int code = -1;
    std::string out;
    std::string err;
    std::vector<std::string> files;
};

Run run_cli(const std::vector<std::string>& words, std::string_view input) {
    reset_scratch();
    gridlet::cli::CliStreams streams;
    streams.input_bytes = input;
    Run run;
    streams.output_bytes = &run.out;
    streams.error_bytes = &run.err;
    run.code = gridlet::cli::run_cli(words, streams);
    run.files = scratch_state();
    return run;
}

std::vector<std::string> initial_state;

// The run an invariant broke on, for the report above libFuzzer's.
void describe(const std::vector<std::string>& words, std::string_view input, const Run& run) {
    std::fprintf(stderr, "gridlet-cli");
    for (const std::string& word : words) std::fprintf(stderr, " '%s'", word.c_str());
    std::fprintf(stderr, " with %zu bytes of input: exit %d, %zu bytes out, standard error:\n%s\n", input.size(),
                 run.code, run.out.size(), run.err.c_str());
}

#define CLI_CHECK(condition, run)                \
    do {                                         \
        if (!(condition)) describe(words, input, run); \
        FUZZ_CHECK(condition);                   \
    } while (0)

// Whether `output` is a terminal preview whose first pixel row holds both
// ink and paper: one drawn without a quiet zone.
bool preview_without_quiet_zone(std::string_view output) {
    const std::optional<gridlet::Raster> raster = gridlet::read_utf8(output);
    if (!raster || raster->height == 0) return false;
    for (int x = 1; x < raster->width; ++x)
        if (raster->at(x, 0) != raster->at(0, 0)) return true;
    return false;
}

// Whether --no-eci (or an abbreviation of it) is among the words.
bool without_eci(const std::vector<std::string>& words) {
    const std::string_view option = "--no-eci";
    for (const std::string& word : words)
        if (word.size() >= 4 && option.substr(0, word.size()) == word) return true;
    return false;
}

// Whether --verbose (or an abbreviation that only it has) is among the
// words: its two lines on standard error come before anything else there.
bool verbose_asked(const std::vector<std::string>& words) {
    const std::string_view option = "--verbose";
    for (const std::string& word : words)
        if (word.size() >= 6 && option.substr(0, word.size()) == word) return true;
    return false;
}

// Whether --batch (or an abbreviation that only it has) is among the
// words: --verbose then says its two lines for every line of the batch.
bool batch_asked(const std::vector<std::string>& words) {
    const std::string_view option = "--batch";
    for (const std::string& word : words)
        if (word.size() >= 4 && option.substr(0, word.size()) == word) return true;
    return false;
}

// Whether --split (or an abbreviation that only it has) is among the
// words: --verbose then says a line of the sequence (or that one symbol
// holds the text) and two lines for every symbol made.
bool split_asked(const std::vector<std::string>& words) {
    const std::string_view option = "--split";
    for (const std::string& word : words)
        if (word.size() >= 4 && option.substr(0, word.size()) == word) return true;
    return false;
}

// The lines of standard error before its last one.
std::size_t lines_before_last(const std::string& err) {
    return static_cast<std::size_t>(std::count(err.begin(), err.end(), '\n')) - (err.empty() ? 0 : 1);
}

// The last line of standard error, without its line feed.
std::string last_line(const std::string& err) {
    const std::size_t end = err.empty() ? 0 : err.size() - 1;
    const std::size_t begin = end == 0 ? std::string::npos : err.rfind('\n', end - 1);
    return err.substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1));
}

// Whether a message is a batch line's own ("gridlet-cli: line N: ...").
bool names_a_line(const std::string& message) { return message.rfind("gridlet-cli: line ", 0) == 0; }

// What the first run wrote: its standard output, or the file it changed.
std::string written(const Run& run) {
    if (!run.out.empty()) return run.out;
    for (const std::string& entry : run.files)
        if (std::find(initial_state.begin(), initial_state.end(), entry) == initial_state.end())
            return entry.substr(entry.find('=') + 1);
    return {};
}

// The output that --check looked at when it failed: the whole output of a
// single text, or for a batch ("line N: check failed: ...") the preview of
// line N among those of the batch, which an empty line separates.
std::string checked_output(const std::string& message, const std::string& output) {
    const std::string_view prefix = "gridlet-cli: line ";
    if (!names_a_line(message)) return output;
    const std::size_t line = std::strtoul(message.c_str() + prefix.size(), nullptr, 10);
    std::size_t begin = 0;
    for (std::size_t n = 1; n < line && begin != std::string::npos; ++n) {
        begin = output.find("\n\n", begin);
        if (begin != std::string::npos) begin += 2;
    }
    if (line == 0 || begin == std::string::npos) return {};
    const std::size_t end = output.find("\n\n", begin);
    return output.substr(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
}

// Whether a --check that failed failed for a reason that is the reader's
// and not the output's: a terminal preview without a quiet zone (the dark
// terminal around it is no light border), or, without an ECI header, bytes
// that come back exactly but that zxing-cpp guesses to be in another
// character set. For a batch, the failing line's own output tells.
bool check_refusal_is_expected(const std::vector<std::string>& words, const Run& run, const Run& checked) {
    const std::string& message = checked.err;
    if (message.find("the output holds the right bytes, but zxing-cpp reads them as other characters") !=
        std::string::npos)
        return without_eci(words);
    // The check looks at the output as it is seen, and reads it the other
    // way round, inside a light border or (a picture file) at another
    // module size only to say why that fails: the data is right, and the
    // options chose the picture (--invert on a picture, a dark screen with
    // no margin, -s 1 or a huge frame for a PNG).
    if (message.find("reads back only as a negative") != std::string::npos ||
        message.find("reads back only with a light quiet zone around it") != std::string::npos ||
        message.find(" pixels a module, where it has ") != std::string::npos)
        return true;
    return message.find("finds no readable QR Code symbol in the output (type utf8)") != std::string::npos &&
           preview_without_quiet_zone(checked_output(message, written(run)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    std::string path = std::string(base) + "/gridlet-fuzz-cli.XXXXXX";
    FUZZ_CHECK(::mkdtemp(path.data()) != nullptr);
    scratch = path;
    std::atexit(remove_scratch);
    reset_scratch();
    initial_state = scratch_state();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (scratch.empty()) LLVMFuzzerInitialize(nullptr, nullptr);
    if (size == 0) return 0;
    const bool has_input = data[0] & 1;
    std::vector<std::string> words;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    for (;;) {
        const std::size_t zero = rest.find('\0');
        words.emplace_back(rest.substr(0, zero));
        if (zero == std::string_view::npos) break;
        rest.remove_prefix(zero + 1);
    }
    std::string input;
    if (has_input) {
        input = std::move(words.back());
        words.pop_back();
    }
    if (words.size() > max_words) return 0;
    confine_paths(words);

    Run run = run_cli(words, input);
    // A negative PNG or SVG (--invert) is made, and a first line says that
    // many readers do not read it: a note, not part of what is checked below.
    static const std::string negative_note = "gridlet-cli: note: --invert made a negative";
    if (run.err.rfind(negative_note, 0) == 0) run.err.erase(0, run.err.find('\n') + 1);
    CLI_CHECK(run.code >= 0 && run.code <= 3, run);
    // Every run leaves only the scratch files; a failed one changes nothing.
    for (const std::string& entry : run.files) CLI_CHECK(entry.rfind(".", 0) != 0, run);
    if (run.code != 0) {
        CLI_CHECK(run.out.empty(), run);
        CLI_CHECK(run.files == initial_state, run);
        // One line that says why, or the usage text.
        CLI_CHECK(!run.err.empty() && run.err.back() == '\n', run);
        CLI_CHECK(run.err.rfind("gridlet-cli: ", 0) == 0 || run.err.rfind("Usage: ", 0) == 0, run);
        // With --verbose, the two lines of the text that failed first; for a
        // batch that failed after every line was made (its output could not
        // be written), the two of every line; for a split text, the line of
        // the sequence and the two of every symbol made before the failure.
        CLI_CHECK(run.err.rfind("Usage: ", 0) == 0 || lines_before_last(run.err) == 0 ||
                      (verbose_asked(words) && lines_before_last(run.err) == 2) ||
                      (verbose_asked(words) && batch_asked(words) && !names_a_line(last_line(run.err)) &&
                       lines_before_last(run.err) % 2 == 0) ||
                      (verbose_asked(words) && split_asked(words) && lines_before_last(run.err) % 2 == 1),
                  run);
        return 0;
    }
    CLI_CHECK(run.err.empty() ||
                  (verbose_asked(words) && (lines_before_last(run.err) == 1 ||
                                            (batch_asked(words) && lines_before_last(run.err) % 2 == 1) ||
                                            (split_asked(words) && lines_before_last(run.err) % 2 == 0))),
              run);
    const bool wrote = !run.out.empty() || run.files != initial_state;
    if (!wrote || !fuzz_decode_sampled(data, size, GRIDLET_FUZZ_CHECK_EVERY)) return 0;

    // The same run with --check (first, so that no option or "--" before it
    // can take it as a value or a text) writes the same, or says why the
    // reader could not follow.
    std::vector<std::string> checked = {"--check"};
    checked.insert(checked.end(), words.begin(), words.end());
    const Run again = run_cli(checked, input);
    if (again.code == 3 && check_refusal_is_expected(words, run, again)) return 0;
    // A declaration (--declaration, or any abbreviation of it) holds no
    // picture, and --check refuses it as a usage error.
    if (again.code == 2 && again.err.find("--declaration holds no picture to check") != std::string::npos) return 0;
    CLI_CHECK(again.code == 0, again);
    CLI_CHECK(again.out == run.out, again);
    CLI_CHECK(again.files == run.files, again);
    // --help and --version write without a symbol; everything else was decoded.
    if (run.out.rfind("Usage: ", 0) != 0 && run.out.rfind("gridlet-cli ", 0) != 0) fuzz_count_round_trip();
    return 0;
}
