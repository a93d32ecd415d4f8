/*
 * Checks the backend launch from decision to process. decide_launch picks a development or
 * installed launch from the environment and only asks for the resource folder when an installed
 * launch is needed; resource_dir_for maps the executable's path to that folder. backend_command is
 * checked by spawning a small shell script that writes down its working folder, arguments and
 * environment, which run() parses back. The remaining tests cover key_for_launch's thread and time
 * limit, the status JSON the page reads, and Backend::port when there is no supervisor.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "backend.hpp"
#include "base/test_files.hpp"
#include "resource_dir.hpp"

namespace talvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Answer = base::Result<std::string>;

using test_files::TempDir;

// The failure text decide_launch gives when the sidecar is incomplete, with what was not found
// inside the parentheses.
std::string missing(const std::string& what) {
    return "the bundled backend (sidecar) is missing from this installation (" + what + " not found)";
}

TEST(LaunchDecision, ChoosesTheLaunchOrSaysWhyThereIsNone) {
    TempDir shipped, empty;
    fs::create_directories(shipped.path / "sidecar/python/bin");
    // The installed case succeeds with an empty python3 file, so the file only needs to exist for
    // this decision.
    std::ofstream(shipped.path / "sidecar/python/bin/python3") << "";
    const std::string built = "/src/talvo/shell";

    struct Case {
        const char* name;
        LaunchEnv env;
        Answer resources;
        base::Result<BackendCmd> expected;
        bool asks_resources;
    };
    // A set KELDA_PYTHON, even an empty one, selects development and never asks for resources. The
    // source folder defaults to the build folder plus "/../backend/src". Without an interpreter, a
    // named source folder such as "/ignored" plays no part, and the resource folder decides
    // between an installed launch and a failure.
    const std::vector<Case> cases = {
        {"development, source folder from the build",
         {"/usr/bin/python3", std::nullopt, built},
         Answer::failure("unused"),
         BackendCmd{BackendCmd::Dev{"/usr/bin/python3", "/src/talvo/shell/../backend/src"}},
         false},
        {"development, source folder named",
         {"python3", "/work/backend/src", built},
         Answer::failure("unused"),
         BackendCmd{BackendCmd::Dev{"python3", "/work/backend/src"}},
         false},
        {"an empty KELDA_PYTHON counts as set",
         {"", std::nullopt, built},
         Answer::failure("unused"),
         BackendCmd{BackendCmd::Dev{"", "/src/talvo/shell/../backend/src"}},
         false},
        {"installed",
         {std::nullopt, "/ignored", built},
         Answer(shipped.path.string()),
         BackendCmd{BackendCmd::Installed{(shipped.path / "sidecar").string()}},
         true},
        {"interpreter missing",
         {std::nullopt, std::nullopt, built},
         Answer(empty.path.string()),
         base::Result<BackendCmd>::failure(missing((empty.path / "sidecar/python/bin/python3").string())),
         true},
        {"no resource folder",
         {std::nullopt, std::nullopt, built},
         Answer::failure("No such file or directory"),
         base::Result<BackendCmd>::failure(missing("no resource dir: No such file or directory")),
         true},
    };
    for (const Case& c : cases) {
        bool asked = false;
        // The lookup is passed as a callable, so the test can record whether decide_launch asked
        // for it at all.
        auto decided = decide_launch(c.env, [&] {
            asked = true;
            return c.resources;
        });
        EXPECT_EQ(asked, c.asks_resources) << c.name;
        // Success is compared first, then the value or the error only when both sides agree, so a
        // mismatch reports once.
        EXPECT_EQ(decided.ok(), c.expected.ok()) << c.name;
        if (decided.ok() && c.expected.ok()) {
            EXPECT_EQ(decided.value(), c.expected.value()) << c.name;
        } else if (!decided.ok() && !c.expected.ok()) {
            EXPECT_EQ(decided.error(), c.expected.error()) << c.name;
        }
    }
}

// Unpackaged builds use the executable's own folder even when APPDIR is set. Packaged builds
// replace bin's parent with lib/Talvo: /opt/talvo/bin/talvo gives /opt/talvo/lib/Talvo. An
// executable outside a bin folder falls back to /usr/lib/Talvo, and a failed executable lookup
// passes its error through.
TEST(ResourceDir, FollowsTheBuildAndTheInstallation) {
    struct Case {
        Answer exe;
        std::optional<std::string> appdir;
        bool packaged;
        Answer expected;
    };
    const std::vector<Case> cases = {
        {Answer("/home/dev/talvo/build/shell/talvo"), "/tmp/.mount_x", false, Answer("/home/dev/talvo/build/shell")},
        {Answer("/usr/bin/talvo"), std::nullopt, true, Answer("/usr/lib/Talvo")},
        {Answer("/opt/talvo/bin/talvo"), std::nullopt, true, Answer("/opt/talvo/lib/Talvo")},
        {Answer("/tmp/.mount_x/usr/bin/talvo"), "/tmp/.mount_x", true, Answer("/tmp/.mount_x/usr/lib/Talvo")},
        {Answer("/home/me/talvo"), std::nullopt, true, Answer("/usr/lib/Talvo")},
        {Answer::failure("Permission denied"), std::nullopt, true, Answer::failure("Permission denied")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resource_dir_for(c.exe, c.appdir, c.packaged, "Talvo"), c.expected)
            << (c.exe ? c.exe.value() : c.exe.error());
    }
}

// The command really spawned, with a stand-in interpreter that writes down
// its working folder, its arguments and its environment.
class BackendCommand : public ::testing::Test {
protected:
    // Values already in the environment are saved before the inherited ones overwrite them, and
    // TALVO_TEST_RECORD tells the script where to write.
    void SetUp() override {
        for (const auto& [name, value] : inherited) {
            if (const char* old = std::getenv(name.c_str())) saved[name] = old;
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        ::setenv("TALVO_TEST_RECORD", record.c_str(), 1);
    }
    // Every inherited name is removed first, then only the saved ones are restored, so a variable
    // that was unset before the test ends unset.
    void TearDown() override {
        for (const auto& [name, value] : inherited) ::unsetenv(name.c_str());
        for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
        ::unsetenv("TALVO_TEST_RECORD");
    }

    // Writes the stand-in interpreter at `path`.
    static void write_interpreter(const fs::path& path) {
        fs::create_directories(path.parent_path());
        // The script writes the working folder, "--", one argument per line, "--", then the
        // environment, which is the order run() parses; owner_all makes it executable.
        std::ofstream(path)
            << "#!/bin/sh\n{ pwd; echo --; printf '%s\\n' \"$@\"; echo --; env; } > \"$TALVO_TEST_RECORD\"\n";
        fs::permissions(path, fs::perms::owner_all);
    }

    struct Seen {
        std::string cwd;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
    };

    // waitpid lets the child finish writing before the record is read; the second getline skips
    // the first "--".
    Seen run(const sidecar::Command& command) {
        auto child = sidecar::spawn(command, nullptr);
        EXPECT_TRUE(child) << child.error();
        if (child) ::waitpid(child.value().pid, nullptr, 0);
        Seen seen;
        std::ifstream in(record);
        std::string line;
        std::getline(in, seen.cwd);
        std::getline(in, line);
        while (std::getline(in, line) && line != "--") seen.args.push_back(line);
        while (std::getline(in, line)) {
            auto eq = line.find('=');
            // Lines are split at the first '=', so values that contain '=' survive, and lines
            // without '=' are skipped.
            if (eq != std::string::npos) seen.env[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return seen;
    }

    // These values are set in the test's own environment so that each launch shows which ones it
    // passes on, removes or overrides; LD_PRELOAD is set but empty.
    const std::map<std::string, std::string> inherited = {
        {"PYTHONPATH", "/inherited/site"},       {"LD_PRELOAD", ""},
        {"VIRTUAL_ENV", "/inherited/venv"},      {"KELDA_ANTHROPIC_API_KEY", "from-the-shell"},
        {"KELDA_ANTHROPIC_KEY_SOURCE", "shell"},
    };
    std::map<std::string, std::string> saved;
    TempDir dir;
    // The record lives in the fixture's TempDir.
    std::string record = (dir.path / "record").string();
};

// The installed launch runs in isolated mode (-I) from the sidecar folder and removes PYTHONPATH,
// LD_PRELOAD and VIRTUAL_ENV. A given key is passed with source "keychain"; without one, the
// inherited key variables are dropped.
TEST_F(BackendCommand, InstalledLaunchRunsTheShippedInterpreterInACleanedEnvironment) {
    const fs::path sidecar = dir.path / "Talvo/sidecar";
    write_interpreter(sidecar / "python/bin/python3");
    const BackendCmd cmd{BackendCmd::Installed{sidecar.string()}};
    for (const std::optional<std::string>& key :
         {std::optional<std::string>("sk-test"), std::optional<std::string>()}) {
        // Port 4321 and parent pid 777 should appear as the --port argument and as
        // KELDA_PARENT_PID.
        const sidecar::Command command = backend_command(cmd, 4321, 777, key);
        EXPECT_EQ(command.program, (sidecar / "python/bin/python3").string());
        Seen seen = run(command);
        EXPECT_EQ(seen.cwd, sidecar.string());
        EXPECT_EQ(seen.args, (std::vector<std::string>{"-I", "-m", "kelda.server", "--host", "127.0.0.1", "--port",
                                                       "4321", "--desktop"}));
        for (const char* removed : {"PYTHONPATH", "LD_PRELOAD", "VIRTUAL_ENV"}) EXPECT_EQ(seen.env.count(removed), 0u);
        EXPECT_EQ(seen.env["PYTHONNOUSERSITE"], "1");
        EXPECT_EQ(seen.env["PYTHONDONTWRITEBYTECODE"], "1");
        EXPECT_EQ(seen.env["KELDA_PARENT_PID"], "777");
        if (key) {
            EXPECT_EQ(seen.env["KELDA_ANTHROPIC_API_KEY"], *key);
            EXPECT_EQ(seen.env["KELDA_ANTHROPIC_KEY_SOURCE"], "keychain");
        } else {
            EXPECT_EQ(seen.env.count("KELDA_ANTHROPIC_API_KEY"), 0u) << "the shell's own value never passes";
            EXPECT_EQ(seen.env.count("KELDA_ANTHROPIC_KEY_SOURCE"), 0u);
        }
    }
}

// Development keeps the working folder and the inherited environment but sets PYTHONPATH to the
// source folder; an empty key is treated like no key, and the inherited key variables are removed.
TEST_F(BackendCommand, DevelopmentLaunchKeepsTheEnvironmentButTheKeyVariables) {
    const fs::path python = dir.path / "bin/python";
    write_interpreter(python);
    const BackendCmd cmd{BackendCmd::Dev{python.string(), "/work/backend/src"}};
    for (const std::optional<std::string>& key : {std::optional<std::string>(), std::optional<std::string>("")}) {
        const sidecar::Command command = backend_command(cmd, 80, 4242, key);
        EXPECT_EQ(command.program, python.string());
        Seen seen = run(command);
        EXPECT_EQ(seen.cwd, fs::current_path().string());
        EXPECT_EQ(seen.args,
                  (std::vector<std::string>{"-m", "kelda.server", "--host", "127.0.0.1", "--port", "80", "--desktop"}));
        EXPECT_EQ(seen.env["PYTHONPATH"], "/work/backend/src");
        EXPECT_EQ(seen.env.count("LD_PRELOAD"), 1u);
        EXPECT_EQ(seen.env["VIRTUAL_ENV"], "/inherited/venv");
        EXPECT_EQ(seen.env.count("PYTHONNOUSERSITE"), 0u);
        EXPECT_EQ(seen.env["KELDA_PARENT_PID"], "4242");
        EXPECT_EQ(seen.env.count("KELDA_ANTHROPIC_API_KEY"), 0u) << "an empty key counts as none";
        EXPECT_EQ(seen.env.count("KELDA_ANTHROPIC_KEY_SOURCE"), 0u);
    }
}

// The lookup runs on a thread named "kelda-keychain". An empty key, no key and an exception all
// give nullopt.
TEST(KeyHandOver, TakesTheLookupsAnswerOnItsOwnThreadAndWaitsAtMostTheLimit) {
    std::string thread_name;
    auto key = key_for_launch(
        [&] {
            // Sixteen bytes fits a pthread thread name, which holds at most 15 characters plus the
            // terminator.
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            thread_name = name;
            return std::optional<std::string>("sk-1");
        },
        3000ms);
    EXPECT_EQ(key, "sk-1");
    EXPECT_EQ(thread_name, "kelda-keychain");

    EXPECT_EQ(key_for_launch([] { return std::optional<std::string>(""); }, 3000ms), std::nullopt);
    EXPECT_EQ(key_for_launch([] { return std::optional<std::string>(); }, 3000ms), std::nullopt);
    EXPECT_EQ(key_for_launch([]() -> std::optional<std::string> { throw std::runtime_error("no"); }, 3000ms),
              std::nullopt);

    // A lookup slower than the wait: no key, and its late answer goes nowhere.
    auto slow = std::make_shared<std::promise<void>>();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(key_for_launch(
                  [slow] {
                      slow->get_future().wait();
                      return std::optional<std::string>("late");
                  },
                  100ms),
              std::nullopt);
    // The elapsed time shows the call waited the whole 100ms limit before giving up.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    slow->set_value();
}

// The port is null for Failed and Stopped, and the message is filled only for Restarting and
// Failed.
TEST(StatusEvent, EveryStatusAsThePageReadsIt) {
    using sidecar::Status;
    const std::vector<std::pair<Status, std::string>> cases = {
        {Status::Starting{1, 4242}, R"j({"state":"starting","port":4242,"restarts":0,"message":null})j"},
        {Status::Ready{777, 2, 4242}, R"j({"state":"ready","port":4242,"restarts":2,"message":null})j"},
        {Status::Restarting{"exited (signal: 9 (SIGKILL))", 3, 4242},
         R"j({"state":"restarting","port":4242,"restarts":3,"message":"exited (signal: 9 (SIGKILL))"})j"},
        {Status::Failed{"backend exited during startup (exit status: 1); gave up after 5 restarts within 120s"},
         R"j({"state":"failed","port":null,"restarts":0,"message":"backend exited during startup (exit status: 1); gave up after 5 restarts within 120s"})j"},
        {Status::Stopped{}, R"j({"state":"stopped","port":null,"restarts":0,"message":null})j"},
    };
    for (const auto& [status, json] : cases) EXPECT_EQ(StatusEvent::of(status).serialize().dump(), json);
}

// A Backend built from a failure text answers port() with that text; one built from an empty
// supervisor answers "backend stopped", and still does after shutdown().
TEST(BackendPort, AnswersAtOnceWithoutASupervisor) {
    const std::string text = missing("/opt/talvo/lib/Talvo/sidecar/python/bin/python3");
    Backend failed(text);
    EXPECT_EQ(failed.port(), base::Result<std::uint16_t>::failure(text));
    Backend stopped(std::shared_ptr<sidecar::Supervisor>{});
    EXPECT_EQ(stopped.port(), base::Result<std::uint16_t>::failure("backend stopped"));
    stopped.shutdown();
    EXPECT_EQ(stopped.port(), base::Result<std::uint16_t>::failure("backend stopped"));
}

}  // namespace
}  // namespace talvo
