import { describe, expect, it } from "vitest";
import { decodeQovr, encodeQovr } from "../mesh/qovr";
import { boxWithHole } from "../mesh/demoBodies";
import { ViewportController } from "./controller";
import { handlePlacement } from "./SectionHandle";
import { sectionPlane } from "./sectionStore";
import { fakeHost, manualFrames } from "./testing";

/** The box (x ±20, y ±15, z 0 to 10, a hole of radius 6 through it), seen from above x = 10. */
function boxFromAbove() {
  const { host } = fakeHost(800, 600);
  const c = new ViewportController(host, { createRenderer: () => null, ...manualFrames(), now: () => 0 });
  c.setMesh(decodeQovr(encodeQovr([boxWithHole()])));
  c.setCamera({ eye: [10, 0, 100], target: [10, 0, 0], up: [0, 1, 0] });
  return c;
}

describe("ray hits and face planes", () => {
  it("hits the nearest face under the pointer, and nothing through the hole or beside the box", () => {
    const c = boxFromAbove();
    const hit = c.hitPoint(400, 300)!;
    expect(hit.bodyId).toBe("box");
    expect(hit.point.toArray().map((v) => +v.toFixed(6) + 0)).toEqual([10, 0, 10]);
    expect(c.hitPoint(400, 300, "other")).toBeNull();
    expect(c.hitPoint(2, 2)).toBeNull();
  });

  it("answers a planar face's area-weighted centre and normal, and null for a curved one", () => {
    const c = boxFromAbove();
    const plane = c.facePlane({ bodyId: "box", kind: "face", name: "top" })!;
    expect(plane.origin.toArray().map((v) => +v.toFixed(6) + 0)).toEqual([0, 0, 10]);
    expect(plane.normal.toArray().map((v) => +v.toFixed(6) + 0)).toEqual([0, 0, 1]);
    expect(c.facePlane({ bodyId: "box", kind: "face", name: "hole" })).toBeNull();
  });

  it("points the handle up the screen when looking along the cut, at 1/300 of the size per pixel", () => {
    const c = boxFromAbove();
    const cut = { axis: "z" as const, offset: 5, flip: false };
    expect(handlePlacement(c, cut, false)).toBeNull();
    c.setSectionPlane(sectionPlane(cut));
    const drawn = handlePlacement(c, cut, false)!;
    expect(drawn.frame.direction).toEqual({ x: 0, y: -1 });
    // Largest size 40: s = 4, one pixel = 10 × 4 / 300.
    expect(drawn.frame.mmPerPixel).toBeCloseTo(40 / 300, 12);
  });
});
