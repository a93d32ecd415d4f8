// Spawning the child in a process group of its own, looking at how it ended,
// and removing what is left of its group.
#include "sidecar.hpp"

#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include "base/files.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

extern char** environ;

namespace sidecar {

namespace {

using Clock = std::chrono::steady_clock;

// Members that ignore SIGTERM get SIGKILL after at most this long, whatever
// grace the caller allows.
constexpr Duration cleanup_grace_cap = std::chrono::seconds(2);
constexpr auto cleanup_poll = std::chrono::milliseconds(25);

std::string_view env_name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// This process's environment with the command's changes applied in order.
std::vector<std::string> child_environment(const std::vector<EnvChange>& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    for (const EnvChange& change : changes) {
        std::erase_if(entries, [&](const std::string& e) { return env_name(e) == change.name; });
        if (change.value) {
            entries.push_back(change.name + "=" + *change.value);
        }
    }
    return entries;
}

// The paths exec tries, in order, as execvp would: the program itself when it
// names a path, else each PATH entry joined with it.
std::vector<std::string> exec_candidates(const std::string& program, const std::vector<std::string>& environment) {
    if (program.find('/') != std::string::npos) {
        return {program};
    }
    std::string path = "/bin:/usr/bin";
    for (const std::string& entry : environment) {
        // An entry without "=" names no value, as getenv would read it.
        if (entry.starts_with("PATH=")) {
            path = entry.substr(5);
        }
    }
    std::vector<std::string> candidates;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find(':', start);
        std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        candidates.push_back((dir.empty() ? std::string(".") : dir) + "/" + program);
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return candidates;
}

std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Marks every descriptor above standard error close-on-exec. Async-signal
// safe: one system call, or where the kernel lacks it, a loop of fcntl.
void close_inherited_at_exec() {
    if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    rlimit limit{};
    int last = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                   ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20))
                   : 65536;
    for (int fd = 3; fd < last; ++fd) {
        int flags = fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC)) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

// The child's side of `spawn`. Runs after fork in a copy of a multi-threaded
// process, so only async-signal-safe calls: no allocation, no locks.
[[noreturn]] void exec_child(int error_pipe, const char* working_dir, PreExecHook pre_exec, char* const* candidates,
                             char* const* argv, char* const* envp) {
    // Threads of the parent may block signals; the child must start with none
    // blocked or it would ignore the SIGTERM that stops its group.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The backend inherits standard input, output and error only: whatever
    // else this process holds open (sockets, files of the web view, the error
    // pipe itself) is closed by the exec.
    close_inherited_at_exec();

    int error = 0;
    if (working_dir != nullptr && chdir(working_dir) != 0) {
        error = errno;
    } else if (pre_exec != nullptr && (error = pre_exec()) != 0) {
        // the hook's errno is the answer
    } else {
        bool denied = false;
        error = ENOENT;
        for (char* const* path = candidates; *path != nullptr; ++path) {
            execve(*path, argv, envp);
            const int e = errno;
            if (e == EACCES) {
                denied = true;
            } else if (e != ENOENT && e != ENOTDIR) {
                error = e;
                break;
            }
        }
        if (error == ENOENT && denied) {
            error = EACCES;
        }
    }
    base::write_all(error_pipe, std::string_view(reinterpret_cast<const char*>(&error), sizeof error));
    _exit(127);
}

std::string signal_name(int signal) {
    static constexpr std::array<std::pair<int, const char*>, 31> names{{
        {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},       {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
        {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"},     {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
        {SIGKILL, "SIGKILL"}, {SIGUSR1, "SIGUSR1"},     {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
        {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"},     {SIGTERM, "SIGTERM"}, {SIGSTKFLT, "SIGSTKFLT"},
        {SIGCHLD, "SIGCHLD"}, {SIGCONT, "SIGCONT"},     {SIGSTOP, "SIGSTOP"}, {SIGTSTP, "SIGTSTP"},
        {SIGTTIN, "SIGTTIN"}, {SIGTTOU, "SIGTTOU"},     {SIGURG, "SIGURG"},   {SIGXCPU, "SIGXCPU"},
        {SIGXFSZ, "SIGXFSZ"}, {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGWINCH, "SIGWINCH"},
        {SIGIO, "SIGIO"},     {SIGPWR, "SIGPWR"},       {SIGSYS, "SIGSYS"},
    }};
    for (const auto& [number, name] : names) {
        if (number == signal) {
            return name;
        }
    }
    return {};
}

bool group_has_member(std::int32_t pgid) { return kill(-pgid, 0) == 0; }

// The system's text for an errno value, as the supervisor reports it.
base::Error system_failure(int err) { return base::Error{std::strerror(err)}; }

}  // namespace

Command& Command::arg(std::string value) {
    args.push_back(std::move(value));
    return *this;
}

Command& Command::set_env(std::string name, std::string value) {
    env.push_back({std::move(name), std::move(value)});
    return *this;
}

Command& Command::remove_env(std::string name) {
    env.push_back({std::move(name), std::nullopt});
    return *this;
}

base::Result<Child> spawn(const Command& command, PreExecHook pre_exec) {
    // Everything the child needs is built here, before the fork.
    std::vector<std::string> environment = child_environment(command.env);
    std::vector<std::string> candidates = exec_candidates(command.program, environment);
    std::vector<std::string> arguments{command.program};
    arguments.insert(arguments.end(), command.args.begin(), command.args.end());
    const std::vector<char*> envp = c_strings(environment);
    const std::vector<char*> candidate_paths = c_strings(candidates);
    const std::vector<char*> argv = c_strings(arguments);
    const char* working_dir = command.working_dir ? command.working_dir->c_str() : nullptr;

    // The child reports a failure before exec through this pipe; a successful
    // exec closes it unwritten.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return system_failure(errno);
    }
    base::UniqueFd read_end(ends[0]), write_end(ends[1]);
    const pid_t pid = fork();
    if (pid < 0) {
        return system_failure(errno);
    }
    if (pid == 0) {
        exec_child(write_end.get(), working_dir, pre_exec, candidate_paths.data(), argv.data(), envp.data());
    }
    write_end.reset();

    int child_error = 0;
    ssize_t n;
    do {
        n = read(read_end.get(), &child_error, sizeof child_error);
    } while (n < 0 && errno == EINTR);
    read_end.reset();
    if (n != static_cast<ssize_t>(sizeof child_error)) {
        return Child{pid};
    }
    // The child never ran the program; collect it so no zombie stays behind.
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    return system_failure(child_error);
}

int prepare() noexcept {
    if (setpgid(0, 0) != 0) {
        return errno;
    }
    if (prctl(PR_SET_PDEATHSIG, static_cast<unsigned long>(SIGTERM)) != 0) {
        return errno;
    }
    return 0;
}

void signal_group(std::optional<std::int32_t> pgid, int signal) {
    if (pgid && *pgid >= 2) {
        kill(-*pgid, signal);
    }
}

std::string describe_wait_status(int wait_status) {
    if (WIFEXITED(wait_status)) {
        return "exit status: " + std::to_string(WEXITSTATUS(wait_status));
    }
    if (WIFSIGNALED(wait_status)) {
        const int signal = WTERMSIG(wait_status);
        std::string text = "signal: " + std::to_string(signal);
        if (const std::string name = signal_name(signal); !name.empty()) {
            text += " (" + name + ")";
        }
        if (WCOREDUMP(wait_status)) {
            text += " (core dumped)";
        }
        return text;
    }
    return "wait status: " + std::to_string(wait_status);
}

std::optional<std::string> reap(Inner& inner) {
    std::lock_guard lock(inner.mutex);
    if (!inner.state.child) {
        return std::nullopt;
    }
    int wait_status = 0;
    pid_t result;
    do {
        result = waitpid(inner.state.child->pid, &wait_status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0) {
        return std::nullopt;
    }
    inner.state.child.reset();
    if (result < 0) {
        return "wait failed: " + std::system_category().message(errno);
    }
    return describe_wait_status(wait_status);
}

void cleanup_group(Inner& inner, Duration grace) {
    std::optional<std::int32_t> pgid;
    {
        std::lock_guard lock(inner.mutex);
        pgid = std::exchange(inner.state.pgid, std::nullopt);
    }
    if (!pgid || *pgid < 2 || !group_has_member(*pgid)) {
        return;
    }
    kill(-*pgid, SIGTERM);
    const auto deadline = Clock::now() + std::min(grace, cleanup_grace_cap);
    while (group_has_member(*pgid)) {
        if (Clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(cleanup_poll);
    }
    if (group_has_member(*pgid)) {
        kill(-*pgid, SIGKILL);
    }
}

}  // namespace sidecar
