import { describe, expect, it } from "vitest";
import {
  CONSTRAINT_PALETTE,
  constraintStep,
  constraintToolId,
  constraintToolType,
  type ConstraintType,
  type RulePick,
} from "./constraintRules";

const P1: RulePick = { id: "p1", type: "point" };
const P2: RulePick = { id: "p2", type: "point" };
const P3: RulePick = { id: "p3", type: "point" };
const L1: RulePick = { id: "l1", type: "line" };
const L2: RulePick = { id: "l2", type: "line" };
const C1: RulePick = { id: "c1", type: "circle" };
const A1: RulePick = { id: "a1", type: "arc" };
const S1: RulePick = { id: "s1", type: "spline" };
const K1: RulePick = { id: "k1", type: "conic" };
const T1: RulePick = { id: "t1", type: "text" };
const ORIGIN: RulePick = { id: "origin", type: "point" };
const XAXIS: RulePick = { id: "x_axis", type: "line" };

type Refusal = { refuse: string };
const no = (message: string): Refusal => ({ refuse: message });
type Row = [ConstraintType, RulePick[], string | Refusal | Record<string, string>];

// A string is the prompt asking for the next pick, no() a refusal, an object the constraint.
const ROWS: Row[] = [
  ["coincident", [], "Pick a point"],
  ["coincident", [P1], "Pick a second point or a curve"],
  ["coincident", [C1], "Pick a second point or a curve"],
  ["coincident", [T1], no("pick points")],
  ["coincident", [P1, P2], { type: "coincident", a: "p1", b: "p2" }],
  ["coincident", [P1, L1], { type: "point_on_curve", point: "p1", curve: "l1" }],
  ["coincident", [A1, P1], { type: "point_on_curve", point: "p1", curve: "a1" }],
  ["coincident", [L1, C1], no("Coincident needs two points or a point and a curve")],
  ["horizontal", [], "Pick a line or two points"],
  ["horizontal", [L1], { type: "horizontal", a: "l1" }],
  ["vertical", [P1], "Pick a second point"],
  ["vertical", [P1, P2], { type: "vertical", a: "p1", b: "p2" }],
  ["vertical", [P1, L1], no("pick a point")],
  ["horizontal", [C1], no("Horizontal needs a line or two points")],
  ["vertical", [A1], no("Vertical needs a line or two points")],
  ["parallel", [], "Pick a line"],
  ["perpendicular", [L1], "Pick a second line"],
  ["collinear", [L1, L2], { type: "collinear", a: "l1", b: "l2" }],
  ["parallel", [C1], no("Parallel needs lines")],
  ["perpendicular", [L1, P1], no("Perpendicular needs lines")],
  ["smooth", [], "Pick a spline or conic"],
  ["smooth", [S1], "Pick a second spline or conic (sharing an end point)"],
  ["smooth", [S1, K1], { type: "smooth", a: "s1", b: "k1" }],
  ["smooth", [S1, L1], no("Smooth needs splines / conics")],
  ["smooth", [A1], no("Smooth needs splines / conics (use Tangent or Curvature for lines and arcs)")],
  ["tangent", [], "Pick a curve"],
  ["curvature", [A1], "Pick a second curve"],
  ["equal_curvature", [S1, A1], { type: "equal_curvature", a: "s1", b: "a1" }],
  ["tangent", [P1], no("pick curves")],
  ["tangent", [L1, T1], no("pick curves")],
  ["equal", [], "Pick a line, circle or arc"],
  ["equal", [P1], no("Equal needs lines or circles/arcs")],
  ["equal", [ORIGIN], no("The sketch axes have no length")],
  ["equal", [L1, XAXIS], no("The sketch axes have no length")],
  ["equal", [L1], "Pick a second line"],
  ["equal", [C1], "Pick a second circle or arc"],
  ["equal", [C1, A1], { type: "equal", a: "c1", b: "a1" }],
  ["equal", [L1, C1], no("Equal needs two lines or two circles/arcs")],
  ["concentric", [], "Pick a circle or arc"],
  ["concentric", [A1], "Pick a second circle or arc"],
  ["concentric", [A1, C1], { type: "concentric", a: "a1", b: "c1" }],
  ["concentric", [L1], no("Concentric needs circles/arcs")],
  ["midpoint", [], "Pick a point"],
  ["midpoint", [P1], "Pick a line"],
  ["point_on_curve", [P1], "Pick a curve"],
  ["midpoint", [L1], "Pick a point"],
  ["point_on_curve", [T1], no("pick a point")],
  ["midpoint", [P1, P2], no("pick a point and a curve")],
  ["midpoint", [L1, L2], no("pick a point and a curve")],
  ["midpoint", [P1, C1], no("Midpoint needs a line")],
  ["midpoint", [L1, P1], { type: "midpoint", point: "p1", line: "l1" }],
  ["point_on_curve", [P1, T1], no("pick a curve")],
  ["point_on_curve", [S1, P1], { type: "point_on_curve", point: "p1", curve: "s1" }],
  ["symmetric", [], "Pick the first point"],
  ["symmetric", [P1], "Pick a point"],
  ["symmetric", [L1], "Pick a point"],
  ["symmetric", [P1, P2], "Pick the symmetry line"],
  ["symmetric", [P1, L1, P2], { type: "symmetric", a: "p1", b: "p2", axis: "l1" }],
  ["symmetric", [C1], no("Symmetric needs two points and a line")],
  ["symmetric", [P1, P2, P3], no("Symmetric needs two points and a line")],
  ["symmetric", [L1, L2], no("Symmetric needs two points and a line")],
  ["fix", [], "Pick geometry to fix"],
  ["fix", [C1], { type: "fix", entity: "c1" }],
];

describe("constraint rules", () => {
  it.each(ROWS)("%s after %j", (type, picks, want) => {
    const step = constraintStep(type, picks);
    if (typeof want === "string") expect(step).toEqual({ kind: "ask", prompt: want });
    else if ("refuse" in want) expect(step).toEqual({ kind: "refuse", message: want.refuse });
    else expect(step).toEqual({ kind: "done", constraint: want });
  });

  it("names palette tools and reads them back", () => {
    expect(CONSTRAINT_PALETTE.map((c) => c.type)).toHaveLength(16);
    expect(constraintToolId("equal")).toBe("constraint:equal");
    expect(constraintToolType("constraint:point_on_curve")).toBe("point_on_curve");
    expect(constraintToolType("constraint:nope")).toBeNull();
    expect(constraintToolType("line")).toBeNull();
  });
});
