// What uploads leave behind in the development backend: clients each upload a
// file of the largest size on a connection of their own and close it, finished
// or part way. Prints the backend's resident size before, at its peak, and the
// lowest in the 15 s after the last connection closed.
//   node bench/uploads.mjs [finished files = 20] [unfinished = 12]
import { createHash } from "node:crypto";
import { once } from "node:events";
import { readFileSync } from "node:fs";
import { loadavg } from "node:os";
import { held, launchBackend, rpc, upload } from "../testkit/backend.mjs";

const finished = Number(process.argv[2] ?? 20);
const unfinished = Number(process.argv[3] ?? 12);
const MiB = 1024 * 1024;
const FILE_BYTES = 64 * MiB;
const CHUNK = 4 * MiB;
/** How far an unfinished upload goes before its connection closes. */
const PART_BYTES = 56 * MiB;
const WATCH_MS = 15_000;
const SAMPLE_MS = 100;

const mb = (bytes) => Math.round(bytes / 1e6);

function memory(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const kib = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, "m").exec(status)[1]) * 1024;
  return { rss: kib("VmRSS"), peak: kib("VmHWM") };
}

/** Different bytes for each file, so that each is a blob of its own. */
function file(n) {
  const bytes = Buffer.alloc(FILE_BYTES, n % 251);
  bytes.writeUInt32BE(n, 0);
  return bytes;
}

/** Sends the chunks of `bytes` up to `length` and leaves the upload open. */
async function partUpload(client, bytes, length) {
  const sha256 = createHash("sha256").update(bytes).digest("hex");
  let uploadId;
  for (let offset = 0; offset < length; offset += CHUNK) {
    const params = {
      data: bytes.subarray(offset, offset + CHUNK).toString("base64"),
      offset,
      final: false,
      filename: "part.talvo",
      sha256,
      size: bytes.length,
      ...(uploadId ? { upload_id: uploadId } : {}),
    };
    const answer = await client.call("exchange.upload_blob", params);
    if (answer.error) return answer.error.message;
    uploadId = answer.result.upload_id;
  }
  return "open";
}

/** Runs `clients` on connections of their own, closing each, and watches the resident size fall after. */
async function round(what, count, work) {
  const { port, child } = await launchBackend({ KELDA_DEV_TEST_HOOKS: "1" });
  try {
    const page = await rpc(port);
    await page.request("session.hello");
    const before = memory(child.pid).rss;
    const outcomes = new Map();
    for (let i = 0; i < count; i++) {
      const client = await rpc(port, { actor: "user:uploader" + i });
      const outcome = await work(client, i);
      outcomes.set(outcome, (outcomes.get(outcome) ?? 0) + 1);
      client.ws.close();
      await once(client.ws, "close");
    }
    const closedAt = Date.now();
    let lowest = Infinity;
    let within = null;
    while (Date.now() - closedAt < WATCH_MS) {
      const rss = memory(child.pid).rss;
      lowest = Math.min(lowest, rss);
      if (within === null && rss - before <= 300e6) within = Date.now() - closedAt;
      await new Promise((resolve) => setTimeout(resolve, SAMPLE_MS));
    }
    const counts = await held(port);
    console.log(
      `${what}: RSS ${mb(before)} MB before, peak ${mb(memory(child.pid).peak)} MB, lowest ${mb(lowest)} MB in the ${WATCH_MS / 1000} s after ` +
        `(${within === null ? "NOT within 300 MB" : "within 300 MB from " + within + " ms after"}); outcomes ${JSON.stringify(Object.fromEntries(outcomes))}; ` +
        `counted ${JSON.stringify(counts.uploads ?? { held: counts.held })}`,
    );
    page.ws.close();
  } finally {
    child.kill("SIGKILL");
  }
}

console.log(
  `load ${loadavg()
    .map((l) => l.toFixed(2))
    .join(" ")}`,
);
if (finished > 0)
  await round(`${finished} finished ${FILE_BYTES / MiB} MiB uploads`, finished, async (client, i) => {
    const answer = await upload(client, file(i));
    return answer.error ? answer.error.message : "done";
  });
if (unfinished > 0)
  await round(`${unfinished} unfinished uploads of ${PART_BYTES / MiB} MiB`, unfinished, (client, i) =>
    partUpload(client, file(1000 + i), PART_BYTES),
  );
