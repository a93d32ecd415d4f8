import { describe, expect, it } from "vitest";
import {
  amplitudeUse,
  boltSizeValid,
  wearCoefficient,
  withPairWear,
  boltValid,
  cavityDraft,
  cavityProblem,
  conditionValid,
  connectorValid,
  loadToSave,
  newBolt,
  newConnector,
  newWeld,
  pairValid,
  preloadStep,
  savedCavity,
  weldSizes,
  weldValid,
  withIntermittent,
  withPreloadMode,
  withSpotPlace,
  withWeldKind,
  withWeldSize,
} from "./editRules";
import { newCondition } from "./catalogue";
import { AXES_TEXTS, axesFromRows, placementOf, shownOrientation, storedOrientation } from "./materialAxes";
import { columnName, markerLetter } from "./markerNames";

const face = { feature_id: "f1", role: "face:1", kind: "face" };

describe("validity of the editing dialogs", () => {
  it.each([
    ["an aerodynamic load without a source study", { kind: "aerodynamic", source_study: null }, false],
    ["an aerodynamic load with one", { kind: "aerodynamic", source_study: "fs-1" }, true],
    ["a gravity load (bodies) without targets", newCondition("gravity"), true],
    ["a fixed support without targets", newCondition("fixed"), false],
    ["a fixed support with a face", { kind: "fixed", targets: [face] }, true],
    ["a displacement without components", { kind: "displacement", targets: [face] }, false],
    ["a displacement with z", { kind: "displacement", targets: [face], z: 0 }, true],
    ["a remote displacement with rx only", { kind: "remote_displacement", targets: [face], rx: 2 }, true],
    ["a remote displacement with nothing set", { kind: "remote_displacement", targets: [face] }, false],
    ["a bolt preload of torque 0", { kind: "bolt_preload", targets: [face], torque: 0 }, false],
    ["a nominal bolt preload", { kind: "bolt_preload", targets: [face] }, true],
    [
      "a pressure under volume control without a volume",
      { kind: "pressure", targets: [face], magnitude: 1, cavity: { volume: null } },
      true,
    ],
  ])("%s", (_, load, valid) => {
    expect(conditionValid(load)).toBe(valid);
  });

  it.each([
    [
      { on: true, volumeControl: true, volume: null, bulkModulus: null },
      "volume control needs the injected volume",
    ],
    [
      { on: true, volumeControl: false, volume: null, bulkModulus: -1 },
      "the bulk modulus must be positive (empty: incompressible)",
    ],
    [{ on: false, volumeControl: true, volume: null, bulkModulus: -1 }, null],
  ])("a cavity %j: %s", (draft, problem) => {
    expect(cavityProblem(draft)).toBe(problem);
  });

  it("saves a cavity only while it is on, with the volume under volume control", () => {
    expect(savedCavity({ on: false, volumeControl: true, volume: 5, bulkModulus: 3 })).toBeNull();
    expect(savedCavity({ on: true, volumeControl: true, volume: 5, bulkModulus: 3 })).toEqual({
      volume: 5,
      bulk_modulus: 3,
    });
    expect(savedCavity({ on: true, volumeControl: false, volume: 5, bulkModulus: null })).toEqual({});
    expect(cavityDraft({ cavity: { volume: 7 } })).toMatchObject({
      on: true,
      volumeControl: true,
      volume: 7,
    });
  });

  it.each([
    [
      "a gravity load drops its targets",
      { kind: "gravity", targets: [face], vector: [0, 0, -1] },
      true,
      { kind: "gravity", vector: [0, 0, -1] },
    ],
    [
      "a pressure with the cavity on",
      { kind: "pressure", targets: [face], magnitude: 1 },
      true,
      { kind: "pressure", targets: [face], magnitude: 1, cavity: { bulk_modulus: 2 } },
    ],
    [
      "a pressure with the cavity off",
      { kind: "pressure", targets: [face], cavity: { volume: 3 } },
      false,
      { kind: "pressure", targets: [face], cavity: null },
    ],
    [
      "a force keeps no cavity",
      { kind: "force", targets: [face], cavity: { volume: 3 } },
      true,
      { kind: "force", targets: [face] },
    ],
  ])("saves %s", (_, load, on, saved) => {
    expect(loadToSave(load, { on, volumeControl: false, volume: null, bulkModulus: 2 })).toEqual(saved);
  });

  it.each([
    ["a spring of zeros", { ...newConnector("spring"), a: { targets: [face] }, axial: 0 }, false],
    ["a new spring with an end", { ...newConnector("spring"), a: { targets: [face] } }, true],
    [
      "a spring whose end b has no targets",
      { ...newConnector("spring"), a: { targets: [face] }, b: { targets: [] } },
      false,
    ],
    ["a mass of 0", { ...newConnector("mass"), a: { targets: [face] }, mass: 0 }, false],
    ["a coupling without targets", newConnector("coupling"), false],
  ])("connector: %s", (_, connector, valid) => {
    expect(connectorValid(connector)).toBe(valid);
  });

  it.each([
    ["8", false],
    ["m8", false],
    ["M8", true],
    ["M10x1.25", true],
    ["M", false],
  ])("bolt size %s", (size, valid) => {
    expect(boltSizeValid(size)).toBe(valid);
    expect(boltValid({ ...newBolt(), head: [face], nut: [face], size })).toBe(valid);
  });

  it("needs both sides of a contact pair", () => {
    expect(pairValid({ a: [face], b: [] })).toBe(false);
    expect(pairValid({ a: [face], b: [face] })).toBe(true);
  });

  it.each([
    ["a fillet without edges", newWeld("fillet"), false],
    ["a fillet with edges", { ...newWeld("fillet"), edges: [face] }, true],
    ["a fillet without leg or throat", { kind: "fillet", edges: [face] }, false],
    ["a partial penetration weld without throat", { kind: "partial_penetration", edges: [face] }, false],
    ["a butt weld with edges", { ...newWeld("butt"), edges: [face] }, true],
    ["a new spot weld (at a point)", newWeld("spot"), true],
    ["a new rivet (neither point nor holes)", newWeld("rivet"), false],
    ["a rivet through two holes", { ...newWeld("rivet"), holes: [face, face] }, true],
    ["a spot weld at a point and through holes", { ...newWeld("spot"), holes: [face, face] }, false],
  ])("weld: %s", (_, weld, valid) => {
    expect(weldValid(weld)).toBe(valid);
  });
});

describe("the amplitude of a condition", () => {
  const transient = { analysis: "transient" };
  const heat = { analysis: "thermal", solver: { heat_transient: { duration: 10 } } };
  it.each([
    [{ kind: "force" }, transient, "load"],
    [{ kind: "gravity" }, transient, "load"],
    [{ kind: "remote_force" }, transient, "load"],
    [{ kind: "remote_force", coupling: "distributed" }, transient, "load"],
    [{ kind: "remote_force", coupling: "rigid" }, transient, null],
    [{ kind: "bolt_preload" }, transient, null],
    [{ kind: "initial_velocity" }, transient, null],
    [{ kind: "fixed" }, transient, null],
    [{ kind: "force" }, { analysis: "static" }, null],
    [{ kind: "heat_flux" }, heat, "heat"],
    [{ kind: "convection" }, heat, "heat"],
    [{ kind: "heat_flux" }, { analysis: "thermal", solver: {} }, null],
  ])("%j in %j: %s", (load, study, use) => {
    expect(amplitudeUse(load, study)).toBe(use);
  });
});

describe("a contact pair's own wear", () => {
  it.each([
    ["k", -1, null],
    ["k", 0, 0],
    ["K", -0.1, null],
    ["hardness", 0, null],
    ["q", 0, null],
    ["q", 1.5, 1.5],
  ])("%s typed as %s keeps %s", (key, typed, kept) => {
    expect(wearCoefficient(key, typed)).toBe(kept);
  });

  it("keeps only what is the pair's own, and nothing of its own is the study's", () => {
    const one = withPairWear({ kind: "frictional" }, "b", "k", 0.01);
    expect(one.wear).toEqual({ b: { k: 0.01 } });
    expect(withPairWear(one, "b", "k", null).wear).toBeNull();
    const off = withPairWear(one, null, "enabled", false);
    expect(off.wear).toEqual({ b: { k: 0.01 }, enabled: false });
    expect(withPairWear(off, null, "enabled", null).wear).toEqual({ b: { k: 0.01 } });
  });
});

describe("carrying a change over the record", () => {
  it("a leg of 4 clears the throat, and shows the throat derived from it", () => {
    const weld = withWeldSize({ ...newWeld("fillet"), throat: 3 }, "leg", 4);
    expect(weld).toMatchObject({ leg: 4, throat: null });
    expect(weldSizes(weld).throat).toBeCloseTo(4 / Math.SQRT2, 12);
  });

  it("a new kind keeps the name and what both kinds share", () => {
    const seam = { ...newWeld("fillet"), name: "W1", edges: [face], sides: "double", rest: "none" };
    expect(withWeldKind(seam, "butt")).toEqual({
      kind: "butt",
      name: "W1",
      edges: [face],
      sides: "double",
      rest: "none",
    });
    expect(withWeldKind({ ...newWeld("spot"), name: "S", point: [1, 2, 3] }, "rivet")).toEqual({
      kind: "rivet",
      name: "S",
      diameter: 4,
      point: [1, 2, 3],
      holes: [],
    });
    expect(withWeldKind(newWeld("fillet"), "spot").point).toEqual([0, 0, 0]);
  });

  it("rounds the intermittent count and falls back to 1 for an emptied length", () => {
    const weld = withIntermittent(withIntermittent(newWeld("fillet"), "count", 0.4), "length", null);
    expect(weld.intermittent).toEqual({ count: 1, length: 1, gap: 20 });
  });

  it("switches a spot weld between a point and holes", () => {
    expect(withSpotPlace({ ...newWeld("spot"), holes: [face] }, "point")).toMatchObject({
      point: [0, 0, 0],
      holes: [],
    });
    expect(withSpotPlace(newWeld("spot"), "holes").point).toBeNull();
  });

  it.each([
    ["force", {}, { magnitude: 10_000 }],
    ["force", { magnitude: 5000 }, { magnitude: 5000 }],
    ["torque", { magnitude: 5000 }, { torque: 20, magnitude: null }],
    ["shortening", {}, { adjustment: 0.02 }],
  ] as const)("preload mode %s from %j", (mode, from, expected) => {
    expect(withPreloadMode({ kind: "bolt_preload", ...from }, mode)).toMatchObject(expected);
  });

  it.each([
    [2.6, 3],
    [0, 1],
    [500, 100],
    [null, 1],
  ])("tightening step %s is %i", (value, step) => {
    expect(preloadStep(value)).toBe(step);
  });
});

describe("material axes", () => {
  it.each([
    [
      "+X and (1, 1, 0)",
      { axis: 1, direction: [1, 0, 0] },
      { axis: 2, direction: [1, 1, 0] },
      [
        [1, 0, 0],
        [0, 1, 0],
        [0, 0, 1],
      ],
    ],
    [
      "axis 3 +Z and axis 1 +X",
      { axis: 3, direction: [0, 0, 2] },
      { axis: 1, direction: [1, 0, 0] },
      [
        [1, 0, 0],
        [0, 1, 0],
        [0, 0, 1],
      ],
    ],
    [
      "axis 2 +Z and axis 3 +X",
      { axis: 2, direction: [0, 0, 1] },
      { axis: 3, direction: [1, 0, 0] },
      [
        [0, 1, 0],
        [0, 0, 1],
        [1, 0, 0],
      ],
    ],
  ] as const)("%s make a right-handed set", (_, first, second, expected) => {
    const set = axesFromRows(first, second);
    expect("problem" in set).toBe(false);
    const axes = set as { axis1: number[]; axis2: number[]; axis3: number[] };
    [axes.axis1, axes.axis2, axes.axis3].forEach((axis, i) =>
      axis.forEach((c, j) => expect(c).toBeCloseTo(expected[i][j], 12)),
    );
  });

  it.each([
    [
      "parallel directions",
      { axis: 1, direction: [1, 0, 0] },
      { axis: 2, direction: [-2, 0, 0] },
      AXES_TEXTS.parallel,
    ],
    [
      "the same axis twice",
      { axis: 1, direction: [1, 0, 0] },
      { axis: 1, direction: [0, 1, 0] },
      AXES_TEXTS.sameAxis,
    ],
    [
      "no direction",
      { axis: 1, direction: [1e-13, 0, 0] },
      { axis: 2, direction: [0, 1, 0] },
      AXES_TEXTS.noDirection,
    ],
  ] as const)("%s give no set", (_, first, second, problem) => {
    expect(axesFromRows(first, second)).toEqual({ problem });
  });

  it("stores model axes in the body's own coordinates and shows them back", () => {
    // The body turned 90° about Z and moved.
    const placement = placementOf([0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1]);
    const model = axesFromRows({ axis: 1, direction: [0, 1, 0] }, { axis: 2, direction: [-1, 0, 0] });
    const orientation = storedOrientation(model as never, placement);
    expect(orientation).toEqual({ axis1: [1, 0, 0], axis2: [0, 1, 0] });
    const shown = shownOrientation(orientation, placement)!;
    expect(shown.axis1.map((c) => Math.round(c))).toEqual([0, 1, 0]);
    expect(shown.axis3.map((c) => Math.round(c))).toEqual([0, 0, 1]);
  });
});

describe("marker letters", () => {
  it.each([
    [1, "A"],
    [26, "Z"],
    [27, "AA"],
    [52, "AZ"],
    [703, "AAA"],
  ])("marker %i is %s", (n, letter) => {
    expect(columnName(n)).toBe(letter);
    expect(markerLetter(n - 1)).toBe(letter);
  });
});
