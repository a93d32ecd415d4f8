import { describe, expect, it } from "vitest";
import {
  PICK_ID_EXHAUSTED,
  assignPickRanges,
  decodePickId,
  idBytes,
  nearestHits,
  pickWindowSize,
  resolvePick,
  windowIds,
} from "./pickIds";

const BODIES = [
  { id: "a", faces: 3, edges: 2, vertices: 1 },
  { id: "b", faces: 1, edges: 0, vertices: 2 },
];

describe("pick ids", () => {
  it("assigns ranges in body order, faces then edges then vertices", () => {
    expect(assignPickRanges(BODIES).map((r) => r.base)).toEqual([1, 7]);
    const ranges = assignPickRanges(BODIES);
    expect(
      [0, 1, 3, 4, 5, 6, 7, 8, 9, 10].map((id) => {
        const d = decodePickId(ranges, id);
        return d && `${d.body}:${d.kind}:${d.index}`;
      }),
    ).toEqual([
      null,
      "0:face:0",
      "0:face:2",
      "0:edge:0",
      "0:edge:1",
      "0:vertex:0",
      "1:face:0",
      "1:vertex:0",
      "1:vertex:1",
      null,
    ]);
  });

  it("stays exact past 2^24 and refuses to run out of ids", () => {
    const base = 2 ** 24 + 3;
    const ranges = assignPickRanges([{ id: "big", faces: 10, edges: 5, vertices: 0 }], base);
    const id = base + 12;
    const pixels = new Uint8Array(idBytes(id));
    const [read] = windowIds(pixels, 1);
    expect(read).toBe(id);
    expect(decodePickId(ranges, read)).toEqual({ body: 0, kind: "edge", index: 2 });
    expect(windowIds(new Uint8Array(idBytes(4_294_967_295)), 1)[0]).toBe(4_294_967_295);
    expect(() => assignPickRanges([{ id: "x", faces: 10, edges: 0, vertices: 0 }], 4_294_967_290)).toThrow(
      PICK_ID_EXHAUSTED,
    );
  });

  it("flips rows so row 0 is the top", () => {
    // Bottom row (first in memory) holds id 1, top row id 2.
    const pixels = new Uint8Array([1, 0, 0, 0, 2, 0, 0, 0]);
    expect(Array.from(windowIds(pixels, 1))).toEqual([1]);
    const two = new Uint8Array(16);
    two.set(idBytes(1), 0);
    two.set(idBytes(2), 8);
    expect(Array.from(windowIds(two, 2))).toEqual([2, 0, 1, 0]);
  });

  it("prefers vertex over edge over face, nearest per kind, and falls back to the body", () => {
    const ranges = assignPickRanges(BODIES);
    const size = 5;
    const ids = new Uint32Array(size * size);
    ids[12] = 1; // face 0 at the centre
    ids[13] = 4; // edge 0 one pixel right
    ids[0] = 6; // vertex 0 in a corner
    ids[1] = 4; // the same edge farther away
    const hits = nearestHits(ids, size, ranges);
    expect(hits.edge!.distance).toBe(1);
    const all = { face: true, edge: true, vertex: true, body: false };
    expect(resolvePick(hits, all)).toMatchObject({ kind: "vertex", index: 0 });
    expect(resolvePick(hits, { ...all, vertex: false })).toMatchObject({ kind: "edge", index: 0 });
    expect(resolvePick(hits, { ...all, vertex: false, edge: false })).toMatchObject({
      kind: "face",
      index: 0,
    });
    expect(resolvePick(hits, { face: false, edge: false, vertex: false, body: true })).toEqual({
      body: 0,
      kind: "body",
      index: -1,
    });
    expect(resolvePick(nearestHits(new Uint32Array(25), 5, ranges), all)).toBeNull();
  });

  it.each([
    [5, 1, 11],
    [5, 2, 21],
    [1, 1, 7],
    [12, 1, 25],
  ])("a radius of %i px at ratio %i reads a %i px window", (r, ratio, size) => {
    expect(pickWindowSize(r, ratio)).toBe(size);
  });
});
