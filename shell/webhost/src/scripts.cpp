// The page-side half of the IPC channel.
#include <string_view>

#include "base/text.hpp"
#include "core.hpp"
#include "webhost/webhost.hpp"

namespace webhost {

// The events between the page's script world and the bridge's carry names
// made afresh for each run, which only the layer's own scripts know: a page
// script can neither hear a call or an answer (so it never learns a call's
// callback ids) nor send an answer or a piece of one. The scripts take the
// built-ins they use while the document starts, before any page script
// runs, so a page script that replaces one later learns and changes nothing.

// Runs first in every frame, in the page's script world: the internal IPC
// object with its callback table and `invoke`, and the receiving end of the
// bridge's answers. It never sends a call itself; sending is `postMessage`,
// which only the protocol script defines (in the top frame only), through
// `toBridge`.
std::string_view core_template() {
    return R"JS((function () {
  if (Object.prototype.hasOwnProperty.call(window, "__TALVO_IPC__")) return;
  const events = __TEMPLATE_events__;
  const uncurry = Function.prototype.bind.bind(Function.prototype.call);
  const get = uncurry(Map.prototype.get), set = uncurry(Map.prototype.set);
  const has = uncurry(Map.prototype.has), remove = uncurry(Map.prototype.delete);
  const randomFill = uncurry(Crypto.prototype.getRandomValues), crypto = window.crypto;
  const listen = uncurry(EventTarget.prototype.addEventListener);
  const dispatch = uncurry(EventTarget.prototype.dispatchEvent);
  const detailOf = uncurry(Object.getOwnPropertyDescriptor(CustomEvent.prototype, "detail").get);
  const indexOf = uncurry(String.prototype.indexOf), slice = uncurry(String.prototype.slice);
  const defineProperty = Object.defineProperty, parse = JSON.parse;
  const NewEvent = CustomEvent, NewPromise = Promise, U8 = Uint8Array, U32 = Uint32Array;
  const atob = window.atob, charCodeAt = uncurry(String.prototype.charCodeAt);
  // Into `bytes` from the text; the count written. Engines without Base64 on
  // byte arrays decode a character at a time.
  const fromBase64 = U8.prototype.setFromBase64 ? uncurry(U8.prototype.setFromBase64) : function (bytes, text) {
    const binary = atob(text);
    for (let i = 0; i < binary.length; i++) bytes[i] = charCodeAt(binary, i);
    return { written: binary.length };
  };
  const subarray = uncurry(U8.prototype.subarray);
  const bufferOf = uncurry(Object.getOwnPropertyDescriptor(Object.getPrototypeOf(U8.prototype), "buffer").get);
  const create = Object.create;
  const doc = document;
  const callbacks = new Map();
  function transformCallback(fn, once) {
    let id;
    do { id = randomFill(crypto, new U32(1))[0]; } while (id === 0 || has(callbacks, id));
    set(callbacks, id, { fn: fn, once: !!once });
    return id;
  }
  function unregisterCallback(id) { remove(callbacks, id); }
  function runCallback(id, data) {
    const entry = get(callbacks, id);
    if (!entry) return;
    if (entry.once) remove(callbacks, id);
    entry.fn(data);
  }
  function invoke(cmd, args, options) {
    return new NewPromise(function (resolve, reject) {
      const callback = transformCallback(function (v) { unregisterCallback(error); resolve(v); }, true);
      const error = transformCallback(function (e) { unregisterCallback(callback); reject(e); }, true);
      try {
        ipc.postMessage({ cmd: cmd, callback: callback, error: error, payload: args === undefined ? {} : args, options: options === undefined ? null : options });
      } catch (e) {
        unregisterCallback(callback);
        unregisterCallback(error);
        reject(e);
      }
    });
  }
  // Without a prototype: the event reads its options from this object, and a
  // getter planted on Object.prototype would see the call.
  function toBridge(detail) {
    const init = create(null);
    init.detail = detail;
    dispatch(doc, new NewEvent("talvo-ipc-call-" + events, init));
  }
  // Answers: "<callback>:<JSON text>", or {id, value} for bytes.
  listen(doc, "talvo-ipc-answer-" + events, function (e) {
    const d = detailOf(e);
    if (typeof d === "string") {
      const colon = indexOf(d, ":");
      let value;
      try { value = parse(slice(d, colon + 1)); } catch (err) { value = "the answer is not valid JSON"; }
      runCallback(+slice(d, 0, colon), value);
    } else if (d) {
      runCallback(d.id, d.value);
    }
  });
  // Byte answers in pieces: "<callback>:<length>" names the answer, and the
  // event right after it brings its next piece in Base64, decoded straight
  // into the one buffer of the whole answer. A text passes between script
  // worlds without a copy (bytes are copied on the page's thread at a few
  // dozen megabytes a second), and the piece's is used as it came.
  const filling = new Map();
  let next = null;  // the answer the next piece belongs to
  listen(doc, "talvo-ipc-bytes-" + events, function (e) {
    const d = detailOf(e);
    next = null;
    if (typeof d !== "string") return;
    const colon = indexOf(d, ":");
    const id = +slice(d, 0, colon), length = +slice(d, colon + 1);
    // A length of -1: the answer failed half way, and what came of it goes.
    if (colon < 0 || !(length >= 0)) return void remove(filling, id);
    next = get(filling, id);
    if (!next) set(filling, id, (next = { id: id, bytes: new U8(length), at: 0 }));
  });
  listen(doc, "talvo-ipc-piece-" + events, function (e) {
    const answer = next, d = detailOf(e);
    next = null;
    if (!answer || typeof d !== "string") return;
    answer.at += fromBase64(subarray(answer.bytes, answer.at), d).written;
    if (answer.at < answer.bytes.length) return;
    remove(filling, answer.id);
    runCallback(answer.id, bufferOf(answer.bytes));
  });
  const ipc = { invoke: invoke, transformCallback: transformCallback, unregisterCallback: unregisterCallback, runCallback: runCallback };
  defineProperty(ipc, "toBridge", { value: toBridge });
  defineProperty(window, "__TALVO_IPC__", { value: ipc });
  defineProperty(window, "__TALVO_DESKTOP__", { value: true });
})();
)JS";
}

std::string core_script(const std::string& events) {
    return base::fill_script(core_template(), {{"__TEMPLATE_events__", events}});
}

// The protocol script, in the page's own script world: `postMessage` hands
// each call to the bridge. It holds no secret, so nothing a page script
// plants (getters on Object.prototype, replaced built-ins) can take one from
// it; the built-ins it uses are still taken at document start, before any
// page script runs.
std::string_view ipc_protocol_template() {
    return R"JS((function () {
  const osName = __TEMPLATE_os_name__;
  const ipc = window.__TALVO_IPC__;
  const toBridge = ipc.toBridge;
  const create = Object.create, keys = Object.keys, defineProperty = Object.defineProperty, toText = String;
  const stringify = JSON.stringify;
  const Bytes = ArrayBuffer, isView = ArrayBuffer.isView, U8 = Uint8Array;
  defineProperty(ipc, "metadata", { value: Object.freeze({ os: osName }) });
  defineProperty(ipc, "postMessage", { value: function (message) {
    const cmd = toText(message.cmd), payload = message.payload;
    let detail;
    if (payload instanceof Bytes || isView(payload)) {
      // Bytes go as they are, with the caller's request headers.
      detail = create(null);
      detail.cmd = cmd;
      detail.callback = message.callback;
      detail.error = message.error;
      detail.bytes = payload instanceof Bytes ? payload : new U8(payload.buffer, payload.byteOffset, payload.byteLength);
      detail.headers = create(null);
      const extra = message.options && message.options.headers;
      if (extra) for (const name of keys(extra)) detail.headers[name] = toText(extra[name]);
    } else {
      // One text, which passes between script worlds without a copy:
      // "<callback>:<error>:<length of cmd>:<cmd><JSON arguments>".
      const json = stringify(payload === undefined || payload === null ? {} : payload);
      detail = message.callback + ":" + message.error + ":" + cmd.length + ":" + cmd + json;
    }
    toBridge(detail);
  } });
})();)JS";
}

// The bridge, in a script world of its own in the top frame only: no page
// script can reach its objects, its built-ins or the invoke key. JSON calls
// and byte answers go through the message channel, which only this world can
// see; calls with a byte body go through the IPC endpoint with the key.
std::string_view bridge_template() {
    return R"JS((function () {
  const invokeKey = __TEMPLATE_invoke_key__;
  const endpoint = __TEMPLATE_endpoint__;
  const events = __TEMPLATE_events__;
  const answerEvent = "talvo-ipc-answer-" + events, bytesEvent = "talvo-ipc-bytes-" + events;
  const pieceEvent = "talvo-ipc-piece-" + events;
  const channel = window.webkit.messageHandlers.talvoIpc;
  const doc = document;
  function send(detail) { doc.dispatchEvent(new CustomEvent(answerEvent, { detail: detail })); }
  function fail(error, e) { send(error + ":" + JSON.stringify(String((e && e.message) || e))); }
  function post(url, body, headers) {
    headers.set("Talvo-Invoke-Key", invokeKey);
    return fetch(url, { method: "POST", body: body, headers: headers, cache: "no-store" });
  }
  function fromResponse(callback, error, response) {
    const id = response.ok ? callback : error;
    const type = response.headers.get("Content-Type") || "";
    if (type.indexOf("application/json") === 0)
      return response.text().then(function (text) { send(id + ":" + text); });
    return response.arrayBuffer().then(function (bytes) { send({ id: id, value: bytes }); });
  }
  // A byte answer comes in pieces through the channel as Base64 text, which
  // crosses into the page's world without a copy and is decoded there into
  // the answer's one buffer. The next piece is asked for before this one is
  // handed on, so the shell sends it while the page decodes.
  function fetchBytes(callback, error, ticket, length) {
    let at = 0;
    function dropPieces() {
      if (at > 0) doc.dispatchEvent(new CustomEvent(bytesEvent, { detail: callback + ":-1" }));
    }
    function ask() { return channel.postMessage({ piece: ticket }); }
    function take(text) {
      if (text.charAt(0) === "!") {  // why the answer is gone
        dropPieces();
        return send(error + ":" + text.slice(1));
      }
      const size = text.length / 4 * 3 - (text.endsWith("==") ? 2 : text.endsWith("=") ? 1 : 0);
      if (size === 0 && at < length) throw new Error("the answer ended early");
      if (at + size > length) throw new Error("the answer is longer than it said");
      const next = at + size < length ? ask() : null;
      doc.dispatchEvent(new CustomEvent(bytesEvent, { detail: callback + ":" + length }));
      doc.dispatchEvent(new CustomEvent(pieceEvent, { detail: text }));
      at += size;
      if (next) return next.then(take);
    }
    // A failure half way lets the shell drop the rest, which nobody will fetch.
    return ask().then(take).catch(function (err) {
      dropPieces();
      channel.postMessage({ drop: ticket }).catch(function () {});
      throw err;
    });
  }
  doc.addEventListener("talvo-ipc-call-" + events, function (e) {
    const d = e.detail;
    if (typeof d === "string") {
      const a = d.indexOf(":"), b = d.indexOf(":", a + 1), c = d.indexOf(":", b + 1);
      const callback = +d.slice(0, a), error = +d.slice(a + 1, b), length = +d.slice(b + 1, c);
      if (a < 0 || b < 0 || c < 0 || !(length >= 0)) return;
      const cmd = d.substr(c + 1, length), json = d.slice(c + 1 + length);
      channel.postMessage([cmd, json]).then(function (reply) {
        const kind = reply.charAt(0), rest = reply.slice(1);
        if (kind === "b") {
          const colon = rest.indexOf(":");
          return fetchBytes(callback, error, rest.slice(0, colon), +rest.slice(colon + 1));
        }
        send((kind === "j" ? callback : error) + ":" + rest);
      }).catch(function (err) { fail(error, err); });
      return;
    }
    if (!d || typeof d.cmd !== "string") return;
    // The caller's headers, except the two that only this bridge sets:
    // header names are case-insensitive, so the comparison is too.
    const headers = new Headers();
    const extra = d.headers || {};
    try {
      for (const name of Object.keys(extra)) {
        const lower = name.toLowerCase();
        if (lower !== "content-type" && lower !== "talvo-invoke-key") headers.append(name, String(extra[name]));
      }
    } catch (err) { return fail(d.error, err); }
    headers.set("Content-Type", "application/octet-stream");
    post(endpoint + encodeURIComponent(d.cmd), d.bytes, headers)
      .then(function (r) { return fromResponse(d.callback, d.error, r); })
      .catch(function (err) { fail(d.error, err); });
  });
})();)JS";
}

std::string bridge_script(const std::string& invoke_key, const std::string& events, const std::string& origin) {
    return base::fill_script(bridge_template(), {{"__TEMPLATE_invoke_key__", invoke_key},
                                                 {"__TEMPLATE_endpoint__", origin + std::string(ipc_path)},
                                                 {"__TEMPLATE_events__", events}});
}

std::string default_ipc_script() {
    return base::fill_script(ipc_protocol_template(), {{"__TEMPLATE_os_name__", os_name}});
}

}  // namespace webhost
