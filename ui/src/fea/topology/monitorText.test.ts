import { describe, expect, it } from "vitest";
import {
  constraintsMet,
  estimateText,
  iterationTimeText,
  monitorCharts,
  monitorLines,
  thinRows,
  timeText,
  warmStartText,
} from "./monitorText";

describe("times and estimates", () => {
  it.each([
    [90, "90.0 s"],
    [600, "10 min"],
    [9000, "2.50 h"],
    [119.9, "120 s"],
    [7199, "120 min"],
  ])("a run of %d s reads %s", (seconds, text) => expect(estimateText(seconds)).toBe(text));

  it.each([
    [1, "1.00 s"],
    [0.0423, "42.3 ms"],
    [12.345, "12.3 s"],
  ])("%d s per iteration reads %s", (seconds, text) => expect(timeText(seconds)).toBe(text));
});

describe("optimisation monitor", () => {
  it.each([
    [[0.01, -0.5], true],
    [[0.0101, -0.5], false],
    [[], true],
  ])("constraints %j are met: %s", (gs, met) =>
    expect(constraintsMet({ constraints: gs.map((g) => ({ kind: "stress", label: "Stress", g })) })).toBe(
      met,
    ),
  );

  it("thins the chart rows to 240, keeping the first and the last", () => {
    const rows = Array.from({ length: 1000 }, (_, i) => ({ iteration: i + 1 }));
    const thin = thinRows(rows);
    expect(thin).toHaveLength(240);
    expect(thin[0]).toBe(rows[0]);
    expect(thin[239]).toBe(rows[999]);
    expect(new Set(thin).size).toBe(240);
    expect(thinRows(rows.slice(0, 240))).toEqual(rows.slice(0, 240));
    const charts = monitorCharts(rows.map((r) => ({ ...r, objective: r.iteration })));
    expect(charts.objective[0].points.at(-1)).toEqual([1000, 1000]);
  });

  it("says the setup, warm start and the newest iteration's state", () => {
    const job = {
      job_id: "j2",
      topology: {
        setup: {
          design_elements: 12000,
          preserved_elements: 800,
          obstacle_elements: 0,
          restart: {
            job: "j1",
            source: "live",
            iteration: 41,
            penalty: 3,
            beta: 4.123,
            distance_max: 0.0374,
          },
        },
        history: [
          {
            iteration: 42,
            objective: 1234.56,
            volume_fraction: 0.3012,
            change: 0.0123,
            penalty: 3,
            beta: 8,
            constraints: [{ kind: "volume_fraction", label: "Volume fraction", g: 0.02 }],
            cases: [{ id: "c1", max_displacement: 0.25, max_von_mises: 180 }],
            timings: { total: 2, forward: 1.2, mma: 0.5, filter: 0.26, other: 0.01 },
          },
        ],
      },
    };
    const lines = Object.fromEntries(
      monitorLines(job, { topology: { settings: { max_iterations: 300 } } }).map((l) => [l.label, l.value]),
    );
    expect(lines).toEqual({
      "Design space": "12000 elements, 800 preserved",
      "Warm start":
        "job j1 (last live iteration, iteration 41), p 3, β 4.12, mapped onto this mesh (up to 0.037 mm)",
      Iteration: "42 of at most 300",
      Objective: "1235",
      "Volume fraction": "30.1 %",
      "Density change": "0.0123",
      "Penalty / β": "p 3, β 8",
      Constraints: "not met yet",
      Peaks: "0.25 mm, 180 MPa",
      "Iteration time": "2.00 s: forward solves 1.20 s (60%), MMA 500 ms (25%), PDE filter 260 ms (13%)",
    });
  });

  it("names the cases when several, and leaves out the mapping within 0.001 mm", () => {
    const row = {
      iteration: 1,
      cases: [
        { id: "a", max_displacement: 1, max_von_mises: 2 },
        { id: "b", max_displacement: 3, max_von_mises: 4 },
      ],
    };
    const study = { topology: { load_cases: [{ id: "a", name: "Lift" }, { id: "b" }] } };
    const lines = monitorLines({ job_id: "j", topology: { history: [row] } }, study);
    expect(lines.filter((l) => l.label === "Lift" || l.label === "Load case 2").map((l) => l.value)).toEqual([
      "1 mm, 2 MPa",
      "3 mm, 4 MPa",
    ]);
    expect(warmStartText({ job: "j0", source: "result", penalty: 2.5, beta: 1, distance_max: 0.001 })).toBe(
      "job j0 (result), p 2.5, β 1",
    );
    expect(lines.find((l) => l.label === "Iteration")?.value).toBe("1 of at most 200");
  });

  it("leaves phases under 1 % out of the iteration time", () => {
    expect(iterationTimeText({ total: 10, forward: 9.9, other: 0.05 })).toBe(
      "10.0 s: forward solves 9.90 s (99%)",
    );
  });
});
