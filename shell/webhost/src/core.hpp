// What the layer's own files share; not part of the public header. The
// layer's state and its answers to the engine live here; the engine itself
// is reached only through engine.hpp.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine.hpp"
#include "piece.hpp"
#include "webhost/webhost.hpp"

namespace webhost {

// Where the scheme answers IPC calls by name (those with a byte body).
inline constexpr std::string_view ipc_path = "/__talvo_ipc/";
// The script world of the bridge and its message channel.
inline constexpr const char* bridge_world = "talvo-ipc";
inline constexpr const char* channel_name = "talvoIpc";
// A byte answer reaches the page in pieces of at most this size, each decoded
// on the page's own thread in a few milliseconds: a file of some hundred
// megabytes in one go would hold the page for seconds.
inline constexpr std::size_t byte_piece = 4 * 1024 * 1024;
// Arguments nesting deeper than this are refused when they are parsed.
inline constexpr int max_json_depth = 256;

// The first script of every frame, with the run's secret for the names of
// the events between the page's script world and the bridge's.
std::string core_script(const std::string& events);
// The protocol script filled in by the layer itself, for programs that
// install no script of their own.
std::string default_ipc_script();
// The bridge for the page at `origin` ("talvo://localhost").
std::string bridge_script(const std::string& invoke_key, const std::string& events, const std::string& origin);

// A call's JSON arguments, or why they are refused (not JSON, nested too deep).
Result<Json> parse_arguments(std::string_view text);

// "scheme://host[:port]" of a URI, lower-cased; empty when it has none.
std::string origin_of(std::string_view uri);

// The worker threads behind `AppHandle::spawn_blocking`: they grow with
// demand up to a bound, and idle ones leave. Threads are detached: a task
// blocked at exit must not hold the process.
class Pool {
public:
    Pool(std::size_t max_threads, const char* thread_name);
    void post(std::function<void()> task);

    struct Shared;  // what the pool and its threads share

private:
    std::shared_ptr<Shared> shared_;
};

// A byte answer read within the budget: its pieces in order (each at most
// `byte_piece`), and the bytes it holds until the page has them.
struct ByteAnswer {
    std::deque<Piece> pieces;
    std::size_t size = 0;
    ByteBudget::Place place;
    ByteBudget::Turn turn;
};

struct Responder::State {
    explicit State(Sink s) : sink(std::move(s)) {}
    ~State();
    Sink sink;
    std::atomic<bool> answered{false};
    // Set on the calls the layer admits: the budget byte answers take their
    // bytes from, the call's turn in it, and where a byte answer waits for
    // the page to fetch it (without, it goes to the sink whole).
    std::shared_ptr<ByteBudget> budget;
    ByteBudget::Turn turn;
    std::function<void(ByteAnswer)> park;
};

struct AppHandle::Inner : EngineHost, std::enable_shared_from_this<AppHandle::Inner> {
    Config config;
    std::string invoke_key;
    std::string bridge_events;  // the secret in the names of the bridge's events
    std::string ipc_script;
    AssetLookup assets;
    std::vector<std::unique_ptr<Plugin>> plugins;
    WindowEventHandler window_handler;
    SetupHook setup;
    RunEventHandler run_handler;
    ContextMenuObserver context_menu_observer;
    PageRestartHandler page_restart_handler;
    std::vector<std::string> origins;  // the page's own origins

    std::unique_ptr<Engine> engine = gtk_engine();
    Pool workers{512, "webhost-worker"};
    // Byte answers' pieces are encoded here, never on the workers: the
    // workers may all be busy with other calls, and only pieces sent on make
    // room for the reads that wait.
    Pool encoders{2, "webhost-encode"};
    std::atomic<int> exit_status{0};
    std::atomic<bool> exit_requested{false};

    // Event-loop thread only.
    CommandHandler command_handler;  // the setup hook's; none before it ran
    bool window_open = false;
    struct Listener {
        std::uint64_t id;
        std::uint64_t handler;
    };
    std::map<std::string, std::vector<Listener>> listeners;
    std::uint64_t next_event_id = 1;
    // Byte answers of channel calls, until the bridge has fetched them, piece
    // by piece in order; each holds its bytes in the budget until then. They
    // belong to the page that asked: a new page drops them.
    std::unordered_map<std::string, ByteAnswer> parked;
    std::uint64_t next_ticket = 1;
    // The room for byte answers on their way to the page; the reads it lets
    // in go on on the workers.
    std::shared_ptr<ByteBudget> budget = std::make_shared<ByteBudget>(
        [pool = workers](std::function<void()> task) mutable { pool.post(std::move(task)); });

    void open_window();
    void route(Invocation& call);
    void core_event(std::string_view command, Invocation& call);
    void deliver(const std::string& event, const Json& payload);
    bool origin_allowed(std::string_view uri) const;
    void answer_ipc(const std::shared_ptr<SchemeRequest>& request);
    // A responder for a call the layer admitted, its byte answers within the budget.
    Responder call_responder(Responder::Sink sink, std::function<void(ByteAnswer)> park = {});
    void park(ByteAnswer answer, ChannelReply reply);
    // The next piece of a parked answer; nothing when there is no such answer.
    std::optional<Piece> next_piece(const std::string& ticket);

    // EngineHost
    void serve(std::shared_ptr<SchemeRequest> request) override;
    void channel_call(std::optional<ChannelCall> call, ChannelReply reply) override;
    bool may_navigate(std::string_view uri) override;
    bool may_show(std::string_view uri) override;
    bool close_requested() override;
    void window_destroyed() override;
    void page_committed() override;
    void context_menu(const std::vector<MenuItem>& shown) override;
    void page_responsive(bool responsive) override;
    void page_ended() override;
};

}  // namespace webhost
