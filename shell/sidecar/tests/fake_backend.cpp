// A stand-in for the backend, launched by the supervisor tests. By default it
// serves GET /health with {"ok": true} on 127.0.0.1:PORT until signalled.
//
//   --port N          port to serve (required unless --crash or --silent)
//   --record FILE     append "child PID" (and "grandchild PID") lines
//   --crash CODE      exit with CODE at once
//   --silent          never listen: the probe is never answered
//   --exit-after MS   serve for MS milliseconds, then exit with --exit-code
//   --exit-code C     status for --exit-after (default 0)
//   --ignore-term     ignore SIGTERM (inherited by the grandchild)
//   --grandchild      fork a process that sleeps until killed
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void record(const char* file, const char* role) {
    if (file == nullptr) {
        return;
    }
    const int fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror("fake_backend: record");
        std::exit(70);
    }
    const std::string line = std::string(role) + " " + std::to_string(getpid()) + "\n";
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        std::exit(70);
    }
    close(fd);
}

[[noreturn]] void sleep_forever() {
    while (true) {
        pause();
    }
}

void answer(int client) {
    // Read the request head; its content does not matter here.
    std::string request;
    char buffer[1024];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = read(client, buffer, sizeof buffer);
        if (n <= 0) {
            return;
        }
        request.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string body = "{\"ok\": true}";
    const std::string reply =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    (void)!write(client, reply.data(), reply.size());
}

}  // namespace

int main(int argc, char** argv) {
    int port = -1;
    const char* record_file = nullptr;
    int crash_code = -1;
    bool silent = false;
    long exit_after_ms = -1;
    int exit_code = 0;
    bool ignore_term = false;
    bool grandchild = false;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "fake_backend: %s needs a value\n", flag.c_str());
                std::exit(64);
            }
            return argv[++i];
        };
        if (flag == "--port")
            port = std::atoi(value());
        else if (flag == "--record")
            record_file = value();
        else if (flag == "--crash")
            crash_code = std::atoi(value());
        else if (flag == "--silent")
            silent = true;
        else if (flag == "--exit-after")
            exit_after_ms = std::atol(value());
        else if (flag == "--exit-code")
            exit_code = std::atoi(value());
        else if (flag == "--ignore-term")
            ignore_term = true;
        else if (flag == "--grandchild")
            grandchild = true;
        else {
            std::fprintf(stderr, "fake_backend: unknown flag %s\n", flag.c_str());
            return 64;
        }
    }

    if (ignore_term) {
        signal(SIGTERM, SIG_IGN);
    }
    record(record_file, "child");
    if (grandchild) {
        const pid_t pid = fork();
        if (pid < 0) {
            return 71;
        }
        if (pid == 0) {
            record(record_file, "grandchild");
            sleep_forever();
        }
    }
    if (crash_code >= 0) {
        return crash_code;
    }
    if (silent) {
        sleep_forever();
    }

    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (port < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0) {
        std::perror("fake_backend: listen");
        return 72;
    }

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(exit_after_ms);
    while (true) {
        int wait_ms = -1;
        if (exit_after_ms >= 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                return exit_code;
            }
            wait_ms = static_cast<int>(left);
        }
        pollfd waiting{listener, POLLIN, 0};
        if (poll(&waiting, 1, wait_ms) > 0) {
            const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                answer(client);
                close(client);
            }
        }
    }
}
