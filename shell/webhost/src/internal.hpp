// What the layer's own files share; not part of the public header. No GTK or
// WebKit header comes in here: plug-ins, routing and the permission table
// reach the engine only through the functions below.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "webhost/webhost.hpp"

// The engine's types, named only by pointer outside the engine files.
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _GMainLoop GMainLoop;

namespace webhost {

// Where the scheme answers IPC: calls by name, and byte answers by ticket.
inline constexpr std::string_view ipc_path = "/__talvo_ipc/";
inline constexpr std::string_view bytes_path = "/__talvo_ipc_bytes/";
// The script world of the bridge and its message channel.
inline constexpr const char* bridge_world = "talvo-ipc";
inline constexpr const char* channel_name = "talvoIpc";
// Arguments nesting deeper than this are refused when they are parsed.
inline constexpr int max_json_depth = 256;

std::string_view core_script();
// The protocol script filled in by the layer itself, for programs that
// install no script of their own.
std::string default_ipc_script();
// The bridge for the page at `origin` ("talvo://localhost").
std::string bridge_script(const std::string& invoke_key, const std::string& origin);

// A call's JSON arguments, or why they are refused (not JSON, nested too deep).
Result<Json> parse_arguments(std::string_view text);

// Worker threads for the runtime (a fixed number) and the blocking pool (grows
// with demand, idle threads leave). Threads are detached: a task blocked at
// exit must not hold the process.
class Pool {
public:
    Pool(std::size_t max_threads, bool keep_idle, const char* thread_name);
    void post(std::function<void()> task);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

struct Responder::State {
    explicit State(Sink s) : sink(std::move(s)) {}
    ~State();
    Sink sink;
    std::atomic<bool> answered{false};
};

struct AppHandle::Inner : std::enable_shared_from_this<AppHandle::Inner> {
    Config config;
    std::string invoke_key;
    std::string ipc_script;
    AssetLookup assets;
    std::vector<std::unique_ptr<Plugin>> plugins;
    WindowEventHandler window_handler;
    CommandHandler command_handler;
    SetupHook setup;
    RunEventHandler run_handler;
    std::vector<std::string> origins;  // the page's own origins

    std::mutex state_mutex;  // guards `states` only; taken by no other lock holder
    std::unordered_map<std::type_index, std::shared_ptr<void>> states;

    std::atomic<int> exit_status{0};
    std::atomic<bool> exit_requested{false};
    GMainLoop* loop = nullptr;  // the process's one loop; lives as long as the process

    // Event-loop thread only.
    GtkWidget* window = nullptr;  // owned by GTK as a toplevel
    WebKitWebView* view = nullptr;
    struct Listener {
        std::uint64_t id;
        std::uint64_t handler;
    };
    std::map<std::string, std::vector<Listener>> listeners;
    std::uint64_t next_event_id = 1;
    // Byte answers of channel calls, until the bridge fetches them.
    std::unordered_map<std::string, std::string> parked;
    std::uint64_t next_ticket = 1;

    Pool runtime{2, true, "webhost-rt"};
    Pool blocking{512, false, "webhost-blk"};

    void answer_ipc(WebKitURISchemeRequest* request);
    void route(Invocation& call);
    void core_event(std::string_view command, Invocation& call);
    void deliver(const std::string& event, const Json& payload);
    void create_window();
    bool origin_allowed(std::string_view uri) const;
};

// Runs `fn` on the event-loop thread: at once when called there, otherwise queued.
void on_event_loop(std::function<void()> fn);

// "scheme://host[:port]" of a URI, lower-cased; empty when it has none.
std::string origin_of(std::string_view uri);

// A native file dialog over the window, without a nested loop.
struct FileDialog {
    enum class Kind { Open, OpenFolder, Save } kind = Kind::Open;
    std::string title;
    std::vector<std::pair<std::string, std::vector<std::string>>> filters;  // name, extensions
    bool multiple = false;
    std::string default_path;
};
// `done` runs on the event-loop thread with the chosen paths, or nullopt when
// the user cancelled.
void show_file_dialog(const AppHandle& app, const FileDialog& dialog,
                      std::function<void(std::optional<std::vector<std::string>>)> done);

// Runs a C callback's body; nothing thrown may cross back into C.
template <class F>
void guarded(const char* where, F&& body) noexcept {
    try {
        body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "webhost: %s: %s\n", where, e.what());
    } catch (...) {
        std::fprintf(stderr, "webhost: %s: unknown failure\n", where);
    }
}

}  // namespace webhost
