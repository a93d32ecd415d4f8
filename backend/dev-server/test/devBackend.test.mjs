// The development backend end to end: started the way the shell starts it
// (python -m kelda.server with PYTHONPATH at backend/src), reached over real
// HTTP and WebSocket on loopback. Every process a test starts is ended by it.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { createHash } from "node:crypto";
import { describe, it } from "node:test";
import WebSocket from "ws";
import { PAGE_ORIGIN, rpc, sketchOp, startBackend, until, upload } from "../testkit/devBackend.mjs";

describe("development backend", () => {
  it("passes the shell's probe, serves the about texts and the demonstration mesh", async () => {
    const { url } = await startBackend();
    const health = await (await fetch(url + "/health")).json();
    assert.equal(health.ok, true);
    assert.equal(typeof health.version, "string");
    const about = await (await fetch(url + "/about", { headers: { origin: PAGE_ORIGIN } })).json();
    assert.equal(about.notices, true);
    assert.match(await (await fetch(url + "/about/notices")).text(), /ws/);
    assert.match(await (await fetch(url + "/about/sources")).text(), /backend/);
    const mesh = Buffer.from(await (await fetch(url + "/demo/mesh")).arrayBuffer());
    assert.equal(mesh.subarray(0, 4).toString("latin1"), "QOVR");
    const foreign = await fetch(url + "/health", { headers: { origin: "http://evil.example" } });
    assert.equal(foreign.status, 403);
    const page = await fetch(url + "/health", { headers: { origin: "http://127.0.0.1:5173" } });
    assert.equal(page.headers.get("access-control-allow-origin"), "http://127.0.0.1:5173");
  });

  it("creates a document, applies an op, undoes it and tells the subscriber", async () => {
    const { port } = await startBackend();
    const client = await rpc(port);
    const hello = await client.request("session.hello");
    assert.deepEqual(hello.actor, { kind: "user", id: "local" });
    assert.deepEqual(hello.capabilities, { recompute: false, solver: true }, "it makes no geometry");
    const { doc_id } = await client.request("doc.create", { name: "Bracket" });
    await client.request("doc.subscribe", { doc_id });
    const applied = await client.request("op.apply", { doc_id, op: sketchOp });
    assert.equal(applied.ok, true);
    const undone = await client.request("doc.undo", { doc_id });
    assert.equal(undone.ok, true);
    const { document } = await client.request("doc.get", { doc_id });
    assert.deepEqual(document.features, []);
    await until(
      () => client.notifications.filter((n) => n.method === "doc.changed").length === 2,
      "doc.changed",
    );
    const changes = client.notifications
      .filter((n) => n.method === "doc.changed")
      .map((n) => n.params.op_name);
    assert.deepEqual(changes, ["feature.create", "undo"]);
    client.ws.close();
  });

  it("refuses a WebSocket from a foreign origin", async () => {
    const { port } = await startBackend();
    const ws = new WebSocket(`ws://127.0.0.1:${port}/ws?actor=user%3Alocal`, {
      origin: "http://evil.example",
    });
    const [, response] = await once(ws, "unexpected-response");
    assert.equal(response.statusCode, 403);
    ws.on("error", () => {});
    ws.terminate();
  });

  it("round-trips a document file and refuses damaged ones", async () => {
    const first = await startBackend();
    const a = await rpc(first.port);
    const { doc_id } = await a.request("doc.create", { name: "Round trip" });
    await a.request("op.apply", { doc_id, op: { op: "param.create", name: "w", expression: "12 mm" } });
    await a.request("op.apply", { doc_id, op: { ...sketchOp, feature_id: "s1" } });
    const add = (entity) =>
      a.request("op.apply", { doc_id, op: { op: "sketch.add_entity", sketch_id: "s1", entity } });
    await add({ id: "p", type: "point", x: 1, y: 2 });
    await add({ id: "q", type: "point", x: 5, y: 2 });
    await add({ id: "l", type: "line", start: "p", end: "q" });
    const exported = await a.request("exchange.export", { doc_id, format: "kelda" });
    assert.equal(exported.filename, "Round trip.talvo");
    const bytes = Buffer.from(exported.data, "base64");

    const second = await startBackend();
    const b = await rpc(second.port);
    const uploaded = await upload(b, bytes, 100);
    assert.equal(uploaded.result.done, true);
    const imported = await b.request("exchange.import", {
      kind: "kelda",
      blob: uploaded.result.sha256,
      filename: "part.talvo",
    });
    assert.equal(imported.copied, false);
    assert.equal(imported.doc_id, doc_id);
    const again = await b.request("exchange.export", { doc_id: imported.doc_id, format: "kelda" });
    assert.ok(
      Buffer.from(again.data, "base64").equals(bytes),
      "export, import and export give the same bytes",
    );

    const before = await b.request("doc.list");
    for (const [name, damaged, reason] of [
      ["truncated", bytes.subarray(0, bytes.length >> 1), /damaged or truncated/],
      ["not ours", Buffer.from('{"format":"other","version":1}'), /not a Talvo document/],
      ["newer", Buffer.from('{"format":"talvo-dev-document","version":9,"document":{}}'), /newer version/],
      [
        "invalid document",
        Buffer.from('{"format":"talvo-dev-document","version":1,"document":{"schema_version":1}}'),
        /not valid: id: required/,
      ],
    ]) {
      const sent = await upload(b, damaged);
      const refused = await b.call("exchange.import", {
        kind: "kelda",
        blob: sent.result.sha256,
        filename: name,
      });
      assert.equal(refused.error?.code, -32602, name);
      assert.match(refused.error.message, reason, name);
    }
    assert.deepEqual(await b.request("doc.list"), before, "a refused file opens nothing");

    const mismatch = await upload(b, bytes, 4 * 1024 * 1024, "0".repeat(64));
    assert.match(mismatch.error.message, /^digest mismatch/);
    const step = await b.call("exchange.import", {
      kind: "step",
      blob: uploaded.result.sha256,
      filename: "x.step",
    });
    assert.equal(step.error.message, 'import kind "step" is not supported by the development backend');
    const stl = await b.call("exchange.export", { doc_id, format: "stl" });
    assert.equal(stl.error.message, 'export format "stl" is not supported by the development backend');
    a.ws.close();
    b.ws.close();
  });

  it("refuses an upload over its limit at the first chunk, from its declared size, naming the limit", async () => {
    const backend = await startBackend();
    const client = await rpc(backend.port);
    const limit = 64 * 1024 * 1024;
    const first = (size, data = "") =>
      client.call("exchange.upload_blob", {
        data,
        offset: 0,
        final: false,
        filename: "big.stl",
        sha256: "0".repeat(64),
        size,
      });
    // The data is not even Base64: the size alone decides, before the data is read.
    for (const size of [limit + 1, 267_386_880]) {
      const refused = await first(size, "not Base64!");
      assert.equal(refused.error?.code, -32602, String(size));
      assert.equal(
        refused.error.message,
        `the file is ${size} bytes; the development backend takes files of up to 64 MiB (${limit} bytes)`,
      );
    }
    assert.equal((await first(limit)).result?.done, false, "a file of the limit itself is taken");
    // A size of NaN or Infinity is sent as null: a size miscounted, not one left out.
    for (const size of [NaN, Infinity, null, -1, 1.5, "8"])
      assert.deepEqual(
        (await first(size)).error,
        { code: -32602, message: "size must be a whole number" },
        String(size),
      );

    // The declared size binds the upload: no more bytes, and no fewer, than it said.
    const bytes = Buffer.from("0123456789");
    const sha256 = createHash("sha256").update(bytes).digest("hex");
    const chunk = (offset, part, final, size, upload_id) =>
      client.call("exchange.upload_blob", {
        data: part.toString("base64"),
        offset,
        final,
        filename: "ten.stl",
        sha256,
        size,
        ...(upload_id ? { upload_id } : {}),
      });
    const started = await chunk(0, bytes.subarray(0, 5), false, 8);
    const longer = await chunk(5, bytes.subarray(5), true, 8, started.result.upload_id);
    assert.equal(longer.error?.message, "the upload is longer than the 8 bytes it declared");
    const again = await chunk(0, bytes.subarray(0, 5), false, 10);
    const shorter = await chunk(5, bytes.subarray(5, 8), true, 10, again.result.upload_id);
    assert.equal(shorter.error?.message, "the upload ended at 8 bytes, not the 10 it declared");
    const whole = await upload(client, bytes, 4);
    assert.deepEqual(whole.result, { done: true, upload_id: whole.result.upload_id, sha256, size: 10 });
    client.ws.close();
  });

  it("answers malformed and oversized messages and floods with errors and keeps serving", async () => {
    const { port } = await startBackend();
    const client = await rpc(port);
    client.ws.send("not json");
    client.ws.send(Buffer.from([1, 2, 3]), { binary: true });
    await until(() => client.loose.length === 2, "two error answers");
    assert.deepEqual(
      client.loose.map((m) => m.error),
      [
        { code: -32700, message: "parse error" },
        { code: -32600, message: "binary messages are not accepted" },
      ],
    );

    // A frame that breaks the protocol (reserved bits set, unmasked) ends that connection only.
    const broken = await rpc(port);
    broken.ws._socket.write(Buffer.from([0xff, 0x00]));
    const [code] = await once(broken.ws, "close");
    assert.equal(code, 1002);

    const big = await rpc(port);
    big.ws.send("x".repeat(17 * 1024 * 1024));
    const [bigCode] = await once(big.ws, "close");
    assert.equal(bigCode, 1009);

    const flood = await rpc(port);
    // Every request of the flood is answered: at first with results, past the burst with refusals.
    const answers = await Promise.all(Array.from({ length: 5000 }, () => flood.call("doc.list")));
    const refusals = answers.filter((a) => a.error);
    assert.ok(refusals.length > 0 && refusals.length < 5000, refusals.length + " refusals");
    assert.deepEqual(refusals[0].error, { code: -32012, message: "too many requests" });

    const after = await rpc(port);
    assert.deepEqual(await after.request("doc.list"), []);
    for (const c of [client, flood, after]) c.ws.close();
  });

  it("ends on SIGTERM well within the shell's grace and by itself when its parent is gone", async () => {
    const { child } = await startBackend();
    const exited = once(child, "exit");
    const sent = Date.now();
    child.kill("SIGTERM");
    await exited;
    // Ended by the signal, not by the kill the shell's supervisor sends five seconds
    // after it; the margin is for a loaded machine.
    assert.ok(Date.now() - sent < 4000, "ended " + (Date.now() - sent) + " ms after SIGTERM");

    const parent = spawn("sleep", ["60"]);
    const orphan = await startBackend({ KELDA_PARENT_PID: String(parent.pid) });
    const gone = once(orphan.child, "exit");
    parent.kill("SIGKILL");
    await gone;
  });
});
