#include "base/files.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "base-files-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::size_t entries(const fs::path& dir) {
    return std::distance(fs::directory_iterator(dir), fs::directory_iterator());
}

}  // namespace

TEST(WriteAtomic, CreatesMissingFoldersAndReplacesWholeFiles) {
    TempDir t;
    auto target = t.path / "a" / "b" / "doc.talvo";
    ASSERT_TRUE(base::write_atomic(target.string(), "first"));
    EXPECT_EQ(read(target), "first");
    ASSERT_TRUE(base::write_atomic(target.string(), std::string("\0second", 7)));
    EXPECT_EQ(read(target), std::string("\0second", 7));
    EXPECT_EQ(entries(target.parent_path()), 1u) << "no temporary left behind";
}

TEST(WriteAtomic, WritesThroughALinkAndKeepsTheLink) {
    TempDir t;
    fs::create_directory(t.path / "real");
    fs::create_symlink("real/doc.talvo", t.path / "link.talvo");
    ASSERT_TRUE(base::write_atomic((t.path / "link.talvo").string(), "through"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(t.path / "link.talvo")));
    EXPECT_EQ(read(t.path / "real" / "doc.talvo"), "through");
}

TEST(WriteAtomic, FailuresLeaveThePreviousFileAndNoTemporary) {
    TempDir t;
    auto target = t.path / "doc.talvo";
    ASSERT_TRUE(base::write_atomic(target.string(), "kept"));
    // A folder where the temporary must go cannot be written into: the target is a folder.
    fs::create_directory(t.path / "taken");
    auto as_folder = base::write_atomic((t.path / "taken").string(), "x");
    EXPECT_FALSE(as_folder);
    EXPECT_TRUE(fs::is_directory(t.path / "taken"));
    // A parent that is a file.
    auto under_file = base::write_atomic((target / "child").string(), "x");
    ASSERT_FALSE(under_file);
    EXPECT_EQ(under_file.error(), "Not a directory");
    EXPECT_EQ(read(target), "kept");
    EXPECT_EQ(entries(t.path), 2u);
}

TEST(WriteAtomic, APathWithoutAFileNameIsRefused) {
    TempDir t;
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
    std::ofstream(t.path / "doc") << "other";
    auto read = base::read_file(path);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "file name contained an unexpected NUL byte");
}

TEST(Files, ReadFileGivesEveryByteOrTheSystemText) {
    TempDir t;
    std::string big(200000, 'x');
    big[100] = '\0';
    std::ofstream(t.path / "big", std::ios::binary) << big;
    auto read = base::read_file((t.path / "big").string());
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value(), big);
    EXPECT_EQ(base::read_file((t.path / "gone").string()).error(), "No such file or directory");
    EXPECT_EQ(base::read_file(t.path.string()).error(), "Is a directory");
}
