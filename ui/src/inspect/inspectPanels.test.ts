// What the inspect panels make of answers and settings: measure rows and
// lines, the checks' requests, material choices, picks past the limit, the mesh
// tools' toasts and the comb teeth drawn as one path.
import { describe, expect, it } from "vitest";
import type { Vec3 } from "../base/vec3";
import { checkRequest, type CheckParams } from "./ChecksPanel";
import type { ToolPick } from "./entitySpecs";
import { teethPath } from "./InspectOverlay";
import { measureResult } from "./MeasurePanels";
import { actionText } from "./MeshPanel";
import { bodyMaterial, materialChoices } from "./ModelPanels";
import { withPick } from "./useToolPicks";

describe("measure answers", () => {
  it("draws a distance as a dimension line labelled in mm and lists only the optional rows present", () => {
    const result = measureResult({
      measure: "distance",
      distance: 12.5,
      delta: [3, 4, 0],
      angle_deg: 90,
      point_a: [0, 0, 0],
      point_b: [3, 4, 0],
    });
    expect(result.line).toEqual({ a: [0, 0, 0], b: [3, 4, 0], label: "12.500 mm" });
    expect(result.rows.map(([label]) => label)).toEqual([
      "Distance",
      "ΔX ΔY ΔZ",
      "Angle",
      "Point A",
      "Point B",
    ]);
    expect(result.rows[0][1]).toBe("12.500 mm");
  });

  it("lists properties, marks the radius centre and counts matches only above one", () => {
    const one = measureResult({
      measure: "properties",
      length: 31.4159,
      radius: { radius: 5, diameter: 10, center: [1, 2, 3] },
      count: 1,
    });
    expect(one.line).toBeNull();
    expect(one.rows).toEqual([
      ["Length", "31.416 mm"],
      ["Radius", "5.000 mm"],
      ["Diameter", "10.000 mm"],
      ["Centre", "1.000, 2.000, 3.000"],
    ]);
    expect(one.markers).toEqual([{ point: [1, 2, 3], kind: "centroid", label: "R 5.000" }]);
    expect(measureResult({ measure: "properties", area: Number.NaN, count: 3 }).rows).toEqual([
      ["Area", "-"],
      ["Matches", "3"],
    ]);
  });
});

const params = (p: Partial<CheckParams> = {}): CheckParams => ({
  minWall: null,
  maxWall: null,
  direction: "+Z",
  maxAngle: null,
  minDraft: null,
  minClearance: null,
  touching: false,
  ...p,
});

describe("check requests", () => {
  it.each<[string, Parameters<typeof checkRequest>, Record<string, unknown>]>([
    ["wall, rule limits", ["wall", params(), []], { map: true }],
    [
      "wall, own limits",
      ["wall", params({ minWall: 1, maxWall: 4 }), []],
      { map: true, min_wall: 1, max_wall: 4 },
    ],
    ["overhang, untouched angle", ["overhang", params(), []], { map: true, direction: "+Z" }],
    [
      "overhang, moved",
      ["overhang", params({ maxAngle: 60 }), []],
      { map: true, direction: "+Z", max_angle: 60 },
    ],
    ["undercut, rule pull", ["undercut", params({ direction: "Rule" }), []], { map: true }],
    [
      "undercut, own pull",
      ["undercut", params({ direction: "-Y", minDraft: 2 }), []],
      { map: true, direction: "-Y", min_draft: 2 },
    ],
    ["clearance, touching", ["clearance", params({ touching: true }), []], { map: true, touching: "report" }],
    [
      "picked bodies",
      ["wall", params(), [{ name: "b1", kind: "body" }]],
      { map: true, bodies: [{ name: "b1", kind: "body" }] },
    ],
  ])("%s", (_, args, expected) => {
    expect(checkRequest(...args)).toEqual(expected);
  });
});

describe("materials of the mass panel", () => {
  it("reads choices from a list or a record, and a body's own before the feature's before the default", () => {
    expect(materialChoices({ materials: [{ id: "al", name: "Aluminium" }, "steel", 3] })).toEqual([
      ["al", "Aluminium"],
      ["steel", "steel"],
    ]);
    expect(materialChoices({ materials: { pa: { name: "PA12" } } })).toEqual([["pa", "PA12"]]);
    const inputs = { material: "steel", body_materials: { Body2: "al" } };
    expect(bodyMaterial(inputs, "Body2", "def")).toBe("al");
    expect(bodyMaterial(inputs, "Body1", "def")).toBe("steel");
    expect(bodyMaterial({}, "Body1", "def")).toBe("def");
  });
});

describe("tool picks", () => {
  const at = (x: number): ToolPick => ({ point: [x, 0, 0], label: "P" + x });
  it("keeps the newest picks up to the limit and takes a pick only once", () => {
    expect(withPick([at(1), at(2)], at(3), 2)).toEqual([at(2), at(3)]);
    expect(withPick([at(1)], at(1), 2)).toEqual([at(1)]);
  });
});

describe("mesh tool toasts", () => {
  it.each([
    ["repair", { analysis: { triangles: 1200, watertight: true } }, "Repair: 1200, watertight"],
    ["reduce", { analysis: { triangles: 5000, watertight: false } }, "Reduce: 5000"],
  ] as const)("%s", (action, answer, text) => {
    expect(actionText(action, answer)).toBe(text);
  });
});

describe("comb teeth", () => {
  it("draws every tooth in front of the camera as one path", () => {
    const project = (p: Vec3) => ({ x: p[0] * 10, y: p[1] * 10, behind: p[2] < 0 });
    const path = teethPath(
      [
        [0, 0, 0],
        [1, 0, -1],
        [2, 0, 0],
      ],
      [
        [0, 1, 0],
        [1, 1, 0],
        [2, 2, 0],
      ],
      project,
    );
    expect(path).toBe("M0,0L0,10M20,0L20,20");
  });
});
