import { describe, expect, it } from "vitest";
import { Vector3 } from "three";
import { cellAt, cubeCells } from "./viewCubeCells";
import { DEFAULT_NAVIGATION, TouchGestures, WheelGrouper, dragAction, wheelFactor } from "./input";

describe("view cube", () => {
  const cells = cubeCells();

  it("has 54 cells over 26 keys, with the six labelled centres", () => {
    expect(cells).toHaveLength(54);
    expect(new Set(cells.map((c) => c.key)).size).toBe(26);
    const labels = Object.fromEntries(cells.filter((c) => c.label).map((c) => [c.key, c.label]));
    expect(labels).toEqual({
      "+x": "RIGHT",
      "-x": "LEFT",
      "+y": "BACK",
      "-y": "FRONT",
      "+z": "TOP",
      "-z": "BOTTOM",
    });
  });

  it.each([
    [new Vector3(0, -1, 0), "-y", [0, -1, 0]],
    [new Vector3(0.9, -1, 0.9), "+x-y+z", [1, -1, 1]],
    [new Vector3(1, 0.9, 0), "+x+y", [1, 1, 0]],
    [new Vector3(0.1, 0.2, 1), "+z", [0, 0, 1]],
  ])("the surface point %o lies in cell %s looking along its sum", (point, key, sum) => {
    const cell = cellAt(cells, point)!;
    expect(cell.key).toBe(key);
    expect(cell.direction.distanceTo(new Vector3(...sum).normalize())).toBeLessThan(1e-12);
  });
});

describe("mouse and wheel", () => {
  it.each([
    [0, false, false, false, "orbit"],
    [0, true, true, false, "pan"],
    [0, false, false, true, "none"],
    [1, false, false, false, "pan"],
    [1, true, false, false, "orbit"],
    [2, false, false, false, "none"],
  ] as const)("button %i shift %s alt %s tool %s drags %s", (button, shift, alt, tool, action) => {
    expect(dragAction(DEFAULT_NAVIGATION, button, { shift, alt }, tool)).toBe(action);
  });

  it("scales line and page deltas", () => {
    expect(wheelFactor(100, 0, 800, 1)).toBeCloseTo(Math.exp(0.15));
    expect(wheelFactor(3, 1, 800, 1)).toBeCloseTo(Math.exp(3 * 33 * 0.0015));
    expect(wheelFactor(1, 2, 800, 2)).toBeCloseTo(Math.exp(800 * 0.0015 * 2));
  });

  it("groups wheel events while the pointer stays put and they come quickly", () => {
    const g = new WheelGrouper();
    expect([
      g.next(10, 10, 0),
      g.next(11, 11, 100),
      g.next(11, 11, 400),
      g.next(11, 11, 701),
      g.next(14, 11, 750),
      g.next(14, 11, 700),
    ]).toEqual([true, false, false, true, true, true]);
  });
});

describe("touch gestures", () => {
  it("tells a tap, a double tap and a long press", () => {
    const t = new TouchGestures();
    t.down(1, 10, 10, 0);
    expect(t.up(1, 100)).toEqual([{ type: "tap", x: 10, y: 10 }]);
    t.down(2, 20, 20, 250);
    expect(t.up(2, 300).map((e) => e.type)).toEqual(["tap", "double-tap"]);
    t.down(3, 5, 5, 1000);
    expect(t.poll(1400)).toEqual([]);
    expect(t.poll(1500)).toEqual([{ type: "long-press", x: 5, y: 5 }]);
    // Released after 600 ms without moving: the long press, not a tap.
    expect(t.up(3, 1600)).toEqual([]);
    expect(t.stateKind).toBe("idle");
  });

  it("starts a drag past 10 px and a pinch on the second finger", () => {
    const t = new TouchGestures();
    t.down(1, 0, 0, 0);
    expect(t.move(1, 8, 0)).toEqual([]);
    expect(t.move(1, 12, 0)).toEqual([
      { type: "drag-start", x: 0, y: 0 },
      { type: "drag", dx: 12, dy: 0 },
    ]);
    expect(t.move(1, 15, 1)).toEqual([{ type: "drag", dx: 3, dy: 1 }]);
    expect(t.down(2, 15, 41, 10)).toEqual([{ type: "drag-end" }, { type: "pinch-start", x: 15, y: 21 }]);
    const [pinch] = t.move(2, 15, 81);
    expect(pinch).toMatchObject({ type: "pinch", scale: 2, rotation: 0, dx: 0, dy: 20 });
    expect(t.up(2, 20)).toEqual([{ type: "pinch-end" }]);
    expect(t.stateKind).toBe("spent");
    t.up(1, 30);
    expect(t.stateKind).toBe("idle");
  });
});
