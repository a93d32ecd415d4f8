// Crash-recovery records, recovery.json and `write_document`.
#include <csignal>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "opened.hpp"
#include "base/files.hpp"
#include "recovery.hpp"
#include "base/test_files.hpp"

namespace {

using talvo::Record;
using talvo::RecoveryState;
using test_files::TempDir;
namespace fs = std::filesystem;

// merge walks a and then b, keeps the first record of each doc_id, and drops records with an empty
// id or a relative file path. A record with no file path is kept.
TEST(Merge, FirstDocIdWinsInvalidRecordsDropped) {
    // c has a non-document path, but it is absolute, so it survives: merge checks only that a path
    // is absolute, not its extension.
    const Record a{"a", "/d/a.talvo", "A", 1}, a_later{"a", "/d/other.talvo", "A2", 2}, b{"b", std::nullopt, "B", 3},
        relative{"r", "d/r.talvo", "R", 4}, no_id{"", "/d/x.talvo", "X", 5}, c{"c", "/d/c.step", "", 0};
    struct Case {
        const char* what;
        std::vector<Record> a, b, merged;
    };
    const std::vector<Case> cases = {
        {"both empty", {}, {}, {}},
        {"a then b in order", {b, a}, {c}, {b, a, c}},
        {"the first of a doc_id wins, also across lists", {a, a_later}, {a_later, b}, {a, b}},
        {"b's version loses to a's", {a_later}, {a}, {a_later}},
        {"relative file paths and empty ids are dropped", {relative, no_id, b}, {relative}, {b}},
        {"a record without a file is kept", {b}, {}, {b}},
    };
    for (const auto& c : cases) EXPECT_EQ(talvo::recovery::merge(c.a, c.b), c.merged) << c.what;
}

TEST(Merge, ManyRecordsAreDedupedInOnePassAndCapped) {
    // As many records as a hostile recovery.json may hold: 100,005 records
    // of 600 ids keep the first of each id; 100,005 different ids keep the
    // first records up to the cap.
    std::vector<Record> repeated, distinct;
    // Records in repeated cycle through 600 ids, so only the first 600 carry distinct ids, while
    // every record in distinct has a new id.
    for (std::uint64_t i = 0; i < 100005; ++i) {
        repeated.push_back({"d" + std::to_string(i % 600), "/d/" + std::to_string(i) + ".talvo", "", i});
        distinct.push_back({"d" + std::to_string(i), std::nullopt, "", i});
    }
    // Every record after the 600th repeats an id already seen, so merging repeated with itself
    // keeps exactly its first 600 records.
    EXPECT_EQ(talvo::recovery::merge(repeated, repeated),
              std::vector<Record>(repeated.begin(), repeated.begin() + 600));
    // distinct alone exceeds max_records, so the result is its first max_records records and
    // nothing from repeated.
    EXPECT_EQ(talvo::recovery::merge(distinct, repeated),
              std::vector<Record>(distinct.begin(), distinct.begin() + talvo::recovery::max_records));
}

// decode_path_header first requires the raw header to be printable ASCII or tab. Otherwise it
// answers with the "no path header" text. It then decodes %XX escapes with hex digits in either
// case, and the decoded bytes must be UTF-8. A plus sign right after a percent sign stands for a
// zero high digit, so "%+A" gives byte 0x0A. Anywhere else a plus sign stays as it is.
TEST(PathHeader, PercentDecodingRule) {
    struct Case {
        std::string header;
        std::string path;  // the decoded path, or the error text
        bool ok;
    };
    const std::vector<Case> cases = {
        {"/home/u/a.talvo", "/home/u/a.talvo", true},
        {"%2Fhome%2Fu%2Fa.talvo", "/home/u/a.talvo", true},  // every slash encoded
        {"%2fhome%2fa.talvo", "/home/a.talvo", true},        // lower-case digits
        {"/a%20b%C3%BC.talvo", "/a bü.talvo", true},
        {"/a+b.talvo", "/a+b.talvo", true},   // a plus sign outside an escape stays
        {"/a%+A.talvo", "/a\n.talvo", true},  // a plus sign may stand before one digit
        {"/a%+f.talvo", "/a\x0f.talvo", true},
        {"/a\tb.talvo", "/a\tb.talvo", true},         // tab is allowed in the header
        {"/a.talvo%2", "bad escape in path", false},  // a percent sign and one digit at the end
        {"/a.talvo%", "bad escape in path", false},
        {"%", "bad escape in path", false},
        {"/a%zz.talvo", "bad escape in path", false},
        {"/a%2g.talvo", "bad escape in path", false},
        {"/a%-1.talvo", "bad escape in path", false},
        {"/a%++.talvo", "bad escape in path", false},
        {"/a%+.talvo", "bad escape in path", false},
        {"/a% 1.talvo", "bad escape in path", false},
        {"/a%FF.talvo", "path is not UTF-8", false},
        {"/a%C3.talvo", "path is not UTF-8", false},
        {"/aü.talvo", "write_document: no path header", false},  // a raw non-ASCII character
        {"/a\x7f.talvo", "write_document: no path header", false},
        {"/a\n.talvo", "write_document: no path header", false},
    };
    for (const auto& c : cases) {
        auto r = talvo::recovery::decode_path_header(c.header);
        ASSERT_EQ(r.ok(), c.ok) << c.header;
        EXPECT_EQ(r.ok() ? r.value() : r.error(), c.path) << c.header;
    }
}

// Builds a raw-body call with the given bytes and a "path" header, the only form write_document
// accepts.
webhost::RawBody body(std::string bytes, std::string path_header) {
    return {std::move(bytes), {{"path", path_header}}};
}

// write_document refuses a JSON body, a missing path header, a relative path, a name without a
// document extension, an existing directory, and a path whose last component is ".". Otherwise it
// decodes the header, creates missing folders and writes the bytes.
TEST(WriteDocument, ChecksTheCallThenWritesAtomically) {
    TempDir d;
    const std::string dir = d.path.string();
    struct Case {
        const char* what;
        webhost::Args args;
        std::string error;  // empty: written
    };
    // The missing-folders row encodes its leading slash as %2F, and dir.substr(1) drops the slash
    // dir already has. The encoded-name row lands in "with space.talvo" because %20 is decoded.
    const std::vector<Case> cases = {
        {"a JSON body", webhost::Json{{"path", dir + "/a.talvo"}}, "write_document expects the file as a raw body"},
        {"no header", webhost::RawBody{"x", {{"content-type", "application/octet-stream"}}},
         "write_document: no path header"},
        {"relative", body("x", "a.talvo"), "a.talvo is not a document file"},
        {"not a document", body("x", dir + "/a.step"), dir + "/a.step is not a document file"},
        {"a further extension", body("x", dir + "/a.talvo.bak"), dir + "/a.talvo.bak is not a document file"},
        {"the target is a folder", body("x", dir + "/folder.talvo"), dir + "/folder.talvo: Is a directory"},
        {"no file name", body("x", dir + "/b.talvo/."), dir + "/b.talvo/.: no file name"},
        {"capital extension, missing folders", body("kelda", "%2F" + dir.substr(1) + "/new/deeper/c.KELDA"), ""},
        {"encoded name", body(std::string("\0\xff", 2), dir + "/with%20space.talvo"), ""},
    };
    // Created before any call, so the folder row meets an existing directory of that name.
    fs::create_directory(d.path / "folder.talvo");
    for (const auto& c : cases) {
        auto r = talvo::recovery::write_document(c.args);
        // An empty expected error means the call must succeed.
        EXPECT_EQ(r ? "" : r.error(), c.error) << c.what;
    }
    EXPECT_EQ(test_files::read(d.path / "new/deeper/c.KELDA"), "kelda");
    EXPECT_EQ(test_files::read(d.path / "with space.talvo"), std::string("\0\xff", 2));
    // A refused call leaves no file behind.
    EXPECT_FALSE(fs::exists(d.path / "a.step"));
}

// Saving through a symbolic link replaces the target's contents and leaves the link itself in
// place, rather than replacing the link with a plain file.
TEST(WriteDocument, ALinkIsWrittenThroughAndStaysALink) {
    TempDir d;
    test_files::write(d.path / "real/doc.talvo", "old");
    fs::create_symlink("real/doc.talvo", d.path / "link.talvo");
    ASSERT_TRUE(talvo::recovery::write_document(body("new", d / "link.talvo")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(d.path / "link.talvo")));
    EXPECT_EQ(test_files::read(d.path / "real/doc.talvo"), "new");
}

// A link is followed only when its target exists, is a regular file and has a document extension.
// Otherwise the write is refused with the link's path and the reason, and no folder is created
// along the target's path.
TEST(WriteDocument, ALinkLeadsOnlyToAnExistingDocumentAndMakesNoFolderForItsTarget) {
    TempDir d, outside;
    test_files::write(outside.path / "victim.conf", "victim");
    test_files::write(d.path / "real/doc.talvo", "old");
    ::chmod((d.path / "real/doc.talvo").c_str(), 0600);
    fs::create_symlink(outside.path / "victim.conf", d.path / "out.talvo");
    fs::create_symlink(d.path / ".config/autostart/evil.desktop", d.path / "autostart.talvo");
    fs::create_symlink("/dev/null", d.path / "device.talvo");
    struct Case {
        const char* link;
        std::string error;
    };
    const std::vector<Case> refused = {
        {"out.talvo", "links to " + outside / "victim.conf" + ", which is not a document file"},
        {"autostart.talvo", "links to " + d / ".config/autostart/evil.desktop" + ", which does not exist"},
        {"device.talvo", "links to /dev/null, which is not a regular file"},
    };
    // Each refusal must leave victim.conf unchanged and must not create the .config folder that
    // the dangling link points into.
    for (const auto& c : refused) {
        auto r = talvo::recovery::write_document(body("attack", d / c.link));
        ASSERT_FALSE(r) << c.link;
        EXPECT_EQ(r.error(), d / c.link + ": " + c.error);
    }
    EXPECT_EQ(test_files::read(outside.path / "victim.conf"), "victim");
    EXPECT_FALSE(fs::exists(d.path / ".config")) << "no folder is made for a link's target";
    // A link to a document is saved through; the document keeps its mode.
    fs::create_symlink("real/doc.talvo", d.path / "link.talvo");
    ASSERT_TRUE(talvo::recovery::write_document(body("new", d / "link.talvo")));
    EXPECT_EQ(test_files::read(d.path / "real/doc.talvo"), "new");
    struct stat info {};
    ::stat((d.path / "real/doc.talvo").c_str(), &info);
    // Masking with 07777 keeps only the permission bits, dropping the file-type bits from st_mode.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// parse accepts an object with optional "pending" and "current" arrays and ignores other keys, or
// a two-element array of those lists. A record is either an object keyed by field name or an array
// in field order. doc_id is required, and absent fields take empty defaults. Duplicate keys, wrong
// types, and a negative, fractional or 2^64 since are refused. So are one- or five-element record
// arrays, a null or object list, trailing text, a byte order mark, comments and empty input.
TEST(RecoveryFile, ReadingAcceptsBothFormsAndRefusesEverythingElse) {
    const Record d{"d", "/x.talvo", "T", 3}, e{"e", std::nullopt, "", 0};
    struct Case {
        const char* text;
        std::optional<RecoveryState> state;
    };
    const std::vector<Case> cases = {
        {"{}", RecoveryState{}},
        {" \n\t{}\r\n ", RecoveryState{}},
        {R"({"current": [{"doc_id": "d", "file_path": "/x.talvo", "title": "T", "since": 3}], "other": [1]})",
         RecoveryState{{}, {d}}},
        {R"({"pending": [{"doc_id": "e"}, ["d", "/x.talvo", "T", 3]]})", RecoveryState{{e, d}, {}}},
        {R"([[["e", null]], [{"since": 3, "title": "T", "file_path": "/x.talvo", "doc_id": "d"}]])",
         RecoveryState{{e}, {d}}},
        {R"({"pending": [], "current": [], "pending": []})", std::nullopt},  // a key given twice
        {R"({"current": [{"doc_id": "d", "title": "T", "title": "T"}]})", std::nullopt},
        {R"({"current": [{"doc_id": "d", "other": 1, "other": 2}]})", std::nullopt},
        {R"({"current": [{"doc_id": "d", "title": 5}]})", std::nullopt},  // wrong types
        {R"({"current": [{"doc_id": "d", "since": -1}]})", std::nullopt},
        {R"({"current": [{"doc_id": "d", "since": 1.5}]})", std::nullopt},
        {R"({"current": [{"doc_id": "d", "since": 18446744073709551616}]})", std::nullopt},
        {R"({"current": [{"doc_id": "d", "file_path": 1}]})", std::nullopt},
        {R"({"current": [{"title": "no id"}]})", std::nullopt},
        {R"({"current": [["d"]]})", std::nullopt},
        {R"({"current": [["d", null, "", 0, 1]]})", std::nullopt},
        {R"({"pending": null})", std::nullopt},
        {R"({"pending": {}})", std::nullopt},
        {R"([[]])", std::nullopt},
        {"{} {}", std::nullopt},  // trailing text
        {"{}x", std::nullopt},
        {"\xEF\xBB\xBF{}", std::nullopt},
        {"", std::nullopt},
        {"null", std::nullopt},
        {"{/*c*/}", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(talvo::recovery::parse(c.text), c.state) << c.text;
}

// file_text writes two-space indentation with pending before current and every field, including a
// null file_path. Quotes and newlines are escaped and non-ASCII is left as raw UTF-8. The largest
// 64-bit since is written in full, and parse reads the text back to the same state.
TEST(RecoveryFile, WrittenBytesAreExact) {
    // An empty state still writes both keys, each with an empty array.
    EXPECT_EQ(talvo::recovery::file_text(RecoveryState{}).value(), "{\n  \"pending\": [],\n  \"current\": []\n}");
    RecoveryState s{{{"d1", "/home/u/ü \"1\".talvo", "Alpha\n", 18446744073709551615u}}, {{"d2", std::nullopt, "", 0}}};
    const std::string expected = R"({
  "pending": [
    {
      "doc_id": "d1",
      "file_path": "/home/u/ü \"1\".talvo",
      "title": "Alpha\n",
      "since": 18446744073709551615
    }
  ],
  "current": [
    {
      "doc_id": "d2",
      "file_path": null,
      "title": "",
      "since": 0
    }
  ]
})";
    EXPECT_EQ(talvo::recovery::file_text(s).value(), expected);
    EXPECT_EQ(talvo::recovery::parse(expected), s);
}

// Recovery writes recovery.json only when its state changes. A take of an empty state, a set that
// merges to the records already held, and a resolve with nothing pending each write nothing.
TEST(Recovery, StoresOnlyOnARealChange) {
    TempDir d;
    auto recovery = talvo::Recovery::load(d.path.string());
    const auto file = d.path / "recovery.json";
    talvo::Opened opened;
    // A take of an empty state changes nothing and writes nothing.
    ASSERT_TRUE(recovery->take(opened));
    EXPECT_FALSE(fs::exists(file));
    const std::vector<Record> docs = {
        {"a", "/d/a.talvo", "A", 1}, {"a", "/d/dup.talvo", "", 0}, {"", "/d/x.talvo", "", 0}};
    // Only the first record is stored: the second repeats doc_id "a" and the third has an empty
    // id.
    ASSERT_TRUE(recovery->set(docs));
    EXPECT_EQ(talvo::recovery::parse(test_files::read(file)), (RecoveryState{{}, {{"a", "/d/a.talvo", "A", 1}}}));
    // The same records again: the file is not written (it would come back).
    fs::remove(file);
    ASSERT_TRUE(recovery->set(docs));
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(recovery->resolve());  // pending already empty
    EXPECT_FALSE(fs::exists(file));
    // Clearing a non-empty current list is a change, so the file is written again.
    ASSERT_TRUE(recovery->set({}));
    EXPECT_EQ(test_files::read(file), "{\n  \"pending\": [],\n  \"current\": []\n}");
}

// take merges this run's current records ahead of the stored pending ones and stores the result as
// pending with current emptied. It returns only records with an absolute document path or no path,
// and registers each such document path with opened. resolve then clears pending.
TEST(Recovery, TakeFoldsCurrentIntoPendingAndRegistersDocuments) {
    TempDir d;
    const Record old_a{"a", "/d/old.talvo", "old", 1}, new_a{"a", "/d/new.talvo", "new", 2}, b{"b", "/d/b.step", "", 0},
        c{"c", std::nullopt, "", 0};
    // The file is made with file_text, so the test starts from text that parse accepts.
    test_files::write(d.path / "recovery.json",
                      talvo::recovery::file_text(RecoveryState{{old_a, c}, {new_a, b}}).value());
    auto recovery = talvo::Recovery::load(d.path.string());
    talvo::Opened opened;
    auto taken = recovery->take(opened);
    ASSERT_TRUE(taken);
    // This run's version wins; a record whose file is not a document is kept
    // in the file but neither offered nor readable.
    EXPECT_EQ(taken.value(), (std::vector<Record>{new_a, c}));
    EXPECT_TRUE(opened.was_handed_over("/d/new.talvo"));
    EXPECT_FALSE(opened.was_handed_over("/d/old.talvo"));
    EXPECT_FALSE(opened.was_handed_over("/d/b.step"));  // only documents
    // b stays in the stored pending list, because the document rule applies only to what is
    // offered and registered.
    EXPECT_EQ(talvo::recovery::parse(test_files::read(d.path / "recovery.json")), (RecoveryState{{new_a, b, c}, {}}));
    ASSERT_TRUE(recovery->resolve());
    EXPECT_EQ(talvo::recovery::parse(test_files::read(d.path / "recovery.json")), RecoveryState{});
}

// Offered records are those with no file or with an absolute document path. A path containing a
// NUL byte and a path without a document extension are left out and not registered.
TEST(Recovery, OnlyRecordsOfAbsoluteDocumentPathsAreOffered) {
    TempDir d;
    const Record document{"a", "/d/a.talvo", "A", 1}, untitled{"u", std::nullopt, "U", 2},
        with_nul{"n", std::string("/d/n\0.talvo", 11), "", 3}, not_a_document{"p", "/etc/passwd", "", 4};
    test_files::write(
        d.path / "recovery.json",
        talvo::recovery::file_text(RecoveryState{{document, with_nul, not_a_document, untitled}, {}}).value());
    talvo::Opened opened;
    auto taken = talvo::Recovery::load(d.path.string())->take(opened);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken.value(), (std::vector<Record>{document, untitled}));
    EXPECT_TRUE(opened.was_handed_over("/d/a.talvo"));
    // "/d/n" is what a C-string view of the NUL path would read, and it must not be registered.
    EXPECT_FALSE(opened.was_handed_over("/d/n"));
    EXPECT_FALSE(opened.was_handed_over("/etc/passwd"));
}

TEST(Recovery, AFileThatIsNoPlainFileStartsEmptyWithoutWaiting) {
    // A FIFO nobody writes, a device without end, a file past the read
    // limit, a text nested past any sense: each starts empty at once.
    for (const char* kind : {"fifo", "zero", "big", "deep"}) {
        TempDir d;
        const auto file = d.path / "recovery.json";
        if (kind == std::string("fifo")) {
            // A FIFO that nobody writes would block an open or a read, so load has to return for
            // it without waiting.
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        }
        if (kind == std::string("zero")) fs::create_symlink("/dev/zero", file);
        if (kind == std::string("big")) {
            test_files::write(file, "");
            // One byte past base::max_read_bytes, with no data written because the file is sparse.
            fs::resize_file(file, base::max_read_bytes + 1);  // sparse
        }
        // 100000 nested brackets, which load must turn into an empty state rather than fail.
        if (kind == std::string("deep")) test_files::write(file, std::string(100000, '[') + std::string(100000, ']'));
        // Each kind uses its own TempDir, so one kind's file cannot affect the next.
        EXPECT_EQ(talvo::Recovery::load(d.path.string())->snapshot(), RecoveryState{}) << kind;
    }
}

// save_temporary_owner reads the process id from names of the form ".<name>.<pid>.part". The name
// must have a document extension or be recovery.json or last-file.json, and the id must be decimal
// with no leading zero. remove_stale_temporaries then deletes, in each listed folder, only regular
// files whose owner has ended.
TEST(SaveTemporaries, OnlyThoseOfEndedProcessesBesideDocumentsAreRemoved) {
    struct Case {
        std::string name;
        std::optional<long> owner;
    };
    const std::vector<Case> names = {
        {".a.talvo.123.part", 123},
        {".My Doc.KELDA.9.part", 9},
        {".recovery.json.77.part", 77},
        {".last-file.json.78.part", 78},
        {".notes.txt.123.part", std::nullopt},
        {".a.talvo.0123.part", std::nullopt},
        {".a.talvo.12x.part", std::nullopt},
        {".a.talvo..part", std::nullopt},
        {"a.talvo.123.part", std::nullopt},
        {".a.talvo.123.part.bak", std::nullopt},
        {".a.talvo.123.4f2a.part", std::nullopt},
    };
    for (const auto& c : names) EXPECT_EQ(talvo::recovery::save_temporary_owner(c.name), c.owner) << c.name;

    // One process that has ended, one that still runs.
    pid_t ended = ::fork();
    // The child exits at once and is reaped, so its id names a process that has ended.
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    pid_t running = ::fork();
    // This child waits in pause until it is killed after the cleanup, so its id names a running
    // process.
    if (running == 0) {
        ::pause();
        ::_exit(0);
    }
    TempDir d;
    auto part = [&](const std::string& name, pid_t pid) { return "." + name + "." + std::to_string(pid) + ".part"; };
    // The current process is running, so its own temporary must be kept.
    for (const auto& name : {part("a.talvo", ended), part("a.talvo", running), part("a.talvo", ::getpid()),
                             part("recovery.json", ended), part("notes.txt", ended)})
        test_files::write(d.path / name, "x");
    // A directory and a link with stale-looking names must stay, which shows that only regular
    // files are removed.
    fs::create_directory(d.path / part("folder.talvo", ended));
    fs::create_symlink("a.talvo", d.path / part("link.talvo", ended));
    // A missing folder is included in the list, and the call must still clean the existing one.
    talvo::recovery::remove_stale_temporaries({d.path.string(), d / "missing"});
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(d.path)) left.insert(e.path().filename().string());
    // The notes.txt temporary stays because "notes.txt" is neither a document nor one of the store
    // names.
    EXPECT_EQ(left,
              (std::set<std::string>{part("a.talvo", running), part("a.talvo", ::getpid()), part("notes.txt", ended),
                                     part("folder.talvo", ended), part("link.talvo", ended)}));
}

// When the data path is a regular file, set fails with the file's path and the system error, and
// take then fails the same way.
TEST(Recovery, AFailedStoreIsAnsweredAndTheStateKept) {
    TempDir d;
    test_files::write(d.path / "data", "a file where the folder should be");
    auto recovery = talvo::Recovery::load(d / "data");
    talvo::Opened opened;
    auto set = recovery->set({{"a", std::nullopt, "", 0}});
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error(), d / "data/recovery.json" + ": Not a directory");
    // The new record stays in memory even though storing it failed.
    EXPECT_EQ(recovery->snapshot().current.size(), 1u);
    // Taking fails the same way and registers nothing.
    auto taken = recovery->take(opened);
    EXPECT_FALSE(taken);
}

// Unparsable text starts an empty state, and the file is left byte for byte as it was. A missing
// folder also starts empty.
TEST(Recovery, MissingOrInvalidFileStartsEmptyAndIsNotRewritten) {
    TempDir d;
    test_files::write(d.path / "recovery.json", "{\"pending\": [}");
    auto recovery = talvo::Recovery::load(d.path.string());
    EXPECT_EQ(recovery->snapshot(), RecoveryState{});
    EXPECT_EQ(test_files::read(d.path / "recovery.json"), "{\"pending\": [}");
    EXPECT_EQ(talvo::Recovery::load(d / "nothing-here")->snapshot(), RecoveryState{});
    // No data folder: commands work from memory and write nothing.
    auto memory_only = talvo::Recovery::load(std::nullopt);
    EXPECT_TRUE(memory_only->set({{"a", std::nullopt, "", 0}}));
}

}  // namespace
