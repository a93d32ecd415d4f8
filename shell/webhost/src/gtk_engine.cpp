// The engine on GTK 3 and WebKitGTK 4.1: the one file of the layer that
// makes toolkit calls. WebKit's objects are touched on the event-loop thread
// only; what other threads hand in is posted there first.
#include <atomic>
#include <cstring>

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "base/gobject_ptr.hpp"
#include "base/text.hpp"
#include "engine.hpp"
#include "webhost/context_menu.hpp"
#include "guarded.hpp"

namespace webhost {
namespace {

// ---- cross-thread calls onto the event loop ----

struct Queued {
    std::function<void()> fn;
};

// Runs the queued function once, guarded against throws; removing the source makes GLib call
// `drop_queued`, which frees the `Queued`.
gboolean run_queued(gpointer data) {
    guarded("event-loop call", [&] { static_cast<Queued*>(data)->fn(); });
    return G_SOURCE_REMOVE;
}

void drop_queued(gpointer data) { delete static_cast<Queued*>(data); }

// On the default context this runs `fn` at once when the calling thread already owns the loop's
// context, else it is queued; either way `drop_queued` frees it afterwards.
void post_to_loop(std::function<void()> fn) {
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_queued, new Queued{std::move(fn)}, drop_queued);
}

// ---- scheme requests ----

std::map<std::string, std::string> request_headers(WebKitURISchemeRequest* request) {
    std::map<std::string, std::string> out;
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    if (!headers) return out;
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer data) {
            // A name sent twice, in any case, is one header with both values,
            // as HTTP reads it: no copy can shadow another.
            auto& map = *static_cast<std::map<std::string, std::string>*>(data);
            auto [at, fresh] = map.emplace(base::ascii_lower(name), value);
            // For example, "Accept: a" and "accept: b" become one entry, "accept" mapped to "a,
            // b".
            if (!fresh) at->second += std::string(", ") + value;
        },
        &out);
    return out;
}

void finish_request(WebKitURISchemeRequest* request, unsigned status, const std::string& content_type, std::string body,
                    const std::string& cors) {
    // The body moves onto the heap and the GBytes owns it through its free function, so the
    // response stream reads it without a copy for as long as WebKit holds the bytes.
    auto* owned = new std::string(std::move(body));
    base::GBytesPtr bytes(g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned));
    auto stream = base::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    // The length is given up front, so the page sees the whole size of the answer.
    auto response =
        base::adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
    webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    // The content type is only visible to the page's fetch as a header.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", content_type.c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    // Only for a page from a development server: the named origin may read the answer, with any
    // request header, for POST calls.
    if (!cors.empty()) {
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", cors.c_str());
        soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
        soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST");
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Reads the whole body without blocking the event loop, then hands it on,
// or the reason it could not be read: a call must never go on with part of
// its body (a document written from it would be cut short).
struct BodyRead {
    base::GObjectPtr<GInputStream> stream;
    std::string body;
    std::function<void(Result<std::string>)> done;
};

// Declared ahead because `on_body_chunk` and `read_more` call each other, one chunk at a time.
void read_more(std::unique_ptr<BodyRead> read);

void on_body_chunk(GObject* source, GAsyncResult* result, gpointer data) {
    // Ownership comes back from the raw pointer GLib carried, and it passes on only to the next
    // read.
    std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
    guarded("request body", [&] {
        GError* raw_error = nullptr;
        base::GBytesPtr chunk(g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &raw_error));
        base::GErrorPtr error(raw_error);
        // A null chunk is a failed read; the fixed text covers a failure that set no GError.
        if (!chunk) return read->done(Result<std::string>::failure(error ? error->message : "read failed"));
        gsize size = 0;
        const char* bytes = static_cast<const char*>(g_bytes_get_data(chunk.get(), &size));
        // An empty chunk marks the end of the stream: a 2.5 MiB body comes as chunks of at most 1
        // MiB, then one of 0 bytes, and only then does `done` get it.
        if (size == 0) return read->done(std::move(read->body));
        read->body.append(bytes, size);
        read_more(std::move(read));
    });
}

void read_more(std::unique_ptr<BodyRead> read) {
    GInputStream* stream = read->stream.get();
    // Asks for at most 1 MiB (1 << 20 bytes); `release` hands the read to the callback, which
    // takes it back.
    g_input_stream_read_bytes_async(stream, 1 << 20, G_PRIORITY_DEFAULT, nullptr, on_body_chunk, read.release());
}

class GtkSchemeRequest final : public SchemeRequest {
public:
    // Whether the request came from the window is fixed at creation: before a window exists
    // `window_view` is null and every request counts as not from it.
    GtkSchemeRequest(WebKitURISchemeRequest* request, WebKitWebView* window_view)
        : request_(base::retain(request)),
          from_window_(window_view && webkit_uri_scheme_request_get_web_view(request) == window_view) {}
    // May run on any thread. The exchange with `answered_` decides between this and `finish`:
    // whichever sets it first finishes the request, so it is finished exactly once; the unref
    // waits for the loop.
    ~GtkSchemeRequest() override {
        WebKitURISchemeRequest* request = request_.release();
        bool unanswered = !answered_.exchange(true);
        post_to_loop([request, unanswered] {
            if (unanswered) {
                base::GErrorPtr e(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "request failed"));
                webkit_uri_scheme_request_finish_error(request, e.get());
            }
            g_object_unref(request);
        });
    }

    // WebKit may hand back null for a missing part; it becomes the empty string.
    std::string uri() const override { return text(webkit_uri_scheme_request_get_uri(request_.get())); }
    std::string path() const override { return text(webkit_uri_scheme_request_get_path(request_.get())); }
    std::string method() const override { return text(webkit_uri_scheme_request_get_http_method(request_.get())); }
    std::map<std::string, std::string> headers() const override { return request_headers(request_.get()); }
    bool from_window() const override { return from_window_; }

    void read_body(std::function<void(Result<std::string>)> done) override {
        auto stream = base::adopt(webkit_uri_scheme_request_get_http_body(request_.get()));
        // A request with no body stream calls `done` at once, on the calling thread, with an empty
        // body.
        if (!stream) return done(std::string());
        read_more(std::make_unique<BodyRead>(BodyRead{std::move(stream), {}, std::move(done)}));
    }

    void finish(unsigned status, std::string content_type, std::string body, std::string cors) override {
        // Only the first answer counts; later ones, and the destructor's failure, find the flag
        // already set.
        if (answered_.exchange(true)) return;
        // A reference of its own keeps the request alive until the answer is
        // given on the loop, whenever the last holder lets go.
        auto* request = static_cast<WebKitURISchemeRequest*>(g_object_ref(request_.get()));
        post_to_loop([request, status, content_type = std::move(content_type), body = std::move(body),
                      cors = std::move(cors)]() mutable {
            finish_request(request, status, content_type, std::move(body), cors);
            g_object_unref(request);
        });
    }

private:
    static std::string text(const char* s) { return s ? s : ""; }

    base::GObjectPtr<WebKitURISchemeRequest> request_;
    const bool from_window_;
    std::atomic<bool> answered_{false};
};

// ---- the message channel ----

// A reply kept for its answer, released on the event-loop thread.
struct PendingReply {
    PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
        : reply(webkit_script_message_reply_ref(r)), context(base::retain(c)) {}
    ~PendingReply() {
        post_to_loop([reply = reply, context = context.release()] {
            webkit_script_message_reply_unref(reply);
            if (context) g_object_unref(context);
        });
    }
    WebKitScriptMessageReply* reply;
    base::GObjectPtr<JSCContext> context;
};

// A null or non-string value gives the empty string; the text is read as bytes with its length, so
// it is not cut at a NUL character.
std::string text_of(JSCValue* value) {
    if (!value || !jsc_value_is_string(value)) return {};
    base::GBytesPtr bytes(jsc_value_to_string_as_bytes(value));
    gsize size = 0;
    const char* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes.get(), &size)) : nullptr;
    return data ? std::string(data, size) : std::string();
}

// An index past the end yields no string value and so the empty string.
std::string text_at(JSCValue* list, unsigned index) {
    auto item = base::adopt(jsc_value_object_get_property_at_index(list, index));
    return text_of(item.get());
}

// ---- native file dialogs ----

// "*.[sS][tT][pP]": extensions match in any case.
std::string any_case_glob(const std::string& ext) {
    // A bare "*" matches every file and is kept as it is.
    if (ext == "*") return "*";
    // Letters become a class of both cases and the glob's own special characters a class of one,
    // so they match literally: "tar.gz" gives "*.[tT][aA][rR].[gG][zZ]".
    std::string glob = "*.";
    for (char c : ext) {
        if (g_ascii_isalpha(c)) {
            glob += '[';
            glob += g_ascii_tolower(c);
            glob += g_ascii_toupper(c);
            glob += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']') {
            glob += '[';
            glob += c;
            glob += ']';
        } else {
            glob += c;
        }
    }
    return glob;
}

// Made on the heap by `show_file_dialog` and freed only after the dialog has answered.
struct ShownDialog {
    base::GObjectPtr<GtkFileChooserNative> dialog;
    FileDialogDone done;
};

void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* shown = static_cast<ShownDialog*>(data);
    guarded("dialog answer", [&] {
        // Any answer but Accept, closing the dialog included, reports nothing chosen.
        if (response != GTK_RESPONSE_ACCEPT) return shown->done(std::nullopt);
        std::vector<std::string> chosen;
        std::unique_ptr<GSList, void (*)(GSList*)> names(gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog)),
                                                         [](GSList* l) { g_slist_free_full(l, g_free); });
        // Paths are copied in the chooser's order before the list and its strings are freed.
        for (GSList* n = names.get(); n; n = n->next) chosen.emplace_back(static_cast<const char*>(n->data));
        shown->done(std::move(chosen));
    });
    // The dialog is still emitting; it is released once the loop is idle.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer p) -> gboolean {
            delete static_cast<ShownDialog*>(p);
            return G_SOURCE_REMOVE;
        },
        shown, nullptr);
}

// ---- the web view's own context menu ----

MenuItem menu_item_of(WebKitContextMenuAction action) {
    // Every action not listed here becomes `Other`, which `kept_menu_items` always drops.
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
            return MenuItem::Cut;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
            return MenuItem::Copy;
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
            return MenuItem::Paste;
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
            return MenuItem::SelectAll;
        default:
            return MenuItem::Other;
    }
}

// ---- the window's ground ----

// Until the page paints, the window and the view show the page's own ground
// rather than the toolkit's white, which flashes at every start.
void paint_ground(GtkWidget* window, WebKitWebView* view, const Rgb& c) {
    // The 0–255 channels become GDK's 0–1 fractions, fully opaque.
    GdkRGBA rgba{c.r / 255.0, c.g / 255.0, c.b / 255.0, 1.0};
    webkit_web_view_set_background_color(view, &rgba);
    // For example the colour (18, 52, 86) gives "#123456"; the provider's application priority
    // lets it win over the theme's window background.
    base::GCharPtr css(g_strdup_printf("window { background-color: #%02x%02x%02x; }", c.r, c.g, c.b));
    auto provider = base::adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), css.get(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// ---- the engine ----

class GtkEngine final : public Engine {
public:
    // The heartbeat timer carries this engine as its data, so it is removed before the engine
    // goes.
    ~GtkEngine() override { stop_heartbeat(); }

    // `host_` is set before anything can fail, and the scheme is served on WebKit's default
    // context, which `open_window` gives the view.
    Result<void> start(const std::string& product_name, const std::string& scheme, bool cors,
                       EngineHost& host) override {
        host_ = &host;
        // Without a display nothing else is set up and `loop_` stays null, so `quit` does nothing.
        if (!gtk_init_check(nullptr, nullptr)) return Result<void>::failure("cannot open the display");
        g_set_application_name(product_name.c_str());
        WebKitWebContext* context = webkit_web_context_get_default();
        webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_scheme_request, this, nullptr);
        if (cors)
            webkit_security_manager_register_uri_scheme_as_cors_enabled(
                webkit_web_context_get_security_manager(context), scheme.c_str());
        loop_ = g_main_loop_new(nullptr, FALSE);
        return {};
    }

    // `ready` is added at high priority, so it runs before sources already queued at default
    // priority; `g_main_loop_run` then blocks until `quit`.
    void run(std::function<void()> ready) override {
        g_idle_add_full(G_PRIORITY_HIGH, run_queued, new Queued{std::move(ready)}, drop_queued);
        g_main_loop_run(loop_);
    }

    void quit() override {
        if (loop_) g_main_loop_quit(loop_);
    }

    void post(std::function<void()> fn) override { post_to_loop(std::move(fn)); }

    void open_window(const WindowSpec& spec) override {
        const auto& w = spec.window;
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);  // owned by GTK as a toplevel
        gtk_window_set_title(GTK_WINDOW(window_), w.title.c_str());
        gtk_window_set_default_size(GTK_WINDOW(window_), w.width, w.height);
        gtk_window_set_resizable(GTK_WINDOW(window_), w.resizable);
        gtk_window_set_decorated(GTK_WINDOW(window_), w.decorated);
        const Icon& icon = spec.icon;
        // The icon is used only when its bytes fill width × height × 4 exactly; a 32×32 icon needs
        // 4096 bytes, any other size is skipped.
        if (icon.width > 0 && icon.rgba.size() == static_cast<std::size_t>(icon.width) * icon.height * 4) {
            auto pixels = base::adopt(gdk_pixbuf_new_from_data(reinterpret_cast<const guchar*>(icon.rgba.data()),
                                                               GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height,
                                                               icon.width * 4, nullptr, nullptr));
            gtk_window_set_icon(GTK_WINDOW(window_), pixels.get());
        }

        auto content = base::adopt(webkit_user_content_manager_new());
        // Each script runs at document start, in every frame or the top one only, in its named
        // world or, when none is named, the page's own.
        for (const auto& s : spec.scripts) {
            auto frames = s.all_frames ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
            auto when = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
            std::unique_ptr<WebKitUserScript, decltype(&webkit_user_script_unref)> script(
                s.world.empty() ? webkit_user_script_new(s.source.c_str(), frames, when, nullptr, nullptr)
                                : webkit_user_script_new_for_world(s.source.c_str(), frames, when, s.world.c_str(),
                                                                   nullptr, nullptr),
                webkit_user_script_unref);
            webkit_user_content_manager_add_script(content.get(), script.get());
        }
        // The channel handler is registered for `spec.channel_world` only, and the signal's detail
        // carries the channel name, so only that channel's messages reach `on_channel_message`.
        webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), spec.channel.c_str(),
                                                                               spec.channel_world.c_str());
        g_signal_connect(content.get(), ("script-message-with-reply-received::" + spec.channel).c_str(),
                         G_CALLBACK(on_channel_message), this);

        // The view uses the default web context, the one `start` registered the scheme on.
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content.get(), "web-context",
                                             webkit_web_context_get_default(), nullptr));
        WebKitSettings* settings = webkit_web_view_get_settings(view_);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        webkit_settings_set_enable_developer_extras(settings, spec.developer_extras);
        // Zoom has no built-in hot keys in this web view; pinch zoom is the
        // page's viewport rule. Native file drops are never turned into
        // events of their own, so the page gets plain HTML drag-and-drop
        // either way.

        g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
        g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
        g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
        g_signal_connect(view_, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed), this);
        g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_process_ended), this);
        g_signal_connect(view_, "print", G_CALLBACK(on_print), this);
        g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
        g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        if (w.background) paint_ground(window_, view_, *w.background);

        // Kept so `reload_page` loads the start address rather than wherever the page has gone.
        start_uri_ = spec.start_uri;
        webkit_web_view_load_uri(view_, spec.start_uri.c_str());
        if (w.visible) gtk_widget_show_all(window_);
    }

    // The engine then emits web-process-terminated, which reaches the host through
    // `on_process_ended`.
    void stop_page() override {
        if (view_) webkit_web_view_terminate_web_process(view_);
    }

    void reload_page() override {
        if (view_) webkit_web_view_load_uri(view_, start_uri_.c_str());
    }

    // A question already shown is dismissed first, its callback dropped without being called;
    // without a window nothing is shown and `done` is dropped uncalled.
    void ask_stop_page(std::function<void(bool)> done) override {
        dismiss_stop_question();
        if (!window_) return;
        GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(window_), GTK_DIALOG_DESTROY_WITH_PARENT,
                                                   GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", stop_question_title);
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", stop_question_text);
        gtk_window_set_title(GTK_WINDOW(dialog), stop_question_title);
        // Wait answers REJECT and Stop and Reload ACCEPT; `on_stop_answer` treats only ACCEPT as
        // stop.
        gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Wait", GTK_RESPONSE_REJECT, "_Stop and Reload",
                               GTK_RESPONSE_ACCEPT, nullptr);
        // A page busy for a while (not stuck) answers again: Return waits.
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
        question_ = dialog;
        question_done_ = std::move(done);
        g_signal_connect(dialog, "response", G_CALLBACK(on_stop_answer), this);
        gtk_widget_show_all(dialog);
    }

    // The fields are cleared before the dialog is destroyed, so `on_stop_answer`, which matches
    // against `question_`, ignores anything this dialog still emits.
    void dismiss_stop_question() override {
        if (!question_) return;
        GtkWidget* dialog = question_;
        question_ = nullptr;
        question_done_ = nullptr;
        gtk_widget_destroy(dialog);
    }

    // Handlers are disconnected before the window is destroyed, so `on_destroy` does not run and
    // the host hears nothing of it.
    void close_window() override {
        if (!window_) return;
        stop_heartbeat();
        g_signal_handlers_disconnect_by_data(window_, this);
        if (view_) g_signal_handlers_disconnect_by_data(view_, this);
        question_ = nullptr;  // destroyed with its parent
        question_done_ = nullptr;
        gtk_widget_destroy(window_);
        window_ = nullptr;
        view_ = nullptr;
    }

    // Nothing both without a view and while the view has no address yet.
    std::optional<std::string> page_uri() const override {
        const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
        if (!uri) return std::nullopt;
        return std::string(uri);
    }

    void present() override {
        if (!window_) return;
        gtk_window_deiconify(GTK_WINDOW(window_));
        gtk_window_present(GTK_WINDOW(window_));
    }

    // No callback is given, so neither the result nor any error of the script reaches the layer.
    void run_script(const std::string& source) override {
        if (view_)
            webkit_web_view_evaluate_javascript(view_, source.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    void show_file_dialog(const FileDialog& o, FileDialogDone done) override {
        bool save = o.kind == FileDialog::Kind::Save;
        GtkFileChooserAction action = save                                     ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : o.kind == FileDialog::Kind::OpenFolder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                               : GTK_FILE_CHOOSER_ACTION_OPEN;
        // Without a window the dialog opens with no parent.
        GtkWindow* parent = window_ ? GTK_WINDOW(window_) : nullptr;
        // An empty title passes null, leaving the title to the toolkit.
        auto* shown =
            new ShownDialog{base::adopt(gtk_file_chooser_native_new(o.title.empty() ? nullptr : o.title.c_str(), parent,
                                                                    action, nullptr, nullptr)),
                            std::move(done)};
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(shown->dialog.get());
        gtk_file_chooser_set_select_multiple(chooser, o.multiple);
        if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        for (const auto& [name, exts] : o.filters) {
            GtkFileFilter* filter = gtk_file_filter_new();  // the chooser takes it
            gtk_file_filter_set_name(filter, name.c_str());
            // Each extension becomes its own any-case pattern under the filter's name.
            for (const auto& e : exts) gtk_file_filter_add_pattern(filter, any_case_glob(e).c_str());
            gtk_file_chooser_add_filter(chooser, filter);
        }
        // A directory opens there; for a save, "/tmp/report.txt" opens in "/tmp" with "report.txt"
        // as the proposed name, and a relative "report.txt" sets the name only; for an open, the
        // path is selected as a file.
        if (!o.default_path.empty()) {
            if (g_file_test(o.default_path.c_str(), G_FILE_TEST_IS_DIR)) {
                gtk_file_chooser_set_current_folder(chooser, o.default_path.c_str());
            } else if (save) {
                base::GCharPtr dir(g_path_get_dirname(o.default_path.c_str())),
                    base(g_path_get_basename(o.default_path.c_str()));
                if (g_path_is_absolute(o.default_path.c_str())) gtk_file_chooser_set_current_folder(chooser, dir.get());
                gtk_file_chooser_set_current_name(chooser, base.get());
            } else {
                gtk_file_chooser_set_filename(chooser, o.default_path.c_str());
            }
        }
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(shown->dialog.get()), TRUE);
        g_signal_connect(shown->dialog.get(), "response", G_CALLBACK(on_dialog_response), shown);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(shown->dialog.get()));
    }

private:
    static GtkEngine* of(gpointer data) { return static_cast<GtkEngine*>(data); }

    // The request is wrapped with the current view to settle `from_window`; if the host keeps no
    // reference, dropping `held` fails the request.
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
        auto* self = of(data);
        // A request the host could not take is failed when its last holder lets go.
        auto held = std::make_shared<GtkSchemeRequest>(request, self->view_);
        guarded("request", [&] { self->host_->serve(std::move(held)); });
    }

    static gboolean on_channel_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                       gpointer data) {
        auto* self = of(data);
        guarded("channel call", [&] {
            auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
            // May be called from any thread: the text is posted to the loop and turned into a JS
            // string there, with the context the message came from.
            ChannelReply answer = [pending](std::string text) {
                auto owned = std::make_shared<std::string>(std::move(text));
                post_to_loop([pending, owned] {
                    base::GBytesPtr bytes(g_bytes_new_static(owned->data(), owned->size()));
                    auto value = base::adopt(jsc_value_new_string_from_bytes(pending->context.get(), bytes.get()));
                    webkit_script_message_reply_return_value(pending->reply, value.get());
                });
            };
            // Calls are [command, JSON text]; {piece: ticket} and {drop: ticket}
            // are the bridge's own, which no call can look like.
            std::optional<ChannelCall> call;
            // Missing or non-string elements become empty texts, so a malformed call still reaches
            // the host with an empty name or arguments.
            if (jsc_value_is_array(value)) {
                call = ChannelCall{ChannelCall::Kind::Call, text_at(value, 0), text_at(value, 1), {}};
            } else if (jsc_value_is_object(value)) {
                for (auto [name, kind] :
                     {std::pair{"piece", ChannelCall::Kind::NextPiece}, std::pair{"drop", ChannelCall::Kind::Drop}})
                    if (jsc_value_object_has_property(value, name)) {
                        auto ticket = base::adopt(jsc_value_object_get_property(value, name));
                        if (jsc_value_is_string(ticket.get())) call = ChannelCall{kind, {}, {}, text_of(ticket.get())};
                    }
            }
            // Anything that is neither an array nor a well-formed object passes nothing, and the
            // host refuses it through `answer`.
            self->host_->channel_call(std::move(call), std::move(answer));
        });
        return TRUE;
    }

    // TRUE keeps the window open; when the host throws, `prevent` stays false and the window
    // closes.
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
        bool prevent = false;
        guarded("close request", [&] { prevent = of(data)->host_->close_requested(); });
        return prevent ? TRUE : FALSE;
    }

    // The pointers are cleared before the host hears of it, so whatever it calls meanwhile sees no
    // window.
    static void on_destroy(GtkWidget*, gpointer data) {
        auto* self = of(data);
        self->window_ = nullptr;
        self->view_ = nullptr;
        self->question_ = nullptr;  // destroyed with its parent
        self->question_done_ = nullptr;
        guarded("window destroyed", [&] { self->host_->window_destroyed(); });
    }

    // Navigations in every frame go to `may_navigate`; new-window requests are always ignored;
    // only the top frame's main response goes to `may_show`, and every other decision is used.
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer data) {
        bool decided = false;
        guarded("navigation policy", [&] {
            auto* host = of(data)->host_;
            decided = true;
            switch (type) {
                case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
                    auto* action = webkit_navigation_policy_decision_get_navigation_action(
                        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                    std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                    if (host->may_navigate(uri))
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
                    std::string uri =
                        webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response));
                    if (webkit_response_policy_decision_is_main_frame_main_resource(response) && !host->may_show(uri))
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

    // The engine's menu, in every frame, keeps only what the rule keeps:
    // never Back, Reload and the like, which would restart the page.
    static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                    gpointer data) {
        // Starts true, so a throw while the menu is filtered leaves no menu shown.
        bool hide = true;
        guarded("context menu", [&] {
            std::vector<base::GObjectPtr<WebKitContextMenuItem>> items;
            std::vector<MenuItem> offered;
            for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
                auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
                // Each item is retained, so it outlives `remove_all` below and can be appended
                // again.
                items.push_back(base::retain(item));
                offered.push_back(menu_item_of(webkit_context_menu_item_get_stock_action(item)));
            }
            bool editable = hit && webkit_hit_test_result_context_is_editable(hit);
            std::vector<MenuItem> shown;
            std::vector<base::GObjectPtr<WebKitContextMenuItem>> kept;
            for (std::size_t i : kept_menu_items(offered, editable)) {
                shown.push_back(offered[i]);
                kept.push_back(std::move(items[i]));
            }
            webkit_context_menu_remove_all(menu);
            for (auto& item : kept) webkit_context_menu_append(menu, item.get());
            // An empty menu is hidden by returning TRUE, and the host still hears what was shown,
            // here nothing.
            hide = kept.empty();
            of(data)->host_->context_menu(shown);
        });
        return hide ? TRUE : FALSE;
    }

    // ---- whether the page answers ----
    //
    // The engine marks the page's process unresponsive only when input it
    // sent goes unanswered, and it sends no more pointer input while a move is
    // unanswered: a person who moves and clicks over a page held by an endless
    // script would never be asked. So the page is also asked a question its
    // main thread answers (whether Copy may run now) every second from its
    // first commit on; none for `heartbeat_silence_us` counts as not
    // answering. While the page waits on a print dialog it cannot answer, and
    // that silence does not count. A script evaluated through the engine
    // would be answered the same way, but it ends the page's user activation:
    // a click in a report whose link reached the page after the next question
    // would count as no click.

    void start_heartbeat() {
        // Every commit calls this; an existing timer is kept, so there is only one at a time.
        if (heartbeat_timer_ == 0) heartbeat_timer_ = g_timeout_add(heartbeat_every_ms, on_heartbeat, this);
    }

    // Also drops the outstanding question, so no answer from it is acted on afterwards.
    void stop_heartbeat() {
        if (heartbeat_timer_ != 0) g_source_remove(heartbeat_timer_);
        heartbeat_timer_ = 0;
        forget_heartbeat();
    }

    // The outstanding question is dropped; its answer, if it still comes, is ignored.
    void forget_heartbeat() {
        if (heartbeat_) g_cancellable_cancel(heartbeat_.get());
        heartbeat_.reset();
        silent_ = false;
    }

    // Responsive only when no question has gone silent and the engine's own flag agrees; without a
    // view only the silence counts. The host hears of changes only.
    void report_responsiveness() {
        bool responsive = !silent_ && (!view_ || webkit_web_view_get_is_web_process_responsive(view_));
        if (responsive == reported_responsive_) return;
        reported_responsive_ = responsive;
        guarded("page responsiveness", [&] { host_->page_responsive(responsive); });
    }

    // Runs every second. Without a view the timer ends itself, its id cleared first so
    // `stop_heartbeat` does not remove it again.
    static gboolean on_heartbeat(gpointer data) {
        auto* self = of(data);
        if (!self->view_) {
            self->heartbeat_timer_ = 0;
            self->forget_heartbeat();
            return G_SOURCE_REMOVE;
        }
        gint64 now = g_get_monotonic_time();
        // While printing the clock is pushed forward each tick, so the silence is counted from the
        // end of printing.
        if (self->printing_) {
            self->heartbeat_sent_ = now;
            return G_SOURCE_CONTINUE;
        }
        if (self->heartbeat_) {
            // The comparison is strict: with a question sent at 0 s, the ticks up to 10 s pass and
            // the tick near 11 s first marks the page silent.
            if (!self->silent_ && now - self->heartbeat_sent_ > heartbeat_silence_us) {
                self->silent_ = true;
                self->report_responsiveness();
            }
            return G_SOURCE_CONTINUE;
        }
        // The cancellable is both the question's handle and the way `forget_heartbeat` drops it.
        self->heartbeat_ = base::adopt(g_cancellable_new());
        self->heartbeat_sent_ = now;
        webkit_web_view_can_execute_editing_command(self->view_, WEBKIT_EDITING_COMMAND_COPY, self->heartbeat_.get(),
                                                    on_heartbeat_answer, self);
        return G_SOURCE_CONTINUE;
    }

    static void on_heartbeat_answer(GObject* view, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        webkit_web_view_can_execute_editing_command_finish(WEBKIT_WEB_VIEW(view), result, &error);
        // Any finish other than a cancellation counts as an answer, an error included.
        bool dropped = error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (error) g_error_free(error);
        // A dropped question's engine may be gone.
        if (dropped) return;
        auto* self = of(data);
        // The question is done, so the next tick asks a new one; a silent page that answers is
        // reported responsive again.
        self->heartbeat_.reset();
        self->silent_ = false;
        self->report_responsiveness();
    }

    static void on_responsive_changed(WebKitWebView*, GParamSpec*, gpointer data) { of(data)->report_responsiveness(); }

    // The ended process's question is dropped, and the state is reset to responsive without
    // telling the host, so the new page starts from a clean slate.
    static void on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
        auto* self = of(data);
        // The new process is asked from its first commit on.
        self->stop_heartbeat();
        self->reported_responsive_ = true;
        self->printing_ = false;
        guarded("page process ended", [&] { self->host_->page_ended(); });
    }

    static gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
        auto* self = of(data);
        self->printing_ = true;
        g_signal_connect(operation, "finished", G_CALLBACK(on_print_finished), self);
        // Connected per operation and disconnected when it finishes, so each print is counted
        // once.
        return FALSE;  // the engine shows its print dialog
    }

    static void on_print_finished(WebKitPrintOperation* operation, gpointer data) {
        g_signal_handlers_disconnect_by_data(operation, data);
        auto* self = of(data);
        self->printing_ = false;
        // The silence is counted anew from the end of printing, not from the question sent before
        // it.
        self->heartbeat_sent_ = g_get_monotonic_time();
    }

    static void on_stop_answer(GtkDialog* dialog, gint response, gpointer data) {
        auto* self = of(data);
        // An answer from a dialog no longer shown is ignored.
        if (self->question_ != GTK_WIDGET(dialog)) return;
        // The callback is moved out before the dialog is destroyed, since clearing
        // `question_done_` would otherwise drop it.
        auto done = std::move(self->question_done_);
        self->question_ = nullptr;
        self->question_done_ = nullptr;
        gtk_widget_destroy(GTK_WIDGET(dialog));
        if (response != GTK_RESPONSE_ACCEPT) {
            // Waiting: asked again after as long a silence once more.
            self->silent_ = false;
            self->reported_responsive_ = true;
            self->heartbeat_sent_ = g_get_monotonic_time();
        }
        guarded("stop question", [&] {
            // `done(true)` only for Stop and Reload; Wait, closing the dialog and any other answer
            // give false.
            if (done) done(response == GTK_RESPONSE_ACCEPT);
        });
    }

    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        // Only commits matter: each one (re)starts the heartbeat and tells the host of a new
        // document.
        if (event != WEBKIT_LOAD_COMMITTED) return;
        of(data)->start_heartbeat();
        guarded("page committed", [&] { of(data)->host_->page_committed(); });
    }

    static constexpr const char* stop_question_title = "The page is not responding";
    static constexpr const char* stop_question_text =
        "A script in the page, perhaps a report's, keeps it busy. Stop the page's scripts and reload it? "
        "Your documents stay open in the backend; unsaved changes are offered for recovery.";

    // One question a second; ten seconds of silence, 10 000 000 microseconds, counts as not
    // answering.
    static constexpr guint heartbeat_every_ms = 1000;
    static constexpr gint64 heartbeat_silence_us = 10 * G_USEC_PER_SEC;

    // Set by `start`; every signal handler reaches the layer through it.
    EngineHost* host_ = nullptr;
    GMainLoop* loop_ = nullptr;  // the process's one loop; lives as long as the process
    std::string start_uri_;
    GtkWidget* question_ = nullptr;  // the stop question while shown
    std::function<void(bool)> question_done_;
    // The timer's source id; 0 means no timer runs.
    guint heartbeat_timer_ = 0;
    base::GObjectPtr<GCancellable> heartbeat_;  // the question the page has not answered yet
    // When the outstanding question was sent, in microseconds of the monotonic clock.
    gint64 heartbeat_sent_ = 0;
    bool silent_ = false;              // that question has gone unanswered too long
    bool reported_responsive_ = true;  // what the host was last told
    bool printing_ = false;            // the page waits on a print dialog
    // Owned by GTK as a toplevel; cleared by `on_destroy` or `close_window`, after which every
    // call taking the window does nothing.
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
};

}  // namespace

// Each call makes a new engine; `start` must run before `run` or `open_window`.
std::unique_ptr<Engine> gtk_engine() { return std::make_unique<GtkEngine>(); }

}  // namespace webhost
