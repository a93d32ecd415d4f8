// Where a call goes once the transport admitted it: the program's commands,
// the core event commands or a plug-in, after the permission table allows it.
#include <cctype>

#include "core.hpp"
#include "guarded.hpp"

namespace webhost {

// The pre-scan tracks whether it is inside a string and skips the character after a backslash, so
// brackets in text are not counted: `{"a":"[[["}` reaches depth 1 only.
Result<Json> parse_arguments(std::string_view text) {
    // The depth is counted before anything is built, so a value nested deep
    // enough to exhaust the stack when copied or freed is never made.
    int depth = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // The first opening bracket that takes the depth past max_json_depth fails the call
            // before Json::parse sees the text; closing brackets only lower the count and are left
            // for the parser to check.
            if (++depth > max_json_depth)
                return Result<Json>::failure("the call's arguments nest deeper than " + std::to_string(max_json_depth) +
                                             " levels");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    // With exceptions off, malformed text yields a discarded value instead of throwing.
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return Result<Json>::failure("the call's arguments are not valid JSON");
    return parsed;
}

// ---- answers ----

Responder::Responder(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

// Runs when the last copy of the Responder goes away; if no answer was sent, the caller still gets
// one error, so no request is left waiting.
Responder::State::~State() {
    if (!answered.exchange(true)) guarded("unanswered call", [&] { sink(Kind::Error, "the command gave no answer"); });
}

// The exchange lets the first answer win: a later json or error call on any copy does nothing,
// even when this one fails while serialising.
void Responder::json(const Json& value) const {
    if (state_->answered.exchange(true)) return;
    std::string text;
    try {
        // With `replace`, invalid UTF-8 is substituted instead of throwing; any other exception
        // becomes the call's error answer.
        text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception& e) {
        return state_->sink(Kind::Error, e.what());
    }
    state_->sink(Kind::Json, std::move(text));
}

void Responder::error(std::string text) const {
    if (!state_->answered.exchange(true)) state_->sink(Kind::Error, std::move(text));
}

// Plug-in names have the form "plugin:<plugin>|<command>": "plugin:event|listen" gives plugin
// "event" (after the 7 characters of "plugin:") and command "listen". Other names go to
// command_handler, and a false return means it did not know the name.
void AppHandle::Inner::route(Invocation& call) {
    const std::string& name = call.name;
    if (name.starts_with("plugin:")) {
        auto bar = name.find('|');
        if (bar == std::string::npos) {
            call.respond.error("Command " + name + " not found");
            return;
        }
        std::string plugin = name.substr(7, bar - 7), command = name.substr(bar + 1);
        // The permission table is checked against the full name before anything runs, including
        // the core event commands.
        if (!config.permissions.permits(config.window.label, name)) {
            call.respond.error(plugin + "." + command + " not allowed");
            return;
        }
        if (plugin == "event" || plugin == "resources") {
            core_event(command, call);
            return;
        }
        // The first plug-in whose name matches handles the call.
        for (auto& p : plugins)
            if (p->name() == plugin) {
                p->handle(command, call, PluginContext(AppHandle(shared_from_this())));
                return;
            }
        call.respond.error("Command " + name + " not found");
        return;
    }
    if (!command_handler || !command_handler(call)) call.respond.error("Command " + name + " not found");
}

namespace {

// Accepts non-empty names made only of ASCII letters, digits, '-', '/', ':' and '_'; the cast
// keeps isalnum away from negative char values.
bool valid_event_name(const Json& v) {
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) return false;
    for (char c : v.get_ref<const std::string&>())
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ':' || c == '_'))
            return false;
    return true;
}

}  // namespace

// Raw byte bodies and non-object JSON are refused. listen stores the handler under the event name
// with a fresh id and answers that id. unlisten answers null even when the id is unknown. emit and
// emit_to are handled alike, with a missing payload delivered as JSON null.
void AppHandle::Inner::core_event(std::string_view command, Invocation& call) {
    const Json* args = std::get_if<Json>(&call.args);
    if (!args || !args->is_object()) {
        call.respond.error("plugin:" + std::string(command) + " expects JSON arguments");
        return;
    }
    auto field = [&](const char* key) -> const Json* {
        auto it = args->find(key);
        return it == args->end() ? nullptr : &*it;
    };
    const Json* event = field("event");
    if (command == "listen") {
        const Json* handler = field("handler");
        if (!event || !valid_event_name(*event)) return call.respond.error("invalid event name");
        if (!handler || !handler->is_number_unsigned()) return call.respond.error("invalid event handler");
        std::uint64_t id = next_event_id++;
        listeners[event->get<std::string>()].push_back({id, handler->get<std::uint64_t>()});
        return call.respond.json(id);
    }
    if (command == "unlisten") {
        const Json* id = field("eventId");
        if (!event || !valid_event_name(*event)) return call.respond.error("invalid event name");
        if (!id || !id->is_number_unsigned()) return call.respond.error("invalid event id");
        // Indexing creates an empty list for an event nobody listened to.
        auto& list = listeners[event->get<std::string>()];
        std::erase_if(list, [&](const Listener& l) { return l.id == id->get<std::uint64_t>(); });
        return call.respond.json(nullptr);
    }
    if (command == "emit" || command == "emit_to") {
        if (!event || !valid_event_name(*event)) return call.respond.error("invalid event name");
        const Json* payload = field("payload");
        deliver(event->get<std::string>(), payload ? *payload : Json());
        return call.respond.json(nullptr);
    }
    if (command == "close") {
        // No plug-in of this layer hands out resources yet, so every id is unknown.
        const Json* rid = field("rid");
        if (!rid || !rid->is_number_unsigned()) return call.respond.error("invalid resource id");
        return call.respond.error("resource id " + std::to_string(rid->get<std::uint64_t>()) + " is invalid");
    }
    call.respond.error("Command " + call.name + " not found");
}

}  // namespace webhost
