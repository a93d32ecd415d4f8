// Atomic document writes under real failures: a full file system and a
// writer killed in the middle of a write.
#include <csignal>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "recovery.hpp"
#include "base/test_files.hpp"

namespace {

using test_files::TempDir;
namespace fs = std::filesystem;

std::vector<std::string> temporaries(const fs::path& dir) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().ends_with(".part")) found.push_back(e.path().filename().string());
    return found;
}

TEST(WriteAtomic, AFullFileSystemLeavesThePreviousFileAndNoTemporary) {
    // A small tmpfs of our own, mounted in a mount namespace of this process
    // only. As root, permission bits would not stop the write; a full disk does.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no private mount namespace here: " << std::strerror(errno);
    TempDir d;
    if (::mount("tmpfs", d.path.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        const fs::path& at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{d.path};

    const auto target = d.path / "doc.talvo";
    const std::string previous(100 * 1024, 'p');
    ASSERT_TRUE(talvo::recovery::write_atomic(target.string(), previous));
    auto failed = talvo::recovery::write_atomic(target.string(), std::string(200 * 1024, 'n'));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "No space left on device");
    EXPECT_EQ(test_files::read(target), previous);
    EXPECT_EQ(temporaries(d.path), std::vector<std::string>{});
    // The same through `write_document`, with its error text.
    auto answer =
        talvo::recovery::write_document(webhost::RawBody{std::string(200 * 1024, 'n'), {{"path", target.string()}}});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), target.string() + ": No space left on device");
    EXPECT_EQ(test_files::read(target), previous);
    EXPECT_EQ(test_files::entries(d.path), 1u);
}

TEST(WriteAtomic, AWriterKilledMidWriteNeverLeavesATornTarget) {
    // What a kill may leave is decided by the rename, which a memory file
    // system keeps as a disk does; it spares the disk a storm of flushes that
    // would slow every other test running beside this one.
    TempDir d(fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path());
    const auto target = d.path / "big.talvo";
    // Two versions that differ in every byte, large enough that most of the
    // writer's time is spent inside a write.
    const std::size_t size = 2 << 20;
    const std::string old_bytes(size, 'o'), new_bytes(size, 'n');
    ASSERT_TRUE(talvo::recovery::write_atomic(target.string(), old_bytes));

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delay_us(0, 40000);
    int kills = 0, caught_mid_write = 0;
    // Forty kills at random moments, then more until one has landed inside a
    // write: on a loaded machine a writer may not have begun before its kill.
    for (int round = 0; round < 40 || (caught_mid_write == 0 && round < 4000); ++round) {
        pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            for (bool flip = false;; flip = !flip)
                (void)talvo::recovery::write_atomic(target.string(), flip ? old_bytes : new_bytes);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ::kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status));
        ++kills;

        std::string now = test_files::read(target);
        ASSERT_TRUE(now == old_bytes || now == new_bytes)
            << "torn target after kill " << kills << ": " << now.size() << " bytes";
        // A kill cannot clean up; the temporary it leaves is beside the
        // target, never in its place.
        auto left = temporaries(d.path);
        if (!left.empty()) ++caught_mid_write;
        for (const auto& name : left) fs::remove(d.path / name);
    }
    EXPECT_GT(caught_mid_write, 0) << "no kill landed inside a write";
}

}  // namespace
