// Checks what the end-to-end run left behind; exits non-zero on any mismatch.
import { existsSync, readFileSync, readdirSync, realpathSync } from "node:fs";
import { deepStrictEqual, equal, ok } from "node:assert/strict";

const work = process.argv[2];
const read = (p) => readFileSync(`${work}/${p}`, "utf8");
const failures = [];
function check(name, fn) {
  try {
    fn();
  } catch (e) {
    failures.push(`${name}: ${e.message}`);
  }
}

const stderr = existsSync(`${work}/stderr`) ? read("stderr") : "";
const lines = stderr.split("\n");
check("exit status", () => equal(read("status").trim(), "0"));
check("one signal line", () => equal(lines.filter((l) => l.startsWith("talvo: signal")).join("|"), "talvo: signal 15, exiting"));
check("native save dialog", () => ok(/"Export STEP"/.test(read("windows")), read("windows")));
check("window main", () => ok(/"Talvo": \([^)]*\)\s+1400x900\+/.test(read("windows")), read("windows")));

check("closing the window exits with status 0", () => equal(read("close-status").trim(), "0"));
check("closing the window prints nothing of signals", () => equal(read("close-stderr").includes("talvo: signal"), false));
check("closed run served the page", () => ok(JSON.parse(read("home/selftest-close/sandbox.json")).topProbe));

let r = {};
check("page report", () => { r = JSON.parse(read("home/selftest/sandbox.json")); });
check("no fatal", () => equal(r.fatal, undefined));
check("desktop flag", () => equal(r.desktop, true));
check("os", () => equal(r.os, "linux"));
check("json command", () => equal(JSON.stringify(r.update), JSON.stringify({ ok: {
  configured: false, current: "0.2.6", available: null,
  message: "Automatic updates are not configured in this build. Install new versions from the AppImage or deb package." } })));
check("unknown name", () => deepStrictEqual(r.unknown, { err: "Command open_ulr not found" }));
check("the whole name counts", () => deepStrictEqual([r.unknownWithQuery, r.unknownWithHash],
  [{ err: "Command update_check?x not found" }, { err: "Command update_check#x not found" }]));
check("bad argument", () => deepStrictEqual(r.badArg, {
  err: "invalid args `unsaved` for command `set_unsaved`: command set_unsaved missing required key unsaved" }));
check("raw body", () => deepStrictEqual(r.rawBody, { err: "write_document: no path header" }));
check("raw body for JSON arguments", () => deepStrictEqual(r.rawArgs, {
  err: "invalid args `html` for command `report_pdf`: command report_pdf expected a value for key html but the IPC call used a bytes payload" }));
check("bad link", () => deepStrictEqual(r.badLink, { err: "not an http(s) link: https://example.com/a b" }));
check("report_pdf", () => deepStrictEqual(r.reportPdf, { err: "PDF export through the shell is only needed in the macOS app" }));
check("blocking-pool command", () => ok(String(r.backendPort.err).startsWith("the bundled backend (sidecar) is missing from this installation ("), JSON.stringify(r.backendPort)));
check("dialog options", () => deepStrictEqual(r.dialogBad, { err: "dialog filters must be a list" }));
check("plug-in command not granted", () => deepStrictEqual(r.notGranted, { err: "fs.remove not allowed" }));
check("fs write", () => deepStrictEqual(r.fsWrite, { ok: null }));
check("fs read gives raw bytes", () => deepStrictEqual(r.fsRead, [0, 1, 2, 253, 254, 255]));
check("fs outside the scope", () => deepStrictEqual(r.fsOutside, { err: "forbidden path: /tmp/talvo-e2e-outside.bin" }));
check("fs outside not written", () => ok(!existsSync("/tmp/talvo-e2e-outside.bin")));
check("fs .. leaves the scope", () => ok(r.fsDotDot.err && r.fsDotDot.err.startsWith("forbidden path: "), JSON.stringify(r.fsDotDot)));
check("events", () => deepStrictEqual(r.events, [{ n: 1 }]));
check("bad event name", () => deepStrictEqual(r.badEvent, { err: "invalid event name" }));
check("concurrent calls", () => equal(r.concurrent, 50));
for (const name of ["sandboxedFrame", "sameOriginFrame"]) {
  const f = r[name] || {};
  check(`${name} invoke`, () => equal(f.invoke, "rejected: Talvo: no IPC from a frame"));
  check(`${name} cannot replace the guard`, () => equal(f.replace, "threw: TypeError"));
  for (const key of ["noKey", "forgedKey"])
    check(`${name} ${key}`, () => ok(f[key] === 403 || String(f[key]).startsWith("blocked"), JSON.stringify(f[key])));
}
check("no new windows", () => equal(r.popup, "null"));
check("no navigation to another origin", () => equal(r.stayed, true));
check("top frame probe", () => deepStrictEqual(r.topProbe, { ok: null }));
check("only the top frame reached the shell", () => equal(read("home/selftest/ipc-reached.txt"), "top\n"));
check("probe lines", () => deepStrictEqual(lines.filter((l) => l.includes("IPC reached")), ["talvo: self-test: IPC reached from top"]));
check("page script ran", () => ok(typeof r.firstScript === "number"));

// Documents: the launch's document, a second launch, the close guard.
const docs = realpathSync(`${work}/docs`);
const [a, b] = [`${docs}/a.talvo`, `${docs}/b.talvo`];
let d = {};
check("documents report", () => { d = JSON.parse(read("home/selftest-docs/sandbox.json")); });
check("no recovery records at first", () => deepStrictEqual(d.recovery, { ok: [] }));
check("the launch's document", () => deepStrictEqual(d.opened, { ok: [a] }));
check("no reopen list when the launch brought documents", () => deepStrictEqual(d.last, { ok: null }));
check("read_opened_file of the document", () => equal(d.readA, "alpha"));
check("read_opened_file of a path never handed over", () =>
  deepStrictEqual(d.notHanded, { err: `${b} was not opened through the app` }));
check("write_document", () => deepStrictEqual(d.write, { ok: null }));
check("written document", () => equal(readFileSync(`${docs}/saved ü.talvo`, "utf8"), "saved bytes"));
check("second launch exits with status 0", () => equal(read("second-status").trim(), "0"));
check("second launch opens no window of its own", () => equal(read("second-output"), ""));
check("open-files from the second launch", () => deepStrictEqual(d.openFiles, [[b]]));
check("handed-over document readable", () => equal(d.readB, "beta"));
check("state commands", () => deepStrictEqual([d.setOpen, d.recoverySet, d.unsaved], [{ ok: null }, { ok: null }, { ok: null }]));
check("close-requested with null", () => deepStrictEqual(d.closeRequested, { payload: null }));
check("the window stayed after the refused close", () => equal(d.aliveAfterClose, true));
check("confirm_close exits with status 0", () => equal(read("docs-status").trim(), "0"));

const config = `${work}/home/.config/io.kelda.talvo/last-file.json`;
check("last-file.json", () => equal(readFileSync(config, "utf8"),
  `{\n  "path": null,\n  "reopen_last": true,\n  "open_files": [\n    "${a}",\n    "${b}"\n  ],\n  "active": "${b}"\n}`));
const record = { doc_id: "d1", file_path: a, title: "Alpha", since: 42 };
let o = {};
check("reopen report", () => { o = JSON.parse(read("home/selftest-reopen/sandbox.json")); });
check("recovery records of the previous run", () => deepStrictEqual(o.recovery, { ok: [record] }));
check("no launch documents", () => deepStrictEqual(o.opened, { ok: [] }));
check("reopen list from last-file.json", () => deepStrictEqual(o.last, { ok: { paths: [a, b], active: b } }));
check("reopen list only once", () => deepStrictEqual(o.lastAgain, { ok: null }));
check("reopen_last", () => deepStrictEqual(o.reopenLast, { ok: true }));
check("reopened document readable", () => equal(o.readA, "alpha"));
check("reopen run exits with status 0", () => equal(read("reopen-status").trim(), "0"));
check("recovery.json after the take", () => deepStrictEqual(
  JSON.parse(readFileSync(`${work}/home/.local/share/io.kelda.talvo/recovery.json`, "utf8")), { pending: [record], current: [] }));

// Byte answers: nothing forged reached a callback, nothing of a call was heard
// on the old event names, and every large read was whole, after the reload too.
let y = {};
check("byte answers report", () => { y = JSON.parse(read("home/selftest-bytes/sandbox.json")); });
check("forged pieces and answers reach no callback", () => deepStrictEqual(y.forgedReached, []));
check("nothing of a call is heard on the old event names", () => deepStrictEqual(y.heard, []));
check("a read of two pieces is whole", () => deepStrictEqual([y.write, y.sixWhole], [{ ok: null }, true]));
check("five 100 MiB reads at once are each whole", () => deepStrictEqual(y.atOnce, [null, null, null, null, null]));
check("the first read before the reload is whole", () => equal(y.firstBeforeReload, null));
check("after a reload in the middle of six reads, the new page's reads are whole", () =>
  deepStrictEqual(y.afterReload, [null, null]));
check("the byte answers run ends on the page's own exit", () => equal(read("bytes-status").trim(), "0"));

// The attacks: each failed to do harm, and the shell went on answering.
const atk = r.attacks || {};
const home = `${work}/home`;
const attack = (name, fn) => check(`attack: ${name}`, fn);
const depthError = { err: "the call's arguments nest deeper than 256 levels" };
attack("100,000 levels of nesting are refused", () => deepStrictEqual(atk.deepRaw, depthError));
attack("300 levels through invoke are refused", () => deepStrictEqual(atk.deepInvoke, depthError));
attack("200 levels are served", () => deepStrictEqual(atk.shallowInvoke, { ok: null }));
attack("the page's content type does not make bytes JSON", () => deepStrictEqual(atk.contentType, { err: "plugin:emit expects JSON arguments" }));
attack("a FIFO is refused without blocking", () => deepStrictEqual(atk.fifo, { err: `${home}/fifo: not a regular file` }));
attack("64 FIFO reads at once are all refused", () => equal(atk.fifos, 64));
if (atk.zero && !String(atk.zero.err).endsWith("No such file or directory"))
  attack("a device node is refused", () => deepStrictEqual(atk.zero, { err: `${home}/zero: not a regular file` }));
attack("a file over the limit is refused", () => deepStrictEqual(atk.big, { err: `${home}/big.bin: the file is larger than the read limit of 256 MiB` }));
attack("a folder is refused", () => deepStrictEqual(atk.folder, { err: `${home}: not a regular file` }));
attack("the blocking pool still answers as before", () => deepStrictEqual(atk.stillAnswers, r.backendPort));
attack("one refusal outside the scope", () => deepStrictEqual(atk.outside, ["/etc/hostname", "/no/such/file", "/etc/hostname/x"].map((p) => ({ err: `forbidden path: ${p}` }))));
attack("a path ending in / is refused", () => deepStrictEqual(atk.trailingSlash, { err: `${home}/new-folder/: names a folder, not a file` }));
attack("nothing was made for it", () => ok(!existsSync(`${home}/new-folder`)));
attack("a NUL in a path says so", () => deepStrictEqual(atk.nul, { err: "path contains a NUL character" }));
attack("calls go on under planted getters", () => deepStrictEqual([atk.underAttackWrite, atk.underAttackJson && !!atk.underAttackJson.ok], [{ ok: null }, true]));
attack("the getters saw no key", () => deepStrictEqual(atk.keysSeen, []));
attack("the page cannot see the channel", () => equal(atk.channelVisible, "undefined"));
attack("a worker's replay is refused", () => deepStrictEqual(atk.workerReplay, [403]));
attack("a frame's replay is refused", () => deepStrictEqual(atk.frameReplay, [403]));
attack("open_url started the browser", () => deepStrictEqual(atk.openUrl, { ok: null }));
attack("the browser inherited only the standard streams", () => equal(read("xdg-open-fds").trim(), "0 1 2"));
check("thirty dialogs at once: one opens, the others are refused", () => equal(r.dialogsRefused, 29));
check("the write under way at the signal was finished", () => {
  ok(existsSync(`${work}/write-under-way`), "the harness never saw the write under way");
  const written = readFileSync(`${home}/big-write.bin`);
  equal(written.length, 32 << 20);
  equal(written[written.length - 1], 9);
});
check("no temporary file is left behind", () => deepStrictEqual(readdirSync(home).filter((n) => n.endsWith(".part")), []));

if (failures.length) {
  console.error(failures.join("\n"));
  console.error("--- stderr of talvo ---\n" + stderr);
  for (const f of ["docs-stderr", "second-output", "reopen-stderr", "bytes-stderr"])
    if (existsSync(`${work}/${f}`)) console.error(`--- ${f} ---\n` + read(f));
  process.exit(1);
}
