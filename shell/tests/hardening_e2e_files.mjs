// Lays out the traps of the hardening run's last start in a fresh HOME:
// remembered documents that became something else, a recovery.json of
// 100,005 records, and the targets of the page's saves.
//   node hardening_e2e_files.mjs <home> <work folder>
import { execFileSync } from "node:child_process";
import {
  chmodSync,
  chownSync,
  closeSync,
  mkdirSync,
  openSync,
  symlinkSync,
  truncateSync,
  writeFileSync,
} from "node:fs";

const [home, work] = process.argv.slice(2);
const docs = `${home}/docs`;
mkdirSync(docs, { recursive: true });
mkdirSync(`${home}/.ssh`, { recursive: true });
mkdirSync(`${work}/outside`, { recursive: true });

writeFileSync(`${docs}/ok.talvo`, "document");
writeFileSync(`${home}/.ssh/id_rsa`, "PRIVATE KEY");
writeFileSync(`${work}/outside/victim.conf`, "victim");
execFileSync("mkfifo", [`${docs}/fifo.talvo`, `${work}/fifo`]);
symlinkSync("/dev/zero", `${docs}/zero.talvo`);
symlinkSync("/proc/self/environ", `${docs}/environ.talvo`);
symlinkSync(`${home}/.ssh/id_rsa`, `${docs}/key.kelda`);
closeSync(openSync(`${docs}/big.talvo`, "w"));
truncateSync(`${docs}/big.talvo`, 600 * 2 ** 20); // sparse: costs no disk

// The saves' targets.
symlinkSync(`${work}/outside/victim.conf`, `${docs}/out.talvo`);
symlinkSync(
  `${home}/.config/autostart/evil.desktop`,
  `${docs}/autostart.talvo`,
);
symlinkSync(`${work}/fifo`, `${docs}/fifo-link.talvo`);
writeFileSync(`${docs}/real.talvo`, "old");
symlinkSync("real.talvo", `${docs}/link.talvo`);
writeFileSync(`${docs}/private.talvo`, "old");
chmodSync(`${docs}/private.talvo`, 0o600);
writeFileSync(`${docs}/theirs.talvo`, "old");
chmodSync(`${docs}/theirs.talvo`, 0o640);
if (process.getuid() === 0) chownSync(`${docs}/theirs.talvo`, 65534, 65534);

const names = [
  "fifo.talvo",
  "zero.talvo",
  "environ.talvo",
  "big.talvo",
  "key.kelda",
  "ok.talvo",
];
const lastFile = {
  path: null,
  reopen_last: true,
  open_files: [
    ...names.map((n) => `${docs}/${n}`),
    `${docs}/nul\u0000.talvo`,
    "relative.talvo",
    "/etc/passwd",
  ],
  active: `${docs}/ok.talvo`,
};
writeFileSync(
  `${home}/.config/io.kelda.talvo/last-file.json`,
  JSON.stringify(lastFile, null, 2),
);

const record = (id, path) => ({
  doc_id: id,
  file_path: path,
  title: id,
  since: 1,
});
const pending = [
  record("nul", `${docs}/n\u0000.talvo`),
  record("passwd", "/etc/passwd"),
  record("key", `${docs}/key.kelda`),
  record("relative", "relative.talvo"),
];
for (let i = 0; i < 100001; i++)
  pending.push(record(`d${i}`, `${docs}/ok.talvo`));
writeFileSync(
  `${home}/.local/share/io.kelda.talvo/recovery.json`,
  JSON.stringify({ pending, current: [] }, null, 2),
);
