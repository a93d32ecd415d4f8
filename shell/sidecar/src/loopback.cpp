// The backend's loopback port and its health probe.
#include "sidecar.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace sidecar {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto connect_timeout = std::chrono::milliseconds(500);
constexpr timeval read_timeout{2, 0};

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

std::error_code last_error() { return {errno, std::system_category()}; }

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Binds and listens on 127.0.0.1:port and yields the port bound. Address
// reuse is on so that a port whose last connections linger in TIME_WAIT
// still counts as free, as it does for the backend's own listener.
std::optional<std::uint16_t> bind_loopback(std::uint16_t port, std::error_code& error) {
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0) {
        error = last_error();
        return std::nullopt;
    }
    const int on = 1;
    setsockopt(socket.fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = loopback(port);
    if (bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(socket.fd(), 128) != 0) {
        error = last_error();
        return std::nullopt;
    }
    socklen_t length = sizeof address;
    if (getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error = last_error();
        return std::nullopt;
    }
    return ntohs(address.sin_port);
}

bool connect_with_timeout(int fd, std::uint16_t port) {
    const sockaddr_in address = loopback(port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;
    }
    if (errno != EINPROGRESS) {
        return false;
    }
    const auto deadline = Clock::now() + connect_timeout;
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd waiting{fd, POLLOUT, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        int error = 0;
        socklen_t length = sizeof error;
        return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
}

bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL: a backend that hangs up must not raise SIGPIPE in the shell.
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Everything until the peer closes or a read fails (or waits too long).
std::string read_answer(int fd) {
    std::string answer;
    char buffer[4096];
    while (true) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return answer;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
}

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if (!continuation(static_cast<unsigned char>(text[i + k]))) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

bool answer_is_healthy(std::string_view answer) {
    if (!answer.starts_with("HTTP/1.")) {
        return false;
    }
    const std::size_t space = answer.find(' ');
    if (space == std::string_view::npos || answer.substr(space + 1, 3) != "200") {
        return false;
    }
    std::string compact;
    compact.reserve(answer.size());
    for (char c : answer) {
        if (c != ' ') {
            compact.push_back(c);
        }
    }
    return compact.find("\"ok\":true") != std::string::npos;
}

}  // namespace

std::optional<std::uint16_t> free_port(std::error_code& error) { return bind_loopback(0, error); }

std::uint16_t keep_or_replace_port(std::uint16_t previous) {
    std::error_code ignored;
    if (bind_loopback(previous, ignored)) {
        return previous;
    }
    return free_port(ignored).value_or(previous);
}

bool health_ok(std::uint16_t port) {
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.fd() < 0 || !connect_with_timeout(socket.fd(), port)) {
        return false;
    }
    const int flags = fcntl(socket.fd(), F_GETFL);
    if (flags < 0 || fcntl(socket.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return false;
    }
    setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &read_timeout, sizeof read_timeout);

    const std::string request =
        "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
    if (!send_all(socket.fd(), request)) {
        return false;
    }
    std::string answer = read_answer(socket.fd());
    if (!valid_utf8(answer)) {
        answer.clear();
    }
    return answer_is_healthy(answer);
}

}  // namespace sidecar
