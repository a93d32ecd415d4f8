// A local process holding the uploads' room against the page: it begins four
// uploads of the largest size, sends 1 KiB of each, and then stays connected
// without sending more (its socket library answers the backend's pings). The
// page uploads a 6 MiB file as a person would: refused while the room is held,
// it tries again every RETRY_MS. Prints, per round, how long after the
// holder's last data the page's upload was accepted, and what the holder's
// late chunks are answered. The backend runs with its own idle limit.
//   node bench/uploadHolder.mjs [rounds = 3]
import { createHash } from "node:crypto";
import { loadavg } from "node:os";
import { launchBackend, rpc, upload } from "../testkit/backend.mjs";

const rounds = Number(process.argv[2] ?? 3);
const KiB = 1024;
const MiB = 1024 * KiB;
const HOLDS = 4;
const RETRY_MS = 250;
/** Gives up on a round: the idle limit is half a minute, and the aim is that plus 5 s. */
const GIVE_UP_MS = 120_000;

const sha = (bytes) => createHash("sha256").update(bytes).digest("hex");
const load = () =>
  loadavg()
    .map((l) => l.toFixed(2))
    .join(" ");

async function round(n) {
  const { port, child } = await launchBackend();
  try {
    const holder = await rpc(port, { actor: "user:holder" });
    const held = [];
    for (let i = 0; i < HOLDS; i++) {
      const bytes = Buffer.alloc(KiB, 16 * n + i);
      const answer = await holder.request("exchange.upload_blob", {
        data: bytes.toString("base64"),
        offset: 0,
        final: false,
        filename: "hold.talvo",
        sha256: sha(bytes),
        size: 64 * MiB,
      });
      held.push({ bytes, uploadId: answer.upload_id });
    }
    const lastData = performance.now();

    const page = await rpc(port);
    const file = Buffer.alloc(6 * MiB, n);
    let tries = 0;
    let firstRefusal = null;
    let accepted = null;
    while (accepted === null && performance.now() - lastData < GIVE_UP_MS) {
      tries++;
      const answer = await upload(page, file);
      if (!answer.error) accepted = performance.now() - lastData;
      else {
        firstRefusal ??= answer.error.message;
        await new Promise((resolve) => setTimeout(resolve, RETRY_MS));
      }
    }
    const late = await Promise.all(
      held.map(({ bytes, uploadId }) =>
        holder.call("exchange.upload_blob", {
          data: bytes.toString("base64"),
          offset: KiB,
          final: false,
          filename: "hold.talvo",
          sha256: sha(bytes),
          size: 64 * MiB,
          upload_id: uploadId,
        }),
      ),
    );
    const lateAnswers = [
      ...new Set(late.map((a) => (a.error ? a.error.message.replace(/upload \w+/, "upload …") : "taken"))),
    ];
    console.log(
      `round ${n}: page's upload ${accepted === null ? "NOT accepted in " + GIVE_UP_MS / 1000 + " s" : "accepted " + (accepted / 1000).toFixed(2) + " s after the holder's last data"} ` +
        `(${tries} tries; first refusal: ${firstRefusal ?? "none"}); holder's late chunks: ${lateAnswers.join(" | ")}; load ${load()}`,
    );
    holder.ws.close();
    page.ws.close();
  } finally {
    child.kill("SIGKILL");
  }
}

console.log(`load ${load()}`);
for (let n = 1; n <= rounds; n++) await round(n);
