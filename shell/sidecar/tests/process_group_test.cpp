// Spawning into a group of its own, reaping, and cleaning a group up.
#include "sidecar.hpp"
#include "test_support.hpp"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>

namespace sidecar::test {
namespace {

const std::string fake_backend = SIDECAR_FAKE_BACKEND;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

int wait_for_exit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

TEST(Spawn, AppliesArgumentsEnvironmentAndDirectory) {
    TempDir dir;
    setenv("SIDECAR_TEST_KEEP", "kept", 1);
    setenv("SIDECAR_TEST_DROP", "dropped", 1);
    Command command{"sh"};  // found through PATH
    command.arg("-c")
        .arg(
            "printf '%s|%s|%s|%s|%s' \"$1\" \"$(pwd)\" \"$SIDECAR_TEST_KEEP\" \"${SIDECAR_TEST_DROP-unset}\" "
            "\"$SIDECAR_TEST_SET\" > out")
        .arg("sh")
        .arg("first argument");
    command.set_env("SIDECAR_TEST_SET", "one").remove_env("SIDECAR_TEST_DROP").set_env("SIDECAR_TEST_SET", "two");
    command.working_dir = dir.path.string();

    const base::Result<Child> spawned = spawn(command, prepare);
    ASSERT_TRUE(spawned) << spawned.error();
    const std::optional<Child> child = spawned.value();
    EXPECT_EQ(describe_wait_status(wait_for_exit(child->pid)), "exit status: 0");
    EXPECT_EQ(read_file(dir.path / "out"),
              "first argument|" + std::filesystem::canonical(dir.path).string() + "|kept|unset|two");
    unsetenv("SIDECAR_TEST_KEEP");
    unsetenv("SIDECAR_TEST_DROP");
}

TEST(Spawn, TheBackendInheritsOnlyTheStandardStreams) {
    // A descriptor the shell left open across exec (a library's file, a
    // socket) must not reach the backend.
    TempDir dir;
    const int leaked = fcntl(STDERR_FILENO, F_DUPFD, 3);  // no close-on-exec
    ASSERT_GE(leaked, 3);
    Command command{"sh"};
    command.arg("-c").arg("ls /proc/$$/fd > fds").arg("sh");
    command.working_dir = dir.path.string();
    const base::Result<Child> spawned = spawn(command, prepare);
    close(leaked);
    ASSERT_TRUE(spawned) << spawned.error();
    const std::optional<Child> child = spawned.value();
    EXPECT_EQ(describe_wait_status(wait_for_exit(child->pid)), "exit status: 0");
    // The shell running the command may open descriptors of its own (dash
    // keeps one at 10); the one the parent leaked must not be among them.
    const std::string fds = "\n" + read_file(dir.path / "fds");
    EXPECT_EQ(fds.find("\n" + std::to_string(leaked) + "\n"), std::string::npos) << fds;
    EXPECT_NE(fds.find("\n2\n"), std::string::npos) << fds;
}

TEST(Spawn, BareEnvironmentEntryIsNoSearchPath) {
    // A parent may hand this process "PATH" without "=": it names no value,
    // so the program is looked up in the default folders.
    char bare_path[] = "PATH";
    char* bare_environment[] = {bare_path, nullptr};
    char** const saved = environ;
    environ = bare_environment;
    std::optional<base::Result<Child>> spawned;
    EXPECT_NO_THROW(spawned = spawn(Command{"sh"}.arg("-c").arg("exit 4"), prepare));
    environ = saved;
    ASSERT_TRUE(spawned && *spawned) << (spawned ? spawned->error() : "threw");
    const std::optional<Child> child = spawned->value();
    EXPECT_EQ(describe_wait_status(wait_for_exit(child->pid)), "exit status: 4");
}

TEST(Spawn, FailuresCarryTheSystemErrorAndLeaveNoChild) {
    TempDir dir;
    const auto not_executable = dir.path / "plain.txt";
    std::ofstream(not_executable) << "not a program\n";

    struct Case {
        Command command;
        std::errc expected;
    };
    Command missing_dir{"/bin/true"};
    missing_dir.working_dir = (dir.path / "missing").string();
    const std::vector<Case> cases = {
        {Command{"/nonexistent/kelda-backend"}, std::errc::no_such_file_or_directory},
        {Command{"kelda-backend-that-is-not-on-path"}, std::errc::no_such_file_or_directory},
        {missing_dir, std::errc::no_such_file_or_directory},
        {Command{not_executable.string()}, std::errc::permission_denied},
    };
    for (const Case& c : cases) {
        const base::Result<Child> spawned = spawn(c.command, prepare);
        EXPECT_FALSE(spawned) << c.command.program;
        EXPECT_EQ(spawned.ok() ? "" : spawned.error(), std::make_error_code(c.expected).message()) << c.command.program;
    }
    EXPECT_EQ(children_of_this_process(), std::vector<pid_t>{});
}

TEST(Prepare, ChildLeadsItsOwnGroupAndDiesWithTheSpawningThread) {
    std::optional<Child> child;
    std::thread spawner([&] {
        if (auto spawned = spawn(Command{"/bin/sleep"}.arg("30"), prepare)) child = spawned.value();
    });
    spawner.join();  // the thread is gone: the child is sent SIGTERM
    ASSERT_TRUE(child);
    EXPECT_EQ(describe_wait_status(wait_for_exit(child->pid)), "signal: 15 (SIGTERM)");

    const base::Result<Child> spawned = spawn(Command{"/bin/sleep"}.arg("30"), prepare);
    ASSERT_TRUE(spawned) << spawned.error();
    child = spawned.value();
    EXPECT_EQ(getpgid(child->pid), child->pid);
    EXPECT_NE(getpgid(child->pid), getpgrp());
    kill(child->pid, SIGKILL);
    wait_for_exit(child->pid);
}

TEST(Reap, DescribesTheEndOnceAndKeepsARunningChild) {
    // The child runs until a file "go" appears in its folder, then exits with 3.
    for (const std::string expected : {"exit status: 3", "signal: 9 (SIGKILL)"}) {
        TempDir dir;
        Command command{"/bin/sh"};
        command.arg("-c").arg("while [ ! -e go ]; do sleep 0.01; done; exit 3");
        command.working_dir = dir.path.string();
        const base::Result<Child> spawned = spawn(command, prepare);
        ASSERT_TRUE(spawned) << spawned.error();
        const std::optional<Child> child = spawned.value();

        Inner inner(nullptr);
        inner.state.child = *child;
        inner.state.pgid = child->pid;
        EXPECT_EQ(reap(inner), std::nullopt);
        EXPECT_TRUE(inner.state.child);

        if (expected == "exit status: 3") {
            std::ofstream(dir.path / "go") << "";
        } else {
            kill(child->pid, SIGKILL);
        }
        std::optional<std::string> text;
        ASSERT_TRUE(eventually([&] { return (text = reap(inner)).has_value(); }));
        EXPECT_EQ(*text, expected);
        EXPECT_FALSE(inner.state.child);
        EXPECT_EQ(inner.state.pgid, child->pid) << "the group id is left for cleanup_group";
        EXPECT_EQ(reap(inner), std::nullopt);
    }
}

TEST(Reap, FailedWaitEndsTheChild) {
    Inner inner(nullptr);
    inner.state.child = Child{getpid()};  // not a child of this process
    EXPECT_EQ(reap(inner), "wait failed: No child processes");
    EXPECT_FALSE(inner.state.child);
}

TEST(ExitText, StandardWording) {
    EXPECT_EQ(describe_wait_status(0), "exit status: 0");
    EXPECT_EQ(describe_wait_status(1 << 8), "exit status: 1");
    EXPECT_EQ(describe_wait_status(SIGKILL), "signal: 9 (SIGKILL)");
    EXPECT_EQ(describe_wait_status(SIGSEGV | 0x80), "signal: 11 (SIGSEGV) (core dumped)");
    EXPECT_EQ(describe_wait_status(SIGRTMIN + 2), "signal: " + std::to_string(SIGRTMIN + 2));
}

std::atomic<int> sigterms_received{0};

TEST(CleanupGroup, SendsNothingWithoutAUsableGroup) {
    // Group 0 would be this process's own group: a SIGTERM would land here.
    struct sigaction counting {
    }, previous{};
    counting.sa_handler = [](int) { ++sigterms_received; };
    sigaction(SIGTERM, &counting, &previous);

    for (const std::optional<std::int32_t> pgid :
         {std::optional<std::int32_t>{}, std::optional<std::int32_t>{0}, std::optional<std::int32_t>{1}}) {
        Inner inner(nullptr);
        inner.state.pgid = pgid;
        const auto start = Clock::now();
        cleanup_group(inner, 5s);
        // Well below the 5 s grace, the only wait there is; the slack is for a loaded machine.
        EXPECT_LT(seconds_since(start), 2.5);
        EXPECT_FALSE(inner.state.pgid);
    }
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(sigterms_received, 0);
    sigaction(SIGTERM, &previous, nullptr);
}

TEST(CleanupGroup, EmptyGroupReturnsAtOnce) {
    const base::Result<Child> spawned = spawn(Command{"/bin/true"}, prepare);
    ASSERT_TRUE(spawned) << spawned.error();
    const std::optional<Child> child = spawned.value();
    wait_for_exit(child->pid);

    Inner inner(nullptr);
    inner.state.pgid = child->pid;
    const auto start = Clock::now();
    cleanup_group(inner, 5s);
    // Well below the 5 s grace, the only wait there is; the slack is for a loaded machine.
    EXPECT_LT(seconds_since(start), 2.5);
    EXPECT_FALSE(inner.state.pgid);
}

struct GraceCase {
    const char* name;
    Duration grace;
    double expected_seconds;  // min(grace, 2 s)
};

void PrintTo(const GraceCase& c, std::ostream* out) { *out << c.name; }

class CleanupGroupGrace : public ::testing::TestWithParam<GraceCase> {};

TEST_P(CleanupGroupGrace, MemberIgnoringSigtermIsKilledAfterTheGrace) {
    TempDir dir;
    const auto record = dir.path / "pids";
    const base::Result<Child> spawned =
        spawn(Command{fake_backend}.arg("--silent").arg("--ignore-term").arg("--record").arg(record.string()), prepare);
    ASSERT_TRUE(spawned) << spawned.error();
    const std::optional<Child> child = spawned.value();
    // It records itself only after it has started ignoring SIGTERM.
    ASSERT_TRUE(eventually([&] { return !recorded_pids(record).empty(); }));

    Inner inner(nullptr);
    inner.state.pgid = child->pid;
    const auto start = Clock::now();
    cleanup_group(inner, GetParam().grace);
    const double elapsed = seconds_since(start);
    EXPECT_GE(elapsed, GetParam().expected_seconds - 0.01);
    // The slack is for a loaded two-core machine; the lower bound is the promise.
    EXPECT_LT(elapsed, GetParam().expected_seconds + 2.5);
    EXPECT_EQ(describe_wait_status(wait_for_exit(child->pid)), "signal: 9 (SIGKILL)");
}

INSTANTIATE_TEST_SUITE_P(Graces, CleanupGroupGrace,
                         ::testing::Values(GraceCase{"capped_at_two_seconds", 5s, 2.0},
                                           GraceCase{"short_grace", 300ms, 0.3}),
                         [](const ::testing::TestParamInfo<GraceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sidecar::test
