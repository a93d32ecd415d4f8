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
// Columns of a row: "sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...".
const LOCAL_COLUMN = 1;
const UID_COLUMN = 7;
const INODE_COLUMN = 9;

/** A connection asked about, as the rows of one table would name its client's end and ours. */
interface Wanted {
  /** The client's end, "address:port" as the table writes it. */
  client: string;
  /** The server's end, likewise. */
  server: string;
  /** Called once with the owner found. */
  found: (uid: number) => void;
}

/**
 * The uid owning the client's socket, or null when it cannot be told: no such
 * row (the client is gone) or a row of a socket no process holds any more
 * (inode 0: its owner column then no longer names who opened it).
 */
export function peerUid(ends: Ends, tables: (path: string) => string = readTableSync): number | null {
  let owner: number | null = null;
  for (const path of TABLES) {
    const wanted = wantedIn(path, ends, (uid) => (owner = uid));
    if (wanted === null) continue;
    let text: string;
    try {
      text = tables(path);
    } catch {
      continue;
    }
    findOwners(text, [wanted]);
    if (owner !== null) break;
  }
  return owner;
}

/** How the table at `path` would name the connection's two ends; null when it cannot hold them. */
function wantedIn(path: string, ends: Ends, found: (uid: number) => void): Wanted | null {
  const { localAddress, localPort, remoteAddress, remotePort } = ends;
  if (!localAddress || !remoteAddress || localPort === undefined || remotePort === undefined) return null;
  const width = path === TABLES[0] ? 4 : 16;
  const client = tableAddress(remoteAddress, width);
  const server = tableAddress(localAddress, width);
  if (client === null || server === null) return null;
  return { client: client + ":" + hexPort(remotePort), server: server + ":" + hexPort(localPort), found };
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

/**
 * Finds the rows of the clients' ends in one pass over a table: with ten
 * thousand sockets open it is megabytes long, and searched once a connection a
 * burst would keep the server from doing anything else for seconds. A client's
 * row has the server's end as its remote address, right after its own.
 */
function findOwners(text: string, wanted: Wanted[]): void {
  const byServer = new Map<string, Map<string, Wanted>>();
  for (const w of wanted) {
    const clients = byServer.get(w.server) ?? new Map<string, Wanted>();
    if (!clients.has(w.client)) clients.set(w.client, w);
    byServer.set(w.server, clients);
  }
  for (const [server, clients] of byServer) {
    const needle = " " + server + " ";
    for (let at = text.indexOf(needle); at >= 0 && clients.size > 0; at = text.indexOf(needle, at + 1)) {
      const client = text.slice(at - server.length, at);
      const w = clients.get(client);
      if (w === undefined || text[at - server.length - 1] !== " ") continue;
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
      w.found(uid);
    }
  }
}

function readTableSync(path: string): string {
  return readFileSync(path, "latin1");
}

/** Reads a table on the reader's thread, a page at a time. */
const READER_SOURCE = `
const { parentPort } = require("node:worker_threads");
const { readFileSync } = require("node:fs");
parentPort.on("message", (path) => {
  try {
    parentPort.postMessage({ text: readFileSync(path, "latin1") });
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
 * would wait for the event loop between each two of them in a burst.
 */
export class TableReader {
  private worker: Worker | null = null;
  private readonly asked: { resolve: (text: string) => void; reject: (error: Error) => void }[] = [];

  read(path: string): Promise<string> {
    const worker = (this.worker ??= this.start());
    return new Promise((resolve, reject) => {
      this.asked.push({ resolve, reject });
      worker.postMessage(path);
    });
  }

  private start(): Worker {
    const worker = new Worker(READER_SOURCE, { eval: true });
    // The server's listener keeps the process alive; the reader must not.
    worker.unref();
    worker.on("message", (answer: { text?: string; error?: string }) => {
      const asked = this.asked.shift();
      if (answer.text !== undefined) asked?.resolve(answer.text);
      else asked?.reject(new Error(answer.error));
    });
    const lost = (error: Error) => {
      if (this.worker === worker) this.worker = null;
      for (const asked of this.asked.splice(0)) asked.reject(error);
    };
    worker.on("error", lost);
    worker.on("exit", (code) => lost(new Error("the table reader ended with " + code)));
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

  constructor(
    private readonly tables: (path: string) => string | Promise<string>,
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
      const wanted: Wanted[] = [];
      batch.forEach(({ ends }, i) => {
        if (owners[i] !== null) return;
        const w = wantedIn(path, ends, (uid) => (owners[i] = uid));
        if (w !== null) wanted.push(w);
      });
      if (wanted.length === 0) continue;
      try {
        findOwners(await this.tables(path), wanted);
      } catch {
        // Unreadable: its connections stay unknown, and are refused.
      }
    }
    this.reading = false;
    if (this.waiting.length > 0) this.later();
    batch.forEach(({ done }, i) => done(owners[i]));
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
