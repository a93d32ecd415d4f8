import { describe, expect, it } from "vitest";
import type { SketchConstraint, SketchDimension, SketchEntity, SketchRecord } from "../sketch/sketchRecord";
import { filterConstraints, solveSketch, writeBack, type SolveOverrides } from "./solver";

const point = (id: string, x: number, y: number): SketchEntity => ({ id, type: "point", x, y });
const line = (id: string, start: string, end: string): SketchEntity => ({ id, type: "line", start, end });
const distance = (id: string, a: string, value: number, b: string | null = null): SketchDimension => ({
  id,
  type: "distance",
  name: id,
  driving: true,
  expression: value + " mm",
  value,
  a,
  b,
});

// A 40 x 20 rectangle drawn a little off, corner p1 fixed.
function rectangle(extraDims: SketchDimension[] = []): SketchRecord {
  return {
    id: "s",
    entities: [
      point("p1", 0, 0),
      point("p2", 38, 1),
      point("p3", 41, 19),
      point("p4", -1, 22),
      line("l1", "p1", "p2"),
      line("l2", "p2", "p3"),
      line("l3", "p3", "p4"),
      line("l4", "p4", "p1"),
    ],
    constraints: [
      { id: "h1", type: "horizontal", a: "l1" },
      { id: "v2", type: "vertical", a: "l2" },
      { id: "h3", type: "horizontal", a: "l3" },
      { id: "v4", type: "vertical", a: "l4" },
      { id: "fx", type: "fix", entity: "p1" },
    ],
    dimensions: [distance("d1", "l1", 40), distance("d2", "l2", 20), ...extraDims],
  };
}

describe("reference solver", () => {
  it.each([
    {
      name: "fully constrained rectangle",
      dims: [],
      status: "fully_constrained",
      kind: "well_constrained",
      conflicting: [],
      redundant: [],
    },
    {
      name: "identical second dimension",
      dims: [distance("d3", "l1", 40)],
      status: "fully_constrained",
      kind: "well_constrained",
      conflicting: [],
      redundant: ["d3"],
    },
    {
      name: "conflicting second dimension",
      dims: [distance("d3", "l1", 50)],
      status: "over_constrained",
      kind: "conflicting",
      conflicting: ["d1", "d3"],
      redundant: [],
    },
  ])("$name", ({ dims, status, kind, conflicting, redundant }) => {
    const result = solveSketch(rectangle(dims));
    expect(result.dof).toBe(0);
    expect(result.status).toBe(status);
    expect(result.kind).toBe(kind);
    expect(result.conflicting).toEqual(conflicting);
    expect(result.redundant).toEqual(redundant);
  });

  it("places the rectangle's corners and marks every entity by its state", () => {
    const result = solveSketch(rectangle());
    expect(result.converged).toBe(true);
    expect(result.points.p3[0]).toBeCloseTo(40, 9);
    expect(result.points.p3[1]).toBeCloseTo(20, 9);
    expect(result.points).not.toHaveProperty("origin");
    for (const id of ["p1", "p2", "p3", "p4", "l1", "l2", "l3", "l4"]) {
      expect(result.entities[id]).toEqual({ dof: 0, free: false, state: "fully_constrained" });
    }
    const conflicting = solveSketch(rectangle([distance("d3", "l1", 50)]));
    expect(conflicting.entities.l1.state).toBe("over_constrained");
    expect(conflicting.entities.p2.state).toBe("over_constrained");
    expect(conflicting.entities.l3.state).toBe("fully_constrained");
  });

  it("counts an unconstrained line's freedoms and measures driven dimensions", () => {
    const sketch: SketchRecord = {
      id: "s",
      entities: [
        point("a", 0, 0),
        point("b", 3, 4),
        line("l", "a", "b"),
        { id: "c", type: "circle", center: "a", radius: 2 },
      ],
      dimensions: [
        { ...distance("m", "l", 0), driving: false, value: null },
        { id: "r", type: "diameter", curve: "c", driving: false, value: null },
      ],
    };
    const result = solveSketch(sketch);
    expect(result.dof).toBe(5);
    expect(result.status).toBe("under_constrained");
    expect(result.entities.l).toEqual({ dof: 4, free: true, state: "under_constrained" });
    expect(result.entities.c.dof).toBe(3);
    expect(result.driven).toEqual({ m: 5, r: 4 });
    const written = writeBack(sketch, result);
    expect(written.solve).toEqual({
      state: "under_constrained",
      dof: 5,
      message: "",
      conflicting: [],
      redundant: [],
    });
    expect(written.dimensions?.[0].value).toBe(5);
  });

  it("drags an under-constrained point to its target and keeps the constraints", () => {
    const sketch: SketchRecord = {
      id: "s",
      entities: [point("a", 0, 0), point("b", 10, 0), line("l", "a", "b")],
      constraints: [{ id: "h", type: "horizontal", a: "l" }],
    };
    const result = solveSketch(sketch, { points: { b: [30, 5] } });
    expect(result.converged).toBe(true);
    expect(result.points.b).toEqual([30, 5]);
    expect(result.points.a[0]).toBeCloseTo(0, 9);
    expect(result.points.a[1]).toBeCloseTo(5, 9);
    expect(result.dof).toBe(3);
    expect(result.status).toBe("under_constrained");
  });

  it("falls back to the plain solve when the drag target cannot be reached", () => {
    const sketch: SketchRecord = {
      id: "s",
      entities: [point("a", 0, 0), point("b", 10, 0), line("l", "a", "b")],
      constraints: [
        { id: "h", type: "horizontal", a: "l" },
        { id: "f", type: "fix", entity: "a" },
      ],
    };
    const result = solveSketch(sketch, { points: { b: [30, 5] } });
    expect(result.points.b).toEqual([10, 0]);
    expect(result.conflicting).toEqual([]);
  });

  it.each<{ name: string; held: string; overrides: SolveOverrides }>([
    { name: "a fixed point", held: "a", overrides: { points: { a: [7, 7] } } },
    { name: "the end of a fixed line", held: "b", overrides: { points: { b: [30, 5] } } },
  ])("leaves $name where it is when a drag names it", ({ held, overrides }) => {
    const sketch: SketchRecord = {
      id: "s",
      entities: [point("a", 0, 0), point("b", 10, 0), line("l", "a", "b"), point("c", 3, 4)],
      constraints: [{ id: "f", type: "fix", entity: held === "a" ? "a" : "l" }],
    };
    const result = solveSketch(sketch, overrides);
    expect(result.points.a).toEqual([0, 0]);
    expect(result.points.b).toEqual([10, 0]);
    expect(result.conflicting).toEqual([]);
  });

  it.each([
    {
      name: "two horizontals on one line",
      proposed: [
        { id: "", type: "horizontal", a: "l" },
        { id: "", type: "horizontal", a: "l" },
      ],
      accepted: [0],
      skipped: { 1: "redundant" },
      dof: [4, 3],
    },
    {
      name: "a fixed line: the coincident repeats the fix, the horizontal conflicts",
      proposed: [
        { id: "", type: "horizontal", a: "l" },
        { id: "", type: "coincident", a: "a", b: "origin" },
      ],
      fixed: true,
      accepted: [],
      skipped: { 0: "conflicting", 1: "redundant" },
      dof: [0, 0],
    },
  ])("filter: $name", ({ proposed, fixed, accepted, skipped, dof }) => {
    const sketch: SketchRecord = {
      id: "s",
      entities: [point("a", 0, 0), point("b", 10, 1)],
      constraints: fixed
        ? [
            { id: "fa", type: "fix", entity: "a" },
            { id: "fb", type: "fix", entity: "b" },
          ]
        : [],
    };
    const result = filterConstraints(sketch, [line("l", "a", "b")], proposed as SketchConstraint[]);
    expect(result.accepted).toEqual(accepted);
    expect(result.skipped).toEqual(skipped);
    expect([result.dof_before, result.dof_after]).toEqual(dof);
  });
});
