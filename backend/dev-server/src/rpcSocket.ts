// One WebSocket of the development backend: the JSON-RPC texts its client
// sends, measured and rationed before the mock server reads them, and the
// answers its client has not read yet. A client's requests are answered only
// as it reads the answers, and every byte held for a connection (the message
// it is still sending, its requests waiting for their turn, its answers waiting
// to be sent, the selections kept for its actor) counts against caps, so that
// a client that asks and never reads, or never finishes what it sends, cannot
// make the process grow without end.

import type { Duplex } from "node:stream";
import type { RawData, WebSocket } from "ws";
import { RPC_CODES } from "../../../ui/src/backend/errors";
import type { MockServer } from "../../../ui/src/mock";
import { FrameMeter } from "./frameMeter";
import { jsonShape, MAX_JSON_DEPTH } from "./jsonShape";

/** Requests a connection may send in a burst, and per second after it; each entry of a batch counts. */
const BURST = 2000;
const PER_SECOND = 1000;
/** Entries a batch may hold. */
export const MAX_BATCH = 1000;
/**
 * A connection holding more than this is ended when more would be held for
 * it: its client does not read. It leaves room for several answers of the
 * largest document (a 64 MiB file is an export answer of about 86 MiB), and
 * any single answer goes out to a connection that has read everything.
 */
const MAX_HELD_PER_CONNECTION = 256 * 1024 * 1024;
/** Once all connections together hold this much, one with a backlog of its own is ended. */
const MAX_HELD_TOTAL = 512 * 1024 * 1024;
/** Answers waiting to be read beyond which a connection's next requests wait for their turn. */
const BACKLOG = 1024 * 1024;
/** A text in memory takes at most two bytes a character. */
const TEXT_BYTES_PER_CHARACTER = 2;

const TOO_MANY_REQUESTS = RPC_CODES.unavailable;
const INVALID_REQUEST = RPC_CODES.invalidRequest;
const INTERNAL_ERROR = RPC_CODES.internal;

/**
 * What is held for one WebSocket: the message its client is still sending,
 * the requests waiting for their turn, the answers waiting out the server's
 * latency, then the socket's own buffer; and the selections kept for its actor.
 */
interface Outbox {
  ws: WebSocket;
  /** The unfinished message the socket library holds. */
  incoming: FrameMeter;
  /** Bytes of the requests received and not yet handed to the server. */
  waiting: number;
  /** Bytes of the texts the server made and the socket does not have yet. */
  scheduled: number;
  /** Bytes of the selections the server keeps for the connection's actor, when charged to it. */
  kept: () => number;
}

/** The outboxes of every open WebSocket of one server. */
export type Outboxes = Set<Outbox>;

const outgoing = (outbox: Outbox) => outbox.scheduled + outbox.ws.bufferedAmount;
const held = (outbox: Outbox) => outbox.incoming.pending + outbox.waiting + outgoing(outbox) + outbox.kept();

function totalHeld(outboxes: Outboxes): number {
  let total = 0;
  for (const outbox of outboxes) total += held(outbox);
  return total;
}

/** Ends a connection at once: close() would wait for a closing handshake that a client which does not read never sends. */
function end(outbox: Outbox, outboxes: Outboxes): void {
  outboxes.delete(outbox);
  outbox.ws.terminate();
}

/**
 * Once all connections together hold more than their cap, ends those holding
 * the most until the others fit; one with no more than a backlog's worth is
 * never ended for the others' sake.
 */
function relieve(outboxes: Outboxes): void {
  let total = totalHeld(outboxes);
  if (total <= MAX_HELD_TOTAL) return;
  const largest = [...outboxes].map((o) => ({ o, bytes: held(o) })).sort((a, b) => b.bytes - a.bytes);
  for (const { o, bytes } of largest) {
    if (total <= MAX_HELD_TOTAL || bytes <= BACKLOG) break;
    end(o, outboxes);
    total -= bytes;
  }
}

/** What the connections hold, in bytes, for the test hook. */
export function heldCounts(outboxes: Outboxes) {
  const counts = { webSockets: outboxes.size, held: 0, incoming: 0, kept: 0 };
  for (const outbox of outboxes) {
    counts.held += held(outbox);
    counts.incoming += outbox.incoming.pending;
    counts.kept += outbox.kept();
  }
  return counts;
}

/**
 * The answer refusing a text, so that it reaches the callers waiting: an error
 * for each request of a batch (null when all are notifications), or one error
 * for a single message, with a null id when it has none.
 */
function refusal(text: string, code: number, message: string): unknown {
  const plain = (id: unknown) => (typeof id === "number" || typeof id === "string" ? id : null);
  const error = (id: unknown) => ({ jsonrpc: "2.0", id, error: { code, message } });
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return error(null);
  }
  if (!Array.isArray(parsed)) return error(plain((parsed as { id?: unknown } | null)?.id));
  const ids = parsed.map((m) => plain(m?.id)).filter((id) => id !== null);
  return ids.length > 0 ? ids.map(error) : null;
}

/** Serves one WebSocket, over `socket`, with the mock server, as `actor`. */
export function serveSocket(
  server: MockServer,
  ws: WebSocket,
  socket: Duplex,
  actor: string,
  outboxes: Outboxes,
): void {
  const outbox: Outbox = { ws, incoming: new FrameMeter(), waiting: 0, scheduled: 0, kept: () => 0 };
  outboxes.add(outbox);
  /** Requests received while the client had answers to read, in order. */
  const inbox: string[] = [];
  /** Whether more may be held for this connection; one that holds too much is ended instead. */
  const mayHold = (): boolean => {
    if (ws.readyState !== ws.OPEN) return false;
    const own = held(outbox);
    if (own > MAX_HELD_PER_CONNECTION) end(outbox, outboxes);
    else if (own > BACKLOG) relieve(outboxes);
    return ws.readyState === ws.OPEN;
  };
  // Ahead of the socket library's own reader: by the time it hands over a whole message, the
  // meter no longer counts it.
  socket.prependListener("data", (chunk: Buffer) => {
    outbox.incoming.feed(chunk);
    if (outbox.incoming.pending > 0) mayHold();
  });
  const admit = (length: number): boolean => {
    if (!mayHold()) return false;
    outbox.scheduled += length * TEXT_BYTES_PER_CHARACTER;
    return true;
  };
  const deliver = (text: string) => {
    outbox.scheduled -= text.length * TEXT_BYTES_PER_CHARACTER;
    if (ws.readyState !== ws.OPEN) return;
    // As bytes: a text handed to the socket would be held twice until its client reads it, as the
    // text and as the socket's copy of it. Once the socket has written it, the next request may go.
    ws.send(Buffer.from(text), { binary: false }, handleWaiting);
  };
  const connection = server.connect(actor, {
    admit,
    deliver,
    closed: (reason) => ws.close(1001, reason.slice(0, 120)),
  });
  outbox.kept = () => server.keptChars(connection) * TEXT_BYTES_PER_CHARACTER;
  // Errors of the transport itself go out in turn with the server's answers.
  const reply = (message: unknown) => {
    const text = JSON.stringify(message);
    if (admit(text.length)) setTimeout(() => deliver(text), 0);
  };
  const refuse = (code: number, message: string, id: unknown = null) =>
    reply({ jsonrpc: "2.0", id, error: { code, message } });
  const handle = (text: string) => {
    try {
      server.receive(connection, text);
    } catch (error) {
      refuse(INTERNAL_ERROR, error instanceof Error ? error.message : String(error));
    }
  };
  // A client that does not read its answers gets no more of them made: its requests wait.
  function handleWaiting(): void {
    while (inbox.length > 0 && ws.readyState === ws.OPEN && outgoing(outbox) <= BACKLOG) {
      const text = inbox.shift() as string;
      outbox.waiting -= text.length * TEXT_BYTES_PER_CHARACTER;
      handle(text);
    }
  }
  const take = (text: string) => {
    if (inbox.length === 0 && outgoing(outbox) <= BACKLOG) return handle(text);
    if (!mayHold()) return;
    inbox.push(text);
    outbox.waiting += text.length * TEXT_BYTES_PER_CHARACTER;
  };
  let tokens = BURST;
  let refilled = Date.now();
  const spend = (cost: number) => {
    const now = Date.now();
    tokens = Math.min(BURST, tokens + ((now - refilled) * PER_SECOND) / 1000);
    refilled = now;
    if (tokens < cost) return false;
    tokens -= cost;
    return true;
  };
  const receive = (data: RawData, isBinary: boolean) => {
    if (isBinary) {
      if (!spend(1)) return refuse(TOO_MANY_REQUESTS, "too many requests");
      return refuse(INVALID_REQUEST, "binary messages are not accepted");
    }
    const text = data.toString();
    const shape = jsonShape(text);
    const whole = shape.depth <= MAX_JSON_DEPTH && shape.entries <= MAX_BATCH;
    if (!spend(whole ? Math.max(1, shape.entries) : 1)) {
      if (!whole) return refuse(TOO_MANY_REQUESTS, "too many requests");
      const refused = refusal(text, TOO_MANY_REQUESTS, "too many requests");
      if (refused !== null) reply(refused);
      return;
    }
    if (shape.depth > MAX_JSON_DEPTH)
      return refuse(INVALID_REQUEST, "the message nests deeper than " + MAX_JSON_DEPTH + " levels");
    if (shape.entries > MAX_BATCH)
      return refuse(INVALID_REQUEST, "a batch may hold at most " + MAX_BATCH + " requests");
    take(text);
  };
  ws.on("message", (data: RawData, isBinary: boolean) => {
    // Ended for not reading: what arrived with its last messages is not handled.
    if (ws.readyState !== ws.OPEN) return;
    try {
      receive(data, isBinary);
    } catch (error) {
      refuse(INTERNAL_ERROR, error instanceof Error ? error.message : String(error));
    }
  });
  const forget = () => {
    outboxes.delete(outbox);
    inbox.length = 0;
    outbox.waiting = 0;
    server.drop(connection);
  };
  ws.on("close", forget);
  ws.on("error", forget);
}
