// The print workspace's rules: stored transforms, the build space, placement,
// the build checks, the gizmo's steps, and the settings' values and profiles.
import { describe, expect, it } from "vitest";
import { buildSpace, parseZones } from "./buildSpace";
import {
  anglesOf,
  copyNames,
  copyShifts,
  laidFlat,
  mirrored,
  moveLabel,
  moveStep,
  overhangDirection,
  rotateLabel,
  rotateStep,
  rowMatrices,
} from "./partActions";
import { boxOf, buildChecks, placeParts, type Box, type PlacedPart, type PrintBody } from "./plateModel";
import {
  checkValue,
  defaultProfiles,
  displayValue,
  emptyFormText,
  inheritsText,
  jobBase,
  profileChain,
  profileTree,
  shownGroups,
  settingsUpdate,
  type Profile,
  type SettingDef,
} from "./settingsRules";
import {
  axisRotation,
  decodeTransform,
  encodeTransform,
  identity,
  keepPoint,
  multiply,
  withLinear,
  type Matrix,
} from "./transforms";

const rz90 = withLinear(axisRotation([0, 0, 1], Math.PI / 2), [10, 20, 0]);
const mirrorX: Matrix = [-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];

/** A box body from corner to corner: its eight vertices. */
function boxBody(id: string, min: number[], max: number[]): PrintBody {
  const positions: number[] = [];
  for (const x of [min[0], max[0]])
    for (const y of [min[1], max[1]]) for (const z of [min[2], max[2]]) positions.push(x, y, z);
  return { meta: { id }, positions };
}

const placed = (id: string, box: Box | null, radius?: number): PlacedPart => ({
  part: { id },
  id,
  label: id,
  matrix: identity(),
  bodies: [],
  box,
  ...(radius !== undefined ? { radius } : {}),
});
const box = (min: number[], max: number[]): Box => ({ min: min as Box["min"], max: max as Box["max"] });

describe("stored transforms", () => {
  it.each([
    ["identity", identity(), { kind: "quat", rotation: [1, 0, 0, 0], translation: [0, 0, 0] }],
    [
      "Rz(90°) with a translation",
      rz90,
      { kind: "quat", rotation: [0.707106781187, 0, 0, 0.707106781187], translation: [10, 20, 0] },
    ],
  ])("%s is a quaternion", (_, m, stored) => {
    expect(encodeTransform(m)).toEqual(stored);
    expect(decodeTransform(stored).map((v) => Math.round(v * 1e9) / 1e9 + 0)).toEqual(
      m.map((v) => Math.round(v * 1e9) / 1e9 + 0),
    );
  });

  it.each([
    ["a mirror", mirrorX, "matrix"],
    ["a mirror mirrored again", multiply(mirrorX, mirrorX), "quat"],
    ["a uniform scale of 2", [2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1], "matrix"],
  ])("%s is stored as a %s", (_, m, kind) => {
    expect(encodeTransform(m).kind).toBe(kind);
    expect(decodeTransform(encodeTransform(m))).toEqual(m.map((v) => v + 0));
  });

  it("reads an absent transform as identity and normalises a quaternion", () => {
    expect(decodeTransform(undefined)).toEqual(identity());
    expect(decodeTransform({ kind: "quat", rotation: [2, 0, 0, 0] })).toEqual(identity());
  });

  it("shows the angles of Ry(90°) by the gimbal branch", () => {
    expect(anglesOf(withLinear(axisRotation([0, 1, 0], Math.PI / 2), [0, 0, 0]))).toEqual([0, 90, 0]);
  });

  it("keeps a world point when the linear part changes", () => {
    const next = keepPoint(identity(), axisRotation([0, 0, 1], Math.PI / 2), [5, 5, 5]);
    expect([next[3], next[7], next[11]].map((v) => Math.round(v * 1e9) / 1e9 + 0)).toEqual([10, 0, 0]);
  });
});

describe("the build space", () => {
  it.each([
    [{}, [0, 0, 220, 220], [110, 110]],
    [{ build_volume: [220, 220, 250], origin_center: true }, [-110, -110, 110, 110], [0, 0]],
  ])("%o has the bed %o", (values, bed, centre) => {
    const space = buildSpace(values);
    expect(space.bed).toEqual(bed);
    expect(space.centre).toEqual(centre);
    expect(space.size).toEqual([220, 220, 250]);
  });

  it.each([
    ["50,50,10,10", { zones: [[10, 10, 50, 50]] }],
    ["5,5,5,20", { error: '"5,5,5,20" has no area' }],
    ["1,2,3", { error: '"1,2,3" is not four numbers x0,y0,x1,y1' }],
    [" ; 0,0,1,1;", { zones: [[0, 0, 1, 1]] }],
  ])("keep-out zones %j", (text, parsed) => {
    expect(parseZones(text)).toEqual(parsed);
  });
});

describe("the build checks", () => {
  const space = buildSpace({});
  it.each([
    [220.0009, []],
    [220.002, ["A is outside the build volume"]],
  ])("a box reaching x %f", (x, messages) => {
    expect(buildChecks([placed("A", box([100, 0, 0], [x, 10, 10]))], space).map((p) => p.message)).toEqual(
      messages,
    );
  });

  it("finds a part out of the second extruder's reach", () => {
    const twin = buildSpace({ extruder_count: 2, extruder_offsets: [0, 0, 30, 0] });
    expect(twin.reach).toEqual([30, 0, 220, 220]);
    expect(buildChecks([placed("A", box([10, 10, 0], [50, 50, 10]))], twin)).toEqual([
      {
        code: "unreachable",
        part: "A",
        message: "A is outside the area every extruder reaches (extruder offsets)",
      },
    ]);
  });

  it("names the first keep-out zone a part covers", () => {
    const zoned = buildSpace({ exclusion_zones: "50,50,10,10" });
    expect(buildChecks([placed("A", box([0, 0, 0], [20, 20, 5]))], zoned).map((p) => p.message)).toEqual([
      "A covers an exclusion zone (10, 10, 50, 50)",
    ]);
  });

  it.each([
    ["0.0005 on one axis", box([9.9995, 0, 0], [20, 10, 10]), []],
    ["1 mm on all", box([9, 9, 9], [20, 20, 20]), ["A and B overlap"]],
  ])("an overlap of %s", (_, second, messages) => {
    const checks = buildChecks([placed("A", box([0, 0, 0], [10, 10, 10])), placed("B", second)], space);
    expect(checks.map((p) => p.message)).toEqual(messages);
  });

  it("reports a part without a body and a part beyond a round bed", () => {
    const round = buildSpace({ build_shape: "cylinder", build_volume: [100, 100, 100] });
    const checks = buildChecks([placed("A", null), placed("B", box([45, 45, 0], [55, 55, 1]), 51)], round);
    expect(checks.map((p) => p.code)).toEqual(["missing", "outside_build_volume"]);
  });

  it("places bodies under their part's matrix", () => {
    const bodies = [boxBody("b1", [0, 0, 0], [10, 10, 10])];
    const plate = { id: "p", parts: [{ id: "x", body: "b1", transform: encodeTransform(rz90) }] };
    const [part] = placeParts(plate, bodies, space, null);
    const rounded = (b: Box | null) =>
      b &&
      box(
        b.min.map((v) => Math.round(v * 1e9) / 1e9 + 0),
        b.max.map((v) => Math.round(v * 1e9) / 1e9 + 0),
      );
    expect(rounded(part.box)).toEqual(box([0, 20, 0], [10, 30, 10]));
    expect(boxOf(bodies, identity())).toEqual(box([0, 0, 0], [10, 10, 10]));
  });
});

describe("placing parts", () => {
  it("stands new parts in a row, 5 mm apart, centred on the plate", () => {
    const boxes = [box([0, 0, 3], [40, 10, 5]), box([100, 100, -2], [120, 110, 0])];
    const bodies = boxes.map((b, i) => boxBody("b" + i, b.min, b.max));
    const placedBoxes = rowMatrices(boxes, [110, 110]).map((m, i) => boxOf([bodies[i]], m)!);
    expect(placedBoxes.map((b) => [(b.min[0] + b.max[0]) / 2, (b.min[1] + b.max[1]) / 2, b.min[2]])).toEqual([
      [97.5, 110, 0],
      [132.5, 110, 0],
    ]);
  });

  it("names and shifts copies", () => {
    expect(copyNames("Bracket (2)", ["Bracket", "Bracket (2)"], 1)).toEqual(["Bracket (3)"]);
    expect(copyNames("Bracket (3)", ["Bracket (2)", "Bracket (3)"], 2)).toEqual([
      "Bracket (4)",
      "Bracket (5)",
    ]);
    expect(copyShifts(box([0, 0, 0], [40, 1, 1]), 5, 2)).toEqual([45, 90]);
    expect(copyShifts(null, 5, 1)).toEqual([15]);
  });

  it("mirrors into a matrix and back into a quaternion, standing on the plate", () => {
    const body = boxBody("b", [0, 0, 0], [10, 10, 10]);
    const boxAt = (m: readonly number[]) => boxOf([body], m);
    const once = mirrored(identity(), 0, boxAt);
    expect(encodeTransform(once).kind).toBe("matrix");
    expect(encodeTransform(mirrored(once, 0, boxAt)).kind).toBe("quat");
    expect(boxAt(once)).toEqual(box([0, 0, 0], [10, 10, 10]));
  });

  it("lays a face with normal +Z flat by half a turn, then onto the plate", () => {
    const body = boxBody("b", [0, 0, 5], [10, 10, 15]);
    const flat = laidFlat(identity(), [0, 0, 1], (m) => boxOf([body], m));
    expect([flat[8], flat[9], flat[10]].map((v) => Math.round(v * 1e9) / 1e9 + 0)).toEqual([0, 0, -1]);
    expect(boxOf([body], flat)!.min[2]).toBeCloseTo(0, 9);
  });

  it.each([
    ["Rx(90°)", withLinear(axisRotation([1, 0, 0], Math.PI / 2), [0, 0, 0]), [0, 1, 0]],
    ["Ry(90°)", withLinear(axisRotation([0, 1, 0], Math.PI / 2), [0, 0, 0]), [-1, 0, 0]],
    [
      "Ry(90°), mirrored",
      multiply(withLinear(axisRotation([0, 1, 0], Math.PI / 2), [0, 0, 0]), mirrorX),
      [1, 0, 0],
    ],
  ])("builds along the part's own axes under %s", (_, m, direction) => {
    expect(overhangDirection(m).map((v) => Math.round(v * 1e9) / 1e9 + 0)).toEqual(direction);
  });

  it.each([
    [37, false, "12 mm"],
    [37, true, "11.6 mm"],
  ])("a move of %d px at 3.2 px/mm (fine %s) reads %s", (px, fine, label) => {
    expect(moveLabel(moveStep(px, 3.2, fine), fine)).toBe(label);
  });

  it.each([
    [52, false, false, "45°"],
    [52, false, true, "52°"],
    [200, false, false, "-165°"],
    [52, true, false, "-45°"],
  ])("a turn of %d° (towards the camera %s, fine %s) reads %s", (deg, facing, fine, label) => {
    expect(rotateLabel(rotateStep(deg, facing, fine))).toBe(label);
  });
});

const def = (d: Partial<SettingDef>): SettingDef => ({
  key: "k",
  label: "Value",
  type: "float",
  kind: "process",
  ...d,
});

describe("settings values", () => {
  const nozzle = def({ label: "Nozzle temperature", min: 150, max: 300, unit: "°C" });
  it.each([
    [nozzle, "140", { error: "Nozzle temperature: at least 150 °C" }],
    [nozzle, "310", { error: "Nozzle temperature: at most 300 °C" }],
    [nozzle, "abc", { error: "Nozzle temperature: a number" }],
    [nozzle, " ", { error: "Nozzle temperature: a number" }],
    [nozzle, "210", { value: 210 }],
    [def({ type: "int" }), "2.5", { error: "Value: a whole number" }],
    [def({ type: "vec3" }), "1, 2", { error: "Value: three numbers (x, y, z)" }],
    [def({ type: "vec3" }), "1;2 3", { value: [1, 2, 3] }],
    [def({ type: "float_list" }), "1, x", { error: "Value: a list of numbers" }],
    [def({ type: "enum", options: ["a", "b"] }), "c", { error: "Value: one of a, b" }],
    [def({ type: "bool" }), "yes", { error: "Value: on or off" }],
    [
      def({ type: "string", key: "exclusion_zones" }),
      "1,2,3",
      { error: 'Value: "1,2,3" is not four numbers x0,y0,x1,y1' },
    ],
  ])("%o takes %j as %j", (d, input, checked) => {
    expect(checkValue(d, input)).toEqual(checked);
  });

  it.each([
    [[0.123456, 2], "mm", "0.1235, 2 mm"],
    [true, undefined, "on"],
    ["a\nb\nc", undefined, "3 lines"],
    ["", undefined, "(empty)"],
    [undefined, undefined, "-"],
    [1.5, "mm", "1.5 mm"],
  ])("%j reads %s", (value, unit, text) => {
    expect(displayValue(value, unit)).toBe(text);
  });

  it("layers the job over the process over the material and names each source", () => {
    const base = jobBase(
      { name: "PLA", values: { a: 1, b: 2 } },
      { name: "Fine", values: { b: 3, c: 4 } },
      { c: 5 },
    );
    expect(base.values).toEqual({ a: 1, b: 3, c: 5 });
    expect(["a", "b", "c", "d"].map(base.source)).toEqual(["PLA", "Fine", "the job", "the defaults"]);
  });

  it("shows what the level allows, what is set, and what a search finds at any level", () => {
    const defs = [
      def({ key: "temperature", label: "Temperature", level: "expert", group: "Heat" }),
      def({ key: "speed", label: "Speed", level: "simple" }),
      def({ key: "gap", label: "Gap", level: "expert", families: ["resin"] }),
      def({ key: "bed", label: "Bed", kind: "machine", level: "simple" }),
    ];
    const form = { kinds: ["process" as const], family: "fff", level: "simple" as const, own: {} };
    expect(shownGroups(defs, { ...form, search: "" })).toEqual([{ group: "Other", defs: [defs[1]] }]);
    expect(shownGroups(defs, { ...form, search: "", own: { temperature: 1 } }).map((g) => g.group)).toEqual([
      "Heat",
      "Other",
    ]);
    expect(shownGroups(defs, { ...form, search: "temp" })).toEqual([{ group: "Heat", defs: [defs[0]] }]);
    expect(shownGroups(defs, { ...form, search: "nothing" })).toEqual([]);
    expect(emptyFormText("nothing")).toBe("No setting matches the search.");
    expect(emptyFormText("")).toBe("No settings at this level.");
  });

  it("sends a cleared key as null", () => {
    expect(settingsUpdate({ k: 1, j: 2 }, { j: 3 })).toEqual({ j: 3, k: null });
  });
});

const profile = (id: string, inherits: string | null, extra: Partial<Profile> = {}): Profile => ({
  id,
  kind: "process",
  name: id,
  inherits,
  ...extra,
});

describe("profiles", () => {
  it("follows the chain and draws it as a tree", () => {
    const list = [profile("P1", null), profile("P2", "P1"), profile("P3", "P2")];
    expect(inheritsText(profileChain("P3", list))).toBe("inherits P2 ← P1");
    expect(profileTree(list).map((r) => r.label)).toEqual(["P1", "  ↳ P2", "    ↳ P3"]);
  });

  it("makes a profile whose parent is gone a root whose chain is itself", () => {
    const list = [profile("P2", "gone", { locked: true })];
    expect(profileChain("P2", list).map((p) => p.id)).toEqual(["P2"]);
    expect(profileTree(list).map((r) => r.label)).toEqual(["P2 (locked)"]);
  });

  it("makes both members of a cycle roots", () => {
    const list = [profile("A", "B"), profile("B", "A"), profile("C", "A")];
    expect(profileTree(list).map((r) => [r.label, r.depth])).toEqual([
      ["A", 0],
      ["  ↳ C", 1],
      ["B", 0],
    ]);
    expect(profileChain("A", list).map((p) => p.id)).toEqual(["A", "B"]);
  });

  it("starts a job with the built-in profile without a parent, else the first of its kind", () => {
    const list = [
      profile("user", null, { kind: "machine" }),
      profile("child", "base", { kind: "machine", builtin: true }),
      profile("base", null, { kind: "machine", builtin: true }),
      profile("pla", "x", { kind: "material" }),
    ];
    expect(defaultProfiles(list)).toEqual({ machine: "base", material: "pla", process: null });
  });
});

describe("kept boxes", () => {
  /** The box and radius straight from the vertices, for comparison with the kept ones. */
  function reference(body: PrintBody, m: number[], centre: number[]) {
    const min = [Infinity, Infinity, Infinity];
    const max = [-Infinity, -Infinity, -Infinity];
    let radius = 0;
    for (let n = 0; n < body.positions.length; n += 3) {
      const p = [0, 1, 2].map(
        (r) =>
          m[r * 4] * body.positions[n] +
          m[r * 4 + 1] * body.positions[n + 1] +
          m[r * 4 + 2] * body.positions[n + 2] +
          m[r * 4 + 3],
      );
      for (let i = 0; i < 3; i++) {
        min[i] = Math.min(min[i], p[i]);
        max[i] = Math.max(max[i], p[i]);
      }
      radius = Math.max(radius, Math.hypot(p[0] - centre[0], p[1] - centre[1]));
    }
    return { box: { min, max }, radius };
  }

  it("answer what the vertices give, over many matrices revisited past the kept 32", () => {
    let seed = 7;
    const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647) * 2 - 1;
    const bodies = Array.from({ length: 3 }, (_, b) => ({
      meta: { id: "b" + b },
      positions: Array.from({ length: 60 }, () => random() * 50),
    }));
    const matrices = Array.from({ length: 40 }, (_, k) =>
      withLinear(axisRotation([random(), random(), random() + 2], random() * Math.PI), [
        k,
        random() * 10,
        random(),
      ]),
    );
    const space = buildSpace({ build_shape: "cylinder" });
    for (let pass = 0; pass < 3; pass++)
      for (const m of matrices)
        for (const body of bodies) {
          const plate = {
            id: "p",
            parts: [{ id: "x", body: body.meta.id, transform: { kind: "matrix", matrix: m } }],
          };
          const [part] = placeParts(plate, [body], space, null);
          const expected = reference(body, m, space.centre);
          for (let i = 0; i < 3; i++) {
            expect(part.box!.min[i]).toBeCloseTo(expected.box.min[i], 9);
            expect(part.box!.max[i]).toBeCloseTo(expected.box.max[i], 9);
          }
          expect(part.radius).toBeCloseTo(expected.radius, 9);
        }
  });
});
