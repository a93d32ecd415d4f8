// Byte answers under load (bytes.mjs drives it): concurrent reads of one
// large file through the file-system plug-in, each checked word by word and
// let go, or reads interrupted by a reload. The plan comes from plan.json in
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
  const result = { count: plan.count, rounds: [] };
  for (let round = 0; round < plan.rounds; round++)
    result.rounds.push(await Promise.all(Array.from({ length: plan.count }, () => timedRead(plan))));
  await ipc.invoke("selftest_report", { name: "sandbox", result });
  await probe("done");
}

main().catch((e) => ipc.invoke("selftest_report", { name: "sandbox", result: { fatal: String((e && e.stack) || e) } }));
