// Uploads in the development backend: what they may hold, whose they are and
// what is left of them once their connection closes or newer files need the
// room, in the store itself and over real WebSockets.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { once } from "node:events";
import { describe, it } from "node:test";
import { held, rpc, startBackend, upload } from "../testkit/devBackend.mjs";
import { loadSource } from "../testkit/source.mjs";

const { Uploads, UPLOAD_TEXTS, UPLOAD_ROOM, KEPT_FILES_BYTES, OPEN_UPLOADS } = await loadSource("uploads");

const KiB = 1024;
const MiB = 1024 * KiB;
const HOOKS = { KELDA_DEV_TEST_HOOKS: "1" };
/** Waits for the backend to see what a client did; only a hung run reaches it. */
const LONG_WAIT_MS = 60_000;
const FULL = { code: -32012, message: UPLOAD_TEXTS.full };
const sha = (bytes) => createHash("sha256").update(bytes).digest("hex");
/** Bytes of a file of its own, by number. */
const fileOf = (n, size) => {
  const bytes = Buffer.alloc(size, n);
  bytes.writeUInt32BE(n, 0);
  return bytes;
};

/** The first chunk of an upload that declares `size`: `bytes` as the file's beginning. */
const firstChunk = (bytes, size) => ({
  data: bytes.toString("base64"),
  offset: 0,
  final: false,
  filename: "part.talvo",
  sha256: sha(bytes),
  size,
});

/** Waits until what the backend holds meets `condition`, a state that lasts once reached. */
async function heldUntil(port, condition, what) {
  const deadline = Date.now() + LONG_WAIT_MS;
  for (;;) {
    const now = await held(port);
    if (condition(now)) return now;
    assert.ok(Date.now() < deadline, "timed out waiting for " + what);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

/** A client of the store: chunks it sends as one owner, answering the answer or the refusal. */
function client(store) {
  const owner = {};
  const send = (params) => {
    try {
      return { result: store.chunk(owner, params) };
    } catch (error) {
      return { error: { code: error.code, message: error.message } };
    }
  };
  /** Sends the first `part` bytes of `bytes` as an upload of `size` (null: none declared). */
  const begin = (bytes, part, size = bytes.length) =>
    send({
      data: bytes.subarray(0, part).toString("base64"),
      offset: 0,
      final: false,
      sha256: sha(bytes),
      ...(size === null ? {} : { size }),
    });
  /** Sends the bytes from `from` up to `to` (the end: the final chunk). */
  const next = (bytes, id, from, to = bytes.length) =>
    send({
      data: bytes.subarray(from, to).toString("base64"),
      offset: from,
      final: to === bytes.length,
      sha256: sha(bytes),
      size: bytes.length,
      upload_id: id,
    });
  const rest = (bytes, id, from) => next(bytes, id, from);
  /** The whole file in one chunk. */
  const whole = (bytes) =>
    send({ data: bytes.toString("base64"), offset: 0, final: true, sha256: sha(bytes), size: bytes.length });
  return { owner, send, begin, next, rest, whole };
}

describe("upload store", () => {
  it("keeps an upload its connection's: another's uploads, however many, never end it, nor may it add to it", () => {
    const store = new Uploads(() => {});
    const [page, other] = [client(store), client(store)];
    const bytes = Buffer.from("0123456789");
    const started = page.begin(bytes, 5);
    const id = started.result.upload_id;
    for (let i = 0; i < 20; i++) assert.equal(other.begin(fileOf(i, 4), 1).result.done, false);
    assert.equal(store.counts().open, OPEN_UPLOADS + 1, "the other's ninth and later ended its own oldest");
    assert.deepEqual(other.rest(bytes, id, 5).error, { code: -32004, message: UPLOAD_TEXTS.notFound(id) });
    assert.deepEqual(page.rest(bytes, id, 5).result, {
      done: true,
      upload_id: id,
      sha256: sha(bytes),
      size: 10,
    });
    store.drop(other.owner);
    assert.deepEqual(store.counts(), { open: 0, reserved: 0, received: 0, files: 1, fileBytes: 10 });
  });

  it("counts an upload at its declared size from its first chunk, and refuses one that does not fit rather than end one under way", () => {
    const freed = [];
    const store = new Uploads((bytes) => freed.push(bytes));
    const large = 64 * MiB;
    const owners = [client(store), client(store), client(store)];
    // Three declare the largest file; one declares none, so counts as the largest too.
    for (const [i, o] of owners.entries()) assert.equal(o.begin(fileOf(i, 8), 4, large).result.done, false);
    const undeclared = client(store);
    assert.equal(undeclared.begin(fileOf(9, 8), 4, null).result.done, false);
    assert.deepEqual(store.counts(), {
      open: 4,
      reserved: UPLOAD_ROOM,
      received: 16,
      files: 0,
      fileBytes: 0,
    });
    const late = client(store);
    assert.deepEqual(late.begin(fileOf(7, 8), 4).error, FULL);
    assert.equal(store.counts().open, 4, "none under way was ended for it");

    // A closed connection gives back its upload's room and what it received.
    store.drop(owners[0].owner);
    assert.deepEqual(freed, [4]);
    assert.equal(store.counts().reserved, UPLOAD_ROOM - large);
    const small = fileOf(7, 8);
    const begun = late.begin(small, 4);
    assert.equal(late.rest(small, begun.result.upload_id, 4).result.done, true);
    assert.equal(store.counts().open, 3, "the others go on");
  });

  it("changes nothing when it refuses an upload: kept files and the connection's oldest upload stay", () => {
    const freed = [];
    const store = new Uploads((bytes) => freed.push(bytes));
    const kept = fileOf(1, 2 * MiB);
    assert.equal(client(store).whole(kept).result.done, true);
    const holder = client(store);
    for (let i = 0; i < 4; i++)
      assert.equal(holder.begin(fileOf(10 + i, 1024), 1024, 63 * MiB).result.done, false);
    const many = client(store);
    const small = Array.from({ length: OPEN_UPLOADS }, (_, i) => fileOf(20 + i, 16));
    const ids = small.map((bytes) => many.begin(bytes, 8).result.upload_id);
    const before = store.counts();
    assert.deepEqual([before.open, before.files], [4 + OPEN_UPLOADS, 1]);

    // Neither fits, even with the kept file let go (and, for the ninth, the connection's oldest ended).
    for (const [who, bytes] of [
      [client(store), fileOf(30, 8)],
      [many, fileOf(31, 8)],
    ])
      assert.deepEqual(who.begin(bytes, 4, 8 * MiB).error, FULL);
    assert.deepEqual(store.counts(), before);
    assert.deepEqual(freed, []);
    assert.equal(many.rest(small[0], ids[0], 8).result.done, true, "the oldest goes on");

    // One that fits once the kept file is let go is given its room.
    const fits = client(store).begin(fileOf(32, 8), 4, 3 * MiB);
    assert.equal(fits.result.done, false);
    assert.deepEqual([store.counts().files, freed], [1, [kept.length]], "the file kept longest went");
  });

  it("ends an upload that receives no data for the idle time, frees its room and tells a late chunk why", (t) => {
    t.mock.timers.enable({ apis: ["setTimeout"] });
    const idleMs = 1000;
    const store = new Uploads(() => {}, idleMs);
    const [slow, stalled, other] = [client(store), client(store), client(store)];
    const bytes = Buffer.from("0123456789");
    const slowId = slow.begin(bytes, 3).result.upload_id;
    const stalledBytes = fileOf(2, 64);
    const stalledId = stalled.begin(stalledBytes, 32).result.upload_id;
    t.mock.timers.tick(idleMs - 1);
    assert.equal(slow.next(bytes, slowId, 3, 6).result.done, false);
    assert.equal(stalled.next(stalledBytes, stalledId, 32, 32).result.done, false, "an empty chunk");
    t.mock.timers.tick(idleMs - 1);
    assert.deepEqual(store.counts(), { open: 1, reserved: 10, received: 6, files: 0, fileBytes: 0 });
    assert.deepEqual(other.next(stalledBytes, stalledId, 32).error, {
      code: -32004,
      message: UPLOAD_TEXTS.notFound(stalledId),
    });
    assert.deepEqual(stalled.next(stalledBytes, stalledId, 32).error, {
      code: -32004,
      message: UPLOAD_TEXTS.idle(stalledId, idleMs),
    });
    assert.equal(slow.rest(bytes, slowId, 6).result.done, true, "each chunk gives the next the whole time");
    assert.deepEqual(store.counts(), { open: 0, reserved: 0, received: 0, files: 1, fileBytes: 10 });
  });

  it("keeps finished files up to 128 MiB, lets go the one used least recently first and says so when it is asked for", () => {
    const store = new Uploads(() => {});
    const uploader = client(store);
    const size = 48 * MiB;
    const [a, b, c, d] = [1, 2, 3, 4].map((n) => fileOf(n, size));
    for (const bytes of [a, b]) assert.equal(uploader.whole(bytes).result.done, true);
    store.file(sha(a));
    assert.equal(uploader.whole(c).result.done, true);
    assert.deepEqual(store.counts(), { open: 0, reserved: 0, received: 0, files: 2, fileBytes: 2 * size });
    assert.ok(2 * size <= KEPT_FILES_BYTES && 3 * size > KEPT_FILES_BYTES);
    assert.throws(() => store.file(sha(b)), { code: -32004, message: UPLOAD_TEXTS.blobLetGo(sha(b)) });
    assert.ok(store.file(sha(a)).bytes.equals(a), "the one used since stays");
    assert.ok(store.file(sha(c)).bytes.equals(c));
    assert.throws(() => store.file(sha(d)), { code: -32004, message: UPLOAD_TEXTS.blobNotFound(sha(d)) });

    // Kept files make room for uploads: three of the largest size need all but 64 MiB of the room.
    const others = [client(store), client(store), client(store)];
    for (const [i, o] of others.entries())
      assert.equal(o.begin(fileOf(10 + i, 8), 4, 64 * MiB).result.done, false);
    assert.throws(
      () => store.file(sha(a)),
      { message: UPLOAD_TEXTS.blobLetGo(sha(a)) },
      "used least recently",
    );
    assert.ok(store.file(sha(c)).bytes.equals(c));
    assert.equal(uploader.whole(b).result.done, true, "a file let go can be uploaded again");
    assert.ok(store.file(sha(b)).bytes.equals(b));
  });

  it("ends an upload at any refusal of one of its chunks", () => {
    const bytes = Buffer.from("0123456789");
    const digest = sha(bytes);
    const next = (id, change) => ({
      data: bytes.subarray(5).toString("base64"),
      offset: 5,
      final: true,
      sha256: digest,
      size: 10,
      upload_id: id,
      ...change,
    });
    for (const [what, change, message] of [
      ["size", { size: 12 }, "size changed during the upload"],
      ["digest", { sha256: "0".repeat(64) }, "sha256 changed during the upload"],
      ["offset", { offset: 4 }, "chunk at offset 4, expected 5"],
      ["data", { data: "not Base64!" }, "data is not Base64"],
      ["longer", { data: bytes.toString("base64") }, "the upload is longer than the 10 bytes it declared"],
      [
        "shorter",
        { data: bytes.subarray(5, 8).toString("base64") },
        "the upload ended at 8 bytes, not the 10 it declared",
      ],
      ["too large", { size: 64 * MiB + 1 }, /^the file is 67108865 bytes/],
    ]) {
      const store = new Uploads(() => {});
      const page = client(store);
      const id = page.begin(bytes, 5).result.upload_id;
      const refused = page.send(next(id, change));
      assert.equal(refused.error?.code, -32602, what);
      if (typeof message === "string") assert.equal(refused.error.message, message, what);
      else assert.match(refused.error.message, message, what);
      assert.deepEqual(
        page.send(next(id, {})).error,
        { code: -32004, message: UPLOAD_TEXTS.notFound(id) },
        what,
      );
      assert.deepEqual(store.counts(), { open: 0, reserved: 0, received: 0, files: 0, fileBytes: 0 }, what);
    }
    // A mismatching digest is found at the end: the upload ends there too.
    const store = new Uploads(() => {});
    const page = client(store);
    const other = Buffer.from("9876543210");
    const id = page.send({
      data: other.subarray(0, 5).toString("base64"),
      offset: 0,
      final: false,
      sha256: digest,
      size: 10,
    }).result.upload_id;
    assert.match(
      page.send(next(id, { data: other.subarray(5).toString("base64") })).error.message,
      /^digest mismatch/,
    );
    assert.deepEqual(store.counts(), { open: 0, reserved: 0, received: 0, files: 0, fileBytes: 0 });
  });
});

describe("uploads over WebSockets", () => {
  it(
    "lets the page finish its upload whatever another client uploads, and frees what a closed connection was sending",
    { timeout: 5 * LONG_WAIT_MS },
    async () => {
      const { port } = await startBackend({ KELDA_DEV_TEST_HOOKS: "1" });
      const page = await rpc(port);
      const bytes = fileOf(1, 6 * MiB);
      const digest = sha(bytes);
      const chunk = (offset, end, final, uploadId) =>
        page.request("exchange.upload_blob", {
          data: bytes.subarray(offset, end).toString("base64"),
          offset,
          final,
          filename: "page.talvo",
          sha256: digest,
          size: bytes.length,
          ...(uploadId ? { upload_id: uploadId } : {}),
        });
      const started = await chunk(0, 4 * MiB, false);

      // Another client opens twenty small uploads and finishes ten files, on one connection and on twenty.
      const other = await rpc(port, { actor: "user:other" });
      const intruding = await other.call("exchange.upload_blob", {
        data: bytes.subarray(4 * MiB).toString("base64"),
        offset: 4 * MiB,
        final: true,
        filename: "page.talvo",
        sha256: digest,
        size: bytes.length,
        upload_id: started.upload_id,
      });
      assert.deepEqual(
        intruding.error,
        { code: -32004, message: UPLOAD_TEXTS.notFound(started.upload_id) },
        "no other connection may add to the page's upload",
      );
      for (let i = 0; i < 20; i++) {
        const small = fileOf(100 + i, 16);
        await other.request("exchange.upload_blob", {
          data: small.toString("base64"),
          offset: 0,
          final: false,
          filename: "x",
          sha256: sha(small),
          size: 32,
        });
      }
      for (let i = 0; i < 20; i++) {
        const client = await rpc(port, { actor: "user:other" + i });
        if (i < 10) assert.equal((await upload(client, fileOf(200 + i, 1024))).result.done, true);
        client.ws.close();
        await once(client.ws, "close");
      }
      const finished = await chunk(4 * MiB, bytes.length, true, started.upload_id);
      assert.deepEqual(finished, {
        done: true,
        upload_id: started.upload_id,
        sha256: digest,
        size: bytes.length,
      });

      // A client sends 56 MiB of a 64 MiB file and closes its connection: nothing of it stays.
      const leaver = await rpc(port, { actor: "user:leaver" });
      const large = fileOf(3, 64 * MiB);
      let uploadId;
      for (let offset = 0; offset < 56 * MiB; offset += 4 * MiB) {
        const answer = await leaver.request("exchange.upload_blob", {
          data: large.subarray(offset, offset + 4 * MiB).toString("base64"),
          offset,
          final: false,
          filename: "large.talvo",
          sha256: sha(large),
          size: large.length,
          ...(uploadId ? { upload_id: uploadId } : {}),
        });
        uploadId = answer.upload_id;
      }
      const { uploads: during, collected } = await held(port);
      assert.equal(during.received, 56 * MiB + 16 * OPEN_UPLOADS, "what is being sent is counted");
      assert.equal(collected, 0, "nothing large was let go yet");
      const closed = Promise.all([once(leaver.ws, "close"), once(other.ws, "close")]);
      leaver.ws.close();
      other.ws.close();
      await closed;
      // Seen from the backend once it saw them close.
      let after = during;
      const deadline = Date.now() + LONG_WAIT_MS;
      while (after.open > 0) {
        assert.ok(Date.now() < deadline, "the backend never saw the connections close");
        await new Promise((resolve) => setTimeout(resolve, 20));
        after = (await held(port)).uploads;
      }
      assert.deepEqual([after.reserved, after.received], [0, 0]);
      assert.ok(after.fileBytes <= KEPT_FILES_BYTES);
      // The collector runs soon after, so that the memory goes back to the system while clients are quiet.
      while ((await held(port)).collected === 0) {
        assert.ok(Date.now() < deadline, "the collector never ran for the upload let go");
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
      page.ws.close();
    },
  );

  it("changes nothing when it refuses an upload: the file the page uploaded stays kept and opens", async () => {
    const { port } = await startBackend(HOOKS);
    const page = await rpc(port);
    const { doc_id } = await page.request("doc.create", { name: "Kept" });
    const document = Buffer.from(
      (await page.request("exchange.export", { doc_id, format: "kelda" })).data,
      "base64",
    );
    assert.equal((await upload(page, document)).result.done, true);
    const holder = await rpc(port, { actor: "user:holder" });
    for (let i = 0; i < 4; i++)
      await holder.request("exchange.upload_blob", firstChunk(fileOf(10 + i, KiB), 63 * MiB));
    const late = await rpc(port, { actor: "user:late" });
    const refused = await late.call("exchange.upload_blob", firstChunk(fileOf(20, KiB), 8 * MiB));
    assert.deepEqual(refused.error, FULL);
    assert.equal((await held(port)).uploads.files, 1);
    const opened = await page.request("exchange.import", {
      kind: "kelda",
      blob: sha(document),
      filename: "kept.talvo",
    });
    assert.equal(opened.doc_id, doc_id);
    for (const c of [page, holder, late]) c.ws.close();
  });

  it("ends uploads that receive no data in time: another client's upload gets in, and a late chunk is told why", async () => {
    const idleMs = 5000;
    const { port } = await startBackend({ ...HOOKS, KELDA_DEV_UPLOAD_IDLE_MS: String(idleMs) });
    const holder = await rpc(port, { actor: "user:holder" });
    const begun = [];
    for (let i = 0; i < 4; i++) {
      const bytes = fileOf(10 + i, KiB);
      const { upload_id } = await holder.request("exchange.upload_blob", firstChunk(bytes, 64 * MiB));
      begun.push({ bytes, upload_id });
    }
    const page = await rpc(port);
    const file = fileOf(1, 6 * MiB);
    assert.deepEqual((await upload(page, file)).error, FULL);

    const after = await heldUntil(port, ({ uploads }) => uploads.open === 0, "the holder's uploads ended");
    assert.deepEqual([after.uploads.reserved, after.uploads.received], [0, 0]);
    assert.equal((await upload(page, file)).result.done, true, "the page's upload gets in");
    for (const { bytes, upload_id } of begun) {
      const lateChunk = await holder.call("exchange.upload_blob", {
        ...firstChunk(bytes, 64 * MiB),
        offset: KiB,
        upload_id,
      });
      assert.deepEqual(lateChunk.error, { code: -32004, message: UPLOAD_TEXTS.idle(upload_id, idleMs) });
    }
    for (const c of [page, holder]) c.ws.close();
  });

  it("ends an upload at any refusal of one of its chunks: finishing it later is answered as not found", async () => {
    const { port } = await startBackend({ KELDA_DEV_TEST_HOOKS: "1" });
    const client = await rpc(port);
    const bytes = Buffer.from("0123456789");
    const chunk = (offset, part, final, change = {}) => ({
      data: part.toString("base64"),
      offset,
      final,
      filename: "ten.talvo",
      sha256: sha(bytes),
      size: bytes.length,
      ...change,
    });
    for (const [what, change, message] of [
      ["size", { size: 12 }, "size changed during the upload"],
      ["digest", { sha256: "0".repeat(64) }, "sha256 changed during the upload"],
      ["offset", { offset: 4 }, "chunk at offset 4, expected 5"],
      ["data", { data: "not Base64!" }, "data is not Base64"],
    ]) {
      const { upload_id } = await client.request(
        "exchange.upload_blob",
        chunk(0, bytes.subarray(0, 5), false),
      );
      const refused = await client.call("exchange.upload_blob", {
        ...chunk(5, bytes.subarray(5), true, change),
        upload_id,
      });
      assert.deepEqual(refused.error, { code: -32602, message }, what);
      const finished = await client.call("exchange.upload_blob", {
        ...chunk(5, bytes.subarray(5), true),
        upload_id,
      });
      assert.deepEqual(finished.error, { code: -32004, message: UPLOAD_TEXTS.notFound(upload_id) }, what);
    }
    assert.deepEqual((await held(port)).uploads, {
      open: 0,
      reserved: 0,
      received: 0,
      files: 0,
      fileBytes: 0,
    });
    client.ws.close();
  });

  it(
    "keeps finished files up to 128 MiB, lets go the one used least recently, and says so to an import of it",
    { timeout: 5 * LONG_WAIT_MS },
    async () => {
      const { port } = await startBackend({ KELDA_DEV_TEST_HOOKS: "1" });
      const client = await rpc(port);
      const { doc_id } = await client.request("doc.create", { name: "Kept" });
      const document = Buffer.from(
        (await client.request("exchange.export", { doc_id, format: "kelda" })).data,
        "base64",
      );
      const open = (bytes) =>
        client.call("exchange.import", { kind: "kelda", blob: sha(bytes), filename: "kept.talvo" });
      const [first, second] = [fileOf(1, 64 * MiB), fileOf(2, 64 * MiB)];
      for (const bytes of [document, first]) assert.equal((await upload(client, bytes)).result.done, true);
      // Opening the document uses it: the large file uploaded after it is now the one used least recently.
      assert.equal((await open(document)).result.doc_id, doc_id);
      assert.equal((await upload(client, second)).result.done, true);

      assert.deepEqual((await open(first)).error, {
        code: -32004,
        message: UPLOAD_TEXTS.blobLetGo(sha(first)),
      });
      assert.equal((await open(document)).result.doc_id, doc_id, "the one used since is kept");
      const never = fileOf(3, 16);
      assert.deepEqual((await open(never)).error, {
        code: -32004,
        message: UPLOAD_TEXTS.blobNotFound(sha(never)),
      });
      const { uploads } = await held(port);
      assert.deepEqual([uploads.files, uploads.fileBytes], [2, 64 * MiB + document.length]);
      assert.ok(uploads.fileBytes <= KEPT_FILES_BYTES);
      client.ws.close();
    },
  );
});
