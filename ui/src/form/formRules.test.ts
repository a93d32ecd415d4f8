// Form editing's rules that are not drawing: cage selections and element names,
// gizmo values and edits, handle sliders, progress ids and the conversion's parameters.
import { describe, expect, it } from "vitest";
import type { Vec3 } from "../base/vec3";
import type { Parameter } from "../schema";
import {
  cageElementName,
  cageRef,
  cageSelection,
  currentCage,
  dropMissing,
  elementLabel,
  inputsCage,
  parseCageName,
  type CageElement,
} from "./cage";
import { convertParams, defaultSettings, type ConvertSource } from "./convertStore";
import { dragLabel, dragOp, dragValue, handleAxes, screenHandles } from "./gizmo";
import { freeHandleName, handleLine, handleParameters, paramSetOp, sliderSpec, sliderText } from "./handles";
import { progressFor, progressId } from "./progress";
import { reloftText } from "./statusText";
import { cubeCage } from "./testing";

const picks = (...elements: CageElement[]) => elements.map((e) => cageRef("F1", e));

describe("cage selections", () => {
  const cage = cubeCage();
  it.each<[string, CageElement[], string]>([
    [
      "one of each",
      [
        { kind: "face", index: 1 },
        { kind: "edge", pair: [0, 1] },
        { kind: "vertex", index: 3 },
      ],
      "1 face, 1 edge, 1 vertex",
    ],
    [
      "plurals",
      [
        { kind: "vertex", index: 0 },
        { kind: "vertex", index: 6 },
        { kind: "face", index: 2 },
        { kind: "face", index: 3 },
      ],
      "2 faces, 2 vertices",
    ],
    ["nothing", [], "nothing"],
  ])("%s", (_, elements, summary) => {
    expect(cageSelection(picks(...elements), "F1", cage).summary).toBe(summary);
  });

  it("gathers the vertices of edges and faces, sorted, with their centre and the faces' normal", () => {
    const s = cageSelection(picks({ kind: "face", index: 1 }, { kind: "edge", pair: [0, 1] }), "F1", cage);
    expect(s.vertexSet).toEqual([0, 1, 4, 5, 6, 7]);
    expect(s.centre).toEqual([0.5, 1 / 3, 2 / 3]);
    expect(s.normal).toEqual([0, 0, 1]);
    expect(cageSelection(picks({ kind: "vertex", index: 2 }), "F1", cage).normal).toBeNull();
  });

  it("ignores the picks of other features", () => {
    const other = cageRef("F2", { kind: "face", index: 0 });
    expect(cageSelection([other], "F1", cage).summary).toBe("nothing");
  });
});

describe("cage element names", () => {
  it.each<[CageElement, string, string]>([
    [{ kind: "vertex", index: 3 }, "F1/cage.v[3]", "vertex 3"],
    [{ kind: "edge", pair: [1, 2] }, "F1/cage.e[1-2]", "edge 1-2"],
    [{ kind: "face", index: 0 }, "F1/cage.f[0]", "face 0"],
  ])("%j is named %s and listed as %s", (element, name, label) => {
    expect(cageElementName("F1", element)).toBe(name);
    expect(parseCageName(name)).toEqual({ featureId: "F1", element });
    expect(elementLabel(element)).toBe(label);
  });

  it("reads no element from other names", () => {
    for (const name of ["F1/top", "F1/cage.e[3]", "F1/cage.v[1-2]", "F1/cage.x[0]"])
      expect(parseCageName(name)).toBeNull();
  });
});

describe("picks that no longer exist", () => {
  it("drops faces beyond the cage, edges no face has and vertices beyond it", () => {
    const smaller = { ...cubeCage(), faces: cubeCage().faces.slice(0, 2) };
    const kept = dropMissing(
      picks(
        { kind: "face", index: 1 },
        { kind: "face", index: 4 },
        { kind: "edge", pair: [0, 3] },
        { kind: "edge", pair: [0, 4] },
        { kind: "vertex", index: 7 },
        { kind: "vertex", index: 8 },
      ),
      "F1",
      smaller,
    );
    expect(kept.map((p) => p.name)).toEqual(["F1/cage.f[1]", "F1/cage.e[0-3]", "F1/cage.v[7]"]);
  });
});

describe("the cage as it stands", () => {
  it("takes a freeform's quads as faces and only its sharp creases", () => {
    const cage = inputsCage({
      type: "freeform",
      cage: {
        vertices: cubeCage().vertices,
        quads: [[0, 1, 2, 3]],
        creases: [
          [0, 1, 10],
          [1, 2, 4],
        ],
      },
    });
    expect(cage.faces).toEqual([[0, 1, 2, 3]]);
    expect(cage.creases).toEqual([[0, 1]]);
  });

  it("reads the vertices from the cage body's points through the cage transform", () => {
    const inputs = {
      type: "form",
      cage: {
        vertices: [
          [0, 0, 0],
          [1, 0, 0],
        ],
        faces: [],
      },
    };
    // A quarter turn about Z, then 10 along X.
    const matrix = [0, -1, 0, 10, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
    const body = { meta: { cage_transform: matrix }, vertexPoints: new Float32Array([10, 0, 0, 10, 2, 0]) };
    const cage = currentCage(inputs, body as never);
    expect(cage.vertices.map((v) => v.map((x) => Math.round(x * 1e6) / 1e6))).toEqual([
      [0, 0, 0],
      [2, 0, 0],
    ]);
    expect(currentCage(inputs, { ...body, vertexPoints: new Float32Array(3) } as never).vertices).toEqual(
      inputs.cage.vertices,
    );
  });
});

describe("gizmo values", () => {
  it.each([
    ["move", 37, "3.7 mm"],
    ["rotate", 91, "46 deg"],
    ["scale", 150, "x2.72"],
    ["scale", -900, "x0.01"],
    ["scale", 0, "x1.00"],
  ] as const)("%s by %i px shows %s", (mode, u, label) => {
    expect(dragLabel(mode, dragValue(mode, u, 10))).toBe(label);
  });

  it("moves a picked face along its normal on the n handle", () => {
    const selection = cageSelection(picks({ kind: "face", index: 1 }), "F1", cubeCage());
    const n = handleAxes(selection.normal).find((h) => h.handle === "n")!;
    expect(dragOp("form", "F1", selection, "move", "n", n.axis, 5, 0)).toEqual({
      op: "form.move",
      feature_id: "F1",
      vertices: [],
      edges: [],
      faces: [1],
      translate: [0, 0, 5],
      scale: [1, 1, 1],
    });
  });

  it("scales a freeform on the handle's axis, or on all three for the normal", () => {
    const selection = cageSelection(picks({ kind: "face", index: 1 }), "F1", cubeCage());
    const op = (handle: "y" | "n", axis: Vec3) =>
      dragOp("freeform", "F1", selection, "scale", handle, axis, 2.72, 3);
    expect(op("y", [0, 1, 0])).toMatchObject({ op: "freeform.move", scale: [1, 2.72, 1], falloff: 3 });
    expect(op("n", [0, 0, 1])).toMatchObject({ scale: [2.72, 2.72, 2.72], translate: [0, 0, 0] });
  });

  it("points each handle along its axis' screen image, 10 px a millimetre here", () => {
    const project = (p: Vec3) => ({ x: 100 + p[0], y: 100 - p[1] });
    const shown = screenHandles([0, 0, 0], handleAxes(null), undefined, project)!;
    expect(shown.handles.map((h) => h.handle)).toEqual(["x", "y"]);
    expect(shown.handles[1]).toMatchObject({ dir: { x: 0, y: -1 }, pxPerMm: 1, tip: { x: 100, y: 30 } });
  });
});

describe("handle sliders", () => {
  const parameter = (extra: Partial<Parameter>): Parameter => ({ name: "h1", expression: "5 mm", ...extra });
  it.each<[string, Partial<Parameter>, { min: number; max: number; step: number; value: number }]>([
    ["5 mm without bounds", { unit: "mm", value: 5 }, { min: -5, max: 15, step: 0.1, value: 5 }],
    ["20 mm without bounds", { unit: "mm", value: 20 }, { min: -20, max: 60, step: 0.4, value: 20 }],
    [
      "2 cm with bounds",
      { unit: "cm", value: 20, min_value: 0, max_value: 100 },
      { min: 0, max: 10, step: 0.05, value: 2 },
    ],
    ["an integer", { value: 3, integer: true }, { min: -7, max: 13, step: 1, value: 3 }],
    ["its own step", { unit: "mm", value: 5, step: 0.5 }, { min: -5, max: 15, step: 0.5, value: 5 }],
  ])("%s", (_, extra, spec) => {
    const got = sliderSpec(parameter(extra));
    expect(got.min).toBeCloseTo(spec.min, 9);
    expect(got.max).toBeCloseTo(spec.max, 9);
    expect(got.step).toBeCloseTo(spec.step, 9);
    expect(got.value).toBeCloseTo(spec.value, 9);
  });

  it("sends the value with its unit and shows six significant digits", () => {
    expect(paramSetOp(parameter({ unit: "deg", component: "C1" }), 12.5)).toEqual({
      op: "param.set",
      name: "h1",
      expression: "12.5 deg",
      component: "C1",
    });
    expect(sliderText(1 / 3, "mm")).toBe("0.333333 mm");
  });

  it("lists each handle and finds the parameters their amounts use", () => {
    const handle = { name: "h2", vertices: [1, 2, 3, 4], mode: "offset", amount: "h2 * 2", mirrored: 2 };
    expect(handleLine(handle)).toBe("h2: offset by h2 * 2, 4 vertices (2 mirrored)");
    expect(handleLine({ ...handle, vertices: [1], mirrored: 0, mode: "rotate" })).toBe(
      "h2: rotate by h2 * 2, 1 vertex",
    );
    const params: Parameter[] = [
      { name: "h2", expression: "1", component: null },
      { name: "h2", expression: "2", component: "C1" },
    ];
    expect(handleParameters([handle], params, "C1")).toEqual([params[1]]);
    expect(handleParameters([handle], params, null)).toEqual([params[0]]);
    expect(
      freeHandleName([
        { name: "h1", expression: "1" },
        { name: "h3", expression: "1" },
      ]),
    ).toBe("h2");
  });
});

describe("progress", () => {
  it("names each request's progress and hears only its own", () => {
    const id = progressId("convert", 1700000000123);
    expect(id).toMatch(/^(convert|refit)-\d+-\d+$/);
    expect(progressId("refit")).toMatch(/^refit-\d+-\d+$/);
    expect(progressFor(id, { progress_id: id, fraction: 0.4, message: "Fitting" })).toEqual({
      progress_id: id,
      fraction: 0.4,
      message: "Fitting",
    });
    expect(progressFor(id, { progress_id: "convert-1-1", fraction: 0.9, message: "Other" })).toBeNull();
  });
});

describe("conversion parameters", () => {
  const mesh: ConvertSource = { kind: "mesh", featureId: "M1", name: "scan" };
  const topology: ConvertSource = {
    kind: "topology",
    studyId: "S1",
    jobId: "J1",
    threshold: 0.3,
    name: "Topo",
  };
  it.each([
    ["empty", null, null],
    ["0", 0, 0],
  ])("leaves out tolerance and patch size when %s", (_, tolerance, patchSize) => {
    const params = convertParams(
      "d1",
      mesh,
      { ...defaultSettings(mesh), tolerance, patchSize },
      "convert-1-1",
    );
    expect(params).toEqual({ doc_id: "d1", crease_angle: 30, progress_id: "convert-1-1", feature_id: "M1" });
  });

  it("sends a topology result's study, job, threshold and interfaces, starting at 90 degrees", () => {
    const settings = { ...defaultSettings(topology), tolerance: 0.2, fillet: 2 };
    expect(convertParams("d1", topology, settings, "convert-1-2")).toEqual({
      doc_id: "d1",
      crease_angle: 90,
      progress_id: "convert-1-2",
      tolerance: 0.2,
      study_id: "S1",
      job_id: "J1",
      threshold: 0.3,
      interfaces: true,
      fillet: 2,
    });
    expect(convertParams("d1", topology, { ...settings, interfaces: false }, "x")).not.toHaveProperty(
      "fillet",
    );
  });
});

describe("re-lofting", () => {
  it.each([
    [{ dropped_edits: 0, dropped_handles: [] }, "Re-lofted"],
    [{ dropped_edits: 1, dropped_handles: [] }, "Re-lofted with a new topology: 1 cage edit dropped"],
    [
      { dropped_edits: 3, dropped_handles: ["h1", "h2"] },
      "Re-lofted with a new topology: 3 cage edits dropped (handles h1, h2; their parameters stay)",
    ],
  ])("%j says %s", (report, text) => {
    expect(reloftText(report)).toBe(text);
  });
});
