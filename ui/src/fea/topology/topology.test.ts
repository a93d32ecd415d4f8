// The topology setup's rules: defaults, constraint kinds, body roles, load
// cases, manufacturing and obstacles; the checks on the dialog keys and the summary.
import { describe, expect, it } from "vitest";
import { TOPOLOGY_CHECK_TEXTS as C, topologyErrors, type TopologyFacts } from "./checks";
import {
  addedConstraint,
  bodyRole,
  constraintsOf,
  directionName,
  nextCase,
  newObstacle,
  obstacleBodies,
  obstacleRadius,
  withBodyRole,
  withConstraintKind,
  withDraw,
  withoutCase,
  withOverhang,
  withPlaneAdded,
} from "./record";
import { topologySummary } from "./summary";

type Rec = Record<string, unknown>;

const LOADS: Rec[] = [
  { id: "f1", kind: "force" },
  { id: "s1", kind: "fixed" },
  { id: "r1", kind: "remote_force" },
  { id: "f2", kind: "force", suppressed: true },
];
const FACTS: TopologyFacts = { loads: LOADS, bodies: [] };

describe("topology record", () => {
  it("reads a study without stored constraints as one volume fraction of 0.3", () => {
    expect(constraintsOf({})).toEqual([{ kind: "volume_fraction", value: 0.3 }]);
    expect(constraintsOf({ constraints: [] })).toEqual([]);
  });

  it("starts constraints from their kind and keeps a load case only where the new kind takes one", () => {
    expect(addedConstraint([])).toEqual({ kind: "stress", value: 200 });
    expect(addedConstraint([{ kind: "stress", value: 200 }])).toEqual({
      kind: "displacement",
      value: 0.5,
      targets: [],
      direction: [0, 0, -1],
    });
    const stress = { kind: "stress", value: 150, load_case: "lc-1" };
    expect(withConstraintKind(stress, "compliance")).toEqual({
      kind: "compliance",
      value: 1000,
      load_case: "lc-1",
    });
    expect(withConstraintKind(stress, "frequency")).toEqual({ kind: "frequency", value: 100 });
  });

  it.each([
    ["preserving one of three", {}, "b", "preserve", { preserve_bodies: ["b"], design_bodies: [] }],
    ["keeping one as is", {}, "c", "keep", { preserve_bodies: [], design_bodies: ["a", "b"] }],
    [
      "designing the kept one again",
      { design_bodies: ["a", "b"], preserve_bodies: [] },
      "c",
      "design",
      { preserve_bodies: [], design_bodies: [] },
    ],
    [
      "preserving a design body beside one kept",
      { design_bodies: ["a", "b"], preserve_bodies: [] },
      "a",
      "preserve",
      { preserve_bodies: ["a"], design_bodies: ["b"] },
    ],
  ] as const)("rewrites both body lists: %s", (_, topology, body, role, lists) => {
    const next = withBodyRole(topology, ["a", "b", "c"], body, role);
    expect(next).toMatchObject(lists);
    expect(bodyRole(next, body)).toBe(role);
  });

  it("splits into cases: every unsuppressed load first, then the supports only, with the first free name", () => {
    const first = nextCase([], LOADS, "lc-1");
    expect(first).toEqual({ id: "lc-1", name: "Load case 1", loads: ["f1", "s1", "r1"], weight: 1 });
    const second = nextCase([first, { id: "lc-x", name: "Load case 2" }], LOADS, "lc-2");
    expect(second).toEqual({ id: "lc-2", name: "Load case 3", loads: ["s1"], weight: 1 });
  });

  it("removing the only case a stress constraint names puts the constraint on every case", () => {
    const topology = {
      load_cases: [{ id: "lc-1", name: "Up", loads: ["f1"] }],
      constraints: [
        { kind: "volume_fraction", value: 0.3 },
        { kind: "stress", value: 200, load_case: "lc-1" },
      ],
    };
    const next = withoutCase(topology, 0);
    expect(next.load_cases).toEqual([]);
    expect((next.constraints as Rec[])[1]).toEqual({ kind: "stress", value: 200, load_case: null });
    expect(topologySummary(next)).toBe(
      "Stiffest design, volume fraction ≤ 30 %, stress ≤ 200 MPa; at most 200 iterations.",
    );
  });

  it("switching the overhang limit on switches the draw direction off, and the other way round", () => {
    const drawn = withDraw({ min_member_size: 4 }, true);
    expect(drawn).toEqual({
      min_member_size: 4,
      draw: { direction: [0, 0, 1], two_sided: false },
      overhang: null,
    });
    const printed = withOverhang(drawn, true);
    expect(printed).toEqual({
      min_member_size: 4,
      draw: null,
      overhang: { build_direction: [0, 0, 1], angle: 45 },
    });
    expect(withDraw(printed, true).overhang).toBeNull();
  });

  it("adds symmetry planes up to three", () => {
    let m: Rec = {};
    for (let i = 0; i < 4; i++) m = withPlaneAdded(m);
    expect(m.symmetry).toEqual([0, 1, 2].map(() => ({ origin: [0, 0, 0], normal: [1, 0, 0] })));
  });

  it.each([
    [[0, 0, 1], "+Z"],
    [[0, 0, -3], "-Z"],
    [[2, 1e-10, 0], "+X"],
    [[1, 1e-6, 0], "custom"],
    [[0, 0, 0], "custom"],
    [null, "custom"],
  ])("names the direction %j %s", (vector, name) => {
    expect(directionName(vector)).toBe(name);
  });

  it("starts obstacles from their kind, falls back to radius 5 and offers bodies outside the study", () => {
    expect(newObstacle("box", null)).toEqual({ kind: "box", min: [-5, -5, -5], max: [5, 5, 5] });
    expect(newObstacle("body", "b2")).toEqual({ kind: "body", body: "b2" });
    expect([obstacleRadius(-1), obstacleRadius(0), obstacleRadius(2)]).toEqual([5, 5, 2]);
    const solids = [{ id: "a" }, { id: "b" }];
    expect(obstacleBodies(solids, ["a"])).toEqual([{ id: "b" }]);
    expect(obstacleBodies(solids, ["a", "b"])).toEqual(solids);
  });
});

describe("topology checks", () => {
  const withCases = (cases: Rec[], extra: Rec = {}) => ({ load_cases: cases, ...extra });
  it.each<[string, Rec, Partial<TopologyFacts>, Record<string, string>]>([
    ["the defaults", {}, {}, {}],
    [
      "a volume fraction of 1",
      { constraints: [{ kind: "volume_fraction", value: 1 }] },
      {},
      { "topology.constraints": "Volume fraction: between 0 and 1" },
    ],
    [
      "a stress of 0",
      { constraints: [{ kind: "stress", value: 0 }] },
      {},
      { "topology.constraints": "Stress: more than 0" },
    ],
    [
      "minimising mass with only a volume fraction",
      { objective: { kind: "mass" } },
      {},
      {
        "topology.constraints":
          "minimising the mass needs a stress, displacement, compliance or frequency constraint",
      },
    ],
    [
      "minimising volume under a frequency limit",
      { objective: { kind: "volume" }, constraints: [{ kind: "frequency", value: 100 }] },
      {},
      {},
    ],
    [
      "a displacement limit on nothing",
      { constraints: [{ kind: "displacement", value: 0.5, targets: [] }] },
      {},
      { "topology.constraints": C.displacementTarget },
    ],
    [
      "a displacement limit at a remote force",
      { constraints: [{ kind: "displacement", value: 0.5, load: "r1" }] },
      {},
      {},
    ],
    [
      "a displacement limit at a force that is gone",
      { constraints: [{ kind: "displacement", value: 0.5, load: "r9" }] },
      {},
      { "topology.constraints": C.goneRemoteForce },
    ],
    [
      "a case with supports only",
      withCases([{ id: "a", loads: ["s1"] }]),
      {},
      { "topology.load_cases": C.caseWithoutLoad },
    ],
    [
      "a case naming a load that is gone",
      withCases([{ id: "a", loads: ["f1", "x"] }]),
      {},
      { "topology.load_cases": C.goneLoad },
    ],
    [
      "a constraint naming a case that is gone",
      withCases([{ id: "a", loads: ["f1"] }], {
        constraints: [{ kind: "stress", value: 9, load_case: "b" }],
      }),
      {},
      { "topology.constraints": C.goneCase },
    ],
    [
      "every known body preserved",
      { preserve_bodies: ["a", "b"] },
      { bodies: ["a", "b"] },
      { "topology.design_bodies": C.noDesign },
    ],
    ["bodies not known yet", { preserve_bodies: ["a"] }, {}, {}],
    [
      "four symmetry planes",
      { manufacturing: { symmetry: [1, 2, 3, 4].map(() => ({ normal: [1, 0, 0] })) } },
      {},
      { "topology.manufacturing": C.symmetry },
    ],
  ])("%s", (_, topology, facts, expected) => {
    expect(Object.fromEntries(topologyErrors(topology, { ...FACTS, ...facts }))).toEqual(expected);
  });
});

describe("topology summary", () => {
  it.each<[string, Rec, string]>([
    ["topology not stored", {}, "Stiffest design, volume fraction ≤ 30 %; at most 200 iterations."],
    [
      "highest frequencies, no constraint, fewer iterations",
      { objective: { kind: "frequency", modes: 3 }, constraints: [], settings: { max_iterations: 80 } },
      "Highest 3 frequencies, no constraint; at most 80 iterations.",
    ],
    [
      "least mass held by a case's stress and a displacement",
      {
        objective: { kind: "mass" },
        load_cases: [
          { id: "a", name: "Lift", loads: ["f1"] },
          { id: "b", name: "", loads: ["f1"] },
        ],
        constraints: [
          { kind: "stress", value: 123.456, load_case: "b" },
          { kind: "frequency", value: 50 },
        ],
      },
      "Least mass, stress ≤ 123.5 MPa (Load case 2), frequency ≥ 50 Hz; 2 load cases; at most 200 iterations.",
    ],
    [
      "every manufacturing rule",
      {
        objective: { kind: "frequency", modes: 1 },
        load_cases: [{ id: "a", loads: ["f1"] }],
        manufacturing: {
          min_member_size: 2.5,
          symmetry: [{ normal: [1, 0, 0] }, { normal: [0, 1, 0] }],
          extrusion: [0, 0, 1],
          draw: { direction: [0, 0, 1], two_sided: true },
          overhang: { angle: 40 },
          no_enclosed_void: {},
        },
      },
      "Highest first frequency, volume fraction ≤ 30 %; 1 load case; members ≥ 2.5 mm, symmetric about 2 planes, extruded, two-sided draw, overhang ≤ 40°, no enclosed void; at most 200 iterations.",
    ],
  ])("%s", (_, topology, text) => {
    expect(topologySummary(topology)).toBe(text);
  });
});
