// Argument decoding and the dispatcher's answers, without a window.
#include <future>
#include <set>

#include <gtest/gtest.h>

#include "args.hpp"
#include "backend.hpp"
#include "close_guard.hpp"
#include "commands.hpp"
#include "last_file.hpp"
#include "opened.hpp"
#include "recovery.hpp"

namespace {

using webhost::Json;
using Kind = webhost::Responder::Kind;

// The kind and body that one Responder call delivered; call() turns each dispatched command's
// answer into one of these.
struct Answer {
    Kind kind;
    std::string body;
};

// Bodies that run here must never reach the user's real keychain: this
// process has no session bus.
const bool without_session_bus = [] {
    // This runs during static initialisation, before any TEST body, and the bool only exists so
    // the lambda runs; the runtime folder points at a path that does not exist.
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(name);
    setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
    return true;
}();

// The shell's state, none of it backed by files, and no backend launched.
talvo::ShellState shell_state() {
    // Each call() builds a fresh state, so nothing one command changes is seen by the next call.
    return {std::make_shared<talvo::Opened>(), std::make_shared<talvo::CloseGuard>(),
            std::make_shared<talvo::Recent>(std::nullopt, talvo::LastFile{}, std::nullopt),
            std::make_shared<talvo::Recovery>(std::nullopt, talvo::RecoveryState{}),
            std::make_shared<talvo::Backend>()};
}

// Calls the dispatcher and waits for the one answer (runtime commands answer
// from another thread).
std::optional<Answer> call(const std::string& name, webhost::Args args) {
    // The promise sits in a shared_ptr that the responder copies, so a runtime thread answering
    // after call() has given up still has a live promise to set.
    auto done = std::make_shared<std::promise<Answer>>();
    auto answered = done->get_future();
    webhost::Invocation inv{name, std::move(args), webhost::Builder().handle(),
                            webhost::Responder([done](Kind k, std::string body) {
                                done->set_value({k, std::move(body)});
                            })};
    // A false return means the dispatcher did not take the name; nullopt keeps that apart from an
    // answer, which the Dispatch tests rely on.
    if (!talvo::dispatch_command(shell_state(), inv)) return std::nullopt;
    // If no answer arrives within five seconds, the result is an Error with body "no answer",
    // which MalformedCallsAreAnsweredWithErrors rejects explicitly.
    if (answered.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        return Answer{Kind::Error, "no answer"};
    return answered.get();
}

// Returns the body and flags any non-Error kind; "<not dispatched>" matches no expected message,
// so an undispatched name fails the caller's comparison.
std::string error_of(const std::string& name, webhost::Args args) {
    auto a = call(name, std::move(args));
    if (!a) return "<not dispatched>";
    EXPECT_EQ(a->kind, Kind::Error) << a->body;
    return a->body;
}

// A bytes payload with the given headers, none by default; write_document reads its path from
// these headers.
webhost::RawBody raw(std::map<std::string, std::string> headers = {}) { return {"bytes", std::move(headers)}; }

// Each message names the key, the command and the decoder's reason. Decoding stops at the first
// bad key: report_pdf with html and path but no title reports title. For recovery_set records, a
// one-element or five-element array fails while wrong field types fail by field.
TEST(Args, DecodingFailuresNameKeyCommandAndReason) {
    struct Case {
        std::string name;
        webhost::Args args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"set_unsaved", Json::object(),
         "invalid args `unsaved` for command `set_unsaved`: command set_unsaved missing required key unsaved"},
        {"set_unsaved", Json{{"unsaved", 1}},
         "invalid args `unsaved` for command `set_unsaved`: invalid type: integer `1`, expected a boolean"},
        {"open_url", Json{{"url", nullptr}},
         "invalid args `url` for command `open_url`: invalid type: null, expected a string"},
        {"open_url", Json{{"url", 1.5}},
         "invalid args `url` for command `open_url`: invalid type: floating point `1.5`, expected a string"},
        {"read_opened_file", raw(),
         "invalid args `path` for command `read_opened_file`: command read_opened_file expected a value for key path "
         "but "
         "the IPC call used a bytes payload"},
        {"report_pdf", Json::object(),
         "invalid args `html` for command `report_pdf`: command report_pdf missing required key html"},
        {"report_pdf", Json{{"html", "<p>"}, {"path", "/a.pdf"}},
         "invalid args `title` for command `report_pdf`: command report_pdf missing required key title"},
        {"set_open_files", Json{{"paths", {"/a.talvo", 1}}},
         "invalid args `paths` for command `set_open_files`: invalid type: integer `1`, expected a string"},
        {"set_open_files", Json{{"paths", Json::array()}, {"active", true}},
         "invalid args `active` for command `set_open_files`: invalid type: boolean `true`, expected a string"},
        {"set_reopen_last", Json{{"on", "yes"}},
         "invalid args `on` for command `set_reopen_last`: invalid type: string \"yes\", expected a boolean"},
        {"recovery_set", Json{{"docs", Json::object()}},
         "invalid args `docs` for command `recovery_set`: invalid type: map, expected a sequence"},
        {"recovery_set", Json{{"docs", {{{"title", "t"}, {"since", 1}}}}},
         "invalid args `docs` for command `recovery_set`: missing field `doc_id`"},
        {"recovery_set", Json{{"docs", {{{"doc_id", "d"}, {"title", "t"}, {"since", -1}}}}},
         "invalid args `docs` for command `recovery_set`: invalid value: integer `-1`, expected u64"},
        {"recovery_set", Json{{"docs", {{{"doc_id", "d"}, {"title", 5}}}}},
         "invalid args `docs` for command `recovery_set`: invalid type: integer `5`, expected a string"},
        {"recovery_set", Json{{"docs", {Json::array({"d"})}}},
         "invalid args `docs` for command `recovery_set`: invalid length 1, expected struct Record with 4 elements"},
        {"recovery_set", Json{{"docs", {Json::array({"d", nullptr, "t", 1, 2})}}},
         "invalid args `docs` for command `recovery_set`: invalid length 5, expected fewer elements in array"},
        {"recovery_set", Json{{"docs", {Json::array({"d", nullptr, "t", 1.5})}}},
         "invalid args `docs` for command `recovery_set`: invalid type: floating point `1.5`, expected u64"},
        {"selftest_report", Json{{"name", "pdf"}},
         "invalid args `result` for command `selftest_report`: command selftest_report missing required key result"},
        {"assistant_key_store", Json{{"key", 7}},
         "invalid args `key` for command `assistant_key_store`: invalid type: integer `7`, expected a string"},
        {"write_document", Json{{"path", "/a.talvo"}}, "write_document expects the file as a raw body"},
        {"write_document", raw({{"content-type", "application/octet-stream"}}), "write_document: no path header"},
    };
    // The command name is streamed so a failing case can be identified among commands that appear
    // more than once.
    for (const auto& c : cases) EXPECT_EQ(error_of(c.name, c.args), c.error) << c.name;
}

// A missing active and a null active both let set_open_files run its body and answer Json.
TEST(Args, OptionalArgumentsMayBeMissingOrNull) {
    for (const auto& args : {Json{{"paths", {"/a.talvo"}}}, Json{{"paths", Json::array()}, {"active", nullptr}}}) {
        auto a = call("set_open_files", args);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->kind, Kind::Json) << a->body;
    }
    // Decoded alone: the command's body would reach the user's real keychain.
    for (const webhost::Args& args : {webhost::Args(Json::object()), webhost::Args(Json{{"key", nullptr}})}) {
        // The reader is used directly here; optional_string succeeds with nullopt both when the
        // key is absent and when it is null.
        talvo::ArgReader reader("assistant_key_store", args);
        auto key = reader.optional_string("key");
        ASSERT_TRUE(key) << key.error();
        EXPECT_EQ(key.value(), std::nullopt);
    }
}

// Objects may list fields in any order, and unknown keys such as "other" are ignored. Arrays are
// positional in the order doc_id, file_path, title, since. Missing fields default to no file path,
// an empty title and since 0, so ["d", nullptr] decodes to {"d", nullopt, "", 0}.
TEST(Args, RecordsAsObjectsOrValueArraysWithDefaults) {
    struct Case {
        Json doc;
        talvo::Record expected;
    };
    const std::vector<Case> cases = {
        {{{"doc_id", "d"}}, {"d", std::nullopt, "", 0}},
        {{{"doc_id", "d"}, {"file_path", nullptr}, {"title", "T"}, {"since", 7}, {"other", 1}},
         {"d", std::nullopt, "T", 7}},
        {{{"since", 7}, {"file_path", "/a.talvo"}, {"doc_id", "d"}}, {"d", "/a.talvo", "", 7}},
        {Json::array({"d", nullptr}), {"d", std::nullopt, "", 0}},
        {Json::array({"d", "/a.talvo", "T"}), {"d", "/a.talvo", "T", 0}},
        {Json::array({"d", "/a.talvo", "T", 9}), {"d", "/a.talvo", "T", 9}},
    };
    for (const auto& c : cases) {
        webhost::Args args = Json{{"docs", Json::array({c.doc})}};
        talvo::ArgReader reader("recovery_set", args);
        auto docs = reader.records("docs");
        ASSERT_TRUE(docs) << c.doc.dump() << ": " << docs.error();
        ASSERT_EQ(docs.value().size(), 1u);
        const auto& r = docs.value().front();
        // std::tie compares the four fields in one expectation, so a mismatch reports the whole
        // record.
        EXPECT_EQ(std::tie(r.doc_id, r.file_path, r.title, r.since),
                  std::tie(c.expected.doc_id, c.expected.file_path, c.expected.title, c.expected.since))
            << c.doc.dump();
    }
}

// Names are matched exactly: a typo, a different case, a trailing space, the empty name and a
// plugin-style name are all left undispatched.
TEST(Dispatch, UnknownNamesAreNotTaken) {
    for (const char* name : {"open_ulr", "Open_url", "open_url ", "", "plugin:fs|read_file"})
        EXPECT_FALSE(call(name, Json::object())) << name;
}

// Every command once, with the argument its decoding checks first and the
// decoder's message for that argument in `wrong_types` below. A command
// without a key takes no arguments (or only optional ones): its body runs.
struct CommandArgs {
    // The name that must be dispatched.
    const char* name;
    // The argument decoding checks first, or nullptr when a null or non-object argument lets the
    // body run.
    const char* key;
    // The decoder's reason for that key's value in wrong_types.
    const char* type_error;
    // True when the key may be missing or null, so non-object arguments still reach the body.
    bool optional = false;
};
// write_document has no key because it rejects every argument that is not a raw body before any
// key is read.
const CommandArgs command_args[] = {
    {"opened_files", nullptr, nullptr},
    {"read_opened_file", "path", "invalid type: integer `1`, expected a string"},
    {"demo_documents", nullptr, nullptr},
    {"write_document", nullptr, nullptr},
    {"recovery_set", "docs", "invalid type: integer `1`, expected struct Record"},
    {"recovery_take", nullptr, nullptr},
    {"recovery_resolve", nullptr, nullptr},
    {"last_files", nullptr, nullptr},
    {"remember_file", "path", "invalid type: integer `1`, expected a string"},
    {"forget_last_file", "path", "invalid type: integer `1`, expected a string"},
    {"set_open_files", "paths", "invalid type: string \"x\", expected a sequence"},
    {"set_reopen_last", "on", "invalid type: null, expected a boolean"},
    {"reopen_last", nullptr, nullptr},
    {"set_unsaved", "unsaved", "invalid type: string \"no\", expected a boolean"},
    {"confirm_close", nullptr, nullptr},
    {"selftest_config", nullptr, nullptr},
    {"selftest_report", "name", "invalid type: boolean `false`, expected a string"},
    {"selftest_probe", "from", "invalid type: map, expected a string"},
    {"assistant_key_store", "key", "invalid type: integer `1`, expected a string", true},
    {"backend_port", nullptr, nullptr},
    {"open_url", "url", "invalid type: sequence, expected a string"},
    {"update_check", nullptr, nullptr},
    {"report_pdf", "html", "invalid type: integer `2`, expected a string"},
};

// One object holds a wrong-typed value for every key, so each command fails on its first key. For
// example, set_open_files sees paths "x" and reports the sequence error before it reaches active
// 3.
const Json wrong_types = {{"url", Json::array()}, {"path", 1},     {"paths", "x"},       {"docs", {1}}, {"on", nullptr},
                          {"unsaved", "no"},      {"name", false}, {"from", {{"a", 1}}}, {"key", 1},    {"html", 2},
                          {"active", 3}};

TEST(Dispatch, EveryCommandIsTaken) {
    // Even null arguments are dispatched, so the table's names match the dispatcher's names.
    for (const auto& c : command_args) EXPECT_TRUE(call(c.name, Json(nullptr))) << c.name;
}

TEST(Dispatch, MalformedCallsAreAnsweredWithErrors) {
    // Clearing TALVO_SELFTEST keeps the environment the suite runs under out of the selftest
    // commands' answers.
    unsetenv("TALVO_SELFTEST");
    // Non-object arguments count as having no keys: a required key reports "missing required key",
    // while keyless and optional commands run their body.
    const std::vector<Json> not_objects = {Json(nullptr), Json::array({1, 2}), Json("text"), Json(42)};
    // The bytes payload: commands with a key report that a value was expected, and write_document
    // receives it as its raw body.
    const webhost::RawBody raw_body{std::string("\0\xff", 2), {{"path", "%zz"}}};
    for (const auto& c : command_args) {
        auto prefix = [&] { return std::string("invalid args `") + c.key + "` for command `" + c.name + "`: "; };
        std::vector<std::pair<webhost::Args, std::optional<std::string>>> cases;  // nullopt: the body runs
        for (const auto& j : not_objects)
            cases.emplace_back(j, c.key && !c.optional
                                      ? std::optional(prefix() + "command " + c.name + " missing required key " + c.key)
                                      : std::nullopt);
        cases.emplace_back(wrong_types, c.key ? std::optional(prefix() + c.type_error) : std::nullopt);
        cases.emplace_back(raw_body, c.key
                                         ? std::optional(prefix() + "command " + c.name + " expected a value for key " +
                                                         c.key + " but the IPC call used a bytes payload")
                                         : std::nullopt);
        // Every case except the last, the raw body, is rejected with write_document's one message;
        // i + 1 < size leaves the raw case expecting the body to run.
        if (std::string(c.name) == "write_document")
            for (std::size_t i = 0; i + 1 < cases.size(); ++i)
                cases[i].second = "write_document expects the file as a raw body";
        for (const auto& [args, expected] : cases) {
            auto a = call(c.name, args);
            ASSERT_TRUE(a) << c.name;
            // "no answer" would mean the command was taken but its responder was never called.
            ASSERT_NE(a->body, "no answer") << c.name;
            if (expected) {
                EXPECT_EQ(a->kind, Kind::Error) << c.name;
                EXPECT_EQ(a->body, *expected) << c.name;
            } else {
                // When the body runs, any answer passes except a decoding error; a body's own
                // refusal still counts as correct here.
                EXPECT_FALSE(a->kind == Kind::Error && a->body.starts_with("invalid args"))
                    << c.name << ": " << a->body;
            }
        }
    }
}

// An absolute path with an upper-case ".PDF" passes the path check and reaches the platform
// answer, while the relative path is refused with the path in the message.
TEST(Dispatch, ReportPdfAnswersFromTheRuntime) {
    auto args = [](const char* path) { return Json{{"html", "<p>x</p>"}, {"title", "T"}, {"path", path}}; };
    EXPECT_EQ(error_of("report_pdf", args("/home/u/Report.PDF")),
              "PDF export through the shell is only needed in the macOS app");
    EXPECT_EQ(error_of("report_pdf", args("report.pdf")), "not an absolute .pdf path: report.pdf");
}

TEST(Dispatch, OpenUrlRefusesBadLinksWithTheLink) {
    // Only http(s) links pass, and the refused link is echoed back.
    EXPECT_EQ(error_of("open_url", Json{{"url", "file:///etc/passwd"}}), "not an http(s) link: file:///etc/passwd");
}

// The expected text lists configured, current, available, message in that order rather than
// alphabetically, so the Json dump keeps insertion order.
TEST(UpdateCheck, FixedAnswerWithKeysInOrder) {
    EXPECT_EQ(talvo::update_status("0.2.6").dump(),
              "{\"configured\":false,\"current\":\"0.2.6\",\"available\":null,\"message\":\"Automatic updates are not "
              "configured in this build. Install new versions from the AppImage or deb package.\"}");
}

}  // namespace
