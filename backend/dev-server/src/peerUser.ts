// Who is at the other end of a loopback connection. Every local user can
// connect to a loopback port, and an Origin check stops browsers only, so the
// backend asks the kernel which user owns the client's socket: the row of
// /proc/net/tcp (or tcp6) whose local address is the client's and whose remote
// address is ours carries its owner's uid.

import { readFileSync } from "node:fs";
import { endianness } from "node:os";
import { isIPv4, isIPv6 } from "node:net";
import { Worker } from "node:worker_threads";

/** The two ends of a connection as the server sees them. */
export interface Ends {
  localAddress?: string;
  localPort?: number;
  remoteAddress?: string;
  remotePort?: number;
}

const TABLES = ["/proc/net/tcp", "/proc/net/tcp6"];
/** Connections whose owners are handed over in one turn of the event loop. */
const HANDED_AT_ONCE = 64;

/** A connection asked about, as the rows of one table would name its client's end and ours. */
export interface Wanted {
  /** The client's end, "address:port" as the table writes it. */
  client: string;
  /** The server's end, likewise. */
  server: string;
}

/** The owners found in one table for the connections asked about, in their order; null where none was. */
export type Owners = (number | null)[];

/**
 * The uid owning the client's socket, or null when it cannot be told: no such
 * row (the client is gone) or a row of a socket no process holds any more
 * (inode 0: its owner column then no longer names who opened it).
 */
export function peerUid(ends: Ends, tables: (path: string) => string = readTableSync): number | null {
  for (const path of TABLES) {
    const wanted = wantedIn(path, ends);
    if (wanted === null) continue;
    let text: string;
    try {
      text = tables(path);
    } catch {
      continue;
    }
    const [owner] = ownersIn(text, [wanted]);
    if (owner !== null) return owner;
  }
  return null;
}

/** How the table at `path` would name the connection's two ends; null when it cannot hold them. */
function wantedIn(path: string, ends: Ends): Wanted | null {
  const { localAddress, localPort, remoteAddress, remotePort } = ends;
  if (!localAddress || !remoteAddress || localPort === undefined || remotePort === undefined) return null;
  const width = path === TABLES[0] ? 4 : 16;
  const client = tableAddress(remoteAddress, width);
  const server = tableAddress(localAddress, width);
  if (client === null || server === null) return null;
  return { client: client + ":" + hexPort(remotePort), server: server + ":" + hexPort(localPort) };
}

/** Addresses as the tables write them, by width and address (a burst asks for the same few thousands of times). */
const written = new Map<string, string | null>();
const WRITTEN_KEPT = 1024;

function tableAddress(address: string, width: 4 | 16): string | null {
  const key = width + " " + address;
  let text = written.get(key);
  if (text === undefined) {
    const bytes = addressBytes(address);
    text = bytes === null ? null : kernelAddress(bytes, width);
    if (written.size >= WRITTEN_KEPT) written.clear();
    written.set(key, text);
  }
  return text;
}

/** Finds the owners of clients' ends in a table read in pieces. */
export interface OwnerFinder {
  /** The owners found so far, in the order they were asked for; null where none was yet. */
  owners: Owners;
  /** Reads a piece of the table made of whole rows; answers whether every owner has been found. */
  feed: (rows: string) => boolean;
}

/**
 * Finds the rows of the clients' ends in a table: with ten thousand sockets
 * open it is megabytes long, and searched once a connection a burst would keep
 * the server from doing anything else for seconds. A client's row has the
 * server's end as its remote address, right after its own. It uses nothing
 * outside itself: the table reader's thread runs its text.
 */
export function ownerFinder(wanted: Wanted[]): OwnerFinder {
  // Columns of a row: "sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...".
  const LOCAL_COLUMN = 1;
  const UID_COLUMN = 7;
  const INODE_COLUMN = 9;
  const owners: Owners = wanted.map(() => null);
  /**
   * By the server's end, the clients' ends still sought, with where their
   * answer goes: a client's port may come twice in one batch, a closed
   * connection's and a new one's, and the row found is the new one's.
   */
  const byServer = new Map<string, Map<string, number[]>>();
  let left = 0;
  wanted.forEach((w, i) => {
    const clients = byServer.get(w.server) ?? new Map<string, number[]>();
    const asked = clients.get(w.client);
    if (asked !== undefined) asked.push(i);
    else {
      clients.set(w.client, [i]);
      left++;
    }
    byServer.set(w.server, clients);
  });
  const feed = (text: string): boolean => {
    for (const [server, clients] of byServer) {
      const needle = " " + server + " ";
      for (let at = text.indexOf(needle); at >= 0 && clients.size > 0; at = text.indexOf(needle, at + 1)) {
        const client = text.slice(at - server.length, at);
        const asked = clients.get(client);
        if (asked === undefined || text[at - server.length - 1] !== " ") continue;
        const lineStart = text.lastIndexOf("\n", at) + 1;
        const lineEnd = text.indexOf("\n", at);
        const columns = text
          .slice(lineStart, lineEnd < 0 ? text.length : lineEnd)
          .trim()
          .split(/\s+/);
        if (columns[INODE_COLUMN] === "0" || columns[LOCAL_COLUMN] !== client) continue;
        const uid = Number(columns[UID_COLUMN]);
        if (!Number.isInteger(uid) || uid < 0) continue;
        clients.delete(client);
        for (const i of asked) owners[i] = uid;
        left--;
      }
    }
    return left === 0;
  };
  return { owners, feed };
}

/** The owners of the connections asked about in a whole table's text. */
export function ownersIn(text: string, wanted: Wanted[]): Owners {
  const finder = ownerFinder(wanted);
  finder.feed(text);
  return finder.owners;
}

function readTableSync(path: string): string {
  return readFileSync(path, "latin1");
}

/**
 * Reads a table and finds the owners in it on a reader's thread, and stops
 * reading once all are found: the table is megabytes in a burst, its rows in
 * no useful order, and only the owners come back.
 */
const READER_SOURCE = `
const { parentPort } = require("node:worker_threads");
const { closeSync, openSync, readSync } = require("node:fs");
const ownerFinder = ${ownerFinder.toString()};
const buffer = Buffer.allocUnsafe(65536);
function owners(path, wanted) {
  const finder = ownerFinder(wanted);
  const fd = openSync(path, "r");
  try {
    let partial = "";
    for (;;) {
      const read = readSync(fd, buffer, 0, buffer.length, null);
      if (read === 0) {
        finder.feed(partial);
        return finder.owners;
      }
      const text = partial + buffer.toString("latin1", 0, read);
      const whole = text.lastIndexOf("\\n") + 1;
      partial = text.slice(whole);
      if (finder.feed(text.slice(0, whole))) return finder.owners;
    }
  } finally {
    closeSync(fd);
  }
}
parentPort.on("message", ({ path, wanted }) => {
  try {
    const asked = wanted === "" ? [] : wanted.split("\\n").map((row) => {
      const [client, server] = row.split(" ");
      return { client, server };
    });
    parentPort.postMessage({ owners: owners(path, asked) });
  } catch (error) {
    parentPort.postMessage({ error: String(error) });
  }
});
`;

/**
 * Reads the kernel's tables on a thread of its own. The kernel hands them out
 * a page (about 27 rows) a read: with ten thousand sockets open a table takes
 * hundreds of reads and a tenth of a second, which on the event loop would
 * stop the server accepting and answering, and as reads of the thread pool
 * would wait for the event loop between each two of them in a burst. (Two
 * threads reading at once answered single connections sooner, but read so
 * much more of the tables that a burst took longer.)
 */
export class TableReader {
  private worker: Worker | null = null;
  private readonly asked: { resolve: (owners: Owners) => void; reject: (error: Error) => void }[] = [];

  /** The owners of the connections asked about, found in the table at `path`. */
  owners(path: string, wanted: Wanted[]): Promise<Owners> {
    const worker = (this.worker ??= this.start());
    return new Promise((resolve, reject) => {
      this.asked.push({ resolve, reject });
      // As one text: a burst's thousands of records would each be copied on their own.
      worker.postMessage({ path, wanted: wanted.map((w) => w.client + " " + w.server).join("\n") });
    });
  }

  private start(): Worker {
    const worker = new Worker(READER_SOURCE, { eval: true });
    worker.on("message", (answer: { owners?: Owners; error?: string }) => {
      const asked = this.asked.shift();
      if (answer.owners !== undefined) asked?.resolve(answer.owners);
      else asked?.reject(new Error(answer.error));
    });
    const lost = (error: Error) => {
      if (this.worker === worker) this.worker = null;
      for (const asked of this.asked.splice(0)) asked.reject(error);
    };
    worker.on("error", lost);
    worker.on("exit", (code) => lost(new Error("the table reader ended with " + code)));
    // After its listeners, which would hold the process again: the server's listener keeps the
    // process alive; the reader must not.
    worker.unref();
    return worker;
  }
}

/**
 * Tells the owners of new connections in batches, reading the kernel's tables
 * once for all the connections accepted since the last read. The tables are
 * read off the event loop, and with ten thousand sockets open a read takes
 * about a tenth of a second: meanwhile the connections already let in are
 * served and new ones gather for the next read. The tables are read after
 * every connection of the batch was accepted, so a row found is that
 * connection's own.
 */
export class PeerBatch {
  private waiting: { ends: Ends; done: (uid: number | null) => void }[] = [];
  private reading = false;

  /** `owners` finds the owners of the connections asked about in the table at a path. */
  constructor(
    private readonly owners: (path: string, wanted: Wanted[]) => Owners | Promise<Owners>,
    private readonly delayMs = 1,
  ) {}

  /** Calls `done` with the owner of the connection, once the next batch is read. */
  lookup(ends: Ends, done: (uid: number | null) => void): void {
    this.waiting.push({ ends, done });
    if (this.waiting.length === 1 && !this.reading) this.later();
  }

  private later(): void {
    setTimeout(() => void this.flush(), this.delayMs);
  }

  private async flush(): Promise<void> {
    this.reading = true;
    const batch = this.waiting;
    this.waiting = [];
    const owners: (number | null)[] = batch.map(() => null);
    for (const path of TABLES) {
      const asked: number[] = [];
      const wanted: Wanted[] = [];
      batch.forEach(({ ends }, i) => {
        if (owners[i] !== null) return;
        const w = wantedIn(path, ends);
        if (w === null) return;
        asked.push(i);
        wanted.push(w);
      });
      if (wanted.length === 0) continue;
      try {
        const found = await this.owners(path, wanted);
        asked.forEach((i, k) => (owners[i] = found[k] ?? null));
      } catch {
        // Unreadable: its connections stay unknown, and are refused.
      }
    }
    this.reading = false;
    if (this.waiting.length > 0) this.later();
    // In slices, the event loop looking for new connections between them: a burst's batch of
    // thousands handed over at once holds it long enough for the listen queue to fill.
    for (let start = 0; start < batch.length; start += HANDED_AT_ONCE) {
      if (start > 0) await new Promise((resolve) => setImmediate(resolve));
      const end = Math.min(batch.length, start + HANDED_AT_ONCE);
      for (let i = start; i < end; i++) batch[i].done(owners[i]);
    }
  }
}

/** An address as its 16 bytes of IPv6 (IPv4 as ::ffff:a.b.c.d); null when it is neither. */
export function addressBytes(address: string): Uint8Array | null {
  if (isIPv4(address))
    return Uint8Array.from([...new Array(10).fill(0), 0xff, 0xff, ...address.split(".").map(Number)]);
  if (!isIPv6(address)) return null;
  const bytes = new Uint8Array(16);
  let text = address.split("%", 1)[0];
  const dotted = /(\d+\.\d+\.\d+\.\d+)$/.exec(text);
  if (dotted) {
    const [a, b, c, d] = dotted[1].split(".").map(Number);
    const high = ((a << 8) | b).toString(16);
    const low = ((c << 8) | d).toString(16);
    text = text.slice(0, dotted.index) + high + ":" + low;
  }
  const [head, tail] = text.includes("::") ? text.split("::") : [text, null];
  const groups = (part: string) => (part === "" ? [] : part.split(":").map((g) => parseInt(g, 16)));
  const front = groups(head);
  const back = tail === null ? [] : groups(tail);
  const all = [...front, ...new Array(8 - front.length - back.length).fill(0), ...back];
  all.forEach((group, i) => {
    bytes[2 * i] = group >> 8;
    bytes[2 * i + 1] = group & 0xff;
  });
  return bytes;
}

/**
 * The address as the kernel prints it: each 32-bit word in the host's byte
 * order, in upper-case hexadecimal. IPv4 tables hold only mapped addresses.
 */
function kernelAddress(bytes: Uint8Array, width: 4 | 16): string | null {
  let words = bytes;
  if (width === 4) {
    const mapped = bytes.subarray(0, 12).every((b, i) => b === (i < 10 ? 0 : 0xff));
    if (!mapped) return null;
    words = bytes.subarray(12);
  }
  let out = "";
  for (let i = 0; i < words.length; i += 4) {
    const word = [...words.subarray(i, i + 4)];
    if (endianness() === "LE") word.reverse();
    out += word.map((b) => b.toString(16).padStart(2, "0")).join("");
  }
  return out.toUpperCase();
}

const hexPort = (port: number) => port.toString(16).toUpperCase().padStart(4, "0");
