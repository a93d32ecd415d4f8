/*
 * Tests the file helpers in real folders made by TempDir: atomic saves that create folders and
 * replace whole files, refusals of paths with a NUL, of special files and of oversized reads,
 * links followed only to an accepted regular file, kept modes and owners, and concurrent saves of
 * one path. Error texts are compared literally, so the module's messages and the system's strerror
 * texts are both pinned.
 */
#include "base/files.hpp"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/test_files.hpp"

namespace fs = std::filesystem;

using test_files::entries;
using test_files::read;
using test_files::TempDir;

TEST(WriteAtomic, CreatesMissingFoldersAndReplacesWholeFiles) {
    TempDir t;
    auto target = t.path / "a" / "b" / "doc.talvo";
    ASSERT_TRUE(base::write_atomic(target.string(), "first"));
    EXPECT_EQ(read(target), "first");
    // The new content begins with a NUL and is written in full, so bytes are not cut at a NUL.
    ASSERT_TRUE(base::write_atomic(target.string(), std::string("\0second", 7)));
    EXPECT_EQ(read(target), std::string("\0second", 7));
    // Only the document remains: the save's temporary was renamed onto it.
    EXPECT_EQ(entries(target.parent_path()), 1u) << "no temporary left behind";
}

TEST(WriteAtomic, WritesThroughALinkAndKeepsTheLink) {
    TempDir t;
    fs::create_directory(t.path / "real");
    std::ofstream(t.path / "real" / "doc.talvo") << "before";
    // The link's target is relative, so it resolves against the link's folder.
    fs::create_symlink("real/doc.talvo", t.path / "link.talvo");
    ASSERT_TRUE(base::write_atomic((t.path / "link.talvo").string(), "through"));
    // The save wrote to the realpath of the link, so the link itself was not replaced.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(t.path / "link.talvo")));
    EXPECT_EQ(read(t.path / "real" / "doc.talvo"), "through");
}

TEST(WriteAtomic, FailuresLeaveThePreviousFileAndNoTemporary) {
    TempDir t;
    auto target = t.path / "doc.talvo";
    ASSERT_TRUE(base::write_atomic(target.string(), "kept"));
    // A folder where the temporary must go cannot be written into: the target is a folder.
    fs::create_directory(t.path / "taken");
    // Renaming the temporary onto a folder fails, and the temporary is unlinked on that path.
    auto as_folder = base::write_atomic((t.path / "taken").string(), "x");
    EXPECT_FALSE(as_folder);
    EXPECT_TRUE(fs::is_directory(t.path / "taken"));
    // A parent that is a file.
    auto under_file = base::write_atomic((target / "child").string(), "x");
    // create_directories of doc.talvo meets a regular file and reports the system's text.
    ASSERT_FALSE(under_file);
    EXPECT_EQ(under_file.error(), "Not a directory");
    EXPECT_EQ(read(target), "kept");
    // Only doc.talvo and taken remain, so neither failure left a temporary.
    EXPECT_EQ(entries(t.path), 2u);
}

TEST(WriteAtomic, APathWithoutAFileNameIsRefused) {
    TempDir t;
    // A trailing slash leaves no file name and ".." is refused by name, both before any folder is
    // made.
    for (auto p : {t.path.string() + "/", t.path.string() + "/.."}) {
        auto r = base::write_atomic(p, "x");
        ASSERT_FALSE(r) << p;
        EXPECT_EQ(r.error(), "no file name") << p;
    }
}

TEST(Files, APathHoldingANulByteNamesNoFile) {
    TempDir t;
    // Cut at the NUL, the path would name "<dir>/doc" instead.
    std::string path = (t.path / "doc").string() + std::string("\0.talvo", 7);
    auto written = base::write_atomic(path, "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "file name contained an unexpected NUL byte");
    EXPECT_EQ(entries(t.path), 0u);
    // With a file at the cut-off name, a read stopping at the NUL would succeed; the refusal shows
    // the whole path is checked.
    std::ofstream(t.path / "doc") << "other";
    auto read = base::read_file(path);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "file name contained an unexpected NUL byte");
}

TEST(Files, ReadFileGivesEveryByteOrTheSystemText) {
    TempDir t;
    // Larger than the 64 KiB read chunk, so several reads are joined; the NUL at 100 must survive.
    std::string big(200000, 'x');
    big[100] = '\0';
    std::ofstream(t.path / "big", std::ios::binary) << big;
    auto read = base::read_file((t.path / "big").string());
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value(), big);
    EXPECT_EQ(base::read_file((t.path / "gone").string()).error(), "No such file or directory");
    // The folder is refused from its stat, before any open, with the strerror text of EISDIR.
    EXPECT_EQ(base::read_file(t.path.string()).error(), "Is a directory");
}

namespace {

// A failed stat leaves info zeroed, so a missing file reads as mode 0.
mode_t mode_of(const fs::path& p) {
    struct stat info {};
    ::stat(p.c_str(), &info);
    return info.st_mode & 07777;
}

}  // namespace

TEST(Files, ReadFileRefusesWhatIsNotARegularFileWithoutWaiting) {
    TempDir t;
    ASSERT_EQ(::mkfifo((t.path / "fifo").c_str(), 0600), 0);
    // stat follows this link and finds a character device, refused before any open.
    fs::create_symlink("/dev/zero", t.path / "zero");
    // Sparse: over the limit without costing the disk anything.
    { std::ofstream(t.path / "big"); }
    // One byte past the limit; the refusal comes from the size alone, before any read.
    fs::resize_file(t.path / "big", base::max_read_bytes + 1);
    struct Case {
        const char* name;
        std::string error;
    };
    for (const Case& c : {Case{"fifo", "not a regular file"}, Case{"zero", "not a regular file"},
                          Case{"big", "the file is larger than the read limit of 256 MiB"}}) {
        auto read = base::read_file((t.path / c.name).string());
        ASSERT_FALSE(read) << c.name;
        EXPECT_EQ(read.error(), c.error) << c.name;
    }
    // A descriptor opened on a FIFO before a writer came is refused as well.
    base::UniqueFd fifo{::open((t.path / "fifo").c_str(), O_RDONLY | O_NONBLOCK)};
    ASSERT_TRUE(fifo);
    EXPECT_EQ(base::read_regular(fifo.get()).error(), "not a regular file");
}

TEST(WriteAtomic, ALinkIsFollowedOnlyToAnExistingRegularFileTheCheckAccepts) {
    TempDir t;
    std::ofstream(t.path / "victim.txt") << "victim";
    ASSERT_EQ(::mkfifo((t.path / "fifo").c_str(), 0600), 0);
    fs::create_symlink(t.path / "victim.txt", t.path / "out.talvo");
    // The target's folder does not exist, so the link dangles.
    fs::create_symlink(t.path / "autostart" / "evil.desktop", t.path / "dangling.talvo");
    fs::create_symlink(t.path / "fifo", t.path / "fifo.talvo");
    // The check receives the resolved target path and refuses it with its own text.
    auto only_talvo = [](const std::string& target) -> base::Result<void> {
        if (target.ends_with(".talvo")) return {};
        return base::Error{"links to " + target + ", which is not a document file"};
    };
    struct Case {
        const char* link;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"out.talvo", "links to " + (t.path / "victim.txt").string() + ", which is not a document file"},
        {"dangling.talvo", "links to " + (t.path / "autostart" / "evil.desktop").string() + ", which does not exist"},
        {"fifo.talvo", "links to " + (t.path / "fifo").string() + ", which is not a regular file"},
    };
    for (const auto& c : cases) {
        auto written = base::write_atomic((t.path / c.link).string(), "attack", only_talvo);
        ASSERT_FALSE(written) << c.link;
        EXPECT_EQ(written.error(), c.error) << c.link;
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(t.path / c.link))) << c.link;
    }
    EXPECT_EQ(read(t.path / "victim.txt"), "victim");
    EXPECT_FALSE(fs::exists(t.path / "autostart")) << "nothing is made for a link's target";
    EXPECT_EQ(fs::status(t.path / "fifo").type(), fs::file_type::fifo);
    // victim.txt, fifo and the three links are all there is.
    EXPECT_EQ(entries(t.path), 5u) << "no temporary left behind";
}

TEST(WriteAtomic, AReplacedFileKeepsItsModeAndOwnerANewOneGetsTheUmasks) {
    TempDir t;
    for (mode_t mode : {0600, 0640, 0755}) {
        auto target = t.path / ("doc" + std::to_string(mode) + ".talvo");
        std::ofstream(target) << "old";
        ::chmod(target.c_str(), mode);
        ASSERT_TRUE(base::write_atomic(target.string(), "new"));
        EXPECT_EQ(read(target), "new");
        // The temporary was given the old file's bits with fchmod before the rename.
        EXPECT_EQ(mode_of(target), mode);
    }
    const mode_t saved = ::umask(027);
    ASSERT_TRUE(base::write_atomic((t.path / "new.talvo").string(), "new"));
    ::umask(saved);
    // A new file is created with 0666 before the umask: 0666 & ~027 = 0640.
    EXPECT_EQ(mode_of(t.path / "new.talvo"), 0640u);
    if (::geteuid() == 0) {
        // Root may keep another user's file theirs.
        auto theirs = t.path / "theirs.talvo";
        std::ofstream(theirs) << "old";
        // Owner and group 65534 differ from root's, so keeping them shows fchown carried them
        // over.
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        ASSERT_TRUE(base::write_atomic(theirs.string(), "new"));
        struct stat info {};
        ::stat(theirs.c_str(), &info);
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
    }
}

TEST(WriteAtomicAt, UniqueTemporariesKeepConcurrentSavesOfOnePathWhole) {
    // Twelve saves of one file at once, each of a size and byte of its own,
    // while a reader keeps reading it: every save succeeds, and every read,
    // and the end, is one whole version.
    TempDir t;
    const std::string name = "shared.bin";
    std::vector<std::string> versions;
    // Sizes cycle through 0, 1, 2 and 3 MiB, each filled with its own letter from 'a'; any version
    // read counts as whole.
    for (int i = 0; i < 12; ++i) versions.emplace_back(static_cast<std::size_t>(i % 4) * (1 << 20), 'a' + i);
    ASSERT_TRUE(base::write_atomic((t.path / name).string(), versions[0]));
    base::UniqueFd dir{::open(t.path.c_str(), O_RDONLY | O_DIRECTORY)};
    std::atomic<bool> done{false};
    std::vector<std::string> torn;
    std::thread reader([&] {
        while (!done) {
            auto now = base::read_file((t.path / name).string());
            // Only this thread touches torn until the join below; a failed read or content
            // matching no version is recorded.
            if (!now || std::find(versions.begin(), versions.end(), now.value()) == versions.end())
                torn.push_back(now ? std::to_string(now.value().size()) + " bytes" : now.error());
        }
    });
    std::vector<std::thread> writers;
    std::vector<std::string> failures(versions.size());
    for (std::size_t i = 0; i < versions.size(); ++i)
        writers.emplace_back([&, i] {
            // Temporary::Unique gives each save its own temporary; all threads share one process
            // id, so a name built from it alone would be shared.
            auto written = base::write_atomic_at(dir.get(), name, versions[i], base::Temporary::Unique);
            // Each thread writes only its own slot, so failures needs no lock.
            if (!written) failures[i] = written.error();
        });
    for (auto& w : writers) w.join();
    done = true;
    reader.join();
    EXPECT_EQ(failures, std::vector<std::string>(versions.size()));
    EXPECT_EQ(torn, std::vector<std::string>{});
    // Whichever rename came last wins; the file must still be one whole version.
    EXPECT_NE(std::find(versions.begin(), versions.end(), read(t.path / name)), versions.end());
    EXPECT_EQ(entries(t.path), 1u) << "no temporary left behind";
}
