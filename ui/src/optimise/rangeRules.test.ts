import { describe, expect, it } from "vitest";
import type { BodyMeta } from "../mesh/qovr";
import { initialDraft, studyChoices, type Draft } from "./optimiseRules";
import {
  failureSegment,
  Generations,
  mapProblem,
  nextKeepOut,
  probeSummary,
  RANGE_TEXTS,
  regionBodies,
  scrubExpression,
  scrubStep,
  SHAPE_ERRORS,
  shapeRegion,
  snapScrub,
  validateShape,
} from "./rangeRules";

const problem = {
  choices: [],
  studies: studyChoices({
    schema_version: 1,
    id: "d1",
    fea_studies: [{ id: "s1", name: "Load", analysis: "static" }],
  }),
  docId: "d1",
};

describe("scrubbing", () => {
  it.each([
    [0, 3.3, 0.02],
    [0, 50, 0.5],
    [0, 1, 0.01],
    [0, 700, 5],
  ])("steps %s..%s by %s", (lower, upper, step) => {
    expect(scrubStep(lower, upper)).toBe(step);
  });

  it("snaps from the lower bound, rounds whole numbers and writes the unit", () => {
    expect(snapScrub(1.234, 0, 0.02, false)).toBe(1.24);
    expect(snapScrub(2.6, 0, 1, true)).toBe(3);
    expect(scrubExpression(12.5, "mm")).toBe("12.5 mm");
    expect(scrubExpression(1 / 3, "")).toBe("0.3333333333");
  });
});

describe("the range check", () => {
  it("places a failure between the good values around it", () => {
    expect(failureSegment({ from: 5, to: 6, after: 4, before: 7 }, 0, 10)).toEqual({ left: 45, width: 20 });
    // Without good values around it the bounds stand in; never thinner than 0.4 %.
    expect(failureSegment({ from: 10, to: 10 }, 0, 10)).toEqual({ left: 0, width: 100 });
    expect(failureSegment({ from: 5, to: 5, after: 5, before: 5 }, 0, 10).width).toBe(0.4);
  });

  it("sums a probe up", () => {
    expect(probeSummary({ points: 12, ok: 10, failed: 2, topology_changes: 1 }, 3)).toBe(
      "12 recomputes · 10 ok · 2 failed · 1 change the topology · 3 study references checked",
    );
    expect(probeSummary({ points: 1, ok: 1 }, 0)).toBe("1 recompute · 1 ok · no FEA study references");
  });

  it("refuses a map of one variable against itself", () => {
    expect(mapProblem("t", "t")).toBe(RANGE_TEXTS.sameMapVariable);
    expect(mapProblem("t", "r")).toBe(null);
  });

  it("drops answers to requests made before an edit", () => {
    const generations = new Generations();
    const asked = generations.take();
    expect(generations.fresh(asked)).toBe(true);
    generations.next();
    expect(generations.fresh(asked)).toBe(false);
  });
});

describe("the free-shape region", () => {
  const shapeDraft = (metrics: string[]): Draft => ({
    ...initialDraft(),
    targets: metrics.map((metric) => ({
      metric,
      goal: metric === "compliance" ? ("min" as const) : ("at_most" as const),
      value: "10",
      density: "",
      ...(metric === "compliance" ? { study: "s1" } : {}),
    })),
  });

  it("takes its defaults from the edges touching it, 5 mm without any", () => {
    expect(shapeRegion("f1", [4, 2, 4], [])).toMatchObject({
      vertices: [2, 4],
      radius: "13",
      maxMove: "6.3",
    });
    expect(shapeRegion("f1", [1], [2, 4])).toMatchObject({ radius: "7.5", maxMove: "3.8" });
  });

  it.each<[string, string[], Partial<ReturnType<typeof shapeRegion>>, string | null]>([
    ["compliance and mass", ["mass", "compliance"], {}, null],
    ["compliance and Size X", ["compliance", "bbox_x"], {}, SHAPE_ERRORS.notShapeTarget("Size X")],
    ["mass alone", ["mass"], {}, SHAPE_ERRORS.noFea],
    ["a radius of 0", ["compliance"], { radius: "0" }, SHAPE_ERRORS.radius],
    ["no vertices", ["compliance"], { vertices: [] }, SHAPE_ERRORS.noVertices],
    ["a fold limit of 1", ["compliance"], { noFold: "1" }, SHAPE_ERRORS.noFold],
    ["a thinnest wall of 0", ["compliance"], { minWall: "0" }, SHAPE_ERRORS.minWall],
    ["a clearance below 0", ["compliance"], { keepOut: ["b1"], clearance: "-1" }, SHAPE_ERRORS.clearance],
    [
      "a clearance that is no number",
      ["compliance"],
      { keepOut: ["b1"], clearance: "x" },
      SHAPE_ERRORS.clearance,
    ],
    // Without keep-out bodies the clearance field is hidden and not sent.
    ["a clearance below 0 without keep-out", ["compliance"], { clearance: "-1" }, null],
  ])("%s", (_, metrics, change, error) => {
    const result = validateShape(shapeDraft(metrics), { ...shapeRegion("f1", [3], []), ...change }, problem);
    expect(result.ok ? null : result.error).toBe(error);
  });

  it("sends the keep-out bodies with their clearance and the design space", () => {
    const region = {
      ...shapeRegion("f1", [3], []),
      keepOut: ["b1", "b2"],
      clearance: "1.5",
      designSpace: "b3",
    };
    const result = validateShape(shapeDraft(["compliance"]), region, problem);
    expect(result.ok && result.params.shape).toMatchObject({
      keep_out: ["b1", "b2"],
      clearance: 1.5,
      design_space: "b3",
    });
    const plain = validateShape(shapeDraft(["compliance"]), shapeRegion("f1", [3], []), problem);
    expect(plain.ok && Object.keys(plain.params.shape as object)).not.toContain("clearance");
  });

  it("offers the model's bodies but the form's own and each keep-out body once", () => {
    const meta = (id: string, extra: Partial<BodyMeta> = {}): BodyMeta => ({
      id,
      name: id.toUpperCase(),
      feature_id: null,
      color: [0, 0, 0, 1],
      faces: [],
      edges: [],
      vertices: [],
      ...extra,
    });
    const bodies = regionBodies(
      [
        meta("f1", { feature_id: "f1" }),
        meta("b1"),
        meta("cage", { kind: "form_cage", feature_id: "f1" }),
        meta("s1", { kind: "sketch" }),
        meta("b2", { name: "" }),
      ],
      "f1",
    );
    expect(bodies).toEqual([
      { id: "b1", name: "B1" },
      { id: "b2", name: "b2" },
    ]);
    const region = { ...shapeRegion("f1", [3], []), keepOut: ["b1"] };
    expect(nextKeepOut(bodies, region)?.id).toBe("b2");
    expect(nextKeepOut(bodies, { ...region, keepOut: ["b1", "b2"] })).toBe(undefined);
  });

  it("sends the region with the free-shape method", () => {
    const result = validateShape(shapeDraft(["compliance"]), shapeRegion("f1", [3, 1], []), problem);
    expect(result.ok && result.params).toMatchObject({
      variables: [],
      shape: {
        feature_id: "f1",
        vertices: [1, 3],
        direction: "normal",
        radius: 13,
        max_move: 6.3,
        no_fold: 0.25,
      },
      method: "free-shape",
      driver: "mma",
    });
  });
});
