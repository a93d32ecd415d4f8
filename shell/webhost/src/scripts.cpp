// The page-side half of the IPC channel.
#include <string_view>

#include "base/text.hpp"
#include "internal.hpp"
#include "webhost/webhost.hpp"

namespace webhost {

// Runs first in every frame: the internal IPC object with its callback table
// and `invoke`. It never sends anything itself; sending is `postMessage`,
// which only the protocol script defines (in the top frame only).
std::string_view core_script() {
    return R"JS((function () {
  if (Object.prototype.hasOwnProperty.call(window, "__TALVO_IPC__")) return;
  const callbacks = new Map();
  function transformCallback(fn, once) {
    let id;
    do { id = window.crypto.getRandomValues(new Uint32Array(1))[0]; } while (id === 0 || callbacks.has(id));
    callbacks.set(id, { fn: fn, once: !!once });
    return id;
  }
  function unregisterCallback(id) { callbacks.delete(id); }
  function runCallback(id, data) {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    entry.fn(data);
  }
  function invoke(cmd, args, options) {
    return new Promise(function (resolve, reject) {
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
  const ipc = { invoke: invoke, transformCallback: transformCallback, unregisterCallback: unregisterCallback, runCallback: runCallback };
  Object.defineProperty(window, "__TALVO_IPC__", { value: ipc });
  Object.defineProperty(window, "__TALVO_DESKTOP__", { value: true });
})();
)JS";
}

// The protocol script: posts each call to the IPC endpoint with the invoke
// key and runs the answer's callback. `fetch` is taken at document start, so
// later page scripts cannot see the key by replacing it.
std::string_view ipc_protocol_template() {
    return R"JS((function () {
  const osName = __TEMPLATE_os_name__;
  const invokeKey = __TEMPLATE_invoke_key__;
  // Turns a call's payload into a request body: bytes go as they are,
  // anything else as JSON.
  function processIpcMessage(payload) {
    if (payload instanceof ArrayBuffer) return { contentType: "application/octet-stream", body: payload };
    if (ArrayBuffer.isView(payload)) return { contentType: "application/octet-stream", body: new Uint8Array(payload.buffer, payload.byteOffset, payload.byteLength) };
    return { contentType: "application/json", body: JSON.stringify(payload === undefined || payload === null ? {} : payload) };
  }
  const endpoint = "talvo://localhost/__talvo_ipc/";
  const send = window.fetch.bind(window);
  const ipc = window.__TALVO_IPC__;
  Object.defineProperty(ipc, "metadata", { value: Object.freeze({ os: osName }) });
  Object.defineProperty(ipc, "postMessage", { value: function (message) {
    const encoded = processIpcMessage(message.payload);
    // No prototype: a setter planted on Object.prototype never sees the key.
    const headers = Object.create(null);
    const extra = message.options && message.options.headers;
    if (extra) for (const name of Object.keys(extra)) headers[name] = String(extra[name]);
    headers["Content-Type"] = encoded.contentType;
    headers["Talvo-Invoke-Key"] = invokeKey;
    send(endpoint + encodeURIComponent(message.cmd), { method: "POST", body: encoded.body, headers: headers, cache: "no-store" })
      .then(function (response) {
        const type = response.headers.get("Content-Type") || "";
        const body = type.indexOf("application/json") === 0 ? response.json() : response.arrayBuffer();
        return body.then(function (value) { ipc.runCallback(response.ok ? message.callback : message.error, value); });
      })
      .catch(function (e) { ipc.runCallback(message.error, String((e && e.message) || e)); });
  } });
})();)JS";
}

std::string default_ipc_script(const std::string& invoke_key) {
    return base::fill_script(ipc_protocol_template(),
                             {{"__TEMPLATE_os_name__", os_name}, {"__TEMPLATE_invoke_key__", invoke_key}});
}

}  // namespace webhost
