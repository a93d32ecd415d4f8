// The self-test hooks read the environment on every call and write plain
// files into the self-test folder.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "base/test_files.hpp"
#include "selftest.hpp"

namespace {

namespace fs = std::filesystem;
using webhost::Json;

// The failure's text, nothing on success.
std::optional<std::string> failure(const base::Result<void>& done) {
    // A successful Result<void> tests true, so only a failure yields its message.
    if (done) return std::nullopt;
    return done.error();
}

using test_files::read;

class Selftest : public ::testing::Test {
protected:
    void SetUp() override {
        // The final 1 overwrites any value already set in the environment.
        setenv("TALVO_SELFTEST", dir.c_str(), 1);
        unsetenv("TALVO_SELFTEST_URL");
    }
    void TearDown() override {
        // Clearing both variables keeps this test's folder and URL out of the next test.
        unsetenv("TALVO_SELFTEST");
        unsetenv("TALVO_SELFTEST_URL");
    }
    test_files::TempDir temp;
    // A reference into temp, declared after it so temp is built first; it is valid only while the
    // fixture lives.
    const fs::path& dir = temp.path;
};

TEST_F(Selftest, OffWhenTheFolderIsUnsetOrEmpty) {
    setenv("TALVO_SELFTEST_URL", "http://127.0.0.1:9", 1);
    // Both an empty value and an absent variable must switch the hooks off, even with a URL set.
    for (const char* value : std::initializer_list<const char*>{"", nullptr}) {
        if (value)
            setenv("TALVO_SELFTEST", value, 1);
        else
            unsetenv("TALVO_SELFTEST");
        EXPECT_EQ(talvo::selftest::config(), Json(nullptr));
        EXPECT_EQ(failure(talvo::selftest::report("pdf", Json::object())), "self-test is off");
        EXPECT_EQ(failure(talvo::selftest::probe("top")), "self-test is off");
    }
}

// config stays null until TALVO_SELFTEST_URL exists, while reports and probes already work with
// the folder alone.
TEST_F(Selftest, ConfigNeedsTheUrlButReportsAndProbesDoNot) {
    EXPECT_EQ(talvo::selftest::config(), Json(nullptr));
    EXPECT_EQ(failure(talvo::selftest::report("print", Json{{"ok", true}})), std::nullopt);
    EXPECT_EQ(failure(talvo::selftest::probe("top")), std::nullopt);
    setenv("TALVO_SELFTEST_URL", "", 1);  // an empty address counts
    // Comparing dumps also pins the key order: url, then the report.pdf path inside the folder.
    EXPECT_EQ(talvo::selftest::config().dump(), Json({{"url", ""}, {"pdf", (dir / "report.pdf").string()}}).dump());
}

TEST_F(Selftest, ReportsArePrettyJsonReplacedPerName) {
    // The name must be a known result, and the check is case-sensitive; a refused name writes no
    // file.
    EXPECT_EQ(failure(talvo::selftest::report("PDF", Json::object())), "not a self-test result: PDF");
    EXPECT_FALSE(fs::exists(dir / "PDF.json"));
    ASSERT_EQ(failure(talvo::selftest::report("sandbox", Json{{"b", {1, 2}}, {"a", Json::object()}})), std::nullopt);
    // Two-space indentation, with keys kept in insertion order: b before a.
    EXPECT_EQ(read(dir / "sandbox.json"), "{\n  \"b\": [\n    1,\n    2\n  ],\n  \"a\": {}\n}");
    ASSERT_EQ(failure(talvo::selftest::report("sandbox", Json(true))), std::nullopt);
    // A second report of the same name replaces the file rather than appending to it.
    EXPECT_EQ(read(dir / "sandbox.json"), "true");
}

TEST_F(Selftest, ProbesAppendLinesInCallOrder) {
    ASSERT_EQ(failure(talvo::selftest::probe("first")), std::nullopt);
    ASSERT_EQ(failure(talvo::selftest::probe("second")), std::nullopt);
    // Each probe appends its name and a newline to ipc-reached.txt.
    EXPECT_EQ(read(dir / "ipc-reached.txt"), "first\nsecond\n");
}

TEST_F(Selftest, AMissingFolderAnswersTheSystemErrorAlone) {
    setenv("TALVO_SELFTEST", (dir / "missing").c_str(), 1);
    // The error is the bare system text, with no path before it.
    EXPECT_EQ(failure(talvo::selftest::report("pdf", Json::object())), "No such file or directory");
    EXPECT_EQ(failure(talvo::selftest::probe("top")), "No such file or directory");
}

}  // namespace
