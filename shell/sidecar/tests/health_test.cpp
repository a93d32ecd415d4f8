// The health probe against small loopback servers, and the port choice.
#include "sidecar.hpp"
#include "test_support.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <future>

namespace sidecar::test {
namespace {

// Binds and listens on 127.0.0.1 (port 0: any); -1 on failure.
int listen_loopback(std::uint16_t port) {
    // SO_REUSEADDR lets a port that free_port just probed be bound again even with old connections
    // in TIME_WAIT.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // With port 0 the kernel picks a port; local_port reads it back.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads the port the kernel assigned and converts it from network byte order.
std::uint16_t local_port(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Accepts one connection, keeps the request head, sends `reply` and then
// either closes or, with `hold`, keeps the connection open and silent until
// the server is destroyed.
class OneShotServer {
public:
    // The pipe is the stop signal: a byte on it wakes every poll in serve.
    OneShotServer(std::string reply, bool hold) : listener_(listen_loopback(0)) {
        if (pipe2(stop_, O_CLOEXEC) != 0) {
            std::abort();
        }
        port_ = local_port(listener_);
        // Started last, once the listener, pipe and port it uses are set.
        thread_ = std::thread([this, reply = std::move(reply), hold] { serve(reply, hold); });
    }
    ~OneShotServer() {
        (void)!write(stop_[1], "x", 1);
        thread_.join();
        close(stop_[0]);
        close(stop_[1]);
        close(listener_);
    }
    std::uint16_t port() const { return port_; }
    // Blocks until serve has recorded the request; a promise hands out one future, so this is
    // called once per server.
    std::string request() { return request_.get_future().get(); }

private:
    bool wait_readable(int fd) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        // True only when fd itself is readable; a stop byte alone yields false.
        return poll(fds, 2, -1) > 0 && (fds[0].revents & POLLIN) != 0;
    }

    void serve(const std::string& reply, bool hold) {
        // Stopped before any client came: an empty request keeps request() from blocking forever.
        if (!wait_readable(listener_)) {
            request_.set_value({});
            return;
        }
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        std::string head;
        char buffer[1024];
        // Reads until the blank line that ends the head, or until the peer closes or the stop pipe
        // fires.
        while (head.find("\r\n\r\n") == std::string::npos && wait_readable(client)) {
            const ssize_t n = read(client, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            head.append(buffer, static_cast<std::size_t>(n));
        }
        request_.set_value(head);
        (void)!write(client, reply.data(), reply.size());
        // Holding the connection open gives the probe no end of the body, so it has to fall back
        // on its read time-out.
        if (hold) {
            pollfd stop{stop_[0], POLLIN, 0};
            poll(&stop, 1, -1);
        }
        close(client);
    }

    int listener_;
    int stop_[2];
    std::uint16_t port_;
    std::promise<std::string> request_;
    std::thread thread_;
};

struct ProbeCase {
    const char* name;
    std::string reply;
    bool hold;  // the server leaves the connection open after its reply
    bool healthy;
};

// Makes gtest show the case name instead of the raw reply bytes.
void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.name; }

class HealthProbe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(HealthProbe, JudgesTheAnswer) {
    const ProbeCase& c = GetParam();
    OneShotServer server(c.reply, c.hold);
    const auto start = Clock::now();
    EXPECT_EQ(health_ok(server.port()), c.healthy);
    // A held connection should take at least 1.9 s, so the probe waits about 2 s on a silent peer
    // before judging.
    if (c.hold) {
        // The answer is only complete once the read times out.
        EXPECT_GE(seconds_since(start), 1.9);
        // Far above the 2 s read time-out: a loaded two-core machine may stall
        // the probe, and the bound only has to catch a probe that never gives up.
        EXPECT_LT(seconds_since(start), 10.0);
    }
    // The probe sends exactly one HTTP/1.1 GET with a Host header for the port and Connection:
    // close.
    EXPECT_EQ(server.request(), "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                                    "\r\nConnection: close\r\n\r\n");
}

// No Content-Length: the body ends when the server closes the connection.
const std::string json_head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n";

// Spaces and extra fields are accepted, a tab before the value is not; HTTP/1.0 passes, while
// HTTP/2 and a 503 fail even with an ok body; a silent or cut-off held answer is unhealthy.
INSTANTIATE_TEST_SUITE_P(
    Answers, HealthProbe,
    ::testing::Values(
        ProbeCase{"ok_true_with_blank", json_head + "{\"ok\": true, \"name\": \"M\xC3\xB6rk\xC3\xB6\"}", false, true},
        ProbeCase{"http_1_0", "HTTP/1.0 200 OK\r\n\r\n{\"ok\":true}", false, true},
        ProbeCase{"ok_false", json_head + "{\"ok\": false}", false, false},
        ProbeCase{"tab_is_not_removed", json_head + "{\"ok\":\ttrue}", false, false},
        ProbeCase{"status_503", "HTTP/1.1 503 Service Unavailable\r\n\r\n{\"ok\": true}", false, false},
        ProbeCase{"http_2", "HTTP/2 200\r\n\r\n{\"ok\": true}", false, false}, ProbeCase{"no_answer", "", true, false},
        ProbeCase{"cut_inside_multibyte_character", json_head + "{\"ok\": true, \"name\": \"M\xC3", true, false}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

TEST(HealthProbe, RefusedConnectionIsUnhealthyAtOnce) {
    // Nothing listens on the returned port, unless another process takes it in the meantime.
    const base::Result<std::uint16_t> free = free_port();  // nobody listens there now
    ASSERT_TRUE(free) << free.error();
    const std::optional<std::uint16_t> port = free.value();
    const auto start = Clock::now();
    EXPECT_FALSE(health_ok(*port));
    // A refused connection must be judged at once, without waiting for any time-out.
    EXPECT_LT(seconds_since(start), 0.4);
}

TEST(Port, FreePortCanBeBoundAgain) {
    const base::Result<std::uint16_t> free = free_port();
    ASSERT_TRUE(free) << free.error();
    const std::optional<std::uint16_t> port = free.value();
    // free_port yields a real port, never 0, and nothing is left bound to it.
    EXPECT_NE(*port, 0);
    const int fd = listen_loopback(*port);
    EXPECT_GE(fd, 0);
    close(fd);
}

TEST(Port, RelaunchKeepsThePreviousPortWhileItIsFree) {
    const std::uint16_t previous = free_port().value();
    // While the port is free it is kept; once the test binds it, a different nonzero port comes
    // back.
    EXPECT_EQ(keep_or_replace_port(previous), previous);

    const int taken = listen_loopback(previous);
    ASSERT_GE(taken, 0);
    const std::uint16_t replaced = keep_or_replace_port(previous);
    EXPECT_NE(replaced, previous);
    EXPECT_NE(replaced, 0);
    close(taken);
}

}  // namespace
}  // namespace sidecar::test
