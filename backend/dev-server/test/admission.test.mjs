// Which connections the backend keeps at its cap and for how long it waits on
// silent ones, with stand-in sockets.
import assert from "node:assert/strict";
import { once } from "node:events";
import { describe, it } from "node:test";
import { Duplex } from "node:stream";
import { loadSource } from "../testkit/source.mjs";

const { Admission } = await loadSource("admission");

const socket = (name) =>
  Object.assign(
    new Duplex({
      read() {},
      write(_c, _e, done) {
        done();
      },
    }),
    { name },
  );
const names = (sockets) => sockets.filter((s) => !s.destroyed).map((s) => s.name);
const FOREVER = 600_000;

describe("admission", () => {
  it("at the cap, replaces the connection owing longest, then the WebSocket heard from least recently", () => {
    const admission = new Admission({ maxConnections: 3, requestHeadMs: FOREVER, greetingMs: FOREVER });
    const [page, tool, silent, probe, late] = ["page", "tool", "silent", "probe", "late"].map(socket);
    for (const s of [page, tool, silent]) admission.admit(s);
    for (const s of [page, tool]) admission.upgraded(s);
    admission.heard(page);
    admission.heard(tool);
    admission.upgraded(silent);
    assert.equal(admission.admit(probe), true);
    assert.deepEqual(names([page, tool, silent, probe]), ["page", "tool", "probe"], "the silent one went");

    admission.requestStarted(probe);
    admission.heard(page);
    // Every other connection is a greeted WebSocket or busy: the one quiet longest goes.
    assert.equal(admission.admit(late), true);
    assert.deepEqual(names([page, tool, probe, late]), ["page", "probe", "late"]);
    admission.requestStarted(late);
    assert.equal(admission.admit(socket("another")), true, "the page, heard from least recently now, goes");
    assert.deepEqual(names([page, probe, late]), ["probe", "late"]);
    for (const s of [probe, late, page, tool, silent]) s.destroy();
  });

  it("refuses a new connection when every one is answering a request", () => {
    const admission = new Admission({ maxConnections: 2, requestHeadMs: FOREVER, greetingMs: FOREVER });
    const busy = [socket("a"), socket("b")];
    for (const s of busy) {
      admission.admit(s);
      admission.requestStarted(s);
    }
    const refused = socket("c");
    assert.equal(admission.admit(refused), false);
    assert.equal(refused.destroyed, true);
    assert.deepEqual(names(busy), ["a", "b"]);
    for (const s of busy) s.destroy();
  });

  it("closes a connection that owes its request head or its greeting past the limit, never a greeted one", async () => {
    const admission = new Admission({ maxConnections: 10, requestHeadMs: 30, greetingMs: 60 });
    const [noRequest, answered, ungreeted, greeted] = ["noRequest", "answered", "ungreeted", "greeted"].map(
      socket,
    );
    for (const s of [noRequest, answered, ungreeted, greeted]) admission.admit(s);
    admission.requestStarted(answered);
    admission.requestDone(answered);
    admission.upgraded(ungreeted);
    admission.upgraded(greeted);
    admission.heard(greeted);
    // The backend's timers do not keep a process alive by themselves; its listener does, this one here.
    const alive = setTimeout(() => assert.fail("never closed"), 60_000);
    await Promise.all([noRequest, answered, ungreeted].map((s) => once(s, "close")));
    clearTimeout(alive);
    assert.deepEqual(admission.counts(), {
      connections: 1,
      owing: 0,
      closed: { withoutRequest: 2, ungreeted: 1 },
    });
    assert.equal(greeted.destroyed, false);
    greeted.destroy();
  });
});
