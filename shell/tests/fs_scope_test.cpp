// File-system scopes are checked on canonical paths, component by component.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "config.hpp"
#include "webhost/permissions.hpp"

namespace {

namespace fs = std::filesystem;
using webhost::canonical_target;
using webhost::within_scope;

class FsScope : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/talvo-scope-XXXXXX";
        root = fs::path(mkdtemp(tmpl));
        fs::create_directories(root / "u" / "docs");
        fs::create_directories(root / "u2");
        std::ofstream(root / "u2" / "secret") << "s";
        std::ofstream(root / "u" / "docs" / "a.txt") << "a";
        fs::create_symlink(root / "u2" / "secret", root / "u" / "link");
        fs::create_directory_symlink(root / "u2", root / "u" / "dirlink");
    }
    void TearDown() override { fs::remove_all(root); }

    // "$HOME" is the folder u.
    bool allowed(const std::string& path) {
        auto c = canonical_target(path);
        if (!c.ok()) return false;
        return within_scope({"$HOME/**"}, c.value(), [&](std::string_view v) -> std::optional<std::string> {
            if (v == "$HOME") return (root / "u").string();
            return std::nullopt;
        });
    }
    fs::path root;
};

TEST_F(FsScope, InsideAndOutside) {
    const std::string u = (root / "u").string();
    EXPECT_TRUE(allowed(u + "/docs/a.txt"));
    EXPECT_TRUE(allowed(u + "/docs/new.txt"));  // to be written
    EXPECT_TRUE(allowed(u + "/docs/../docs/a.txt"));
    EXPECT_FALSE(allowed(u + "/../u2/secret"));                // ".." leaves the scope
    EXPECT_FALSE(allowed((root / "u2" / "secret").string()));  // "u2" is not inside "u"
    EXPECT_FALSE(allowed(u + "2/secret"));
    EXPECT_FALSE(allowed(u + "/link"));             // symbolic link to a file outside
    EXPECT_FALSE(allowed(u + "/dirlink/new.txt"));  // new file in a linked folder outside
    EXPECT_FALSE(allowed(u + "/missing/new.txt"));  // its folder does not exist
    EXPECT_FALSE(allowed("docs/a.txt"));            // relative
    EXPECT_FALSE(allowed("/tmp/elsewhere.txt"));
}

TEST_F(FsScope, UnknownFolderVariableAdmitsNothing) {
    auto c = canonical_target((root / "u" / "docs" / "a.txt").string()).value();
    EXPECT_FALSE(within_scope({"$DOWNLOAD/**"}, c, [](std::string_view) { return std::nullopt; }));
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
