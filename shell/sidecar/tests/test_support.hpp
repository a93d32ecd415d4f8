// Small helpers shared by the supervisor's tests: temporary folders, looks
// into /proc, a status recorder and a standard-error capture.
#pragma once

#include "base/test_files.hpp"
#include "sidecar.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace sidecar::test {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Seconds elapsed on the steady clock, as a double for comparing with fractional bounds.
inline double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Polls `done` every 10 ms until it holds or `timeout` passes.
inline bool eventually(const std::function<bool()>& done, Duration timeout = 10s) {
    const auto deadline = Clock::now() + timeout;
    // The condition is checked before the deadline, so one that already holds returns true at
    // once, and it is checked once more after the last sleep.
    while (!done()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

using test_files::TempDir;

// The one-letter state of /proc/PID/stat, or 0 when there is no such process.
inline char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content;
    if (!std::getline(stat, content)) {
        return 0;
    }
    // The command name in parentheses may itself contain spaces or ')', so the state letter is
    // found two places after the last ')'.
    const auto paren = content.rfind(')');
    // An unreadable or cut-short line counts as no process.
    return paren == std::string::npos || paren + 2 >= content.size() ? 0 : content[paren + 2];
}

// A zombie has ended; only its parent's bookkeeping is left.
inline bool process_gone(pid_t pid) {
    const char state = process_state(pid);
    // 'Z' is a zombie and 'X' a dead task; both have ended.
    return state == 0 || state == 'Z' || state == 'X';
}

// Reads the parent pid, the field after the state, or -1 when the process has gone.
inline pid_t parent_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content;
    if (!std::getline(stat, content)) {
        return -1;
    }
    std::istringstream rest(content.substr(content.rfind(')') + 2));
    char state;
    pid_t parent = -1;
    rest >> state >> parent;
    return parent;
}

// directory_iterator throws if the folder cannot be read.
inline std::vector<std::string> list_dir(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Every process (zombies too) whose parent is this test process.
inline std::vector<pid_t> children_of_this_process() {
    std::vector<pid_t> children;
    for (const std::string& name : list_dir("/proc")) {
        // Skips non-numeric /proc entries such as "self".
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = std::stoi(name);
        // A process that vanished after the listing yields -1 and is skipped.
        if (parent_of(pid) == getpid()) {
            children.push_back(pid);
        }
    }
    return children;
}

// A thread that ended during the listing leaves an empty name.
inline std::vector<std::string> thread_names() {
    std::vector<std::string> names;
    for (const std::string& task : list_dir("/proc/self/task")) {
        std::ifstream comm("/proc/self/task/" + task + "/comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    return names;
}

// The listing's own open directory stream is included, which cancels out when two counts are
// compared.
inline std::size_t open_descriptor_count() { return list_dir("/proc/self/fd").size(); }

// The "ROLE PID" lines the fake backend appends to its record file.
inline std::vector<pid_t> recorded_pids(const std::filesystem::path& file, const std::string& role = "") {
    std::vector<pid_t> pids;
    std::ifstream in(file);
    std::string line_role;
    pid_t pid;
    // Reading stops at end of file or at the first malformed line; an empty role keeps every line.
    while (in >> line_role >> pid) {
        if (role.empty() || line_role == role) {
            pids.push_back(pid);
        }
    }
    return pids;
}

// Records every reported status with the instant it arrived.
class StatusLog {
public:
    struct Entry {
        Status status;
        Clock::time_point at;
    };

    // Captures this, so the log must outlive whatever holds the callback; the extra hook is copied
    // under the lock but run outside it, so it may call entries() without deadlocking.
    StatusCallback callback() {
        return [this](const Status& status) {
            std::function<void(const Status&)> extra;
            {
                std::lock_guard lock(mutex_);
                entries_.push_back({status, Clock::now()});
                extra = extra_;
            }
            if (extra) {
                extra(status);
            }
            // Waiters are notified only after the extra hook has returned.
            cond_.notify_all();
        };
    }

    // Runs after each record, on the supervisor thread.
    void on_each(std::function<void(const Status&)> extra) {
        std::lock_guard lock(mutex_);
        extra_ = std::move(extra);
    }

    // Returns a copy so callers can read it while the supervisor keeps reporting.
    std::vector<Entry> entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }

    std::vector<Status> statuses() {
        std::vector<Status> result;
        for (const Entry& entry : entries()) {
            result.push_back(entry.status);
        }
        return result;
    }

    // Waits until some recorded status satisfies `match`; yields its index.
    template <class Match>
    std::optional<std::size_t> wait_for(Match match, Duration timeout = 20s) {
        std::unique_lock lock(mutex_);
        std::optional<std::size_t> found;
        cond_.wait_for(lock, timeout, [&] {
            for (std::size_t i = 0; i < entries_.size(); ++i) {
                if (match(entries_[i].status)) {
                    found = i;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    template <class Variant>
    std::optional<std::size_t> wait_for_variant(Duration timeout = 20s) {
        return wait_for([](const Status& s) { return std::holds_alternative<Variant>(s.value); }, timeout);
    }

    // Yields count - 1, the index of the count-th report, once at least count reports exist.
    std::optional<std::size_t> wait_for_count(std::size_t count, Duration timeout = 20s) {
        std::unique_lock lock(mutex_);
        if (!cond_.wait_for(lock, timeout, [&] { return entries_.size() >= count; })) {
            return std::nullopt;
        }
        return count - 1;
    }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    std::vector<Entry> entries_;
    std::function<void(const Status&)> extra_;
};

// Sends this process's standard error (and that of children started
// meanwhile) to a file until `take` is called.
class StderrCapture {
public:
    StderrCapture() {
        // Flushes pending output first so it reaches the real standard error, not the file.
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        file_ = std::tmpfile();
        // Child processes inherit descriptor 2, so their output lands in the file too.
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture() {
        // Restores standard error if take was never called.
        restore();
        std::fclose(file_);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string take() {
        // Standard error is restored first, so later output reaches the terminal; the whole file
        // is then read from its start.
        restore();
        std::rewind(file_);
        std::string text;
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) {
            text.append(buffer, n);
        }
        return text;
    }

private:
    void restore() {
        // The saved_ check makes restore a no-op once it has run.
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
        }
    }
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

inline std::string lines_with_prefix(const std::string& text, const std::string& prefix) {
    std::string result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // rfind from position 0 matches only at the start, so kept lines begin with the prefix;
        // with no match the result is empty.
        if (line.rfind(prefix, 0) == 0) {
            result += line + "\n";
        }
    }
    return result;
}

}  // namespace sidecar::test
