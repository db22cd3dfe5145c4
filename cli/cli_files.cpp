#include "cli_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace gridlet::cli {

ReadResult read_bounded(int fd, std::size_t limit) {
    ReadResult result;
    // One byte past the limit tells "exactly limit" from "more".
    std::vector<char> buffer(limit + 1);
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            result.error = std::strerror(errno);
            return result;
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    result.ok = true;
    result.truncated = filled > limit;
    result.bytes.assign(buffer.data(), filled > limit ? limit : filled);
    return result;
}

ReadResult read_file_bounded(const std::string& path, std::size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ReadResult result;
        result.error = std::strerror(errno);
        return result;
    }
    ReadResult result = read_bounded(fd, limit);
    ::close(fd);
    return result;
}

std::string write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return std::strerror(errno);
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

namespace {

// The file that `path` names: symbolic links are followed to their last
// target, so that the rename below replaces that file and keeps the links;
// a target that does not exist yet is created there, as a shell's
// redirection would. A loop of links ends on a link, which stat refuses.
std::string link_target(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link {};
        if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return current;
        std::vector<char> target(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : PATH_MAX) + 1);
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return current;
        const std::string next(target.data(), static_cast<std::size_t>(length));
        const std::size_t slash = current.rfind('/');
        if (next.empty()) return current;
        current = next.front() == '/' || slash == std::string::npos ? next : current.substr(0, slash + 1) + next;
    }
    return current;
}

}  // namespace

std::string write_file_whole(const std::string& named_path, std::string_view data) {
    const std::string path = link_target(named_path);
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (!exists && errno == ELOOP) return std::strerror(ELOOP);
    if (exists && S_ISDIR(existing.st_mode)) return std::strerror(EISDIR);
    // The rename would replace a file that the user may not write.
    if (exists && ::access(path.c_str(), W_OK) != 0) return std::strerror(errno);
    if (exists && !S_ISREG(existing.st_mode)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return std::strerror(errno);
        std::string error = write_all(fd, data);
        if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
        return error;
    }

    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = directory + "/." + base + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);

    // An existing file keeps its permissions; a new one gets the usual
    // 0666 less the umask, not mkstemp's 0600.
    mode_t mode = 0;
    if (exists) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    std::string error;
    if (::fchmod(fd, mode) != 0) error = std::strerror(errno);
    if (error.empty()) error = write_all(fd, data);
    if (error.empty() && ::fsync(fd) != 0) error = std::strerror(errno);
    if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
    if (error.empty() && ::rename(temporary.c_str(), path.c_str()) != 0) error = std::strerror(errno);
    if (!error.empty()) ::unlink(temporary.c_str());
    return error;
}

}  // namespace gridlet::cli
