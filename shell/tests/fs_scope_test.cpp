// The file-system plug-in's scope: decided on the path's text, then the file
// reached beneath the scope's folder without following any link.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "base/test_files.hpp"
#include "byte_answer.hpp"
#include "config.hpp"
#include "webhost/permissions.hpp"
#include "webhost/scoped_files.hpp"

namespace {

namespace fs = std::filesystem;

class FsScope : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "u" / "docs");
        fs::create_directories(root / "u2");
        std::ofstream(root / "u2" / "secret") << "outside";
        std::ofstream(root / "u2" / "a.txt") << "outside";
        std::ofstream(root / "u" / "docs" / "a.txt") << "inside";
        fs::create_symlink(root / "u2" / "secret", root / "u" / "link");
        fs::create_directory_symlink(root / "u2", root / "u" / "dirlink");
    }

    // "$HOME" is the folder u.
    webhost::FolderLookup folders() {
        return [this](std::string_view v) -> std::optional<std::string> {
            if (v == "$HOME") return (root / "u").string();
            return std::nullopt;
        };
    }
    std::string read(const fs::path& p) {
        auto r = test_answers::answer_of(webhost::open_scoped({"$HOME/**"}, p.string(), folders()), p.string());
        return r.ok() ? "ok: " + r.value() : r.error();
    }
    std::string write(const std::string& p, std::string_view bytes) {
        auto r = webhost::write_scoped({"$HOME/**"}, p, bytes, folders());
        return r.ok() ? "ok" : r.error();
    }
    test_files::TempDir temp;
    const fs::path& root = temp.path;
};

TEST_F(FsScope, InsideIsServedOutsideGetsOneRefusal) {
    const std::string u = (root / "u").string();
    EXPECT_EQ(read(u + "/docs/a.txt"), "ok: inside");
    EXPECT_EQ(read(u + "/docs/../docs/./a.txt"), "ok: inside");
    EXPECT_EQ(read(u + "/docs/missing.txt"), u + "/docs/missing.txt: No such file or directory");
    // Outside, the answer is the same whether the path exists, is missing or
    // runs through a file: nothing there is looked at.
    for (const std::string& outside :
         {u + "/../u2/secret", (root / "u2" / "secret").string(), u + "2/secret", (root / "u2/secret/x").string(),
          (root / "nothing/x").string(), std::string("docs/a.txt"), std::string("/etc/hostname")}) {
        EXPECT_EQ(read(outside), "forbidden path: " + outside);
        EXPECT_EQ(write(outside, "x"), "forbidden path: " + outside);
    }
    // Links lead nowhere, even inside the scope.
    EXPECT_EQ(read(u + "/link"), "forbidden path: " + u + "/link");
    EXPECT_EQ(write(u + "/dirlink/new.txt", "x"), "forbidden path: " + u + "/dirlink/new.txt");
    EXPECT_FALSE(fs::exists(root / "u2" / "new.txt"));
    EXPECT_EQ(read(u + std::string("/docs/a.txt\0x", 13)), "path contains a NUL character");
}

TEST_F(FsScope, OnlyRegularFilesWithinTheLimitAreRead) {
    const fs::path u = root / "u";
    ASSERT_EQ(mkfifo((u / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(read(u / "fifo"), (u / "fifo").string() + ": not a regular file");  // and it did not block
    EXPECT_EQ(read(u / "docs"), (u / "docs").string() + ": not a regular file");
    if (mknod((u / "zero").c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0) {  // like /dev/zero; needs root
        EXPECT_EQ(read(u / "zero"), (u / "zero").string() + ": not a regular file");
    }
    { std::ofstream big(u / "big"); }
    fs::resize_file(u / "big", webhost::max_read_bytes + 1);  // sparse: costs no disk
    EXPECT_EQ(read(u / "big"), (u / "big").string() + ": the file is larger than the read limit of 256 MiB");
    fs::resize_file(u / "big", 3);
    EXPECT_EQ(read(u / "big"), std::string("ok: \0\0\0", 7));
}

TEST_F(FsScope, WritesReplaceTheFileWholeAndSayWhatIsWrong) {
    const std::string u = (root / "u").string();
    EXPECT_EQ(write(u + "/docs/a.txt", "new"), "ok");
    EXPECT_EQ(test_files::read(root / "u/docs/a.txt"), "new");
    EXPECT_EQ(write(u + "/docs/", "x"), u + "/docs/: names a folder, not a file");
    EXPECT_EQ(write(u + "/docs", "x"), u + "/docs: Is a directory");
    EXPECT_EQ(write(u + "/missing/new.txt", "x"), u + "/missing/new.txt: No such file or directory");
    EXPECT_EQ(write(u + std::string("/x\0y", 4), "x"), "path contains a NUL character");
    // Only the finished files remain: no temporary is left behind.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root / "u" / "docs")) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"a.txt"});
}

TEST_F(FsScope, WritesOfOnePathAtOnceAreEachWhole) {
    // Twelve calls for one path at once: every one succeeds and the file is
    // always one whole version, never cut short.
    const std::string path = (root / "u/docs/shared.bin").string();
    std::vector<std::string> versions, answers(12);
    for (int i = 0; i < 12; ++i) versions.emplace_back(static_cast<std::size_t>(i % 4) << 20, 'a' + i);
    std::vector<std::thread> calls;
    for (int i = 0; i < 12; ++i) calls.emplace_back([&, i] { answers[i] = write(path, versions[i]); });
    for (auto& c : calls) c.join();
    EXPECT_EQ(answers, std::vector<std::string>(12, "ok"));
    EXPECT_NE(std::find(versions.begin(), versions.end(), test_files::read(path)), versions.end());
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root / "u" / "docs")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "shared.bin"}));
}

TEST_F(FsScope, AFolderSwappedForALinkNeverLeadsOutside) {
    // Another process swaps u/docs with a link to u2 as fast as it can, while
    // files below u/docs are read and written through the scope.
    fs::create_directory_symlink(root / "u2", root / "u" / "swap");
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const std::string docs = (root / "u" / "docs").string(), swap = (root / "u" / "swap").string();
        while (!stop) renameat2(AT_FDCWD, docs.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
    });
    const std::string target = (root / "u" / "docs" / "a.txt").string();
    int inside = 0, escaped = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string answer = read(target);
        if (answer == "ok: inside") ++inside;
        if (answer == "ok: outside") ++escaped;
        if (i % 6 == 0) write((root / "u" / "docs" / "written.txt").string(), "w");
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(escaped, 0);
    EXPECT_GT(inside, 0);
    EXPECT_FALSE(fs::exists(root / "u2" / "written.txt"));
}

TEST(Capability, MainGrantsTheFourPluginCommandsToTheWindowMainOnly) {
    auto cfg = talvo::build_config();
    ASSERT_TRUE(cfg.ok()) << cfg.error();
    const auto& table = cfg.value().permissions;
    for (const char* cmd : {"plugin:dialog|open", "plugin:dialog|save", "plugin:fs|read_file", "plugin:fs|write_file",
                            "plugin:event|listen", "plugin:event|unlisten", "plugin:resources|close"}) {
        EXPECT_TRUE(table.permits("main", cmd)) << cmd;
        EXPECT_FALSE(table.permits("other", cmd)) << cmd;
    }
    EXPECT_FALSE(table.permits("main", "plugin:fs|remove"));
    const std::vector<std::string> folders = {"$HOME/**", "$DESKTOP/**", "$DOCUMENT/**", "$DOWNLOAD/**"};
    EXPECT_EQ(table.scope("main", "plugin:fs|read_file"), folders);
    EXPECT_EQ(table.scope("main", "plugin:fs|write_file"), folders);
}

TEST(Capability, RefusesWhatTheLayerCannotEnforce) {
    const char* bad[] = {
        R"({"identifier":"x","windows":["main"],"permissions":["fs:allow-everything"]})",
        R"({"identifier":"x","windows":["main"],"remote":["https://example.com"],"permissions":[]})",
        R"({"identifier":"x","windows":["main"],"permissions":[{"identifier":"fs:allow-read-file","allow":[{"path":"$HOME/*.txt"}]}]})",
        R"({"identifier":"x","windows":["main"],"permissions":[{"identifier":"fs:allow-read-file","deny":[]}]})",
        R"({"windows":["main"],"permissions":[]})",
    };
    for (const char* text : bad) EXPECT_FALSE(webhost::parse_capability(text).ok()) << text;
}

}  // namespace
