// Byte answers under load (bytes.mjs drives it): concurrent reads of one
// large file through the file-system plug-in, each checked word by word and
// let go; reads interrupted by a reload; or other calls made while many
// large reads wait. The plan comes from plan.json in
// the home folder; the harness is told where the page is through probes.
const ipc = window.__TALVO_IPC__;
const probe = (from) => ipc.invoke("selftest_probe", { from });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const readFile = (path) => ipc.invoke("plugin:fs|read_file", { path });

// The file's 32-bit words, as bytes.mjs writes them.
const word = (i) => (Math.imul(i, 2654435761) ^ 0x5bd1e995) >>> 0;

function wrongWords(buffer, size) {
  if (buffer.byteLength !== size) return "length " + buffer.byteLength;
  const words = new Uint32Array(buffer, 0, size >>> 2);
  for (let i = 0; i < words.length; i++) if (words[i] !== word(i)) return "word " + i;
  return null;
}

async function timedRead(plan) {
  const started = performance.now();
  try {
    const bytes = await readFile(plan.file);
    const ms = performance.now() - started;
    return { ms, wrong: wrongWords(bytes, plan.size) };
  } catch (e) {
    return { err: String(e) };
  }
}

// The calls a page makes beside its reads, each timed from its call to its
// answer: "none" when there was none within the plan's patience.
async function timedCalls(plan, home) {
  const timedOut = {};
  const time = async (call) => {
    const started = performance.now();
    const answered = await Promise.race([
      call.then(
        (v) => v,
        (e) => "error: " + e,
      ),
      sleep(plan.patienceMs).then(() => timedOut),
    ]);
    return answered === timedOut ? "none" : { ms: performance.now() - started, answered };
  };
  const [port, write, read] = await Promise.all([
    time(ipc.invoke("backend_port")),
    time(
      ipc.invoke("plugin:fs|write_file", new Uint8Array(1024).fill(119), {
        headers: { path: encodeURIComponent(home + "/written.bin") },
      }),
    ),
    time(readFile(home + "/small.bin").then((b) => (b.byteLength === 1024 ? "1 KiB" : b.byteLength + " bytes"))),
  ]);
  return { backend_port: port, write_file: write, small_read: read };
}

// The calls idle, then with `count` large reads asked just before them; then
// the first two large reads that complete, checked.
async function waitingCase(plan, home) {
  const idle = await timedCalls(plan, home);
  const large = [];
  let twoDone;
  const two = new Promise((resolve) => (twoDone = resolve));
  const landed = (answer) => {
    if (large.length < 2)
      large.push(answer instanceof ArrayBuffer ? wrongWords(answer, plan.size) || "whole" : String(answer));
    if (large.length === 2) twoDone();
  };
  for (let i = 0; i < plan.count; i++) readFile(plan.file).then(landed, landed);
  const waiting = await timedCalls(plan, home);
  await two;
  return { idle, waiting, large };
}

async function main() {
  const folder = (await ipc.invoke("selftest_config")).pdf.slice(0, -"/report.pdf".length);
  const home = folder.slice(0, folder.lastIndexOf("/"));
  const plan = JSON.parse(new TextDecoder().decode(await readFile(home + "/plan.json")));
  if (sessionStorage.getItem("talvo-bytes-bench") === "reloading") {
    sessionStorage.removeItem("talvo-bytes-bench");
    return probe("reloaded");
  }
  await probe("ready");
  for (;;) {
    try {
      await readFile(home + "/go");
      break;
    } catch {
      await sleep(50);
    }
  }
  if (plan.reloadAfterMs !== undefined) {
    for (let i = 0; i < plan.count; i++) readFile(plan.file).catch(() => {});
    await sleep(plan.reloadAfterMs);
    sessionStorage.setItem("talvo-bytes-bench", "reloading");
    location.reload();
    return;
  }
  if (plan.patienceMs !== undefined) {
    await ipc.invoke("selftest_report", { name: "sandbox", result: await waitingCase(plan, home) });
    return probe("done");
  }
  const result = { count: plan.count, rounds: [] };
  for (let round = 0; round < plan.rounds; round++)
    result.rounds.push(await Promise.all(Array.from({ length: plan.count }, () => timedRead(plan))));
  await ipc.invoke("selftest_report", { name: "sandbox", result });
  await probe("done");
}

main().catch((e) => ipc.invoke("selftest_report", { name: "sandbox", result: { fatal: String((e && e.stack) || e) } }));
