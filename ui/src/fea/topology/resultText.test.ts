import { describe, expect, it } from "vitest";
import {
  bodyLine,
  caseComparison,
  caseLines,
  cavityText,
  notConvergedText,
  RESULT_TEXTS,
  resultFacts,
  validationLines,
} from "./resultText";

const TAIL = RESULT_TEXTS.cavityTail;
const label = (kind: unknown) => ({ compliance: "Stiffness", mass: "Mass" })[String(kind)] ?? String(kind);

describe("topology result texts", () => {
  it.each([
    [{ count: 0 }, null],
    [
      { count: 1, volume: 12.5, cavities: [{ centroid: [1, 2, 3], volume: 12.5 }] },
      "The design has 1 enclosed cavity, 12.5 mm³ at (1, 2, 3) mm" + TAIL,
    ],
    [
      {
        count: 3,
        volume: 40,
        cavities: [
          { centroid: [0, 0, 0], volume: 5 },
          { centroid: [10, 20.5, 3], volume: 30 },
          { centroid: [1, 1, 1], volume: 5 },
        ],
      },
      "The design has 3 enclosed cavities, 40 mm³ (the largest 30 mm³ at (10, 20.5, 3) mm)" + TAIL,
    ],
  ])("cavities %j: %s", (cavities, text) => expect(cavityText(cavities)).toBe(text));

  it.each([
    [{ reason: "cancelled", result: "best_feasible" }, RESULT_TEXTS.cancelledBest],
    [{ reason: "cancelled", result: "last" }, RESULT_TEXTS.cancelledLast],
    [{ reason: "max_iterations", converged: false }, RESULT_TEXTS.notConverged],
    [{ reason: "converged", converged: true }, null],
  ])("a run that ended %j warns %s", (summary, text) => expect(notConvergedText(summary)).toBe(text));

  it.each([
    [
      {
        feature_id: "F7",
        kind: "mesh",
        surface: {
          triangles: 5120,
          volume: 31250,
          clean: { diameter: 2, islands: 3, voids: 1, pinholes: 0 },
        },
      },
      "Mesh body made (feature F7, 5120 triangles, 31250 mm³; cleaned below 2 mm: 3 islands removed, 1 enclosed void filled).",
    ],
    [
      {
        feature_id: "F8",
        kind: "brep",
        surface: { clean: { diameter: 1.5, islands: 0, voids: 0, pinholes: 2 } },
      },
      "B-rep body made (feature F8; cleaned below 1.5 mm: 2 pinholes filled).",
    ],
    [
      { feature_id: "F9", kind: "mesh", surface: { triangles: 10, clean: { diameter: 1, islands: 0 } } },
      "Mesh body made (feature F9, 10 triangles).",
    ],
  ])("the body line of %j", (answer, text) => expect(bodyLine(answer)).toBe(text));

  it("states the objective, constraints and the run", () => {
    const facts = resultFacts(
      {
        objective: { kind: "compliance", value: 812.345, unit: "N mm" },
        constraints: [
          {
            kind: "volume_fraction",
            label: "Volume fraction",
            value: 0.3,
            unit: "",
            limit: 0.3,
            satisfied: true,
          },
          { kind: "stress", label: "Stress", value: 212, unit: "MPa", limit: 200, satisfied: false },
        ],
        volume_fraction: 0.3,
        mass: 0.0421,
        iterations: 87,
        reason: "max_iterations",
        result: "best_feasible",
        result_iteration: 80,
        frequencies: [120.5, 340],
        timings: { total: 600 },
      },
      label,
    );
    expect(facts.map((f) => [f.label, f.value, f.warn ?? false])).toEqual([
      ["Objective (Stiffness)", "812.3 N mm", false],
      ["Volume fraction", "0.3 (limit 0.3): met", false],
      ["Stress", "212 MPa (limit 200): not met", true],
      ["Volume fraction", "30 % of the design space", false],
      ["Mass", "42.1 kg", false],
      ["Iterations", "87, the iterations ran out", false],
      ["Run time", "10 min", false],
      ["Result", "iteration 80, the best feasible", false],
      ["Frequencies", "120.5, 340 Hz", false],
    ]);
    expect(
      caseLines({
        load_cases: [{ name: "Lift", compliance: 400, max_von_mises: 150, max_displacement: 0.2 }],
      }),
    ).toEqual([{ name: "Lift", text: "compliance 400 N mm, 150 MPa, 0.2 mm" }]);
  });

  it("compares the validated body with the prediction", () => {
    const validation = {
      body: null,
      cases: [
        {
          name: "Lift",
          complete: false,
          predicted: { max_von_mises: 200, von_mises_away: 150, max_displacement: 0.5 },
          body: { max_von_mises: 260, von_mises_away: 165, max_displacement: 0.55 },
        },
      ],
      stress_limit: { limit: 200, value: 180, away: true, measure: 195 },
      mesh: { size: 0.5, optimisation_size: 2, order: 2 },
      frequencies: { predicted: [120], body: [118.2] },
      studies: [
        { id: "v1", name: "Check Lift", loads: 3, status: "ok" },
        { id: "v2", name: "Check modes", status: "failed" },
      ],
    };
    const table = caseComparison(validation.cases[0], 0);
    expect(table.incomplete).toBe(true);
    expect(table.rows.map((r) => [r.label, r.predicted, r.body])).toEqual([
      ["von Mises", "200 MPa", "260 MPa (× 1.3)"],
      ["away from BCs", "150 MPa", "165 MPa (× 1.1)"],
      ["Displacement", "0.5 mm", "0.55 mm (× 1.1)"],
    ]);
    expect(validationLines(validation)).toEqual([
      "Stress limit 200 MPa kept: the body's 180 MPa away from its loads and supports (the optimisation's measure 195 MPa)",
      "Mesh 4 × finer than the optimisation's (0.5 mm against 2 mm), quadratic elements",
      "Frequencies predicted 120 Hz, of the body 118.2 Hz",
      "Checked on the design's iso-surface, bonded to the exact preserved parts by Check Lift (3 loads and supports carried over), Check modes; the studies stay in the document.",
      "Not solved: Check modes (failed)",
    ]);
    expect(validationLines({ body: "F3", studies: [], stress_limit: { limit: 100, value: 120 } })).toEqual([
      "Stress limit 100 MPa exceeded: the body's 120 MPa",
      RESULT_TEXTS.noneSolved,
      "Checked on body F3 by no study; the studies stay in the document.",
    ]);
  });
});
