#include "display_probe.h"

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace gridlet::toolkit {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Whether something accepts a connection on the local socket `path`, in the
// abstract namespace or in the file system.
bool UnixSocketAnswers(const std::string& path, bool abstract) {
    sockaddr_un address{};
    if (path.size() + 2 > sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;  // abstract names begin with a zero byte
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(fd);
    return answers;
}

// Whether `host` accepts a TCP connection on `port` within two seconds.
bool TcpPortAnswers(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    bool answers = false;
    for (const addrinfo* entry = found; entry && !answers; entry = entry->ai_next) {
        const int fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, entry->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, entry->ai_addr, entry->ai_addrlen) == 0) {
            answers = true;
        } else if (errno == EINPROGRESS) {
            pollfd waiting{fd, POLLOUT, 0};
            int error = 0;
            socklen_t error_length = sizeof error;
            answers = ::poll(&waiting, 1, 2000) == 1 &&
                      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &error_length) == 0 && error == 0;
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return answers;
}

// DISPLAY is [host]:number[.screen]; without a host (or with "unix") the
// server listens on a local socket, else on TCP port 6000 + number.
bool XServerAnswers(const std::string& display) {
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos || colon + 1 >= display.size() ||
        !std::isdigit(static_cast<unsigned char>(display[colon + 1])))
        return false;
    const int number = std::atoi(display.c_str() + colon + 1);
    const std::string host = display.substr(0, colon);
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        return UnixSocketAnswers(path, true) || UnixSocketAnswers(path, false);
    }
    return TcpPortAnswers(host, 6000 + number);
}

// WAYLAND_DISPLAY is a socket name in XDG_RUNTIME_DIR, or a path of its own.
bool WaylandAnswers(const std::string& name) {
    if (!name.empty() && name.front() == '/')
        return UnixSocketAnswers(name, false);
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    return !runtime.empty() && UnixSocketAnswers(runtime + "/" + name, false);
}

}  // namespace

bool HasDisplay() {
    // A platform named explicitly is the user's choice, taken as it is.
    if (!Environment("QT_QPA_PLATFORM").empty())
        return true;
    const std::string x_display = Environment("DISPLAY");
    const std::string wayland_display = Environment("WAYLAND_DISPLAY");
    return (!x_display.empty() && XServerAnswers(x_display)) ||
           (!wayland_display.empty() && WaylandAnswers(wayland_display));
}

}  // namespace gridlet::toolkit
