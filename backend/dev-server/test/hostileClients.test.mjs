// The development backend against clients that mean harm: each test makes the
// attack over real HTTP and WebSocket, then checks that nothing escaped, no
// document was lost or changed and the backend still answers.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { once } from "node:events";
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, it } from "node:test";
import { pathToFileURL } from "node:url";
import WebSocket from "ws";
import {
  held,
  PAGE_ORIGIN,
  probe,
  rpc,
  sketchOp,
  startBackend,
  until,
  upload,
} from "../testkit/devBackend.mjs";

const MiB = 1024 * 1024;
const MAX_CONNECTIONS = 512;
/** Has the backend count what its connections hold (`held`). */
const HOOKS = { KELDA_DEV_TEST_HOOKS: "1" };
/**
 * Waits for a whole attack to be read or ended; only a hung run reaches it. Eight readers taking
 * forty answers of 4 MiB each took over a minute on a machine under full load.
 */
const LONG_WAIT_MS = 300_000;

const nested = (depth, inner = "0") => "[".repeat(depth) + inner + "]".repeat(depth);
const frame = (id, method, params) => JSON.stringify({ jsonrpc: "2.0", id, method, params });

/** Waits for a promise; only a hung run reaches the bound. */
function within(promise, what) {
  let timer;
  const bound = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error("timed out waiting for " + what)), LONG_WAIT_MS);
  });
  return Promise.race([promise, bound]).finally(() => clearTimeout(timer));
}

async function waitFor(condition, what, ms = LONG_WAIT_MS) {
  const deadline = Date.now() + ms;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error("timed out waiting for " + what);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

/** Whether the backend still holds its end of the connection from `clientPort` (a row with a live socket). */
function serverHolds(serverPort, clientPort) {
  const hex = (port) => port.toString(16).toUpperCase().padStart(4, "0");
  const needle = ` 0100007F:${hex(serverPort)} 0100007F:${hex(clientPort)} `;
  return readFileSync("/proc/net/tcp", "latin1")
    .split("\n")
    .some((row) => row.includes(needle) && row.trim().split(/\s+/)[9] !== "0");
}

/** The resident size of a process and its peak since start or since the peak was last reset. */
function memory(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const kib = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(status)[1]) * 1024;
  return { rss: kib("VmRSS"), peak: kib("VmHWM") };
}

/** The queues of a loopback TCP socket (local port, remote port) in bytes, or null when it is gone. */
function queues(localPort, remotePort) {
  const hex = (port) => port.toString(16).toUpperCase().padStart(4, "0");
  const needle = ` 0100007F:${hex(localPort)} 0100007F:${hex(remotePort)} `;
  const row = readFileSync("/proc/net/tcp", "latin1")
    .split("\n")
    .find((line) => line.includes(needle));
  if (!row) return null;
  const [tx, rx] = row.trim().split(/\s+/)[4].split(":");
  return { tx: parseInt(tx, 16), rx: parseInt(rx, 16) };
}

/**
 * Whether the backend has read all a client sent, or ended its connection: nothing left in the
 * client's send queue or in the backend's receive queue.
 */
function allRead(serverPort, clientPort) {
  const [server, client] = [queues(serverPort, clientPort), queues(clientPort, serverPort)];
  return server === null || client === null || (server.rx === 0 && client.tx === 0);
}

/**
 * Opens connections whose clients read nothing and sends each one's requests in one write; answers
 * the readers, counting what each receives once it reads again.
 */
async function pausedReaders(port, count, ask) {
  const readers = [];
  for (let i = 0; i < count; i++) {
    const ws = new WebSocket(`ws://127.0.0.1:${port}/ws?actor=user%3Aidle${i}`, { origin: PAGE_ORIGIN });
    await once(ws, "open");
    const reader = { ws, clientPort: ws._socket.localPort, answers: 0, closed: false };
    ws.on("message", () => reader.answers++);
    ws.on("close", () => (reader.closed = true));
    ws.on("error", () => {});
    ws._socket.pause();
    ws._socket.cork();
    ask(ws);
    ws._socket.uncork();
    readers.push(reader);
  }
  return readers;
}

const work = mkdtempSync(join(tmpdir(), "talvo-dev-hostile-"));
after(() => rmSync(work, { recursive: true, force: true }));

describe("development backend against hostile clients", () => {
  it("refuses messages nested deeper than 256 levels, answers what it cannot write with errors and keeps the document", async () => {
    const { port, child } = await startBackend();
    const client = await rpc(port);
    const { doc_id } = await client.request("doc.create", { name: "Kept" });
    await client.request("op.apply", { doc_id, op: { op: "param.create", name: "w", expression: "12 mm" } });

    // Sent as text: writing such a value in this process would exhaust the stack too.
    const deep = nested(10_000);
    client.ws.send(`{"jsonrpc":"2.0","id":${deep},"method":"doc.list"}`);
    client.ws.send(
      `{"jsonrpc":"2.0","id":901,"method":"context.capture","params":{"doc_id":"${doc_id}","camera":${deep}}}`,
    );
    client.ws.send(
      `{"jsonrpc":"2.0","id":902,"method":"selection.set","params":{"doc_id":"${doc_id}","items":${deep}}}`,
    );
    // The message and its params are two levels: items 255 deep pass the limit by one.
    client.ws.send(frame(903, "selection.set", { doc_id, items: JSON.parse(nested(255)) }));
    await until(() => client.loose.length === 4, "four refusals");
    for (const refusal of client.loose)
      assert.deepEqual(refusal, {
        jsonrpc: "2.0",
        id: null,
        error: { code: -32600, message: "the message nests deeper than 256 levels" },
      });
    const nothing = await client.request("selection.get", { doc_id });
    assert.deepEqual(nothing, { doc_id, actor: null, items: [] }, "nothing nested was stored");

    const atLimit = JSON.parse(nested(254));
    await client.request("selection.set", { doc_id, items: atLimit });
    assert.deepEqual((await client.request("selection.get", { doc_id })).items, atLimit);
    const capture = await client.request("context.capture", { doc_id, camera: atLimit });
    assert.deepEqual([capture.camera, capture.selection.items], [atLimit, atLimit]);

    // An answer longer than a string may be (140 copies of a 4 MiB document) cannot be written:
    // each request of the batch is answered with an error instead.
    const big = await client.request("doc.create", { name: "n".repeat(4 * MiB) });
    const answers = await client.batch(
      Array.from({ length: 140 }, () => ["doc.get", { doc_id: big.doc_id }]),
    );
    for (const answer of answers)
      assert.deepEqual(answer.error, {
        code: -32603,
        message: "the answer could not be sent: Invalid string length",
      });

    const { document } = await client.request("doc.get", { doc_id });
    assert.deepEqual([document.name, document.parameters.map((p) => p.name)], ["Kept", ["w"]]);
    const saved = await client.request("exchange.export", { doc_id, format: "kelda" });
    assert.match(Buffer.from(saved.data, "base64").toString(), /"name": "Kept"/);
    assert.equal(child.exitCode, null, "the backend still runs");
    assert.equal(await probe(port), true);
    client.ws.close();
  });

  const canSwitchUser = process.getuid?.() === 0 && spawnSync("setpriv", ["--version"]).status === 0;
  it(
    "serves nothing to a client of another user, over HTTP or WebSocket",
    { skip: !canSwitchUser && "running a client as another user needs root and setpriv" },
    async () => {
      const { port } = await startBackend();
      const owner = await rpc(port);
      const { doc_id } = await owner.request("doc.create", { name: "Private" });
      await owner.request("op.apply", {
        doc_id,
        op: { op: "param.create", name: "secret", expression: "7 mm" },
      });

      // The client lists, renames and exports the document, as the attack did; no Origin header.
      const wsModule = pathToFileURL(createRequire(import.meta.url).resolve("ws")).href;
      const script = join(work, "client.mjs");
      writeFileSync(
        script,
        `import { request } from "node:http";
import WebSocket from ${JSON.stringify(wsModule)};
const [port, docId, name] = process.argv.slice(2);
const http = (path) => new Promise((resolve) => {
  const req = request({ host: "127.0.0.1", port, path }, (res) => {
    let body = "";
    res.on("data", (chunk) => (body += chunk));
    res.on("end", () => resolve({ status: res.statusCode, body }));
  });
  req.on("error", (error) => resolve({ error: error.code ?? error.message }));
  req.end();
});
const socket = () => new Promise((resolve) => {
  const ws = new WebSocket("ws://127.0.0.1:" + port + "/ws?actor=user%3Alocal");
  const answers = [];
  let opened = false;
  ws.on("open", () => {
    opened = true;
    ws.send(JSON.stringify([
      { jsonrpc: "2.0", id: 1, method: "doc.list" },
      { jsonrpc: "2.0", id: 2, method: "doc.rename", params: { doc_id: docId, name } },
      { jsonrpc: "2.0", id: 3, method: "exchange.export", params: { doc_id: docId, format: "kelda" } },
    ]));
  });
  ws.on("message", (data) => {
    answers.push(...JSON.parse(data.toString()));
    if (answers.length === 3) ws.close();
  });
  ws.on("error", () => {});
  ws.on("close", () => resolve({ opened, answers }));
});
const health = await http("/health");
const about = await http("/about");
console.log(JSON.stringify({ uid: process.getuid(), health, about, socket: await socket() }));
`,
      );
      chmodSync(work, 0o755);
      chmodSync(script, 0o644);
      const run = async (asUser, name) => {
        const command = asUser ? "setpriv" : process.execPath;
        const prefix = asUser ? ["--reuid=65534", "--regid=65534", "--clear-groups", process.execPath] : [];
        const client = spawn(command, [...prefix, script, String(port), doc_id, name], {
          stdio: ["ignore", "pipe", "inherit"],
        });
        let out = "";
        client.stdout.on("data", (chunk) => (out += chunk));
        const [code] = await once(client, "exit");
        assert.equal(code, 0);
        return JSON.parse(out);
      };

      // The same client as the owner: it works, so what the other user got is the backend's refusal.
      const own = await run(false, "Renamed by its owner");
      assert.equal(own.health.status, 200);
      assert.equal(own.socket.opened, true);
      assert.equal(own.socket.answers.find((a) => a.id === 3).result.filename, "Renamed by its owner.talvo");

      const other = await run(true, "Stolen");
      assert.equal(other.uid, 65534);
      assert.equal(other.health.status, undefined, "no HTTP answer");
      assert.equal(other.about.status, undefined, "no HTTP answer");
      assert.deepEqual(other.socket, { opened: false, answers: [] });

      const { document } = await owner.request("doc.get", { doc_id });
      assert.equal(document.name, "Renamed by its owner", "the other user changed nothing");
      assert.deepEqual(
        (await owner.request("doc.list")).map((d) => d.name),
        ["Renamed by its owner"],
      );
      assert.equal(await probe(port), true);
      owner.ws.close();
    },
  );

  it("keeps no record of the methods it was sent: 256 MiB of method names fit a 160 MB heap", async () => {
    const { port, child } = await startBackend({ NODE_OPTIONS: "--max-old-space-size=160" });
    const client = await rpc(port);
    const { doc_id } = await client.request("doc.create", { name: "Kept" });
    const ended = once(child, "exit");
    for (let i = 0; i < 64; i++)
      client.ws.send(JSON.stringify({ jsonrpc: "2.0", method: String(i).padEnd(4 * MiB, "m") }));
    // Answered in turn after all 64: each was handled, and none was kept.
    const list = await Promise.race([
      client.request("doc.list"),
      ended.then(([code, signal]) => assert.fail("the backend ended: " + (signal ?? code))),
    ]);
    assert.deepEqual(
      list.map((d) => d.doc_id),
      [doc_id],
    );
    assert.equal(child.exitCode, null);
    client.ws.close();
  });

  it("answers clients that stop reading only as they read: eight asking 40 times for a 4 MiB document hold little", async () => {
    const { port, child } = await startBackend();
    const page = await rpc(port);
    const { doc_id } = await page.request("doc.create", { name: "n".repeat(4 * MiB) });
    // The growth is measured from here: the peak resident size starts again at the present one.
    writeFileSync(`/proc/${child.pid}/clear_refs`, "5");
    const before = memory(child.pid).rss;

    const readers = await pausedReaders(port, 8, (ws) => {
      for (let r = 1; r <= 40; r++) ws.send(frame(r, "doc.get", { doc_id }));
    });
    await waitFor(
      () => readers.every((r) => allRead(port, r.clientPort)),
      "every request read by the backend",
    );
    // A round trip on the page's connection after the backend read them: their answers were made by now.
    await page.request("doc.list");
    const grown = memory(child.pid).peak - before;
    // Made for readers that read nothing, 4 MiB answers would hold 1,280 MiB, or the caps' 512 MiB.
    assert.ok(grown < 256 * MiB, `the backend grew by ${grown / MiB} MiB`);

    for (const r of readers) r.ws._socket.resume();
    await waitFor(() => readers.every((r) => r.answers === 40 || r.closed), "the answers read");
    assert.deepEqual(
      readers.map((r) => [r.answers, r.closed]),
      readers.map(() => [40, false]),
    );
    const { document } = await page.request("doc.get", { doc_id });
    assert.equal(document.name.length, 4 * MiB);
    for (const r of readers) r.ws.terminate();
    page.ws.close();
  });

  it("ends connections that neither read nor stop asking, alone and together, and serves the page on", async () => {
    const { port, child } = await startBackend();
    const page = await rpc(port);
    const { doc_id } = await page.request("doc.create", { name: "n".repeat(4 * MiB) });
    const padding = "p".repeat(4 * MiB);

    // [connections, requests each]: one 4 MiB answer waits to be read, then requests of 4 MiB wait
    // their turn: 40 of them pass the 256 MiB a connection may hold, three times 30 the 512 MiB of all.
    for (const [connections, requests] of [
      [1, 40],
      [3, 30],
    ]) {
      const readers = await pausedReaders(port, connections, (ws) => {
        ws.send(frame(0, "doc.get", { doc_id }));
        for (let r = 1; r <= requests; r++) ws.send(frame(r, "doc.list", { padding }));
      });
      // Ended while its client still reads nothing: close() would have waited for a handshake forever.
      await waitFor(() => readers.some((r) => !serverHolds(port, r.clientPort)), "a connection ended");
      const listed = await page.request("doc.list");
      assert.deepEqual(
        listed.map((d) => d.doc_id),
        [doc_id],
        "the page's connection still answers",
      );
      for (const r of readers) r.ws.terminate();
    }
    assert.equal(child.exitCode, null);
    page.ws.close();
  });

  it("lets the page, a new client and the health probe in while 512 silent WebSockets and 532 silent connections are held", async () => {
    // Limits long enough that no connection here is closed for its silence: the caps alone are tried.
    const { port } = await startBackend({
      ...HOOKS,
      KELDA_DEV_REQUEST_HEAD_MS: "600000",
      KELDA_DEV_GREETING_MS: "600000",
    });
    const page = await rpc(port);
    await page.request("session.hello");
    const silent = [];
    const opened = (socket, event) =>
      new Promise((resolve) => {
        socket.once(event, resolve);
        socket.once("close", resolve);
      });
    // WebSockets that never send a message (one more than the page leaves room for), then
    // connections that never send a request (20 more than their room holds).
    for (let i = 0; i < 2 * MAX_CONNECTIONS + 20; i++) {
      const socket =
        i < MAX_CONNECTIONS
          ? new WebSocket(`ws://127.0.0.1:${port}/ws?actor=user%3Asilent${i}`, { origin: PAGE_ORIGIN })
          : connect(port, "127.0.0.1");
      const entry = { closed: false };
      socket.on("error", () => {});
      socket.on("close", () => (entry.closed = true));
      silent.push(entry);
      await opened(socket, i < MAX_CONNECTIONS ? "open" : "connect");
    }
    await waitFor(
      () => silent.filter((e) => e.closed).length >= 21,
      "the silent connections beyond the caps ended",
    );

    assert.equal(await probe(port), true, "the health probe gets through");
    const later = await rpc(port);
    assert.deepEqual(await later.request("doc.list"), [], "a new client gets through");
    assert.deepEqual(await page.request("doc.list"), [], "the page's idle connection stays");
    const { connections } = await held(port);
    assert.ok(connections <= 2 * MAX_CONNECTIONS, connections + " connections open");
    page.ws.close();
    later.ws.close();
  });

  it("closes connections that send no request or no first message in time and keeps the idle page", async () => {
    // Short, yet long enough that the page's own connection and greeting are never late for them.
    const limits = { requestHead: 2000, greeting: 3000 };
    const { port } = await startBackend({
      ...HOOKS,
      KELDA_DEV_REQUEST_HEAD_MS: String(limits.requestHead),
      KELDA_DEV_GREETING_MS: String(limits.greeting),
    });
    const page = await rpc(port);
    await page.request("session.hello");
    // Cut off with a reset: an error comes before the close.
    const closed = (socket) => {
      socket.on("error", () => {});
      return new Promise((resolve) => socket.once("close", resolve));
    };
    const silentTcp = connect(port, "127.0.0.1");
    const halfHead = connect(port, "127.0.0.1", function () {
      this.write(`GET /health HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n`);
    });
    const silentWs = new WebSocket(`ws://127.0.0.1:${port}/ws?actor=user%3Amute`, { origin: PAGE_ORIGIN });
    const halfMessage = new WebSocket(`ws://127.0.0.1:${port}/ws?actor=user%3Ahalf`, { origin: PAGE_ORIGIN });
    halfMessage.once("open", () => halfMessage._socket.write(Buffer.from([0x81, 0xfe, 0x01, 0x00])));
    await within(
      Promise.all([silentTcp, halfHead, silentWs, halfMessage].map(closed)),
      "the silent connections closed",
    );
    // Greeted before them, the page's connection has been idle longer than both limits.
    assert.equal(page.ws.readyState, WebSocket.OPEN);
    assert.deepEqual(await page.request("doc.list"), [], "the idle page is served on");
    assert.equal(await probe(port), true);
    page.ws.close();
  });

  it("forgets the selections of actors who leave and ends a connection whose actor keeps too much", async () => {
    const { port } = await startBackend(HOOKS);
    const page = await rpc(port);
    const { doc_id } = await page.request("doc.create", { name: "Shared" });
    const baseline = await held(port);
    const settled = (count) =>
      waitFor(async () => (await held(port)).webSockets === count, count + " WebSockets");
    const selectionOf = async (actor) => (await page.request("selection.get", { doc_id, actor })).items;
    const items = ["s".repeat(MiB)];

    // Any name is an actor: each selects 1 MiB and leaves.
    for (let i = 0; i < 20; i++) {
      const actor = await rpc(port, { actor: `user:leaver-${i}` });
      await actor.request("selection.set", { doc_id, items });
      assert.ok((await held(port)).kept >= 2 * MiB, "what an actor keeps is counted");
      actor.ws.close();
      await once(actor.ws, "close");
    }
    await settled(1);
    const after = await held(port);
    assert.deepEqual([after.kept, after.held], [baseline.kept, baseline.held], "back to what it held before");
    assert.deepEqual(await selectionOf("user:leaver-0"), []);

    // Kept while the actor has a connection open, whichever set it.
    const [first, second] = [
      await rpc(port, { actor: "user:twice" }),
      await rpc(port, { actor: "user:twice" }),
    ];
    await first.request("selection.set", { doc_id, items });
    first.ws.close();
    await once(first.ws, "close");
    await settled(2);
    assert.deepEqual(await selectionOf("user:twice"), items);
    assert.ok((await held(port)).kept >= 2 * MiB);
    second.ws.close();
    await once(second.ws, "close");
    await settled(1);
    assert.deepEqual(await selectionOf("user:twice"), []);
    assert.equal((await held(port)).kept, 0);

    // An actor selecting 14 MiB (28 MiB held) in each of ten documents passes the 256 MiB a
    // connection may hold: its connection is ended and what it kept goes with it.
    const hoarder = await rpc(port, { actor: "user:hoarder" });
    const hoarderClosed = once(hoarder.ws, "close");
    const large = ["k".repeat(14 * MiB)];
    let answered = 0;
    for (let i = 0; i < 10 && hoarder.ws.readyState === WebSocket.OPEN; i++) {
      const other = await page.request("doc.create", { name: "Other " + i });
      const answer = await Promise.race([
        hoarder.call("selection.set", { doc_id: other.doc_id, items: large }),
        hoarderClosed,
      ]);
      if (answer?.result) answered++;
    }
    await within(hoarderClosed, "the hoarder's connection ended");
    assert.equal(answered, 9, "ended once it held more than 256 MiB");
    await settled(1);
    assert.equal((await held(port)).kept, 0);
    assert.deepEqual(await selectionOf("user:hoarder"), []);
    assert.deepEqual(await page.request("doc.list").then((docs) => docs.length), 11, "the page is served on");
    page.ws.close();
  });

  it("counts messages still being received against the caps, ends connections past them and frees what they held", async () => {
    const { port } = await startBackend(HOOKS);
    const page = await rpc(port);
    await page.request("session.hello");
    // Each stops one byte short of a 16 MiB text frame: 14 bytes of header and the payload less one.
    const length = 16 * MiB - 64;
    const header = Buffer.from([0x81, 0x80 | 127, ...new Array(8).fill(0), 1, 2, 3, 4]);
    header.writeBigUInt64BE(BigInt(length), 2);
    const payload = Buffer.alloc(length - 1, 0x61);
    const stalled = [];
    for (let i = 0; i < 40; i++) {
      const client = await rpc(port, { actor: `user:stall-${i}` });
      await client.request("session.hello");
      client.ws.on("error", () => {});
      const socket = client.ws._socket;
      socket.write(header);
      socket.write(payload);
      stalled.push({ client, socket, clientPort: socket.localPort });
    }
    await waitFor(
      () => stalled.every((s) => s.socket.writableLength === 0 && allRead(port, s.clientPort)),
      "every byte read by the backend or its connection ended",
    );
    const counts = await held(port);
    const open = counts.webSockets - 1;
    assert.equal(counts.incoming, open * (14 + length - 1), "each unfinished message is counted");
    // 40 of them would hold 640 MiB: those past 512 MiB were ended.
    assert.ok(
      counts.incoming <= 512 * MiB && open < stalled.length,
      `${open} held, ${counts.incoming / MiB} MiB`,
    );
    assert.deepEqual(await page.request("doc.list"), [], "the page is served on");

    for (const s of stalled) s.client.ws.terminate();
    await waitFor(async () => (await held(port)).webSockets === 1, "the backend saw them close");
    const after = await held(port);
    assert.deepEqual([after.incoming, after.held], [0, 0], "nothing is counted once they closed");
    page.ws.close();
  });

  it("answers an id that is not a text, a number or null as an invalid request, and runs nothing", async () => {
    const { port } = await startBackend();
    const client = await rpc(port);
    const create = (id) => `{"jsonrpc":"2.0","id":${id},"method":"doc.create","params":{"name":"x"}}`;
    for (const id of ['{"x":1}', "[1]", "true"]) client.ws.send(create(id));
    client.ws.send(`[${create('{"x":1}')},{"jsonrpc":"2.0","id":"b","method":"doc.list"}]`);
    await until(() => client.loose.length === 5, "the answers");
    const invalid = { jsonrpc: "2.0", id: null, error: { code: -32600, message: "invalid request" } };
    assert.deepEqual(client.loose, [
      invalid,
      invalid,
      invalid,
      invalid,
      { jsonrpc: "2.0", id: "b", result: [] },
    ]);
    assert.deepEqual(await client.request("doc.list"), [], "no document was made");
    client.ws.close();
  });

  it("counts every request of a batch against the flood limit and refuses batches over 1,000", async () => {
    const { port } = await startBackend();
    const client = await rpc(port);
    client.ws.send(
      JSON.stringify(
        Array.from({ length: 1001 }, (_, i) => ({
          jsonrpc: "2.0",
          id: 10_000 + i,
          method: "doc.create",
          params: { name: "x" },
        })),
      ),
    );
    await until(() => client.loose.length === 1, "the refusal");
    assert.deepEqual(client.loose[0], {
      jsonrpc: "2.0",
      id: null,
      error: { code: -32600, message: "a batch may hold at most 1000 requests" },
    });
    assert.deepEqual(await client.request("doc.list"), [], "nothing of the batch ran");

    const started = Date.now();
    const batches = Array.from({ length: 5 }, () =>
      client.batch(Array.from({ length: 1000 }, () => ["doc.list", {}])),
    );
    const answers = (await Promise.all(batches)).flat();
    const seconds = (Date.now() - started) / 1000;
    const served = answers.filter((a) => "result" in a).length;
    const refused = answers.filter(
      (a) => a.error?.code === -32012 && a.error.message === "too many requests",
    );
    assert.equal(served + refused.length, 5000, "every request is answered");
    // A burst of 2,000 and 1,000 a second after it, whatever the requests came in.
    assert.ok(served <= 2000 + 1000 * seconds, `${served} requests served in ${seconds} s`);
    assert.deepEqual(await client.request("doc.list"), []);
    client.ws.close();
  });

  it("refuses document files with repeated ids or names, nested too deep or too large once written", async () => {
    const { port } = await startBackend();
    const client = await rpc(port);
    const { doc_id } = await client.request("doc.create", { name: "Source" });
    const apply = (op) => client.request("op.apply", { doc_id, op });
    await apply({ op: "param.create", name: "w", expression: "12 mm" });
    await apply({ ...sketchOp, feature_id: "s1" });
    await apply({ op: "sketch.add_entity", sketch_id: "s1", entity: { id: "p", type: "point", x: 1, y: 2 } });
    const exported = await client.request("exchange.export", { doc_id, format: "kelda" });
    const file = JSON.parse(Buffer.from(exported.data, "base64").toString());
    await client.request("doc.rename", { doc_id, name: "Source, still open" });
    const variant = (change) => {
      const copy = structuredClone(file);
      change(copy.document);
      return Buffer.from(JSON.stringify(copy));
    };
    const twice = (list) => list.push(structuredClone(list[0]));
    const before = await client.request("doc.list");

    for (const [name, bytes, reason] of [
      ["feature", variant((d) => twice(d.features)), 'feature id "s1" is used twice'],
      ["parameter", variant((d) => twice(d.parameters)), 'name "w" is used twice'],
      ["sketch", variant((d) => twice(d.sketches)), 'sketch id "s1" is used twice'],
      ["entity", variant((d) => twice(d.sketches[0].entities)), 'entity id "p" is used twice in sketch "s1"'],
      [
        "nested",
        Buffer.from(`{"format":"talvo-dev-document","version":1,"document":${nested(10_000)}}`),
        "the file is not a Talvo document: it nests deeper than 256 levels",
      ],
      [
        // 1 MiB as sent, about 240 MiB as written with its indentation: it could never be saved.
        "too large",
        variant((d) => (d.routing_rules = JSON.parse(nested(200, Array(600_000).fill(0).join(","))))),
        /^the document is too large for a document file \(2\d\d\.\d MiB\): a file may hold 64 MiB$/,
      ],
    ]) {
      const sent = await upload(client, bytes);
      const refused = await client.call("exchange.import", {
        kind: "kelda",
        blob: sent.result.sha256,
        filename: name,
      });
      assert.equal(refused.error?.code, -32602, name);
      if (typeof reason === "string")
        assert.equal(
          refused.error.message,
          reason.startsWith("the file") ? reason : "the document in the file is not valid: " + reason,
        );
      else assert.match(refused.error.message, reason);
    }
    assert.deepEqual(await client.request("doc.list"), before, "a refused file opens nothing");

    // The largest document a file holds opens, reads back and saves to the same bytes.
    const large = structuredClone(file);
    large.document.id = "doc-large";
    large.document.name = "n".repeat(60 * MiB);
    const bytes = Buffer.from(JSON.stringify(large, null, 2) + "\n");
    assert.ok(bytes.length > 60 * MiB && bytes.length <= 64 * MiB);
    const sent = await upload(client, bytes);
    const opened = await client.request("exchange.import", {
      kind: "kelda",
      blob: sent.result.sha256,
      filename: "l",
    });
    const { document } = await client.request("doc.get", { doc_id: opened.doc_id });
    assert.equal(document.name.length, 60 * MiB);
    const saved = await client.request("exchange.export", { doc_id: opened.doc_id, format: "kelda" });
    assert.ok(Buffer.from(saved.data, "base64").equals(bytes), "saved as it was opened");
    assert.equal(saved.filename, "n".repeat(249) + ".talvo", "a name a file can have");
    assert.equal(client.ws.readyState, WebSocket.OPEN, "the page's connection stays open");
    client.ws.close();
  });
});
