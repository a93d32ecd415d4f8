// Which connections the development backend keeps. Each one holds a
// descriptor, so only so many are open at once; but a local process that opens
// that many, silent or busy, must not keep the page or the shell's health probe
// out, nor close the page's connection.
//
// HTTP connections (before, between and while answering requests) and
// WebSockets have rooms of their own. A connection that owes the server something (an HTTP request
// head, or a WebSocket's first message) is closed when it has not sent it in
// time. A new connection is always read at least once before it can be closed
// to make room: the health probe's request comes with its connection, so it is
// answered in any burst of connections. A WebSocket that has greeted is pinged,
// and one that answers its pings is never closed to make room; when every
// WebSocket place is held by one, a new WebSocket is refused instead.

import type { Duplex } from "node:stream";

export interface AdmissionLimits {
  /** Connections before, between and during HTTP requests kept at once, beyond those not read yet. */
  maxHttpConnections: number;
  /** WebSockets open at once. */
  maxWebSockets: number;
  /** A new connection, or one whose last request was answered, sends a request head within this. */
  requestHeadMs: number;
  /** A WebSocket sends its first message within this after the upgrade. */
  greetingMs: number;
  /** Greeted WebSockets are pinged this often; one that has not answered the last ping may be replaced. */
  pingMs: number;
}

/** What a connection owes: a request head, or (a WebSocket) its first message. */
type Owed = "withoutRequest" | "ungreeted";
const OWED: Owed[] = ["withoutRequest", "ungreeted"];

/** A WebSocket kept. */
interface Kept {
  ping: () => void;
  greeted: boolean;
  /** Its last ping is unanswered. */
  waiting: boolean;
}

export const DEFAULT_LIMITS: AdmissionLimits = {
  maxHttpConnections: 512,
  maxWebSockets: 512,
  requestHeadMs: 10_000,
  greetingMs: 20_000,
  pingMs: 10_000,
};

export class Admission {
  /** Connections kept for HTTP: owing a request head, or answering one. */
  private readonly http = new Set<Duplex>();
  /** WebSockets kept, in the order they came. */
  private readonly webSockets = new Map<Duplex, Kept>();
  /**
   * Greeted WebSockets whose ping went unanswered a whole round, longest first:
   * a newcomer at the cap asks for one, and a burst of them would otherwise
   * look through every WebSocket kept each time.
   */
  private readonly notAnsweringSince = new Set<Duplex>();
  /**
   * Connections that owe a request head or a greeting, by what they owe,
   * longest owing first, with when they must have paid (`performance.now()`).
   * Each debt of a kind runs as long, so the first of a kind falls due first:
   * one timer per kind, not one per connection, which a burst would pay for.
   */
  private readonly owing: Record<Owed, Map<Duplex, number>> = {
    withoutRequest: new Map(),
    ungreeted: new Map(),
  };
  private readonly collecting: Record<Owed, ReturnType<typeof setTimeout> | null> = {
    withoutRequest: null,
    ungreeted: null,
  };
  /** Connections not yet read, with the turn of the event loop they came in. */
  private readonly unread = new Map<Duplex, number>();
  /** Turns of the event loop seen while connections were waiting to be read. */
  private turn = 0;
  private turnScheduled = false;
  private pinging: ReturnType<typeof setInterval> | null = null;
  /** Connections closed for owing too long, since the start: a request head, a WebSocket's greeting. */
  private readonly closed: Record<Owed, number> = { withoutRequest: 0, ungreeted: 0 };
  /** WebSockets refused since the start because every place was held by a greeted one. */
  private refused = 0;

  constructor(private readonly limits: AdmissionLimits = DEFAULT_LIMITS) {}

  /**
   * Takes a new connection, which owes its request head. It is kept at least
   * until it has been read once; then, while more connections than the room
   * holds owe their request head, those owing longest are closed.
   */
  admit(socket: Duplex): void {
    this.http.add(socket);
    socket.once("close", () => this.forget(socket));
    this.owe(socket, "withoutRequest");
    this.unread.set(socket, this.turn);
    this.nextTurn();
  }

  /** An HTTP request head arrived: nothing is owed while it is answered. */
  requestStarted(socket: Duplex): void {
    this.settle(socket);
  }

  /** Its answer is sent: the next request head is owed as a new connection's is. */
  requestDone(socket: Duplex): void {
    if (this.http.has(socket) && !socket.destroyed) this.owe(socket, "withoutRequest");
  }

  /**
   * The connection became a WebSocket, which owes its first message; `ping`
   * pings it once it has greeted. At the cap it takes the place of the
   * WebSocket owing its greeting longest, else of a greeted one that has not
   * answered its last ping. Answers false when every place is held by a
   * WebSocket that answers its pings: the caller refuses it, saying why.
   */
  upgraded(socket: Duplex, ping: () => void): boolean {
    this.http.delete(socket);
    this.unread.delete(socket);
    if (socket.destroyed) return false;
    if (this.webSockets.size >= this.limits.maxWebSockets) {
      const victim = this.ungreetedLongest() ?? this.notAnswering();
      if (victim === undefined) {
        this.refuse(socket);
        return false;
      }
      this.end(victim);
    }
    this.webSockets.set(socket, { ping, greeted: false, waiting: false });
    this.owe(socket, "ungreeted");
    return true;
  }

  /** Whether a new WebSocket would find a place now: `upgraded` keeps it, unless something changes first. */
  hasPlace(): boolean {
    return (
      this.webSockets.size < this.limits.maxWebSockets ||
      this.ungreetedLongest() !== undefined ||
      this.notAnswering() !== undefined
    );
  }

  /** The connection asked for a WebSocket and is refused for want of a place. */
  refuse(socket: Duplex): void {
    this.http.delete(socket);
    this.unread.delete(socket);
    this.settle(socket);
    this.refused++;
  }

  /** A WebSocket's message arrived: the first one is its greeting. */
  heard(socket: Duplex): void {
    const kept = this.webSockets.get(socket);
    if (kept === undefined || kept.greeted) return;
    this.settle(socket);
    kept.greeted = true;
    this.pinging ??= this.startPinging();
  }

  /** A greeted WebSocket answered a ping. */
  ponged(socket: Duplex): void {
    const kept = this.webSockets.get(socket);
    if (kept === undefined) return;
    kept.waiting = false;
    this.notAnsweringSince.delete(socket);
  }

  /** What is kept, owed, not answering its pings, closed for owing too long and refused for want of a place. */
  counts() {
    return {
      connections: this.http.size + this.webSockets.size,
      notAnswering: this.notAnsweringSince.size,
      owing: this.owing.withoutRequest.size + this.owing.ungreeted.size,
      closed: { ...this.closed },
      refused: this.refused,
    };
  }

  private ungreetedLongest(): Duplex | undefined {
    return this.owing.ungreeted.keys().next().value;
  }

  private notAnswering(): Duplex | undefined {
    return this.notAnsweringSince.keys().next().value;
  }

  /** One round: a ping still unanswered from the last round is missed; the others are pinged again. */
  private startPinging(): ReturnType<typeof setInterval> {
    const timer = setInterval(() => {
      for (const [socket, kept] of this.webSockets) {
        if (!kept.greeted) continue;
        if (kept.waiting) {
          this.notAnsweringSince.add(socket);
          continue;
        }
        kept.waiting = true;
        kept.ping();
      }
    }, this.limits.pingMs);
    timer.unref();
    return timer;
  }

  /**
   * Runs once the event loop has read what arrived: connections that came a
   * whole turn ago have been read by now, and those still owing their request
   * head beyond the room's size are closed, longest owing first.
   */
  private nextTurn(): void {
    if (this.turnScheduled) return;
    this.turnScheduled = true;
    setImmediate(() => {
      this.turnScheduled = false;
      this.turn++;
      for (const [socket, turn] of this.unread) if (turn < this.turn - 1) this.unread.delete(socket);
      for (const socket of this.owing.withoutRequest.keys()) {
        if (this.http.size <= this.limits.maxHttpConnections) break;
        if (!this.unread.has(socket)) this.end(socket);
      }
      if (this.unread.size > 0) this.nextTurn();
    });
  }

  /** Starts the time the connection has to send what it owes, a request head or a greeting. */
  private owe(socket: Duplex, owed: Owed): void {
    this.settle(socket);
    this.owing[owed].set(socket, performance.now() + this.allowedMs(owed));
    this.collecting[owed] ??= this.collectAfter(owed, this.allowedMs(owed));
  }

  private allowedMs(owed: Owed): number {
    return owed === "ungreeted" ? this.limits.greetingMs : this.limits.requestHeadMs;
  }

  /** Closes the connections whose debt of this kind has fallen due, then waits for the next one's. */
  private collectAfter(owed: Owed, ms: number): ReturnType<typeof setTimeout> {
    const timer = setTimeout(() => {
      this.collecting[owed] = null;
      const debts = this.owing[owed];
      for (const [socket, due] of debts) {
        const left = due - performance.now();
        if (left > 0) {
          this.collecting[owed] = this.collectAfter(owed, Math.ceil(left));
          return;
        }
        this.closed[owed]++;
        this.end(socket);
      }
    }, ms);
    timer.unref();
    return timer;
  }

  private settle(socket: Duplex): void {
    for (const owed of OWED) this.owing[owed].delete(socket);
  }

  /**
   * Cuts a connection off with a reset where it can: one closed the polite way
   * lingers in the kernel's tables for a minute, and in a burst those tables,
   * read for every new connection, would grow by every connection closed.
   */
  private end(socket: Duplex): void {
    this.forget(socket);
    const reset = (socket as Duplex & { resetAndDestroy?: () => void }).resetAndDestroy;
    if (typeof reset === "function") reset.call(socket);
    else socket.destroy();
  }

  private forget(socket: Duplex): void {
    this.settle(socket);
    this.http.delete(socket);
    this.unread.delete(socket);
    this.webSockets.delete(socket);
    this.notAnsweringSince.delete(socket);
  }
}
