/*
 * Maps each IPC command name to a handler that decodes its arguments with an ArgReader and answers
 * through the call's responder. `dispatch_command` looks the name up in a table built once and
 * turns any exception into an error answer. It also reports whether the name was known. Handlers
 * that may block on the keychain, the disk, PDF output or the backend's start move their work to
 * the worker pool with `spawn_blocking` and answer from there; the rest answer on the calling
 * thread. `with` builds the handlers that read a single argument before running their body.
 */
#include "commands.hpp"

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <spawn.h>
#include <type_traits>

#include <glib.h>

#include "args.hpp"
#include "base/text.hpp"
#include "backend.hpp"
#include "keychain.hpp"
#include "close_guard.hpp"
#include "last_file.hpp"
#include "opened.hpp"
#include "recovery.hpp"
#include "report_pdf.hpp"
#include "selftest.hpp"

// environ hands the shell's whole environment to the browser process.
extern char** environ;

namespace talvo {
namespace {

using webhost::Invocation;
using webhost::Json;

// Longer links are refused outright, before any parsing.
constexpr std::size_t max_link_bytes = 8192;
constexpr std::string_view update_message =
    "Automatic updates are not configured in this build. Install new versions from the AppImage or deb package.";

// Refuses C0 controls and the space, DEL and the C1 controls, the double quote and the other
// Unicode blanks listed below, e.g. a space at 0x20 or a no-break space at 0xA0.
bool refused_char(char32_t c) {
    if (c <= 0x20 || (c >= 0x7F && c <= 0x9F) || c == '"') return true;
    // The rest of Unicode's White_Space property.
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Starts the system browser on the link; the child is reaped when it ends so
// that no zombie stays behind, but nobody waits for it.
base::Result<void> start_browser(const std::string& url) {
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    // The browser inherits the standard streams only, nothing else talvo holds open.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    // posix_spawnp searches PATH for xdg-open and returns an error number rather than setting
    // errno.
    int err = posix_spawnp(&pid, "xdg-open", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return base::Error{std::strerror(err)};
    // The GLib main loop reaps the child when it exits; nothing waits for its status, so success
    // means only that the process started.
    g_child_watch_add(
        pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
    return {};
}

// Answers a command's result: its value as JSON, or its failure text.
template <class T>
void answer(const webhost::Responder& respond, const base::Result<T>& done) {
    // A void result answers JSON null; any other result is serialized, which requires a JSON
    // conversion for T.
    if (!done) return respond.error(done.error());
    if constexpr (std::is_void_v<T>)
        respond.json(nullptr);
    else
        respond.json(done.value());
}

void open_url(const ShellState&, Invocation& call, const ArgReader& a) {
    auto url = a.string("url");
    if (!url) return call.respond.error(url.error());
    // The link is checked before any process is started; see is_openable_link for the rule.
    if (!is_openable_link(url.value())) return call.respond.error("not an http(s) link: " + url.value());
    auto started = start_browser(url.value());
    if (!started) return call.respond.error("could not start the browser: " + started.error());
    call.respond.json(nullptr);
}

void report_pdf_command(const ShellState&, Invocation& call, const ArgReader& a) {
    // html and title are checked to be strings before path is read, so decode errors are reported
    // in that order.
    for (const char* key : {"html", "title"})
        if (auto text = a.string(key); !text) return call.respond.error(text.error());
    auto path = a.string("path");
    if (!path) return call.respond.error(path.error());
    call.app.spawn_blocking([respond = call.respond, path = path.value()] { respond.error(report_pdf::answer(path)); });
}

// Waits on the worker pool, as long as the backend takes to be ready.
void backend_port(const ShellState& state, Invocation& call, const ArgReader&) {
    // The Backend's shared_ptr is copied into the task, so it stays alive while port() blocks.
    call.app.spawn_blocking([respond = call.respond, backend = state.backend] {
        try {
            answer(respond, backend->port());
        } catch (const std::exception& e) {
            respond.error(std::string("the backend_port task failed: ") + e.what());
        }
    });
}

// The keychain may wait for the user to unlock it, so the body runs on the
// worker pool, never on the event loop.
void assistant_key_store_command(const ShellState&, Invocation& call, const ArgReader& a) {
    auto key = a.optional_string("key");
    if (!key) return call.respond.error(key.error());
    // A missing or null key is passed on to assistant_key_store as an empty optional.
    call.app.spawn_blocking([respond = call.respond, key = std::move(key).value()] {
        try {
            auto stored = assistant_key_store(key);
            if (!stored) return respond.error(stored.error());
            respond.json(stored.value());
        } catch (const std::exception& e) {
            respond.error(std::string("the assistant_key_store task failed: ") + e.what());
        }
    });
}

// A slow or hung disk holds a worker, never the event loop.
void read_opened(const ShellState& state, Invocation& c, const ArgReader& a) {
    auto path = a.string("path");
    if (!path) return c.respond.error(path.error());
    c.app.spawn_blocking([respond = c.respond, opened = state.opened, path = std::move(path).value()] {
        // The Opened record's shared_ptr is captured, so it outlives the call, and respond.file
        // receives an opener together with the path.
        respond.file([opened, path] { return open_opened_file(*opened, path); }, path);
    });
}

void recovery_take(const ShellState& state, Invocation& c, const ArgReader&) {
    // Runs on the event loop, unlike read_opened; each taken record goes through record_json into
    // one JSON array.
    auto taken = state.recovery->take(*state.opened);
    if (!taken) return c.respond.error(taken.error());
    Json list = Json::array();
    for (const auto& r : taken.value()) list.push_back(recovery::record_json(r));
    c.respond.json(list);
}

void set_open_files(const ShellState& state, Invocation& c, const ArgReader& a) {
    auto paths = a.strings("paths");
    if (!paths) return c.respond.error(paths.error());
    // paths must be present and is decoded first, so a payload without it fails before active is
    // examined; active may be missing or null.
    auto active = a.optional_string("active");
    if (!active) return c.respond.error(active.error());
    answer(c.respond, state.recent->set_open_files(paths.value(), active.value()));
}

// A command that takes one argument of kind T and answers its body's result.
template <class T>
using Reader = base::Result<T> (ArgReader::*)(const char*) const;

// Builds a handler from a reader member pointer: the key is decoded first, and a decode failure
// answers with that error without running the body.
template <class T, class Body>
auto with(Reader<T> read, const char* key, Body body) {
    return [read, key, body](const ShellState& state, Invocation& c, const ArgReader& a) {
        auto value = (a.*read)(key);
        if (!value) return c.respond.error(value.error());
        body(state, c, value.value());
    };
}

using Command = std::function<void(const ShellState&, Invocation&, const ArgReader&)>;

// The function-local static table is built once, on first use, and C++ makes that initialization
// thread-safe; the transparent comparator lets find take the name without building a key string.
const std::map<std::string, Command, std::less<>>& commands() {
    using S = const ShellState&;
    using I = Invocation&;
    using A = const ArgReader&;
    // Arguments are decoded in the order listed for each command.
    static const std::map<std::string, Command, std::less<>> table = {
        {"opened_files", [](S s, I c, A) { c.respond.json(opened_files(*s.opened)); }},
        {"read_opened_file", read_opened},
        {"demo_documents", [](S s, I c, A) { c.respond.json(demo_documents(*s.opened, c.app.config())); }},
        {"write_document", [](S, I c, A) { answer(c.respond, recovery::write_document(c.args)); }},
        {"recovery_set",
         with<std::vector<Record>>(&ArgReader::records, "docs",
                                   [](S s, I c, const auto& docs) { answer(c.respond, s.recovery->set(docs)); })},
        {"recovery_take", recovery_take},
        {"recovery_resolve", [](S s, I c, A) { answer(c.respond, s.recovery->resolve()); }},
        {"last_files", [](S s, I c, A) { c.respond.json(s.recent->last_files(*s.opened)); }},
        {"remember_file",
         with<std::string>(&ArgReader::string, "path",
                           [](S s, I c, const auto& path) { answer(c.respond, s.recent->remember_file(path)); })},
        {"forget_last_file",
         with<std::string>(&ArgReader::string, "path",
                           [](S s, I c, const auto& path) { answer(c.respond, s.recent->forget_last_file(path)); })},
        {"set_open_files", set_open_files},
        {"set_reopen_last", with<bool>(&ArgReader::boolean, "on",
                                       [](S s, I c, bool on) { answer(c.respond, s.recent->set_reopen_last(on)); })},
        {"reopen_last", [](S s, I c, A) { c.respond.json(s.recent->reopen_last()); }},
        {"set_unsaved", with<bool>(&ArgReader::boolean, "unsaved",
                                   [](S s, I c, bool unsaved) {
                                       set_unsaved(*s.close_guard, unsaved);
                                       c.respond.json(nullptr);
                                   })},
        {"confirm_close",
         [](S s, I c, A) {
             // Answered first: the page may still hear it before the exit.
             c.respond.json(nullptr);
             confirm_close(c.app, *s.close_guard);
         }},
        {"selftest_config", [](S, I c, A) { c.respond.json(selftest::config()); }},
        {"selftest_report",
         [](S, I c, A a) {
             // name is decoded before result, so a call that lacks both reports name.
             auto name = a.string("name");
             if (!name) return c.respond.error(name.error());
             auto result = a.any("result");
             if (!result) return c.respond.error(result.error());
             answer(c.respond, selftest::report(name.value(), result.value()));
         }},
        {"selftest_probe",
         with<std::string>(&ArgReader::string, "from",
                           [](S, I c, const auto& from) { answer(c.respond, selftest::probe(from)); })},
        {"assistant_key_store", assistant_key_store_command},
        {"backend_port", backend_port},
        {"open_url", open_url},
        {"update_check", [](S, I c, A) { c.respond.json(update_status(c.app.config().version)); }},
        {"report_pdf", report_pdf_command},
    };
    return table;
}

}  // namespace

bool is_openable_link(std::string_view url) {
    if (url.size() > max_link_bytes) return false;
    // Lowercasing makes the scheme match case-insensitive; the original url is still the one
    // scanned for characters below.
    std::string lowered = base::ascii_lower(url);
    std::string_view rest(lowered);
    if (rest.starts_with("https://"))
        rest.remove_prefix(8);
    else if (rest.starts_with("http://"))
        rest.remove_prefix(7);
    else
        return false;
    // The authority ends at the first /, ? or #, or runs to the end; an @ within it means a user
    // part, which is refused.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;

    const char* p = url.data();
    const char* end = url.data() + url.size();
    // Invalid UTF-8 is refused before decoding, because g_utf8_get_char expects valid input.
    if (!g_utf8_validate(p, static_cast<gssize>(url.size()), nullptr)) return false;
    while (p < end) {
        if (refused_char(g_utf8_get_char(p))) return false;
        p = g_utf8_next_char(p);
    }
    return true;
}

webhost::Json update_status(std::string_view current_version) {
    // Always reports updates as not configured, with no available version; the current version is
    // echoed from the config.
    return {{"configured", false}, {"current", current_version}, {"available", nullptr}, {"message", update_message}};
}

bool dispatch_command(const ShellState& state, Invocation& call) {
    auto it = commands().find(call.name);
    if (it == commands().end()) return false;
    // The reader borrows call.args, so it is valid only during this synchronous call; handlers
    // that go to the worker pool decode their arguments first.
    const ArgReader args(call.name, call.args);
    try {
        it->second(state, call, args);
    } catch (const std::exception& e) {
        // Any standard exception from decoding or from a handler becomes an error answer prefixed
        // with the command name, and the call still counts as dispatched.
        call.respond.error(call.name + " failed: " + e.what());
    }
    return true;
}

}  // namespace talvo
