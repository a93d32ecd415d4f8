#include "commands.hpp"

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <spawn.h>

#include <glib.h>

#include "args.hpp"
#include "backend.hpp"
#include "keychain.hpp"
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

// Commands whose bodies come with later parts of the shell answer this after
// their arguments decoded.
void not_yet(Invocation& call) { call.respond.error(call.name + " is not available in this build yet"); }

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
    pid_t pid = 0;
    int err = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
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

// The raw-body checks of `write_document` that come before its body.
void write_document(Invocation& call) {
    const auto* raw = std::get_if<webhost::RawBody>(&call.args);
    if (!raw) return call.respond.error("write_document expects the file as a raw body");
    if (!raw->headers.count("path")) return call.respond.error("write_document: no path header");
    not_yet(call);
}

using Body = std::function<void(Invocation&, ArgReader&)>;

const std::map<std::string, Body, std::less<>>& commands() {
    // Arguments are decoded in the order listed for each command.
    static const std::map<std::string, Body, std::less<>> table = {
        {"opened_files", [](Invocation& c, ArgReader&) { not_yet(c); }},
        {"read_opened_file",
         [](Invocation& c, ArgReader& a) { a.string("path") ? not_yet(c) : c.respond.error(a.error()); }},
        {"demo_documents", [](Invocation& c, ArgReader&) { not_yet(c); }},
        {"write_document", [](Invocation& c, ArgReader&) { write_document(c); }},
        {"recovery_set",
         [](Invocation& c, ArgReader& a) { a.records("docs") ? not_yet(c) : c.respond.error(a.error()); }},
        {"recovery_take", [](Invocation& c, ArgReader&) { not_yet(c); }},
        {"recovery_resolve", [](Invocation& c, ArgReader&) { not_yet(c); }},
        {"last_files", [](Invocation& c, ArgReader&) { not_yet(c); }},
        {"remember_file",
         [](Invocation& c, ArgReader& a) { a.string("path") ? not_yet(c) : c.respond.error(a.error()); }},
        {"forget_last_file",
         [](Invocation& c, ArgReader& a) { a.string("path") ? not_yet(c) : c.respond.error(a.error()); }},
        {"set_open_files",
         [](Invocation& c, ArgReader& a) {
             if (!a.strings("paths") || !a.optional_string("active")) return c.respond.error(a.error());
             not_yet(c);
         }},
        {"set_reopen_last",
         [](Invocation& c, ArgReader& a) { a.boolean("on") ? not_yet(c) : c.respond.error(a.error()); }},
        {"reopen_last", [](Invocation& c, ArgReader&) { not_yet(c); }},
        {"set_unsaved",
         [](Invocation& c, ArgReader& a) { a.boolean("unsaved") ? not_yet(c) : c.respond.error(a.error()); }},
        {"confirm_close", [](Invocation& c, ArgReader&) { not_yet(c); }},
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
    std::string lowered(url);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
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
