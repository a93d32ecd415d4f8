// Who owns the client's end of a loopback connection, read from kernel tables
// written the way /proc/net/tcp and tcp6 write them on this little-endian host.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { endianness, tmpdir } from "node:os";
import { join } from "node:path";
import { describe, it } from "node:test";
import { loadSource } from "../testkit/source.mjs";

const { peerUid, PeerBatch, ownersIn, ownerFinder, TableReader } = await loadSource("peerUser");

const HEADER =
  "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
const row = (n, local, remote, state, uid, inode) =>
  `  ${n}: ${local} ${remote} ${state} 00000000:00000000 00:00000000 00000000 ${String(uid).padStart(5)}        0 ${inode} 1 0000000000000000 20 4 30 10 -1\n`;

// The server listens at 127.0.0.1:8765 (0x223D); clients connect from ports 40000 (0x9C40) and 40001 (0x9C41).
const tcp =
  HEADER +
  row(0, "0100007F:223D", "00000000:0000", "0A", 1000, 111) +
  // The server's own end of each connection: its uid, never the client's.
  row(1, "0100007F:223D", "0100007F:9C40", "01", 1000, 112) +
  row(2, "0100007F:9C40", "0100007F:223D", "01", 65534, 113) +
  // A client end its process has let go of: the kernel shows uid 0 and inode 0.
  row(3, "0100007F:9C41", "0100007F:223D", "06", 0, 0);
// An IPv6 socket's connection to the IPv4 server, as ::ffff:127.0.0.1, and a client of a server at ::1.
const tcp6 =
  HEADER +
  row(0, "0000000000000000FFFF00000100007F:9C42", "0000000000000000FFFF00000100007F:223D", "01", 1000, 114) +
  row(1, "00000000000000000000000001000000:9C43", "00000000000000000000000001000000:223D", "01", 4242, 115);
const tables = (path) => (path.endsWith("tcp6") ? tcp6 : tcp);
const ends = (remotePort, address = "127.0.0.1") => ({
  localAddress: address,
  localPort: 8765,
  remoteAddress: address,
  remotePort,
});

describe(
  "peer user",
  { skip: endianness() !== "LE" && "the tables here are written as a little-endian host writes them" },
  () => {
    for (const [what, connection, uid] of [
      ["an IPv4 client", ends(40000), 65534],
      ["a client whose socket is closed", ends(40001), null],
      ["an IPv6 socket's client of the IPv4 server", ends(40002), 1000],
      ["a client of the server at ::1", ends(40003, "::1"), 4242],
      ["a connection the tables do not hold", ends(40009), null],
      ["a socket without addresses", {}, null],
    ])
      it(`tells the owner of ${what}`, () => assert.equal(peerUid(connection, tables), uid));

    it("reads the tables once for a burst of connections, after the last of them came", async () => {
      const reads = [];
      let late = "";
      const batch = new PeerBatch((path, wanted) => {
        reads.push(path.slice(-4));
        return ownersIn(path.endsWith("tcp6") ? tcp6 : tcp + late, wanted);
      });
      const lookup = (connection) => new Promise((resolve) => batch.lookup(connection, resolve));
      const first = [lookup(ends(40000)), lookup(ends(40002))];
      // Connected after the first lookups were asked for, before the tables were read.
      late = row(4, "0100007F:9C44", "0100007F:223D", "01", 1000, 116);
      const owners = await Promise.all([...first, lookup(ends(40004)), lookup(ends(40009))]);
      assert.deepEqual(owners, [65534, 1000, 1000, null]);
      assert.deepEqual(reads, ["/tcp", "tcp6"]);
      assert.equal(await lookup(ends(40000)), 65534);
      assert.deepEqual(reads, ["/tcp", "tcp6", "/tcp"], "read again for a later connection");
    });

    it("finds every owner in a table of thousands of rows on the reader's thread, rows cut by its reads among them", async () => {
      const port = (p) => p.toString(16).toUpperCase().padStart(4, "0");
      let table = HEADER;
      for (let p = 30000; p < 34000; p++) table += row(p, `0100007F:${port(p)}`, "0100007F:223D", "01", p, p);
      const dir = mkdtempSync(join(tmpdir(), "talvo-peer-"));
      const path = join(dir, "tcp");
      writeFileSync(path, table, "latin1");
      const reader = new TableReader();
      // The reader's threads do not keep a process alive by themselves; the backend's listener does, this one here.
      const alive = setInterval(() => {}, 60_000);
      try {
        const wanted = [30000, 31234, 33999, 29999].map((p) => ({
          client: `0100007F:${port(p)}`,
          server: "0100007F:223D",
        }));
        const asked = [wanted, wanted.slice(1, 2), []].map((w) => reader.owners(path, w));
        assert.deepEqual(await Promise.all(asked), [[30000, 31234, 33999, null], [31234], []]);
        // Every row, wherever the reads cut the text.
        const all = Array.from({ length: 4000 }, (_, k) => ({
          client: `0100007F:${port(30000 + k)}`,
          server: "0100007F:223D",
        }));
        assert.deepEqual(
          await reader.owners(path, all),
          all.map((_, k) => 30000 + k),
        );
      } finally {
        clearInterval(alive);
        rmSync(dir, { recursive: true, force: true });
      }
    });

    it("agrees with a reading row by row on random tables, read whole, in pieces and on the reader's thread", async () => {
      // A small generator with a seed, so that a failure can be seen again.
      let seed = 20261217;
      const random = (n) => {
        seed = (seed + 0x6d2b79f5) | 0;
        let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
        t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
        return ((t ^ (t >>> 14)) >>> 0) % n;
      };
      const hex = (n, width) => n.toString(16).toUpperCase().padStart(width, "0");
      const servers = ["0100007F:223D", "0100007F:1F90", "0200007F:223D"];
      const reference = (table, wanted) =>
        wanted.map(({ client, server }) => {
          for (const line of table.split("\n").slice(1)) {
            const columns = line.trim().split(/\s+/);
            if (columns[1] === client && columns[2] === server && columns[9] !== "0")
              return Number(columns[7]);
          }
          return null;
        });
      const dir = mkdtempSync(join(tmpdir(), "talvo-peer-"));
      const reader = new TableReader();
      const alive = setInterval(() => {}, 60_000);
      try {
        for (let round = 0; round < 40; round++) {
          const ends = Array.from({ length: 1 + random(300) }, () => ({
            client: `0100007F:${hex(1024 + random(2000), 4)}`,
            server: servers[random(servers.length)],
          }));
          let table = HEADER;
          ends.forEach((end, n) => {
            // Clients whose socket is closed (inode 0), a server's own end, and live clients.
            const kind = random(4);
            if (kind === 0) table += row(n, end.client, end.server, "06", 0, 0);
            else if (kind === 1) table += row(n, end.server, end.client, "01", 1000, 5000 + n);
            else table += row(n, end.client, end.server, "01", random(70000), 9000 + n);
          });
          const wanted = [...ends, ...ends.slice(0, 5).map((e) => ({ ...e, server: "0300007F:0050" }))];
          const expected = reference(table, wanted);
          assert.deepEqual(ownersIn(table, wanted), expected, "whole, round " + round);
          const rows = table.split(/(?<=\n)/);
          const finder = ownerFinder(wanted);
          for (let at = 0; at < rows.length;) {
            const next = at + 1 + random(40);
            finder.feed(rows.slice(at, next).join(""));
            at = next;
          }
          assert.deepEqual(finder.owners, expected, "in pieces, round " + round);
          const path = join(dir, "tcp" + round);
          writeFileSync(path, table, "latin1");
          assert.deepEqual(
            await reader.owners(path, wanted),
            expected,
            "on the reader's thread, round " + round,
          );
        }
      } finally {
        clearInterval(alive);
        rmSync(dir, { recursive: true, force: true });
      }
    });

    it("answers null when the tables cannot be read", () => {
      const unreadable = () => {
        throw new Error("EACCES");
      };
      assert.equal(peerUid(ends(40000), unreadable), null);
    });
  },
);
