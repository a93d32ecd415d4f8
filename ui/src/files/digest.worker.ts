// The SHA-256 of an upload, away from the page's thread: the platform's digest
// takes the whole file at once and holds the thread it runs on for a second or
// more on a file of some hundred megabytes. The file comes in pieces, each
// handed over (not copied) as it is cut, so the page never copies it whole.

import type { DigestAnswer, DigestMessage } from "./digestMessages";

const files = new Map<number, { bytes: Uint8Array<ArrayBuffer>; at: number }>();

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<DigestMessage>) => void) | null;
  postMessage(answer: DigestAnswer): void;
};

scope.onmessage = (event) => {
  const message = event.data;
  if (message.type === "start") {
    files.set(message.id, { bytes: new Uint8Array(message.length), at: 0 });
    return;
  }
  const file = files.get(message.id);
  if (!file) return;
  if (message.type === "piece") {
    file.bytes.set(new Uint8Array(message.piece), file.at);
    file.at += message.piece.byteLength;
    return;
  }
  files.delete(message.id);
  crypto.subtle.digest("SHA-256", file.bytes).then(
    (digest) => scope.postMessage({ id: message.id, digest }),
    (error: unknown) => scope.postMessage({ id: message.id, error: String(error) }),
  );
};
