// Large-file import in talvo: the real page (the end-to-end build with its
// test hook and driver) and the development backend, importing a 60 MiB binary
// STL the way a person does, the native dialog answered with the file. Timed in
// the page from the command to the end of its work: Mesh to B-rep until the
// feature dialog is open and the upload done, Import Mesh until its toast
// (the development backend refuses a mesh import once it has the whole file,
// so the time is the same work as a person's import up to the backend's own).
// Each round starts every program afresh, one after the other, so a loaded
// machine slows them alike; medians over the rounds, the load at each.
//   node import.mjs <work folder> <python> <rounds> <name>=<talvo_page_e2e build> …
// Runs inside with_keyring.sh and xvfb-run (see import.sh).
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { until } from "../../tests/backend_e2e_run.mjs";

const [work, python, roundsText, ...programs] = process.argv.slice(2);
const rounds = Number(roundsText);
const WAIT_MS = Number(process.env.IMPORT_BENCH_WAIT_MS || 300000);
const home = process.env.HOME;
const env = { ...process.env, KELDA_PYTHON: python, NO_AT_BRIDGE: "1", TALVO_SELFTEST_URL: "http://127.0.0.1:9" };
delete env.KELDA_BACKEND_SRC;

// A binary STL of 1,250,000 triangles: 62.5 MB, under the development backend's 64 MiB.
const file = path.join(home, "scan.stl");
const triangles = 1250000;
const stl = Buffer.alloc(84 + 50 * triangles);
stl.write("talvo import benchmark", 0);
stl.writeUInt32LE(triangles, 80);
for (let t = 0; t < triangles; t++) {
  const at = 84 + 50 * t;
  const x = t % 1000, y = Math.floor(t / 1000);
  const corners = [x, y, 0, x + 1, y, 0, x, y + 1, 0];
  stl.writeFloatLE(0, at), stl.writeFloatLE(0, at + 4), stl.writeFloatLE(1, at + 8);
  corners.forEach((v, i) => stl.writeFloatLE(v, at + 12 + 4 * i));
}
fs.writeFileSync(file, stl);

// One start of a program; the driver runs the code the harness drops into its
// self-test folder and logs each answer in ipc-reached.txt.
let starts = 0;
function start(bin) {
  const folder = path.join(home, `selftest-${++starts}`);
  fs.mkdirSync(folder);
  const child = spawn(bin, [], { env: { ...env, TALVO_SELFTEST: folder }, stdio: "ignore" });
  return { child, folder, commands: 0 };
}
function log(run) {
  try {
    return fs
      .readFileSync(path.join(run.folder, "ipc-reached.txt"), "utf8")
      .split("\n")
      .filter((l) => l.startsWith("{"))
      .map((l) => JSON.parse(l));
  } catch {
    return [];
  }
}
async function evaluate(run, code) {
  const n = ++run.commands;
  const name = path.join(run.folder, `command-${n}.json`);
  fs.writeFileSync(name + ".part", JSON.stringify({ code }));
  fs.renameSync(name + ".part", name);
  const answer = await until(
    `the answer to command ${n}`,
    () => log(run).find((e) => e.kind === "answer" && e.value.n === n),
    WAIT_MS,
    () => "the page's log:\n" + log(run).map((e) => JSON.stringify(e)).join("\n"),
  );
  if ("err" in answer.value) throw new Error(answer.value.err);
  return answer.value.ok;
}

// The page: a new document, the dialog answering the file, and the command timed.
const READY = `
  await h.until(() => k.mainStore.getState().health.status === "ok" && k.runCommand("file.new"), "the backend");
  await h.until(() => k.mainStore.getState().docId, "the new document");
  const ipc = window.__TALVO_IPC__;
  const invoke = ipc.invoke;
  ipc.invoke = (cmd, args, options) =>
    cmd === "plugin:dialog|open" ? Promise.resolve(${JSON.stringify(file)}) : invoke(cmd, args, options);
  return true;`;
const when = (store, test) => `new Promise((resolve) => {
    if ((${test})(${store}.getState())) return resolve();
    const stop = ${store}.subscribe((s) => { if ((${test})(s)) { stop(); resolve(); } });
  })`;
const TIMED = {
  "Mesh to B-rep": `
    const started = performance.now();
    if (!k.runCommand("import.meshToBrep")) throw new Error("Mesh to B-rep is not enabled");
    await ${when("k.mainStore", "(s) => s.dialog?.featureType === 'mesh_to_brep'")};
    await ${when("k.exchange", "(s) => s.busy === null")};
    const ms = performance.now() - started;
    k.mainStore.setState({ dialog: null });
    return ms;`,
  "Import Mesh": `
    const started = performance.now();
    if (!k.runCommand("import.mesh")) throw new Error("Import Mesh is not enabled");
    await ${when("k.mainStore", "(s) => s.toasts.some((t) => /^Imported scan.stl|^Importing scan.stl failed/.test(t.text))")};
    return performance.now() - started;`,
};

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const times = {};
for (let round = 1; round <= rounds; round++) {
  for (const program of programs) {
    const [name, bin] = program.split("=");
    const load = os.loadavg()[0];
    const run = start(bin);
    try {
      await evaluate(run, READY);
      for (const [command, code] of Object.entries(TIMED)) {
        const ms = await evaluate(run, code);
        (times[`${name} ${command}`] ??= []).push(ms);
        console.log(`round ${round} ${name.padEnd(8)} ${command.padEnd(14)} ${ms.toFixed(0).padStart(6)} ms  load ${load.toFixed(1)}`);
      }
    } finally {
      run.child.kill("SIGTERM");
      await new Promise((r) => (run.child.exitCode !== null ? r() : run.child.once("exit", r)));
    }
  }
}
console.log("\nmedian over rounds");
for (const [key, xs] of Object.entries(times)) console.log(`${key.padEnd(30)} ${median(xs).toFixed(0).padStart(6)} ms`);
