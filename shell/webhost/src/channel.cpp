// The message channel: JSON calls from the bridge's script world, answered
// through the message's reply. No page script sees the channel, so it needs
// no key; the page shown must still be one of our own.
#include "base/text.hpp"
#include "engine.hpp"

namespace webhost {
namespace {

// A reply kept for its answer. WebKit's objects are touched on the event-loop
// thread only, so the last reference is released there too.
struct PendingReply {
    PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
        : reply(webkit_script_message_reply_ref(r)), context(retain(c)) {}
    ~PendingReply() {
        on_event_loop([reply = reply, context = context.release()] {
            webkit_script_message_reply_unref(reply);
            if (context) g_object_unref(context);
        });
    }
    WebKitScriptMessageReply* reply;
    GObjectPtr<JSCContext> context;
};

// Answers are one text: "j" and the JSON value, "e" and the error as a JSON
// string, or "b" and the ticket under which the bridge fetches byte answers.
void send(PendingReply& pending, const std::string& text) {
    GBytesPtr bytes(g_bytes_new(text.data(), text.size()));
    auto value = adopt(jsc_value_new_string_from_bytes(pending.context.get(), bytes.get()));
    webkit_script_message_reply_return_value(pending.reply, value.get());
}

Responder reply_responder(WebKitScriptMessageReply* reply, JSCContext* context, std::weak_ptr<AppHandle::Inner> weak) {
    auto pending = std::make_shared<PendingReply>(reply, context);
    return Responder([pending, weak](Responder::Kind kind, std::string body) {
        on_event_loop([pending, weak, kind, body = std::move(body)]() mutable {
            switch (kind) {
                case Responder::Kind::Json:
                    return send(*pending, "j" + body);
                case Responder::Kind::Error:
                    return send(*pending, "e" + base::json_string(body));
                case Responder::Kind::Bytes: {
                    auto inner = weak.lock();
                    if (!inner) return send(*pending, "e" + base::json_string("the window is gone"));
                    std::string ticket = std::to_string(inner->next_ticket++);
                    inner->parked[ticket] = std::move(body);
                    return send(*pending, "b" + ticket);
                }
            }
        });
    });
}

std::string text_at(JSCValue* list, unsigned index) {
    auto item = adopt(jsc_value_object_get_property_at_index(list, index));
    if (!item || !jsc_value_is_string(item.get())) return {};
    GBytesPtr bytes(jsc_value_to_string_as_bytes(item.get()));
    gsize size = 0;
    const char* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes.get(), &size)) : nullptr;
    return data ? std::string(data, size) : std::string();
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* inner = static_cast<AppHandle::Inner*>(data);
    guarded("channel call", [&] {
        Responder respond = reply_responder(reply, jsc_value_get_context(value), inner->weak_from_this());
        const char* shown = inner->view ? webkit_web_view_get_uri(inner->view) : nullptr;
        if (!shown || !inner->origin_allowed(shown)) return respond.error("IPC refused");
        if (!jsc_value_is_array(value)) return respond.error("IPC refused");
        auto arguments = parse_arguments(text_at(value, 1));
        if (!arguments.ok()) return respond.error(arguments.error());
        Invocation call{text_at(value, 0), std::move(arguments).value(), AppHandle(inner->shared_from_this()), respond};
        inner->route(call);
    });
    return TRUE;
}

}  // namespace

void connect_channel(WebKitUserContentManager* content, AppHandle::Inner* inner) {
    webkit_user_content_manager_register_script_message_handler_with_reply(content, channel_name, bridge_world);
    g_signal_connect(content, (std::string("script-message-with-reply-received::") + channel_name).c_str(),
                     G_CALLBACK(on_message), inner);
}

}  // namespace webhost
