#include "stdio_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace gridlet::cli {
namespace {

constexpr int exit_write_failed = 2;

// Why an earlier write to `stream` failed, when the flag is all that is
// left of it: a closed descriptor can still be told, anything else not.
const char* earlier_failure(std::FILE* stream) {
    if (::fcntl(::fileno(stream), F_GETFD) < 0 && errno == EBADF) return std::strerror(EBADF);
    return "a write failed";
}

}  // namespace

int finish_standard_streams(const char* program, int exit_code) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const char* out_problem = nullptr;
    if (!flushed)
        out_problem = std::strerror(errno != 0 ? errno : EIO);
    else if (std::ferror(stdout))
        out_problem = earlier_failure(stdout);
    if (out_problem != nullptr) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program, out_problem);
        std::fflush(stderr);
    }
    const bool failed = out_problem != nullptr || std::ferror(stderr);
    return failed && exit_code == 0 ? exit_write_failed : exit_code;
}

}  // namespace gridlet::cli
