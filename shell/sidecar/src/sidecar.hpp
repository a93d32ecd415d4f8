// The backend supervisor: runs one child program in a process group of its
// own on a loopback port, probes its health, restarts it with a doubling
// back-off and stops the whole group on shutdown. It knows nothing of the
// shell; the shell hands it a command factory, a configuration and a status
// callback.
//
// Lock order: `Supervisor`'s thread mutex and `Inner`'s state mutex are never
// held together. Nothing slow (the factory, spawning, probing, sleeping, the
// status callback) ever runs under the state mutex.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include "base/result.hpp"

namespace sidecar {

using Duration = std::chrono::nanoseconds;

// ---------------------------------------------------------------------------
// Commands and child processes

// One change to the environment the child inherits from this process:
// a value sets the variable, no value removes it. Changes apply in order.
struct EnvChange {
    std::string name;
    std::optional<std::string> value;
    bool operator==(const EnvChange&) const = default;
};

// A complete command to spawn. Standard input, output and error are inherited.
// A program name without a slash is looked up in PATH (the child's PATH when
// the command sets one).
struct Command {
    explicit Command(std::string program_) : program(std::move(program_)) {}

    std::string program;
    std::vector<std::string> args;
    std::vector<EnvChange> env;
    std::optional<std::string> working_dir;  // absent: this process's own

    Command& arg(std::string value);
    Command& set_env(std::string name, std::string value);
    Command& remove_env(std::string name);
};

// Runs in the child between fork and exec; returns 0 or an errno value.
// Must call only async-signal-safe functions.
using PreExecHook = int (*)() noexcept;

// Handle on a spawned child that has not been waited for yet.
struct Child {
    pid_t pid = 0;
};

// Forks and executes `command`, running `pre_exec` in the child first. Fails
// with the system's text for whatever step failed in the child (directory
// change, hook or exec) or in this process.
base::Result<Child> spawn(const Command& command, PreExecHook pre_exec);

// The pre-exec hook of every backend: a process group of its own (so the
// backend and everything it starts can be signalled together) and SIGTERM
// when the spawning thread dies.
int prepare() noexcept;

// Sends `signal` to the process group when the id is at least 2: 0 and 1
// would address this process's own group or every process.
void signal_group(std::optional<std::int32_t> pgid, int signal);

// "exit status: 3", "signal: 9 (SIGKILL)", "signal: 11 (SIGSEGV) (core dumped)".
std::string describe_wait_status(int wait_status);

// ---------------------------------------------------------------------------
// Loopback ports and the health probe

// A port the system had free on 127.0.0.1 a moment ago.
base::Result<std::uint16_t> free_port();

// On a relaunch: the previous port while it can still be bound, else a fresh
// free port, else the previous port anyway.
std::uint16_t keep_or_replace_port(std::uint16_t previous);

// One "GET /health" on 127.0.0.1:port. Healthy only on an HTTP/1.x answer
// with status 200 whose text, with blanks removed, holds "ok":true.
bool health_ok(std::uint16_t port);

// ---------------------------------------------------------------------------
// Configuration and status

// The defaults are the values the application runs with; tests pass
// shorter durations.
struct SupervisorConfig {
    Duration ready_timeout = std::chrono::seconds(90);
    Duration restart_window = std::chrono::seconds(120);
    Duration backoff_initial = std::chrono::milliseconds(500);
    Duration backoff_max = std::chrono::seconds(5);
    Duration stop_grace = std::chrono::seconds(5);
    std::optional<std::uint16_t> port;  // absent: a free port is chosen
    std::uint32_t max_restarts = 5;
};

struct Status {
    struct Starting {
        std::uint32_t attempt = 0;
        std::uint16_t port = 0;
        bool operator==(const Starting&) const = default;
    };
    struct Ready {
        std::uint32_t pid = 0;
        std::uint32_t restarts = 0;
        std::uint16_t port = 0;
        bool operator==(const Ready&) const = default;
    };
    struct Restarting {
        std::string reason;
        std::uint32_t attempt = 0;
        std::uint16_t port = 0;
        bool operator==(const Restarting&) const = default;
    };
    struct Failed {
        std::string text;
        bool operator==(const Failed&) const = default;
    };
    struct Stopped {
        bool operator==(const Stopped&) const = default;
    };

    std::variant<Starting, Ready, Restarting, Failed, Stopped> value;

    Status() = default;
    Status(Starting v) : value(std::move(v)) {}
    Status(Ready v) : value(std::move(v)) {}
    Status(Restarting v) : value(std::move(v)) {}
    Status(Failed v) : value(std::move(v)) {}
    Status(Stopped v) : value(std::move(v)) {}
    bool operator==(const Status&) const = default;
};

using StatusCallback = std::function<void(const Status&)>;
using CommandFactory = std::function<Command(std::uint16_t port)>;

// Everything behind `Inner::mutex`.
struct State {
    Status status = Status::Starting{0, 0};  // never reported
    std::optional<std::int32_t> pgid;        // group of the current child
    std::optional<Child> child;              // cleared only by `reap`
    bool stopping = false;
};

// Shared by the supervisor thread and the `Supervisor` handle.
struct Inner {
    explicit Inner(StatusCallback callback) : on_status(std::move(callback)) {}

    const StatusCallback on_status;  // called on the supervisor thread only
    std::mutex mutex;
    State state;  // guarded by `mutex`
    std::condition_variable cond;

    // Stores `status` and reports it when it differs from the current one;
    // wakes every waiter either way. Takes the held lock and releases it
    // before the callback runs.
    void set(std::unique_lock<std::mutex> lock, Status status);
};

// Non-blocking look at the child: absent while it runs (or when there is
// none), else how it ended. An ended child's handle is dropped; the group id
// stays for `cleanup_group`.
std::optional<std::string> reap(Inner& inner);

// Takes the recorded group id and, when the group still has members, sends
// it SIGTERM and after min(grace, 2 s) SIGKILL.
void cleanup_group(Inner& inner, Duration grace);

// The supervisor thread's body; returns once the status is final.
void supervise(std::shared_ptr<Inner> inner, CommandFactory factory, SupervisorConfig config);

// ---------------------------------------------------------------------------

class Supervisor {
    struct Key {};  // only `start` makes supervisors

public:
    // Starts the thread "kelda-sidecar". The factory and the callback run on
    // that thread and must not throw.
    static std::unique_ptr<Supervisor> start(CommandFactory factory, SupervisorConfig config, StatusCallback on_status);

    // The port once the child is ready, or why there is none: the failure
    // text, "backend stopped", or, past the time-out, "timed out waiting for
    // the backend". Blocks while the child is starting or restarting.
    base::Result<std::uint16_t> wait_ready(std::optional<Duration> timeout = std::nullopt);

    // Stops the child's group (SIGTERM, then SIGKILL after the grace) and
    // joins the thread. Safe to call more than once.
    void shutdown();

    Supervisor(Key, SupervisorConfig config, std::shared_ptr<Inner> inner);
    ~Supervisor();
    Supervisor(const Supervisor&) = delete;
    Supervisor& operator=(const Supervisor&) = delete;

    const SupervisorConfig config;
    const std::shared_ptr<Inner>& inner() const { return inner_; }

private:
    std::shared_ptr<Inner> inner_;
    std::mutex thread_mutex_;
    std::optional<std::thread> thread_;  // guarded by `thread_mutex_`
};

}  // namespace sidecar
