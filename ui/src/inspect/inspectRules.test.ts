// The inspect tools' rules that are not drawing: snap points, map colours and
// legends, entity specs, the loading rule, number display, section planes and comb tips.
import { describe, expect, it } from "vitest";
import type { Vec3 } from "../base/vec3";
import { mapValueMix } from "../viewport/layers/colorMap";
import { entitySpec, type ToolPick } from "./entitySpecs";
import { mapLegend } from "./legend";
import { Loader, type LoadState } from "./loader";
import { num, vector, withUnit } from "./numbers";
import { scaledComb, scaledTip } from "./overlayItems";
import { defaultOffset, offsetStep, sectionExtent, sectionRequest } from "./sectionPlan";
import { circleThrough, edgeSnaps, nearestSnap } from "./snaps";

const arc = (radius: number, from: number, to: number, n: number, centre: Vec3 = [0, 0, 0]): Vec3[] =>
  Array.from({ length: n + 1 }, (_, i) => {
    const a = from + ((to - from) * i) / n;
    return [centre[0] + radius * Math.cos(a), centre[1] + radius * Math.sin(a), centre[2]];
  });

describe("snaps", () => {
  const kinds = (points: Vec3[]) => edgeSnaps("e", points).map((s) => s.label);

  it.each([
    [
      "a quarter arc",
      arc(10, 0, Math.PI / 2, 16),
      ["Midpoint of e", "Centre of e", "Start of e", "End of e"],
    ],
    ["a full circle", arc(12, 0, 2 * Math.PI, 64, [50, 0, 25]), ["Centre of e"]],
    [
      "a straight edge",
      [
        [0, 0, 0],
        [5, 0, 0],
        [10, 0, 0],
      ] as Vec3[],
      ["Midpoint of e", "Start of e", "End of e"],
    ],
    [
      "nearly collinear points",
      [
        [0, 0, 0],
        [3, 1e-12, 0],
        [6, 0, 0],
        [9, -1e-12, 0],
        [12, 0, 0],
      ] as Vec3[],
      ["Midpoint of e", "Start of e", "End of e"],
    ],
  ])("%s", (_, points, expected) => {
    expect(kinds(points)).toEqual(expected);
  });

  it("puts the centre of an arc at its circle's centre and the midpoint half way along it", () => {
    const snaps = edgeSnaps("e", arc(10, 0, Math.PI / 2, 16, [1, 2, 3]));
    const [mid, centre] = snaps;
    expect(centre.point.map((v) => Math.round(v * 1e6) / 1e6)).toEqual([1, 2, 3]);
    const half = Math.PI / 4;
    expect(mid.point[0]).toBeCloseTo(1 + 10 * Math.cos(half), 6);
    expect(mid.point[1]).toBeCloseTo(2 + 10 * Math.sin(half), 6);
    expect(circleThrough(arc(10, 0, 1, 3))).not.toBeNull();
    expect(circleThrough(arc(10, 0, 1, 2))).toBeNull();
  });

  it("activates the snap nearest the pointer within 12 px", () => {
    const snaps = edgeSnaps("e", [
      [0, 0, 0],
      [10, 0, 0],
    ]);
    const project = (p: Vec3) => ({ x: p[0] * 10, y: p[1] * 10 });
    expect(nearestSnap(snaps, project, { x: 49, y: 3 })?.label).toBe("Midpoint of e");
    expect(nearestSnap(snaps, project, { x: 95, y: 0 })?.label).toBe("End of e");
    expect(nearestSnap(snaps, project, { x: 25, y: 0 })).toBeNull();
  });
});

describe("map colours with a low limit of 1", () => {
  it.each([
    ["on the limit", 1, "ok", 0],
    ["at three quarters of it", 0.75, "low", 1],
    ["far below", -3, "low", 1],
    ["just below", 0.99, "low", 0.52],
    ["no value", null, "none", 1],
    ["not a number", Number.NaN, "none", 1],
  ])("%s", (_, value, role, w) => {
    const mix = mapValueMix(value, { low: 1 });
    expect(mix.role).toBe(role);
    expect(mix.w).toBeCloseTo(w, 6);
  });
});

describe("legends", () => {
  it.each([
    [
      "both limits",
      { unit: "mm", thresholds: { low: 1, high: 4.5 } },
      ["below 1 mm", "1 … 4.5 mm", "above 4.5 mm", "no value"],
    ],
    [
      "a high limit only",
      { unit: "deg", thresholds: { high: 45 } },
      ["up to 45 deg", "above 45 deg", "no value"],
    ],
    ["a low limit only", { unit: "mm", thresholds: { low: 0.5 } }, ["below 0.5 mm", "ok", "no value"]],
    ["no limits", { thresholds: null }, ["ok", "no value"]],
    [
      "classes",
      { classes: { core: "Core side", undercut: "Undercut", sideways: "Sideways" } },
      ["Core side", "Undercut", "Sideways", "no value"],
    ],
  ])("%s", (_, map, labels) => {
    expect(mapLegend(map).map((e) => e.label)).toEqual(labels);
  });

  it("gives classes the roles of their colours", () => {
    expect(mapLegend({ classes: ["core", "undercut", "draft", "sideways"] }).map((e) => e.role)).toEqual([
      "ok",
      "low",
      "high",
      "none",
      "none",
    ]);
  });
});

describe("entity specs", () => {
  const near = (): Vec3 => [1, 2, 3];
  it.each<[string, ToolPick, unknown]>([
    ["a snapped point", { point: [4, 5, 6], label: "Centre of e" }, { point: [4, 5, 6] }],
    [
      "a body",
      { ref: { bodyId: "box", kind: "body", name: "box" }, label: "Box" },
      { name: "box", kind: "body" },
    ],
    [
      "a face",
      { ref: { bodyId: "box", kind: "face", name: "F1/top" }, label: "F1/top" },
      { name: "F1/top", body: "box", kind: "face", near: [1, 2, 3] },
    ],
  ])("%s", (_, pick, spec) => {
    expect(entitySpec(pick, near)).toEqual(spec);
  });

  it("leaves out the label point when it is unknown", () => {
    expect(entitySpec({ ref: { bodyId: "b", kind: "edge", name: "e" }, label: "e" }, () => null)).toEqual({
      name: "e",
      body: "b",
      kind: "edge",
    });
  });
});

describe("the loading rule", () => {
  function scripted() {
    const calls: { params: unknown; resolve(v: unknown): void; reject(e: unknown): void }[] = [];
    const states: LoadState<unknown>[] = [];
    const loader = new Loader<unknown, unknown>(
      (params) => new Promise((resolve, reject) => calls.push({ params, resolve, reject })),
      (state) => states.push(state),
    );
    return { loader, calls, states };
  }
  const settle = () => new Promise((r) => setTimeout(r, 0));

  it("asks again only when the parameters or the mesh revision change", () => {
    const { loader, calls } = scripted();
    loader.request({ a: 1 }, 3);
    loader.request({ a: 1 }, 3);
    loader.request({ a: 2 }, 3);
    loader.request({ a: 2 }, 4);
    expect(calls.map((c) => c.params)).toEqual([{ a: 1 }, { a: 2 }, { a: 2 }]);
  });

  it("drops an older answer that arrives after a newer request", async () => {
    const { loader, calls } = scripted();
    loader.request("first", 0);
    loader.request("second", 0);
    calls[1].resolve("newer");
    await settle();
    calls[0].resolve("older");
    await settle();
    expect(loader.state).toEqual({ loading: false, data: "newer", error: null });
  });

  it("keeps the data while loading, and a failure clears it", async () => {
    const { loader, calls } = scripted();
    loader.request("one", 0);
    calls[0].resolve({ area: 5 });
    await settle();
    loader.request("two", 0);
    expect(loader.state).toEqual({ loading: true, data: { area: 5 }, error: null });
    calls[1].reject(new Error("no section through the model"));
    await settle();
    expect(loader.state).toEqual({ loading: false, data: null, error: "no section through the model" });
  });
});

describe("number display", () => {
  it.each([
    [1.23456, "1.235"],
    [Number.NaN, "-"],
    [Number.POSITIVE_INFINITY, "-"],
    [null, "-"],
    ["12", "-"],
  ])("%s shows as %s", (value, text) => {
    expect(num(value)).toBe(text);
  });

  it("joins vector components and puts the unit only after a number", () => {
    expect(vector([1, 2.5, Number.NaN])).toBe("1.000, 2.500, -");
    expect(withUnit(3, "mm")).toBe("3.000 mm");
    expect(withUnit(undefined, "mm")).toBe("-");
  });
});

describe("the section plane", () => {
  it("cuts at the middle of the bodies' extent along the normal, with a step of a 200th of it", () => {
    const bounds = { lo: [-20, -15, 0], hi: [80, 15, 25] };
    const extent = sectionExtent(bounds, "XY");
    expect(extent).toEqual([0, 25]);
    expect(defaultOffset(extent)).toBe(12.5);
    expect(offsetStep(extent)).toBe(0.125);
    expect(sectionExtent(bounds, "YZ")).toEqual([-20, 80]);
  });

  it("runs from −50 to 50 without bodies and never steps below 0.01", () => {
    expect(sectionExtent(null, "XZ")).toEqual([-50, 50]);
    expect(offsetStep([3, 3.5])).toBe(0.01);
  });

  it("flips the normal, not the origin", () => {
    expect(sectionRequest("XZ", 4, true)).toEqual({ origin: [0, 4, 0], normal: [-0, -1, -0] });
  });
});

describe("curvature combs", () => {
  it("draws a tip at the point plus the tooth times the scale", () => {
    expect(scaledTip([0, 0, 0], [0, 0, 2], 0.5)).toEqual([0, 0, 1]);
    expect(
      scaledComb(
        {
          points: [[0, 0, 0], [1, 0, 0], "bad"],
          tips: [
            [0, 0, 2],
            [1, 0, 4],
          ],
        },
        0.5,
      ),
    ).toEqual({
      points: [
        [0, 0, 0],
        [1, 0, 0],
      ],
      tips: [
        [0, 0, 1],
        [1, 0, 2],
      ],
    });
  });
});
