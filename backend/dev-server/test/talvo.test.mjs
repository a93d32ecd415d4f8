// talvo with its development backend, end to end: the built program in a private
// X server and session bus, with KELDA_PYTHON set as scripts/run sets it. The page
// in its window connects to the backend the shell started and opens a document;
// the test sees that document from the backend's side. Needs the C++ build.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, it } from "node:test";
import { fileURLToPath } from "node:url";
import WebSocket from "ws";
import { held } from "../testkit/devBackend.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const top = join(here, "..", "..", "..");
const talvo = join(top, "build", "shell", "talvo");
// Start-up of the window, the web process and the backend on a loaded 2-core machine.
const DEADLINE_MS = 90_000;

let group = null;
const work = mkdtempSync(join(tmpdir(), "talvo-dev-e2e-"));
after(() => {
  if (group !== null) {
    try {
      process.kill(-group, "SIGKILL");
    } catch {
      // Already gone.
    }
  }
  rmSync(work, { recursive: true, force: true });
});

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function docList(port) {
  const ws = new WebSocket(`ws://127.0.0.1:${port}/ws?actor=user%3Aprobe`);
  const list = await new Promise((resolve) => {
    ws.on("open", () => ws.send(JSON.stringify({ jsonrpc: "2.0", id: 1, method: "doc.list" })));
    ws.on("message", (data) => resolve(JSON.parse(data.toString()).result ?? null));
    ws.on("error", () => resolve(null));
  });
  ws.terminate();
  return list;
}

it(
  "talvo starts the development backend and its page opens a document",
  { skip: !existsSync(talvo) && "talvo is not built" },
  async () => {
    const home = join(work, "home");
    const run = join(work, "run");
    mkdirSync(home);
    mkdirSync(run, { mode: 0o700 });
    const report = join(work, "launch.jsonl");
    const env = {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: join(home, ".config"),
      XDG_DATA_HOME: join(home, ".local", "share"),
    };
    Object.assign(env, {
      XDG_CACHE_HOME: join(home, ".cache"),
      XDG_RUNTIME_DIR: run,
      KELDA_PYTHON: "python3",
    });
    Object.assign(env, { KELDA_BACKEND_SRC: join(top, "backend", "src"), KELDA_DEV_LAUNCH_REPORT: report });
    // A WebSocket that has not greeted within 5 s is closed: the page greets at once and, idle, stays.
    // Greeted WebSockets are pinged every half second: the web view answers by itself.
    Object.assign(env, {
      KELDA_DEV_TEST_HOOKS: "1",
      KELDA_DEV_GREETING_MS: "5000",
      KELDA_DEV_PING_MS: "500",
    });
    for (const name of ["DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY"]) delete env[name];
    const child = spawn(
      "dbus-run-session",
      ["--", "xvfb-run", "-a", "-s", "-screen 0 1280x800x24 -nolisten tcp", talvo],
      { env, detached: true, stdio: "ignore" },
    );
    group = child.pid;

    const deadline = Date.now() + DEADLINE_MS;
    let port = null;
    while (port === null) {
      assert.ok(Date.now() < deadline, "talvo never launched its backend");
      assert.equal(child.exitCode, null, "talvo's session ended early");
      if (existsSync(report)) port = JSON.parse(readFileSync(report, "utf8").split("\n")[0]).port;
      else await sleep(100);
    }
    let docs = null;
    while (!docs?.length) {
      assert.ok(Date.now() < deadline, "the page never opened a document");
      await sleep(250);
      docs = await docList(port);
    }
    assert.equal(docs[0].name, "Untitled");

    // Closed once the greeting limit has passed, while the page sat idle.
    const silent = new WebSocket(`ws://127.0.0.1:${port}/ws?actor=user%3Asilent`);
    silent.on("error", () => {});
    await once(silent, "close");
    const { closed, webSockets, notAnswering } = await held(port);
    assert.equal(closed.ungreeted, 1, "only the silent WebSocket was closed for not greeting");
    assert.equal(webSockets, 1, "the page's connection is open");
    assert.equal(notAnswering, 0, "the page answered its pings through ten rounds");
    assert.equal((await docList(port))[0].name, "Untitled");

    const ended = new Promise((resolve) => child.on("exit", resolve));
    process.kill(-group, "SIGTERM");
    await ended;
    group = null;
  },
);
