import { describe, expect, it } from "vitest";
import {
  mergeProgress,
  paretoFront,
  plotPoints,
  variableChoices,
  type Job,
  type JobRow,
  type Objective,
  type PlotPoint,
} from "./optimiseRules";
import {
  keyedPosition,
  nextFront,
  objectiveHistory,
  PlotTracker,
  PointCache,
  rowResults,
  rowWindow,
  scrollToShow,
  variableLabel,
  type FrontState,
} from "./resultsView";

/** A small deterministic generator, so a failing case can be run again. */
function random(seed: number) {
  let s = seed >>> 0 || 1;
  return () => {
    s ^= s << 13;
    s ^= s >>> 17;
    s ^= s << 5;
    return (s >>> 0) / 2 ** 32;
  };
}

const OBJECTIVES: Objective[] = [
  { key: "mass", label: "mass", sense: 1, unit: "g" },
  { key: "compliance", label: "compliance", sense: 1, unit: "N·mm" },
];
const job = (rows: JobRow[] = []): Job => ({ job_id: "j1", status: "running", rows });

describe("the Pareto front while rows stream", () => {
  // Values drawn from a few levels make ties and exact repeats common; infeasible and failed rows
  // and rows sent again at an earlier index are mixed in.
  const cases = [];
  for (const senses of [
    [1, 1],
    [1, -1],
    [-1, 1],
    [-1, -1],
  ] as const)
    for (const levels of [3, 10, 1000])
      for (const batch of [1, 7]) for (const seed of [1, 2, 3]) cases.push({ senses, levels, batch, seed });

  it.each(cases)(
    "matches the points and the front computed from every row: senses $senses, $levels levels, $batch a merge, seed $seed",
    ({ senses, levels, batch, seed }) => {
      const next = random(seed * 7919 + levels);
      const value = () => Math.floor(next() * levels) - levels / 2;
      const cache = new PointCache();
      const objectives = OBJECTIVES.map((o, i) => ({ ...o, sense: senses[i] }));
      let shown = job();
      let front: FrontState | null = null;
      for (let i = 0; i < 300;) {
        for (let n = 0; n < batch; n++, i++) {
          const again = next() < 0.05 && i > 0;
          const index = again ? Math.floor(next() * i) : i;
          const ok = next() > 0.05;
          shown = mergeProgress(shown, {
            row: {
              index,
              ok,
              feasible: next() > 0.2,
              metrics: ok ? { mass: value(), compliance: value() } : {},
            },
            best: null,
          });
        }
        const points = cache.points(shown, objectives);
        expect(points).toEqual(plotPoints(shown, objectives));
        front = nextFront(front, points, [senses[0], senses[1]]);
        expect(front.front).toEqual(paretoFront(points, [senses[0], senses[1]]));
      }
    },
  );

  it("keeps each row's point while the row stays, and makes them again for other objectives", () => {
    const cache = new PointCache();
    const first = job([{ index: 0, metrics: { mass: 1, compliance: 2, volume: 3 } }]);
    const [a] = cache.points(first, OBJECTIVES);
    const grown = mergeProgress(first, { row: { index: 1, metrics: { mass: 2, compliance: 1 } } });
    expect(cache.points(grown, OBJECTIVES)[0]).toBe(a);
    const other = cache.points(grown, [OBJECTIVES[0], { ...OBJECTIVES[1], key: "volume" }]);
    expect(other).toEqual([{ row: 0, x: 1, y: 3, feasible: true }]);
  });

  it("shows the backend's front once the run is over", () => {
    const tracker = new PlotTracker();
    const rows = [
      { index: 0, metrics: { mass: 1, compliance: 5 } },
      { index: 1, metrics: { mass: 2, compliance: 3 } },
      { index: 2, metrics: { mass: 3, compliance: 4 } },
    ];
    const rowsOf = (front: PlotPoint[]) => front.map((p) => p.row);
    expect(rowsOf(tracker.plot(job(rows), OBJECTIVES).front)).toEqual([0, 1]);
    const done = { ...job(rows), status: "done", surrogate: { pareto: { front: [2, { index: 0 }] } } };
    expect(rowsOf(tracker.plot(done, OBJECTIVES).front)).toEqual([0, 2]);
  });
});

describe("the table's window", () => {
  it.each([
    // scrollTop, rows, first, last
    [0, 5, 0, 5],
    [0, 5000, 0, 16],
    [24 * 100, 5000, 96, 116],
    [24 * 100 + 23, 5000, 96, 116],
    [24 * 4995, 5000, 4984, 5000],
    [-10, 5000, 0, 16],
  ])("scrolled to %i of %i rows draws rows %i to %i", (scrollTop, count, first, last) => {
    expect(rowWindow(scrollTop, count)).toEqual({ first, last });
  });

  it.each([
    // row, scrollTop, new scrollTop
    [5, 0, null],
    [11, 0, null],
    [12, 0, 24],
    [3, 240, 72],
    [100, 0, 24 * 89],
  ])("row %i scrolled to %i shows at %s", (at, scrollTop, next) => {
    expect(scrollToShow(at, scrollTop)).toBe(next);
  });

  it.each([
    ["ArrowDown", null, 0],
    ["ArrowDown", 3, 4],
    ["ArrowDown", 99, 99],
    ["ArrowUp", null, 99],
    ["ArrowUp", 0, 0],
    ["PageDown", 90, 99],
    ["PageUp", 20, 8],
    ["Home", 50, 0],
    ["End", 50, 99],
    ["Enter", 50, null],
  ] as const)("%s from %s of 100 rows selects %s", (key, at, to) => {
    expect(keyedPosition(key, at, 100)).toBe(to);
  });
});

describe("the objective history", () => {
  it("runs from the first to the last ok row, the best marked, its caption from high to low", () => {
    const h = objectiveHistory({
      ...job([
        { index: 0, ok: true, objective: 12.3456 },
        { index: 1, ok: false, objective: null },
        { index: 2, ok: true, objective: 8 },
        { index: 4, ok: true, objective: 10 },
      ]),
      best: { index: 2 },
    });
    expect(h?.caption).toBe("objective 12.35 → 8 (lower is better) · 3 rows");
    expect(h?.path).toBe("M0.0 0.0L140.0 64.0L280.0 34.5");
    expect(h?.best).toEqual({ x: 140, y: 64 });
  });

  it.each([
    ["one row", [{ index: 0, objective: 1 }], null],
    [
      "flat rows",
      [
        { index: 0, objective: 2 },
        { index: 1, objective: 2 },
      ],
      "M0.0 64.0L280.0 64.0",
    ],
  ])("%s", (_name, rows, path) => {
    expect(objectiveHistory(job(rows))?.path ?? null).toBe(path);
  });
});

describe("a row's FEA results and variable names", () => {
  it("names each study the row solved by its job, the study's name when the document has it", () => {
    const studies = [{ id: "s1", name: "Bracket load", kind: "static" as const, loadCases: [] }];
    const row = { index: 3, fea: { s1: "job-7", s2: { job_id: "job-8", file: "r.afr" }, s3: {} } };
    expect(rowResults(row, studies)).toEqual([
      { studyId: "s1", study: "Bracket load", jobId: "job-7" },
      { studyId: "s2", study: "s2", jobId: "job-8" },
    ]);
    expect(rowResults({ index: 0 }, studies)).toEqual([]);
  });

  it.each([
    ["t", "t"],
    ["c1::w", "Arm.w"],
    ["[configuration]", "configuration"],
    ["c1::[configuration]", "Arm.configuration"],
    ["c9::x", "x"],
  ])("%s reads %s", (name, label) => {
    const choices = variableChoices({
      schema_version: 1,
      id: "d",
      components: [{ id: "c1", name: "Arm" }],
      parameters: [
        { name: "t", expression: "2", unit: "mm" },
        { name: "w", expression: "3", unit: "mm", component: "c1" },
      ],
      configurations: [
        {
          id: "k1",
          rows: [
            { id: "a", name: "A" },
            { id: "b", name: "B" },
          ],
        },
        {
          id: "k2",
          component: "c1",
          rows: [
            { id: "a", name: "A" },
            { id: "b", name: "B" },
          ],
        },
      ],
    } as never);
    expect(variableLabel(name, choices)).toBe(label);
  });
});
