/*
 * Serves every request on the custom scheme. A non-GET request to the IPC or bytes path goes to
 * answer_ipc; anything else gets an asset, but only for the page's own origin. answer_ipc checks
 * the caller and the invoke key, then either hands over a parked byte answer or reads the body
 * without blocking. It then parses the body as JSON or keeps it as raw bytes, and routes the call.
 * Answers come back through a Responder whose sink moves to the event loop and finishes the WebKit
 * request, so every reply, including errors, goes out through finish with no-store caching.
 */
#include <cstring>
#include <optional>

#include <libsoup/soup.h>

#include "base/text.hpp"
#include "engine.hpp"

namespace webhost {
namespace {

constexpr std::string_view refused = "IPC refused";

// Every byte is compared and the differences are ORed together, so a mismatch does not end the
// loop early; only a length mismatch returns at once.
bool same_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

void finish(WebKitURISchemeRequest* request, unsigned status, const std::string& content_type, std::string body,
            const std::string& cors) {
    // The body is moved to the heap and owned by the GBytes, whose free function deletes it when
    // WebKit drops the stream, so the bytes are not copied.
    auto* owned = new std::string(std::move(body));
    GBytesPtr bytes(g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned));
    auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    auto response =
        adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
    webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    // The content type is only visible to the page's fetch as a header.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", content_type.c_str());
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    // CORS headers are added only when answer_ipc matched the development server's origin; assets
    // always pass an empty string.
    if (!cors.empty()) {
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", cors.c_str());
        soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
        soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST");
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Wraps the text as a JSON string, such as "IPC refused" becoming `"IPC refused"`; `replace` keeps
// invalid UTF-8 from throwing.
std::string error_body(std::string_view text) {
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Names are lower-cased, so "X-A: 1" and "x-a: 2" give "x-a" = "1, 2". A request without headers
// gives an empty map.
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
            if (!fresh) at->second += std::string(", ") + value;
        },
        &out);
    return out;
}

// Reads the whole body without blocking the event loop, then hands it on,
// or the reason it could not be read: a call must never go on with part of
// its body (a document written from it would be cut short).
struct BodyRead {
    GObjectPtr<GInputStream> stream;
    std::string body;
    // Called exactly once, with the whole body or the read error.
    std::function<void(Result<std::string>)> done;
};

void read_more(std::unique_ptr<BodyRead> read);

void on_body_chunk(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes back the ownership released in read_more, so the read is freed on every path that does
    // not pass it on.
    std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
    guarded("request body", [&] {
        GError* raw_error = nullptr;
        GBytesPtr chunk(g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &raw_error));
        GErrorPtr error(raw_error);
        if (!chunk) return read->done(Result<std::string>::failure(error ? error->message : "read failed"));
        gsize size = 0;
        const char* bytes = static_cast<const char*>(g_bytes_get_data(chunk.get(), &size));
        // A zero-length chunk marks the end of the stream; only then is the body handed on.
        if (size == 0) return read->done(std::move(read->body));
        read->body.append(bytes, size);
        read_more(std::move(read));
    });
}

void read_more(std::unique_ptr<BodyRead> read) {
    GInputStream* stream = read->stream.get();
    // Asks for up to 1 MiB (1 << 20 bytes) per chunk; release hands ownership to on_body_chunk.
    g_input_stream_read_bytes_async(stream, 1 << 20, G_PRIORITY_DEFAULT, nullptr, on_body_chunk, read.release());
}

void read_body(WebKitURISchemeRequest* request, std::function<void(Result<std::string>)> done) {
    auto stream = adopt(webkit_uri_scheme_request_get_http_body(request));
    // A request without a body stream answers at once with an empty body.
    if (!stream) return done(std::string());
    read_more(std::make_unique<BodyRead>(BodyRead{std::move(stream), {}, std::move(done)}));
}

}  // namespace

namespace {

// A scheme request kept for its answer. WebKit's objects are touched on the
// event-loop thread only, so the last reference is released there too.
struct PendingRequest {
    // Keeps a reference so the request outlives the asynchronous body read and the command. The
    // sink may be destroyed on another thread, so the unref is posted to the event loop.
    explicit PendingRequest(WebKitURISchemeRequest* r) : request(retain(r)) {}
    ~PendingRequest() {
        if (auto* r = request.release()) on_event_loop([r] { g_object_unref(r); });
    }
    GObjectPtr<WebKitURISchemeRequest> request;
};

Responder request_responder(WebKitURISchemeRequest* request, std::string cors) {
    auto pending = std::make_shared<PendingRequest>(request);
    // Each answer is posted to the event loop. JSON and bytes finish with 200, and errors finish
    // with 400 and the text as a JSON string.
    return Responder([pending, cors](Responder::Kind kind, std::string body) {
        on_event_loop([pending, cors, kind, body = std::move(body)]() mutable {
            switch (kind) {
                case Responder::Kind::Json:
                    finish(pending->request.get(), 200, "application/json", std::move(body), cors);
                    break;
                case Responder::Kind::Bytes:
                    finish(pending->request.get(), 200, "application/octet-stream", std::move(body), cors);
                    break;
                case Responder::Kind::Error:
                    finish(pending->request.get(), 400, "application/json", error_body(body), cors);
                    break;
            }
        });
    });
}

}  // namespace

// ---- the scheme ----

std::string origin_of(std::string_view uri) {
    GUriPtr parsed(g_uri_parse(std::string(uri).c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!parsed) return {};
    std::string origin;
    const char* scheme = g_uri_get_scheme(parsed.get());
    const char* host = g_uri_get_host(parsed.get());
    // A URI without a host gives an empty origin.
    if (scheme && host && *host) {
        origin = base::ascii_lower(scheme) + "://" + base::ascii_lower(host);
        if (int port = g_uri_get_port(parsed.get()); port > 0) origin += ":" + std::to_string(port);
    }
    return origin;
}

// `answered` is set just before a response is issued, so only a throw that happens earlier leads
// to finish_error below.
void serve_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* inner = static_cast<AppHandle::Inner*>(data);
    bool answered = false;
    guarded("request", [&] {
        std::string path =
            webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "";
        const char* method = webkit_uri_scheme_request_get_http_method(request);
        // A GET to the IPC paths is not a call; it falls through to the asset lookup.
        if (method && std::strcmp(method, "GET") != 0 && (path.starts_with(ipc_path) || path.starts_with(bytes_path))) {
            answered = true;
            // answer_ipc catches its own exceptions and answers from its catch blocks, so the
            // request counts as answered once it is entered.
            inner->answer_ipc(request);
            return;
        }
        // Only the page's own host is served.
        std::optional<Asset> asset;
        if (inner->assets && origin_of(webkit_uri_scheme_request_get_uri(request)) == inner->origins.front())
            asset = inner->assets(path);
        answered = true;
        if (asset)
            finish(request, 200, asset->mime, std::move(asset->bytes), {});
        else
            finish(request, 404, "text/plain", "not found", {});
    });
    if (!answered) {
        GErrorPtr e(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "request failed"));
        webkit_uri_scheme_request_finish_error(request, e.get());
    }
}

// Only the bridge holds the invoke key: it lives in a script world of its
// own in the top frame. Callers are still checked here, whatever the
// page-side scripts did: the request must come from a page of our origin
// shown in our window, and carry the key.
void AppHandle::Inner::answer_ipc(WebKitURISchemeRequest* request) {
    // Empty until the Responder exists. Before that, failures finish the request directly with
    // 500; after it, they go through the Responder, which sends one answer at most.
    std::optional<Responder> respond;
    try {
        auto headers = request_headers(request);
        std::string cors;
        if (auto origin = headers.find("origin");
            origin != headers.end() && config.dev_url && origin->second == origin_of(*config.dev_url))
            cors = origin->second;

        std::string method = webkit_uri_scheme_request_get_http_method(request);
        // The preflight gets 204 with CORS headers when the origin matched, and 403 otherwise; no
        // other check applies to it.
        if (method == "OPTIONS") {  // the development server's preflight
            finish(request, cors.empty() ? 403 : 204, "text/plain", {}, cors);
            return;
        }

        WebKitWebView* from = webkit_uri_scheme_request_get_web_view(request);
        auto referer = headers.find("referer");
        auto origin = headers.find("origin");
        auto key = headers.find("talvo-invoke-key");
        // Every condition must hold: POST from this window's view, the view's URI and the Referer
        // passing origin_allowed, the Origin passing it if present, and the key matching.
        // Otherwise the answer is 403.
        bool admitted = method == "POST" && from && from == view && webkit_web_view_get_uri(from) &&
                        origin_allowed(webkit_web_view_get_uri(from)) && referer != headers.end() &&
                        origin_allowed(referer->second) &&
                        (origin == headers.end() || origin_allowed(origin->second)) && key != headers.end() &&
                        same_secret(key->second, invoke_key);
        if (!admitted) {
            finish(request, 403, "application/json", error_body(refused), cors);
            return;
        }
        // The key is removed so it never reaches a command through RawBody's headers.
        headers.erase("talvo-invoke-key");

        std::string path = webkit_uri_scheme_request_get_uri(request);
        path = path.substr(path.find('/', path.find("://") + 3));
        // Only a literal "?" or "#" ends the name; an encoded one is part of it.
        if (auto q = path.find_first_of("?#"); q != std::string::npos) path.resize(q);

        if (path.starts_with(bytes_path)) {  // a byte answer of a channel call
            // The rest of the path is the ticket. Each parked answer is moved out and erased, so a
            // second fetch of it gets 404.
            auto parked_answer = parked.find(path.substr(bytes_path.size()));
            if (parked_answer == parked.end()) {
                finish(request, 404, "application/json", error_body("the answer is no longer there"), cors);
                return;
            }
            std::string bytes = std::move(parked_answer->second);
            parked.erase(parked_answer);
            finish(request, 200, "application/octet-stream", std::move(bytes), cors);
            return;
        }

        respond.emplace(request_responder(request, cors));
        // Decoding comes after the cut, so "%3F" stays part of the name, and
        // "plugin%3Aevent%7Clisten" becomes "plugin:event|listen".
        std::string name = base::percent_decode(path.substr(ipc_path.size()));
        // The bridge's own content type is the only one: a JSON body is one
        // whose single Content-Type says so exactly.
        auto type = headers.find("content-type");
        // "application/json; charset=utf-8" counts as JSON, but "application/jsonx" does not, and
        // neither do two merged Content-Type values.
        bool json = type != headers.end() &&
                    (type->second == "application/json" || type->second.starts_with("application/json;"));
        // The lambda holds the shared Inner and a copy of the Responder until the body is read. If
        // routing never answers, the Responder's destructor sends the error.
        read_body(request, [self = shared_from_this(), respond = *respond, name = std::move(name), json,
                            headers = std::move(headers)](Result<std::string> body) mutable {
            if (!body.ok()) return respond.error("the call's body could not be read: " + body.error());
            Args args;
            if (json) {
                auto parsed = parse_arguments(body.value());
                if (!parsed.ok()) return respond.error(parsed.error());
                args = std::move(parsed).value();
            } else {
                // A non-JSON body goes to the command as is, along with the request headers, which
                // no longer hold the key.
                args = RawBody{std::move(body).value(), std::move(headers)};
            }
            Invocation call{std::move(name), std::move(args), AppHandle(self), respond};
            self->route(call);
        });
    } catch (const std::exception& e) {
        if (respond)
            respond->error(std::string("internal error: ") + e.what());
        else
            finish(request, 500, "application/json", error_body("internal error"), {});
    } catch (...) {
        if (respond)
            respond->error("internal error");
        else
            finish(request, 500, "application/json", error_body("internal error"), {});
    }
}

}  // namespace webhost
