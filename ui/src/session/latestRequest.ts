// The one stale-answer guard of dry runs and listings: a request is known by its
// serialised form; it goes out once its wanted form has held still for the
// debounce, and only the answer of the request wanted now is told. Asking again
// for the request already wanted changes nothing.

import { useEffect, useRef, useState } from "react";

export type LatestOutcome<T> =
  | { status: "idle" }
  | { status: "pending"; key: string }
  | { status: "done"; key: string; answer: T }
  | { status: "failed"; key: string; error: unknown };

/** The serialised form of a request: its method and parameters. */
export function requestKey(method: { name: string }, params: unknown): string {
  return JSON.stringify([method.name, params]);
}

export class LatestRequest<T> {
  private wanted: string | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly delayMs: number,
    private readonly tell: (outcome: LatestOutcome<T>) => void,
  ) {}

  /** The request wanted now, or none; `send` runs when it has held still for the debounce. */
  want(key: string | null, send: () => Promise<T>): void {
    if (key === this.wanted) return;
    this.wanted = key;
    this.stopTimer();
    if (key === null) {
      this.tell({ status: "idle" });
      return;
    }
    this.tell({ status: "pending", key });
    if (this.delayMs <= 0) this.send(key, send);
    else this.timer = setTimeout(() => this.send(key, send), this.delayMs);
  }

  /** Sends the wanted request again now, whatever was answered for it. */
  again(key: string, send: () => Promise<T>): void {
    this.stopTimer();
    this.wanted = key;
    this.tell({ status: "pending", key });
    this.send(key, send);
  }

  isWanted(key: string): boolean {
    return this.wanted === key;
  }

  /** Nothing wanted any more: answers on their way are dropped. */
  dispose(): void {
    this.wanted = null;
    this.stopTimer();
  }

  private stopTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  private send(key: string, send: () => Promise<T>): void {
    this.timer = null;
    let sent: Promise<T>;
    try {
      sent = send();
    } catch (error) {
      sent = Promise.reject(error);
    }
    sent.then(
      (answer) => {
        if (this.wanted === key) this.tell({ status: "done", key, answer });
      },
      (error: unknown) => {
        if (this.wanted === key) this.tell({ status: "failed", key, error });
      },
    );
  }
}

/**
 * For React: the outcome of the request wanted now (none while `key` is null),
 * sent once the key has held still for the debounce; answers of requests no
 * longer wanted are never shown.
 */
export function useLatestRequest<T>(
  key: string | null,
  send: () => Promise<T>,
  delayMs: number,
): LatestOutcome<T> {
  const [outcome, setOutcome] = useState<LatestOutcome<T>>({ status: "idle" });
  const [guard] = useState(() => new LatestRequest<T>(delayMs, setOutcome));
  const latest = useRef(send);
  useEffect(() => {
    latest.current = send;
  });
  useEffect(() => {
    guard.want(key, () => latest.current());
  }, [guard, key]);
  useEffect(() => () => guard.dispose(), [guard]);
  if (key === null) return { status: "idle" };
  // Until the effect has told the new key, the outcome shown is the old key's: it is pending.
  return "key" in outcome && outcome.key === key ? outcome : { status: "pending", key };
}
