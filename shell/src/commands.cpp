#include "commands.hpp"

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <spawn.h>
#include <stdexcept>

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

extern char** environ;

namespace talvo {
namespace {

using webhost::Invocation;
using webhost::Json;

constexpr std::size_t max_link_bytes = 8192;
constexpr std::string_view update_message =
    "Automatic updates are not configured in this build. Install new versions from the AppImage or deb package.";

bool refused_char(char32_t c) {
    if (c <= 0x20 || (c >= 0x7F && c <= 0x9F) || c == '"') return true;
    // The rest of Unicode's White_Space property.
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Starts the system browser on the link; the child is reaped when it ends so
// that no zombie stays behind, but nobody waits for it.
std::optional<std::string> start_browser(const std::string& url) {
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    // The browser inherits the standard streams only, nothing else talvo holds open.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    int err = posix_spawnp(&pid, "xdg-open", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return std::string(std::strerror(err));
    g_child_watch_add(
        pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
    return std::nullopt;
}

void open_url(Invocation& call, ArgReader& a) {
    auto url = a.string("url");
    if (!url) return call.respond.error(a.error());
    if (!is_openable_link(*url)) return call.respond.error("not an http(s) link: " + *url);
    if (auto failed = start_browser(*url)) return call.respond.error("could not start the browser: " + *failed);
    call.respond.json(nullptr);
}

void report_pdf_command(Invocation& call, ArgReader& a) {
    auto html = a.string("html");
    if (!html) return call.respond.error(a.error());
    auto title = a.string("title");
    if (!title) return call.respond.error(a.error());
    auto path = a.string("path");
    if (!path) return call.respond.error(a.error());
    auto respond = call.respond;
    call.app.spawn([respond, path = *path] { respond.error(report_pdf::answer(path)); });
}

void backend_port(Invocation& call) {
    auto respond = call.respond;
    auto app = call.app;
    call.app.spawn([respond, app] {
        app.spawn_blocking([respond, app] {
            try {
                auto* backend = app.state<Backend>();
                if (!backend) return respond.error("backend stopped");
                auto port = backend->port();
                if (!port) return respond.error(port.error());
                respond.json(port.value());
            } catch (const std::exception& e) {
                respond.error(std::string("the backend_port task failed: ") + e.what());
            }
        });
    });
}

// The keychain may wait for the user to unlock it, so the body runs on the
// blocking pool, never on the event loop.
void assistant_key_store_command(Invocation& call, ArgReader& a) {
    auto key = a.optional_string("key");
    if (!key) return call.respond.error(a.error());
    auto respond = call.respond;
    call.app.spawn([respond, app = call.app, key = std::move(*key)] {
        app.spawn_blocking([respond, key] {
            try {
                auto stored = assistant_key_store(key);
                if (!stored) return respond.error(stored.error());
                respond.json(stored.value());
            } catch (const std::exception& e) {
                respond.error(std::string("the assistant_key_store task failed: ") + e.what());
            }
        });
    });
}

// Commands that only act answer null or their failure text.
void answer(Invocation& call, const base::Result<void>& done) {
    if (done)
        call.respond.json(nullptr);
    else
        call.respond.error(done.error());
}

// The shell's own state, registered before the first call is served.
template <class T>
T& state(Invocation& call) {
    auto* s = call.app.state<T>();
    if (!s) throw std::logic_error("state not registered");
    return *s;
}

void read_opened(Invocation& c, ArgReader& a) {
    auto path = a.string("path");
    if (!path) return c.respond.error(a.error());
    auto bytes = read_opened_file(state<Opened>(c), *path);
    if (!bytes) return c.respond.error(bytes.error());
    c.respond.bytes(std::move(bytes).value());
}

void recovery_take(Invocation& c) {
    auto taken = state<Recovery>(c).take(state<Opened>(c));
    if (!taken) return c.respond.error(taken.error());
    Json list = Json::array();
    for (const auto& r : taken.value()) list.push_back(recovery::record_json(r));
    c.respond.json(list);
}

void set_open_files(Invocation& c, ArgReader& a) {
    auto paths = a.strings("paths");
    if (!paths) return c.respond.error(a.error());
    auto active = a.optional_string("active");
    if (!active) return c.respond.error(a.error());
    answer(c, state<Recent>(c).set_open_files(*paths, *active));
}

using Body = std::function<void(Invocation&, ArgReader&)>;

const std::map<std::string, Body, std::less<>>& commands() {
    // Arguments are decoded in the order listed for each command.
    static const std::map<std::string, Body, std::less<>> table = {
        {"opened_files", [](Invocation& c, ArgReader&) { c.respond.json(opened_files(state<Opened>(c))); }},
        {"read_opened_file", read_opened},
        {"demo_documents",
         [](Invocation& c, ArgReader&) { c.respond.json(demo_documents(state<Opened>(c), c.app.config())); }},
        {"write_document", [](Invocation& c, ArgReader&) { answer(c, recovery::write_document(c.args)); }},
        {"recovery_set",
         [](Invocation& c, ArgReader& a) {
             auto docs = a.records("docs");
             if (!docs) return c.respond.error(a.error());
             answer(c, state<Recovery>(c).set(*docs));
         }},
        {"recovery_take", [](Invocation& c, ArgReader&) { recovery_take(c); }},
        {"recovery_resolve", [](Invocation& c, ArgReader&) { answer(c, state<Recovery>(c).resolve()); }},
        {"last_files",
         [](Invocation& c, ArgReader&) { c.respond.json(state<Recent>(c).last_files(state<Opened>(c))); }},
        {"remember_file",
         [](Invocation& c, ArgReader& a) {
             auto path = a.string("path");
             if (!path) return c.respond.error(a.error());
             answer(c, state<Recent>(c).remember_file(*path));
         }},
        {"forget_last_file",
         [](Invocation& c, ArgReader& a) {
             auto path = a.string("path");
             if (!path) return c.respond.error(a.error());
             answer(c, state<Recent>(c).forget_last_file(*path));
         }},
        {"set_open_files", set_open_files},
        {"set_reopen_last",
         [](Invocation& c, ArgReader& a) {
             auto on = a.boolean("on");
             if (!on) return c.respond.error(a.error());
             answer(c, state<Recent>(c).set_reopen_last(*on));
         }},
        {"reopen_last", [](Invocation& c, ArgReader&) { c.respond.json(state<Recent>(c).reopen_last()); }},
        {"set_unsaved",
         [](Invocation& c, ArgReader& a) {
             auto unsaved = a.boolean("unsaved");
             if (!unsaved) return c.respond.error(a.error());
             set_unsaved(state<CloseGuard>(c), *unsaved);
             c.respond.json(nullptr);
         }},
        {"confirm_close",
         [](Invocation& c, ArgReader&) {
             auto& guard = state<CloseGuard>(c);
             // Answered first: the page may still hear it before the exit.
             c.respond.json(nullptr);
             confirm_close(c.app, guard);
         }},
        {"selftest_config", [](Invocation& c, ArgReader&) { c.respond.json(selftest::config()); }},
        {"selftest_report",
         [](Invocation& c, ArgReader& a) {
             auto name = a.string("name");
             if (!name) return c.respond.error(a.error());
             auto result = a.any("result");
             if (!result) return c.respond.error(a.error());
             if (auto failed = selftest::report(*name, *result)) return c.respond.error(*failed);
             c.respond.json(nullptr);
         }},
        {"selftest_probe",
         [](Invocation& c, ArgReader& a) {
             auto from = a.string("from");
             if (!from) return c.respond.error(a.error());
             if (auto failed = selftest::probe(*from)) return c.respond.error(*failed);
             c.respond.json(nullptr);
         }},
        {"assistant_key_store", assistant_key_store_command},
        {"backend_port", [](Invocation& c, ArgReader&) { backend_port(c); }},
        {"open_url", open_url},
        {"update_check", [](Invocation& c, ArgReader&) { c.respond.json(update_status(c.app.config().version)); }},
        {"report_pdf", report_pdf_command},
    };
    return table;
}

}  // namespace

bool is_openable_link(std::string_view url) {
    if (url.size() > max_link_bytes) return false;
    std::string lowered = base::ascii_lower(url);
    std::string_view rest(lowered);
    if (rest.starts_with("https://"))
        rest.remove_prefix(8);
    else if (rest.starts_with("http://"))
        rest.remove_prefix(7);
    else
        return false;
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;

    const char* p = url.data();
    const char* end = url.data() + url.size();
    if (!g_utf8_validate(p, static_cast<gssize>(url.size()), nullptr)) return false;
    while (p < end) {
        if (refused_char(g_utf8_get_char(p))) return false;
        p = g_utf8_next_char(p);
    }
    return true;
}

webhost::Json update_status(std::string_view current_version) {
    return {{"configured", false}, {"current", current_version}, {"available", nullptr}, {"message", update_message}};
}

bool dispatch_command(Invocation& call) {
    auto it = commands().find(call.name);
    if (it == commands().end()) return false;
    ArgReader args(call.name, call.args);
    try {
        it->second(call, args);
    } catch (const std::exception& e) {
        call.respond.error(call.name + " failed: " + e.what());
    }
    return true;
}

}  // namespace talvo
