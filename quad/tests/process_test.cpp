// The real kelda-quad process: its streams and exit statuses.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mesh.h"

// Passed to posix_spawn so that the child inherits this process's environment.
extern char** environ;

namespace {

// Collects what run gathers from one child: status, everything on standard output and everything
// on standard error.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs kelda-quad with `input` on standard input. With `close_output` the
// reading end of its standard output is closed before it writes; with a
// `memory_kib` above 0 its address space is limited to that many KiB.
Outcome run(const std::string& input, std::vector<std::string> args = {}, bool close_output = false,
            long memory_kib = 0) {
    // Ignoring the signal makes a write into a pipe without a reader fail with an error, instead
    // of killing the test binary.
    std::signal(SIGPIPE, SIG_IGN);  // kelda-quad may stop reading early
    int in[2], out[2], err[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The original pipe ends are closed in the child after the dup2 actions, so the child holds
    // only descriptors 0, 1 and 2. If the child kept a copy of in[1], its standard input would
    // never reach end of file.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    std::string program = KELDA_QUAD_PATH;
    std::vector<std::string> words;
    if (memory_kib > 0) {
        // The shell sets the limit and then execs the program in its own place. $0 is the program
        // path, and $@ is the extra arguments pushed below.
        words = {"/bin/sh", "-c", "ulimit -v " + std::to_string(memory_kib) + " && exec \"$0\" \"$@\"", program};
        program = "/bin/sh";
    } else {
        words = {program};
    }
    for (auto& a : args) words.push_back(a);
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends, so out and err reach end of file once the child has
    // exited.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // The reading end is closed before the child can write, so its writes to standard output meet
    // a pipe with no reader.
    if (close_output) close(out[0]);

    // Input is written on its own thread while this thread reads output, so neither process stalls
    // on a full pipe. A failed write, as when the child exits early, stops the feeding.
    std::thread feeder([&] {
        std::size_t done = 0;
        while (done < input.size()) {
            ssize_t n = write(in[1], input.data() + done, input.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        close(in[1]);
    });
    Outcome r;
    // Reads until end of file or an error, then closes the descriptor.
    auto drain = [](int fd, std::string& into) {
        char buffer[65536];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) into.append(buffer, static_cast<std::size_t>(n));
        close(fd);
    };
    // Standard error is drained on a second thread for the same reason: a child blocked on a full
    // error pipe would never close standard output.
    std::thread errors([&] { drain(err[0], r.err); });
    if (!close_output) drain(out[0], r.out);
    errors.join();
    feeder.join();
    int status = 0;
    // Reached only after both pipes have ended. A child killed by a signal is reported as 128 plus
    // the signal number.
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

// A version request and a failed request must both write to standard output only.
TEST(Process, VersionAndErrorsUseStandardOutputOnly) {
    Outcome version = run("", {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kelda-quad 1.0.0 (protocol 1)\n");
    EXPECT_EQ(version.err, "");

    // The header promises 5 vertices, but only 12 bytes follow it.
    Outcome bad = run("kelda-quad 1 field n=5 m=0\n" + std::string(12, '\0'));
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "error truncated request\n");
    EXPECT_EQ(bad.err, "");
}

TEST(Process, AnswersARequestAndIgnoresAClosedOutput) {
    // The process takes memory its own way (quad/memory.cpp); the larger mesh
    // has lists big enough to come from there, and they are freed and reused.
    for (const auto& [nu, nv] : {std::pair{40, 30}, std::pair{160, 120}}) {
        // 40 x 30 gives 1200 vertices and 3600 edges; 160 x 120 gives 19200 vertices and 57600
        // edges.
        quadtest::Mesh mesh = quadtest::torus(nu, nv, 3, 1);
        std::string request = quadtest::request("kelda-quad 1 field n=" + std::to_string(nu * nv) +
                                                    " m=" + std::to_string(mesh.edge_count()) + " scales=0.3 spacing=0",
                                                mesh);
        Outcome ok = run(request);
        EXPECT_EQ(ok.status, 0);
        EXPECT_EQ(ok.err, "");
        // The separate process must match the in-process driver byte for byte on the same request.
        EXPECT_EQ(ok.out, quadtest::serve(request).out) << nu << " x " << nv;
    }

    quadtest::Mesh mesh = quadtest::torus(40, 30, 3, 1);
    std::string request = quadtest::request(
        "kelda-quad 1 field n=1200 m=" + std::to_string(mesh.edge_count()) + " scales=0.3 spacing=0", mesh);

    // Even with nothing reading its output, the process must exit with 0 and leave standard error
    // empty.
    Outcome closed = run(request, {}, true);
    EXPECT_EQ(closed.status, 0);
    EXPECT_EQ(closed.err, "");
}

TEST(Process, RunningOutOfMemoryIsOneErrorLine) {
    // A 40000 KiB limit is tried first on a 16-vertex grid. If even that fails, the test is
    // skipped rather than failed.
    const long limit_kib = 40000;
    quadtest::Mesh small = quadtest::grid(4, 4, 1.0);
    Outcome fits = run(quadtest::request("kelda-quad 1 field n=16 m=" + std::to_string(small.edge_count()), small), {},
                       false, limit_kib);
    if (fits.status != 0) GTEST_SKIP() << "kelda-quad does not start within " << limit_kib << " KiB here";

    // 320 x 320 gives 102400 vertices, matching n in the header below.
    quadtest::Mesh big = quadtest::grid(320, 320, 1.0);
    Outcome starved =
        run(quadtest::request(
                "kelda-quad 1 field n=102400 m=" + std::to_string(big.edge_count()) + " scales=1 spacing=0", big),
            {}, false, limit_kib);
    EXPECT_EQ(starved.status, 1);
    EXPECT_EQ(starved.out, "error out of memory\n");
    EXPECT_EQ(starved.err, "");
}

}  // namespace
