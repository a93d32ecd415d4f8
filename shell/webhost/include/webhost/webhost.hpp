// A small web-view application layer on GTK 3 + WebKitGTK 4.1: one configured
// window, the page served from a custom scheme, IPC from the page to named
// commands and plug-ins, events to the page, managed state, run events.
// It knows nothing of the commands of the program that uses it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "webhost/permissions.hpp"

typedef struct _GtkWindow GtkWindow;

namespace webhost {

using Json = nlohmann::ordered_json;
using base::Result;

struct Icon {
    int width = 0, height = 0;
    std::string rgba;
};

struct WindowConfig {
    std::string label = "main", url = "index.html", title;
    int width = 800, height = 600;
    bool resizable = true, decorated = true, visible = true;
    bool drag_drop_enabled = true;  // false: the page gets plain HTML drag-and-drop only
    bool zoom_hotkeys_enabled = false;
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

// One-shot answer to an IPC call; any thread. Later answers are dropped, and a
// call left unanswered is answered with an error when the last copy goes.
class Responder {
public:
    enum class Kind { Json, Bytes, Error };
    using Sink = std::function<void(Kind, std::string body)>;  // JSON text, raw bytes or the error text
    explicit Responder(Sink sink);
    void json(const Json& value) const;
    void bytes(std::string raw) const;
    void error(std::string text) const;
    struct State;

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

using CommandHandler = std::function<bool(Invocation&)>;                  // false: no such command
using SetupHook = std::function<std::optional<std::string>(AppHandle&)>;  // failure text
using WindowEventHandler = std::function<void(AppHandle&, const WindowEvent&)>;
using RunEventHandler = std::function<void(AppHandle&, RunEvent)>;

class AppHandle {
public:
    struct Inner;
    explicit AppHandle(std::shared_ptr<Inner> i) : inner_(std::move(i)) {}
    void exit(int status) const;                            // any thread
    void emit(std::string event, Json payload) const;       // any thread, to every listener
    void spawn(std::function<void()> task) const;           // the runtime's workers
    void spawn_blocking(std::function<void()> task) const;  // the blocking pool
    GtkWindow* window(std::string_view label) const;        // event-loop thread only
    void present(std::string_view label) const;             // any thread: un-minimise and focus the window
    const Config& config() const;
    template <class T>
    bool manage(T value) const {
        return manage_any(typeid(T), std::make_shared<T>(std::move(value)));
    }
    // State held by reference elsewhere too; registered as its type T.
    template <class T>
    bool manage_shared(std::shared_ptr<T> value) const {
        return manage_any(typeid(T), std::move(value));
    }
    template <class T>
    T* state() const {
        return static_cast<T*>(state_any(typeid(T)));
    }

private:
    friend class Builder;
    bool manage_any(std::type_index, std::shared_ptr<void>) const;
    void* state_any(std::type_index) const;
    std::shared_ptr<Inner> inner_;
};

struct Invocation {
    std::string name;
    Args args;
    AppHandle app;
    Responder respond;
};

class Plugin {
public:
    virtual ~Plugin() = default;
    virtual std::string name() const = 0;                               // "dialog": commands "plugin:dialog|<cmd>"
    virtual std::optional<std::string> init(AppHandle&) { return {}; }  // failure text
    virtual void handle(std::string_view command, Invocation&) = 0;     // permission already checked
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
    template <class T>
    bool manage(T value) {
        return manage_any(typeid(T), std::make_shared<T>(std::move(value)));
    }
    Builder& on_window_event(WindowEventHandler h);
    Builder& invoke_handler(CommandHandler h);
    Builder& setup(SetupHook h);
    AppHandle handle() const { return AppHandle(inner_); }  // state and threads before the build
    Result<App> build(Config config);

private:
    bool manage_any(std::type_index, std::shared_ptr<void>);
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
