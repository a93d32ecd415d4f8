// A local process that holds every WebSocket place of the development backend
// and keeps them fresh, against a page's connection: it opens greeted
// WebSockets until no more are let in, then for the length of the run sends a
// message on each of them and opens a newcomer every 100 ms. Meanwhile a
// stand-in page renames a document every 320 ms and, as the page does,
// connects again and greets whenever its connection closes. Prints how often
// the page's connection was closed, how many renames failed, and what became
// of the newcomers.
//   node bench/hold.mjs [seconds = 30]
import { spawn } from "node:child_process";
import { once } from "node:events";
import { loadavg } from "node:os";
import { launchBackend, rpc } from "../testkit/backend.mjs";

const seconds = Number(process.argv[2] ?? 30);
const NEWCOMER_MS = 100;
const RENAME_MS = 320;
/** Places the attacker tries to fill before the run: more than either version of the backend keeps. */
const HOLDERS = 600;

const wsModule = import.meta.resolve("ws");

/**
 * The attacker, in a process of its own. Prints one line once it holds what it
 * can, then one line with the newcomers' fates when told to stop.
 */
const ATTACKER = `
import WebSocket from ${JSON.stringify(wsModule)};
const [port, holders, every] = process.argv.slice(1).map(Number);
const kept = new Set();
const fates = {};
const tally = (key) => (fates[key] = (fates[key] ?? 0) + 1);
const hello = JSON.stringify({ jsonrpc: "2.0", id: 1, method: "session.hello" });
/** Opens a WebSocket that greets; resolves with its fate: greeted, or its close code and reason. */
const open = (name) => new Promise((resolve) => {
  const ws = new WebSocket("ws://127.0.0.1:" + port + "/ws?actor=user%3A" + name, { origin: "talvo://localhost" });
  let done = false;
  ws.on("error", () => {});
  ws.on("open", () => ws.send(hello));
  ws.on("message", () => {
    if (done) return;
    done = true;
    kept.add(ws);
    resolve("greeted");
  });
  ws.on("close", (code, reason) => {
    kept.delete(ws);
    if (done) return;
    done = true;
    resolve(code + (reason.length ? " " + reason : ""));
  });
});
for (let i = 0; i < holders; i++) await open("holder" + i);
console.log(JSON.stringify({ held: kept.size }));
let n = 0;
const timer = setInterval(() => {
  // Every place it holds is heard from just before the newcomer comes.
  for (const ws of kept) ws.send(hello);
  open("newcomer" + n++).then(tally);
}, every);
process.stdin.on("data", () => {
  clearInterval(timer);
  console.log(JSON.stringify({ newcomers: n, fates, heldAtEnd: kept.size }));
  process.exit(0);
});
`;

function child(script, args) {
  const proc = spawn(process.execPath, ["--input-type=module", "-e", script, ...args.map(String)], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const lines = [];
  const waiting = [];
  let out = "";
  proc.stdout.on("data", (chunk) => {
    out += chunk;
    for (let end = out.indexOf("\n"); end >= 0; end = out.indexOf("\n")) {
      const line = JSON.parse(out.slice(0, end));
      out = out.slice(end + 1);
      const next = waiting.shift();
      if (next) next(line);
      else lines.push(line);
    }
  });
  const line = () => (lines.length ? Promise.resolve(lines.shift()) : new Promise((r) => waiting.push(r)));
  return { proc, line };
}

/** The stand-in page: connects, greets, and connects again each time its connection closes. */
function page(port) {
  const state = { client: null, closes: 0, closeReasons: {} };
  const connect = async () => {
    const client = await rpc(port);
    await client.request("session.hello");
    client.ws.once("close", (code, reason) => {
      state.closes++;
      const key = code + (reason.length ? " " + reason : "");
      state.closeReasons[key] = (state.closeReasons[key] ?? 0) + 1;
      state.client = null;
      if (!state.stopped) state.reconnecting = connect().catch(() => {});
    });
    state.client = client;
  };
  return { state, connect };
}

const { port, child: backend } = await launchBackend();
try {
  const stand = page(port);
  await stand.connect();
  const { doc_id } = await stand.state.client.request("doc.create", { name: "Held" });

  const attacker = child(ATTACKER, [port, HOLDERS, NEWCOMER_MS]);
  const { held } = await attacker.line();
  console.log(
    `load ${loadavg()
      .map((l) => l.toFixed(2))
      .join(
        " ",
      )}; the attacker holds ${held} greeted WebSockets, a newcomer every ${NEWCOMER_MS} ms for ${seconds} s`,
  );
  const closedBefore = stand.state.closes;
  stand.state.closeReasons = {};
  const renames = { tried: 0, failed: 0, reasons: {} };
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    renames.tried++;
    const client = stand.state.client;
    const answer = client
      ? await client.call("doc.rename", { doc_id, name: "Held " + renames.tried })
      : { error: { message: "no connection" } };
    if (answer.error) {
      renames.failed++;
      renames.reasons[answer.error.message] = (renames.reasons[answer.error.message] ?? 0) + 1;
    }
    await new Promise((resolve) => setTimeout(resolve, RENAME_MS));
  }
  attacker.proc.stdin.end("x");
  const outcome = await attacker.line();
  await once(attacker.proc, "exit");
  stand.state.stopped = true;
  console.log(
    `page connection closed ${stand.state.closes - closedBefore} times in the run (${closedBefore} while the attacker filled the places) ${JSON.stringify(stand.state.closeReasons)}; ` +
      `renames failed ${renames.failed} of ${renames.tried} ${JSON.stringify(renames.reasons)}`,
  );
  console.log(`newcomers: ${JSON.stringify(outcome)}`);
  stand.state.client?.ws.close();
} finally {
  backend.kill("SIGTERM");
}
