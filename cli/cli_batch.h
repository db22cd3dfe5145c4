// gridlet-cli --batch: a file of texts, one a line, each made into a symbol
// of its own on as many threads as asked, and written in the order of the
// lines: for a text layout one output with one array a line, named from
// --name with the line number behind it (and, for a C layout, an index of
// them at the end); for a layout whose output is a document of its own
// (PNG, SVG) one file a line. Nothing is written unless every line made its
// output.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch_index.h"
#include "cli_run.h"
#include "output_layouts.h"
#include "storage.h"

namespace gridlet::cli {

// A batch holds at most this many lines and bytes. Its outputs (and what
// --verbose says of them) wait until the last line is done, so that a
// failure writes nothing: in memory up to 16 MiB, beyond in an unnamed
// temporary file (in TMPDIR), so that memory holds only the lines in
// progress.
inline constexpr std::size_t max_batch_lines = 1'000'000;
inline constexpr std::size_t max_batch_bytes = std::size_t{256} << 20;

// One line's output, and the size of its picture in pixels for the index.
struct LineOutput {
    std::string bytes;
    IndexedSize size;
};

struct BatchRequest {
    std::string source;    // the batch file; "-" is standard input
    bool keep_cr = false;  // a CR before the line feed is part of the text
    int jobs = 0;        // threads; 0 for one per online CPU
    const OutputLayout* layout = nullptr;
    // -o: for a text layout the file of the whole output (none or "-" for
    // standard output), for a one_per_file layout the pattern of the files.
    std::optional<std::string> output;
    // --name; line N's symbol is NAME_N, which passes the rules for a C
    // name whenever NAME does (NAME ends in no '_', and "_N" adds no "__").
    std::string name;
    Storage storage;  // of the arrays, and so of the index
    bool binary = false;  // --binary: each line's bytes a file of their own, no index
    // The output of one text (line `line`, counted from 1) under a C name,
    // exactly as gridlet-cli makes it for that text alone, and in `notes`
    // what it says on standard error beside it (--verbose); throws Failure.
    // Called on several threads at once.
    std::function<LineOutput(std::string_view text, std::size_t line, std::string_view name, std::string& notes)>
        output_of;
    // Writes a piece of a text layout's output to standard output, after
    // the pieces before it. Throws Failure.
    std::function<void(std::string_view piece)> write;
};

// Runs the batch and returns exit_ok, or throws Failure: a line's own
// failure (that of the first failing line) with "line N: " in front. The
// lines' notes go to standard error in line order before the output is
// written; those of the failing line before its failure.
int run_batch(const BatchRequest& request, const CliStreams& streams);

// The lines of a batch: split at each line feed, which is no part of the
// text, as is a CR before it (and one that ends the last line) unless
// `keep_cr`; a last line without a line feed counts. Empty lines at the end
// are no texts, as editors leave them. At most `most` lines: the caller
// tells a batch of too many lines by one line more.
std::vector<std::string_view> batch_lines(std::string_view bytes, bool keep_cr,
                                          std::size_t most = max_batch_lines + 1);

// Why `pattern` cannot name the files of a batch (empty when it can): it
// needs exactly one %d, which stands for the line number, and no other %
// directive than %%, a single %.
std::string file_pattern_problem(std::string_view pattern);

// The file of line `line` (counted from 1) under a pattern that passed
// file_pattern_problem.
std::string file_for_line(std::string_view pattern, std::size_t line);

// The --help lines of the batch options.
std::string batch_help_text();

}  // namespace gridlet::cli
