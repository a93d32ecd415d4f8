// The development backend against a local process that opens connections by the
// thousand or holds every WebSocket place: the shell's health probe is answered,
// the page's greeted connection is never closed to make room, and a newcomer
// that finds no place is told why.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { describe, it } from "node:test";
import WebSocket from "ws";
import {
  burstApart,
  held,
  PAGE_ORIGIN,
  probe,
  probesApart,
  rpc,
  startBackend,
} from "../testkit/devBackend.mjs";

const MAX_HTTP_CONNECTIONS = 512;
const MAX_WEB_SOCKETS = 512;
const FULL = {
  code: 1013,
  reason: "the development backend has 512 WebSockets open, all in use; try again later",
};
const HOOKS = { KELDA_DEV_TEST_HOOKS: "1" };
/** Waits for a whole burst to settle; only a hung run reaches it. */
const LONG_WAIT_MS = 60_000;
/** The burst's first moment and its first seconds, when a server that does much per connection falls behind. */
const PROBES_FROM_FIRST = Array.from({ length: 30 }, (_, k) => k * 100);
/** Ends a hung test, which would otherwise hold the whole run. */
const HUNG_MS = 300_000;

async function waitFor(condition, what) {
  const deadline = Date.now() + LONG_WAIT_MS;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error("timed out waiting for " + what);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

/** Descriptors this process may open (Node raises its own soft limit to the hard one). */
function openFilesLimit() {
  const row = /^Max open files\s+(\d+|unlimited)/m.exec(readFileSync("/proc/self/limits", "utf8"));
  return row === null || row[1] === "unlimited" ? Infinity : Number(row[1]);
}

const socketUrl = (port, actor) => `ws://127.0.0.1:${port}/ws?actor=${encodeURIComponent(actor)}`;

/** A WebSocket that greets as the page does; resolves with how it fared once it greeted or closed. */
function greeter(port, actor) {
  const ws = new WebSocket(socketUrl(port, actor), { origin: PAGE_ORIGIN });
  ws.on("error", () => {});
  const fate = new Promise((resolve) => {
    ws.on("open", () => ws.send(JSON.stringify({ jsonrpc: "2.0", id: 1, method: "session.hello" })));
    ws.once("message", () => resolve({ greeted: true }));
    ws.on("close", (code, reason) => resolve({ greeted: false, code, reason: reason.toString() }));
  });
  return { ws, fate };
}

describe("development backend under a burst of connections", () => {
  it(
    "answers every health probe from a burst's first moment within health_ok's limits and keeps the greeted page, half the burst greeting",
    { timeout: HUNG_MS },
    async () => {
      // 10,000 connections, half of them greeting: more than either room holds. Fewer where the
      // burst's process and the backend, each holding one end of every connection, may not open as many.
      const count = Math.min(10_000, openFilesLimit() - 200);
      assert.ok(count / 2 > MAX_WEB_SOCKETS + 50, `${count} connections are too few for the test`);
      const { port } = await startBackend(HOOKS);
      const page = await rpc(port);
      await page.request("session.hello");
      let pageClosed = false;
      page.ws.on("close", () => (pageClosed = true));

      // The burst, and the shell's probe as it is made, by processes ready ahead and started on one
      // cue: a probe every 100 ms from the burst's first moment.
      const burst = await burstApart(port, count, 0.5);
      try {
        const probes = await probesApart(port, PROBES_FROM_FIRST);
        const [fate, results] = await Promise.all([burst.go(), probes()]);
        assert.deepEqual(
          results.filter((r) => !r.ok),
          [],
          "every probe within health_ok's limits",
        );

        assert.equal(pageClosed, false, "the page's connection stayed open");
        assert.deepEqual(await page.request("doc.list"), [], "and answers");
        assert.ok(fate.greeted > 0 && fate.greeted <= MAX_WEB_SOCKETS, JSON.stringify(fate));
        for (const key of Object.keys(fate.closedBeforeGreeting))
          assert.ok(key === FULL.code + " " + FULL.reason || key === "1006", JSON.stringify(fate));
        // Once read, the silent connections beyond the room were closed.
        await waitFor(
          async () => (await held(port)).connections <= MAX_HTTP_CONNECTIONS + MAX_WEB_SOCKETS,
          "the rooms back within their size",
        );
        assert.equal(await probe(port), true);
      } finally {
        await burst.end();
      }
      page.ws.close();
    },
  );

  it(
    "never closes a greeted WebSocket answering its pings to make room: the newcomer is refused, saying why",
    { timeout: HUNG_MS },
    async () => {
      const { port } = await startBackend({ ...HOOKS, KELDA_DEV_PING_MS: "3000" });
      const page = await rpc(port);
      await page.request("session.hello");
      let pageClosed = false;
      page.ws.on("close", () => (pageClosed = true));
      // Another client holds every other place with greeted WebSockets, which answer their pings.
      const holders = [];
      for (let i = 1; i < MAX_WEB_SOCKETS; i++) {
        const holder = greeter(port, "user:holder" + i);
        assert.deepEqual(await holder.fate, { greeted: true });
        holders.push(holder.ws);
      }

      // Newcomers, one after another, as a page reconnecting or a client pushing would come.
      for (let i = 0; i < 20; i++) {
        const { fate } = greeter(port, "user:newcomer" + i);
        assert.deepEqual(await fate, { greeted: false, ...FULL });
      }
      assert.equal((await held(port)).refused, 20);
      assert.equal(pageClosed, false, "the page's connection was never closed");
      assert.deepEqual(await page.request("doc.list"), [], "and answers");
      assert.equal(await probe(port), true, "the health probe is answered");

      // A holder whose client stops reading answers no ping: its place may be taken.
      const stopped = holders[0];
      const stoppedClosed = new Promise((resolve) => stopped.once("close", resolve));
      stopped._socket.pause();
      await waitFor(async () => (await held(port)).notAnswering === 1, "the holder seen not answering");
      const later = greeter(port, "user:later");
      assert.deepEqual(await later.fate, { greeted: true });
      await stoppedClosed;
      assert.equal(pageClosed, false);
      assert.deepEqual(await page.request("doc.list"), []);
      for (const ws of [...holders, later.ws]) ws.terminate();
      page.ws.close();
    },
  );
});
