// gridlet-cli's input and output: bounded reading, and output that lands
// complete or not at all.
#pragma once

#include <string>
#include <string_view>

namespace gridlet::cli {

struct ReadResult {
    bool ok = false;
    std::string bytes;  // at most `limit` bytes
    bool truncated = false;  // the source held more than `limit` bytes
    std::string error;  // strerror text when !ok
};

// Reads from `fd` until end of file or `limit` bytes, whichever comes first;
// never reads further, so an endless source is cut off.
ReadResult read_bounded(int fd, std::size_t limit);

// Opens `path` and reads it as read_bounded does.
ReadResult read_file_bounded(const std::string& path, std::size_t limit);

// Writes all of `data` to `fd`; the strerror text on failure, empty on success.
std::string write_all(int fd, std::string_view data);

// Writes `data` to a temporary file beside `path` and renames it into place,
// so that `path` holds either its old content or all of `data`. A path that
// exists and is no regular file (a device, a pipe) is written directly; one
// that the user may not write is refused.
// The strerror text on failure, empty on success.
std::string write_file_whole(const std::string& path, std::string_view data);

}  // namespace gridlet::cli
