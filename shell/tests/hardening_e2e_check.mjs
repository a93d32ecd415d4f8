// Checks what the hardening run left behind: nothing escaped, nothing was
// lost, and talvo answered to the end. Exits non-zero on any mismatch.
import {
  existsSync,
  lstatSync,
  readFileSync,
  readdirSync,
  realpathSync,
  statSync,
} from "node:fs";
import { deepStrictEqual, equal, ok } from "node:assert/strict";

const work = process.argv[2];
const home = realpathSync(`${work}/home`);
const docs = `${home}/docs`;
const read = (p) => readFileSync(`${work}/${p}`, "utf8");
const failures = [];
const check = (name, fn) => {
  try {
    fn();
  } catch (e) {
    failures.push(`${name}: ${e.message}`);
  }
};
const report = (run) =>
  JSON.parse(readFileSync(`${home}/${run}/sandbox.json`, "utf8"));
// The most memory talvo held, in MiB; the traps would have taken it past a GiB.
const peak = (run) =>
  Number(/VmHWM:\s+(\d+) kB/.exec(read(`${run}.memory`))[1]) / 1024;
const config = `${home}/.config/io.kelda.talvo`,
  data = `${home}/.local/share/io.kelda.talvo`;

// recovery.json and last-file.json as a FIFO and a link to /dev/zero.
for (const run of ["own-1", "own-2"]) {
  let r = {};
  check(`${run}: the page was shown and served`, () => {
    r = report(run);
  });
  check(`${run}: no fatal`, () => equal(r.fatal, undefined));
  check(`${run}: recovery starts empty`, () =>
    deepStrictEqual(r.recovery, { ok: [] }),
  );
  check(`${run}: nothing to reopen`, () =>
    deepStrictEqual(r.last, { ok: null }),
  );
  check(`${run}: still answers`, () =>
    equal(r.update && r.update.ok && r.update.ok.current, "0.2.6"),
  );
  check(`${run}: exits on the signal with status 0`, () =>
    equal(read(`${run}.status`).trim(), "0"),
  );
  check(`${run}: memory stayed small`, () =>
    ok(peak(run) < 1024, `${peak(run)} MiB`),
  );
}
const own1 = existsSync(`${home}/own-1/sandbox.json`) ? report("own-1") : {};
const own2 = existsSync(`${home}/own-2/sandbox.json`) ? report("own-2") : {};
check("a store through a link to a device is refused", () => {
  deepStrictEqual(own1.recoverySet, {
    err: `${data}/recovery.json: links to /dev/zero, which is not a regular file`,
  });
  deepStrictEqual(own2.setOpen, {
    err: `${config}/last-file.json: links to /dev/zero, which is not a regular file`,
  });
});
check("a FIFO in a store's place is replaced by the file", () => {
  deepStrictEqual(
    [own1.setOpen, own2.recoverySet],
    [{ ok: null }, { ok: null }],
  );
});
check("/dev/zero is still the device", () =>
  ok(statSync("/dev/zero").isCharacterDevice()),
);

// The last start: the traps laid by hardening_e2e_files.mjs.
let a = {};
check("attacks: the page was shown and served", () => {
  a = report("attacks");
});
check("attacks: no fatal", () => equal(a.fatal, undefined));
check("attacks: exits on the signal with status 0", () =>
  equal(read("attacks.status").trim(), "0"),
);
check("attacks: memory stayed small", () =>
  ok(peak("attacks") < 1024, `${peak("attacks")} MiB`),
);

check(
  "100,005 recovery records: capped, deduplicated, only documents offered",
  () => {
    equal(a.recoveryCount, 998);
    deepStrictEqual(
      a.recoveryFirst.map((x) => x.doc_id),
      ["key", "d0", "d1"],
    );
    deepStrictEqual(a.recoveryPaths, [`${docs}/key.kelda`, `${docs}/ok.talvo`]);
  },
);
check("a record's link to a secret is not read", () =>
  deepStrictEqual(a.readKeyRecord, {
    err: `${docs}/key.kelda: not a document file`,
  }),
);
check("only absolute document paths without NUL are offered to reopen", () =>
  deepStrictEqual(
    a.lastPaths,
    [
      "fifo.talvo",
      "zero.talvo",
      "environ.talvo",
      "big.talvo",
      "key.kelda",
      "ok.talvo",
    ].map((n) => `${docs}/${n}`),
  ),
);
check(
  "remembered documents that became traps are refused, the document is read",
  () =>
    deepStrictEqual(a.reads, {
      "fifo.talvo": { err: `${docs}/fifo.talvo: not a regular file` },
      "zero.talvo": { err: `${docs}/zero.talvo: not a regular file` },
      "environ.talvo": { err: `${docs}/environ.talvo: not a document file` },
      "big.talvo": {
        err: `${docs}/big.talvo: the file is larger than the read limit of 256 MiB`,
      },
      "key.kelda": { err: `${docs}/key.kelda: not a document file` },
      "ok.talvo": { ok: "document" },
    }),
);
check("64 reads of a FIFO at once are all refused", () =>
  equal(a.fifoReadsRefused, 64),
);
check("the window answers after the reads", () =>
  equal(
    a.answersAfterReads &&
      a.answersAfterReads.ok &&
      a.answersAfterReads.ok.current,
    "0.2.6",
  ),
);
check("no byte of the environment reached the page", () =>
  ok(
    !readFileSync(`${home}/attacks/sandbox.json`, "utf8").includes(
      read("canary").trim(),
    ),
  ),
);

const w = a.writes || {};
check("saves through links that lead elsewhere are refused", () =>
  deepStrictEqual(
    [w["out.talvo"], w["autostart.talvo"], w["fifo-link.talvo"]],
    [
      {
        err: `${docs}/out.talvo: links to ${realpathSync(`${work}/outside`)}/victim.conf, which is not a document file`,
      },
      {
        err: `${docs}/autostart.talvo: links to ${home}/.config/autostart/evil.desktop, which does not exist`,
      },
      {
        err: `${docs}/fifo-link.talvo: links to ${realpathSync(work)}/fifo, which is not a regular file`,
      },
    ],
  ),
);
check("the file outside is untouched", () =>
  equal(readFileSync(`${work}/outside/victim.conf`, "utf8"), "victim"),
);
check("no folder was made for a link's target", () =>
  ok(!existsSync(`${home}/.config/autostart`)),
);
check("the FIFO is still a FIFO", () => ok(lstatSync(`${work}/fifo`).isFIFO()));
check("a link to a document is saved through and stays a link", () => {
  deepStrictEqual(w["link.talvo"], { ok: null });
  ok(lstatSync(`${docs}/link.talvo`).isSymbolicLink());
  equal(readFileSync(`${docs}/real.talvo`, "utf8"), "saved link.talvo");
});
const mode = (p) => (statSync(p).mode & 0o7777).toString(8);
check("a private document stays private", () => {
  deepStrictEqual(w["private.talvo"], { ok: null });
  equal(readFileSync(`${docs}/private.talvo`, "utf8"), "saved private.talvo");
  equal(mode(`${docs}/private.talvo`), "600");
});
check("another user's document keeps its owner and mode", () => {
  deepStrictEqual(w["theirs.talvo"], { ok: null });
  equal(mode(`${docs}/theirs.talvo`), "640");
  if (process.getuid() === 0)
    deepStrictEqual(
      [
        statSync(`${docs}/theirs.talvo`).uid,
        statSync(`${docs}/theirs.talvo`).gid,
      ],
      [65534, 65534],
    );
});
check("a new document in new folders gets 0666 before the umask", () => {
  deepStrictEqual(w["new/sub/fresh.talvo"], { ok: null });
  equal(readFileSync(`${docs}/new/sub/fresh.talvo`, "utf8"), "saved fresh");
  equal(mode(`${docs}/new/sub/fresh.talvo`), "644");
});

check("twelve saves of one file at once: all succeed, every read whole", () =>
  deepStrictEqual(a.concurrent, { failed: [], torn: [], after: true }),
);
check("the window answers at the end", () =>
  equal(
    a.answersAtTheEnd && a.answersAtTheEnd.ok && a.answersAtTheEnd.ok.current,
    "0.2.6",
  ),
);

const [dead, alive] = read("pids").trim().split(" ");
const parts = (dir) =>
  readdirSync(dir)
    .filter((n) => n.endsWith(".part"))
    .sort();
check(
  "temporaries of ended saves are removed, those of running ones and of other files stay",
  () => {
    deepStrictEqual(
      parts(docs),
      [`.notes.txt.${dead}.part`, `.ok.talvo.${alive}.part`].sort(),
    );
    deepStrictEqual(parts(data), []);
    deepStrictEqual(parts(home), []);
  },
);

// 2,000 reads of a 200 MiB file asked at once.
let f = {};
check("flood: the calls made while the reads waited were answered", () => {
  f = report("flood");
});
check("flood: no fatal", () => equal(f.fatal, undefined));
check("flood: a save and a small read beside the waiting reads", () => {
  deepStrictEqual(f.write, { ok: null });
  equal(readFileSync(`${home}/written.bin`, "utf8"), "w".repeat(1024));
  deepStrictEqual(f.small, { ok: "s".repeat(1024) });
  ok(
    f.port && (typeof f.port.ok === "number" || typeof f.port.err === "string"),
    JSON.stringify(f.port),
  );
});
check("flood: the large reads that completed are whole", () =>
  deepStrictEqual(f.large, ["whole", "whole"]),
);
check("flood: exits on the signal with status 0", () =>
  equal(read("flood.status").trim(), "0"),
);
// The shell holds at most its room for answers (384 + 8 MiB) beside what it
// holds idle.
check("flood: memory stayed within the room for answers", () =>
  ok(peak("flood") < 384 + 8 + 256, `${peak("flood")} MiB`),
);

if (failures.length) {
  console.error(failures.join("\n"));
  for (const run of ["own-1", "own-2", "attacks", "flood"])
    if (existsSync(`${work}/${run}.stderr`))
      console.error(`--- ${run}.stderr ---\n` + read(`${run}.stderr`));
  process.exit(1);
}
