// Who is at the other end of a loopback connection. Every local user can
// connect to a loopback port, and an Origin check stops browsers only, so the
// backend asks the kernel which user owns the client's socket: the row of
// /proc/net/tcp (or tcp6) whose local address is the client's and whose remote
// address is ours carries its owner's uid.

import { readFileSync } from "node:fs";
import { endianness } from "node:os";
import { isIPv4, isIPv6 } from "node:net";

/** The two ends of a connection as the server sees them. */
export interface Ends {
  localAddress?: string;
  localPort?: number;
  remoteAddress?: string;
  remotePort?: number;
}

const TABLES = ["/proc/net/tcp", "/proc/net/tcp6"];
// Columns of a row: "sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...".
const UID_COLUMN = 7;
const INODE_COLUMN = 9;

/**
 * The uid owning the client's socket, or null when it cannot be told: no such
 * row (the client is gone) or a row of a socket no process holds any more
 * (inode 0: its owner column then no longer names who opened it).
 */
export function peerUid(ends: Ends, tables: (path: string) => string = readTable): number | null {
  const { localAddress, localPort, remoteAddress, remotePort } = ends;
  if (!localAddress || !remoteAddress || localPort === undefined || remotePort === undefined) return null;
  const client = addressBytes(remoteAddress);
  const server = addressBytes(localAddress);
  if (client === null || server === null) return null;
  for (const [path, width] of [
    [TABLES[0], 4],
    [TABLES[1], 16],
  ] as const) {
    const a = kernelAddress(client, width);
    const b = kernelAddress(server, width);
    if (a === null || b === null) continue;
    const needle = " " + a + ":" + hexPort(remotePort) + " " + b + ":" + hexPort(localPort) + " ";
    let text: string;
    try {
      text = tables(path);
    } catch {
      continue;
    }
    for (let at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1)) {
      const lineStart = text.lastIndexOf("\n", at) + 1;
      const lineEnd = text.indexOf("\n", at);
      const columns = text
        .slice(lineStart, lineEnd < 0 ? text.length : lineEnd)
        .trim()
        .split(/\s+/);
      if (columns[INODE_COLUMN] === "0") continue;
      const uid = Number(columns[UID_COLUMN]);
      if (Number.isInteger(uid) && uid >= 0) return uid;
    }
  }
  return null;
}

function readTable(path: string): string {
  return readFileSync(path, "latin1");
}

/**
 * Tells the owners of new connections in batches, reading the kernel's tables
 * once for all the connections accepted since the last read: with a thousand
 * sockets open one read takes about 15 ms, and connections are accepted one a
 * turn of the event loop, so a burst looked up one by one would keep every
 * later connection (the page's among them) waiting for seconds. The tables are
 * read after every connection of the batch was accepted, so a row found is
 * that connection's own.
 */
export class PeerBatch {
  private waiting: { ends: Ends; done: (uid: number | null) => void }[] = [];

  constructor(
    private readonly tables: (path: string) => string = readTable,
    private readonly delayMs = 1,
  ) {}

  /** Calls `done` with the owner of the connection, once the next batch is read. */
  lookup(ends: Ends, done: (uid: number | null) => void): void {
    this.waiting.push({ ends, done });
    if (this.waiting.length === 1) setTimeout(() => this.flush(), this.delayMs);
  }

  private flush(): void {
    const batch = this.waiting;
    this.waiting = [];
    const read = new Map<string, string>();
    const table = (path: string) => {
      let text = read.get(path);
      if (text === undefined) {
        text = this.tables(path);
        read.set(path, text);
      }
      return text;
    };
    for (const { ends, done } of batch) done(peerUid(ends, table));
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
