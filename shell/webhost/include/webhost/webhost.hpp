// A small web-view application layer on GTK 3 + WebKitGTK 4.1 (behind one
// engine interface): one configured window, the page served from a custom
// scheme, IPC from the page to named commands and plug-ins, events to the
// page, a worker pool, run events. It knows nothing of the commands of the
// program that uses it; their state is the program's own.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/files.hpp"
#include "base/result.hpp"
#include "webhost/byte_budget.hpp"
#include "webhost/context_menu.hpp"
#include "webhost/permissions.hpp"

namespace webhost {

using Json = nlohmann::ordered_json;
using base::Result;

struct Icon {
    int width = 0, height = 0;
    std::string rgba;
};

struct Rgb {
    unsigned char r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct WindowConfig {
    std::string label = "main", url = "index.html", title;
    int width = 800, height = 600;
    bool resizable = true, decorated = true, visible = true;
    bool drag_drop_enabled = true;  // false: the page gets plain HTML drag-and-drop only
    bool zoom_hotkeys_enabled = false;
    // What the window and the web view show until the page paints (the toolkit's own otherwise).
    std::optional<Rgb> background;
};

struct Config {
    std::string product_name, version, identifier;
    std::string scheme = "talvo";        // served as <scheme>://localhost
    std::optional<std::string> dev_url;  // loaded instead of the embedded page when set
    WindowConfig window;
    Icon icon;
    PermissionTable permissions;
};

// The page asks for a path; the program answers bytes and a MIME type.
struct Asset {
    std::string bytes, mime;
};
using AssetLookup = std::function<std::optional<Asset>(std::string_view uri_path)>;

struct RawBody {
    std::string bytes;
    std::map<std::string, std::string> headers;
};  // header names lower-case
using Args = std::variant<Json, RawBody>;

// Opens the file a byte answer reads, or says why not (the call's error).
using FileOpener = std::function<Result<base::UniqueFd>()>;

// One-shot answer to an IPC call; any thread. Later answers are dropped, and a
// call left unanswered is answered with an error when the last copy goes.
class Responder {
public:
    enum class Kind { Json, Bytes, Error };
    using Sink = std::function<void(Kind, std::string body)>;  // JSON text, raw bytes or the error text
    explicit Responder(Sink sink);
    struct State;
    explicit Responder(std::shared_ptr<State> state) : state_(std::move(state)) {}  // the layer's own calls
    void json(const Json& value) const;
    // The bytes of the regular file `open` opens, read whole. It is opened
    // at once, on the caller's thread, which should be a worker: opening may
    // wait on a slow disk. For the calls the layer admits, the file is read
    // into memory only once the budget for byte answers (ByteBudget) has
    // room for it; a read that waits for its turn holds no thread and no
    // open file, and is opened again on a worker when its turn comes, so
    // `open` must be callable on any thread. It stops when the page that
    // asked is gone. Refused as base::read_regular refuses, and when the file
    // could never fit the budget, each text after `name` and ": "; a failure
    // of `open` is answered as it is.
    void file(FileOpener open, const std::string& name) const;
    void error(std::string text) const;

private:
    std::shared_ptr<State> state_;
};

class AppHandle;
struct Invocation;
enum class RunEvent { Ready, Exit };
struct WindowEvent {
    enum Kind { CloseRequested, Destroyed } kind;
    std::string label;
    bool* prevent_close;
};

using CommandHandler = std::function<bool(Invocation&)>;  // false: no such command
// Runs once on the event-loop thread after the window exists. It answers the
// program's command handler, which serves every call from then on (none is
// served before it), or the failure that stops start-up.
using SetupHook = std::function<Result<CommandHandler>(AppHandle&)>;
using WindowEventHandler = std::function<void(AppHandle&, const WindowEvent&)>;
using RunEventHandler = std::function<void(AppHandle&, RunEvent)>;
// Told, on the event-loop thread, what each web-view context menu shows
// (nothing: no menu was shown).
using ContextMenuObserver = std::function<void(const std::vector<MenuItem>& shown)>;
// Runs on the event-loop thread when the page's process has ended (a page
// that no longer answered and that the user chose to stop, or a crash), just
// before the layer loads the page anew; the program readies what the new page
// will ask for.
using PageRestartHandler = std::function<void(AppHandle&)>;

class AppHandle {
public:
    struct Inner;
    explicit AppHandle(std::shared_ptr<Inner> i) : inner_(std::move(i)) {}
    void exit(int status) const;                       // any thread
    void emit(std::string event, Json payload) const;  // any thread, to every listener
    // The worker pool: it grows with demand, so a task may block.
    void spawn_blocking(std::function<void()> task) const;
    void present(std::string_view label) const;  // any thread: un-minimise and focus the window
    const Config& config() const;

private:
    friend class Builder;
    friend class PluginContext;
    std::shared_ptr<Inner> inner_;
};

struct Invocation {
    std::string name;
    Args args;
    AppHandle app;
    Responder respond;
};

// A native file dialog over the window.
struct FileDialog {
    enum class Kind { Open, OpenFolder, Save } kind = Kind::Open;
    std::string title;
    std::vector<std::pair<std::string, std::vector<std::string>>> filters;  // name, extensions
    bool multiple = false;
    std::string default_path;
};
// The chosen paths, or nothing when the user cancelled; on the event-loop thread.
using FileDialogDone = std::function<void(std::optional<std::vector<std::string>>)>;

// What a plug-in may reach of the application besides its calls: the
// handle, its commands' path scopes and the window's file dialogs.
class PluginContext {
public:
    explicit PluginContext(AppHandle app) : app_(std::move(app)) {}
    const AppHandle& app() const { return app_; }
    // The permission table's path patterns for `command` in the window.
    std::vector<std::string> scope(std::string_view command) const;
    void show_file_dialog(const FileDialog& dialog, FileDialogDone done) const;  // event-loop thread

private:
    AppHandle app_;
};

class Plugin {
public:
    virtual ~Plugin() = default;
    virtual std::string name() const = 0;  // "dialog": commands "plugin:dialog|<cmd>"
    virtual Result<void> init(const PluginContext&) { return {}; }
    // The permission table has allowed the call.
    virtual void handle(std::string_view command, Invocation& call, const PluginContext& context) = 0;
    virtual void on_exit() {}  // the event loop has ended; work under way may finish, briefly
};
std::unique_ptr<Plugin> dialog_plugin();
std::unique_ptr<Plugin> fs_plugin();

// One running instance per user session: the first launch owns the bus name
// <identifier>.SingleInstance on the D-Bus session bus; a later launch hands
// its argument list and working directory to the owner and exits with status
// 0 while the plug-ins start, before any window exists. Without a session bus
// every launch runs as a first instance. `args` (program name first) and
// `cwd` are this launch's own; the owner receives a later launch's in
// `on_second`, on the event-loop thread.
using SecondInstance = std::function<void(AppHandle&, std::vector<std::string> args, std::string cwd)>;
std::unique_ptr<Plugin> single_instance_plugin(std::vector<std::string> args, std::string cwd,
                                               SecondInstance on_second);

// The IPC protocol script template, for the program to fill in: its one slot
// is "__TEMPLATE_os_name__". The invoke key never enters the page's script
// world: the layer keeps it in a bridge of its own.
std::string_view ipc_protocol_template();
inline constexpr std::string_view os_name = "linux";

class App;
class Builder {
public:
    Builder();
    const std::string& invoke_key() const { return invoke_key_; }
    Builder& ipc_script(std::string script);  // replaces the layer's own protocol script
    Builder& assets(AssetLookup lookup);
    Builder& plugin(std::unique_ptr<Plugin> p);
    Builder& on_window_event(WindowEventHandler h);
    Builder& on_context_menu(ContextMenuObserver o);
    Builder& on_page_restart(PageRestartHandler h);
    Builder& setup(SetupHook h);
    AppHandle handle() const { return AppHandle(inner_); }  // threads and events before the build
    Result<App> build(Config config);

private:
    std::string invoke_key_;
    std::shared_ptr<AppHandle::Inner> inner_;
};

class App {
public:
    explicit App(std::shared_ptr<AppHandle::Inner> i) : inner_(std::move(i)) {}
    AppHandle handle() const { return AppHandle(inner_); }
    int run(RunEventHandler on_run_event);  // returns the requested exit status
private:
    std::shared_ptr<AppHandle::Inner> inner_;
};

}  // namespace webhost
