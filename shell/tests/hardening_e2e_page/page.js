// Files from outside that the shell reads at start-up and writes on save,
// turned into traps by the harness: what the page is offered, what it can
// read and what its saves do. Reports through the self-test report; the
// harness ends the program.
const ipc = window.__TALVO_IPC__;

async function settle(promise) {
  try {
    return { ok: await promise };
  } catch (e) {
    return { err: typeof e === "string" ? e : "threw: " + (e && e.message) };
  }
}

const bytesOf = (text) => new TextEncoder().encode(text);
const textOf = (answer) =>
  answer.ok instanceof ArrayBuffer
    ? { ok: new TextDecoder().decode(answer.ok) }
    : answer;
const writeDocument = (path, text) =>
  settle(
    ipc.invoke("write_document", bytesOf(text), {
      headers: { path: encodeURIComponent(path) },
    }),
  );
const writeFile = (path, bytes) =>
  settle(
    ipc.invoke("plugin:fs|write_file", bytes, {
      headers: { path: encodeURIComponent(path) },
    }),
  );

// recovery.json and last-file.json are a FIFO and a link to /dev/zero: the
// page is shown and served, and the stores say what they could not do.
async function ownFilesRun(home) {
  const r = {};
  r.recovery = await settle(ipc.invoke("recovery_take"));
  r.opened = await settle(ipc.invoke("opened_files"));
  r.last = await settle(ipc.invoke("last_files"));
  r.recoverySet = await settle(
    ipc.invoke("recovery_set", {
      docs: [
        {
          doc_id: "d1",
          file_path: home + "/docs/a.talvo",
          title: "A",
          since: 1,
        },
      ],
    }),
  );
  r.setOpen = await settle(
    ipc.invoke("set_open_files", {
      paths: [home + "/docs/a.talvo"],
      active: null,
    }),
  );
  r.update = await settle(ipc.invoke("update_check"));
  return r;
}

// Twelve saves of one file through the file-system plug-in at once, each a
// version of its own (0, 1, 2 or 3 MiB of one byte), with reads between them.
// Every answer is success and every read is one whole version.
async function concurrentSaves(home) {
  const path = home + "/concurrent.bin";
  const version = (i) => new Uint8Array((i % 4) << 20).fill(97 + i);
  const whole = (bytes) => {
    const b = new Uint8Array(bytes);
    if (b.length === 0) return true;
    const i = b[0] - 97;
    return (
      i >= 0 &&
      i < 12 &&
      b.length === (i % 4) << 20 &&
      b.every((x) => x === b[0])
    );
  };
  await writeFile(path, version(0));
  const saves = [],
    reads = [];
  for (let i = 0; i < 12; i++) {
    saves.push(writeFile(path, version(i)));
    reads.push(settle(ipc.invoke("plugin:fs|read_file", { path })));
  }
  const answers = await Promise.all(saves);
  const seen = await Promise.all(reads);
  const after = await settle(ipc.invoke("plugin:fs|read_file", { path }));
  return {
    failed: answers.filter((a) => a.err).map((a) => a.err),
    torn: seen
      .filter((s) => s.err || !whole(s.ok))
      .map((s) => s.err || s.ok.byteLength + " bytes"),
    after: after.ok ? whole(after.ok) : after.err,
  };
}

async function attacksRun(home) {
  const r = {};
  const docs = home + "/docs";
  // Recovery records: 100,005 of them, some naming what is not a document.
  const recovery = await settle(ipc.invoke("recovery_take"));
  r.recoveryCount = recovery.ok ? recovery.ok.length : recovery;
  r.recoveryFirst = recovery.ok ? recovery.ok.slice(0, 3) : null;
  r.recoveryPaths = recovery.ok
    ? [...new Set(recovery.ok.map((x) => x.file_path))]
    : null;
  const keyRecord = recovery.ok && recovery.ok.find((x) => x.doc_id === "key");
  if (keyRecord)
    r.readKeyRecord = textOf(
      await settle(
        ipc.invoke("read_opened_file", { path: keyRecord.file_path }),
      ),
    );

  // Remembered documents that became traps.
  const last = await settle(ipc.invoke("last_files"));
  r.lastPaths = last.ok ? last.ok.paths : last;
  r.reads = {};
  for (const path of last.ok ? last.ok.paths : [])
    r.reads[path.slice(docs.length + 1)] = textOf(
      await settle(ipc.invoke("read_opened_file", { path })),
    );
  const fifo = docs + "/fifo.talvo";
  const many = await Promise.all(
    Array.from({ length: 64 }, () =>
      settle(ipc.invoke("read_opened_file", { path: fifo })),
    ),
  );
  r.fifoReadsRefused = many.filter(
    (a) => a.err === fifo + ": not a regular file",
  ).length;
  r.answersAfterReads = await settle(ipc.invoke("update_check"));

  // Saves through links and over files with their own modes and owners.
  r.writes = {};
  for (const name of [
    "out.talvo",
    "autostart.talvo",
    "fifo-link.talvo",
    "link.talvo",
    "private.talvo",
    "theirs.talvo",
  ])
    r.writes[name] = await writeDocument(docs + "/" + name, "saved " + name);
  r.writes["new/sub/fresh.talvo"] = await writeDocument(
    docs + "/new/sub/fresh.talvo",
    "saved fresh",
  );

  r.concurrent = await concurrentSaves(home);
  r.answersAtTheEnd = await settle(ipc.invoke("update_check"));
  return r;
}

// 2,000 reads of a 200 MiB file asked at once: more than the shell has
// workers, and far more than its room for answers holds, so nearly all of
// them wait. Meanwhile a call that needs a worker, a save and a small read
// are answered, and the large reads that complete are whole.
async function floodRun(home) {
  const big = home + "/big.bin";
  const size = 200 * 2 ** 20;
  const word = (i) => (Math.imul(i, 2654435761) ^ 0x5bd1e995) >>> 0;
  const whole = (buffer) => {
    if (!(buffer instanceof ArrayBuffer)) return String(buffer);
    if (buffer.byteLength !== size) return "length " + buffer.byteLength;
    const words = new Uint32Array(buffer);
    for (let i = 0; i < words.length; i++)
      if (words[i] !== word(i)) return "word " + i;
    return "whole";
  };
  const large = [];
  let twoDone;
  const two = new Promise((resolve) => (twoDone = resolve));
  const landed = (answer) => {
    if (large.length < 2) large.push(whole(answer));
    if (large.length === 2) twoDone();
  };
  for (let i = 0; i < 2000; i++)
    ipc.invoke("plugin:fs|read_file", { path: big }).then(landed, landed);
  const [port, write, small] = await Promise.all([
    settle(ipc.invoke("backend_port")),
    writeFile(home + "/written.bin", bytesOf("w".repeat(1024))),
    settle(ipc.invoke("plugin:fs|read_file", { path: home + "/small.bin" })),
  ]);
  await two;
  return { port, write, small: textOf(small), large };
}

async function main() {
  const folder = (await ipc.invoke("selftest_config")).pdf.slice(
    0,
    -"/report.pdf".length,
  );
  const home = folder.slice(0, folder.lastIndexOf("/"));
  const run = folder.slice(folder.lastIndexOf("/") + 1);
  const result = run.startsWith("own")
    ? await ownFilesRun(home)
    : run === "flood"
      ? await floodRun(home)
      : await attacksRun(home);
  await ipc.invoke("selftest_report", { name: "sandbox", result });
}

main().catch((e) =>
  ipc.invoke("selftest_report", {
    name: "sandbox",
    result: { fatal: String((e && e.stack) || e) },
  }),
);
