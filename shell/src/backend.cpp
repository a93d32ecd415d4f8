/*
 * Decides how the backend process is started, builds the command for each launch and keeps the
 * running supervisor for the commands that need its port. `start_backend` runs `decide_launch`
 * once and captures the chosen BackendCmd in the factory handed to the supervisor. The supervisor
 * calls `make_backend_command` on every launch, and that reads the keychain through
 * `key_for_launch` under a time limit. Status changes become "backend-status" events through
 * `emit_backend_status`. `Backend` holds either the startup error or the supervisor under one
 * mutex; `port` reads it and `shutdown` clears it.
 */
#include "backend.hpp"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include "keychain.hpp"
#include "resource_dir.hpp"

namespace talvo {

namespace {

namespace fs = std::filesystem;

// How long each launch waits for the keychain before starting without a key.
constexpr std::chrono::milliseconds key_wait{3000};

// A shell's loader and Python settings must not reach the shipped interpreter.
constexpr const char* installed_removed[] = {
    "LD_LIBRARY_PATH", "LD_PRELOAD",    "DYLD_LIBRARY_PATH", "DYLD_INSERT_LIBRARIES", "PYTHONHOME",
    "PYTHONPATH",      "PYTHONSTARTUP", "PYTHONUSERBASE",    "PYTHONEXECUTABLE",      "VIRTUAL_ENV",
};

std::string missing_backend(const std::string& what) {
    return "the bundled backend (sidecar) is missing from this installation (" + what + " not found)";
}

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

// build_source_dir comes from a compile-time macro, so the development fallback path is fixed when
// the shell is built.
LaunchEnv launch_env_of_process() { return {env("KELDA_PYTHON"), env("KELDA_BACKEND_SRC"), TALVO_SHELL_SOURCE_DIR}; }

base::Result<BackendCmd> decide_launch(const LaunchEnv& env,
                                       const std::function<base::Result<std::string>()>& resource_dir) {
    if (env.kelda_python) {
        // With KELDA_BACKEND_SRC unset, the source folder is taken relative to the build's shell
        // folder, e.g. /x/shell gives /x/shell/../backend/src.
        std::string src = env.kelda_backend_src ? *env.kelda_backend_src
                                                : (fs::path(env.build_source_dir) / "../backend/src").string();
        return BackendCmd{BackendCmd::Dev{*env.kelda_python, std::move(src)}};
    }
    auto resources = resource_dir();
    if (!resources) return base::Error{missing_backend("no resource dir: " + resources.error())};
    const fs::path sidecar = fs::path(resources.value()) / "sidecar";
    const std::string python = (sidecar / "python/bin/python3").string();
    struct stat info;
    // Only the interpreter's presence is checked; a stat failure of any kind counts as missing.
    if (::stat(python.c_str(), &info) != 0) return base::Error{missing_backend(python)};
    return BackendCmd{BackendCmd::Installed{sidecar.string()}};
}

sidecar::Command backend_command(const BackendCmd& cmd, std::uint16_t port, pid_t parent,
                                 const std::optional<std::string>& key) {
    // Starts with an empty program; each branch below sets the real one.
    sidecar::Command command("");
    if (const auto* installed = std::get_if<BackendCmd::Installed>(&cmd.launch)) {
        command.program = (fs::path(installed->sidecar) / "python/bin/python3").string();
        // The inherited loader and Python variables are removed, and isolated mode (-I) plus
        // PYTHONNOUSERSITE keep user and environment paths away from the shipped interpreter.
        for (const char* name : installed_removed) command.remove_env(name);
        command.set_env("PYTHONNOUSERSITE", "1").set_env("PYTHONDONTWRITEBYTECODE", "1");
        command.arg("-I").arg("-m").arg("kelda.server");
        // Only the installed launch sets a working folder; the development launch inherits the
        // shell's.
        command.working_dir = installed->sidecar;
    } else {
        const auto& dev = std::get<BackendCmd::Dev>(cmd.launch);
        command.program = dev.python;
        command.arg("-m").arg("kelda.server");
        // PYTHONPATH points at the source folder so `-m kelda.server` imports the module from
        // there; other inherited variables are kept.
        command.set_env("PYTHONPATH", dev.src);
    }
    // The server listens on loopback only, on the port the supervisor passed for this launch.
    command.arg("--host").arg("127.0.0.1").arg("--port").arg(std::to_string(port)).arg("--desktop");
    command.set_env("KELDA_PARENT_PID", std::to_string(parent));
    // Both key variables are removed first, so a value inherited from the shell's environment
    // never reaches the backend; they come back only with a non-empty keychain key.
    command.remove_env("KELDA_ANTHROPIC_API_KEY").remove_env("KELDA_ANTHROPIC_KEY_SOURCE");
    if (key && !key->empty()) {
        command.set_env("KELDA_ANTHROPIC_API_KEY", *key).set_env("KELDA_ANTHROPIC_KEY_SOURCE", "keychain");
    }
    return command;
}

std::optional<std::string> key_for_launch(KeyLookup lookup, std::chrono::milliseconds wait) {
    // The one-shot channel: the thread keeps its end alive, so a lookup that
    // answers after the wait sends into a channel nobody reads.
    auto channel = std::make_shared<std::promise<std::optional<std::string>>>();
    std::future<std::optional<std::string>> answer = channel->get_future();
    try {
        // The thread owns a shared_ptr to the promise, so set_value stays valid even after this
        // function has returned on a time-out.
        std::thread([channel, lookup = std::move(lookup)] {
            pthread_setname_np(pthread_self(), "kelda-keychain");
            std::optional<std::string> key;
            try {
                key = lookup();
            } catch (...) {
                // a failed lookup is no key
            }
            channel->set_value(std::move(key));
        }).detach();
    } catch (const std::system_error&) {
        // std::thread throws system_error when no thread can be created; the launch then goes
        // ahead without a key.
        return std::nullopt;
    }
    // After a time-out the detached thread may still be blocked in the lookup; its answer is
    // discarded.
    if (answer.wait_for(wait) != std::future_status::ready) return std::nullopt;
    std::optional<std::string> key = answer.get();
    // An empty key is treated as no key, matching backend_command's rule.
    if (key && key->empty()) return std::nullopt;
    return key;
}

sidecar::Command make_backend_command(const BackendCmd& cmd, std::uint16_t port) {
    // The shell's own pid becomes KELDA_PARENT_PID, and the keychain is read afresh for this
    // launch.
    return backend_command(cmd, port, ::getpid(), key_for_launch(keychain_key, key_wait));
}

// Starting reports zero restarts; Restarting puts its attempt number in restarts and its reason in
// message; Failed keeps only its text, with no port; any other status maps to "stopped".
StatusEvent StatusEvent::of(const sidecar::Status& status) {
    using sidecar::Status;
    if (const auto* s = std::get_if<Status::Starting>(&status.value)) return {"starting", s->port, 0, std::nullopt};
    if (const auto* s = std::get_if<Status::Ready>(&status.value)) return {"ready", s->port, s->restarts, std::nullopt};
    if (const auto* s = std::get_if<Status::Restarting>(&status.value))
        return {"restarting", s->port, s->attempt, s->reason};
    if (const auto* s = std::get_if<Status::Failed>(&status.value)) return {"failed", std::nullopt, 0, s->text};
    return {"stopped", std::nullopt, 0, std::nullopt};
}

webhost::Json StatusEvent::serialize() const {
    webhost::Json json;
    json["state"] = state;
    // Absent optionals become JSON null, so the page always receives all four keys.
    json["port"] = port ? webhost::Json(*port) : webhost::Json(nullptr);
    json["restarts"] = restarts;
    json["message"] = message ? webhost::Json(*message) : webhost::Json(nullptr);
    return json;
}

sidecar::StatusCallback emit_backend_status(webhost::AppHandle app) {
    // The handle is captured by value so the callback can outlive the caller's copy.
    return [app](const sidecar::Status& status) { app.emit("backend-status", StatusEvent::of(status).serialize()); };
}

void Backend::launched(std::shared_ptr<sidecar::Supervisor> supervisor) {
    std::lock_guard lock(mutex_);
    supervisor_ = std::move(supervisor);
}

void Backend::launch_failed(std::string error) {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
}

base::Result<std::uint16_t> Backend::port() const {
    std::shared_ptr<sidecar::Supervisor> supervisor;
    {
        std::lock_guard lock(mutex_);
        // A recorded launch error takes precedence and is returned at once.
        if (error_) return base::Error{*error_};
        // Copying the shared_ptr keeps the supervisor alive during the wait even if shutdown
        // clears the field meanwhile.
        supervisor = supervisor_;
    }
    // Null here means shutdown has run or no launch has been recorded.
    if (!supervisor) return base::Error{"backend stopped"};
    // Blocks outside the lock, so launched, shutdown and other callers are not held up by the
    // wait.
    return supervisor->wait_ready();
}

void Backend::shutdown() {
    std::lock_guard lock(mutex_);
    // exchange leaves the field null, so a second shutdown does nothing and later port calls
    // answer "backend stopped".
    if (auto supervisor = std::exchange(supervisor_, nullptr)) supervisor->shutdown();
}

void start_backend(webhost::AppHandle& app, Backend& backend) {
    const std::string product = app.config().product_name;
    // resource_dir is consulted only when KELDA_PYTHON is unset.
    auto decision = decide_launch(launch_env_of_process(), [&] { return resource_dir(product); });
    if (!decision) {
        // The text is both printed and recorded, so a later backend_port answers with the same
        // message.
        std::fprintf(stderr, "talvo: %s\n", decision.error().c_str());
        std::fflush(stderr);
        backend.launch_failed(decision.error());
        return;
    }
    // The factory keeps its own copy of the decision; each launch builds a new command for the
    // supervisor's port, with a fresh keychain read.
    backend.launched(sidecar::Supervisor::start(
        [cmd = std::move(decision.value())](std::uint16_t port) { return make_backend_command(cmd, port); },
        sidecar::SupervisorConfig{}, emit_backend_status(app)));
}

}  // namespace talvo
