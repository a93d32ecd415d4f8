import { createHash } from "node:crypto";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  DIGEST_PIECE,
  type DigestWorker,
  replaceDigestWorker,
  sha256Hex,
  toBase64,
  toBase64ByHand,
} from "./bytes";
import type { DigestAnswer, DigestMessage } from "./digestMessages";

// Lengths around the places where the helpers cut the bytes.
const LENGTHS = [
  0,
  1,
  2,
  3,
  4,
  4095,
  4096,
  4097,
  3 * 4096 + 2,
  DIGEST_PIECE - 1,
  DIGEST_PIECE,
  DIGEST_PIECE + 1,
];

function bytesOf(length: number): Uint8Array {
  const bytes = new Uint8Array(length);
  let state = length + 1;
  for (let i = 0; i < length; i++) {
    state = (state * 1103515245 + 12345) >>> 0;
    bytes[i] = state >>> 24;
  }
  return bytes;
}

const nodeSha256 = (bytes: Uint8Array) => createHash("sha256").update(bytes).digest("hex");

describe("Base64", () => {
  it.each(LENGTHS)("%i bytes encode as Node encodes them, natively and by hand", (length) => {
    const bytes = bytesOf(length);
    const expected = Buffer.from(bytes).toString("base64");
    expect(toBase64ByHand(bytes)).toBe(expected);
    expect(toBase64(bytes)).toBe(expected);
    // An engine with its own encoder uses it; this one stands in for it.
    const native = Object.assign(bytes.slice(), { toBase64: () => "native" });
    expect(toBase64(native)).toBe("native");
  });
});

/** The digest worker's own module, run in this thread behind a worker's interface. */
async function inThreadWorker(): Promise<{ worker: DigestWorker; messages: DigestMessage[] }> {
  vi.resetModules();
  const messages: DigestMessage[] = [];
  const scope: {
    onmessage: ((event: { data: DigestMessage }) => void) | null;
    postMessage(answer: DigestAnswer): void;
  } = { onmessage: null, postMessage: () => {} };
  vi.stubGlobal("self", scope);
  await import("./digest.worker");
  vi.unstubAllGlobals();
  const worker: DigestWorker = {
    onmessage: null,
    onerror: null,
    terminate: () => {},
    postMessage(message, transfer) {
      // Pieces are handed over, never shared: the page keeps no view of them.
      if (message.type === "piece") expect(transfer).toEqual([message.piece]);
      messages.push(message);
      scope.onmessage?.({ data: message });
    },
  };
  scope.postMessage = (answer) => worker.onmessage?.({ data: answer } as MessageEvent<DigestAnswer>);
  return { worker, messages };
}

describe("SHA-256", () => {
  afterEach(() => replaceDigestWorker(null));

  it("digests on the page's thread where there is no worker", async () => {
    const bytes = bytesOf(DIGEST_PIECE + 1);
    expect(await sha256Hex(bytes)).toBe(nodeSha256(bytes));
  });

  it.each(LENGTHS)("the worker digests %i bytes handed to it in pieces as Node does", async (length) => {
    const { worker, messages } = await inThreadWorker();
    replaceDigestWorker(() => worker);
    const bytes = bytesOf(length);
    expect(await sha256Hex(bytes)).toBe(nodeSha256(bytes));
    const pieces = messages.filter((m) => m.type === "piece");
    expect(pieces.length).toBe(Math.ceil(length / DIGEST_PIECE));
    expect(messages.at(0)).toMatchObject({ type: "start", length });
    expect(messages.at(-1)?.type).toBe("end");
  });

  it("a worker that fails leaves the digest to the page's thread, and the next digest starts another", async () => {
    const made: DigestWorker[] = [];
    replaceDigestWorker(() => {
      const worker: DigestWorker = {
        onmessage: null,
        onerror: null,
        terminate: vi.fn(),
        postMessage(message) {
          if (message.type === "end") worker.onerror?.({ message: "out of memory" } as ErrorEvent);
        },
      };
      made.push(worker);
      return worker;
    });
    const bytes = bytesOf(3);
    expect(await sha256Hex(bytes)).toBe(nodeSha256(bytes));
    expect(made[0].terminate).toHaveBeenCalled();
    expect(await sha256Hex(bytes)).toBe(nodeSha256(bytes));
    expect(made.length).toBe(2);
  });
});
