// End-to-end runs of talvo with its backend: the real shell, the real
// supervisor, the development stand-in kelda.server, a real keychain.
// Runs inside with_keyring.sh and xvfb-run (see backend_e2e.sh).
//   node backend_e2e.mjs <talvo with the backend page> <x_close_window> <python> <work folder>
import { spawnSync } from "node:child_process";
import { deepEqual, equal, ok } from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { Run, alive, groupMembers, sleep, until } from "./backend_e2e_run.mjs";

const [bin, closer, python, work] = process.argv.slice(2);
const secret = "sk-ant-e2e-0123456789";
// Bounds below only tell "at once" from "hangs" (the alternatives take 12 s
// and more); they are wide so that a loaded machine does not trip them.
const atOnceMs = 5000;
// Ends of processes that are already on their way out.
const endMs = 30000;

const failures = [];
async function scenario(name, env, body) {
  const run = new Run(work, bin, name, env);
  try {
    await body(run.start());
    console.log(`ok ${name}`);
  } catch (e) {
    failures.push(`${name}: ${e.stack || e}`);
  } finally {
    if (run.child.exitCode === null && run.child.signalCode === null) run.child.kill("SIGKILL");
  }
}

const stderrLines = (run, prefix) => run.stderr().split("\n").filter((l) => l.startsWith(prefix));
const pick = (launch) => ({ port: launch.port, apiKey: launch.apiKey, keySource: launch.keySource, parentPid: launch.parentPid });

// Every file below `dir` and the text of `extra`, searched for the key.
function holdsSecret(dir) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    const found = entry.isDirectory() ? holdsSecret(full) : entry.isFile() && fs.readFileSync(full).includes(secret) && full;
    if (found) return found;
  }
  return null;
}

// Kills the stand-in and waits for the relaunch; answers the events of the
// restart and the new launch's record.
async function restartByKill(run, restarts) {
  const before = run.launches();
  const killed = before.at(-1);
  const killedAt = Date.now();
  process.kill(killed.pid, "SIGKILL");
  await run.until(`ready after restart ${restarts}`, () =>
    run.events().some((e) => e.state === "ready" && e.restarts === restarts),
  );
  const launch = await run.until("the relaunch's record", () => run.launches()[before.length]);
  return { events: run.events().filter((e) => e.at >= killedAt), launch, port: killed.port };
}

await scenario("missing backend", {}, async (run) => {
  const text =
    "the bundled backend (sidecar) is missing from this installation (" +
    `${path.dirname(bin)}/sidecar/python/bin/python3 not found)`;
  const port = (await run.until("backend_port", () => run.entry("port"))).value;
  deepEqual({ err: port.err }, { err: text });
  ok(port.ms < atOnceMs, `backend_port took ${port.ms} ms`);
  const again = await run.call("backend_port");
  equal(again.err, text);
  ok(again.ms < atOnceMs, `backend_port took ${again.ms} ms`);
  deepEqual(stderrLines(run, "talvo: the bundled"), [`talvo: ${text}`]);
  await sleep(500);
  deepEqual(run.events(), [], "no backend-status without a backend");
  run.child.kill("SIGTERM");
  equal((await run.exited).code, 0);
});

await scenario(
  "key from the keychain",
  { KELDA_PYTHON: python, KELDA_ANTHROPIC_API_KEY: "from-the-shell", KELDA_ANTHROPIC_KEY_SOURCE: "shell" },
  async (run) => {
    const port = (await run.until("backend_port", () => run.entry("port"))).value;
    ok(Number.isInteger(port.ok), JSON.stringify(port));
    const first = await run.until("the first launch's record", () => run.launches()[0]);
    deepEqual(pick(first), { port: port.ok, apiKey: false, keySource: false, parentPid: true });

    deepEqual((await run.call("assistant_key_store", { key: secret })).ok, true);
    const withKey = await restartByKill(run, 1);
    deepEqual(
      withKey.events.map((e) => [e.state, e.port, e.restarts, e.message]),
      [
        ["restarting", port.ok, 1, "exited (signal: 9 (SIGKILL))"],
        ["starting", port.ok, 0, null],
        ["ready", port.ok, 1, null],
      ],
    );
    deepEqual(pick(withKey.launch), { port: port.ok, apiKey: true, keySource: true, parentPid: true });
    equal((await run.call("backend_port")).ok, port.ok);

    equal((await run.call("assistant_key_store", { key: null })).ok, false);
    equal((await run.call("assistant_key_store", {})).ok, false, "deleting what is not there");
    equal((await run.call("assistant_key_store", { key: "" })).ok, true);
    const emptyKey = await restartByKill(run, 2);
    deepEqual(pick(emptyKey.launch), { port: port.ok, apiKey: false, keySource: false, parentPid: true });

    run.child.kill("SIGTERM");
    equal((await run.exited).code, 0);
    deepEqual(stderrLines(run, "talvo: signal"), ["talvo: signal 15, exiting"]);
    await run.until("the stand-in's end", () => !alive(emptyKey.launch.pid), endMs);
    equal(holdsSecret(run.dir), null, "the key is in no file and not on stderr");
  },
);

await scenario("no session bus", { KELDA_PYTHON: python, DBUS_SESSION_BUS_ADDRESS: undefined }, async (run) => {
  const port = (await run.until("backend_port", () => run.entry("port"))).value;
  ok(Number.isInteger(port.ok), JSON.stringify(port));
  const stored = await run.call("assistant_key_store", { key: secret });
  ok(typeof stored.err === "string" && stored.err.length > 0, JSON.stringify(stored));
  ok(stored.ms < atOnceMs, `assistant_key_store took ${stored.ms} ms`);
  const launch = run.launches()[0];
  deepEqual(pick(launch), { port: port.ok, apiKey: false, keySource: false, parentPid: true });

  // A crash of talvo: nothing of it runs, the parent-death signal ends the backend.
  run.child.kill("SIGKILL");
  await run.exited;
  await run.until("the backend group's end", () => groupMembers(launch.pid).length === 0, endMs);
});

// A backend that cannot start: it notes when it was started, then fails.
const crashing = path.join(work, "crashing-python");
fs.writeFileSync(
  crashing,
  `#!/bin/sh
printf '{"at": %s}\\n' "$(date +%s%3N)" >>"$KELDA_DEV_LAUNCH_REPORT"
exit 1
`,
  { mode: 0o755 },
);

await scenario("crashing backend", { KELDA_PYTHON: crashing }, async (run) => {
  const failure = "backend exited during startup (exit status: 1); gave up after 5 restarts within 120s";
  // backend_port waits through all six launches and their back-off.
  const answered = await run.until("backend_port", () => run.entry("port"), 60000);
  const port = answered.value;
  equal(port.err, failure);
  const events = run.events();
  deepEqual(events.at(-1) && [events.at(-1).state, events.at(-1).port, events.at(-1).restarts, events.at(-1).message], [
    "failed",
    null,
    0,
    failure,
  ]);
  // The page starts listening only once it has loaded, which on a loaded
  // machine may be after several launches; every relaunch it saw follows the
  // end it answers.
  for (let i = 0; i + 1 < events.length; i++) {
    if (events[i].state !== "restarting") continue;
    equal(events[i].message, "exited during startup (exit status: 1)");
    equal(events[i + 1].state, "starting", `after restart ${events[i].restarts}`);
  }
  // Every relaunch came after its back-off. Each launch notes its start before
  // it fails, and the next one starts only a back-off after that failure, so
  // the gaps between the notes hold whatever the machine's load (1 ms for
  // whole milliseconds on both sides).
  const backoff = [500, 1000, 2000, 4000, 5000];
  const starts = run.launches().map((l) => l.at);
  equal(starts.length, 6, "six launches");
  for (let i = 0; i + 1 < starts.length; i++)
    ok(starts[i + 1] - starts[i] >= backoff[i] - 1, `wait after launch ${i + 1}: ${starts[i + 1] - starts[i]} ms`);
  // On a loaded machine the page may listen only after the last launch, so the
  // whole back-off is checked by time: six launches cannot fail sooner.
  ok(answered.at - run.startedAt >= 12500 - 200, `gave up ${answered.at - run.startedAt} ms after start`);
  equal(stderrLines(run, "kelda: backend exited during startup (exit status: 1)").length, 6);
  const again = await run.call("backend_port");
  equal(again.err, failure);
  ok(again.ms < atOnceMs, `backend_port took ${again.ms} ms`);
  run.child.kill("SIGTERM");
  equal((await run.exited).code, 0);
});

// A backend that ignores SIGTERM and has started a grandchild that ignores
// it too: closing the window still leaves nothing behind.
const stubborn = path.join(work, "stubborn-src");
fs.mkdirSync(path.join(stubborn, "kelda"), { recursive: true });
fs.writeFileSync(path.join(stubborn, "kelda/__init__.py"), "");
fs.writeFileSync(
  path.join(stubborn, "kelda/server.py"),
  `import json, os, signal, subprocess, sys
from http.server import BaseHTTPRequestHandler, HTTPServer

signal.signal(signal.SIGTERM, signal.SIG_IGN)
port = int(sys.argv[sys.argv.index("--port") + 1])
grandchild = subprocess.Popen(["sleep", "600"])  # the ignored SIGTERM is inherited
with open(os.environ["KELDA_DEV_LAUNCH_REPORT"], "a") as out:
    out.write(json.dumps({"pid": os.getpid(), "grandchild": grandchild.pid, "port": port}) + "\\n")

class Health(BaseHTTPRequestHandler):
    def do_GET(self):
        body = b'{"ok": true}'
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass

HTTPServer(("127.0.0.1", port), Health).serve_forever()
`,
);

await scenario("stubborn backend", { KELDA_PYTHON: python, KELDA_BACKEND_SRC: stubborn }, async (run) => {
  const port = (await run.until("backend_port", () => run.entry("port"))).value;
  ok(Number.isInteger(port.ok), JSON.stringify(port));
  const launch = run.launches()[0];
  ok(alive(launch.grandchild));
  const closed = spawnSync(closer, ["Talvo"]);
  equal(closed.status, 0, "the window was asked to close");
  const exit = await run.until("talvo's exit", () => run.child.exitCode !== null || run.child.signalCode, 60000);
  ok(exit);
  equal(run.child.exitCode, 0);
  deepEqual(groupMembers(launch.pid), [], "nothing of the backend's group is left");
  ok(!alive(launch.pid) && !alive(launch.grandchild));
});

if (failures.length) {
  console.error(failures.join("\n\n"));
  process.exit(1);
}
