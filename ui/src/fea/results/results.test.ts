import { describe, expect, it } from "vitest";
import { decodeResult } from "../resultFile";
import { buildZarevora, unitTetrahedron } from "../resultFixtures";
import type { JobRecord } from "../feaStore";
import {
  bandPosition,
  caseColor,
  decadeLabel,
  decadeTicks,
  fmt,
  rgbOf,
  scaleColor,
  scaleStops,
} from "./colorScale";
import { firstFrame, frameLabel, framesOf, incrementNote, nextFrame } from "./frames";
import { barycentric, probeValue, withProbe } from "./probes";
import { reportFileName } from "./resultCalls";
import { autoScale, autoWornScale, drawnFieldName, shownResult, type ShownInputs } from "./shownResult";
import { DEFAULT_STOPS, meshRecord, resultRecord } from "./viewRecord";
import { regionHex } from "../topology/regions";
import { initialResultView, useFlowDisplay } from "./viewStore";

const inputs = (over: Partial<ShownInputs> = {}): ShownInputs => ({
  field: null,
  component: "magnitude",
  frame: null,
  range: null,
  invert: {},
  deform: "auto",
  worn: "auto",
  ...over,
});

const job: JobRecord = { job_id: "j1", analysis: "static" };
const loaded = (bytes: ArrayBuffer) => ({
  result: decodeResult(bytes),
  source: { kind: "local" as const, url: "u" },
});

describe("numbers", () => {
  it.each([
    [0, "0"],
    [123456, "1.23e+5"],
    [12.3456, "12.35"],
    [NaN, "-"],
    [0.0001234, "1.23e-4"],
    [-2.5, "-2.5"],
  ])("%s reads %s", (value, text) => expect(fmt(value)).toBe(text));
});

describe("colour scale", () => {
  const stops = scaleStops(DEFAULT_STOPS, false);
  it.each([
    { t: 1, band: 11 / 11 },
    { t: 0.999, band: 11 / 11 },
    { t: 0.5, band: 6 / 11 },
    { t: -1, band: 0 },
    { t: NaN, band: 0 },
  ])("with 12 bands t $t takes band position $band", ({ t, band }) => {
    expect(bandPosition(t, 12)).toBeCloseTo(band, 12);
  });

  it("runs smooth with no bands and reverses when inverted", () => {
    expect(bandPosition(0.3, 0)).toBe(0.3);
    expect(scaleColor(stops, 0, 0)).toEqual(rgbOf(DEFAULT_STOPS[0]));
    expect(scaleColor(scaleStops(DEFAULT_STOPS, true), 0, 0)).toEqual(rgbOf(DEFAULT_STOPS[4]));
  });

  it("colours three cases at 0, 0.5 and 1 and one case at 0", () => {
    expect([0, 1, 2].map((i) => caseColor(stops, i, 3))).toEqual([
      rgbOf(DEFAULT_STOPS[0]),
      rgbOf(DEFAULT_STOPS[2]),
      rgbOf(DEFAULT_STOPS[4]),
    ]);
    expect(caseColor(stops, 0, 1)).toEqual(rgbOf(DEFAULT_STOPS[0]));
  });

  it.each([
    { values: [0.5, 3, 250], ticks: [0.1, 1, 10, 100, 1000] },
    { values: [5, 5], ticks: [1, 10] },
    { values: [10, 10], ticks: [1, 10, 100] },
    { values: [-1, 0, NaN], ticks: [0.1, 1, 10] },
    { values: [1e-12, 1e12], ticks: [1e-12, 1e-7, 1e-2, 1e3, 1e8] },
  ])("puts log ticks on whole decades: $values", ({ values, ticks }) => {
    const got = decadeTicks(values).ticks;
    expect(got.length).toBeLessThanOrEqual(6);
    got.forEach((t, i) => expect(Math.log10(t)).toBeCloseTo(Math.log10(ticks[i]), 9));
    for (const t of got) expect(Math.log10(t) % 1).toBeCloseTo(0, 9);
  });

  it.each([
    [0.1, "0.1"],
    [1, "1"],
    [100, "100"],
    [1000, "1e3"],
    [1e-5, "1e-5"],
  ])("labels the decade %s as %s", (v, text) => expect(decadeLabel(v)).toBe(text));
});

describe("deformation and worn scales", () => {
  it.each([
    { m: 0.3, D: 100, scale: 10 },
    { m: 0, D: 100, scale: 0 },
    { m: 1, D: 0, scale: 0 },
    { m: 0.01, D: 100, scale: 500 },
    { m: 2, D: 100, scale: 2 },
  ])("gives $scale for m $m on a diagonal $D", ({ m, D, scale }) =>
    expect(autoScale(m, D)).toBeCloseTo(scale, 9),
  );

  it.each([
    { d: 1, D: 10, scale: 1 },
    { d: 0.001, D: 100, scale: 2000 },
    { d: 0, D: 100, scale: 0 },
  ])("gives the worn scale $scale for depth $d", ({ d, D, scale }) =>
    expect(autoWornScale(d, D)).toBeCloseTo(scale, 9),
  );
});

describe("the shown result", () => {
  it("draws a categorical governing case with its case range and one band per case", () => {
    const bytes = unitTetrahedron({
      header: {
        fields: [
          { name: "displacement", components: 3, max: 0.3 },
          { name: "governing_case", components: 1, integer: true, cases: ["a", "b", "c"] },
        ],
      },
      arrays: { "field:governing_case": { dtype: "f32", shape: [4, 1], data: [0, 1, 2, 1] } },
    });
    const shown = shownResult(job, loaded(bytes), inputs({ field: "governing_case" }))!;
    expect([shown.lo, shown.hi]).toEqual([-0.5, 2.5]);
    expect(shown.categories).toEqual(["a", "b", "c"]);
    const record = resultRecord({
      shown,
      state: { bands: 12, isolines: true, animate: false, edges: false, iso: null, probes: [] },
      view: initialResultView(),
      keys: { section: null, iso: null, design: null, flowSlice: null, flowLines: null },
      flow: useFlowDisplay.getState(),
      stopHex: DEFAULT_STOPS,
    });
    expect(record.surface?.colormap).toMatchObject({ bands: 3, lines: false, lo: -0.5, hi: 2.5 });
    // Values 0, 1, 2 land in bands 0, 1, 2: colours at 0, 0.5 and 1.
    const stops = record.surface!.colormap!.stops;
    expect([0, 1, 2].map((v) => scaleColor(stops, (v + 0.5) / 3, 3))).toEqual(
      [0, 0.5, 1].map((u) => scaleColor(stops, u, 0)),
    );
  });

  it("inverts safety factors until the user switches it off", () => {
    const bytes = unitTetrahedron({
      header: { fields: [{ name: "safety_factor", components: 1 }] },
      arrays: { "field:safety_factor": { dtype: "f32", shape: [4, 1], data: [1, 2, 3, 4] } },
    });
    expect(shownResult(job, loaded(bytes), inputs())!.inverted).toBe(true);
    expect(shownResult(job, loaded(bytes), inputs({ invert: { safety_factor: false } }))!.inverted).toBe(
      false,
    );
  });

  it("takes ranges from the header, else from the data, the magnitude for vectors", () => {
    const bytes = unitTetrahedron({
      header: {
        fields: [
          { name: "displacement", components: 3, max: 0.3 },
          { name: "von_mises", components: 1 },
        ],
        ranges: { von_mises: { magnitude: [0, 10], components: [[0, 10]] } },
      },
    });
    const at = (over: Partial<ShownInputs>) => shownResult(job, loaded(bytes), inputs(over))!;
    expect([at({ field: "von_mises" }).lo, at({ field: "von_mises" }).hi]).toEqual([0, 10]);
    const disp = at({ field: "displacement" });
    expect(disp.comp).toBe(-1);
    expect(disp.hi).toBeCloseTo(0.3, 6);
    const z = at({ field: "displacement", component: "z" });
    expect([z.comp, z.lo]).toEqual([2, 0]);
    expect(z.hi).toBeCloseTo(0.3, 6);
    expect(at({ field: "von_mises", range: [1, 2] })).toMatchObject({ lo: 1, hi: 2 });
  });

  it("scales the deformation automatically: 0.3 mm on a diagonal of 100 mm is 10", () => {
    const bytes = buildZarevora({
      header: { analysis: "static", fields: [{ name: "displacement", components: 3 }] },
      arrays: {
        nodes: { dtype: "f32", shape: [2, 3], data: [0, 0, 0, 100, 0, 0] },
        tets: { dtype: "u32", shape: [0, 4], data: [] },
        tet_body: { dtype: "u32", shape: [0, 1], data: [] },
        tris: { dtype: "u32", shape: [0, 3], data: [] },
        tri_face: { dtype: "i32", shape: [0, 1], data: [] },
        "field:displacement": { dtype: "f32", shape: [2, 3], data: [0, 0, 0, 0, 0.3, 0] },
      },
    });
    const shown = shownResult(job, loaded(bytes), inputs())!;
    expect(shown.scale).toBe(10);
    expect(shownResult(job, loaded(bytes), inputs({ deform: 0 }))!.disp).toBeNull();
    expect(shownResult(job, loaded(bytes), inputs({ deform: 3 }))!.scale).toBe(3);
  });

  it("picks the drawn field at a frame", () => {
    const names = ["von_mises", "von_mises@1", "displacement@2", "von_mises_max", "temperature"];
    const result = { fields: Object.fromEntries(names.map((n) => [n, {}])) } as never;
    expect(drawnFieldName(result, "von_mises", 1)).toBe("von_mises@1");
    expect(drawnFieldName(result, "temperature", 2)).toBe("displacement@2");
    expect(drawnFieldName(result, "temperature", 5)).toBe("temperature");
    expect(drawnFieldName(result, "von_mises_max", 1)).toBe("von_mises_max");
    expect(drawnFieldName(result, "von_mises", null)).toBe("von_mises");
  });
});

describe("frames", () => {
  const summary = {
    frames: [
      { increment: 1, load_factor: 0.5 },
      { increment: 2, load_factor: 1, step: 2 },
      { wear_pass: 1, cycles: 1000 },
    ],
  };
  it("plays the frames without wear passes and wraps", () => {
    expect(framesOf(summary).length).toBe(2);
    expect(framesOf({ ...summary, solver: { transient: {} } })).toEqual([]);
    expect([nextFrame(null, 3), nextFrame(0, 3), nextFrame(2, 3)]).toEqual([0, 1, 0]);
  });

  it.each([
    [{ wear_pass: 2, cycles: 5000 }, "wear pass 2 · 5000 cycles"],
    [{ load_case: 1, name: "Snow" }, "load case Snow"],
    [{ time: 0.25 }, "t = 0.25 s"],
    [{ increment: 3, load_factor: 0.75, step: 2 }, "load factor 0.75 · increment 3 · step 2"],
  ])("labels %j as %s", (frame, label) => expect(frameLabel(frame)).toBe(label));

  it("starts load cases at the governing case and notes an earlier increment", () => {
    expect(firstFrame({ frames: [{ load_case: 0 }, { load_case: 1 }], governing_case: { index: 1 } })).toBe(
      1,
    );
    expect(incrementNote(framesOf(summary), 0)).toBe(
      "Increment shown: load factor 0.5 · increment 1 (frame 1 of 2); the end state is the last frame.",
    );
    expect(incrementNote(framesOf(summary), 1)).toBeNull();
  });
});

describe("probes", () => {
  const bytes = unitTetrahedron();
  const { result } = loaded(bytes);
  const shown = { result, field: result.fields.von_mises, comp: 0, name: "von_mises" };

  it("interpolates the field at a hit with the triangle's weights", () => {
    // Triangle 3 is (1, 2, 3) with values 2, 3, 4: its centre reads 3.
    expect(probeValue(shown, 3, [1 / 3, 1 / 3, 1 / 3])).toBeCloseTo(3, 6);
    expect(probeValue(shown, 3, [1, 0, 0])).toBeCloseTo(2, 6);
  });

  it("takes the first corner of a degenerate triangle", () => {
    expect(barycentric([0, 0, 0], [1, 1, 1], [1, 1, 1], [1, 1, 1])).toEqual([1, 0, 0]);
  });

  it("numbers probes after the last one", () => {
    const one = withProbe([], shown, { tri: 3, point: [0, 0, 1], base: [0, 0, 1] });
    const two = withProbe([{ ...one[0], id: 7 }], shown, { tri: 3, point: [1, 0, 0], base: [1, 0, 0] });
    expect(one[0]).toMatchObject({ id: 1, field: "von_mises" });
    expect(one[0].value).toBeCloseTo(4, 6);
    expect(two[1].id).toBe(8);
  });
});

describe("report name", () => {
  it.each([
    ["My study!", "My_study_.pdf"],
    ["", "fea-report.pdf"],
    ["Bracket v2.1-final", "Bracket_v2.1-final.pdf"],
    ["a / b", "a_b.pdf"],
  ])("%j is saved as %s", (name, file) => expect(reportFileName(name)).toBe(file));
});

describe("mesh view", () => {
  it("colours triangles by quality (1 - quality) without regions", () => {
    const bytes = unitTetrahedron();
    const record = meshRecord("m1", decodeResult(bytes), "regions", DEFAULT_STOPS, regionHex(null));
    const colors = record.surface!.triColors!;
    const stops = scaleStops(DEFAULT_STOPS, false);
    expect([...colors.slice(0, 3)].map((v) => Number(v.toFixed(5)))).toEqual(
      scaleColor(stops, 1 - 0.9, 0).map((v) => Number(v.toFixed(5))),
    );
    expect(record.surface!.key).toBe("mesh:m1");
  });
});
