// The path rules shared by the registry, the stores and the document test.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "last_file.hpp"
#include "paths.hpp"

namespace {

using talvo::same_path;

// same_path compares component lists without touching the file system. Letter case counts, a
// leading "." and ".." are ordinary components, and two empty paths count as the same.
TEST(Paths, ComparedComponentByComponent) {
    struct Case {
        const char *a, *b;
        bool same;
    };
    const Case cases[] = {
        {"/home/u/a.talvo", "/home/u/a.talvo", true},
        {"/home//u///a.talvo", "/home/u/a.talvo", true},   // repeated separators
        {"/home/u/", "/home/u", true},                     // trailing separator
        {"/home/./u/./a.talvo", "/home/u/a.talvo", true},  // "." after the first component
        {"/home/u/.", "/home/u", true},
        {"./a.talvo", "a.talvo", false},                     // a leading "." is a component
        {"/home/u/../u/a.talvo", "/home/u/a.talvo", false},  // ".." is one of its own
        {"/a.talvo", "a.talvo", false},
        {"/A.talvo", "/a.talvo", false},
        {"//a.talvo", "/a.talvo", true},
        {"", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(same_path(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

// normal_path joins the components with single slashes. It drops a "." after the first component
// and any trailing slash, and leaves ".." in place. A path made only of slashes becomes "/".
TEST(Paths, NormalFormRebuildsTheComponents) {
    const std::pair<const char*, const char*> cases[] = {
        {"/d//a.talvo/", "/d/a.talvo"},
        {"/d/./a/../b", "/d/a/../b"},
        {"./a//b", "./a/b"},
        {"/", "/"},
        {"//", "/"},
        {"a/.", "a"},
    };
    for (const auto& [path, normal] : cases) EXPECT_EQ(talvo::normal_path(path), normal) << path;
}

TEST(Paths, OrderIsByComponentThenByte) {
    // Byte-wise on whole texts "/d/a-b" would sort before "/d/a/b"; by components "a" comes first.
    EXPECT_TRUE(talvo::path_less("/d/a/b", "/d/a-b"));
    // Within a component the order is by byte value, so upper-case letters sort before lower-case
    // ones.
    EXPECT_TRUE(talvo::path_less("/d/B.talvo", "/d/a.talvo"));
    EXPECT_TRUE(talvo::path_less("/d/a.kelda", "/d/b.talvo"));
    // Both name the components "d" and "a", so neither is less than the other.
    EXPECT_FALSE(talvo::path_less("/d//a", "/d/a/"));
}

// The extension comes from the last component after trailing separators and a final "." are
// dropped. An empty text after a final dot counts as an extension. A name with no dot, or with
// only a leading dot, has none, and neither do ".." and the root.
TEST(Paths, ExtensionIsAfterTheLastDotOfTheFileName) {
    struct Case {
        const char* path;
        std::optional<std::string> ext;
    };
    const Case cases[] = {
        {"/d/a.talvo", "talvo"},     {"/d/a.b.KELDA", "KELDA"},
        {"/d/.talvo", std::nullopt},  // a hidden name without another dot has none
        {"/d/..talvo", "talvo"},     {"/d/a.", ""},
        {"/d/noext", std::nullopt},  {"/d.talvo/noext", std::nullopt},
        {"/d/a.talvo/", "talvo"},    {"/d/a.talvo/.", "talvo"},
        {"/d/..", std::nullopt},     {"/", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(talvo::file_extension(c.path), c.ext) << c.path;
}

// is_document applies the extension rule to the last component and compares with "talvo" or
// "kelda" in ASCII case only. A trailing character, a non-ASCII letter, a byte that is not UTF-8
// or a following component all make it false.
TEST(Paths, DocumentsAreTalvoOrKeldaInAnyAsciiCase) {
    struct Case {
        const char* path;
        bool document;
    };
    const Case cases[] = {
        {"/d/a.talvo", true},      {"/d/a.KELDA", true},  {"a.Talvo", true},  // relative: the caller decides
        {"/d/a.talvo.bak", false}, {"/d/a.step", false},  {"/d/.talvo", false}, {"/d/a.talv", false},
        {"/d/a.talvo ", false},    {"/d/a.tälvo", false}, {"/d/a.\xff", false}, {"/d/a.TALVO/x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(talvo::last_file::is_document(c.path), c.document) << c.path;
}

TEST(Paths, TextsForThePageAreValidUtf8) {
    // Valid UTF-8 passes unchanged. A stray byte is replaced by a fixed three-byte sequence, so
    // the page always gets text it can decode.
    EXPECT_EQ(talvo::path_text("/d/ü.talvo"), "/d/ü.talvo");
    EXPECT_EQ(talvo::path_text("/d/\xff.talvo"), "/d/\xEF\xBF\xBD.talvo");
}

// Sets a variable for the test's duration.
struct Env {
    std::string name;
    // Holds the earlier value, or nullopt when the variable was unset, so the destructor can
    // restore either state.
    std::optional<std::string> saved;
    Env(const char* n, const char* value) : name(n) {
        if (const char* old = std::getenv(n)) saved = old;
        // A null value removes the variable for the test's duration instead of setting it.
        value ? setenv(n, value, 1) : unsetenv(n);
    }
    ~Env() { saved ? setenv(name.c_str(), saved->c_str(), 1) : unsetenv(name.c_str()); }
};

// An absolute XDG_CONFIG_HOME or XDG_DATA_HOME is used as given. A relative one falls back to HOME
// joined with ".config" or ".local/share", and the application id is appended in each case.
TEST(Paths, AppFoldersFollowXdgVariablesWhenAbsolute) {
    Env home("HOME", "/home/u");
    {
        Env config("XDG_CONFIG_HOME", "/cfg");
        Env data("XDG_DATA_HOME", "relative/data");  // not absolute: ignored
        EXPECT_EQ(talvo::app_config_folder("io.kelda.talvo"), "/cfg/io.kelda.talvo");
        EXPECT_EQ(talvo::app_data_folder("io.kelda.talvo"), "/home/u/.local/share/io.kelda.talvo");
    }
    // The inner Env objects restored the variables at the closing brace. This one unsets
    // XDG_CONFIG_HOME to reach the HOME fallback.
    Env config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(talvo::app_config_folder("io.kelda.talvo"), "/home/u/.config/io.kelda.talvo");
}

}  // namespace
