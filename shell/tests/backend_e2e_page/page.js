// The backend end-to-end page: logs every "backend-status" event and the
// answer of `backend_port`, then runs the commands the harness drops into the
// self-test folder (command-1.json, command-2.json, …) and logs their answers.
// Each log entry is one line of ipc-reached.txt through `selftest_probe`.
const ipc = window.__TALVO_IPC__;
const loaded = Date.now();

const log = (kind, value) => ipc.invoke("selftest_probe", { from: JSON.stringify({ kind, at: Date.now(), value }) });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function settle(promise) {
  try {
    return { ok: await promise };
  } catch (e) {
    return { err: typeof e === "string" ? e : "threw: " + (e && e.message) };
  }
}

async function timed(name, args) {
  const start = Date.now();
  const answer = await settle(ipc.invoke(name, args));
  return { ...answer, ms: Date.now() - start };
}

async function main() {
  const handler = ipc.transformCallback((e) => log("event", e.payload), false);
  await ipc.invoke("plugin:event|listen", { event: "backend-status", target: { kind: "Any" }, handler });
  await log("listening", { loaded });
  await log("port", await timed("backend_port"));

  const config = await ipc.invoke("selftest_config");
  const folder = config.pdf.slice(0, -"/report.pdf".length);
  for (let n = 1; ; n++) {
    let command;
    for (;;) {
      const read = await settle(ipc.invoke("plugin:fs|read_file", { path: `${folder}/command-${n}.json` }));
      if (read.ok) {
        command = JSON.parse(new TextDecoder().decode(new Uint8Array(read.ok)));
        break;
      }
      await sleep(50);
    }
    await log("answer", { n, ...(await timed(command.name, command.args)) });
  }
}

main().catch((e) => log("fatal", String((e && e.stack) || e)));
