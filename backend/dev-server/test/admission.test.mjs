// Which connections the backend keeps at its caps and for how long it waits on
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
const limits = (caps) => ({ requestHeadMs: FOREVER, greetingMs: FOREVER, pingMs: FOREVER, ...caps });
/** One turn of the event loop: what arrived is read in it. */
const turn = () => new Promise((resolve) => setImmediate(resolve));

describe("admission", () => {
  it("reads every new connection once before closing those owing their request head longest beyond the room", async () => {
    const admission = new Admission(limits({ maxHttpConnections: 2, maxWebSockets: 2 }));
    const [silent, idle] = [socket("silent"), socket("idle")];
    for (const s of [silent, idle]) admission.admit(s);
    await turn();
    await turn();
    // A burst: more than the room holds at once, the probe among them.
    const burst = ["a", "probe", "b", "c"].map(socket);
    for (const s of burst) admission.admit(s);
    assert.deepEqual(
      names([silent, idle, ...burst]),
      ["silent", "idle", "a", "probe", "b", "c"],
      "none closed unread",
    );
    // The probe's request arrives in the turn that reads the burst; the others send nothing.
    admission.requestStarted(burst[1]);
    await Promise.all([silent, idle, burst[0], burst[2]].map((s) => once(s, "close")));
    assert.deepEqual(names([silent, idle, ...burst]), ["probe", "c"], "the longest owing went");
    assert.equal(admission.counts().connections, 2);

    // Every place answering a request: a newcomer that sends nothing is closed once read.
    admission.requestStarted(burst[3]);
    const late = socket("late");
    admission.admit(late);
    await once(late, "close");
    assert.deepEqual(names([...burst, late]), ["probe", "c"]);
    for (const s of burst) s.destroy();
  });

  it("replaces a WebSocket that has not greeted, or one not answering its pings, never one that answers", async () => {
    const admission = new Admission(limits({ maxHttpConnections: 10, maxWebSockets: 2, pingMs: 5 }));
    const pings = new Map();
    const upgrade = (s, answers) => {
      admission.admit(s);
      return admission.upgraded(s, () => {
        pings.set(s.name, (pings.get(s.name) ?? 0) + 1);
        if (answers) setImmediate(() => admission.ponged(s));
      });
    };
    const [page, tool, silent, newcomer] = ["page", "tool", "silent", "newcomer"].map(socket);
    assert.equal(upgrade(page, true), true);
    admission.heard(page);
    assert.equal(upgrade(silent, true), true);
    assert.equal(upgrade(tool, false), true, "the one that has not greeted made room");
    assert.deepEqual(names([page, silent, tool]), ["page", "tool"]);
    admission.heard(tool);

    // Both greeted, both keep their places until one stops answering.
    assert.equal(upgrade(newcomer, true), false, "refused: every place is held by a greeted WebSocket");
    assert.equal(admission.counts().refused, 1);
    // The tool's first ping goes unanswered through a whole round.
    while (admission.counts().notAnswering === 0) await new Promise((resolve) => setTimeout(resolve, 5));
    assert.ok(pings.get("page") >= 2, "the page was pinged and answered");
    const again = socket("again");
    assert.equal(upgrade(again, true), true);
    assert.deepEqual(names([page, tool, again]), ["page", "again"]);
    for (const s of [page, again, newcomer]) s.destroy();
  });

  it("closes a connection that owes its request head or its greeting past the limit, never a greeted one", async () => {
    const admission = new Admission(
      limits({ maxHttpConnections: 10, maxWebSockets: 10, requestHeadMs: 30, greetingMs: 60 }),
    );
    const [noRequest, answered, ungreeted, greeted] = ["noRequest", "answered", "ungreeted", "greeted"].map(
      socket,
    );
    for (const s of [noRequest, answered, ungreeted, greeted]) admission.admit(s);
    admission.requestStarted(answered);
    admission.requestDone(answered);
    admission.upgraded(ungreeted, () => {});
    admission.upgraded(greeted, () => {});
    admission.heard(greeted);
    // The backend's timers do not keep a process alive by themselves; its listener does, this one here.
    const alive = setTimeout(() => assert.fail("never closed"), 60_000);
    await Promise.all([noRequest, answered, ungreeted].map((s) => once(s, "close")));
    clearTimeout(alive);
    assert.deepEqual(admission.counts(), {
      connections: 1,
      notAnswering: 0,
      owing: 0,
      closed: { withoutRequest: 2, ungreeted: 1 },
      refused: 0,
    });
    assert.equal(greeted.destroyed, false);
    greeted.destroy();
  });
});
