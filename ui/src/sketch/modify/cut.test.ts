import { describe, expect, it } from "vitest";
import type { Vec2 } from "../geometry";
import { arc, circle, pt, segments, viewOf } from "../testing";
import { breakAction, CUT_TEXTS, extendTarget, trimPiece, trimPreview } from "./cut";

const close = (a: Vec2, b: Vec2) => Math.hypot(a[0] - b[0], a[1] - b[1]) < 1e-6;

describe("trim", () => {
  it("removes a whole circle that has one intersection", () => {
    const view = viewOf([pt("o", 0, 0), circle("c1", "o", 10), ...segments({ l: [0, 0, 20, 0] })]);
    const p = trimPreview(view, [0, 10], 0.5);
    expect(p.hover).toEqual(["c1"]);
    expect(p.remove[0]).toBe(view.curveById.get("c1")!.pts);
    expect(p.marks).toHaveLength(1);
  });

  it("with two intersections removes the arc under the click and keeps the one away from it", () => {
    const view = viewOf([pt("o", 0, 0), circle("c1", "o", 10), ...segments({ l: [-20, 0, 20, 0] })]);
    const top = trimPiece(view, view.curveById.get("c1")!, [0, 10]).piece;
    expect(top.every((q) => q[1] >= -1e-9)).toBe(true);
    expect(top.some((q) => close(q, [0, 10]))).toBe(true);
    const bottom = trimPiece(view, view.curveById.get("c1")!, [0, -10]).piece;
    expect(bottom.every((q) => q[1] <= 1e-9)).toBe(true);
  });

  it("cuts a line between its neighbouring intersections, ignoring curves meeting its own ends", () => {
    const view = viewOf(
      segments({ h: [0, 0, 30, 0], v1: [10, -5, 10, 5], v2: [20, -5, 20, 5], v3: [30, 0, 30, 9] }),
    );
    const h = view.curveById.get("h")!;
    expect(trimPiece(view, h, [15, 0.2])).toEqual({
      piece: [
        [10, 0],
        [20, 0],
      ],
      cuts: [
        [10, 0],
        [20, 0],
      ],
    });
    expect(trimPiece(view, h, [25, 0]).piece).toEqual([
      [20, 0],
      [30, 0],
    ]);
  });
});

describe("extend", () => {
  const view = viewOf([
    ...segments({ h: [0, 0, 5, 0], v1: [10, -5, 10, 5], v2: [20, -5, 20, 5], far: [-20, 5, -1, 5] }),
    pt("o", 0, 30),
    pt("as", 10, 30),
    pt("ae", 0, 40),
    arc("a1", "o", "as", "ae"),
    ...segments({ cut: [-20, 35, -1, 35] }),
  ]);

  it("reaches the nearest curve beyond the end nearer the cursor", () => {
    const t = extendTarget(view, view.curveById.get("h")!, [4, 0]);
    expect(t).toMatchObject({
      curve: "h",
      target: "v1",
      end: [10, 0],
      extension: [
        [5, 0],
        [10, 0],
      ],
    });
    expect(extendTarget(view, view.curveById.get("h")!, [1, 0])).toBeNull();
  });

  it("extends an arc past its end along its circle", () => {
    const t = extendTarget(view, view.curveById.get("a1")!, [1, 39])!;
    expect(t.target).toBe("cut");
    expect(close(t.end, [-Math.sqrt(75), 35])).toBe(true);
    expect(close(t.extension[0], [0, 40])).toBe(true);
    expect(close(t.extension.at(-1)!, t.end)).toBe(true);
  });
});

describe("break", () => {
  const crossed = segments({ h: [0, 0, 30, 0], v1: [10, -5, 10, 5], v2: [20, -5, 20, 5] });

  it("breaks at the cut point near the click, else at the closest point, never at an end", () => {
    const view = viewOf(crossed);
    expect(breakAction(view, [10.4, 0.3], 1, false)).toEqual({ kind: "at", curve: "h", at: [10, 0] });
    expect(breakAction(view, [15, 0.3], 1, false)).toEqual({ kind: "at", curve: "h", at: [15, 0] });
    expect(breakAction(view, [29.8, 0], 1, false)).toEqual({ kind: "none", message: CUT_TEXTS.noBreak });
    expect(breakAction(view, [15, 9], 1, false)).toBeNull();
  });

  it("with Shift breaks at every intersection, or not at all without one", () => {
    expect(breakAction(viewOf(crossed), [15, 0], 1, true)).toEqual({
      kind: "intersections",
      curve: "h",
      points: [
        [10, 0],
        [20, 0],
      ],
    });
    expect(breakAction(viewOf(segments({ h: [0, 0, 30, 0] })), [15, 0], 1, true)?.kind).toBe("none");
  });

  it("breaks a closed curve only at two intersections or more", () => {
    const one = viewOf([pt("o", 0, 0), circle("c1", "o", 10), ...segments({ l: [0, 0, 20, 0] })]);
    expect(breakAction(one, [0, 10], 1, false)?.kind).toBe("none");
    const two = viewOf([pt("o", 0, 0), circle("c1", "o", 10), ...segments({ l: [-20, 0, 20, 0] })]);
    expect(breakAction(two, [0, 10], 1, false)?.kind).toBe("intersections");
  });
});
