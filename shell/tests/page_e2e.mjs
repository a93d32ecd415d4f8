// talvo end to end with the real page and the development backend: documents
// from the command line and from a second launch, Save through
// `write_document`, the page's self-test, the close question over unsaved work,
// the recovery offer after talvo was killed, auto-save, the web view's own
// context menus, a report's web links, the tab strip's scroll bar with many
// documents open, a long note's numbered list and its "Show more", a page held
// by a report's endless script, and the sketch on the screen as a side panel
// opens and closes. All runs share one HOME, as one user's sessions do. Runs
// inside with_keyring.sh and xvfb-run (see page_e2e.sh).
//   node page_e2e.mjs <talvo with the test page> <x_close_window> <python> <work folder> <x_input>
// With PAGE_E2E_SHOTS set to a folder, the recovery dialog, the scrolled tab strip, a long note's
// list where a part ends, and the sketch before and after a side panel opens and closes are
// photographed there.
import { spawn, spawnSync } from "node:child_process";
import crypto from "node:crypto";
import { deepEqual, equal, match, ok } from "node:assert/strict";
import fs from "node:fs";
import { createRequire } from "node:module";
import net from "node:net";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { exportDocuments } from "./backend_documents.mjs";
import { alive, until } from "./backend_e2e_run.mjs";

const [bin, closer, python, work, input] = process.argv.slice(2);
const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const WebSocket = createRequire(path.join(top, "backend/dev-server/package.json"))("ws");
// Wide: under a full test run on a loaded machine the window, the web process
// and the backend may take long to come up, the first start in a fresh HOME
// longest (WebKit and Mesa fill their caches); one took over 90 s, and a page
// loaded anew after Stop and Reload did not show its recovery offer within
// 120 s. The page's own waits are given the same bound.
const WAIT_MS = 300000;

const home = path.join(work, "home");
const docs = path.join(home, "docs");
const run = path.join(work, "run");
fs.mkdirSync(docs, { recursive: true });
fs.mkdirSync(run, { mode: 0o700 });
const env = Object.fromEntries(
  Object.entries({
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, ".config"),
    XDG_DATA_HOME: path.join(home, ".local/share"),
    XDG_CACHE_HOME: path.join(home, ".cache"),
    XDG_RUNTIME_DIR: run,
    TALVO_SELFTEST_URL: "http://127.0.0.1:9",
    KELDA_PYTHON: python,
    KELDA_BACKEND_SRC: undefined,
    // No accessibility bridge: its calls on the bus only slow the runs down.
    NO_AT_BRIDGE: "1",
    // The browser talvo starts for a web link notes the link instead.
    PATH: path.join(work, "bin") + ":" + process.env.PATH,
  }).filter(([, v]) => v !== undefined),
);
const openedUrls = path.join(work, "opened-urls");
fs.mkdirSync(path.join(work, "bin"));
fs.writeFileSync(path.join(work, "bin/xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedUrls}'\n`, { mode: 0o755 });
const recoveryFile = path.join(home, ".local/share/io.kelda.talvo/recovery.json");
const lastFile = path.join(home, ".config/io.kelda.talvo/last-file.json");
// Null while the file is missing or still being written.
function readJson(file) {
  try {
    return JSON.parse(fs.readFileSync(file, "utf8"));
  } catch {
    return null;
  }
}

const running = new Set();
process.on("exit", () => {
  for (const child of running) child.kill("SIGKILL");
});

// One start of talvo with its own self-test folder: the driver's log and the
// commands handed to it.
class Talvo {
  constructor(name, args = [], cwd = home) {
    this.name = name;
    this.folder = path.join(home, "selftest-" + name);
    this.report = path.join(work, name + "-launches.jsonl");
    this.stderrPath = path.join(work, name + "-stderr");
    fs.mkdirSync(this.folder);
    const stderr = fs.openSync(this.stderrPath, "w");
    this.child = spawn(bin, args, {
      cwd,
      env: {
        ...env,
        TALVO_SELFTEST: this.folder,
        KELDA_DEV_LAUNCH_REPORT: this.report,
      },
      stdio: ["ignore", "ignore", stderr],
    });
    fs.closeSync(stderr);
    running.add(this.child);
    this.exited = new Promise((resolve) =>
      this.child.on("exit", (code, signal) => {
        running.delete(this.child);
        resolve({ code, signal });
      }),
    );
    this.commands = 0;
    this.startedAt = Date.now();
  }

  log() {
    const file = path.join(this.folder, "ipc-reached.txt");
    if (!fs.existsSync(file)) return [];
    return fs
      .readFileSync(file, "utf8")
      .split("\n")
      .filter((line) => line.startsWith("{"))
      .map((line) => JSON.parse(line));
  }

  toasts() {
    return this.log()
      .filter((e) => e.kind === "toast")
      .map((e) => e.value.text);
  }

  launches() {
    if (!fs.existsSync(this.report)) return [];
    return fs
      .readFileSync(this.report, "utf8")
      .split("\n")
      .filter(Boolean)
      .map((l) => JSON.parse(l));
  }

  describe() {
    const stderr = fs.existsSync(this.stderrPath) ? fs.readFileSync(this.stderrPath, "utf8") : "";
    const log = this.log().map((e) => JSON.stringify(e));
    const since = `${Date.now() - this.startedAt} ms after the start`;
    return `--- ${this.name} (${since}): page log\n${log.join("\n")}\n--- stderr\n${stderr}`;
  }

  until(what, fn, ms = WAIT_MS) {
    return until(
      `${this.name}: ${what}`,
      () => this.gone() ?? fn(),
      ms,
      () => this.describe(),
    );
  }

  stderr() {
    return fs.existsSync(this.stderrPath) ? fs.readFileSync(this.stderrPath, "utf8") : "";
  }

  // What the web view's own context menus showed, one entry per menu ("none": no menu).
  menus() {
    const prefix = "talvo: self-test: context menu: ";
    return this.stderr()
      .split("\n")
      .filter((line) => line.startsWith(prefix))
      .map((line) => line.slice(prefix.length));
  }

  // Throws once talvo has ended while the harness still waits on it.
  gone() {
    if (this.child.exitCode === null && this.child.signalCode === null) return undefined;
    throw new Error(`${this.name}: talvo ended early\n${this.describe()}`);
  }

  // Runs `code` in the page as the body of an async function of (k, h); its answer.
  // A command may wait in the page more than once, each time as long as the harness
  // would; the harness waits for its answer twice as long, so that the page's own
  // failure, which names what it waited for, comes first.
  async evaluate(code) {
    const n = this.send(code);
    const answer = await this.until(
      `the answer to command ${n}`,
      () => this.log().find((e) => e.kind === "answer" && e.value.n === n),
      2 * WAIT_MS,
    );
    if ("err" in answer.value)
      throw new Error(`${this.name}: command ${n} failed: ${answer.value.err}\n${this.describe()}`);
    return answer.value.ok;
  }

  // Hands code to the page without waiting for its answer (the page may end
  // meanwhile); the command's number. The driver reads only whole files.
  send(code) {
    const n = ++this.commands;
    const file = path.join(this.folder, `command-${n}.json`);
    fs.writeFileSync(file + ".part", JSON.stringify({ code, waitMs: WAIT_MS }));
    fs.renameSync(file + ".part", file);
    return n;
  }

  async exit() {
    await until(
      `${this.name}: talvo's exit`,
      () => this.child.exitCode !== null || this.child.signalCode !== null,
      WAIT_MS,
    );
    return this.exited;
  }
}

// From the window's first frame until the page has painted, the screen shows the page's dark
// ground: the toolkit's and the web view's own white never flashes. Frames of the screen are
// taken one after another; each must be at most a fifth white (the window covers most of the
// screen), and the page has painted once a frame holds more than a few colours.
function watchGround(talvo) {
  const frame = path.join(work, "start-frame.png");
  const output = (tool, ...args) => spawnSync(tool, args, { encoding: "utf8" }).stdout.trim();
  // The share of the frame's pixels within 8 % of white.
  const whiteShare = () => {
    const [near, rest] = [["-fill", "white", "-opaque", "white"], ["-fill", "black", "+opaque", "white"]];
    const mean = ["-format", "%[fx:mean]", "info:"];
    return Number(output("/usr/bin/convert", frame, "-fuzz", "8%", ...rest, ...near, ...mean));
  };
  let shownYet = false;
  return talvo.until("the page's first paint", () => {
    if (!output("xwininfo", "-root", "-tree").includes('"Talvo"')) return false;
    // A frame taken while the screen changes may fail; the next one is taken then.
    if (spawnSync("import", ["-window", "root", frame]).status !== 0) return false;
    const white = whiteShare();
    ok(white <= 0.2, `a frame of the start is ${Math.round(white * 100)} % white`);
    const colours = Number(output("identify", "-format", "%k", frame));
    const painted = colours > 40;
    // Kept: the first frame that shows the window (the screen alone is one colour), and the painted one.
    if (process.env.PAGE_E2E_SHOTS && ((!shownYet && colours > 1) || painted)) {
      fs.mkdirSync(process.env.PAGE_E2E_SHOTS, { recursive: true });
      const name = painted ? "start-painted.png" : "start-first-frame.png";
      fs.copyFileSync(frame, path.join(process.env.PAGE_E2E_SHOTS, name));
    }
    shownYet ||= colours > 1;
    return painted;
  });
}

// The tabs as the user sees them: documents with their file, title and state.
const TABS = `
  const { tabs } = k.tabs.getState();
  const shown = k.tabs.getState().shownTab();
  return {
    tabs: tabs.filter((t) => !t.placeholder).map((t) => ({ path: t.filePath, title: k.tabTitle(t), dirty: t.dirty })),
    shown: shown ? shown.filePath : null,
    name: k.mainStore.getState().document?.name ?? null,
  };`;
// Makes "Outline", a 60 x 35 rectangle on XY, and waits for its four sides: the development backend
// makes no meshes, so the sketch overlay draws them itself (`curves()`).
const MAKE_OUTLINE = `
  const curves = () => [...document.querySelectorAll('.sk-passive[data-sketch="s-outline"] .sk-curve')];
  const sketch = { kind: "standard", plane: "XY" };
  const corners = [[0, 0], [60, 0], [60, 35], [0, 35]];
  const ops = [
    { op: "feature.create", feature_id: "s-outline", name: "Outline", inputs: { type: "sketch", plane: sketch } },
    ...corners.map(([x, y], i) => ({ id: "p" + i, type: "point", x, y })),
    ...corners.map((_, i) => ({ id: "l" + i, type: "line", start: "p" + i, end: "p" + ((i + 1) % 4) })),
  ].map((entity) => (entity.op ? entity : { op: "sketch.add_entity", sketch_id: "s-outline", entity }));
  for (const op of ops) {
    const result = await k.session.apply(op);
    if (!result.ok) throw new Error(JSON.stringify(result.errors));
  }
  await h.until(() => curves().length === 4, "the outline's four sides");`;
const waitForTab = (file) => `
  await h.until(() => k.tabs.getState().shownTab()?.filePath === ${JSON.stringify(file)}, "the tab of ${file}");
  ${TABS}`;
const EDIT = (name) => `
  const docId = k.mainStore.getState().docId;
  if (!(await k.session.rename(${JSON.stringify(name)}))) throw new Error("the rename failed");
  await h.until(() => k.tabs.getState().findTab(docId)?.dirty, "the edit");
  ${TABS}`;

// A WebSocket to the backend at `port` once it listens.
async function connect(port) {
  const end = Date.now() + WAIT_MS;
  for (;;) {
    const ws = new WebSocket(`ws://127.0.0.1:${port}/ws?actor=user%3Afixture`, {
      origin: "talvo://localhost",
    });
    const opened = await new Promise((resolve) => {
      ws.once("open", () => resolve(true));
      ws.once("error", () => resolve(false));
    });
    ws.on("error", () => {});
    if (opened) return ws;
    if (Date.now() > end) throw new Error("the fixture backend never listened");
    await new Promise((r) => setTimeout(r, 100));
  }
}

// Document files written by the development backend itself, so they are
// whole documents in its current format.
async function writeDocuments(names) {
  const port = await new Promise((resolve) => {
    const server = net.createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
  const backend = spawn(python, ["-m", "kelda.server", "--host", "127.0.0.1", "--port", String(port)], {
    env: {
      ...env,
      PYTHONPATH: path.join(top, "backend/src"),
      KELDA_PARENT_PID: String(process.pid),
    },
    stdio: ["ignore", "ignore", "inherit"],
  });
  running.add(backend);
  try {
    const ws = await connect(port);
    await exportDocuments(ws, names);
    ws.close();
  } finally {
    backend.kill("SIGTERM");
  }
}

const a = path.join(docs, "a.talvo");
const b = path.join(docs, "b.talvo");
// A document of its own for the side panels' scenario, which draws on an empty view.
const panels = path.join(home, "panels.talvo");
await writeDocuments([
  [a, "Alpha"],
  [b, "Beta"],
  [panels, "Panels"],
]);

const failures = [];
// PAGE_E2E_ONLY (a regular expression) runs only the scenarios whose names match it.
async function scenario(name, body) {
  if (process.env.PAGE_E2E_ONLY && !new RegExp(process.env.PAGE_E2E_ONLY).test(name)) return;
  try {
    await body();
    console.log(`ok ${name}`);
  } catch (e) {
    // Told at once: a run that reaches its bound later ends without a word of its own.
    console.error(`not ok ${name}: ${e.stack || e}\n`);
    failures.push(name);
  }
}

await scenario("documents, Save, a second launch and closing over unsaved work", async () => {
  const first = new Talvo("documents", [a]);
  try {
    await watchGround(first);
    deepEqual(await first.evaluate(waitForTab(a)), {
      tabs: [{ path: a, title: "a.talvo", dirty: false }],
      shown: a,
      name: "Alpha",
    });
    await first.until("the opened toast", () => first.toasts().includes("Opened a.talvo"));

    // A finished sketch stays on screen: the development backend makes no meshes, so the
    // sketch overlay draws the sketch's curves itself.
    const outline = await first.evaluate(`
      ${MAKE_OUTLINE}
      const box = document.querySelector('.sk-passive[data-sketch="s-outline"]').getBoundingClientRect();
      return {
        sides: curves().map((path) => ({ drawn: path.getTotalLength() > 10, stroke: getComputedStyle(path).stroke })),
        box: [box.x, box.y, box.width, box.height].map(Math.round),
      };`);
    equal(outline.sides.length, 4);
    for (const side of outline.sides) ok(side.drawn && side.stroke !== "none", JSON.stringify(side));
    // On the screen too: the window sits at the screen's corner, so the outline's box on the page
    // is its box on the screen, where its light strokes show once the web view has presented them.
    const [x, y, width, height] = outline.box;
    const shot = path.join(work, "sketch-frame.png");
    await first.until("the outline on the screen", () => {
      if (spawnSync("import", ["-window", "root", shot]).status !== 0) return false;
      const crop = [`${width + 8}x${height + 8}+${x - 4}+${y - 4}`, "+repage", "-fuzz", "12%"];
      const light = ["-fill", "black", "+opaque", "#e7e9ee", "-fill", "white", "-opaque", "#e7e9ee"];
      const args = [shot, "-crop", ...crop, ...light, "-format", "%[fx:mean]", "info:"];
      return Number(spawnSync("/usr/bin/convert", args, { encoding: "utf8" }).stdout) > 0.005;
    });
    if (process.env.PAGE_E2E_SHOTS)
      fs.copyFileSync(shot, path.join(process.env.PAGE_E2E_SHOTS, "sketch-finished-no-mesh.png"));

    // Edit, then File > Save: the file holds what the backend exports, written by the shell.
    deepEqual((await first.evaluate(EDIT("Alpha edited"))).tabs, [
      { path: a, title: "a.talvo", dirty: true },
    ]);
    const exported = await first.evaluate(`
      const docId = k.mainStore.getState().docId;
      if (!k.runCommand("file.save")) throw new Error("File > Save is not enabled");
      await h.until(() => !k.tabs.getState().findTab(docId).dirty && k.exchange.getState().busy === null, "the save");
      return (await k.session.client.request("exchange.export", { doc_id: docId, format: "kelda" })).data;`);
    await first.until("the saved toast", () => first.toasts().includes("Saved " + a));
    const saved = fs.readFileSync(a);
    ok(saved.equals(Buffer.from(exported, "base64")), "the file holds the exported document");
    equal(JSON.parse(saved.toString("utf8")).document.name, "Alpha edited");
    deepEqual(
      fs.readdirSync(docs).filter((n) => n !== "a.talvo" && n !== "b.talvo"),
      [],
      "no temporary file is left",
    );

    // A second launch from the documents' folder hands its (relative) path over and exits.
    const second = spawnSync(bin, ["b.talvo"], {
      cwd: docs,
      env,
      encoding: "utf8",
      timeout: WAIT_MS,
    });
    equal(second.status, 0, `the second launch: ${second.stderr}`);
    deepEqual(await first.evaluate(waitForTab(b)), {
      tabs: [
        { path: a, title: "a.talvo", dirty: false },
        { path: b, title: "b.talvo", dirty: false },
      ],
      shown: b,
      name: "Beta",
    });
    equal(first.launches().length, 1, "one backend serves both documents");

    // The page's self-test ran in its sandboxed frame, and nothing of the frame reached the shell.
    const report = await first.until("the self-test report", () =>
      readJson(path.join(first.folder, "sandbox.json")),
    );
    equal(report.frame.origin, "null");
    equal(report.frame.invoke, "rejected: Talvo: no IPC from a frame");
    match(report.frame.invokeKey, /^not seen \(/);
    const reached = fs.readFileSync(path.join(first.folder, "ipc-reached.txt"), "utf8").split("\n");
    deepEqual(
      reached.filter((line) => line && !line.startsWith("{")),
      [],
      "only the driver's lines",
    );

    // Unsaved work: closing the window asks; Save writes the file and talvo exits.
    await first.evaluate(EDIT("Beta edited"));
    await first.until("the shell's unsaved record", () =>
      readJson(recoveryFile)?.current?.some((r) => r.file_path === b),
    );
    equal(spawnSync(closer, ["Talvo"]).status, 0, "the window was asked to close");
    // The close asks about the unsaved document; Save answers it.
    await first.evaluate(`await h.until(() => h.dialog("Save changes to b.talvo?"), "the save question");`);
    first.send(`h.press("Save", h.dialog("Save changes to b.talvo?"));`);
    deepEqual(await first.exit(), { code: 0, signal: null });
    equal(JSON.parse(fs.readFileSync(b, "utf8")).document.name, "Beta edited");
    deepEqual(readJson(lastFile), {
      path: b,
      reopen_last: true,
      open_files: [a, b],
      active: b,
    });
    deepEqual(readJson(recoveryFile)?.current, [], "nothing is left to recover");
  } finally {
    first.child.kill("SIGKILL");
  }
});

await scenario("killed with unsaved work, the next start offers recovery", async () => {
  const crashed = new Talvo("crash", [a]);
  try {
    await crashed.evaluate(waitForTab(a));
    await crashed.evaluate(EDIT("Alpha unsaved"));
    const record = await crashed.until("the shell's unsaved record", () =>
      readJson(recoveryFile)?.current?.find((r) => r.file_path === a),
    );
    equal(record.title, "a.talvo");
    ok(Number.isInteger(record.since), "since is whole milliseconds");
    const backend = crashed.launches()[0];
    crashed.child.kill("SIGKILL");
    await crashed.exited;
    await until("the backend's end after talvo's", () => !alive(backend.pid), WAIT_MS);
  } finally {
    crashed.child.kill("SIGKILL");
  }

  // No documents given: the last session's only file is covered by a record,
  // so nothing opens until the offer is answered.
  const next = new Talvo("recovery");
  try {
    const offer = await next.evaluate(`
      const dialog = await h.until(() => document.querySelector('[data-testid="recovery-dialog"]'), "the recovery dialog");
      return { title: h.text(dialog.querySelector("h2")), text: h.text(dialog), ...(() => { ${TABS} })() };`);
    equal(offer.title, "Recover 1 unsaved document?");
    ok(offer.text.includes("a.talvo" + a), offer.text);
    deepEqual(offer.tabs, [], "a.talvo is held back");
    if (process.env.PAGE_E2E_SHOTS) {
      fs.mkdirSync(process.env.PAGE_E2E_SHOTS, { recursive: true });
      spawnSync("import", ["-window", "root", path.join(process.env.PAGE_E2E_SHOTS, "recovery-dialog.png")]);
    }

    // The development backend keeps documents in memory only, so the edits
    // went with the killed one: recovering reopens the file as last saved.
    const recovered = await next.evaluate(`
      h.press("Recover", document.querySelector('[data-testid="recovery-dialog"]'));
      await h.until(() => k.recovery.getState().offer === null, "the answer");
      ${waitForTab(a)}`);
    deepEqual(recovered, {
      tabs: [{ path: a, title: "a.talvo", dirty: false }],
      shown: a,
      name: "Alpha edited",
    });
    ok(
      next.toasts().includes("Could not recover a.talvo: its changes are no longer there"),
      next.toasts().join("\n"),
    );
    await next.until("the resolved records", () => readJson(recoveryFile)?.pending?.length === 0);

    // With save in place on, an edit reaches the file by itself once editing pauses.
    const quietMs = await next.evaluate(`
      k.autosave.getState().set({ saveInPlace: true });
      const docId = k.mainStore.getState().docId;
      const asked = Date.now();
      if (!(await k.session.rename("Alpha auto-saved"))) throw new Error("the rename failed");
      await h.until(() => !k.tabs.getState().findTab(docId).dirty, "the auto-save", 90000);
      return Date.now() - asked;`);
    equal(JSON.parse(fs.readFileSync(a, "utf8")).document.name, "Alpha auto-saved");
    // The save waits 5 s after the last edit. The page notes the edit somewhere
    // between the rename's request and its answer, which on a loaded machine can
    // be seconds apart: timed from the request, the wait can only be longer.
    ok(quietMs >= 4000, `auto-saved ${quietMs} ms after the edit was asked for`);

    equal(spawnSync(closer, ["Talvo"]).status, 0, "the window was asked to close");
    deepEqual(await next.exit(), { code: 0, signal: null });
  } finally {
    next.child.kill("SIGKILL");
  }
});

// Pointer and key input into the X server, as a person gives it: the window sits at the
// screen's corner (there is no window manager), so page coordinates are screen coordinates.
function give(...steps) {
  const done = spawnSync(input, steps.map(String), { encoding: "utf8" });
  equal(done.status, 0, `x_input ${steps.join(" ")}: ${done.stderr}`);
}

await scenario("the web view shows no menu of its own: none outside fields, editing items in them", async () => {
  const talvo = new Talvo("menus", [a]);
  try {
    await talvo.evaluate(waitForTab(a));
    // Points where the page itself has no menu: an empty part of the browser panel and the
    // viewport; and the browser's filter field.
    // The viewport and the browser panel come a moment after the document's tab.
    const at = await talvo.evaluate(`
      const centre = (el) => { const r = el.getBoundingClientRect(); return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]; };
      const shown = (selector) => h.until(() => document.querySelector(selector), selector);
      const [viewport, field, panel] = await Promise.all(
        ['[data-testid="viewport"]', '[aria-label="Filter the browser"]', '[aria-label="Browser"]'].map(shown),
      );
      const browser = panel.getBoundingClientRect();
      const empty = [Math.round(browser.x + browser.width / 2), Math.round(browser.bottom - 12)];
      const hit = document.elementFromPoint(...empty);
      if (!hit || hit.closest('[role="treeitem"], button, input')) throw new Error("no empty place in the browser panel: " + hit?.outerHTML.slice(0, 200));
      return {
        empty,
        viewport: centre(viewport),
        field: centre(field),
      };`);
    const seen = (n) => talvo.until(`context menu ${n}`, () => talvo.menus().length >= n && talvo.menus());
    give("move", ...at.empty, "down", 3, "up", 3);
    equal((await seen(1))[0], "none", "an empty part of the browser panel");
    give("move", ...at.viewport, "down", 3, "up", 3);
    equal((await seen(2))[1], "none", "a right click in the viewport");
    const [x, y] = at.viewport;
    // The engine asks for its menu as the button goes down, so a right drag asks too. The
    // next press waits for that answer: one given while the engine still handles the last
    // menu is dropped, which no person's hand is quick enough to meet.
    give("move", x, y, "down", 3, "move", x + 40, y + 25, "move", x + 80, y + 50, "up", 3);
    equal((await seen(3))[2], "none", "a right drag in the viewport");
    give("move", ...at.field, "down", 3, "up", 3);
    const menus = await seen(4);
    deepEqual(menus.length === 4 && menus[3].split(", ").sort(), ["copy", "cut", "paste", "select all"], menus.join("\n"));
    if (process.env.PAGE_E2E_SHOTS) {
      fs.mkdirSync(process.env.PAGE_E2E_SHOTS, { recursive: true });
      spawnSync("import", ["-window", "root", path.join(process.env.PAGE_E2E_SHOTS, "field-menu.png")]);
    }
    give("key", "Escape");
    // The same in a frame of the page: a report's empty part and a text field in it.
    // Its script runs once the field is there; the scroll it posts tells that it ran.
    const html =
      '<p>report</p><input value="text" style="position:absolute;left:20px;top:60px;width:200px">' +
      '<script>parent.postMessage({ talvo: 1, type: "scroll", x: 0, y: 3 }, "*");</script>';
    const inFrame = await talvo.evaluate(`
      k.reports.getState().open({ id: "menus", title: "Menus", docId: null, revision: 1, html: ${JSON.stringify(html)} });
      await h.until(() => k.reports.getState().reports.find((r) => r.id === "menus")?.scroll?.y === 3, "the report's scroll");
      const r = document.querySelector('[data-report="menus"] iframe').getBoundingClientRect();
      return { empty: [Math.round(r.x + r.width / 2), Math.round(r.bottom - 40)], field: [Math.round(r.x + 120), Math.round(r.y + 70)] };`);
    give("move", ...inFrame.empty, "down", 3, "up", 3);
    equal((await seen(5))[4], "none", "an empty part of a report's frame");
    give("move", ...inFrame.field, "down", 3, "up", 3);
    const framed = await seen(6);
    deepEqual(framed.length === 6 && framed[5].split(", ").sort(), ["copy", "cut", "paste", "select all"], framed.join("\n"));
    give("key", "Escape");
    // The page still answers.
    equal((await talvo.evaluate(TABS)).shown, a);
  } finally {
    talvo.child.kill("SIGKILL");
  }
});

await scenario("a report's web link opens from a click in its frame, never from its script alone", async () => {
  const talvo = new Talvo("links", [a]);
  try {
    await talvo.evaluate(waitForTab(a));
    // The report's script posts a link as soon as it runs, then a scroll: the page takes a
    // frame's messages in order, so once the scroll is noted the posted link was judged. It
    // also holds the page two seconds at the press, longer than the shell waits between
    // two of its questions whether the page answers: the click must count all the same, as it
    // must when a loaded machine is that slow between the press and the link.
    const html =
      '<a href="https://example.com/clicked" style="display:block;height:400px;font-size:40px">clicked</a>' +
      '<script>addEventListener("mousedown", () => { const end = performance.now() + 2000; while (performance.now() < end); });' +
      'talvo.open("https://example.com/posted"); parent.postMessage({ talvo: 1, type: "scroll", x: 0, y: 7 }, "*");</script>';
    const at = await talvo.evaluate(`
      k.reports.getState().open({ id: "links", title: "Links", docId: null, revision: 1, html: ${JSON.stringify(html)} });
      await h.until(() => k.reports.getState().reports.find((r) => r.id === "links")?.scroll?.y === 7, "the report's scroll");
      const r = document.querySelector('[data-report="links"] iframe').getBoundingClientRect();
      return [Math.round(r.x + r.width / 2), Math.round(r.y + 150)];`);
    equal(fs.existsSync(openedUrls), false, "the posted link opened nothing");
    give("move", ...at, "down", 1, "up", 1);
    const opened = await talvo.until("the clicked link's browser", () => fs.existsSync(openedUrls) && fs.readFileSync(openedUrls, "utf8"));
    equal(opened, "https://example.com/clicked\n");
  } finally {
    talvo.child.kill("SIGKILL");
  }
});

await scenario("with more documents open than the tab strip shows, its scroll bar stays below the tab labels", async () => {
  const talvo = new Talvo("tabs", [a]);
  try {
    await talvo.evaluate(waitForTab(a));
    const STRIP = `document.querySelector('[role="tablist"][aria-label="Documents"]')`;
    const at = await talvo.evaluate(`
      for (let i = 1; i <= 14; i++) {
        const created = await k.session.api.createDoc("Bracket, revision " + i);
        await k.tabs.getState().openTab(created.doc_id, created.document, { background: true });
      }
      const strip = await h.until(() => ${STRIP}?.querySelectorAll('[role="tab"]').length === 15 && ${STRIP}, "fifteen tabs");
      const r = strip.getBoundingClientRect();
      return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`);
    // Scrolled to the right with the wheel, as a person would: the engine shows its scroll bar then.
    give("move", ...at, "down", 7, "up", 7, "down", 7, "up", 7, "down", 7, "up", 7);
    // Below its client area (and above its bottom border) the strip keeps a band as high as the
    // page's thin scroll bar, for the bar alone: every tab, its label and the shown tab's mark,
    // stands above it. A scroll bar the engine lays over the content takes no band.
    const seen = await talvo.evaluate(`
      const strip = ${STRIP};
      await h.until(() => strip.scrollLeft > 0, "the strip scrolled");
      const rect = strip.getBoundingClientRect();
      const clientBottom = rect.top + strip.clientTop + strip.clientHeight;
      return {
        scrolls: strip.scrollWidth > strip.clientWidth,
        bar: parseFloat(getComputedStyle(strip).getPropertyValue("--q-scroll-size")),
        band: rect.bottom - parseFloat(getComputedStyle(strip).borderBottomWidth) - clientBottom,
        below: [...strip.querySelectorAll('[role="tab"]')].filter((tab) => tab.getBoundingClientRect().bottom > clientBottom + 0.5).length,
        box: [rect.x, rect.y, rect.width, rect.height].map(Math.round),
      };`);
    if (process.env.PAGE_E2E_SHOTS) {
      fs.mkdirSync(process.env.PAGE_E2E_SHOTS, { recursive: true });
      const [x, y, width, height] = seen.box;
      const crop = `${width}x${height + 16}+${x}+${Math.max(0, y - 8)}`;
      const shot = path.join(process.env.PAGE_E2E_SHOTS, "tabs-scrolled.png");
      spawnSync("import", ["-window", "root", "-crop", crop, "+repage", shot]);
    }
    equal(seen.scrolls, true, "the strip scrolls");
    ok(seen.bar > 0, "the page's scroll bar size");
    ok(seen.band >= seen.bar, `a band of ${seen.band} px under the tabs for a ${seen.bar} px scroll bar`);
    equal(seen.below, 0, "tabs reaching into the scroll bar's band");
  } finally {
    talvo.child.kill("SIGKILL");
  }
});

await scenario("a note of a long numbered list shows its numbers whole, and Show more keeps the reader's place", async () => {
  const talvo = new Talvo("notes", [a]);
  try {
    await talvo.evaluate(waitForTab(a));
    // 3,000 items: the first part shows 2,000, and each part is a box of its own that clips what is
    // drawn outside it, where a list's numbers hang.
    const seen = await talvo.evaluate(`
      const ITEMS = 'article[aria-label="Note #1"] li';
      const text = Array.from({ length: 3000 }, (_, i) => (i + 1) + ". item " + (i + 1)).join("\\n");
      const state = k.mainStore.getState();
      state.set({ document: { ...state.document, comments: [{ id: "l", number: 1, text, anchors: [], replies: [] }] } });
      const toggle = await h.until(() => document.querySelector('button[aria-label="Notes (1 open)"]'), "the Notes toggle");
      toggle.click();
      await h.until(() => document.querySelectorAll(ITEMS).length === 2000, "the note's first part");
      const context = document.createElement("canvas").getContext("2d");
      const clipped = [...document.querySelectorAll(ITEMS)].filter((li, i) => {
        context.font = getComputedStyle(li).font;
        const marker = li.getBoundingClientRect().left - context.measureText((i + 1) + ". ").width;
        return marker < li.closest(".zorvi-user-text > div").getBoundingClientRect().left - 0.5;
      }).length;
      const more = document.querySelector('article[aria-label="Note #1"] [role="note"] button');
      more.scrollIntoView({ block: "end" });
      const place = (n) => document.querySelectorAll(ITEMS)[n - 1].getBoundingClientRect();
      const before = [place(1990).top, place(2000).top];
      const end = place(2000).bottom;
      more.click();
      await h.until(() => document.querySelectorAll(ITEMS).length === 3000, "the note's next part");
      const after = [place(1990).top, place(2000).top];
      const next = place(2001);
      // Painted, for the screenshot.
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      return { clipped, before, after, gap: next.top - end };`);
    if (process.env.PAGE_E2E_SHOTS) {
      fs.mkdirSync(process.env.PAGE_E2E_SHOTS, { recursive: true });
      spawnSync("import", ["-window", "root", path.join(process.env.PAGE_E2E_SHOTS, "notes-long-list.png")]);
    }
    equal(seen.clipped, 0, "items whose number is drawn outside their part");
    deepEqual(seen.after, seen.before, "items 1,990 and 2,000 where they were");
    ok(seen.gap >= 0 && seen.gap < 8, `item 2,001 ${seen.gap} px below item 2,000`);
  } finally {
    talvo.child.kill("SIGKILL");
  }
});

// The screen's pixels in a rectangle [x, y, width, height] of a screenshot: `at(x, y)` is the pixel
// at that point of the screen as [red, green, blue], or null outside the rectangle.
function screenPixels(shot, [x, y, width, height]) {
  const args = [shot, "-crop", `${width}x${height}+${x}+${y}`, "+repage", "-depth", "8", "rgb:-"];
  const done = spawnSync("/usr/bin/convert", args, { maxBuffer: 64 << 20 });
  equal(done.status, 0, `convert: ${done.stderr}`);
  equal(done.stdout.length, width * height * 3, "the crop's size");
  return {
    at(px, py) {
      const [u, v] = [Math.round(px) - x, Math.round(py) - y];
      if (u < 0 || v < 0 || u >= width || v >= height) return null;
      return [...done.stdout.subarray(3 * (v * width + u), 3 * (v * width + u) + 3)];
    },
  };
}

// The share of a rectangle's pixels that differ clearly between two screenshots.
function changedShare(shot, other, box) {
  const [now, then] = [screenPixels(shot, box), screenPixels(other, box)];
  const [x, y, width, height] = box;
  let differ = 0;
  for (let v = y; v < y + height; v++)
    for (let u = x; u < x + width; u++) {
      const [p, q] = [now.at(u, v), then.at(u, v)];
      if (p.some((c, i) => Math.abs(c - q[i]) > 24)) differ++;
    }
  return differ / (width * height);
}

// Points every 4 px along line segments [x0, y0, x1, y1], inside a box [x, y, width, height] less 4 px.
const pointsAlong = (segments, [x, y, width, height]) =>
  segments
    .flatMap(([x0, y0, x1, y1]) => {
      const n = Math.max(1, Math.ceil(Math.hypot(x1 - x0, y1 - y0) / 4));
      return Array.from({ length: n + 1 }, (_, i) => [x0 + ((x1 - x0) * i) / n, y0 + ((y1 - y0) * i) / n]);
    })
    .filter(([px, py]) => px > x + 4 && px < x + width - 4 && py > y + 4 && py < y + height - 4);

const distanceToSegment = ([px, py], [x0, y0, x1, y1]) => {
  const [dx, dy] = [x1 - x0, y1 - y0];
  const t = Math.max(0, Math.min(1, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)));
  return Math.hypot(px - x0 - t * dx, py - y0 - t * dy);
};

// Before the page held by a report's endless script: that run leaves an unsaved document, whose
// recovery offer would stand over the view at the next start. This run saves its own before it ends.
await scenario("a side panel opened and closed leaves the sketch outline whole on the screen", async () => {
  const talvo = new Talvo("panels", [panels]);
  try {
    await talvo.evaluate(waitForTab(panels));
    // Where the outline's sides belong on the screen (the window sits at the screen's corner, so
    // page points are screen points): the rectangle's corners as the viewport's camera projects
    // them. Then the canvas's box, its width in CSS and drawing-buffer pixels, its frame count, and
    // where the Notes toggle is.
    const VIEW = `
      const canvas = k.viewport.canvas;
      const c = canvas.getBoundingClientRect();
      const ends = [[0, 0], [60, 0], [60, 35], [0, 35]].map(([x, y]) => k.viewport.project([x, y, 0]));
      const sides = ends.map((p, i) => [p.x, p.y, ends[(i + 1) % 4].x, ends[(i + 1) % 4].y]);
      const t = [...document.querySelectorAll("button")]
        .find((b) => (b.getAttribute("aria-label") ?? "").startsWith("Notes ("))
        .getBoundingClientRect();
      return {
        sides,
        canvas: [c.x, c.y, c.width, c.height].map(Math.round),
        width: k.viewport.size().width,
        buffer: canvas.width,
        frames: Number(canvas.dataset.frames),
        toggle: [Math.round(t.x + t.width / 2), Math.round(t.y + t.height / 2)],
      };`;
    // The hook gains the viewport a moment after the document's tab, as a new object.
    const before = await talvo.evaluate(`
      await h.until(() => window.__kelda.viewport, "the viewport");
      k = window.__kelda;
      ${MAKE_OUTLINE}
      ${VIEW}`);

    // How a screenshot shows the outline: the share of its sides drawn, and the points of an
    // earlier outline, away from this one, that still show a stroke (a doubled or torn picture).
    // A stroke is the outline's light colour at or next to a point; the ground is near black.
    const onScreen = (shot, view, earlier) => {
      const pixels = screenPixels(shot, view.canvas);
      const lit = ([x, y]) =>
        [-1, 0, 1].some((dx) => [-1, 0, 1].some((dy) => Math.min(...(pixels.at(x + dx, y + dy) ?? [0])) >= 160));
      const points = pointsAlong(view.sides, view.canvas);
      const away = pointsAlong(earlier?.sides ?? [], view.canvas).filter((p) =>
        view.sides.every((side) => distanceToSegment(p, side) > 8),
      );
      return {
        drawn: points.filter(lit).length / points.length,
        away: away.length,
        stale: away.filter(lit).map((p) => p.map(Math.round)),
      };
    };
    const shot = path.join(work, "panel-frame.png");
    const take = () => spawnSync("import", ["-window", "root", shot]).status === 0;
    // Kept in the work folder, and in PAGE_E2E_SHOTS when set.
    const keep = (name) => {
      const kept = path.join(work, name);
      fs.copyFileSync(shot, kept);
      if (process.env.PAGE_E2E_SHOTS) {
        fs.mkdirSync(process.env.PAGE_E2E_SHOTS, { recursive: true });
        fs.copyFileSync(shot, path.join(process.env.PAGE_E2E_SHOTS, name));
      }
      return kept;
    };
    await talvo.until("the outline on the screen", () => take() && onScreen(shot, before).drawn > 0.9);
    const beforeShot = keep("panel-before.png");

    // Opened, then closed again, by a click on the Notes toggle. Each time the canvas changes
    // width, the viewport draws again at that width, and the screen shows the outline once, where
    // that frame's camera puts it. The screen is read in the first frame that shows the panel come
    // or go (the head of the panel, or the view cube of the whole canvas, right of the narrow
    // canvas), which is the frame the page drew for the new width.
    const head = [before.canvas[0] + before.canvas[2] - 300, before.canvas[1] + 4, 290, 40];
    const toggled = async (what, earlier, earlierShot, width) => {
      give("move", ...before.toggle, "down", 1, "up", 1);
      const view = await talvo.evaluate(`
        await h.until(() => (${width})(k.viewport.size().width), "the canvas's new width");
        await h.until(() => Number(k.viewport.canvas.dataset.frames) > ${earlier.frames}, "a frame at the new width");
        ${VIEW}`);
      equal(view.buffer, Math.round((before.buffer * view.width) / before.width), "the drawing buffer's width");
      await talvo.until(`the screen showing the panel ${what}`, () => take() && changedShare(shot, earlierShot, head) > 0.05);
      const kept = keep(`panel-${what}.png`);
      const seen = onScreen(shot, view, earlier);
      ok(seen.drawn > 0.9, `${what}: ${Math.round(seen.drawn * 100)} % of the outline drawn at its place`);
      ok(seen.away > 20, `${what}: ${seen.away} points of the earlier outline's place in view`);
      deepEqual(seen.stale, [], `${what}: the earlier outline still shows at these points`);
      return [view, kept];
    };
    const [opened, openedShot] = await toggled("open", before, beforeShot, `(w) => w < ${before.width - 100}`);
    await toggled("closed", opened, openedShot, `(w) => Math.abs(w - ${before.width}) < 0.5`);
    // Saved before the run ends, so its outline leaves no recovery offer for the runs after it.
    await talvo.evaluate(`
      const docId = k.mainStore.getState().docId;
      if (!k.runCommand("file.save")) throw new Error("File > Save is not enabled");
      await h.until(() => !k.tabs.getState().findTab(docId).dirty && k.exchange.getState().busy === null, "the save");`);
    await talvo.until("no unsaved record of the document", () =>
      readJson(recoveryFile)?.current?.every((r) => r.file_path !== panels),
    );
  } finally {
    talvo.child.kill("SIGKILL");
  }
});

await scenario("Mesh to B-rep of a large file: the page answers and shows the upload's progress, and a file over the backend's limit is refused at once", async () => {
  const CHUNK = 4 * 1024 * 1024;
  const LIMIT = 64 * 1024 * 1024;
  // Made here, not kept: 24 MiB of a pattern, and a file one byte over the backend's limit
  // (sparse, so it costs no disk).
  const scan = path.join(docs, "scan.stl");
  const huge = path.join(docs, "huge.stl");
  const pattern = Buffer.alloc(CHUNK, "solid scan facet normal 0 0 1 outer loop vertex 1 2 3 endloop endfacet\n");
  fs.writeFileSync(scan, Buffer.concat(Array(6).fill(pattern)));
  fs.writeFileSync(huge, "");
  fs.truncateSync(huge, LIMIT + 1);
  const talvo = new Talvo("upload", [a]);
  try {
    await talvo.evaluate(waitForTab(a));
    // The native dialog answers the chosen file (the file itself is read by the shell as
    // always), and the upload's chunks are noted; the second one waits to be let go, so the
    // page is seen answering in the middle of the upload.
    const pick = (file, hold) => `
      const ipc = window.__TALVO_IPC__;
      const invoke = ipc.invoke.__original ?? ipc.invoke;
      ipc.invoke = Object.assign((cmd, args, options) =>
        cmd === "plugin:dialog|open" ? Promise.resolve(${JSON.stringify(file)}) : invoke(cmd, args, options), { __original: invoke });
      const client = k.session.client;
      window.__sent = [];
      let release;
      window.__release = new Promise((resolve) => (release = resolve));
      window.__let = () => release();
      client.request = async (method, params, timeout) => {
        if (method === "exchange.upload_blob") {
          window.__sent.push(params.offset);
          if (${hold} && params.offset === ${CHUNK}) await window.__release;
        }
        return Object.getPrototypeOf(client).request.call(client, method, params, timeout);
      };
      if (!k.runCommand("import.meshToBrep")) throw new Error("Mesh to B-rep is not enabled");
      return true;`;
    await talvo.evaluate(pick(scan, true));
    // A trivial command is answered while the upload waits half way, with its progress shown.
    const midway = await talvo.evaluate(`
      const progress = await h.until(() => document.querySelector('[data-testid="file-progress"]'), "the upload's progress");
      return { busy: k.exchange.getState().busy, progress: h.text(progress), sent: window.__sent };`);
    deepEqual(midway, { busy: "Uploading scan.stl", progress: "17 %", sent: [0, CHUNK] });
    const opened = await talvo.evaluate(`
      window.__let();
      const dialog = await h.until(() => k.mainStore.getState().dialog?.featureType === "mesh_to_brep" && k.mainStore.getState().dialog, "the feature dialog");
      await h.until(() => k.exchange.getState().busy === null, "the end of the upload");
      return { file: dialog.inputs.file, sent: window.__sent.length, progress: document.querySelector('[data-testid="file-progress"]') };`);
    deepEqual(opened, {
      file: { sha256: crypto.createHash("sha256").update(fs.readFileSync(scan)).digest("hex"), filename: "scan.stl", size: 6 * CHUNK },
      sent: 6,
      progress: null,
    });

    // One byte over the limit: the backend refuses the first chunk from the declared size.
    await talvo.evaluate(`k.mainStore.setState({ dialog: null }); ${pick(huge, false)}`);
    const refused = "Uploading huge.stl failed: the file is " + (LIMIT + 1) + " bytes; the development backend takes files of up to 64 MiB (" + LIMIT + " bytes)";
    await talvo.until("the refusal", () => talvo.toasts().includes(refused));
    deepEqual(await talvo.evaluate("return window.__sent;"), [0], "nothing was sent after the first chunk");
    equal(spawnSync("xwininfo", ["-name", "The page is not responding"]).status === 0, false, "the shell never asked");
  } finally {
    talvo.child.kill("SIGKILL");
    fs.rmSync(scan, { force: true });
    fs.rmSync(huge, { force: true });
  }
});

await scenario("a report whose script never ends: the shell offers to stop it, and the documents stay", async () => {
  const talvo = new Talvo("frozen", [a]);
  try {
    await talvo.evaluate(waitForTab(a));
    await talvo.evaluate(EDIT("Alpha before the freeze"));
    await talvo.until("the shell's unsaved record", () => readJson(recoveryFile)?.current?.some((r) => r.file_path === a));
    const at = await talvo.evaluate(`
      const r = document.querySelector('[data-testid="status-revision"]').getBoundingClientRect();
      return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];`);
    // The page is loaded anew below, and its driver then starts at the next command.
    fs.writeFileSync(path.join(talvo.folder, "first-command.json"), JSON.stringify({ n: talvo.commands + 2 }));
    const started = talvo.log().filter((e) => e.kind === "started").length;
    // The report comes to front; half a second later its script holds the page's thread.
    talvo.send(`k.reports.getState().open({ id: "forever", title: "Forever", docId: null, revision: 1,
      html: "<p>forever</p><script>setTimeout(() => { for (;;) {} }, 500)</script>" });`);
    // A person clicks the window that no longer answers. The engine sends no click while a
    // pointer move goes unanswered, so its own check never starts: the shell notices by itself.
    give("move", ...at, "down", 1, "up", 1);
    // The question is answered "Stop and Reload" with Alt+S (Return would wait), at its centre.
    // On a loaded machine the shell may also ask while the page is only slow, before the script
    // holds it; that question goes as soon as the page answers, maybe before the keys reach it.
    // So every question shown until the page is loaded anew is answered, each once: the one over
    // the held page stands until it is.
    const answered = new Set();
    await talvo.until("the page loaded anew after Stop and Reload", () => {
      if (talvo.log().filter((e) => e.kind === "started").length > started) return true;
      const shown = spawnSync("xwininfo", ["-name", "The page is not responding"], { encoding: "utf8" });
      const read = (name) => Number(new RegExp(name + ":\\s+(-?\\d+)").exec(shown.stdout)?.[1]);
      const id = /Window id: (0x[0-9a-f]+)/.exec(shown.stdout)?.[1];
      if (shown.status !== 0 || !id || answered.has(id)) return false;
      const [x, y] = [read("Absolute upper-left X") + read("Width") / 2, read("Absolute upper-left Y") + read("Height") / 2];
      if (process.env.PAGE_E2E_SHOTS && answered.size === 0) {
        fs.mkdirSync(process.env.PAGE_E2E_SHOTS, { recursive: true });
        spawnSync("import", ["-window", "root", path.join(process.env.PAGE_E2E_SHOTS, "stop-question.png")]);
      }
      answered.add(id);
      give("move", Math.round(x), Math.round(y), "key", "Alt_L+s");
      return false;
    });
    // The unsaved document is offered with its edits, which the backend kept.
    const offer = await talvo.evaluate(`
      const dialog = await h.until(() => document.querySelector('[data-testid="recovery-dialog"]'), "the recovery dialog");
      return h.text(dialog.querySelector("h2"));`);
    equal(offer, "Recover 1 unsaved document?");
    const recovered = await talvo.evaluate(`
      h.press("Recover", document.querySelector('[data-testid="recovery-dialog"]'));
      await h.until(() => k.recovery.getState().offer === null, "the answer");
      ${waitForTab(a)}`);
    deepEqual(recovered, { tabs: [{ path: a, title: "a.talvo", dirty: true }], shown: a, name: "Alpha before the freeze" });
    equal(talvo.child.exitCode, null, "talvo still runs");
  } finally {
    talvo.child.kill("SIGKILL");
  }
});

if (failures.length) {
  console.error(`${failures.length} failed:\n${failures.join("\n")}`);
  process.exit(1);
}
