// The supervisor end to end, with the fake backend as its child.
#include "sidecar.hpp"
#include "test_support.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>

namespace sidecar {

// Found by argument-dependent lookup, so gtest failure messages show a Status as its alternative
// and fields; any alternative not matched by an earlier branch prints as "Stopped".
void PrintTo(const Status& status, std::ostream* out) {
    std::visit(
        [out](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Status::Starting>) {
                *out << "Starting{" << v.attempt << ", " << v.port << "}";
            } else if constexpr (std::is_same_v<V, Status::Ready>) {
                *out << "Ready{" << v.pid << ", " << v.restarts << ", " << v.port << "}";
            } else if constexpr (std::is_same_v<V, Status::Restarting>) {
                *out << "Restarting{\"" << v.reason << "\", " << v.attempt << ", " << v.port << "}";
            } else if constexpr (std::is_same_v<V, Status::Failed>) {
                *out << "Failed{\"" << v.text << "\"}";
            } else {
                *out << "Stopped";
            }
        },
        status.value);
}

}  // namespace sidecar

namespace base {

// Placed in namespace base so argument-dependent lookup finds it for base::Result; an ok result
// prints its value, otherwise the error text in quotes, so T must be streamable.
template <class T>
void PrintTo(const Result<T>& result, std::ostream* out) {
    if (result.ok()) {
        *out << "ok(" << result.value() << ")";
    } else {
        *out << "error(\"" << result.error() << "\")";
    }
}

}  // namespace base

namespace sidecar {
namespace test {
namespace {

// Path of the fake backend program, taken from a macro that the build must define or this file
// does not compile.
const std::string fake_backend = SIDECAR_FAKE_BACKEND;

// Short durations keep the suite fast; each test changes what it is about.
SupervisorConfig quick_config() {
    SupervisorConfig config;
    config.ready_timeout = 10s;
    config.restart_window = 120s;
    // Doubling from 50 ms and capped at 500 ms gives waits of 50, 100, 200, 400 and 500 ms, which
    // the crash test checks.
    config.backoff_initial = 50ms;
    config.backoff_max = 500ms;
    config.stop_grace = 300ms;
    config.max_restarts = 5;
    return config;
}

// std::get throws if the status holds another alternative, so a wrong report fails the test with
// an exception.
template <class V>
const V& as(const Status& status) {
    return std::get<V>(status.value);
}

using Flags = std::vector<std::string>;

// What `wait_ready` answers: the port or the text of why there is none.
using Answer = base::Result<std::uint16_t>;

// Each test gets a fresh temporary folder whose "pids" file collects the role and pid lines of
// every fake backend it launched; TearDown reads them back.
class SupervisorTest : public ::testing::Test {
protected:
    // The fake backend on the given port with `flags`, recording its pids.
    Command fake(std::uint16_t port, const Flags& flags) const {
        Command command{fake_backend};
        // The record path is what lets recorded_pids and TearDown find every process a launch
        // made.
        command.arg("--port").arg(std::to_string(port)).arg("--record").arg(record.string());
        for (const std::string& flag : flags) {
            command.arg(flag);
        }
        return command;
    }

    // Flags are captured by value so the factory keeps them after the caller's vector is gone; it
    // captures this, so it must not outlive the fixture.
    CommandFactory factory(Flags flags) const {
        return [this, flags](std::uint16_t port) { return fake(port, flags); };
    }

    // Flags chosen per launch: the last entry repeats.
    CommandFactory factory_per_launch(std::vector<Flags> launches) const {
        // The counter lives in a shared_ptr so every copy of the factory shares one launch count,
        // and the const lambda can still advance it.
        auto launch = std::make_shared<std::size_t>(0);
        return [this, launches, launch](std::uint16_t port) {
            // With five entries the sixth launch gets min(5, 4) = 4, the last entry; launches must
            // not be empty.
            const std::size_t index = std::min((*launch)++, launches.size() - 1);
            return fake(port, launches[index]);
        };
    }

    void TearDown() override {
        // Whatever a test did, none of its processes may outlive it.
        for (const pid_t pid : recorded_pids(record)) {
            EXPECT_TRUE(eventually([&] { return process_gone(pid); }, 3s)) << "process " << pid << " left running";
            // Anything still alive after the wait is killed so it cannot spill into later tests.
            if (!process_gone(pid)) {
                kill(pid, SIGKILL);
            }
        }
        // Zombies count as children here, so a child the supervisor never reaped fails the test.
        EXPECT_EQ(children_of_this_process(), std::vector<pid_t>{}) << "a child was not reaped";
    }

    TempDir dir;
    // Declared after dir so dir.path is already built when this initializer reads it.
    const std::filesystem::path record = dir.path / "pids";
    StatusLog log;
};

TEST_F(SupervisorTest, ReportsStartingThenReadyAndStopsTheGroupOnShutdown) {
    // Catches standard error so the end of the test can check that a requested stop prints
    // nothing.
    StderrCapture captured;
    auto supervisor = Supervisor::start(factory({"--grandchild"}), quick_config(), log.callback());
    ASSERT_TRUE(log.wait_for_variant<Status::Ready>());

    const std::vector<Status> seen = log.statuses();
    // Exactly two reports: one launch that became ready with no restart in between.
    ASSERT_EQ(seen.size(), 2u);
    // The port is chosen by the supervisor, so it is read from the first report.
    const std::uint16_t port = as<Status::Starting>(seen[0]).port;
    EXPECT_EQ(seen[0], Status(Status::Starting{1, port}));
    // The Ready pid must be the launched child, not the grandchild it started.
    const pid_t child = recorded_pids(record, "child").at(0);
    EXPECT_EQ(seen[1], Status(Status::Ready{static_cast<std::uint32_t>(child), 0, port}));
    EXPECT_EQ(supervisor->wait_ready(), Answer(port));
    // With a zero timeout the answer comes at once because Ready is already reported.
    EXPECT_EQ(supervisor->wait_ready(0s), Answer(port));
    EXPECT_TRUE(health_ok(port));

    const auto start = Clock::now();
    supervisor->shutdown();
    EXPECT_LT(seconds_since(start), 2.0);
    EXPECT_EQ(log.statuses().back(), Status(Status::Stopped{}));
    EXPECT_EQ(log.statuses().size(), 3u);
    // After a stop, waiting reports the stop instead of blocking or timing out.
    EXPECT_EQ(supervisor->wait_ready(), Answer::failure("backend stopped"));
    for (const pid_t pid : recorded_pids(record)) {
        EXPECT_TRUE(eventually([&] { return process_gone(pid); }, 2s)) << pid;
    }

    const auto again = Clock::now();
    // A second shutdown must be harmless; the report count above is not rechecked after it.
    supervisor->shutdown();
    // Nothing is left to wait for; the bound is far below any grace or back-off
    // and leaves room for a loaded machine.
    EXPECT_LT(seconds_since(again), 1.0);
    EXPECT_EQ(lines_with_prefix(captured.take(), "kelda: "), "") << "a requested stop prints nothing";
}

TEST_F(SupervisorTest, SixQuickCrashesGiveUpAfterDoublingBackoff) {
    StderrCapture captured;
    // Each child exits with status 1 before it is healthy, so every launch ends during startup.
    auto supervisor = Supervisor::start(factory({"--crash", "1"}), quick_config(), log.callback());
    ASSERT_TRUE(log.wait_for_variant<Status::Failed>());
    const std::string reason = "exited during startup (exit status: 1)";
    const std::string failure = "backend " + reason + "; gave up after 5 restarts within 120s";

    const std::vector<StatusLog::Entry> entries = log.entries();
    // Five Starting and Restarting pairs, then Starting 6 and Failed: the sixth end exceeds
    // max_restarts = 5 inside the window.
    ASSERT_EQ(entries.size(), 12u);
    const std::uint16_t port = as<Status::Starting>(entries[0].status).port;
    for (std::uint32_t attempt = 1; attempt <= 5; ++attempt) {
        // For attempt 3 this checks entries 4 and 5; the port stays the same across relaunches.
        EXPECT_EQ(entries[2 * attempt - 2].status, Status(Status::Starting{attempt, port}));
        EXPECT_EQ(entries[2 * attempt - 1].status, Status(Status::Restarting{reason, attempt, port}));
    }
    EXPECT_EQ(entries[10].status, Status(Status::Starting{6, port}));
    EXPECT_EQ(entries[11].status, Status(Status::Failed{failure}));

    // Scaled down from the application's 0.5, 1, 2, 4 and 5 s.
    const std::vector<double> waits = {0.05, 0.1, 0.2, 0.4, 0.5};
    for (std::size_t i = 0; i < waits.size(); ++i) {
        // The wait runs from a Restarting report to the next Starting; for i = 0 that is
        // entries[1] to entries[2], which must be at least 0.045 s.
        const double gap = std::chrono::duration<double>(entries[2 * i + 2].at - entries[2 * i + 1].at).count();
        EXPECT_GE(gap, waits[i] - 0.005) << "wait " << i + 1;
        // Loose on purpose (a loaded machine delays timers); the order of the
        // waits is proved by the lower bounds.
        EXPECT_LT(gap, waits[i] + 1.0) << "wait " << i + 1;
    }
    // Six launches, each recording one child.
    EXPECT_EQ(recorded_pids(record, "child").size(), 6u);
    EXPECT_EQ(supervisor->wait_ready(), Answer::failure(failure));

    std::string expected_lines;
    // Every end prints one line, including the sixth that gives up.
    for (int i = 0; i < 6; ++i) {
        expected_lines += "kelda: backend " + reason + "\n";
    }
    EXPECT_EQ(lines_with_prefix(captured.take(), "kelda: "), expected_lines);
}

TEST_F(SupervisorTest, ReadyRunResetsBackoffAndKeepsPortAndCount) {
    SupervisorConfig config = quick_config();
    // Doubling from 100 ms gives 100, 200 and 400 ms for the three crashes, and 800 ms next unless
    // the ready run resets it.
    config.backoff_initial = 100ms;
    config.backoff_max = 1s;
    // Launches 1 to 3 crash with status 2, launch 4 becomes ready and then exits with status 0
    // while owning a grandchild, and launch 5 and any later ones run normally.
    auto supervisor = Supervisor::start(factory_per_launch({{"--crash", "2"},
                                                            {"--crash", "2"},
                                                            {"--crash", "2"},
                                                            {"--exit-after", "400", "--exit-code", "0", "--grandchild"},
                                                            {}}),
                                        config, log.callback());
    // restarts reaching 4 shows the count keeps growing across a ready run instead of being reset
    // with the back-off.
    ASSERT_TRUE(log.wait_for([](const Status& s) {
        const auto* ready = std::get_if<Status::Ready>(&s.value);
        return ready != nullptr && ready->restarts == 4;
    }));
    const std::vector<StatusLog::Entry> entries = log.entries();
    ASSERT_EQ(entries.size(), 11u);
    const std::uint16_t port = as<Status::Starting>(entries[0].status).port;
    const std::vector<pid_t> children = recorded_pids(record, "child");
    ASSERT_EQ(children.size(), 5u);
    const std::string crashed = "exited during startup (exit status: 2)";
    // The ready run reports restarts 3, and its end becomes attempt 4: attempts and restarts both
    // continue from the crashes.
    const std::vector<Status> expected = {
        Status::Starting{1, port},
        Status::Restarting{crashed, 1, port},
        Status::Starting{2, port},
        Status::Restarting{crashed, 2, port},
        Status::Starting{3, port},
        Status::Restarting{crashed, 3, port},
        Status::Starting{4, port},
        Status::Ready{static_cast<std::uint32_t>(children[3]), 3, port},
        Status::Restarting{"exited (exit status: 0)", 4, port},
        Status::Starting{5, port},
        Status::Ready{static_cast<std::uint32_t>(children[4]), 4, port},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].status, expected[i]) << "report " << i;
    }
    // The ready run's grandchild went with its group when the run ended.
    ASSERT_EQ(recorded_pids(record, "grandchild").size(), 1u);
    EXPECT_TRUE(process_gone(recorded_pids(record, "grandchild")[0]));
    // Without the reset this wait would have been 0.8 s.
    const double gap = std::chrono::duration<double>(entries[9].at - entries[8].at).count();
    EXPECT_GE(gap, 0.095);
    // Below the 0.8 s it would be without the reset, with what slack that leaves.
    EXPECT_LT(gap, 0.7);
}

struct PortCase {
    const char* name;
    bool fixed;
};

// Makes gtest print the case's name instead of its bytes.
void PrintTo(const PortCase& c, std::ostream* out) { *out << c.name; }

class RelaunchPort : public SupervisorTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(RelaunchPort, TakenPreviousPortIsReplacedUnlessFixed) {
    SupervisorConfig config = quick_config();
    // In the fixed case a free port is chosen up front and pinned in the config.
    if (GetParam().fixed) {
        config.port = free_port().value();
    }
    // Someone else binds the port while the child is down (without listening,
    // so the probe is refused at once rather than left unanswered).
    int taken = -1;
    // The callback runs on the supervisor thread, so the bind finishes before the relaunch; the
    // taken check makes it bind only on the first Restarting.
    log.on_each([&taken](const Status& status) {
        const auto* restarting = std::get_if<Status::Restarting>(&status.value);
        if (restarting == nullptr || taken >= 0) {
            return;
        }
        taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(restarting->port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    });
    auto supervisor = Supervisor::start(factory({"--crash", "1"}), config, log.callback());
    // The second Starting report carries the port chosen for the relaunch.
    ASSERT_TRUE(log.wait_for([](const Status& s) {
        const auto* starting = std::get_if<Status::Starting>(&s.value);
        return starting != nullptr && starting->attempt == 2;
    }));
    // Stops the supervisor before the reports are read, after the relaunch port is known.
    supervisor->shutdown();
    const std::vector<Status> seen = log.statuses();
    const std::uint16_t first = as<Status::Starting>(seen.at(0)).port;
    // Reports go Starting, Restarting, Starting, so index 2 is the relaunch.
    const std::uint16_t second = as<Status::Starting>(seen.at(2)).port;
    if (GetParam().fixed) {
        // A fixed port is kept even while someone else holds it.
        EXPECT_EQ(first, *config.port);
        EXPECT_EQ(second, first);
    } else {
        // Without a fixed port the supervisor moves to another free port.
        EXPECT_NE(second, first);
        EXPECT_NE(second, 0);
    }
    // Closed only now so the port stays taken through the relaunch.
    close(taken);
}

// The name generator turns each case's name into the test's name suffix.
INSTANTIATE_TEST_SUITE_P(Ports, RelaunchPort,
                         ::testing::Values(PortCase{"free_port", false}, PortCase{"fixed_port", true}),
                         [](const ::testing::TestParamInfo<PortCase>& info) { return std::string(info.param.name); });

TEST_F(SupervisorTest, NeverHealthyChildIsKilledWithItsGroupAfterReadyTimeout) {
    SupervisorConfig config = quick_config();
    config.ready_timeout = 1s;
    // With no restarts allowed, the first end is final.
    config.max_restarts = 0;
    const auto start = Clock::now();
    // The silent child never passes the health check, and its grandchild tests that the kill
    // reaches the whole group.
    auto supervisor = Supervisor::start(factory({"--silent", "--grandchild"}), config, log.callback());
    ASSERT_TRUE(log.wait_for_variant<Status::Failed>());
    // Failure cannot come before the 1 s ready timeout.
    EXPECT_GE(seconds_since(start), 1.0);
    const std::vector<Status> seen = log.statuses();
    ASSERT_EQ(seen.size(), 2u);
    // The child was ended by SIGKILL after the timeout, and no restart was made.
    EXPECT_EQ(seen[1],
              Status(Status::Failed{
                  "backend not healthy after 1s (signal: 9 (SIGKILL)); gave up after 0 restarts within 120s"}));
    // The grandchild is gone too, so the kill reached the process group.
    ASSERT_EQ(recorded_pids(record, "grandchild").size(), 1u);
    EXPECT_TRUE(process_gone(recorded_pids(record, "grandchild")[0]));
}

struct WindowCase {
    const char* name;
    Duration window;
    bool gives_up;
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

class RestartWindow : public SupervisorTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(RestartWindow, OnlyEndsWithinTheWindowCount) {
    SupervisorConfig config = quick_config();
    config.restart_window = GetParam().window;
    // Equal initial and maximum back-off keep every wait at 150 ms.
    config.backoff_initial = 150ms;
    config.backoff_max = 150ms;
    // A second end inside the window is one too many.
    config.max_restarts = 1;
    auto supervisor = Supervisor::start(factory({"--crash", "1"}), config, log.callback());
    if (GetParam().gives_up) {
        ASSERT_TRUE(log.wait_for_variant<Status::Failed>());
        const std::vector<Status> seen = log.statuses();
        // With a 10 s window both ends count: Starting, Restarting, Starting, Failed.
        ASSERT_EQ(seen.size(), 4u);
        EXPECT_EQ(seen[3], Status(Status::Failed{
                               "backend exited during startup (exit status: 1); gave up after 1 restarts within 10s"}));
    } else {
        // Each end has left the 100 ms window before the next one comes.
        ASSERT_TRUE(log.wait_for([](const Status& s) {
            const auto* restarting = std::get_if<Status::Restarting>(&s.value);
            // Four ends without a Failed report show that the earlier ends left the window.
            return restarting != nullptr && restarting->attempt == 4;
        }));
        supervisor->shutdown();
        EXPECT_EQ(log.statuses().back(), Status(Status::Stopped{}));
        for (const Status& status : log.statuses()) {
            EXPECT_FALSE(std::holds_alternative<Status::Failed>(status.value));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, RestartWindow,
                         ::testing::Values(WindowCase{"ends_slide_out", 100ms, false},
                                           WindowCase{"ends_pile_up", 10s, true}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

TEST_F(SupervisorTest, SpawnFailureIsALaunchEndWithoutStarting) {
    StderrCapture captured;
    SupervisorConfig config = quick_config();
    config.max_restarts = 1;
    // A program that does not exist makes the spawn itself fail.
    auto supervisor =
        Supervisor::start([](std::uint16_t) { return Command{"/nonexistent/kelda-backend"}; }, config, log.callback());
    ASSERT_TRUE(log.wait_for_variant<Status::Failed>());
    const std::vector<Status> seen = log.statuses();
    // No Starting report comes; the failed spawn is reported straight away as Restarting, and the
    // second one gives up.
    ASSERT_EQ(seen.size(), 2u);
    // The reason carries the system's text for the spawn error.
    const std::string reason = "could not be started: No such file or directory";
    EXPECT_EQ(as<Status::Restarting>(seen[0]).reason, reason);
    EXPECT_EQ(as<Status::Restarting>(seen[0]).attempt, 1u);
    EXPECT_EQ(seen[1], Status(Status::Failed{"backend " + reason + "; gave up after 1 restarts within 120s"}));
    // One line per failed spawn, two in all.
    EXPECT_EQ(lines_with_prefix(captured.take(), "kelda: "),
              "kelda: backend " + reason + "\nkelda: backend " + reason + "\n");
}

TEST_F(SupervisorTest, NoFreePortFailsBeforeAnyLaunch) {
    // With every descriptor below the limit in use, no socket can be opened.
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    // dup returns the lowest free descriptor, so every one below it is in use; with 0 to 6 open it
    // returns 7, and a soft limit of 7 makes the next open fail.
    const int lowest_free = dup(STDIN_FILENO);
    ASSERT_GE(lowest_free, 0);
    close(lowest_free);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowest_free);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);

    // supervise runs on this thread and returns when it is done, so the limit is restored only
    // after it has run.
    auto inner = std::make_shared<Inner>(log.callback());
    bool factory_called = false;
    supervise(
        inner,
        [&](std::uint16_t port) {
            factory_called = true;
            return fake(port, {});
        },
        quick_config());
    // The saved limit comes back before any check, so the checks run with the normal limit.
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(factory_called);
    // The only report is Failed, with the system's text for too many open files.
    EXPECT_EQ(log.statuses(), std::vector<Status>{Status::Failed{"no free port: Too many open files"}});
}

TEST_F(SupervisorTest, StopRequestedBeforeTheFirstLaunchSpawnsNothing) {
    auto inner = std::make_shared<Inner>(log.callback());
    // stopping is set before supervise runs, which therefore must neither call the factory nor
    // launch anything.
    inner->state.stopping = true;
    bool factory_called = false;
    supervise(
        inner,
        [&](std::uint16_t port) {
            factory_called = true;
            return fake(port, {});
        },
        quick_config());
    EXPECT_FALSE(factory_called);
    EXPECT_EQ(log.statuses(), std::vector<Status>{Status::Stopped{}});
}

TEST_F(SupervisorTest, ShutdownDuringLaunchSignalsTheNewChildAtOnce) {
    SupervisorConfig config = quick_config();
    config.stop_grace = 3s;  // a child left to the grace would make shutdown slow
    // entered tells the test the launch has begun; shared hands the factory the supervisor's
    // Inner, which does not exist yet when the factory is made.
    std::promise<void> entered;
    std::promise<std::shared_ptr<Inner>> shared;
    auto inner_future = shared.get_future().share();
    auto supervisor = Supervisor::start(
        [this, &entered, inner_future](std::uint16_t port) {
            // Hold the launch until the shutdown has begun.
            entered.set_value();
            const std::shared_ptr<Inner> inner = inner_future.get();
            // Polls under the state lock until shutdown has set stopping, so the child is spawned
            // only after the stop was asked for.
            eventually([&] {
                std::lock_guard lock(inner->mutex);
                return inner->state.stopping;
            });
            return fake(port, {});
        },
        config, log.callback());
    // The factory blocks on the future until this value is set.
    shared.set_value(supervisor->inner());
    entered.get_future().wait();
    const auto start = Clock::now();
    supervisor->shutdown();
    // Well under the 3 s grace, so the new child was signalled at once and did not sit out the
    // grace.
    EXPECT_LT(seconds_since(start), 2.0);
    const std::vector<Status> seen = log.statuses();
    // Starting then Stopped: the child never became ready.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Status::Starting>(seen[0].value));
    EXPECT_EQ(seen[1], Status(Status::Stopped{}));
}

TEST_F(SupervisorTest, ShutdownDuringBackoffEndsItAtOnce) {
    SupervisorConfig config = quick_config();
    // A 30 s first back-off leaves the supervisor waiting long after the first crash.
    config.backoff_initial = 30s;
    auto supervisor = Supervisor::start(factory({"--crash", "1"}), config, log.callback());
    ASSERT_TRUE(log.wait_for_variant<Status::Restarting>());
    // During back-off, wait_ready times out instead of failing.
    EXPECT_EQ(supervisor->wait_ready(0s), Answer::failure("timed out waiting for the backend"));
    const auto start = Clock::now();
    supervisor->shutdown();
    // Far below the 30 s back-off it must cut short; slack for a loaded machine.
    EXPECT_LT(seconds_since(start), 5.0);
    const std::vector<Status> seen = log.statuses();
    // Starting, Restarting, Stopped: no relaunch after the back-off was cut short.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], Status(Status::Stopped{}));
}

struct StopCase {
    const char* name;
    Flags flags;
    std::size_t processes;  // the child, and its grandchild if any
    bool outlasts_grace;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class ShutdownWhileRunning : public SupervisorTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ShutdownWhileRunning, StopsTheWholeGroup) {
    StderrCapture captured;
    SupervisorConfig config = quick_config();
    // A grace long enough that a loaded machine cannot blur "within the grace"
    // and "outlasted it".
    config.stop_grace = 2s;
    auto supervisor = Supervisor::start(factory(GetParam().flags), config, log.callback());
    ASSERT_TRUE(log.wait_for_variant<Status::Ready>());
    // Waits until every expected process has recorded itself, so the stop covers them all.
    ASSERT_TRUE(eventually([&] { return recorded_pids(record).size() == GetParam().processes; }));

    const auto start = Clock::now();
    supervisor->shutdown();
    const double elapsed = seconds_since(start);
    if (GetParam().outlasts_grace) {
        // A child ignoring SIGTERM keeps the stop waiting for the full 2 s grace before it is
        // killed.
        EXPECT_GE(elapsed, 2.0);
    } else {
        EXPECT_LT(elapsed, 2.0);
    }
    // Upper bound for both cases, with slack for a loaded machine.
    EXPECT_LT(elapsed, 6.0);
    EXPECT_EQ(log.statuses().back(), Status(Status::Stopped{}));
    EXPECT_EQ(log.statuses().size(), 3u);
    for (const pid_t pid : recorded_pids(record)) {
        EXPECT_TRUE(eventually([&] { return process_gone(pid); }, 2s)) << pid;
    }
    // A requested stop prints nothing.
    EXPECT_EQ(lines_with_prefix(captured.take(), "kelda: "), "");
}

INSTANTIATE_TEST_SUITE_P(Children, ShutdownWhileRunning,
                         ::testing::Values(StopCase{"obeys_sigterm", {}, 1, false},
                                           StopCase{"ignores_sigterm", {"--grandchild", "--ignore-term"}, 2, true}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST_F(SupervisorTest, WaitReadyBlocksWhileStartingAndAnswersOnceReady) {
    SupervisorConfig config = quick_config();
    std::promise<void> go;
    auto go_future = go.get_future().share();
    auto supervisor = Supervisor::start(
        [this, go_future](std::uint16_t port) {
            // The launch blocks until go is set, keeping the supervisor in its first launch.
            go_future.wait();
            return fake(port, {});
        },
        config, log.callback());
    // This untimed wait runs on another thread and must stay blocked until the child is ready.
    auto waiter = std::async(std::launch::async, [&] { return supervisor->wait_ready(); });

    // Initial state: nothing reported yet.
    EXPECT_EQ(supervisor->wait_ready(0s), Answer::failure("timed out waiting for the backend"));
    const auto start = Clock::now();
    // A timed wait lasts at least its timeout before it gives up.
    EXPECT_EQ(supervisor->wait_ready(100ms), Answer::failure("timed out waiting for the backend"));
    EXPECT_GE(seconds_since(start), 0.1);
    // The untimed waiter is still blocked.
    EXPECT_EQ(waiter.wait_for(0s), std::future_status::timeout);

    go.set_value();
    ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
    const auto answer = waiter.get();
    ASSERT_TRUE(answer.ok()) << answer.error();
    // statuses()[1] is the Ready report, and the waiter got its port.
    EXPECT_EQ(answer.value(), as<Status::Ready>(log.statuses().at(1)).port);
}

TEST_F(SupervisorTest, WaitReadyTimesOutWhileTheChildIsNotHealthy) {
    // The silent child never becomes healthy, so the supervisor stays in Starting.
    auto supervisor = Supervisor::start(factory({"--silent"}), quick_config(), log.callback());
    ASSERT_TRUE(log.wait_for_variant<Status::Starting>());
    EXPECT_EQ(supervisor->wait_ready(0s), Answer::failure("timed out waiting for the backend"));
    EXPECT_EQ(supervisor->wait_ready(50ms), Answer::failure("timed out waiting for the backend"));
}

// Whether another thread could take the state lock right now: the factory and
// the callback must never run while the supervisor holds it.
bool state_lock_is_free(Inner& inner) {
    // The attempt runs on another thread because try_lock on a std::mutex by the thread that
    // already owns it is undefined behaviour.
    return std::async(std::launch::async,
                      [&inner] { return std::unique_lock(inner.mutex, std::try_to_lock).owns_lock(); })
        .get();
}

TEST_F(SupervisorTest, FactoryAndCallbackRunWithoutTheStateLock) {
    std::promise<std::shared_ptr<Inner>> shared;
    auto inner_future = shared.get_future().share();
    std::atomic<int> locked_calls = 0;
    log.on_each([&](const Status&) {
        // Waits for the Inner handed over after start, then records any call made while the lock
        // was held.
        if (!state_lock_is_free(*inner_future.get())) {
            ++locked_calls;
        }
    });
    auto supervisor = Supervisor::start(
        [&, inner_future](std::uint16_t port) {
            if (!state_lock_is_free(*inner_future.get())) {
                ++locked_calls;
            }
            return fake(port, {});
        },
        quick_config(), log.callback());
    // Until this is set, the first factory call blocks in inner_future.get().
    shared.set_value(supervisor->inner());
    ASSERT_TRUE(log.wait_for_variant<Status::Ready>());
    supervisor->shutdown();
    EXPECT_EQ(log.statuses().size(), 3u);
    // Neither the factory nor any of the three callbacks ran with the state lock held.
    EXPECT_EQ(locked_calls, 0);
}

TEST(Inner, EqualStatusWakesWaitersWithoutCallback) {
    int calls = 0;
    Inner inner([&calls](const Status&) { ++calls; });
    std::atomic<bool> waiting = false;
    std::atomic<bool> woke = false;
    // Holds the lock while setting the flag and then releases it inside wait_for, so the main
    // thread cannot set the status before the wait starts.
    std::thread waiter([&] {
        std::unique_lock lock(inner.mutex);
        waiting = true;
        woke = inner.cond.wait_for(lock, 10s) == std::cv_status::no_timeout;
    });
    // Once the flag is up and the lock is free again, the waiter is waiting.
    ASSERT_TRUE(eventually([&] { return waiting.load(); }));
    // Starting{0, 0} is treated as equal to a fresh Inner's status: it must wake the waiter
    // without calling back.
    inner.set(std::unique_lock(inner.mutex), Status::Starting{0, 0});
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(calls, 0);

    // The first differing status calls back once, and repeating it adds no second call, so the
    // count is 1.
    inner.set(std::unique_lock(inner.mutex), Status::Starting{1, 80});
    inner.set(std::unique_lock(inner.mutex), Status::Starting{1, 80});
    EXPECT_EQ(calls, 1);
}

TEST_F(SupervisorTest, DestructionLeavesNoThreadProcessOrDescriptorBehind) {
    // Sanitizer runtimes start a helper thread along with the first thread. A
    // joined thread stays listed in /proc/self/task until the kernel has
    // released it, which on a busy machine comes a little after the join.
    pid_t helper = 0;
    // Starting and joining one thread makes any sanitizer helper thread exist before the baseline
    // count.
    std::thread([&helper] { helper = gettid(); }).join();
    ASSERT_TRUE(eventually([&] { return !std::filesystem::exists("/proc/self/task/" + std::to_string(helper)); }));
    // Baseline taken before the supervisor exists; destruction must return to it.
    const std::size_t descriptors = open_descriptor_count();
    const std::size_t threads = thread_names().size();
    auto supervisor = Supervisor::start(factory({"--grandchild"}), quick_config(), log.callback());
    ASSERT_TRUE(log.wait_for_variant<Status::Ready>());
    const auto names = thread_names();
    // Exactly one thread carries the supervisor's thread name while it runs.
    EXPECT_EQ(std::count(names.begin(), names.end(), "kelda-sidecar"), 1);

    // Destroying the supervisor must stop it, report Stopped and release every descriptor, thread
    // and child.
    supervisor.reset();
    EXPECT_EQ(log.statuses().back(), Status(Status::Stopped{}));
    EXPECT_EQ(open_descriptor_count(), descriptors);
    // The supervisor's threads are joined; each leaves the list once released.
    EXPECT_TRUE(eventually([&] { return thread_names().size() == threads; }))
        << thread_names().size() << " threads, " << threads << " before";
    const auto after = thread_names();
    EXPECT_EQ(std::count(after.begin(), after.end(), "kelda-sidecar"), 0);
    EXPECT_EQ(children_of_this_process(), std::vector<pid_t>{});
}

}  // namespace
}  // namespace test
}  // namespace sidecar
