// last-file.json, the reopen list and the commands that change the record.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/files.hpp"
#include "last_file.hpp"
#include "opened.hpp"
#include "base/test_files.hpp"

namespace {

using talvo::LastFile;
using test_files::TempDir;
using Paths = std::vector<std::string>;
namespace fs = std::filesystem;

TEST(LastFileJson, ReadingAcceptsBothFormsAndRefusesEverythingElse) {
    const LastFile defaults{};
    const LastFile full{"/d/p.talvo", false, Paths{"/d/a.talvo", "/d/b.kelda"}, "/d/b.kelda"};
    struct Case {
        const char* text;
        std::optional<LastFile> record;
    };
    const std::vector<Case> cases = {
        {"{}", defaults},
        {R"({"path": "/d/p.talvo", "reopen_last": false, "open_files": ["/d/a.talvo", "/d/b.kelda"],
             "active": "/d/b.kelda", "later": {"x": 1}})",
         full},
        {R"(["/d/p.talvo", false, ["/d/a.talvo", "/d/b.kelda"], "/d/b.kelda"])", full},
        {R"({"path": null, "open_files": null, "active": null})", defaults},
        {R"({"open_files": []})", LastFile{std::nullopt, true, Paths{}, std::nullopt}},
        {R"({"reopen_last": true, "reopen_last": false})", std::nullopt},  // a key given twice
        {R"({"reopen_last": "no"})", std::nullopt},                        // wrong types
        {R"({"reopen_last": null})", std::nullopt},
        {R"({"path": 3})", std::nullopt},
        {R"({"open_files": ["/d/a.talvo", 1]})", std::nullopt},
        {R"({"open_files": "/d/a.talvo"})", std::nullopt},
        {R"(["/d/p.talvo", false, null])", std::nullopt},
        {R"({} [])", std::nullopt},  // trailing text
        {R"({"path": "/d/p.talvo"},)", std::nullopt},
        {"", std::nullopt},
        {"true", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(talvo::last_file::parse(c.text), c.record) << c.text;
}

TEST(LastFileJson, WrittenBytesAreExact) {
    EXPECT_EQ(talvo::last_file::file_text(LastFile{}).value(),
              "{\n  \"path\": null,\n  \"reopen_last\": true,\n  \"open_files\": null,\n  \"active\": null\n}");
    EXPECT_EQ(talvo::last_file::file_text(LastFile{std::nullopt, false, Paths{}, std::nullopt}).value(),
              "{\n  \"path\": null,\n  \"reopen_last\": false,\n  \"open_files\": [],\n  \"active\": null\n}");
    EXPECT_EQ(talvo::last_file::file_text(LastFile{"/d/p.talvo", true, Paths{"/d/a.talvo", "/d/b.kelda"}, "/d/a.talvo"})
                  .value(),
              R"({
  "path": "/d/p.talvo",
  "reopen_last": true,
  "open_files": [
    "/d/a.talvo",
    "/d/b.kelda"
  ],
  "active": "/d/a.talvo"
})");
}

TEST(LastFileJson, RecordsAreEqualComponentByComponent) {
    EXPECT_EQ((LastFile{"/d//p.talvo", true, Paths{"/d/a.talvo/"}, "/d/./a.talvo"}),
              (LastFile{"/d/p.talvo", true, Paths{"/d/a.talvo"}, "/d/a.talvo"}));
    EXPECT_NE((LastFile{std::nullopt, true, Paths{}, std::nullopt}), LastFile{});
    EXPECT_NE((LastFile{std::nullopt, true, Paths{"/a.talvo"}, std::nullopt}),
              (LastFile{std::nullopt, true, Paths{"/a.talvo", "/a.talvo"}, std::nullopt}));
}

TEST(Reopen, OffersAbsoluteDocumentsOfTheRecordUnlessTheLaunchBroughtSome) {
    struct Case {
        const char* what;
        LastFile record;
        bool launch_brought_documents;
        std::optional<talvo::ReopenFiles> offered;
    };
    const std::vector<Case> cases = {
        {"an empty record", LastFile{}, false, talvo::ReopenFiles{}},
        {"only a path", LastFile{"/d/p.talvo", true, std::nullopt, std::nullopt}, false,
         talvo::ReopenFiles{{"/d/p.talvo"}, std::nullopt}},
        {"a path that is no document", LastFile{"/d/p.step", true, std::nullopt, std::nullopt}, false,
         talvo::ReopenFiles{}},
        {"open files win over the path", LastFile{"/d/p.talvo", true, Paths{}, std::nullopt}, false,
         talvo::ReopenFiles{}},
        {"relative and non-documents dropped, duplicates kept",
         LastFile{std::nullopt, true, Paths{"/d/a.talvo", "b.talvo", "/d/c.txt", "/d/a.talvo"}, "/d//a.talvo"}, false,
         talvo::ReopenFiles{{"/d/a.talvo", "/d/a.talvo"}, "/d//a.talvo"}},
        {"an active path not offered", LastFile{std::nullopt, true, Paths{"/d/a.talvo"}, "/d/b.talvo"}, false,
         talvo::ReopenFiles{{"/d/a.talvo"}, std::nullopt}},
        {"reopening turned off", LastFile{std::nullopt, false, Paths{"/d/a.talvo"}, std::nullopt}, false, std::nullopt},
        {"the launch brought documents", LastFile{std::nullopt, true, Paths{"/d/a.talvo"}, std::nullopt}, true,
         std::nullopt},
    };
    for (const auto& c : cases) {
        auto offered = talvo::last_file::reopen_files(c.record, c.launch_brought_documents);
        ASSERT_EQ(offered.has_value(), c.offered.has_value()) << c.what;
        if (!offered) continue;
        EXPECT_EQ(offered->paths, c.offered->paths) << c.what;
        EXPECT_EQ(offered->active, c.offered->active) << c.what;
    }
}

TEST(Recent, LastFilesAnswersOnceAndRegistersThePaths) {
    TempDir d;
    test_files::write(d.path / "last-file.json",
                      R"({"open_files": ["/d/a.talvo", "/d/b.kelda"], "active": "/d/b.kelda"})");
    auto recent = talvo::Recent::load(d.path.string(), false);
    talvo::Opened opened;
    EXPECT_EQ(recent->last_files(opened).dump(), R"({"paths":["/d/a.talvo","/d/b.kelda"],"active":"/d/b.kelda"})");
    EXPECT_TRUE(opened.was_handed_over("/d/b.kelda"));
    EXPECT_TRUE(recent->last_files(opened).is_null());
    // An empty list is no offer at all.
    test_files::write(d.path / "last-file.json", R"({"path": "/d/p.talvo", "open_files": []})");
    EXPECT_TRUE(talvo::Recent::load(d.path.string(), false)->last_files(opened).is_null());
    // A launch with documents is offered nothing, and the record is still read.
    auto launched = talvo::Recent::load(d.path.string(), true);
    EXPECT_TRUE(launched->last_files(opened).is_null());
    EXPECT_EQ(launched->snapshot().path, "/d/p.talvo");
}

TEST(Recent, APageLoadedAnewIsOfferedTheDocumentsItHadOpen) {
    TempDir d;
    // Reopening at start is off, and the launch brought documents: neither counts for a page loaded anew.
    test_files::write(d.path / "last-file.json", R"({"path": "/d/saved.talvo", "reopen_last": false})");
    auto recent = talvo::Recent::load(d.path.string(), true);
    talvo::Opened opened;
    EXPECT_TRUE(recent->last_files(opened).is_null());
    ASSERT_TRUE(recent->set_open_files({"/d/a.talvo", "/d/b.kelda"}, std::string("/d/b.kelda")).ok());
    recent->reopen_open_files();
    EXPECT_EQ(recent->last_files(opened).dump(), R"({"paths":["/d/a.talvo","/d/b.kelda"],"active":"/d/b.kelda"})");
    EXPECT_TRUE(recent->last_files(opened).is_null());
    EXPECT_FALSE(recent->snapshot().reopen_last);
    // With nothing open, nothing is offered (not the last file saved).
    ASSERT_TRUE(recent->set_open_files({}, std::nullopt).ok());
    recent->reopen_open_files();
    EXPECT_TRUE(recent->last_files(opened).is_null());
}

TEST(Recent, AFileThatIsNoPlainFileGivesTheDefaultsWithoutWaiting) {
    for (const char* kind : {"fifo", "zero", "big"}) {
        TempDir d;
        const auto file = d.path / "last-file.json";
        if (kind == std::string("fifo")) {
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        }
        if (kind == std::string("zero")) fs::create_symlink("/dev/zero", file);
        if (kind == std::string("big")) {
            test_files::write(file, "");
            fs::resize_file(file, base::max_read_bytes + 1);  // sparse
        }
        EXPECT_EQ(talvo::Recent::load(d.path.string(), false)->snapshot(), LastFile{}) << kind;
    }
}

TEST(Recent, OnlyAbsoluteDocumentPathsWithoutNulAreOfferedAndKept) {
    TempDir d;
    const std::string with_nul("/d/n\0.talvo", 11);
    talvo::LastFile record{std::nullopt, true, Paths{"/d/a.talvo", with_nul, "rel.talvo", "/etc/passwd"}, std::nullopt};
    test_files::write(d.path / "last-file.json", talvo::last_file::file_text(record).value());
    talvo::Opened opened;
    EXPECT_EQ(talvo::Recent::load(d.path.string(), false)->last_files(opened).dump(),
              R"({"paths":["/d/a.talvo"],"active":null})");
    EXPECT_FALSE(opened.was_handed_over("/d/n"));
    // The page's list, as long as it likes, is kept once per path in one pass.
    Paths many;
    for (int i = 0; i < 200000; ++i) many.push_back("/d/" + std::to_string(i % 1000) + ".talvo");
    many.push_back(with_nul);
    auto recent = talvo::Recent::load(std::nullopt, false);
    ASSERT_TRUE(recent->set_open_files(many, "/d/999.talvo"));
    EXPECT_EQ(recent->snapshot().open_files, Paths(many.begin(), many.begin() + 1000));
    EXPECT_EQ(recent->snapshot().active, "/d/999.talvo");
}

TEST(Recent, CommandsChangeTheRecordAndStoreOnlyRealChanges) {
    TempDir d;
    const auto file = d.path / "cfg/last-file.json";
    auto recent = talvo::Recent::load(d / "cfg", false);
    // Each step: the change, then whether it must have written the file.
    struct Step {
        const char* what;
        std::function<base::Result<void>()> change;
        bool writes;
    };
    const std::vector<Step> steps = {
        {"a relative path is not remembered", [&] { return recent->remember_file("d/p.talvo"); }, false},
        {"nor a non-document", [&] { return recent->remember_file("/d/p.step"); }, false},
        {"a capital extension is", [&] { return recent->remember_file("/d/P.TALVO"); }, true},
        {"the same path again", [&] { return recent->remember_file("/d//P.TALVO"); }, false},
        {"the current reopen value", [&] { return recent->set_reopen_last(true); }, false},
        {"open files: duplicates, relative paths and a dropped active",
         [&] {
             return recent->set_open_files({"/d/a.talvo", "/d/a.talvo/", "b.talvo", "/d/c.kelda"}, "b.talvo");
         },
         true},
        {"the same open files",
         [&] {
             return recent->set_open_files({"/d/a.talvo", "/d/c.kelda"}, std::nullopt);
         },
         false},
        {"forgetting a path that is nowhere", [&] { return recent->forget_last_file("/d/zzz.talvo"); }, false},
        {"an active that is kept",
         [&] {
             return recent->set_open_files({"/d/a.talvo", "/d/c.kelda"}, "/d/c.kelda");
         },
         true},
        {"forgetting removes it everywhere", [&] { return recent->forget_last_file("/d/./c.kelda"); }, true},
        {"reopening off", [&] { return recent->set_reopen_last(false); }, true},
    };
    for (const auto& s : steps) {
        std::error_code ec;
        fs::remove(file, ec);
        ASSERT_TRUE(s.change()) << s.what;
        EXPECT_EQ(fs::exists(file), s.writes) << s.what;
    }
    EXPECT_EQ(talvo::last_file::parse(test_files::read(file)),
              (LastFile{"/d/P.TALVO", false, Paths{"/d/a.talvo"}, std::nullopt}));
    EXPECT_FALSE(recent->reopen_last());
    ASSERT_TRUE(recent->set_open_files({}, std::nullopt));
    EXPECT_EQ(recent->snapshot().open_files, Paths{});  // stored as an empty list, not null
}

TEST(Recent, AFailedStoreIsAnsweredAndTheRecordKept) {
    TempDir d;
    test_files::write(d.path / "cfg", "a file where the folder should be");
    auto recent = talvo::Recent::load(d / "cfg", false);
    auto r = recent->set_reopen_last(false);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), d / "cfg/last-file.json" + ": Not a directory");
    EXPECT_FALSE(recent->reopen_last());
    // No configuration folder: answered from memory, nothing written.
    auto memory_only = talvo::Recent::load(std::nullopt, false);
    EXPECT_TRUE(memory_only->remember_file("/d/p.talvo"));
    EXPECT_EQ(memory_only->snapshot().path, "/d/p.talvo");
}

}  // namespace
