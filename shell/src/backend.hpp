// The shell's side of the backend: the launch decision, the command each
// launch runs, the "backend-status" events, `backend_port` and the stop at
// exit. The supervisor itself (shell/sidecar) knows nothing of any of this.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "base/result.hpp"
#include "sidecar.hpp"
#include "webhost/webhost.hpp"

namespace talvo {

// How the backend is launched.
struct BackendCmd {
    // The interpreter shipped in the resource folder's `sidecar` folder.
    struct Installed {
        std::string sidecar;
        bool operator==(const Installed&) const = default;
    };
    // A developer's interpreter running the module from a source folder.
    struct Dev {
        std::string python, src;
        bool operator==(const Dev&) const = default;
    };
    std::variant<Installed, Dev> launch;
    bool operator==(const BackendCmd&) const = default;
};

// What the launch decision reads from the process's environment.
struct LaunchEnv {
    std::optional<std::string> kelda_python;       // KELDA_PYTHON; empty counts as set
    std::optional<std::string> kelda_backend_src;  // KELDA_BACKEND_SRC
    std::string build_source_dir;                  // the shell's source folder when it was built
};

LaunchEnv launch_env_of_process();

// KELDA_PYTHON chooses the development launch; otherwise the resource folder
// must hold the shipped interpreter. The error is the missing-backend text.
// `resource_dir` is asked only when KELDA_PYTHON is unset.
base::Result<BackendCmd> decide_launch(const LaunchEnv& env,
                                       const std::function<base::Result<std::string>()>& resource_dir);

// The command of one launch on `port`, started by process `parent`, with the
// key the keychain gave (absent or empty: no key variables at all).
sidecar::Command backend_command(const BackendCmd& cmd, std::uint16_t port, pid_t parent,
                                 const std::optional<std::string>& key);

// Runs `lookup` on a thread "kelda-keychain" of its own and waits for its
// answer at most `wait`; a late answer is dropped. No thread, a time-out, an
// absent and an empty key all give no key.
using KeyLookup = std::function<std::optional<std::string>()>;
std::optional<std::string> key_for_launch(KeyLookup lookup, std::chrono::milliseconds wait);

// The command factory handed to the supervisor: reads the keychain afresh
// for every launch, so a key stored or deleted reaches the next launch.
sidecar::Command make_backend_command(const BackendCmd& cmd, std::uint16_t port);

// The payload of "backend-status".
struct StatusEvent {
    std::string state;
    std::optional<std::uint16_t> port;
    std::uint32_t restarts = 0;
    std::optional<std::string> message;

    static StatusEvent of(const sidecar::Status& status);
    webhost::Json serialize() const;  // keys in the order above
};

// The supervisor's status callback: raises "backend-status" to every listener.
sidecar::StatusCallback emit_backend_status(webhost::AppHandle app);

// The shell's handle on the backend: why no backend was started, or the
// running supervisor. Made empty before the window exists; the launch
// decision fills it in the setup hook, before any command is served.
class Backend {
public:
    Backend() = default;
    explicit Backend(std::string startup_error) : error_(std::move(startup_error)) {}
    explicit Backend(std::shared_ptr<sidecar::Supervisor> supervisor) : supervisor_(std::move(supervisor)) {}
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    void launched(std::shared_ptr<sidecar::Supervisor> supervisor);
    void launch_failed(std::string error);

    // The blocking body of `backend_port`: waits, without holding the lock,
    // until the backend is ready, has failed or was stopped.
    base::Result<std::uint16_t> port() const;

    // Stops the backend's whole process group and joins the supervisor; the
    // lock is held throughout so no new waiter picks the supervisor up.
    void shutdown();

private:
    mutable std::mutex mutex_;  // guards both below
    std::optional<std::string> error_;
    std::shared_ptr<sidecar::Supervisor> supervisor_;
};

// The launch decision of the setup hook: starts the supervisor, or prints
// "talvo: " and the missing-backend text; records either in `backend`.
void start_backend(webhost::AppHandle& app, Backend& backend);

}  // namespace talvo
