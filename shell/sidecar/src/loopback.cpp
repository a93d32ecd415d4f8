// The backend's loopback port and its health probe.
#include "sidecar.hpp"

#include "base/files.hpp"
#include "base/text.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace sidecar {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto connect_timeout = std::chrono::milliseconds(500);
// Two seconds, installed as SO_RCVTIMEO in health_ok, so each recv in read_answer gives up after
// waiting that long and the answer ends there.
constexpr timeval read_timeout{2, 0};

base::Error last_error() { return base::Error{std::strerror(errno)}; }

// Fields are in network byte order; a port of 0 lets bind pick any free port.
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
base::Result<std::uint16_t> bind_loopback(std::uint16_t port) {
    base::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) {
        return last_error();
    }
    const int on = 1;
    setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = loopback(port);
    if (bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(socket.get(), 128) != 0) {
        return last_error();
    }
    // getsockname reports the port actually bound, which is the only way to learn it when 0 was
    // asked for; the caller gets just the number, not the listening socket.
    socklen_t length = sizeof address;
    if (getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return last_error();
    }
    return std::uint16_t{ntohs(address.sin_port)};
}

bool connect_with_timeout(int fd, std::uint16_t port) {
    const sockaddr_in address = loopback(port);
    // The socket is non-blocking, so connect normally fails with EINPROGRESS; an immediate success
    // is also possible on loopback.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;
    }
    if (errno != EINPROGRESS) {
        return false;
    }
    const auto deadline = Clock::now() + connect_timeout;
    while (true) {
        // Rounding up keeps a remainder such as 0.3 ms as a 1 ms wait instead of treating it as
        // expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd waiting{fd, POLLOUT, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
        // An interrupted poll loops back and recomputes what is left, so the overall deadline
        // still holds.
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        // Writability only means the attempt finished; SO_ERROR holds its outcome, such as
        // ECONNREFUSED when nothing listens on the port.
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
        // A partial send keeps the unsent tail: 100 bytes with 60 sent leaves 40 for the next
        // round.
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
        // Zero means the peer closed; an error, including the receive time-out, also ends the read
        // and keeps whatever arrived so far.
        if (n <= 0) {
            return answer;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
}

bool answer_is_healthy(std::string_view answer) {
    if (!answer.starts_with("HTTP/1.")) {
        return false;
    }
    // For "HTTP/1.1 200 OK" the first space is at index 8, so the three characters from index 9
    // are "200".
    const std::size_t space = answer.find(' ');
    if (space == std::string_view::npos || answer.substr(space + 1, 3) != "200") {
        return false;
    }
    // Only spaces are dropped, so both "ok":true and "ok": true match; the search covers headers
    // as well as the body.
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

base::Result<std::uint16_t> free_port() { return bind_loopback(0); }

std::uint16_t keep_or_replace_port(std::uint16_t previous) {
    if (bind_loopback(previous)) {
        return previous;
    }
    auto fresh = free_port();
    // When neither the previous port binds nor a fresh one can be found, the previous port is
    // returned anyway.
    return fresh ? fresh.value() : previous;
}

bool health_ok(std::uint16_t port) {
    base::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0 || !connect_with_timeout(socket.get(), port)) {
        return false;
    }
    // Blocking mode comes back after the connect so send and recv wait, with the reads bounded by
    // the receive time-out.
    const int flags = fcntl(socket.get(), F_GETFL);
    if (flags < 0 || fcntl(socket.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return false;
    }
    setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &read_timeout, sizeof read_timeout);

    const std::string request =
        "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
    if (!send_all(socket.get(), request)) {
        return false;
    }
    std::string answer = read_answer(socket.get());
    // An answer that is not valid UTF-8 is emptied, which makes it fail the health check.
    if (!base::valid_utf8(answer)) {
        answer.clear();
    }
    return answer_is_healthy(answer);
}

}  // namespace sidecar
