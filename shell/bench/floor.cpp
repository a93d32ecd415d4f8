// The platform's floor for the IPC benchmark: the least a GTK + WebKitGTK
// program does to serve the same bench page from a custom scheme and answer
// the same command, through a plain script-message handler with a reply, in
// the page's own script world, with no key and no frame checks. talvo's
// figures are read against this one's from the same run.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include "assets/assets.hpp"
#include "commands.hpp"

namespace {

using nlohmann::json;

// The page's IPC entry point, as small as it can be.
constexpr const char* shim = R"JS(
window.__TALVO_IPC__ = { invoke: function (cmd, args) {
  return window.webkit.messageHandlers.floor.postMessage(JSON.stringify({ cmd: cmd, args: args === undefined ? {} : args }))
    .then(function (reply) { return JSON.parse(reply); });
} };
)JS";

void serve(WebKitURISchemeRequest* request, gpointer) {
    auto asset = talvo::assets::resolve_asset(webkit_uri_scheme_request_get_path(request));
    if (!asset) asset = talvo::assets::Asset{"not found", "text/plain"};
    auto* owned = new std::string(std::move(asset->bytes));
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)),
                                     asset->mime.c_str());
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
    char* text = jsc_value_to_string(value);
    json call = json::parse(text, nullptr, false);
    g_free(text);
    json answer = nullptr;
    if (call.is_object() && call["cmd"] == "update_check") {
        answer = talvo::update_status("0.2.6");
    } else if (call.is_object() && call["cmd"] == "selftest_report") {
        if (const char* dir = std::getenv("TALVO_SELFTEST"))
            std::ofstream(std::string(dir) + "/sandbox.json") << call["args"]["result"].dump(2);
    }
    std::string out = answer.dump();
    JSCValue* result = jsc_value_new_string(jsc_value_get_context(value), out.c_str());
    webkit_script_message_reply_return_value(reply, result);
    g_object_unref(result);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "floor", serve, nullptr, nullptr);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitUserScript* script = webkit_user_script_new(shim, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "floor", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::floor", G_CALLBACK(on_message), nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://localhost/index.html");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
