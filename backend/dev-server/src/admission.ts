// Which connections the development backend keeps. Each one holds a
// descriptor, so only so many are open at once; but a local process that opens
// that many and stays silent must not keep the page or the shell's health probe
// out. A connection that owes the server something (an HTTP request head, or a
// WebSocket's first message) is closed when it has not sent it in time, and at
// the cap a new connection takes the place of the one that has owed longest.
// The page sends its request or its greeting as soon as it has connected and
// is never among them; a page that is merely idle has greeted and stays.

import type { Duplex } from "node:stream";

export interface AdmissionLimits {
  /** Connections open at once. */
  maxConnections: number;
  /** A new connection, or one whose last request was answered, sends a request head within this. */
  requestHeadMs: number;
  /** A WebSocket sends its first message within this after the upgrade. */
  greetingMs: number;
}

/** What a connection owes: a request head, or (a WebSocket) its first message. */
type Owed = "withoutRequest" | "ungreeted";

export const DEFAULT_LIMITS: AdmissionLimits = {
  maxConnections: 512,
  requestHeadMs: 10_000,
  greetingMs: 20_000,
};

export class Admission {
  /** Every connection kept. */
  private readonly open = new Set<Duplex>();
  /** Connections that owe a request head or a greeting, longest owing first, with the timer that ends them. */
  private readonly owing = new Map<Duplex, ReturnType<typeof setTimeout>>();
  /** WebSockets that have greeted, the one heard from least recently first. */
  private readonly greeted = new Set<Duplex>();
  /** Connections closed for owing too long, since the start: a request head, a WebSocket's greeting. */
  private readonly closed: Record<Owed, number> = { withoutRequest: 0, ungreeted: 0 };

  constructor(private readonly limits: AdmissionLimits = DEFAULT_LIMITS) {}

  /**
   * Takes a new connection, which owes its request head. At the cap it takes
   * the place of the one owing longest, else of the greeted WebSocket heard
   * from least recently: a page that loses its connection so connects again.
   * Answers false, having closed it, when every connection is answering a
   * request.
   */
  admit(socket: Duplex): boolean {
    if (this.open.size >= this.limits.maxConnections) {
      const first = <T>(set: Iterable<T>): T | undefined => set[Symbol.iterator]().next().value;
      const evicted = first(this.owing.keys()) ?? first(this.greeted);
      if (evicted === undefined) {
        socket.destroy();
        return false;
      }
      this.end(evicted);
    }
    this.open.add(socket);
    socket.once("close", () => this.forget(socket));
    this.owe(socket, "withoutRequest");
    return true;
  }

  /** An HTTP request head arrived: nothing is owed while it is answered. */
  requestStarted(socket: Duplex): void {
    this.settle(socket);
  }

  /** Its answer is sent: the next request head is owed as a new connection's is. */
  requestDone(socket: Duplex): void {
    if (this.open.has(socket) && !socket.destroyed) this.owe(socket, "withoutRequest");
  }

  /** The connection became a WebSocket: it owes its first message. */
  upgraded(socket: Duplex): void {
    if (this.open.has(socket)) this.owe(socket, "ungreeted");
  }

  /** A WebSocket's message arrived. */
  heard(socket: Duplex): void {
    if (!this.open.has(socket)) return;
    this.settle(socket);
    this.greeted.delete(socket);
    this.greeted.add(socket);
  }

  /** Connections kept, how many of them owe their request head or greeting, and how many were closed for it. */
  counts() {
    return { connections: this.open.size, owing: this.owing.size, closed: { ...this.closed } };
  }

  /** Starts the time the connection has to send what it owes, a request head or a greeting. */
  private owe(socket: Duplex, owed: Owed): void {
    this.settle(socket);
    this.greeted.delete(socket);
    const ms = owed === "ungreeted" ? this.limits.greetingMs : this.limits.requestHeadMs;
    const timer = setTimeout(() => {
      this.closed[owed]++;
      this.end(socket);
    }, ms);
    timer.unref();
    this.owing.set(socket, timer);
  }

  private settle(socket: Duplex): void {
    clearTimeout(this.owing.get(socket));
    this.owing.delete(socket);
  }

  private end(socket: Duplex): void {
    this.forget(socket);
    socket.destroy();
  }

  private forget(socket: Duplex): void {
    this.settle(socket);
    this.greeted.delete(socket);
    this.open.delete(socket);
  }
}
