import { describe, expect, it, vi } from "vitest";
import type { BodyMeta } from "../mesh/qovr";
import { ViewportPicking } from "./picking";
import { clickMode, faceAreaPlane, resolveFiltered, surfaceAlongRay, type PickFacts } from "./pickFilter";
import { assignPickRanges, nearestHits } from "./pickIds";
import type { PickRef } from "./highlights";

// Body "a": faces 0 (planar) and 1 (curved), edge 0 (linear); body "b": one face.
const RANGES = assignPickRanges([
  { id: "a", faces: 2, edges: 1, vertices: 1 },
  { id: "b", faces: 1, edges: 0, vertices: 0 },
]);
const NAMES: Record<string, string[]> = { face: ["top", "side"], edge: ["rim"], vertex: ["corner"] };

function describeHit(hit: { body: number; kind: PickRef["kind"]; index: number }) {
  const bodyId = RANGES[hit.body].bodyId;
  const facts: PickFacts = {
    planar: hit.kind === "face" && hit.index === 0,
    linear: hit.kind === "edge",
    cylindrical: hit.kind === "face" && hit.index === 1,
  };
  const name = hit.kind === "body" ? bodyId : NAMES[hit.kind][hit.index];
  return { ref: { bodyId, kind: hit.kind, name }, meta: { id: bodyId } as BodyMeta, facts };
}

const all = () => true;

/** A 5 × 5 window with ids placed at (row, col). */
function window(cells: [number, number, number][]) {
  const ids = new Uint32Array(25);
  for (const [row, col, id] of cells) ids[row * 5 + col] = id;
  return nearestHits(ids, 5, RANGES);
}

describe("filtered picks", () => {
  it("tries only the nearest hit of each allowed kind", () => {
    // Curved face "side" (id 2) under the pointer, planar "top" (id 1) two pixels off.
    const hits = window([
      [2, 2, 2],
      [2, 4, 1],
    ]);
    const planes = {
      kinds: ["face" as const],
      bodies: all,
      accept: (_: PickRef, _m: BodyMeta, f?: PickFacts) => !!f?.planar,
    };
    expect(resolveFiltered(hits, planes, describeHit)).toBeNull();
    expect(resolveFiltered(hits, { kinds: ["face"], bodies: all, accept: all }, describeHit)).toMatchObject({
      name: "side",
    });
  });

  it("goes vertex, edge, face, then the body of the nearest hit", () => {
    const hits = window([
      [2, 2, 1], // face top at the centre
      [2, 3, 3], // edge rim
      [0, 0, 4], // vertex corner far off
      [1, 2, 5], // body b's face
    ]);
    const cases: [PickRef["kind"][], string | null][] = [
      [["vertex", "edge", "face", "body"], "corner"],
      [["edge", "face"], "rim"],
      [["face"], "top"],
      [["body"], "a"],
      [[], null],
    ];
    for (const [kinds, name] of cases)
      expect(
        resolveFiltered(hits, { kinds, bodies: all, accept: all }, describeHit)?.name ?? null,
        kinds.join(),
      ).toBe(name);
    const notLinear = {
      kinds: ["edge" as const, "face" as const],
      bodies: all,
      accept: (_: PickRef, _m: BodyMeta, f?: PickFacts) => !f?.linear,
    };
    expect(resolveFiltered(hits, notLinear, describeHit)).toMatchObject({ kind: "face", name: "top" });
  });
});

describe("clicks and hover", () => {
  it.each([
    [{ ctrl: true }, "toggle"],
    [{ meta: true }, "toggle"],
    [{ meta: true, shift: true }, "toggle"],
    [{ shift: true }, "add"],
    [{}, "replace"],
  ] as const)("%o selects with %s", (mods, mode) => expect(clickMode(mods)).toBe(mode));

  const face: PickRef = { bodyId: "a", kind: "face", name: "top" };

  function setup(pick: PickRef | null) {
    const selection = { select: vi.fn(), clear: vi.fn(), setHover: vi.fn() };
    const frames: (() => void)[] = [];
    const source = {
      pick: vi.fn(() => pick),
      getPickHandler: vi.fn(() => null),
      surfaceOn: vi.fn(() => null),
    };
    const picking = new ViewportPicking(source, selection, (cb) => frames.push(cb), vi.fn());
    return { selection, source, picking, frames };
  }

  it("selects with the mode, clears on a plain miss and keeps on a shifted one", () => {
    const hit = setup(face);
    hit.picking.click(1, 1, { ctrl: true });
    expect(hit.selection.select).toHaveBeenCalledWith(face, "toggle");
    const miss = setup(null);
    miss.picking.click(1, 1, { shift: true });
    expect(miss.selection.clear).not.toHaveBeenCalled();
    miss.picking.click(1, 1, {});
    expect(miss.selection.clear).toHaveBeenCalledOnce();
  });

  it("hands clicks to the pick handler with the surface point, leaving the selection alone", () => {
    const t = setup(face);
    const handler = vi.fn();
    t.source.getPickHandler.mockReturnValue(handler as never);
    t.source.surfaceOn.mockReturnValue("point" as never);
    t.picking.click(3, 4, { shift: true });
    expect(handler).toHaveBeenCalledWith(face, "add", "point");
    expect(t.source.surfaceOn).toHaveBeenCalledWith(3, 4, "a");
    expect(t.selection.select).not.toHaveBeenCalled();
  });

  it("picks once per frame at the latest position and clears on leave", () => {
    const t = setup(face);
    t.picking.hover(1, 1);
    t.picking.hover(2, 2);
    expect(t.frames).toHaveLength(1);
    t.frames[0]();
    expect(t.source.pick).toHaveBeenCalledTimes(1);
    expect(t.source.pick).toHaveBeenCalledWith(2, 2);
    expect(t.selection.setHover).toHaveBeenLastCalledWith(face);
    t.picking.clearHover();
    expect(t.selection.setHover).toHaveBeenLastCalledWith(null);
  });
});

describe("face planes and surfaces", () => {
  it("weights a face's centroid by area", () => {
    // A 2 × 1 rectangle at z = 3 as two triangles, and a thin sliver far away
    // in the same plane: the centroid stays near the rectangle.
    const body = {
      positions: [0, 0, 3, 2, 0, 3, 2, 1, 3, 0, 1, 3, 100, 0, 3, 100.001, 0, 3, 100, 0.001, 3],
      normals: [],
      edgePoints: [],
      indices: [0, 1, 2, 0, 2, 3, 4, 5, 6],
    };
    const plane = faceAreaPlane(body, { tri_start: 0, tri_count: 3 } as never)!;
    expect(plane.normal).toEqual([0, 0, 1]);
    expect(plane.origin[0]).toBeCloseTo(1, 3);
    expect(plane.origin[1]).toBeCloseTo(0.5, 3);
    expect(plane.origin[2]).toBeCloseTo(3, 9);
  });

  it("skips cut-away hits and answers the cap when it is nearer", () => {
    // A ray down through a box top at 10 cut away (side < 0), bottom at 30 kept, plane crossed at 15.
    const hits = [
      { distance: 10, sideDistance: -5 },
      { distance: 30, sideDistance: 15 },
    ];
    const section = { capped: true, planeDistance: 15, tolerance: 1e-9 };
    expect(surfaceAlongRay(hits, null)).toBe(10);
    expect(surfaceAlongRay(hits, section)).toBe(15);
    expect(surfaceAlongRay(hits, { ...section, capped: false })).toBe(30);
    expect(surfaceAlongRay([hits[0]], { ...section, capped: false })).toBeNull();
    expect(surfaceAlongRay([], section)).toBeNull();
  });
});
