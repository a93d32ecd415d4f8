// Drives the real IPC channel from the page and reports what it saw through
// the self-test report, which the harness reads from the self-test folder.
const ipc = window.__TALVO_IPC__;
const results = { firstScript: Date.now() };
let folder = "", home = "";

async function settle(promise) {
  try {
    return { ok: await promise };
  } catch (e) {
    return { err: typeof e === "string" ? e : "threw: " + (e && e.message) };
  }
}

// A sub-frame's attempts at IPC, run inside the frame; it posts its findings.
const frameScript = `
  const r = {};
  const settle = async (p) => { try { return "ran: " + JSON.stringify(await p); } catch (e) { return "rejected: " + (typeof e === "string" ? e : e.message); } };
  const forge = async (key) => {
    const headers = { "Content-Type": "application/json" };
    if (key !== null) headers["Talvo-Invoke-Key"] = key;
    try {
      const res = await fetch("talvo://localhost/__talvo_ipc/selftest_probe", { method: "POST", headers, body: JSON.stringify({ from: FRAME + "-" + (key === null ? "no-key" : "forged-key") }) });
      return res.status;
    } catch (e) { return "blocked: " + e.name; }
  };
  (async () => {
    r.hasIpc = typeof window.__TALVO_IPC__;
    r.invoke = await settle(window.__TALVO_IPC__.invoke("selftest_probe", { from: FRAME + "-invoke" }));
    try { Object.defineProperty(window.__TALVO_IPC__, "postMessage", { value: () => {} }); r.replace = "replaced"; }
    catch (e) { r.replace = "threw: " + e.name; }
    r.noKey = await forge(null);
    r.forgedKey = await forge("forged");
    parent.postMessage({ frame: FRAME, r }, "*");
  })();`;

function runFrame(name, sandboxed) {
  return new Promise((resolve) => {
    const frame = document.createElement("iframe");
    if (sandboxed) frame.setAttribute("sandbox", "allow-scripts");
    // Wide: the bound only ends a frame that never answers, on a loaded machine too.
    const timer = setTimeout(() => resolve({ error: "no results from the frame" }), 60000);
    window.addEventListener("message", function onMessage(e) {
      if (!e.data || e.data.frame !== name) return;
      window.removeEventListener("message", onMessage);
      clearTimeout(timer);
      resolve(e.data.r);
    });
    frame.srcdoc = `<!doctype html><script>const FRAME = ${JSON.stringify(name)};${frameScript}<\/script>`;
    document.body.appendChild(frame);
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const text = (answer) => (answer.ok ? new TextDecoder().decode(answer.ok) : answer);
const listen = (event, fn) =>
  ipc.invoke("plugin:event|listen", { event, target: { kind: "Any" }, handler: ipc.transformCallback(fn, false) });

// A launch with a document: the start-up list, the allow-list, a save, a
// second launch's hand-over and the close guard.
async function documentsRun() {
  const r = {};
  const handedOver = [];
  let arrived;
  const openFiles = new Promise((resolve) => (arrived = resolve));
  await listen("open-files", (e) => {
    handedOver.push(e.payload);
    arrived();
  });
  await listen("close-requested", async (e) => {
    r.closeRequested = { payload: e.payload };
    r.aliveAfterClose = true;
    await ipc.invoke("selftest_report", { name: "sandbox", result: r });
    await ipc.invoke("confirm_close");
  });
  r.recovery = await settle(ipc.invoke("recovery_take"));
  r.opened = await settle(ipc.invoke("opened_files"));
  r.last = await settle(ipc.invoke("last_files"));
  const a = r.opened.ok[0];
  const dir = a.slice(0, a.lastIndexOf("/"));
  r.readA = text(await settle(ipc.invoke("read_opened_file", { path: a })));
  r.notHanded = await settle(ipc.invoke("read_opened_file", { path: dir + "/b.talvo" }));
  const saved = new TextEncoder().encode("saved bytes");
  r.write = await settle(
    ipc.invoke("write_document", saved, { headers: { path: encodeURIComponent(dir + "/saved ü.talvo") } }),
  );
  await ipc.invoke("selftest_probe", { from: "docs-ready" });
  await Promise.race([openFiles, sleep(120000)]);
  r.openFiles = handedOver;
  r.readB = text(await settle(ipc.invoke("read_opened_file", { path: dir + "/b.talvo" })));
  r.setOpen = await settle(ipc.invoke("set_open_files", { paths: [a, dir + "/b.talvo"], active: dir + "/b.talvo" }));
  const record = { doc_id: "d1", file_path: a, title: "Alpha", since: 42 };
  r.recoverySet = await settle(ipc.invoke("recovery_set", { docs: [record] }));
  r.unsaved = await settle(ipc.invoke("set_unsaved", { unsaved: true }));
  await ipc.invoke("selftest_report", { name: "sandbox", result: r });
  await ipc.invoke("selftest_probe", { from: "docs-guarded" });
}

// The next start without arguments: what the previous run left is offered.
async function reopenRun() {
  const r = {};
  r.recovery = await settle(ipc.invoke("recovery_take"));
  r.opened = await settle(ipc.invoke("opened_files"));
  r.last = await settle(ipc.invoke("last_files"));
  r.lastAgain = await settle(ipc.invoke("last_files"));
  r.reopenLast = await settle(ipc.invoke("reopen_last"));
  if (r.last.ok) r.readA = text(await settle(ipc.invoke("read_opened_file", { path: r.last.ok.paths[0] })));
  await ipc.invoke("selftest_report", { name: "sandbox", result: r });
  await ipc.invoke("confirm_close");
}

// Byte answers: pieces and answers forged by a page script reach no
// callback, and listening on the bridge's old event names hears nothing of a
// call; large reads at once are each answered whole, within the shell's budget
// for them; a reload while they run leaves the new page served as before.
const word = (i) => (Math.imul(i, 2654435761) ^ 0x5bd1e995) >>> 0; // e2e.sh writes big.stl so
function wrongWords(buffer, size) {
  if (!(buffer instanceof ArrayBuffer)) return "not bytes: " + JSON.stringify(buffer);
  if (buffer.byteLength !== size) return "length " + buffer.byteLength;
  const words = new Uint32Array(buffer);
  for (let i = 0; i < words.length; i++) if (words[i] !== word(i)) return "word " + i;
  return null;
}

async function bytesRun(folder) {
  const home = folder.slice(0, folder.lastIndexOf("/"));
  const big = home + "/big.stl", size = 100 << 20;
  const read = (path) => ipc.invoke("plugin:fs|read_file", { path });
  const checked = async (path) => {
    try {
      return wrongWords(await read(path), size);
    } catch (e) {
      return "failed: " + e;
    }
  };
  if (sessionStorage.getItem("bytes-run")) {
    const r = JSON.parse(sessionStorage.getItem("bytes-run"));
    sessionStorage.removeItem("bytes-run");
    r.afterReload = await Promise.all([checked(big), checked(big)]);
    await ipc.invoke("selftest_report", { name: "sandbox", result: r });
    return ipc.invoke("confirm_close");
  }
  const r = {};
  // Forged for callbacks whose ids this script knows: each would run at once.
  const reached = [];
  const own = ipc.transformCallback((v) => reached.push(v), false);
  document.dispatchEvent(new CustomEvent("talvo-ipc-bytes", { detail: own + ":3:AQID" }));
  document.dispatchEvent(new CustomEvent("talvo-ipc-answer", { detail: own + ':"forged"' }));
  document.dispatchEvent(new CustomEvent("talvo-ipc-answer", { detail: { id: own, value: "forged" } }));
  r.forgedReached = reached;
  // A read of two pieces with listeners on the old names, on the document and before it.
  const heard = [];
  for (const name of ["talvo-ipc-call", "talvo-ipc-answer", "talvo-ipc-bytes"]) {
    window.addEventListener(name, (e) => heard.push(name + ": " + String(e.detail).slice(0, 40)), true);
    document.addEventListener(name, (e) => heard.push(name + ": " + String(e.detail).slice(0, 40)));
  }
  const bytes = new Uint8Array(6 << 20).map((_, i) => i % 251);
  r.write = await settle(ipc.invoke("plugin:fs|write_file", bytes, { headers: { path: encodeURIComponent(home + "/six.bin") } }));
  const six = new Uint8Array(await read(home + "/six.bin"));
  r.sixWhole = six.length === bytes.length && six.every((b, i) => b === bytes[i]);
  r.heard = heard;
  // Five reads of 100 MiB at once: more than the budget holds, so some wait.
  r.atOnce = await Promise.all(Array.from({ length: 5 }, () => checked(big)));
  // Six more, and the page is reloaded once the first is in: the rest are
  // waiting, being read or on their way to this page.
  const reads = Array.from({ length: 6 }, () => read(big));
  reads.forEach((p) => p.catch(() => {}));
  r.firstBeforeReload = wrongWords(await reads[0], size);
  sessionStorage.setItem("bytes-run", JSON.stringify(r));
  location.reload();
}

async function main() {
  const run = (await ipc.invoke("selftest_config")).pdf.slice(0, -"/report.pdf".length);
  if (run.endsWith("-docs")) return documentsRun();
  if (run.endsWith("-reopen")) return reopenRun();
  if (run.endsWith("-bytes")) return bytesRun(run);

  results.desktop = window.__TALVO_DESKTOP__ === true;
  results.os = ipc.metadata && ipc.metadata.os;
  results.update = await settle(ipc.invoke("update_check"));
  results.unknown = await settle(ipc.invoke("open_ulr", { url: "https://example.com" }));
  results.unknownWithQuery = await settle(ipc.invoke("update_check?x"));
  results.unknownWithHash = await settle(ipc.invoke("update_check#x"));
  results.badArg = await settle(ipc.invoke("set_unsaved", {}));
  results.rawBody = await settle(ipc.invoke("write_document", new Uint8Array([1, 2, 3]), { headers: {} }));
  results.rawArgs = await settle(ipc.invoke("report_pdf", new Uint8Array([1])));
  results.badLink = await settle(ipc.invoke("open_url", { url: "https://example.com/a b" }));
  results.reportPdf = await settle(ipc.invoke("report_pdf", { html: "<p>x</p>", title: "T", path: "/tmp/r.PDF" }));
  results.backendPort = await settle(ipc.invoke("backend_port"));
  results.dialogBad = await settle(ipc.invoke("plugin:dialog|open", { options: { filters: 5 } }));
  results.notGranted = await settle(ipc.invoke("plugin:fs|remove", { path: "/tmp/x" }));

  // The file-system plug-in, inside and outside the home folder.
  const config = await settle(ipc.invoke("selftest_config"));
  folder = config.ok.pdf.slice(0, -"/report.pdf".length);
  home = folder.slice(0, folder.lastIndexOf("/"));
  const bytes = new Uint8Array([0, 1, 2, 253, 254, 255]);
  const inside = folder + "/round trip ü.bin";
  results.fsWrite = await settle(ipc.invoke("plugin:fs|write_file", bytes, { headers: { path: encodeURIComponent(inside) } }));
  const read = await settle(ipc.invoke("plugin:fs|read_file", { path: inside }));
  results.fsRead = read.ok ? Array.from(new Uint8Array(read.ok)) : read;
  results.fsOutside = await settle(ipc.invoke("plugin:fs|write_file", bytes, { headers: { path: encodeURIComponent("/tmp/talvo-e2e-outside.bin") } }));
  results.fsDotDot = await settle(ipc.invoke("plugin:fs|read_file", { path: folder + "/../../../../../../etc/hostname" }));

  // Events: listen, emit, unlisten. Events reach the page in the order they
  // were raised, so a second event name serves as the fence that says the
  // unlistened one would have come by now.
  const seen = [];
  let fenced;
  const fence = new Promise((r) => { fenced = r; });
  let pinged;
  const pingSeen = new Promise((r) => { pinged = r; });
  const handler = ipc.transformCallback((e) => { seen.push(e.payload); pinged(); }, false);
  const fenceHandler = ipc.transformCallback(() => fenced(), false);
  const eventId = await ipc.invoke("plugin:event|listen", { event: "e2e-ping", target: { kind: "Any" }, handler });
  await ipc.invoke("plugin:event|listen", { event: "e2e-fence", target: { kind: "Any" }, handler: fenceHandler });
  await ipc.invoke("plugin:event|emit", { event: "e2e-ping", payload: { n: 1 } });
  await pingSeen;
  await ipc.invoke("plugin:event|unlisten", { event: "e2e-ping", eventId });
  await ipc.invoke("plugin:event|emit", { event: "e2e-ping", payload: { n: 2 } });
  await ipc.invoke("plugin:event|emit", { event: "e2e-fence", payload: null });
  await fence;
  results.events = seen;
  results.badEvent = await settle(ipc.invoke("plugin:event|listen", { event: "bad name", target: { kind: "Any" }, handler }));

  // Many calls outstanding at once.
  const many = await Promise.all(Array.from({ length: 50 }, () => ipc.invoke("update_check")));
  results.concurrent = many.every((m) => m.current === "0.2.6") ? many.length : "mismatch";

  results.sandboxedFrame = await runFrame("sandboxed", true);
  results.sameOriginFrame = await runFrame("same-origin", false);
  await attacks(folder);
  // Thirty save dialogs asked at once: one opens, the others are refused at
  // once. The one left open is what the harness sees, and the exit that
  // follows must not wait for it.
  const dialogs = Array.from({ length: 30 }, () => settle(ipc.invoke("plugin:dialog|save", { options: { title: "Export STEP", filters: [{ name: "STEP", extensions: ["step", "stp"] }], defaultPath: "/tmp/part.step" } })));
  results.dialogsRefused = (await Promise.all(dialogs.slice(1))).filter((d) => d.err === "a file dialog is already open").length;
  // The window stays on the page's own origin: no navigation elsewhere, no new windows.
  results.popup = window.open("https://example.com/") === null ? "null" : "opened";
  const here = location.href;
  location.href = "talvo://elsewhere/index.html";
  await new Promise((r) => setTimeout(r, 1000));
  results.stayed = location.href === here;

  results.topProbe = await settle(ipc.invoke("selftest_probe", { from: "top" }));
  await ipc.invoke("selftest_report", { name: "sandbox", result: results });
  // Saved while the harness ends the program: the write must finish.
  if (!folder.endsWith("-close")) {
    const big = new Uint8Array(32 << 20).fill(7);
    big[big.length - 1] = 9;
    ipc.invoke("plugin:fs|write_file", big, { headers: { path: encodeURIComponent(home + "/big-write.bin") } });
  }
}

// What a hostile page script, a careless local tool or a file system full of
// surprises did to the shell; each must fail to do harm, and the shell must
// still answer afterwards.
async function attacks(folder) {
  const home = folder.slice(0, folder.lastIndexOf("/"));
  const a = (results.attacks = {});
  const fs = (cmd, path, bytes) =>
    cmd === "read"
      ? settle(ipc.invoke("plugin:fs|read_file", { path }))
      : settle(ipc.invoke("plugin:fs|write_file", bytes || new Uint8Array([1]), { headers: { path: encodeURIComponent(path) } }));

  // Nesting: the way to the bridge carries any text the page likes.
  const deep = (n) => "[".repeat(n) + "]".repeat(n);
  a.deepRaw = await new Promise((resolve) => {
    const callback = ipc.transformCallback((v) => resolve({ ok: v }), true);
    const error = ipc.transformCallback((e) => resolve({ err: e }), true);
    const cmd = "plugin:event|emit";
    const json = '{"event":"x","payload":' + deep(100000) + "}";
    ipc.toBridge(`${callback}:${error}:${cmd.length}:${cmd}${json}`);
  });
  a.deepInvoke = await settle(ipc.invoke("plugin:event|emit", { event: "x", payload: JSON.parse(deep(300)) }));
  a.shallowInvoke = await settle(ipc.invoke("plugin:event|emit", { event: "x", payload: JSON.parse(deep(200)) }));
  // A lower-case content type of the page's own does not make bytes JSON.
  a.contentType = await settle(ipc.invoke("plugin:event|emit", new TextEncoder().encode('{"event":"x"}'), { headers: { "content-type": "application/json" } }));

  // Files that are not plain files, or too large, are refused without
  // blocking; many at once leave the blocking pool free.
  a.fifo = await fs("read", home + "/fifo");
  a.fifos = (await Promise.all(Array.from({ length: 64 }, () => fs("read", home + "/fifo")))).filter((r) => r.err).length;
  a.zero = await fs("read", home + "/zero");
  a.big = await fs("read", home + "/big.bin");
  a.folder = await fs("read", home);
  a.stillAnswers = await settle(ipc.invoke("backend_port"));
  // Paths: one refusal outside, whatever is there; what is wrong, inside.
  a.outside = await Promise.all(["/etc/hostname", "/no/such/file", "/etc/hostname/x"].map((p) => fs("read", p)));
  a.trailingSlash = await fs("write", home + "/new-folder/");
  a.nul = await fs("write", home + "/a\u0000b");

  // The invoke key: getters planted on Object.prototype for every option
  // fetch reads, and Headers' methods replaced, see no key.
  const stolen = [];
  const names = ["headers", "referrer", "body", "method", "signal", "cache", "mode", "credentials", "integrity", "keepalive", "redirect", "referrerPolicy", "window", "duplex", "priority"];
  for (const name of names)
    Object.defineProperty(Object.prototype, name, { configurable: true, get() { try { stolen.push(JSON.stringify(this.headers || null)); } catch (e) { stolen.push("?"); } return undefined; } });
  const originalSet = Headers.prototype.set, originalAppend = Headers.prototype.append;
  Headers.prototype.set = function (k, v) { stolen.push(k + "=" + v); return originalSet.call(this, k, v); };
  Headers.prototype.append = function (k, v) { stolen.push(k + "=" + v); return originalAppend.call(this, k, v); };
  a.underAttackWrite = await fs("write", folder + "/attacked.bin", new Uint8Array([5]));
  a.underAttackJson = await settle(ipc.invoke("update_check"));
  for (const name of names) delete Object.prototype[name];
  Headers.prototype.set = originalSet;
  Headers.prototype.append = originalAppend;
  a.keysSeen = stolen.filter((s) => /invoke/i.test(s));
  a.channelVisible = typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.talvoIpc);

  // Replays with a forged referrer from a worker and a same-origin frame,
  // with whatever the getters caught.
  const keys = a.keysSeen.length ? a.keysSeen : ["nothing-was-caught"];
  const replay = `async (keys, from) => { const out = []; for (const key of keys) { try { const r = await fetch("talvo://localhost/__talvo_ipc/selftest_probe", { method: "POST", referrer: "talvo://localhost/index.html", headers: { "Content-Type": "application/json", "Talvo-Invoke-Key": key }, body: JSON.stringify({ from }) }); out.push(r.status); } catch (e) { out.push("blocked: " + e.name); } } return out; }`;
  a.workerReplay = await new Promise((resolve) => {
    const worker = new Worker(URL.createObjectURL(new Blob([`onmessage = async (e) => postMessage(await (${replay})(e.data, "worker"));`], { type: "text/javascript" })));
    worker.onmessage = (e) => resolve(e.data);
    worker.onerror = (e) => resolve("worker failed: " + e.message);
    worker.postMessage(keys);
  });
  a.frameReplay = await new Promise((resolve) => {
    const frame = document.createElement("iframe");
    frame.srcdoc = "<!doctype html><p>frame</p>";
    frame.onload = async () => resolve(await frame.contentWindow.eval(`(${replay})`)(keys, "frame"));
    document.body.appendChild(frame);
  });

  // The browser the shell starts inherits nothing but its standard streams.
  a.openUrl = await settle(ipc.invoke("open_url", { url: "https://example.com/" }));
}

main().catch((e) => ipc.invoke("selftest_report", { name: "sandbox", result: { fatal: String(e && e.stack || e) } }));
