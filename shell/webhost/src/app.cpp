#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <sys/random.h>

#include "engine.hpp"

namespace webhost {

// ---- cross-thread calls onto the event loop ----

namespace {

struct Queued {
    std::function<void()> fn;
};

gboolean run_queued(gpointer data) {
    guarded("event-loop call", [&] { static_cast<Queued*>(data)->fn(); });
    return G_SOURCE_REMOVE;
}

void drop_queued(gpointer data) { delete static_cast<Queued*>(data); }

std::string random_key() {
    unsigned char raw[16];
    std::size_t got = 0;
    while (got < sizeof raw) {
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

void on_event_loop(std::function<void()> fn) {
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_queued, new Queued{std::move(fn)}, drop_queued);
}

// ---- AppHandle ----

void AppHandle::exit(int status) const {
    std::weak_ptr<Inner> weak = inner_;
    on_event_loop([weak, status] {
        auto inner = weak.lock();
        if (!inner || inner->exit_requested.exchange(true)) return;
        inner->exit_status = status;
        if (inner->loop) g_main_loop_quit(inner->loop);
    });
}

void AppHandle::emit(std::string event, Json payload) const {
    std::weak_ptr<Inner> weak = inner_;
    on_event_loop([weak, event = std::move(event), payload = std::move(payload)] {
        if (auto inner = weak.lock()) inner->deliver(event, payload);
    });
}

void AppHandle::spawn(std::function<void()> task) const { inner_->runtime.post(std::move(task)); }
void AppHandle::spawn_blocking(std::function<void()> task) const { inner_->blocking.post(std::move(task)); }

GtkWindow* AppHandle::window(std::string_view label) const {
    if (label != inner_->config.window.label || !inner_->window) return nullptr;
    return GTK_WINDOW(inner_->window);
}

void AppHandle::present(std::string_view label) const {
    std::weak_ptr<Inner> weak = inner_;
    on_event_loop([weak, label = std::string(label)] {
        auto inner = weak.lock();
        if (!inner || !inner->window || label != inner->config.window.label) return;
        gtk_window_deiconify(GTK_WINDOW(inner->window));
        gtk_window_present(GTK_WINDOW(inner->window));
    });
}

const Config& AppHandle::config() const { return inner_->config; }

bool AppHandle::manage_any(std::type_index type, std::shared_ptr<void> value) const {
    std::scoped_lock lock(inner_->state_mutex);
    return inner_->states.emplace(type, std::move(value)).second;
}

void* AppHandle::state_any(std::type_index type) const {
    std::scoped_lock lock(inner_->state_mutex);
    auto it = inner_->states.find(type);
    return it == inner_->states.end() ? nullptr : it->second.get();
}

// ---- events to the page ----

void AppHandle::Inner::deliver(const std::string& event, const Json& payload) {
    auto it = listeners.find(event);
    if (it == listeners.end() || !view) return;
    for (const auto& l : it->second) {
        Json record = {{"event", event}, {"id", l.id}, {"payload", payload}};
        std::string script = "window.__TALVO_IPC__.runCallback(" + std::to_string(l.handler) + ", " +
                             record.dump(-1, ' ', true, Json::error_handler_t::replace) + ")";
        webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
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
Builder& Builder::invoke_handler(CommandHandler h) {
    inner_->command_handler = std::move(h);
    return *this;
}
Builder& Builder::setup(SetupHook h) {
    inner_->setup = std::move(h);
    return *this;
}

bool Builder::manage_any(std::type_index type, std::shared_ptr<void> value) {
    return AppHandle(inner_).manage_any(type, std::move(value));
}

Result<App> Builder::build(Config config) {
    auto& inner = *inner_;
    auto refuse = [](std::string text) { return Result<App>::failure(std::move(text)); };
    if (config.window.label.empty()) return refuse("the window has no label");
    inner.config = std::move(config);
    inner.invoke_key = invoke_key_;
    inner.origins = {inner.config.scheme + "://localhost"};
    if (inner.config.dev_url) inner.origins.push_back(origin_of(*inner.config.dev_url));

    AppHandle handle(inner_);
    for (auto& p : inner.plugins)
        if (auto failed = p->init(handle)) return refuse("plug-in " + p->name() + ": " + *failed);

    if (!gtk_init_check(nullptr, nullptr)) return refuse("cannot open the display");
    g_set_application_name(inner.config.product_name.c_str());

    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, inner.config.scheme.c_str(), serve_request, inner_.get(), nullptr);
    if (inner.config.dev_url)
        webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context),
                                                                    inner.config.scheme.c_str());
    inner.loop = g_main_loop_new(nullptr, FALSE);
    return App(inner_);
}

// ---- the window ----

namespace {

AppHandle::Inner* of(gpointer data) { return static_cast<AppHandle::Inner*>(data); }

// The process's one application. Never destroyed: worker threads still
// blocked in a command at exit may hold its managed state.
std::shared_ptr<AppHandle::Inner>& shared_inner = *new std::shared_ptr<AppHandle::Inner>();

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    bool prevent = false;
    guarded("close request", [&] {
        auto* inner = of(data);
        if (!inner->window_handler) return;
        AppHandle handle(shared_inner);
        inner->window_handler(handle, WindowEvent{WindowEvent::CloseRequested, inner->config.window.label, &prevent});
    });
    return prevent ? TRUE : FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
    guarded("window destroyed", [&] {
        auto* inner = of(data);
        inner->window = nullptr;
        inner->view = nullptr;
        inner->listeners.clear();
        AppHandle handle(shared_inner);
        if (inner->window_handler) {
            bool unused = false;
            inner->window_handler(handle, WindowEvent{WindowEvent::Destroyed, inner->config.window.label, &unused});
        }
        handle.exit(0);  // the last window is gone
    });
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    bool decided = false;
    guarded("navigation policy", [&] {
        decided = true;
        auto* inner = of(data);
        switch (type) {
            case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
                auto* action = webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                // Frames may hold inline documents; every other navigation,
                // in any frame, stays on the page's own origins.
                if (uri == "about:blank" || uri == "about:srcdoc" || inner->origin_allowed(uri))
                    webkit_policy_decision_use(decision);
                else
                    webkit_policy_decision_ignore(decision);
                break;
            }
            case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
                webkit_policy_decision_ignore(decision);
                break;
            case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
                auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
                std::string uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response));
                if (webkit_response_policy_decision_is_main_frame_main_resource(response) &&
                    !inner->origin_allowed(uri))
                    webkit_policy_decision_ignore(decision);
                else
                    webkit_policy_decision_use(decision);
                break;
            }
            default:
                webkit_policy_decision_use(decision);
        }
    });
    return decided ? TRUE : FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // A new document has none of the old document's callbacks, and fetches
    // none of the old one's byte answers.
    if (event == WEBKIT_LOAD_COMMITTED) {
        of(data)->listeners.clear();
        of(data)->parked.clear();
    }
}

}  // namespace

bool AppHandle::Inner::origin_allowed(std::string_view uri) const {
    std::string origin = origin_of(uri);
    for (const auto& o : origins)
        if (o == origin) return true;
    return false;
}

void AppHandle::Inner::create_window() {
    const auto& w = config.window;
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), w.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), w.width, w.height);
    gtk_window_set_resizable(GTK_WINDOW(window), w.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window), w.decorated);
    if (config.icon.width > 0 &&
        config.icon.rgba.size() == static_cast<std::size_t>(config.icon.width) * config.icon.height * 4) {
        auto pixels = adopt(gdk_pixbuf_new_from_data(reinterpret_cast<const guchar*>(config.icon.rgba.data()),
                                                     GDK_COLORSPACE_RGB, TRUE, 8, config.icon.width, config.icon.height,
                                                     config.icon.width * 4, nullptr, nullptr));
        gtk_window_set_icon(GTK_WINDOW(window), pixels.get());
    }

    auto content = adopt(webkit_user_content_manager_new());
    auto add_script = [&](std::string_view source, WebKitUserContentInjectedFrames frames, const char* world) {
        std::string text(source);
        auto when = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
        std::unique_ptr<WebKitUserScript, decltype(&webkit_user_script_unref)> script(
            world ? webkit_user_script_new_for_world(text.c_str(), frames, when, world, nullptr, nullptr)
                  : webkit_user_script_new(text.c_str(), frames, when, nullptr, nullptr),
            webkit_user_script_unref);
        webkit_user_content_manager_add_script(content.get(), script.get());
    };
    add_script(core_script(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr);
    add_script(ipc_script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr);
    // The bridge, with the invoke key, in its own world of the top frame only.
    add_script(bridge_script(invoke_key, origins.front()), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, bridge_world);
    connect_channel(content.get(), this);

    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content.get(), "web-context",
                                        webkit_web_context_get_default(), nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, config.dev_url.has_value());
    // Zoom has no built-in hot keys in this web view; pinch zoom is the page's
    // viewport rule. Native file drops are never turned into events of their
    // own, so the page gets plain HTML drag-and-drop either way.

    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

    std::string start = config.dev_url ? *config.dev_url : config.scheme + "://localhost/" + w.url;
    webkit_web_view_load_uri(view, start.c_str());
    if (w.visible) gtk_widget_show_all(window);
}

// ---- run ----

namespace {

gboolean on_ready(gpointer) {
    guarded("start-up", [&] {
        auto inner = shared_inner;
        AppHandle handle(inner);
        inner->create_window();
        if (inner->run_handler) inner->run_handler(handle, RunEvent::Ready);
        if (inner->setup) {
            if (auto failed = inner->setup(handle)) {
                std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n", failed->c_str());
                std::fflush(stderr);
                std::_Exit(101);
            }
        }
    });
    return G_SOURCE_REMOVE;
}

}  // namespace

int App::run(RunEventHandler on_run_event) {
    shared_inner = inner_;
    inner_->run_handler = std::move(on_run_event);
    // Ready comes first; requests of the page wait behind it on this loop.
    g_idle_add_full(G_PRIORITY_HIGH, on_ready, nullptr, nullptr);
    g_main_loop_run(inner_->loop);

    AppHandle handle(inner_);
    for (auto& p : inner_->plugins) guarded("plug-in exit", [&] { p->on_exit(); });
    guarded("exit", [&] {
        if (inner_->run_handler) inner_->run_handler(handle, RunEvent::Exit);
    });
    if (inner_->window) {
        g_signal_handlers_disconnect_by_data(inner_->window, inner_.get());
        gtk_widget_destroy(inner_->window);
        inner_->window = nullptr;
        inner_->view = nullptr;
    }
    return inner_->exit_status;
}

}  // namespace webhost
