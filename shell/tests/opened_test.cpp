// The registry of handed-over documents and the launch argument rule.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "byte_answer.hpp"
#include "opened.hpp"
#include "base/test_files.hpp"

namespace {

using test_files::TempDir;
using Paths = std::vector<std::string>;
namespace fs = std::filesystem;

// Holds names chosen to test the extension rules: documents in lower and upper case, step files in
// two cases, a text file, a hidden name, a literal "%20", a nested file and a further extension
// after ".talvo".
struct LaunchFolder : TempDir {
    LaunchFolder() {
        for (const char* name : {"doc.talvo", "UP.TALVO", "part.Step", "part.stp", "notes.txt", ".talvo",
                                 "with%20space.kelda", "sub/inner.kelda", "doc.talvo.bak"})
            test_files::write(path / name, name);
        // A directory whose name looks like a document, to show that the name alone does not make
        // an entry acceptable.
        fs::create_directory(path / "folder.talvo");
        // The link target is relative, so it resolves inside the folder, and paths_from_args is
        // expected to return the target's path rather than the link's.
        fs::create_symlink("doc.talvo", path / "link.kelda");
    }
};

TEST(PathsFromArgs, KeepsExistingDocumentAndStepFilesInCanonicalForm) {
    LaunchFolder d;
    const std::string dir = d.path.string();
    struct Case {
        const char* what;
        Paths args;
        std::string cwd;
        Paths expected;
    };
    const std::vector<Case> cases = {
        {"an option, a text file and a file URL with a capital extension",
         {"-v", "notes.txt", "file://" + dir + "/UP.TALVO"},
         dir,
         {dir + "/UP.TALVO"}},
        {"relative to the working directory",
         {"doc.talvo", "sub/../part.Step", "./part.stp"},
         dir,
         {dir + "/doc.talvo", dir + "/part.Step", dir + "/part.stp"}},
        {"absolute, non-canonical", {dir + "//sub/./inner.kelda"}, "/", {dir + "/sub/inner.kelda"}},
        {"a relative file URL joins the working directory", {"file://doc.talvo"}, dir, {dir + "/doc.talvo"}},
        {"a symbolic link resolves to its target", {"link.kelda"}, dir, {dir + "/doc.talvo"}},
        {"the same file twice stays twice",
         {"doc.talvo", dir + "/doc.talvo"},
         dir,
         {dir + "/doc.talvo", dir + "/doc.talvo"}},
        {"options, even when they name a document", {"--doc.talvo", "-"}, dir, {}},
        {"missing, a folder, a hidden name, a further extension",
         {"gone.talvo", "folder.talvo", ".talvo", "doc.talvo.bak"},
         dir,
         {}},
        {"the URL prefix is case-sensitive", {"FILE://" + dir + "/doc.talvo"}, dir, {}},
        {"nothing is percent-decoded",
         {"file://" + dir + "/with%20space.kelda", "file://" + dir + "/with%20doc.talvo"},
         dir,
         {dir + "/with%20space.kelda"}},
        {"not text", {std::string("doc.talvo\xff")}, dir, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(talvo::paths_from_args(c.args, c.cwd), c.expected) << c.what;
}

// With an empty cwd argument, relative paths resolve against the process's own current directory,
// so the test switches that directory for the call.
TEST(PathsFromArgs, AnEmptyWorkingDirectoryLeavesRelativePathsToTheProcessFolder) {
    LaunchFolder d;
    auto saved = fs::current_path();
    fs::current_path(d.path);
    auto found = talvo::paths_from_args({"doc.talvo"}, "");
    // Restored right after the call, so later tests do not run inside the temporary folder.
    fs::current_path(saved);
    EXPECT_EQ(found, Paths{(d.path / "doc.talvo").string()});
}

// Paths delivered before the first take_pending wait in a queue, and deliver answers nullopt.
// After the page has taken them, deliver returns the paths at once so they can be raised. An empty
// delivery then still answers nullopt.
TEST(Opened, LaunchDocumentsWaitForTheFirstAskLaterOnesAreRaised) {
    talvo::Opened opened;
    EXPECT_FALSE(opened.has_pending_documents());
    EXPECT_EQ(opened.deliver({"/d/launch.talvo"}), std::nullopt);
    // Two second launches before the page asked append in arrival order.
    EXPECT_EQ(opened.deliver({"/d/second.talvo"}), std::nullopt);
    // The same path twice in one delivery is queued twice, because nothing is deduplicated.
    EXPECT_EQ(opened.deliver({"/d/third.kelda", "/d/third.kelda"}), std::nullopt);
    EXPECT_TRUE(opened.has_pending_documents());
    EXPECT_EQ(opened.take_pending(), (Paths{"/d/launch.talvo", "/d/second.talvo", "/d/third.kelda", "/d/third.kelda"}));
    // The first take emptied the queue, so a second take finds nothing.
    EXPECT_EQ(opened.take_pending(), Paths{});
    EXPECT_EQ(opened.deliver({"/d/later.talvo"}), Paths{"/d/later.talvo"});
    EXPECT_EQ(opened.deliver({}), std::nullopt);
    // add returns the registered paths as page text. The byte that is not UTF-8 comes back as the
    // same three-byte sequence that path_text gives for it.
    EXPECT_EQ(opened.add({"/d/\xff.talvo"}), Paths{"/d/\xEF\xBF\xBD.talvo"});
}

// open_opened_file reads a path only if it matches one added to the registry. The match tolerates
// repeated and trailing separators. A link to a registered file is refused because the link's own
// name was never handed over. A registered path that no longer exists gives the system's error
// text.
TEST(Opened, OnlyHandedOverPathsAreRead) {
    TempDir d;
    // The explicit length 7 keeps the NUL. The reply must return these bytes unchanged, not cut at
    // the NUL and not converted.
    test_files::write(d.path / "doc.talvo", std::string("\0bytes\xff", 7));
    fs::create_symlink("doc.talvo", d.path / "link.talvo");
    talvo::Opened opened;
    opened.add({d / "doc.talvo", d / "gone.talvo"});
    struct Case {
        std::string path;
        std::string answer;
        bool ok;
    };
    const std::vector<Case> cases = {
        {d / "doc.talvo", std::string("\0bytes\xff", 7), true},
        {d.path.string() + "//doc.talvo", std::string("\0bytes\xff", 7), true},
        {d / "doc.talvo/", std::string("\0bytes\xff", 7), true},
        {d / "link.talvo", d / "link.talvo" + " was not opened through the app", false},
        {d / "other.talvo", d / "other.talvo" + " was not opened through the app", false},
        {d / "gone.talvo", d / "gone.talvo" + ": No such file or directory", false},
    };
    for (const auto& c : cases) {
        // On success the reply is compared as bytes, and on failure as error text.
        auto r = test_answers::answer_of(talvo::open_opened_file(opened, c.path), c.path);
        ASSERT_EQ(r.ok(), c.ok) << c.path;
        EXPECT_EQ(c.ok ? r.value() : r.error(), c.answer) << c.path;
    }
}

// Every name is registered first, so each refusal comes from what the path now leads to. A FIFO or
// a device is not a regular file, and a link to a target without a document extension is not a
// document file. A file over 256 MiB is refused by its size. A link to another document and a STEP
// file named in capitals are read.
TEST(Opened, OnlyPlainDocumentFilesAreReadWhateverTheHandedOverNameLeadsTo) {
    // Names handed over as documents that became something else: each is
    // refused at once, and nothing but a document's bytes is ever answered.
    TempDir d;
    test_files::write(d.path / "doc.talvo", "document");
    test_files::write(d.path / "model.STEP", "step");
    test_files::write(d.path / ".ssh/id_rsa", "private key");
    // Opening a FIFO with no writer would block, so this row needs the type to be checked before
    // any read.
    ASSERT_EQ(::mkfifo((d.path / "fifo.talvo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", d.path / "zero.talvo");
    fs::create_symlink("/proc/self/environ", d.path / "environ.talvo");
    fs::create_symlink(d.path / ".ssh/id_rsa", d.path / "key.kelda");
    fs::create_symlink("doc.talvo", d.path / "other.talvo");
    { std::ofstream(d.path / "big.talvo"); }
    // 600 << 20 is 600 MiB, which is over the 256 MiB limit, and the file is sparse, so no data is
    // written to disk.
    fs::resize_file(d.path / "big.talvo", std::size_t{600} << 20);  // sparse
    struct Case {
        std::string name, answer;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"fifo.talvo", "not a regular file", false},
        {"zero.talvo", "not a regular file", false},
        {"environ.talvo", "not a document file", false},
        {"key.kelda", "not a document file", false},
        {"big.talvo", "the file is larger than the read limit of 256 MiB", false},
        {"other.talvo", "document", true},
        {"model.STEP", "step", true},
    };
    talvo::Opened opened;
    for (const auto& c : cases) opened.add({d / c.name});
    for (const auto& c : cases) {
        auto r = test_answers::answer_of(talvo::open_opened_file(opened, d / c.name), d / c.name);
        ASSERT_EQ(r.ok(), c.ok) << c.name;
        // Error texts are expected as the path, a colon and a space, then the reason.
        EXPECT_EQ(c.ok ? r.value() : r.error(), c.ok ? c.answer : d / c.name + ": " + c.answer) << c.name;
    }
}

// on_second_instance treats its first argument as the program name. A lone "doc.talvo" and an
// empty list therefore add nothing. In the third call, options are skipped and the rest resolve
// against the given folder. The resulting path waits in the queue because nothing has asked yet.
TEST(Opened, SecondInstanceDropsTheProgramNameAndQueuesBeforeTheFirstAsk) {
    LaunchFolder d;
    talvo::Opened opened;
    auto app = webhost::Builder().handle();
    talvo::on_second_instance(app, opened, {"doc.talvo"}, d.path.string());  // only a program name
    talvo::on_second_instance(app, opened, {}, d.path.string());
    talvo::on_second_instance(app, opened, {"talvo", "-x", "UP.TALVO"}, d.path.string());
    EXPECT_EQ(opened.take_pending(), Paths{d / "UP.TALVO"});
}

// demo_documents_in keeps entries whose extension is exactly "talvo" or "kelda" in lower case and
// sorts them by path_less. C.TALVO, a further extension and a hidden name are left out. A missing
// folder yields an empty list.
TEST(DemoDocuments, ExactExtensionsInPathOrder) {
    TempDir d;
    for (const char* name : {"b.talvo", "a.kelda", "C.TALVO", "x.txt", "c.talvo.bak", ".kelda"})
        test_files::write(d.path / name, "x");
    fs::create_directory(d.path / "folder.talvo");  // the entry's type plays no part
    EXPECT_EQ(talvo::demo_documents_in(d.path.string()), (Paths{d / "a.kelda", d / "b.talvo", d / "folder.talvo"}));
    EXPECT_EQ(talvo::demo_documents_in(d / "missing"), Paths{});
}

}  // namespace
