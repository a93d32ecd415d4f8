import { rpc } from "../backend";
import { describe, expect, it } from "vitest";
import { DEFAULT_UNITS, type ExprScope } from "../expr";
import {
  extraKind,
  fieldContourParams,
  fieldSplitRows,
  levelText,
  faceOwner,
  holeSpecRequest,
  holeTitle,
  kFactorLines,
  kFactorRequest,
  offeredLengths,
  standardPartRequest,
  tagTooltip,
  valueRows,
} from "./extras";

const scope: ExprScope = { units: { ...DEFAULT_UNITS }, lookup: () => undefined };

describe("standard hole dimensions", () => {
  it.each([
    [
      { kind: "standard", system: "iso_metric", size: "M6", fit: "clearance" },
      { system: "iso_metric", size: "M6", fit: "clearance", series: "medium", head: "none" },
    ],
    [
      { kind: "standard", system: "unified", size: "1/4-20", fit: "tapped", tolerance_class: "2B" },
      { system: "unified", size: "1/4-20", fit: "tapped", tolerance_class: "2B" },
    ],
    [
      { kind: "standard", system: "iso_metric", size: "M6", fit: "tapped" },
      { system: "iso_metric", size: "M6", fit: "tapped", tolerance_class: null },
    ],
    [{ kind: "simple", diameter: "5 mm" }, null],
    [{ kind: "standard", size: "", fit: "tapped" }, null],
  ])("%j asks %j", (shape, params) => {
    const request = holeSpecRequest(shape);
    expect(request?.params ?? null).toEqual(params);
    if (request) expect([request.method, request.debounceMs]).toEqual([rpc.library.hole_spec, 120]);
  });

  it("titles the answer and writes its values with 4 decimals", () => {
    expect(holeTitle({ designation: "M6", fit: "clearance", series: "fine", drill_diameter: 6.4 })).toBe(
      "M6 clearance (fine): drill 6.4000 mm",
    );
    expect(holeTitle({ designation: "M6", fit: "tapped", drill_diameter: 5 })).toBe(
      "M6 tapped: drill 5.0000 mm",
    );
    expect(valueRows([{ label: "Pitch", value: 20, unit: "1/in", tag: "STD", source: "ASME B1.1" }])).toEqual(
      [{ label: "Pitch", size: "20.0000 per in", tag: "STD", source: "ASME B1.1" }],
    );
    expect(tagTooltip("EST", undefined)).toBe("estimate / design rule, not from a standard");
    expect(tagTooltip("STD", "ISO 273")).toBe("transcribed from the purchased standard: ISO 273");
  });
});

describe("standard parts", () => {
  it("sends the length in mm only when it evaluates", () => {
    expect(
      standardPartRequest({ family: "iso4762", size: "M5", length: "2 cm", grade: "8.8" }, scope)?.params,
    ).toEqual({
      family: "iso4762",
      size: "M5",
      grade: "8.8",
      length: 20,
    });
    expect(standardPartRequest({ family: "iso4762", size: "M5", length: "2 +" }, scope)?.params).toEqual({
      family: "iso4762",
      size: "M5",
    });
    expect(standardPartRequest({ family: "iso4762", size: "" }, scope)).toBeNull();
  });

  it("offers the answer's lengths, or after a failure those in the error's details", () => {
    expect(offeredLengths({ lengths: [10, 12] }, null)).toEqual([10, 12]);
    expect(offeredLengths(null, { details: { lengths: [8, "x", 16] } })).toEqual([8, 16]);
  });
});

describe("the K-factor request", () => {
  const rule = (k_factor?: unknown) => ({
    thickness: "2 mm",
    bend_radius: "0.1 cm",
    ...(k_factor ? { k_factor } : {}),
  });
  const ctx = { type: "sheet_face", featureId: "f-1", docId: "doc-1" };

  it.each([
    [
      "the default material rule",
      rule(),
      { kind: "material", radius: 1, thickness: 2, body: "f-1/body[0]", doc_id: "doc-1" },
    ],
    [
      "a value",
      rule({ kind: "value", k: "0.3 + 0.0000004" }),
      { kind: "value", k: 0.3, radius: 1, thickness: 2 },
    ],
    ["DIN 6935", rule({ kind: "din6935" }), { kind: "din6935", radius: 1, thickness: 2 }],
    [
      "a table of aluminium",
      rule({ kind: "table", material: "aluminium" }),
      { kind: "table", material: "aluminium", radius: 1, thickness: 2 },
    ],
    [
      "a table of anything else",
      rule({ kind: "table", material: "brass" }),
      { kind: "table", material: "steel", radius: 1, thickness: 2 },
    ],
  ])("%s", (_, r, params) => {
    expect(kFactorRequest(r, scope, ctx)?.params).toEqual(params);
  });

  it("asks nothing while thickness or radius is not a positive length", () => {
    expect(kFactorRequest({ thickness: "0 mm", bend_radius: "1 mm" }, scope, ctx)).toBeNull();
    expect(kFactorRequest({ thickness: "1 mm", bend_radius: "x" }, scope, ctx)).toBeNull();
  });

  it("takes a conversion's body from the picked face, without its @ suffix", () => {
    const bodies = [
      { id: "s1/sketch", kind: "sketch", faces: [{ name: "b1/top" }] },
      { id: "b1/body[0]@2", faces: [{ name: "b1/top#1" }] },
    ];
    const owner = faceOwner(bodies, { feature_id: "b1", role: "top", kind: "face" });
    expect(owner).toBe("b1/body[0]@2");
    const request = kFactorRequest(rule(), scope, { ...ctx, type: "sheet_convert", faceBody: owner });
    expect(request?.params.body).toBe("b1/body[0]");
  });

  it("writes K, the allowance and the material note", () => {
    expect(
      kFactorLines(
        { k: 0.4412, allowance_90: 2.34567, material: { name: "Steel", sheet_metal: true, chart: "steel" } },
        "body's",
      ),
    ).toEqual({
      k: "K = 0.4412",
      allowance: "· BA 90° = 2.346 mm",
      note: "From the body's material Steel: steel chart.",
    });
    expect(kFactorLines({ k: 0.5, material: { name: "PLA", sheet_metal: false } }, "default").note).toBe(
      "The default material PLA has no sheet-metal class: steel chart.",
    );
  });

  it("belongs to the sheet rules of three feature types", () => {
    expect(extraKind("sheet_convert", "inputs.rule")).toBe("kFactor");
    expect(extraKind("hole", "inputs.shape")).toBe("hole");
    expect(extraKind("standard_part", "inputs.part")).toBe("part");
    expect(extraKind("extrude", "inputs.rule")).toBeNull();
  });
});

describe("the field split panel", () => {
  const tool = {
    kind: "field",
    source: {
      study_id: "st1",
      job_id: null,
      field: "von_mises",
      component: 0,
      level: 123456,
      unit: "MPa",
      smoothing: 2,
    },
  };

  it("describes the split's source", () => {
    expect(fieldSplitRows(tool, (id) => (id === "st1" ? "Bracket load" : id))).toEqual([
      { label: "Study", value: "Bracket load" },
      { label: "Field", value: "von mises, component 1" },
      { label: "Level", value: "1.235e+5 MPa" },
      { label: "Smoothing", value: "2 iterations" },
      { label: "Result", value: "-" },
    ]);
    expect(fieldSplitRows({ kind: "field", source: null }, String)).toBeNull();
    expect(fieldSplitRows({ kind: "plane" }, String)).toBeNull();
  });

  it.each([
    [12.3456, "12.35"],
    [0.0005, "5.000e-4"],
    [0, "0"],
    [99999, "1.000e+5"],
  ])("writes the level %d as %s", (level, shown) => {
    expect(levelText(level, "")).toBe(shown);
  });

  it("sends the level only when it was changed", () => {
    expect(fieldContourParams(tool, "f-1", "doc-1", 123456)).toEqual({
      study_id: "st1",
      feature_id: "f-1",
      doc_id: "doc-1",
    });
    expect(fieldContourParams(tool, "f-1", "doc-1", 5).level).toBe(5);
    expect(extraKind("split_face", "inputs.tool")).toBe("fieldSplit");
  });
});
