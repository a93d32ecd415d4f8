// The application: its handle, its builder, the run from Ready to Exit, the
// window's events and events to the page. Toolkit work is the engine's.
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <sys/random.h>
#include <unistd.h>

#include "core.hpp"
#include "guarded.hpp"

namespace webhost {

namespace {

// Draws 16 bytes from the kernel's random source and writes them as 32 lower-case hex digits, high
// nibble first; it serves both the invoke key and the bridge's event name, and throws when the
// source fails for any reason but an interrupted call.
std::string random_key() {
    unsigned char raw[16];
    std::size_t got = 0;
    while (got < sizeof raw) {
        // getrandom may hand back fewer bytes than asked, so each pass asks only for what is still
        // missing, starting at `got`.
        ssize_t n = getrandom(raw + got, sizeof raw - got, 0);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            throw std::runtime_error("no random source for the invoke key");
    }
    static const char digits[] = "0123456789abcdef";
    std::string key;
    for (unsigned char c : raw) {
        key += digits[c >> 4];
        key += digits[c & 15];
    }
    return key;
}

}  // namespace

// ---- AppHandle ----

void AppHandle::exit(int status) const {
    // The request is posted to the event loop so any thread may call this; the weak pointer makes
    // a task that runs after the application state is gone do nothing.
    std::weak_ptr<Inner> weak = inner_;
    inner_->engine->post([weak, status] {
        auto inner = weak.lock();
        // Only the first request counts: exit(1) then exit(3) ends the run with status 1, and quit
        // is called once.
        if (!inner || inner->exit_requested.exchange(true)) return;
        inner->exit_status = status;
        inner->engine->quit();
    });
}

void AppHandle::emit(std::string event, Json payload) const {
    std::weak_ptr<Inner> weak = inner_;
    // Delivery runs on the event-loop thread, where the listeners and window_open are read; the
    // event and payload are moved into the task.
    inner_->engine->post([weak, event = std::move(event), payload = std::move(payload)] {
        if (auto inner = weak.lock()) inner->deliver(event, payload);
    });
}

void AppHandle::spawn_blocking(std::function<void()> task) const { inner_->workers.post(std::move(task)); }

void AppHandle::present(std::string_view label) const {
    std::weak_ptr<Inner> weak = inner_;
    inner_->engine->post([weak, label = std::string(label)] {
        auto inner = weak.lock();
        // Ignored once the window is gone, and for any label but the one configured window's.
        if (inner && inner->window_open && label == inner->config.window.label) inner->engine->present();
    });
}

const Config& AppHandle::config() const { return inner_->config; }

// ---- the plug-ins' context ----

std::vector<std::string> PluginContext::scope(std::string_view command) const {
    const Config& config = app_.config();
    return config.permissions.scope(config.window.label, command);
}

void PluginContext::show_file_dialog(const FileDialog& dialog, FileDialogDone done) const {
    app_.inner_->engine->show_file_dialog(dialog, std::move(done));
}

// ---- events to the page ----

void AppHandle::Inner::deliver(const std::string& event, const Json& payload) {
    // Each listener registered for the event gets its own runCallback call with its handler number
    // and id; with no listener, or once the window is gone, nothing runs.
    auto it = listeners.find(event);
    if (it == listeners.end() || !window_open) return;
    for (const auto& l : it->second) {
        Json record = {{"event", event}, {"id", l.id}, {"payload", payload}};
        // Dumped compact, with every non-ASCII character escaped and invalid UTF-8 replaced rather
        // than thrown on, so any payload yields script text.
        engine->run_script("window.__TALVO_IPC__.runCallback(" + std::to_string(l.handler) + ", " +
                           record.dump(-1, ' ', true, Json::error_handler_t::replace) + ")");
    }
}

// ---- Builder ----

Builder::Builder() : invoke_key_(random_key()), inner_(std::make_shared<AppHandle::Inner>()) {
    inner_->ipc_script = default_ipc_script();
}

Builder& Builder::ipc_script(std::string script) {
    inner_->ipc_script = std::move(script);
    return *this;
}
Builder& Builder::assets(AssetLookup lookup) {
    inner_->assets = std::move(lookup);
    return *this;
}
Builder& Builder::plugin(std::unique_ptr<Plugin> p) {
    inner_->plugins.push_back(std::move(p));
    return *this;
}
Builder& Builder::on_window_event(WindowEventHandler h) {
    inner_->window_handler = std::move(h);
    return *this;
}
Builder& Builder::on_context_menu(ContextMenuObserver o) {
    inner_->context_menu_observer = std::move(o);
    return *this;
}
Builder& Builder::on_page_restart(PageRestartHandler h) {
    inner_->page_restart_handler = std::move(h);
    return *this;
}
Builder& Builder::setup(SetupHook h) {
    inner_->setup = std::move(h);
    return *this;
}

Result<App> Builder::build(Config config) {
    auto& inner = *inner_;
    auto refuse = [](std::string text) { return Result<App>::failure(std::move(text)); };
    if (config.window.label.empty()) return refuse("the window has no label");
    inner.config = std::move(config);
    inner.invoke_key = invoke_key_;
    inner.bridge_events = random_key();
    // The scheme's origin comes first because open_window hands origins.front() to the bridge
    // script; a dev URL's origin is allowed after it.
    inner.origins = {inner.config.scheme + "://localhost"};
    if (inner.config.dev_url) inner.origins.push_back(origin_of(*inner.config.dev_url));

    PluginContext context{AppHandle(inner_)};
    // Plug-ins start in the order they were added; the first failure stops the build with the
    // plug-in's name, and the engine is never started.
    for (auto& p : inner.plugins)
        if (auto started = p->init(context); !started) return refuse("plug-in " + p->name() + ": " + started.error());

    auto started =
        inner.engine->start(inner.config.product_name, inner.config.scheme, inner.config.dev_url.has_value(), inner);
    if (!started) return refuse(started.error());
    return App(inner_);
}

// ---- the window ----

bool AppHandle::Inner::origin_allowed(std::string_view uri) const {
    std::string origin = origin_of(uri);
    for (const auto& o : origins)
        if (o == origin) return true;
    return false;
}

void AppHandle::Inner::open_window() {
    WindowSpec spec;
    spec.window = config.window;
    spec.icon = config.icon;
    spec.start_uri = config.dev_url ? *config.dev_url : config.scheme + "://localhost/" + config.window.url;
    spec.scripts = {
        {core_script(bridge_events), true, {}},
        {ipc_script, true, {}},
        // The bridge, with the invoke key, in its own world of the top frame only.
        {bridge_script(invoke_key, bridge_events, origins.front()), false, bridge_world},
    };
    spec.channel = channel_name;
    spec.channel_world = bridge_world;
    spec.developer_extras = config.dev_url.has_value();
    engine->open_window(spec);
    // Set only after the engine has the window; deliver, present and the page-state handlers all
    // check it.
    window_open = true;
}

bool AppHandle::Inner::may_navigate(std::string_view uri) {
    // Frames may hold inline documents; every other navigation, in any
    // frame, stays on the page's own origins.
    return uri == "about:blank" || uri == "about:srcdoc" || origin_allowed(uri);
}

// Unlike navigation, about:blank and about:srcdoc get no exception here.
bool AppHandle::Inner::may_show(std::string_view uri) { return origin_allowed(uri); }

bool AppHandle::Inner::close_requested() {
    // Without a window handler, or when the handler leaves the flag false, the close goes ahead.
    bool prevent = false;
    if (window_handler) {
        AppHandle handle(shared_from_this());
        window_handler(handle, WindowEvent{WindowEvent::CloseRequested, config.window.label, &prevent});
    }
    return prevent;
}

void AppHandle::Inner::window_destroyed() {
    // The callbacks, parked answers and budget go before the program's handler runs, so waiting
    // reads are refused because the window is gone.
    window_open = false;
    listeners.clear();
    budget->close();
    parked.clear();
    AppHandle handle(shared_from_this());
    if (window_handler) {
        bool unused = false;
        window_handler(handle, WindowEvent{WindowEvent::Destroyed, config.window.label, &unused});
    }
    // exit keeps only the first request, so a status the program asked for earlier wins over this
    // 0.
    handle.exit(0);  // the last window is gone
}

void AppHandle::Inner::page_committed() {
    // A new document has none of the old document's callbacks, and fetches
    // none of the old one's byte answers: the reads still under way for it
    // stop, and what it was sent goes.
    listeners.clear();
    // Moves the budget to a new page, so waits and reads still tagged with the old page are
    // refused.
    budget->new_page();
    parked.clear();
}

void AppHandle::Inner::context_menu(const std::vector<MenuItem>& shown) {
    if (context_menu_observer) context_menu_observer(shown);
}

// A page that does not answer holds the whole window, report frames
// included: the user may stop it, and the page is loaded anew.
void AppHandle::Inner::page_responsive(bool responsive) {
    // Nothing is asked once the window is gone or the run is ending; a page that answers again
    // dismisses any question still shown.
    if (!window_open || exit_requested) return;
    if (responsive) return engine->dismiss_stop_question();
    std::weak_ptr<Inner> weak = weak_from_this();
    engine->ask_stop_page([weak](bool stop) {
        auto inner = weak.lock();
        // Checked again when the user answers, since the window may have closed, or exit been
        // asked, in the meantime.
        if (inner && stop && inner->window_open && !inner->exit_requested) inner->engine->stop_page();
    });
}

void AppHandle::Inner::page_ended() {
    if (!window_open || exit_requested) return;
    engine->dismiss_stop_question();
    // The old page is cleared as for a new document, and the program is told before the reload, so
    // it is ready for the new page's first requests.
    page_committed();
    AppHandle handle(shared_from_this());
    if (page_restart_handler) page_restart_handler(handle);
    engine->reload_page();
}

// ---- run ----

int App::run(RunEventHandler on_run_event) {
    inner_->run_handler = std::move(on_run_event);
    // Ready comes first; requests of the page wait behind it on this loop.
    inner_->engine->run([inner = inner_] {
        // Start-up runs in this order: the window, then Ready, then setup; no command is served
        // until setup has returned a handler.
        guarded("start-up", [&] {
            AppHandle handle(inner);
            inner->open_window();
            if (inner->run_handler) inner->run_handler(handle, RunEvent::Ready);
            if (!inner->setup) return;
            auto commands = inner->setup(handle);
            if (!commands) {
                std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
                             commands.error().c_str());
                std::fflush(stderr);
                // _Exit ends the process with status 101 at once: there is no Exit event, no
                // plug-in on_exit, and no destructors or atexit handlers run.
                std::_Exit(101);
            }
            inner->command_handler = std::move(commands).value();
        });
    });

    AppHandle handle(inner_);
    // After the loop returns, the budget closes first, then the plug-ins are told, then the
    // program gets Exit, and the window is closed last if it is still open.
    inner_->budget->close();  // reads waiting for room wait for nothing now
    for (auto& p : inner_->plugins) guarded("plug-in exit", [&] { p->on_exit(); });
    guarded("exit", [&] {
        if (inner_->run_handler) inner_->run_handler(handle, RunEvent::Exit);
    });
    if (inner_->window_open) {
        inner_->engine->close_window();
        inner_->window_open = false;
    }
    return inner_->exit_status;
}

}  // namespace webhost
