// Byte helpers shared by uploads and exports: the digest the backend files a
// blob under, and Base64 both ways without building one huge string argument.

import type { DigestAnswer, DigestMessage } from "./digestMessages";

/** Pieces the digest worker is handed the bytes in; each is a copy the page makes in a moment. */
export const DIGEST_PIECE = 4_194_304;
/** Pieces cut between two breaks for the page's other work. */
const PIECES_PER_BREAK = 8;

/** What the digest needs of a worker; a real `Worker` has it. */
export interface DigestWorker {
  postMessage(message: DigestMessage, transfer: Transferable[]): void;
  terminate(): void;
  onmessage: ((event: MessageEvent<DigestAnswer>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
}

/** The worker is its own module asset; without workers (Node, tests) there is none. */
const moduleWorker = (): DigestWorker | null =>
  typeof Worker === "undefined"
    ? null
    : (new Worker(new URL("./digest.worker.ts", import.meta.url), {
        type: "module",
        name: "digest",
      }) as unknown as DigestWorker);

let makeWorker: () => DigestWorker | null = moduleWorker;
let worker: DigestWorker | null = null;
let nextId = 1;
const waiting = new Map<number, { resolve(digest: ArrayBuffer): void; reject(error: Error): void }>();

/** Tests stand in for the worker; null digests on the page's thread. */
export function replaceDigestWorker(factory: (() => DigestWorker | null) | null): void {
  worker?.terminate();
  worker = null;
  makeWorker = factory ?? (() => null);
}

function digestWorker(): DigestWorker | null {
  if (worker) return worker;
  const made = makeWorker();
  if (!made) return null;
  made.onmessage = (event) => {
    const answer = event.data;
    const entry = waiting.get(answer.id);
    if (!entry) return;
    waiting.delete(answer.id);
    if ("error" in answer) entry.reject(new Error(answer.error));
    else entry.resolve(answer.digest);
  };
  // A worker that fails fails what it was asked; the next digest starts a new one.
  made.onerror = (event) => {
    event.preventDefault?.();
    made.terminate();
    if (worker === made) worker = null;
    for (const [id, entry] of [...waiting]) {
      waiting.delete(id);
      entry.reject(new Error(event.message || "the digest worker failed"));
    }
  };
  worker = made;
  return made;
}

const pageBreak = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

async function digestAway(bytes: Uint8Array, to: DigestWorker): Promise<ArrayBuffer> {
  const id = nextId++;
  const digest = new Promise<ArrayBuffer>((resolve, reject) => waiting.set(id, { resolve, reject }));
  to.postMessage({ type: "start", id, length: bytes.length }, []);
  for (let at = 0, n = 1; at < bytes.length; at += DIGEST_PIECE, n++) {
    const piece = bytes.slice(at, at + DIGEST_PIECE).buffer;
    to.postMessage({ type: "piece", id, piece }, [piece]);
    if (n % PIECES_PER_BREAK === 0) await pageBreak();
  }
  to.postMessage({ type: "end", id }, []);
  return digest;
}

/**
 * SHA-256 of the bytes as 64 lower-case hexadecimal digits, worked out off the page's thread where
 * it can be; a worker that cannot (one that fails to load, say) leaves it to the page's thread.
 */
export async function sha256Hex(bytes: Uint8Array): Promise<string> {
  const away = digestWorker();
  const here = () => crypto.subtle.digest("SHA-256", bytes as Uint8Array<ArrayBuffer>);
  const digest = away ? await digestAway(bytes, away).catch(here) : await here();
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
}

// String.fromCharCode takes its bytes as arguments: engines cap their number,
// and long argument lists get slow well before that cap.
const SPREAD = 4096;

type NativeBase64 = Uint8Array & { toBase64?: () => string };

/** Base64 of the bytes; engines that have it natively do it some twenty times faster. */
export function toBase64(bytes: Uint8Array): string {
  const native = (bytes as NativeBase64).toBase64;
  if (typeof native === "function") return native.call(bytes);
  return toBase64ByHand(bytes);
}

/** Base64 without the engine's own encoder: the reference the native one is held to. */
export function toBase64ByHand(bytes: Uint8Array): string {
  const parts: string[] = [];
  for (let at = 0; at < bytes.length; at += SPREAD) {
    parts.push(String.fromCharCode.apply(null, bytes.subarray(at, at + SPREAD) as unknown as number[]));
  }
  return btoa(parts.join(""));
}

export function fromBase64(text: string | null | undefined): Uint8Array {
  if (!text) return new Uint8Array(0);
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}
