import { describe, expect, it } from "vitest";
import { analysisOf, offeredKinds, withConditionKind } from "./catalogue";
import { feaTopoCodec } from "./picks";
import { readStudy } from "./study";
import {
  conditionSummary,
  connectorSummary,
  contactNumerics,
  contactSummary,
  weldSummary,
} from "./summaries";
import { loadOpsSchema } from "../schema";

// Studies are read with the embedded schema, which the page loads before it shows a document.
await loadOpsSchema();

describe("study records", () => {
  it("reads a study of only its analysis and name with every other field at its default", () => {
    const study = readStudy({ analysis: "static", name: "Bracket" });
    expect(study.connections).toEqual({ mode: "merge", penalty: 100, tolerance: 0.001 });
    expect(study.mesh).toMatchObject({ order: 2, curved: true, grading: 0.3, size: null, refinements: [] });
    expect(study.solver).toEqual({ reference_temperature: 20 });
    expect(study).toMatchObject({
      excluded: [],
      loads: [],
      fastener_bolts: "connector",
      joints: "ignore",
      cfd: null,
      component: null,
    });
  });

  it("fills the records below a study too, and keeps a null as the backend's default", () => {
    const study = readStudy({ name: "x", loads: [{ kind: "bolt_preload", id: "l1" }], cfd: null });
    expect(study.analysis).toBe("static");
    expect(study.loads[0]).toMatchObject({
      direction: "vector",
      control: "force",
      scatter: "mean",
      sequence: 1,
    });
    expect(study.cfd).toBeNull();
    expect(analysisOf("nonsense")).toBe("static");
  });
});

const labels = (analysis: Parameters<typeof offeredKinds>[0], prestressed = false) =>
  offeredKinds(analysis, prestressed).map((k) => k.label);

describe("offered condition kinds", () => {
  it.each<[string, Parameters<typeof offeredKinds>[0], boolean, string[]]>([
    [
      "thermal: the four thermal kinds",
      "thermal",
      false,
      ["Temperature", "Heat flux", "Convection", "Heat source"],
    ],
    [
      "modal without prestress: the supports and body temperature",
      "modal",
      false,
      ["Fixed", "Displacement", "Frictionless", "Remote displacement", "Body temperature"],
    ],
    ["cfd: none", "cfd", false, []],
  ])("%s", (_, analysis, prestressed, expected) => {
    expect(labels(analysis, prestressed)).toEqual(expected);
  });

  it("offers initial velocities to transient studies only and aerodynamic loads to static and transient ones", () => {
    expect(labels("transient")).toContain("Initial velocity");
    expect(labels("static")).not.toContain("Initial velocity");
    expect(labels("static")).toContain("Aerodynamic");
    expect(labels("buckling")).not.toContain("Aerodynamic");
    expect(labels("thermal_stress")).not.toContain("Body temperature");
    expect(labels("modal", true)).toContain("Force");
  });

  it("keeps the targets and name when the type changes, unless the new kind works on bodies", () => {
    const force = {
      id: "l1",
      kind: "force",
      name: "F",
      targets: [{ feature_id: "f", role: "face1", kind: "face" }],
    };
    expect(withConditionKind(force, "pressure")).toEqual({ ...force, kind: "pressure", magnitude: 1 });
    expect(withConditionKind(force, "gravity")).toEqual({
      id: "l1",
      kind: "gravity",
      name: "F",
      vector: [0, 0, -9810],
    });
  });
});

describe("summaries", () => {
  it.each<[Record<string, unknown>, string]>([
    [{ kind: "fixed" }, "all directions"],
    [{ kind: "displacement", x: 0, z: 1.5 }, "x = 0, z = 1.5 mm"],
    [{ kind: "force", vector: [0, 0, -100] }, "(0, 0, -100) N"],
    [{ kind: "force", direction: "normal", per_area: true, magnitude: 2 }, "2 MPa along the normal"],
    [{ kind: "pressure", magnitude: 1, cavity: { volume: 500 } }, "500 mm³ injected, fluid cavity"],
    [
      { kind: "remote_force", vector: [1, 2, 3], point: [0, 0, 0], coupling: "rigid" },
      "(1, 2, 3) N at (0, 0, 0), rigid",
    ],
    [{ kind: "remote_displacement", x: 0, rz: 5 }, "x = 0 mm, rz = 5°, rigid"],
    [{ kind: "convection", magnitude: 10, ambient: 20 }, "h 10 W/(m² K), 20 °C"],
    [
      { kind: "aerodynamic", source_study: "fs-1", source_job: "0123456789ab" },
      "from CFD study Wing (run 01234567) × 1",
    ],
    [{ kind: "aerodynamic" }, "no CFD study chosen"],
    [
      { kind: "bolt_preload", magnitude: 12345.678, tightening_factor: 1.6, thread: [{}], sequence: 2 },
      "12346 N preload, αA 1.6 (mean), thread, step 2",
    ],
    [{ kind: "bolt_preload" }, "nominal preload of the screw"],
  ])("%j reads %s", (load, text) => {
    expect(conditionSummary(load, (id) => (id === "fs-1" ? "Wing" : undefined))).toBe(text);
  });

  it("describes pairs, connectors and welds", () => {
    expect(contactSummary({ interference: 0.02 }, 0.2)).toBe("Frictional, μ 0.2, fit 0.02 mm");
    expect(contactSummary({ kind: "frictional" }, 0)).toBe("Frictionless (μ 0)");
    expect(contactSummary({ kind: "no_separation" }, 0.2)).toBe("No separation");
    expect(contactNumerics({ penalty: 10, stabilize: "factor", stabilize_factor: 1e-6 })).toBe(
      "stiffness 10, stabilization factor 0.000001",
    );
    expect(connectorSummary({ kind: "spring", axial: 1000, a: {} })).toBe("axial 1000 N/mm, to the ground");
    expect(connectorSummary({ kind: "coupling", a: {} })).toBe("rigid coupling");
    expect(weldSummary({ kind: "butt", sides: "double", rest: "none" })).toBe(
      "full penetration, both sides, rest free",
    );
    expect(weldSummary({ kind: "spot", diameter: 5, holes: [{}, {}] })).toBe("d 5 mm through 2 holes");
  });
});

describe("pick codec", () => {
  const meta = { id: "b@o", feature_id: "f1", occurrence_id: "asm/o2" } as never;

  it("takes faces of an instance with its occurrence, never whole bodies", () => {
    const ref = feaTopoCodec.fromRef({ bodyId: "b@o", kind: "face", name: "f1/face3" }, meta);
    expect(ref).toEqual({ feature_id: "f1", role: "face3", kind: "face", occurrence: "asm/o2" });
    expect(feaTopoCodec.fromRef({ bodyId: "b@o", kind: "body", name: "" }, meta)).toBeNull();
    expect(feaTopoCodec.key(ref!)).toBe("f1/face3:face@asm/o2");
    expect(feaTopoCodec.label(ref!, () => "Plate")).toBe("Plate.face3 @o2");
  });
});
