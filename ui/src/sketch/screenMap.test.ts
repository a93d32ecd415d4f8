import { describe, expect, it } from "vitest";
import type { Vec3 } from "../mesh/qovr";
import { STANDARD_FRAMES, toWorld, type PlaneFrame } from "./frames";
import { gridLines, majorStep, screenMap, type Camera } from "./screenMap";

/** A camera above the XY plane looking down, 2 px per mm, the origin at the centre of an 800 x 600 overlay. */
const topView: Camera = {
  project: ([x, y]) => [400 + 2 * x, 300 - 2 * y],
  rayAt: (cx, cy) => ({ origin: [(cx - 10 - 400) / 2, (300 - (cy - 20)) / 2, 100], direction: [0, 0, -1] }),
  left: 10,
  top: 20,
  width: 800,
  height: 600,
};

/** A pinhole camera 200 mm up the z axis, tilted: screen images of a plane are projective. */
const tilted: Camera = {
  project: ([x, y, z]: Vec3) => {
    const yy = y * Math.cos(0.5) - z * Math.sin(0.5);
    const zz = y * Math.sin(0.5) + z * Math.cos(0.5);
    return [400 + (500 * x) / (200 - zz), 300 - (500 * yy) / (200 - zz)];
  },
  rayAt: () => null,
  left: 0,
  top: 0,
  width: 800,
  height: 600,
};

describe("screen map", () => {
  it("maps the sketch plane to pixels and back", () => {
    const map = screenMap(STANDARD_FRAMES.XY, topView)!;
    expect(map.toScreen([10, 5])).toEqual([420, 290]);
    expect(map.toSketch(10 + 420, 20 + 290)).toEqual([10, 5]);
    expect(map.mmPerPx).toBeCloseTo(0.5);
  });

  it("is exact under perspective for any plane point", () => {
    const frame: PlaneFrame = { ...STANDARD_FRAMES.XY, origin: [5, -3, 10] };
    const map = screenMap(frame, tilted)!;
    for (const p of [
      [37, 61],
      [-80, 12],
      [3, -140],
    ] as const) {
      const want = tilted.project(toWorld(frame, [p[0], p[1]]));
      const got = map.toScreen([p[0], p[1]]);
      expect(got[0]).toBeCloseTo(want[0], 6);
      expect(got[1]).toBeCloseTo(want[1], 6);
    }
  });

  it("gives nothing for a plane seen edge-on", () => {
    expect(screenMap(STANDARD_FRAMES.XZ, topView)).toBeNull();
    // The picking ray runs along the plane: no sketch point.
    const side = screenMap(STANDARD_FRAMES.XY, {
      ...topView,
      rayAt: () => ({ origin: [0, 0, 0], direction: [1, 0, 0] }),
    });
    expect(side?.toSketch(0, 0) ?? null).toBeNull();
  });
});

describe("grid", () => {
  it.each([
    [1, 5],
    [2, 10],
    [5, 10],
    [10, 50],
    [0.5, 1],
    [20, 100],
  ])("the major step of %s is %s", (step, major) => {
    expect(majorStep(step)).toBeCloseTo(major, 9);
  });

  it("sorts lines into minor, major and the two axes", () => {
    const g = gridLines([-12, -3], [12, 3], 5)!;
    expect(g.axisY).toEqual([0, -3, 0, 3]);
    expect(g.axisX).toEqual([-12, 0, 12, 0]);
    expect(g.majorLines.map((l) => l[0])).toEqual([-10, 10]);
    expect(g.minorLines.map((l) => l[0])).toEqual([-5, 5]);
  });

  it("draws nothing when more than 600 lines would be needed either way", () => {
    expect(gridLines([0, 0], [599, 10], 1)).not.toBeNull();
    expect(gridLines([0, 0], [600, 10], 1)).toBeNull();
    expect(gridLines([0, 0], [10, 600], 1)).toBeNull();
  });
});
