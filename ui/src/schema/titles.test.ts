import { describe, expect, it } from "vitest";
import { errorsText, featureInputsSummary, featureTypeDisplayName, opTitle } from "./titles";
import type { DocumentLike } from "./types";

const doc: DocumentLike = {
  features: [
    { id: "f1", name: "Sketch1" },
    { id: "f2", name: "Extrude1" },
    { id: "f3", name: "Sketch2" },
  ],
  components: [{ id: "c1", name: "Bracket" }],
  occurrences: [
    { id: "o1", name: "Bracket:1" },
    { id: "o2", name: "Bolt:1" },
  ],
  configurations: [
    { component: null, rows: [{ id: "r1", name: "Small" }] },
    { component: "c1", rows: [{ id: "r2", name: "Long" }] },
  ],
};

describe("opTitle", () => {
  const rows: [string, unknown, string][] = [
    ["missing op", null, "(no op)"],
    [
      "param.create with component, source and exposed",
      {
        op: "param.create",
        component: "c1",
        name: "w",
        expression: "10 mm",
        source: { kind: "SPEC", text: "" },
        exposed: true,
      },
      "Create parameter Bracket.w = 10 mm [SPEC] (exposed)",
    ],
    [
      "param.create plain",
      { op: "param.create", name: "w", expression: "10 mm" },
      "Create parameter w = 10 mm",
    ],
    [
      "param.set_exposed false",
      { op: "param.set_exposed", name: "w", exposed: false },
      "Unexpose parameter w",
    ],
    [
      "param.set_exposed in a component",
      { op: "param.set_exposed", name: "w", component: "c1", exposed: true },
      "Expose parameter Bracket.w",
    ],
    [
      "param.set with every change",
      {
        op: "param.set",
        name: "w",
        expression: "2 mm",
        unit: "mm",
        source: { kind: "EST" },
        comment: "guess",
      },
      'Set parameter w = 2 mm, unit mm, source EST, comment "guess"',
    ],
    [
      "param.set with only the empty unit",
      { op: "param.set", name: "w", unit: "" },
      "Set parameter w unit none",
    ],
    ["param.set with no change", { op: "param.set", name: "w" }, "Set parameter w"],
    ["param.delete", { op: "param.delete", name: "w" }, "Delete parameter w"],
    [
      "occurrence.set_parameters",
      {
        op: "occurrence.set_parameters",
        occurrence_id: "o1",
        clear: true,
        parameters: { w: "5 mm", h: null },
      },
      "Override Bracket:1: clear, w = 5 mm, reset h",
    ],
    [
      "occurrence.set_parameters by path, nothing",
      { op: "occurrence.set_parameters", occurrence_id: "o1/o2", parameters: {} },
      "Override Bolt:1: nothing",
    ],
    [
      "occurrence.set_parameters of an unknown occurrence",
      { op: "occurrence.set_parameters", occurrence_id: "zz" },
      "Override zz: nothing",
    ],
    [
      "occurrence.set_configuration",
      { op: "occurrence.set_configuration", occurrence_id: "o1", configuration_id: "r2" },
      "Bracket:1 uses Long",
    ],
    [
      "occurrence.set_configuration none",
      { op: "occurrence.set_configuration", occurrence_id: "o1", configuration_id: null },
      "Bracket:1 uses its component's configuration",
    ],
    [
      "configuration.create of a component",
      { op: "configuration.create", name: "Big", component: "c1" },
      "Create configuration Big of Bracket",
    ],
    ["configuration.create", { op: "configuration.create", name: "Big" }, "Create configuration Big"],
    ["configuration.edit", { op: "configuration.edit", configuration_id: "r1" }, "Edit configuration Small"],
    [
      "configuration.activate",
      { op: "configuration.activate", configuration_id: "r2" },
      "Activate configuration Long",
    ],
    [
      "configuration.activate none",
      { op: "configuration.activate", configuration_id: "" },
      "No active configuration",
    ],
    [
      "configuration.delete unknown",
      { op: "configuration.delete", configuration_id: "r9" },
      "Delete configuration r9",
    ],
    [
      "feature.create named",
      {
        op: "feature.create",
        name: "Base",
        inputs: {
          type: "extrude",
          extent: { kind: "distance", distance: "10 mm" },
          profiles: [{ sketch_id: "f1" }],
        },
      },
      'Create Extrude "Base" (new 10 mm from Sketch1)',
    ],
    [
      "feature.create of a type without a summary",
      { op: "feature.create", inputs: { type: "shell" } },
      "Create shell ()",
    ],
    [
      "feature.edit",
      { op: "feature.edit", feature_id: "f2", inputs: { type: "revolve" } },
      "Edit Extrude1 (full new)",
    ],
    [
      "feature.delete with dependents",
      { op: "feature.delete", feature_id: "f2", cascade: true },
      "Delete Extrude1 and dependents",
    ],
    ["feature.delete of an unknown id", { op: "feature.delete", feature_id: "f9" }, "Delete f9"],
    ["feature.suppress", { op: "feature.suppress", feature_id: "f2" }, "Suppress Extrude1"],
    [
      "feature.suppress false",
      { op: "feature.suppress", feature_id: "f2", suppressed: false },
      "Unsuppress Extrude1",
    ],
    ["feature.rename", { op: "feature.rename", feature_id: "f2", name: "Base" }, "Rename Extrude1 to Base"],
    [
      "feature.reorder index 0",
      { op: "feature.reorder", feature_id: "f2", index: 0 },
      "Move Extrude1 to position 1",
    ],
    [
      "feature.set_status",
      { op: "feature.set_status", feature_id: "f2", status: { state: "ok" } },
      "Status of Extrude1: ok",
    ],
    [
      "feature.set_status without state",
      { op: "feature.set_status", feature_id: "f2" },
      "Status of Extrude1: ?",
    ],
    ["timeline.rollback index 0", { op: "timeline.rollback", index: 0 }, "Roll timeline back to position 0"],
    ["timeline.rollback forward", { op: "timeline.rollback", index: null }, "Roll timeline forward"],
    ["any other op", { op: "sketch.add_entity", sketch_id: "f1" }, "sketch add entity"],
    ["any other op with underscores in the family", { op: "motion_study.create" }, "motion study create"],
  ];
  it.each(rows)("%s", (_name, op, title) => {
    expect(opTitle(op, doc)).toBe(title);
  });
});

describe("featureInputsSummary", () => {
  const rows: [string, unknown, string][] = [
    ["sketch on a standard plane", { type: "sketch", plane: { kind: "standard", plane: "XZ" } }, "on XZ"],
    ["sketch on a face", { type: "sketch", plane: { kind: "face", face: {} } }, "on face"],
    [
      "extrude symmetric, cut",
      { type: "extrude", operation: "cut", extent: { kind: "symmetric", distance: "4 mm" } },
      "cut 4 mm",
    ],
    [
      "extrude two sides, from two sketches",
      {
        type: "extrude",
        extent: { kind: "two_sides", side1: "3 mm", side2: "2 mm" },
        profiles: [{ sketch_id: "f1" }, { sketch_id: "f3" }],
      },
      "new 3 mm / 2 mm from Sketch1, Sketch2",
    ],
    ["extrude up to an object", { type: "extrude", extent: { kind: "to_face" } }, "new to object"],
    ["revolve with defaults", { type: "revolve" }, "full new"],
    [
      "revolve by angle, join",
      { type: "revolve", extent: { kind: "angle" }, operation: "join" },
      "angle join",
    ],
    ["fillet", { type: "fillet", radius: "2 mm", edges: [{}, {}] }, "r = 2 mm, 2 edge(s)"],
    ["chamfer", { type: "chamfer", kind: "distance_angle", edges: [{}] }, "distance angle, 1 edge(s)"],
    [
      "rectangular pattern",
      {
        type: "pattern_rectangular",
        directions: [
          { count: "3", spacing: "10 mm" },
          { count: "2", spacing: "5 mm" },
        ],
      },
      "3 × 10 mm",
    ],
    ["circular pattern with the default angle", { type: "pattern_circular", count: "6" }, "6 × 360 deg"],
    ["circular pattern", { type: "pattern_circular", count: "4", angle: "90 deg" }, "4 × 90 deg"],
    ["path pattern", { type: "pattern_path", count: "5", spacing: "8 mm" }, "5 × 8 mm along the path"],
    ["sketch point pattern", { type: "pattern_sketch", points: ["p1", "p2", "p3"] }, "at 3 point(s)"],
    [
      "standard part, cosmetic",
      { type: "standard_part", part: { family: "iso4762", size: "M8", length: "20 mm" }, lod: "cosmetic" },
      "iso4762 M8 x 20 mm",
    ],
    [
      "standard part without length, detailed",
      { type: "standard_part", part: { family: "iso4032", size: "M8" }, lod: "detailed" },
      "iso4032 M8, detailed",
    ],
    ["any other type", { type: "shell", thickness: "1 mm" }, ""],
    ["no inputs", undefined, ""],
  ];
  it.each(rows)("%s", (_name, inputs, summary) => {
    expect(featureInputsSummary(inputs, doc)).toBe(summary);
  });
});

describe("featureTypeDisplayName", () => {
  it.each([
    ["construction_csys", "Coordinate System"],
    ["pattern_sketch", "Sketch Point Pattern"],
    ["import_step", "Import STEP"],
    ["thread", "thread"],
    ["toString", "toString"],
  ])("%s -> %s", (type, name) => {
    expect(featureTypeDisplayName(type)).toBe(name);
  });
});

describe("errorsText", () => {
  it("joins the messages by line breaks", () => {
    expect(errorsText([{ message: "a" }, { message: "b" }])).toBe("a\nb");
  });
  it("says the operation failed when there is no message", () => {
    expect(errorsText([])).toBe("Operation failed");
    expect(errorsText(undefined)).toBe("Operation failed");
  });
});
