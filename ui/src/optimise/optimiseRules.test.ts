import { describe, expect, it } from "vitest";
import type { Document } from "../schema";
import {
  appliedText,
  axisTicks,
  defaultBounds,
  formatValue,
  initialDraft,
  mergeProgress,
  OPTIMISE_ERRORS,
  paretoFront,
  readJob,
  studyChoices,
  validateDraft,
  variableChoices,
  type Draft,
  type DraftTarget,
} from "./optimiseRules";

const doc = (extra: Partial<Document> = {}): Document => ({
  schema_version: 1,
  id: "d1",
  parameters: Array.from({ length: 9 }, (_, i) => ({
    name: "p" + i,
    expression: String(i + 1),
    unit: "mm" as const,
    value: i + 1,
  })),
  fea_studies: [
    { id: "s1", name: "Load", analysis: "static", load_cases: [{ id: "lc1", name: "Lift" }] },
    { id: "m1", name: "Modes", analysis: "modal" },
  ],
  ...extra,
});

const problemOf = (d: Document) => ({ choices: variableChoices(d), studies: studyChoices(d), docId: "d1" });

const withVars = (n: number, draft: Partial<Draft> = {}): Draft => ({
  ...initialDraft(),
  targets: [{ metric: "mass", goal: "min", value: "", density: "" }],
  variables: Array.from({ length: n }, (_, i) => ({ key: "p" + i, lower: "0", upper: "10", steps: "" })),
  ...draft,
});

const compliance: DraftTarget = { metric: "compliance", goal: "min", value: "", density: "", study: "s1" };

describe("the draft's checks", () => {
  it.each([
    [10, [5, 15]],
    [-4, [-6, -2]],
    [0, [0, 1]],
  ])("gives %s the default bounds %j", (value, bounds) => {
    expect(defaultBounds({ value, min: null, max: null })).toEqual(bounds);
  });

  it.each<[string, Draft, string | null]>([
    ["no variables", { ...initialDraft() }, OPTIMISE_ERRORS.noVariable],
    ["9 variables, auto", withVars(9), OPTIMISE_ERRORS.tooMany],
    ["9 variables, gradient on compliance", withVars(9, { method: "gradient", targets: [compliance] }), null],
    ["gradient on mass", withVars(2, { method: "gradient" }), OPTIMISE_ERRORS.gradient],
    ["constraint r <= 0.5*t", withVars(1, { constraints: ["r <= 0.5*t"] }), null],
    [
      "constraint 0 < r < 5",
      withVars(1, { constraints: ["0 < r < 5"] }),
      OPTIMISE_ERRORS.constraint("0 < r < 5"),
    ],
    ["seed 2^31", withVars(1, { seed: "2147483648" }), OPTIMISE_ERRORS.seed],
    ["seed 2^31 - 1", withVars(1, { seed: "2147483647" }), null],
    [
      "equal bounds",
      withVars(1, { variables: [{ key: "p0", lower: "3", upper: "3", steps: "" }] }),
      OPTIMISE_ERRORS.order("p0"),
    ],
    [
      "an FEA target without its study",
      withVars(1, { targets: [{ ...compliance, study: undefined }] }),
      'Choose the static study of "Compliance".',
    ],
    [
      "a reach target without a value",
      withVars(1, { targets: [{ metric: "mass", goal: "target", value: "", density: "" }] }),
      "Enter the Mass value to reach.",
    ],
    [
      "Pareto of minimise, maximise and at most",
      withVars(1, {
        pareto: true,
        targets: [
          { metric: "mass", goal: "min", value: "", density: "" },
          { metric: "volume", goal: "max", value: "", density: "" },
          { metric: "area", goal: "at_most", value: "5", density: "" },
        ],
      }),
      null,
    ],
    [
      "Pareto of two minimise and a reach target",
      withVars(1, {
        pareto: true,
        targets: [
          { metric: "mass", goal: "min", value: "", density: "" },
          { metric: "volume", goal: "min", value: "", density: "" },
          { metric: "area", goal: "target", value: "5", density: "" },
        ],
      }),
      OPTIMISE_ERRORS.pareto,
    ],
    ["no targets", withVars(1, { targets: [] }), OPTIMISE_ERRORS.noTarget],
  ])("%s", (_, draft, error) => {
    const result = validateDraft(draft, problemOf(doc()));
    expect(result.ok ? null : result.error).toBe(error);
  });

  it("accepts a lower bound a billionth below a stored min of 0 and refuses a wider one", () => {
    const d = doc({
      parameters: [{ name: "t", expression: "2", unit: "mm", value: 2, min_value: 0, max_value: 5 }],
    });
    const at = (lower: string) =>
      validateDraft(withVars(0, { variables: [{ key: "t", lower, upper: "4", steps: "" }] }), problemOf(d));
    expect(at("-1e-9").ok).toBe(true);
    expect(at("-0.01")).toEqual({ ok: false, error: OPTIMISE_ERRORS.belowMin("t", "0 mm") });
  });

  it("makes the gradient method unavailable with a configuration variable", () => {
    const d = doc({
      configurations: [
        {
          rows: [
            { id: "a", name: "A" },
            { id: "b", name: "B" },
          ],
        },
      ],
    });
    const draft = withVars(1, { method: "gradient", targets: [compliance] });
    draft.variables.push({ key: "[configuration]", lower: "", upper: "", steps: "" });
    expect(validateDraft(draft, problemOf(d))).toEqual({ ok: false, error: OPTIMISE_ERRORS.gradient });
  });

  it("sends a sweep's targets as metrics without goals", () => {
    const draft = withVars(1, {
      method: "sweep",
      targets: [
        { ...compliance, loadCase: "lc1" },
        { metric: "mass", goal: "target", value: "", density: "7.8" },
      ],
    });
    const result = validateDraft(draft, problemOf(doc()));
    expect(result.ok && result.params).toEqual({
      doc_id: "d1",
      variables: [{ parameter: "p0", lower: 0, upper: 10 }],
      targets: [],
      metrics: [
        { kind: "compliance", study: "s1", load_case: "lc1", label: "compliance@Lift" },
        { kind: "mass", density: 7.8 },
      ],
      method: "sweep",
      max_evaluations: 40,
    });
  });
});

describe("results", () => {
  it.each([
    [1234567, "1.235e+6"],
    [123456, "123460"],
    [3.14159265, "3.1416"],
    [NaN, "—"],
    [0.0001234, "1.234e-4"],
    [undefined, "—"],
  ])("shows %s as %s", (v, text) => {
    expect(formatValue(v)).toBe(text);
  });

  it("keeps the front of two minimised objectives", () => {
    const points = [
      [1, 5],
      [2, 3],
      [3, 4],
      [4, 1],
    ].map(([x, y], row) => ({ row, x, y, feasible: true }));
    expect(paretoFront(points, [1, 1]).map((p) => [p.x, p.y])).toEqual([
      [1, 5],
      [2, 3],
      [4, 1],
    ]);
    // Maximising the second turns the front around; infeasible points never join it.
    expect(
      paretoFront([...points, { row: 9, x: 0, y: 9, feasible: false }], [1, -1]).map((p) => p.row),
    ).toEqual([0]);
  });

  it.each([
    [0, 7, 2, [0, 2, 4, 6, 8]],
    [0.13, 0.52, 0.1, [0.1, 0.2, 0.3, 0.4, 0.5, 0.6]],
    [5, 5, 0.2, [4.6, 4.8, 5, 5.2, 5.4]],
  ])("steps the axis %s..%s by %s", (low, high, step, ticks) => {
    const axis = axisTicks(low, high);
    expect(axis.step).toBeCloseTo(step, 12);
    expect(axis.ticks).toEqual(ticks);
  });

  it("toasts applied values with six significant digits", () => {
    expect(appliedText({ t: 2.5, r: 1.2345678 })).toBe("Applied t = 2.5, r = 1.23457");
  });

  it("merges streamed rows at their index and follows the best", () => {
    let job = readJob({ job_id: "j", status: "running", rows: [] })!;
    job = mergeProgress(job, { job_id: "j", row: { index: 2, ok: true, metrics: { mass: 3 } }, best: 2 });
    job = mergeProgress(job, {
      job_id: "j",
      row: { index: 0, ok: true },
      best: null,
      surrogate: { seed: 7 },
    });
    expect(job.evaluations).toBe(3);
    expect(job.best?.index).toBe(2);
    expect(job.rows[0]?.index).toBe(0);
    expect(job.surrogate).toEqual({ seed: 7 });
  });
});
