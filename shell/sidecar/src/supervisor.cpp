// The supervisor's state machine: launch, watch, restart with back-off, stop.
#include "sidecar.hpp"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <deque>

namespace sidecar {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Polling periods: 200 ms once the child is ready, 100 ms between probes before that, 20 ms while
// a stop is pending, 50 ms between a time-out SIGKILL and the next reap, and 25 ms while shutdown
// waits for the child to go.
constexpr auto poll_ready = milliseconds(200);
constexpr auto poll_unhealthy = milliseconds(100);
constexpr auto poll_stopping = milliseconds(20);
constexpr auto poll_after_kill = milliseconds(50);
constexpr auto poll_shutdown = milliseconds(25);

constexpr char thread_name[] = "kelda-sidecar";

// now + duration, without overflowing for "practically forever".
Clock::time_point deadline_after(Duration duration) {
    const Clock::time_point now = Clock::now();
    // Checks the headroom before adding, so a huge duration clamps to the latest representable
    // instant instead of overflowing into the past.
    if (duration > Clock::time_point::max() - now) {
        return Clock::time_point::max();
    }
    return now + std::chrono::duration_cast<Clock::duration>(duration);
}

std::string whole_seconds(Duration duration) {
    // Truncates toward zero, so 1500 ms prints as "1".
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
}

void print_backend_line(const std::string& message) {
    const std::string line = "kelda: backend " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Takes inner.mutex itself, so the caller must not already hold it; std::mutex is not recursive.
void set(Inner& inner, Status status) { inner.set(std::unique_lock(inner.mutex), std::move(status)); }

// Returns true when a shutdown was requested, after reporting Stopped.
bool stop_if_requested(Inner& inner) {
    std::unique_lock lock(inner.mutex);
    if (!inner.state.stopping) {
        return false;
    }
    // The held lock is handed to Inner::set, so the stopping check and the Stopped report happen
    // under one lock.
    inner.set(std::move(lock), Status::Stopped{});
    return true;
}

// Outcome of one launch; message feeds the log line and the Restarting or Failed text.
struct LaunchEnd {
    std::string message;
    bool reset = false;  // the launch had been ready: the back-off starts over
};

// Watches a spawned child until it ends; yields why it ended.
LaunchEnd watch(Inner& inner, const SupervisorConfig& config, pid_t pid, std::uint32_t previous, std::uint16_t port) {
    // started bounds how long the child may stay unhealthy; stop_requested_at marks when this loop
    // first saw stopping, so the stop grace runs from then.
    const auto started = Clock::now();
    std::optional<Clock::time_point> stop_requested_at;
    bool ready = false;
    while (true) {
        // Reaping comes first in each round, so an exit is noticed while stopping and after a
        // SIGKILL alike.
        if (std::optional<std::string> exit = reap(inner)) {
            // A child that never passed the probe and exited with 1 yields "exited during startup
            // (exit status: 1)".
            std::string message = (ready ? "exited" : "exited during startup") + (" (" + *exit + ")");
            cleanup_group(inner, config.stop_grace);
            return {std::move(message), ready};
        }
        {
            std::unique_lock lock(inner.mutex);
            // While stopping, the lock is dropped before sleeping so shutdown can keep reading the
            // state; the child is given stop_grace, then its group gets SIGKILL on every 20 ms
            // round until reap sees the exit.
            if (inner.state.stopping) {
                lock.unlock();
                const auto now = Clock::now();
                if (!stop_requested_at) {
                    stop_requested_at = now;
                }
                if (now - *stop_requested_at > config.stop_grace) {
                    // Retaken only to read pgid, which reap and shutdown also touch.
                    lock.lock();
                    signal_group(inner.state.pgid, SIGKILL);
                    lock.unlock();
                }
                std::this_thread::sleep_for(poll_stopping);
                continue;
            }
        }
        // Once ready, the child is not probed again; the loop only waits for an exit or a stop.
        if (ready) {
            std::this_thread::sleep_for(poll_ready);
            continue;
        }
        // The first passing probe reports Ready with this pid, the previous attempt number and the
        // port.
        if (health_ok(port)) {
            set(inner, Status::Ready{static_cast<std::uint32_t>(pid), previous, port});
            ready = true;
            std::this_thread::sleep_for(poll_ready);
            continue;
        }
        // Still inside ready_timeout: probe again after 100 ms.
        if (Clock::now() - started <= config.ready_timeout) {
            std::this_thread::sleep_for(poll_unhealthy);
            continue;
        }
        {
            // Past ready_timeout the whole group is killed; if the reap 50 ms later finds nothing,
            // the next round reaches this branch again and repeats the SIGKILL.
            std::lock_guard lock(inner.mutex);
            signal_group(inner.state.pgid, SIGKILL);
        }
        std::this_thread::sleep_for(poll_after_kill);
        if (std::optional<std::string> exit = reap(inner)) {
            cleanup_group(inner, config.stop_grace);
            // reset stays false, so a launch that never became ready keeps the back-off growing.
            return {"not healthy after " + whole_seconds(config.ready_timeout) + "s (" + *exit + ")", false};
        }
    }
}

}  // namespace

// The lock arrives by value so it can be released before on_status runs; the callback thus never
// runs under inner.mutex. An unchanged status skips the callback but still wakes waiters.
void Inner::set(std::unique_lock<std::mutex> lock, Status status) {
    if (state.status == status) {
        lock.unlock();
        cond.notify_all();
        return;
    }
    state.status = status;
    lock.unlock();
    if (on_status) {
        on_status(status);
    }
    cond.notify_all();
}

void supervise(std::shared_ptr<Inner> inner, CommandFactory factory, SupervisorConfig config) {
    // A configured port is used for every launch; otherwise one free port is chosen here and
    // rechecked before each relaunch.
    std::uint16_t port;
    if (config.port) {
        port = *config.port;
    } else {
        const base::Result<std::uint16_t> chosen = free_port();
        if (!chosen) {
            set(*inner, Status::Failed{"no free port: " + chosen.error()});
            return;
        }
        port = chosen.value();
    }

    // previous is the attempt number of the last launch, 0 before the first; backoff doubles after
    // each wait, up to backoff_max.
    std::deque<Clock::time_point> ends;  // instants of launch ends within the window
    Duration backoff = config.backoff_initial;
    std::uint32_t previous = 0;
    while (true) {
        if (stop_if_requested(*inner)) {
            return;
        }
        const std::uint32_t attempt = previous + 1;
        // Only an automatically chosen port is rechecked; keep_or_replace_port keeps it while it
        // is still free.
        if (attempt >= 2 && !config.port) {
            port = keep_or_replace_port(port);
        }

        LaunchEnd end;
        {
            const Command command = factory(port);
            const base::Result<Child> child = spawn(command, prepare);
            if (!child) {
                end.message = "could not be started: " + child.error();
            } else {
                const pid_t pid = child.value().pid;
                std::unique_lock lock(inner->mutex);
                // The pid is stored as the group id for signal_group; a negative pid leaves the
                // group empty.
                inner->state.pgid = pid >= 0 ? std::optional<std::int32_t>(pid) : std::nullopt;
                inner->state.child = child.value();
                // A shutdown that ran before state.child was set found nothing to signal; this
                // SIGTERM, sent under the same lock that publishes the child, covers that gap.
                if (inner->state.stopping) {
                    signal_group(inner->state.pgid, SIGTERM);
                }
                // Starting keeps wait_ready waiting; set releases the lock before watch runs.
                inner->set(std::move(lock), Status::Starting{attempt, port});
                end = watch(*inner, config, pid, previous, port);
            }
        }

        // A stop during the launch ends the loop with Stopped, without a log line or Restarting.
        if (stop_if_requested(*inner)) {
            return;
        }
        if (end.reset) {
            backoff = config.backoff_initial;
        }
        print_backend_line(end.message);
        const auto now = Clock::now();
        // Sliding window: ends older than restart_window are dropped, then this one is added. With
        // max_restarts 3 and a 60 s window, the fourth end within 60 s makes the size 4 > 3 and
        // the supervisor gives up.
        while (!ends.empty() && now - ends.front() >= config.restart_window) {
            ends.pop_front();
        }
        ends.push_back(now);

        std::unique_lock lock(inner->mutex);
        if (ends.size() > config.max_restarts) {
            inner->set(std::move(lock), Status::Failed{"backend " + end.message + "; gave up after " +
                                                       std::to_string(config.max_restarts) + " restarts within " +
                                                       whole_seconds(config.restart_window) + "s"});
            return;
        }
        inner->set(std::move(lock), Status::Restarting{end.message, attempt, port});
        // set released the lock, so it is retaken for the back-off wait; the predicate lets
        // shutdown's notify_all cut the wait short, and the loop top then reports Stopped.
        lock = std::unique_lock(inner->mutex);
        inner->cond.wait_until(lock, deadline_after(backoff), [&] { return inner->state.stopping; });
        lock.unlock();
        // With a 1 s start and a 30 s cap the waits run 1, 2, 4, 8, 16, 30, 30 s; a ready launch
        // resets it.
        backoff = std::min(backoff * 2, config.backoff_max);
        previous = attempt;
    }
}

Supervisor::Supervisor(Key, SupervisorConfig config, std::shared_ptr<Inner> inner)
    : config(std::move(config)), inner_(std::move(inner)) {}

std::unique_ptr<Supervisor> Supervisor::start(CommandFactory factory, SupervisorConfig config,
                                              StatusCallback on_status) {
    // Inner is shared by the Supervisor and the thread, so the state lives until both have let go.
    auto inner = std::make_shared<Inner>(std::move(on_status));
    auto supervisor = std::make_unique<Supervisor>(Key{}, config, inner);
    // Held while thread_ is assigned, so a shutdown reached from on_status on the new thread
    // blocks until thread_ exists and can see that it is running on that thread.
    std::lock_guard lock(supervisor->thread_mutex_);
    try {
        supervisor->thread_.emplace([inner, factory = std::move(factory), config]() mutable {
            pthread_setname_np(pthread_self(), thread_name);
            supervise(std::move(inner), std::move(factory), std::move(config));
        });
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "spawn supervisor thread: %s\n", error.what());
        // Without a supervisor thread nothing would ever launch or report, so the process stops
        // here.
        std::abort();
    }
    return supervisor;
}

// Re-checks the status after every wake-up: Ready yields the port, Failed and Stopped yield
// errors, and Starting or Restarting keep it waiting. Without a timeout it waits until one of
// those three appears.
base::Result<std::uint16_t> Supervisor::wait_ready(std::optional<Duration> timeout) {
    const bool bounded = timeout.has_value();
    const Clock::time_point deadline = bounded ? deadline_after(*timeout) : Clock::time_point::max();
    std::unique_lock lock(inner_->mutex);
    while (true) {
        const Status& status = inner_->state.status;
        if (const auto* ready = std::get_if<Status::Ready>(&status.value)) {
            return ready->port;
        }
        if (const auto* failed = std::get_if<Status::Failed>(&status.value)) {
            return base::Error{failed->text};
        }
        if (std::holds_alternative<Status::Stopped>(status.value)) {
            return base::Error{"backend stopped"};
        }
        if (!bounded) {
            inner_->cond.wait(lock);
        } else if (Clock::now() >= deadline) {
            return base::Error{"timed out waiting for the backend"};
        } else {
            inner_->cond.wait_until(lock, deadline);
        }
    }
}

// Order matters: mark stopping and send SIGTERM under the lock, wake the back-off wait, give the
// child up to stop_grace, send SIGKILL if it is still there, then join the thread.
void Supervisor::shutdown() {
    {
        std::lock_guard lock(inner_->mutex);
        inner_->state.stopping = true;
        // With no child recorded there is nothing to signal; supervise sees stopping at its next
        // check.
        if (inner_->state.child) {
            signal_group(inner_->state.pgid, SIGTERM);
        }
    }
    inner_->cond.notify_all();

    // state.child is cleared by reap on the supervisor thread, so this loop only polls it.
    const auto deadline = deadline_after(config.stop_grace);
    while (true) {
        bool child_gone;
        {
            std::lock_guard lock(inner_->mutex);
            child_gone = !inner_->state.child;
        }
        if (child_gone || Clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(poll_shutdown);
    }
    {
        std::lock_guard lock(inner_->mutex);
        if (inner_->state.child) {
            signal_group(inner_->state.pgid, SIGKILL);
        }
    }

    std::lock_guard lock(thread_mutex_);
    if (thread_) {
        // A callback that drops the last handle runs on the thread itself,
        // which cannot join itself; it is already on its way out.
        if (thread_->get_id() == std::this_thread::get_id()) {
            thread_->detach();
        } else {
            // Returns once supervise has reported Stopped or Failed; a second shutdown finds
            // thread_ empty and skips this.
            thread_->join();
        }
        thread_.reset();
    }
}

// Dropping the Supervisor always stops the child and ends the thread.
Supervisor::~Supervisor() { shutdown(); }

}  // namespace sidecar
