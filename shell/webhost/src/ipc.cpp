// The page's scheme and the bridge's channel: assets, and IPC calls admitted
// only from a page of our own origin shown in our window.
#include <optional>

#include "base/text.hpp"
#include "core.hpp"
#include "base/gobject_ptr.hpp"
#include "guarded.hpp"

namespace webhost {
namespace {

constexpr std::string_view refused = "IPC refused";

bool same_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string error_body(std::string_view text) {
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

Responder::Sink request_sink(std::shared_ptr<SchemeRequest> request, std::string cors) {
    return [request = std::move(request), cors](Responder::Kind kind, std::string body) {
        switch (kind) {
            case Responder::Kind::Json:
                return request->finish(200, "application/json", std::move(body), cors);
            case Responder::Kind::Bytes:
                return request->finish(200, "application/octet-stream", std::move(body), cors);
            case Responder::Kind::Error:
                return request->finish(400, "application/json", error_body(body), cors);
        }
    };
}

}  // namespace

std::string origin_of(std::string_view uri) {
    base::GUriPtr parsed(g_uri_parse(std::string(uri).c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!parsed) return {};
    std::string origin;
    const char* scheme = g_uri_get_scheme(parsed.get());
    const char* host = g_uri_get_host(parsed.get());
    if (scheme && host && *host) {
        origin = base::ascii_lower(scheme) + "://" + base::ascii_lower(host);
        if (int port = g_uri_get_port(parsed.get()); port > 0) origin += ":" + std::to_string(port);
    }
    return origin;
}

void AppHandle::Inner::serve(std::shared_ptr<SchemeRequest> request) {
    std::string path = request->path();
    if (request->method() != "GET" && path.starts_with(ipc_path)) return answer_ipc(request);
    // Only the page's own host is served.
    std::optional<Asset> asset;
    if (assets && origin_of(request->uri()) == origins.front()) asset = assets(path);
    if (asset)
        request->finish(200, asset->mime, std::move(asset->bytes), {});
    else
        request->finish(404, "text/plain", "not found", {});
}

// Only the bridge holds the invoke key: it lives in a script world of its
// own in the top frame. Callers are still checked here, whatever the
// page-side scripts did: the request must come from a page of our origin
// shown in our window, and carry the key.
void AppHandle::Inner::answer_ipc(const std::shared_ptr<SchemeRequest>& request) {
    std::optional<Responder> respond;
    try {
        auto headers = request->headers();
        std::string cors;
        if (auto origin = headers.find("origin");
            origin != headers.end() && config.dev_url && origin->second == origin_of(*config.dev_url))
            cors = origin->second;

        std::string method = request->method();
        if (method == "OPTIONS") {  // the development server's preflight
            request->finish(cors.empty() ? 403 : 204, "text/plain", {}, cors);
            return;
        }

        auto shown = engine->page_uri();
        auto referer = headers.find("referer");
        auto origin = headers.find("origin");
        auto key = headers.find("talvo-invoke-key");
        bool admitted = method == "POST" && request->from_window() && shown && origin_allowed(*shown) &&
                        referer != headers.end() && origin_allowed(referer->second) &&
                        (origin == headers.end() || origin_allowed(origin->second)) && key != headers.end() &&
                        same_secret(key->second, invoke_key);
        if (!admitted) {
            request->finish(403, "application/json", error_body(refused), cors);
            return;
        }
        headers.erase("talvo-invoke-key");

        std::string path = request->uri();
        path = path.substr(path.find('/', path.find("://") + 3));
        // Only a literal "?" or "#" ends the name; an encoded one is part of it.
        if (auto q = path.find_first_of("?#"); q != std::string::npos) path.resize(q);

        respond.emplace(call_responder(request_sink(request, cors)));
        std::string name = base::percent_decode(path.substr(ipc_path.size()));
        // The bridge's own content type is the only one: a JSON body is one
        // whose single Content-Type says so exactly.
        auto type = headers.find("content-type");
        bool json = type != headers.end() &&
                    (type->second == "application/json" || type->second.starts_with("application/json;"));
        request->read_body([self = shared_from_this(), respond = *respond, name = std::move(name), json,
                            headers = std::move(headers)](Result<std::string> body) mutable {
            if (!body.ok()) return respond.error("the call's body could not be read: " + body.error());
            Args args;
            if (json) {
                auto parsed = parse_arguments(body.value());
                if (!parsed.ok()) return respond.error(parsed.error());
                args = std::move(parsed).value();
            } else {
                args = RawBody{std::move(body).value(), std::move(headers)};
            }
            Invocation call{std::move(name), std::move(args), AppHandle(self), respond};
            self->route(call);
        });
    } catch (const std::exception& e) {
        if (respond)
            respond->error(std::string("internal error: ") + e.what());
        else
            request->finish(500, "application/json", error_body("internal error"), {});
    } catch (...) {
        if (respond)
            respond->error("internal error");
        else
            request->finish(500, "application/json", error_body("internal error"), {});
    }
}

// Channel answers are one text: "j" and the JSON value, "e" and the error as
// a JSON string, or "b", the ticket under which the bridge fetches a byte
// answer, ":" and its length. A fetch is answered with the next piece in
// Base64, which becomes a text in the bridge's world in one step (the scheme
// would pass it on in thousands of small reads) and is handed on as it is,
// or with "!" (never a Base64 character) and the error as a JSON string. No
// page script sees the channel, so it needs no key; the page shown must
// still be one of our own.
void AppHandle::Inner::channel_call(std::optional<ChannelCall> message, ChannelReply reply) {
    auto shown = engine->page_uri();
    if (!shown || !origin_allowed(*shown) || !message) return reply("e" + base::json_string(refused));
    if (message->kind == ChannelCall::Kind::Drop) {  // the bridge fetches no more of it
        parked.erase(message->ticket);
        return reply("jnull");
    }
    if (message->kind == ChannelCall::Kind::NextPiece) {
        auto piece = next_piece(message->ticket);
        if (!piece) return reply("!" + base::json_string("the answer is no longer there"));
        // Encoded off the loop, which meanwhile sends the piece before it.
        return encoders.post([piece = std::make_shared<Piece>(std::move(*piece)), reply] {
            std::string text;
            text.reserve((piece->size() + 2) / 3 * 4);
            base::append_base64(text, std::string_view(piece->data(), piece->size()));
            reply(std::move(text));
        });
    }
    std::weak_ptr<Inner> weak = weak_from_this();
    auto sink = [reply](Responder::Kind kind, std::string body) {
        if (kind == Responder::Kind::Json) return reply("j" + body);
        // Byte answers are parked, never sent through the channel.
        if (kind == Responder::Kind::Bytes) body = "a byte answer went astray";
        reply("e" + base::json_string(body));
    };
    // Tickets and parked answers belong to the event-loop thread.
    auto park = [weak, reply](ByteAnswer answer) {
        auto inner = weak.lock();
        if (!inner) return reply("e" + base::json_string("the window is gone"));
        inner->engine->post([weak, reply, answer = std::make_shared<ByteAnswer>(std::move(answer))] {
            if (auto inner = weak.lock())
                inner->park(std::move(*answer), reply);
            else
                reply("e" + base::json_string("the window is gone"));
        });
    };
    Responder respond = call_responder(std::move(sink), std::move(park));
    auto arguments = parse_arguments(message->arguments);
    if (!arguments.ok()) return respond.error(arguments.error());
    Invocation call{std::move(message->name), std::move(arguments).value(), AppHandle(shared_from_this()), respond};
    route(call);
}

}  // namespace webhost
