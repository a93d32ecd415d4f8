import { describe, expect, it } from "vitest";
import { cfdSummary, convergenceText, reynoldsText } from "./cfdSummary";
import { curveFacts, curvePlot, historyFacts, historyQuantities, historySeries, loadCurve } from "./curves";
import { derivesBodies, isoBodyText, secondLevelStart, secondLevelValid } from "./isoBody";
import { weldLineDrawing } from "./weldLines";

const curveSummary = {
  reactions: [{ bc: "fix", name: "Base" }],
  curve: {
    loads: [{ bc: "f1", name: "Push", slip: { force: 90, upper: 110, displacement: 0.25, increment: 4 } }],
    monitor: { component: "z" },
    rows: [
      {
        load_factor: 0,
        max_displacement: 0,
        monitor: 0,
        loads: [{ bc: "f1", force: 0, displacement: 0 }],
        reactions: [{ bc: "fix", force: [0, 0, 0] }],
      },
      {
        load_factor: 0.5,
        max_displacement: 0.2,
        monitor: 0.1,
        loads: [{ bc: "f1", force: 50, displacement: 0.1 }],
        reactions: [{ bc: "fix", force: [3, 4, 0] }],
      },
      // A row without its reaction is left out of a plot of the reaction, not drawn as zero.
      {
        load_factor: 1,
        max_displacement: 0.456789,
        monitor: 0.3,
        loads: [{ bc: "f1", force: 100.123456, displacement: 0.3 }],
      },
    ],
  },
};

describe("load curve", () => {
  it("needs two rows", () => expect(loadCurve({ curve: { rows: [{}] } })).toBeNull());

  it("offers loads, supports with reactions and the monitor; defaults to the first load against itself", () => {
    const curve = loadCurve(curveSummary)!;
    expect(curve.y.map((c) => c.label)).toEqual(["Load factor", "Push force", "Base reaction"]);
    expect(curve.x.map((c) => c.label)).toEqual([
      "Push displacement",
      "Monitor point (z)",
      "Largest displacement",
    ]);
    expect([curve.defaultX, curve.defaultY]).toEqual(["displacement:f1", "force:f1"]);
    const plot = curvePlot(curveSummary, curve, curve.defaultX, curve.defaultY);
    expect(plot.points).toEqual([
      [0, 0],
      [0.1, 50],
      [0.3, 100.12],
    ]);
    expect(plot.slip).toEqual([0.25, 90]);
    expect(plot.dots).toBe(true);
    expect(plot.caption).toBe("Push force (N) over push displacement (mm); the dot: where it slips");
  });

  it("leaves out a row whose reaction is missing", () => {
    const curve = loadCurve(curveSummary)!;
    const plot = curvePlot(curveSummary, curve, "max_displacement", "reaction:fix");
    expect(plot.points).toEqual([
      [0, 0],
      [0.2, 5],
    ]);
    expect(plot.slip).toBeNull();
  });

  it.each([
    [{ cavities: [{ bc: "c", pressure: 1, volume_change: 2 }] }, true, ["monitor", "pressure:c"]],
    [{ cavities: [{ bc: "c", pressure: 1, volume_change: 2 }] }, false, ["volume_change:c", "pressure:c"]],
    [{}, true, ["monitor", "load_factor"]],
    [{}, false, ["max_displacement", "load_factor"]],
  ])("defaults without loads (%j, monitored %s) to %j", (row, monitored, expected) => {
    const curve = loadCurve({
      curve: { ...(monitored ? { monitor: { component: "x" } } : {}), rows: [row, row] },
    })!;
    expect([curve.defaultX, curve.defaultY]).toEqual(expected);
  });

  it("states slips, the arc length, stabilisation and the capacity", () =>
    expect(
      curveFacts({
        ...curveSummary,
        solver: {
          capacity: { message: "the force was not reached" },
          arc_length: {
            load_factor: 0.9,
            peak_load_factor: 1.2,
            increments: 30,
            cutbacks: 2,
            stopped: "max_increments",
          },
          stabilization: { active: true, mode: "damping", ratio: 0.0612 },
        },
      }),
    ).toEqual([
      { label: "Capacity", text: "the force was not reached", warn: true },
      { label: "Push slips", text: "between 90 and 110 N, at 0.25 mm (increment 4)" },
      {
        label: "Arc length",
        text: "load factor 0.9 (peak 1.2) in 30 increments, 2 cut back; stopped: after the largest number of increments",
      },
      { label: "Stabilization", text: "damping, 6.12 % of the strain energy dissipated", warn: true },
    ]));
});

describe("time history", () => {
  const summary = {
    solver: {
      transient: {
        mode: "dynamic",
        integrator: "generalized_alpha",
        rho_inf: 0.8,
        time: 0.5,
        duration: 1,
        steps: 50,
        cutbacks: 1,
        rejected: 2,
        kinetic_energy: 10,
        strain_energy: 20,
        stopped: "max_iter",
      },
    },
    history: {
      monitors: [{ name: "Tip" }],
      rows: [
        { time: 0, kinetic: 0, strain: 0, max_displacement: 0, monitors: [{ u: [0, 0, 0] }] },
        { time: 0.1234567, kinetic: 1, strain: 2, max_displacement: 0.3, monitors: [{ u: [3, 4, 0] }] },
      ],
    },
  };

  it("states mode, time, energies and the stop", () =>
    expect(historyFacts(summary)).toEqual([
      { label: "Mode", text: "dynamic, generalized-alpha (ρ∞ 0.8)" },
      { label: "Time", text: "0.5 of 1 s in 50 steps, 1 cut back, 2 repeated smaller" },
      { label: "Energy at the end", text: "kinetic 10 N mm, strain 20 N mm" },
      {
        label: "Stopped",
        text: "Stopped before the end (the Newton iterations ran out): the results are the last converged step.",
        warn: true,
      },
    ]));

  it("plots a monitor point's components and magnitude at 6-digit times", () => {
    const { series, caption } = historySeries(summary, "u");
    expect(series.map((s) => s.name)).toEqual(["x", "y", "z", "magnitude"]);
    expect(series[3].points).toEqual([
      [0, 0],
      [0.123457, 5],
    ]);
    expect(caption).toBe("Displacement (mm) over t (s) at Tip");
  });

  it("offers the monitor's quantities only with monitors", () =>
    expect(historyQuantities({ history: { rows: [] } }).map((q) => q.label)).toEqual([
      "Energy",
      "Largest displacement",
    ]));
});

describe("CFD results", () => {
  it.each([
    [
      { reason: "residual", iterations: 500, residual_drop: 3.456, converged: true },
      "converged after 500 iterations: the residuals dropped 3.46 orders",
    ],
    [{ reason: "cauchy", converged: true }, "converged: the drag coefficient settled"],
    [{ converged: false, iterations: 2000 }, "not converged after 2000 iterations: the iteration limit"],
  ])("describes convergence %j", (c, text) => expect(convergenceText(c)).toBe(text));

  it.each([
    [12345.6, "12346"],
    [1234567, "1.2e+6"],
    [undefined, "-"],
  ])("writes Reynolds %s as %s", (re, text) => expect(reynoldsText(re)).toBe(text));

  it("tables coefficients against SU2's mean, with forces, bodies and flow facts", () => {
    const out = cfdSummary(
      {
        bodies: [
          { id: "b1", label: "Wing" },
          { id: "b2", label: "Tail" },
        ],
        forces: {
          cd: 0.31234,
          cl: 1.2,
          cs: 0,
          drag: 12,
          force: [12, 0, 50],
          moment: [0, 1, 0],
          su2: { window: 100, cd_mean: 0.31, cd_spread: 0.0123 },
          bodies: [
            { body: "b1", cd: 0.2, cl: 1, force: [1, 2, 3] },
            { body: "b9", cd: 0.1, cl: 0.2, force: [0, 0, 1] },
          ],
        },
        reference: { area: 0.5, area_auto: true, moment_center: [0, 0, 0] },
        convergence: { converged: false, iterations: 2000 },
        flow: {
          fluid: "air",
          density: 1.204,
          viscosity: 1.813e-5,
          speed: 15,
          direction: [1, 0, 0],
          reynolds: 2e6,
          turbulence: "sst",
          wall: "resolved",
        },
        mesh: { elements: 100000, y_plus: { min: 0.5, mean: 1.234, max: 5 }, y_plus_target: 1 },
      },
      {},
    );
    expect(out.warning).toBe(
      "The flow is not converged after 2000 iterations: the iteration limit: compare the coefficients with SU2's mean below, or run more iterations.",
    );
    expect(out.table!.columns[2].tip).toBe("SU2's mean over the last 100 iterations (± its spread there)");
    expect(out.table!.rows.map((r) => r.map((c) => c.text))).toEqual([
      ["C_d (drag)", "0.3123", "0.31 ± 0.0062"],
      ["C_l (lift)", "1.2", "-"],
      ["C_s (side)", "0", "-"],
    ]);
    expect(out.forces).toContainEqual({ label: "Moment", text: "(0, 1, 0) N m about (0, 0, 0) mm" });
    expect(out.bodies).toEqual([
      { label: "Wing", text: "C_d 0.2, C_l 1; (1, 2, 3) N" },
      { label: "b9", text: "C_d 0.1, C_l 0.2; (0, 0, 1) N" },
    ]);
    expect(out.flow).toEqual([
      { label: "Fluid", text: "Air, ρ 1.204 kg/m³, μ 0.00001813 Pa s" },
      { label: "Speed", text: "15 m/s along (1, 0, 0)" },
      { label: "Reynolds", text: "2.0e+6" },
      { label: "Turbulence", text: "k-ω SST, boundary layer resolved" },
      { label: "Reference area", text: "0.5 m² (frontal area)" },
      { label: "Convergence", text: "not converged after 2000 iterations: the iteration limit" },
      { label: "y+ min / mean / max", text: "0.5 / 1.23 / 5 (target 1)" },
      { label: "Fluid mesh", text: "100000 cells" },
    ]);
  });
});

describe("weld line forces", () => {
  const welds = [
    {
      lines: [
        {
          points: [
            [0, 0, 0],
            [10, 0, 0],
          ],
          up: [0, 0, 1],
          normal: [-2, 4],
          resultant: [2, 4],
        },
      ],
    },
  ];

  it.each([
    ["normal", [0.25, 1], [-0.4, 0.8]],
    ["resultant", [0.5, 1], [0.4, 0.8]],
  ] as const)("colours and offsets the %s values by the largest", (kind, ts, dz) => {
    const d = weldLineDrawing(welds, kind, 10);
    expect(d.max).toBe(4);
    // Per point its offset segment; between points the line and the offset line.
    expect(Array.from(d.values)).toEqual([ts[0], ts[0], ts[1], ts[1], ts[0], ts[1], ts[0], ts[1]]);
    expect(d.segments[5]).toBeCloseTo(dz[0]);
    expect(d.segments[11]).toBeCloseTo(dz[1]);
  });

  it("draws nothing when off, and zeros at the scale's bottom", () => {
    expect(weldLineDrawing(welds, "off", 10).segments).toHaveLength(0);
    const flat = weldLineDrawing(
      [{ lines: [{ points: [[0, 0, 0]], up: [0, 0, 1], resultant: [0] }] }],
      "resultant",
      10,
    );
    expect(Array.from(flat.values)).toEqual([0, 0]);
  });
});

describe("iso body", () => {
  it.each([
    [{ integer: false }, "static", true],
    [{ integer: true }, "static", false],
    [{ cases: ["a"] }, "static", false],
    [{}, "topology", false],
    [{}, "cfd", false],
    [null, "static", false],
  ])("offers bodies for %j in a %s study: %s", (field, analysis, offered) =>
    expect(derivesBodies(field, analysis)).toBe(offered),
  );

  it("starts the second level at the range's top and takes it only above the level", () => {
    expect(secondLevelStart(100, 250)).toBe(250);
    expect(secondLevelStart(300, 250)).toBe(300);
    expect(secondLevelValid(100, 100)).toBe(false);
    expect(secondLevelValid(100, 101)).toBe(true);
  });

  it.each([
    [null, "the solid where von Mises ≥ 123.5 MPa"],
    [200, "the solid where 123.5 ≤ von Mises ≤ 200 MPa"],
  ])("describes the volume up to %s", (level2, text) =>
    expect(isoBodyText("von Mises", "MPa", 123.456, level2)).toBe(text),
  );
});
