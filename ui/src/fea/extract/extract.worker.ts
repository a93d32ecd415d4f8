// The extraction worker: a thin adapter between worker messages and the engine.

import { ExtractEngine } from "./extractEngine";
import type { ExtractRequest } from "./messages";

const scope = self as unknown as {
  postMessage(message: unknown, transfer: Transferable[]): void;
  onmessage: ((event: MessageEvent<ExtractRequest>) => void) | null;
};

// A message through a private channel comes back after the messages already
// queued, so a newer request registers before a long one goes on.
const channel = new MessageChannel();
const waiting: (() => void)[] = [];
channel.port1.onmessage = () => waiting.shift()?.();
const pause = () =>
  new Promise<void>((resolve) => {
    waiting.push(resolve);
    channel.port2.postMessage(0);
  });

const engine = new ExtractEngine({
  post: (answer, transfer) => scope.postMessage(answer, transfer),
  fetch: (url, init) => fetch(url, init),
  pause,
  clientId: Math.random().toString(36).slice(2),
  now: () => performance.now(),
});

scope.onmessage = (event) => void engine.receive(event.data);
