import { describe, expect, it } from "vitest";
import type { BodyMeta } from "../mesh/qovr";
import { sourceTagClass } from "../dialog/extras";
import {
  bendFaces,
  bendRow,
  bendSummary,
  chosenBody,
  dxfFileName,
  flatFacts,
  flatFrame,
  FLAT_TEXTS,
  largeArc,
  overlapText,
  readFlat,
  shapePath,
  sheetMetalGroups,
  unfoldFace,
} from "./flatPattern";
import { useFlatPatternStore } from "./flatPatternStore";

const plain = {
  width: 120.5,
  height: 80.25,
  area: 9670.125,
  thickness: 2,
  overlap: 2.5,
  rule: { bend_radius: 2, k: 0.4412, k_tag: "EST" },
  outline: [
    {
      kind: "polyline",
      points: [
        [0, 0],
        [120.5, 0],
        [120.5, 80.25],
        [0, 80.25],
        [0, 0],
      ],
    },
  ],
  bends: [],
};

describe("flat pattern", () => {
  it("shows a flat without bends: label, facts with the K source, the overlap warning, margin and stroke", () => {
    const flat = readFlat(plain);
    expect(FLAT_TEXTS.drawing(flat.width, flat.height)).toBe("Flat pattern 120.50 × 80.25 mm");
    const facts = Object.fromEntries(flatFacts(flat).map((f) => [f.label, f]));
    expect(facts["Developed size"].value).toBe("120.500 × 80.250 mm");
    expect(facts["Area"].value).toBe("9670.1 mm²");
    expect(facts["K-factor"].value).toBe("0.441");
    expect(facts["K-factor"].tag).toEqual({ tag: "EST" });
    expect(sourceTagClass(facts["K-factor"].tag!.tag)).toBe("source-tag tag-est");
    expect(facts["Bends"].value).toBe("0");
    expect(overlapText(flat)).toBe("The flat overlaps itself (2.50 mm²): flanges collide when unfolded.");
    expect(overlapText({ overlap: 1e-7 })).toBeNull();
    expect(flat.bends).toEqual([]);
    const frame = flatFrame(flat);
    expect(frame.margin).toBeCloseTo(4.82, 10);
    expect(frame.stroke).toBeCloseTo(0.482, 10);
    // y points up: the view box starts above the flat's top edge.
    expect(frame.viewBox).toBe("-4.82 -85.07 130.14 89.89");
  });

  it("tells a bend in one line and in the table's columns", () => {
    const bend = readFlat({
      bends: [
        {
          face: "f1/bend[0]",
          direction: "up",
          angle_deg: 90,
          radius: 2,
          k: 0.44,
          k_tag: "REF",
          allowance: 3.82,
        },
      ],
    }).bends[0];
    expect(bendSummary(bend)).toBe("UP 90.000° R2 K0.44 BA3.82");
    expect(bendRow(bend)).toMatchObject({ angle: "90.00°", radius: "2.000", k: "0.440", allowance: "3.820" });
  });

  it.each([
    [10, 350, true],
    [350, 10, false],
    [0, 180, false],
    [270, 90, false],
    [90, 271, true],
  ])("an arc from %d° to %d° takes the large arc: %s", (start, end, large) => {
    expect(largeArc(start, end)).toBe(large);
    const path = shapePath({ kind: "arc", center: [0, 0], radius: 5, start, end });
    expect(/A5 5 0 (\d) 0 /.exec(path)?.[1]).toBe(large ? "1" : "0");
  });

  it("draws a circle as two half arcs, and lines with y pointing up", () => {
    const circle = shapePath({ kind: "circle", center: [10, 20], radius: 5 });
    expect(circle).toBe("M15 -20 A5 5 0 0 0 5 -20 A5 5 0 0 0 15 -20");
    expect(
      shapePath({
        kind: "line",
        points: [
          [1, 2],
          [3, 4],
        ],
      }),
    ).toBe("M1 -2 L3 -4");
  });

  it.each([
    ["Bracket", undefined, "Bracket-f-1a2b_body_0_-flat.dxf"],
    ["A/B: C", undefined, "A_B_ C-f-1a2b_body_0_-flat.dxf"],
    [null, undefined, "part-f-1a2b_body_0_-flat.dxf"],
    ["Bracket", "../../etc/flat.dxf", "flat.dxf"],
    ["Bracket", "C:\\out\\x.dxf", "x.dxf"],
  ])("names the DXF of %s (backend name %s) %s", (doc, filename, name) => {
    expect(dxfFileName(filename, doc, "f-1a2b/body[0]")).toBe(name);
  });

  it("finds the faces of a bend by exact name or its name and #", () => {
    const faces = [
      { name: "f1/bend[0]" },
      { name: "f1/bend[0]#2" },
      { name: "f1/bend[0]x" },
      { name: "f1/bend[1]" },
    ];
    expect(bendFaces("f1/bend[0]", faces)).toEqual(["f1/bend[0]", "f1/bend[0]#2"]);
  });

  it("unfolds from a face split at its first /", () => {
    expect(unfoldFace("f-1/face[3]/x")).toEqual({ feature_id: "f-1", role: "face[3]/x", kind: "face" });
    expect(unfoldFace("nofeature")).toBeNull();
  });

  const meta = (id: string, extra: Partial<BodyMeta> = {}): BodyMeta =>
    ({
      id,
      name: "",
      feature_id: id.split("/")[0],
      color: [1, 1, 1, 1],
      faces: [],
      edges: [],
      vertices: [],
      sheet_metal: { thickness: 1, bend_radius: 1, flat: false },
      ...extra,
    }) as BodyMeta;

  it("lists sheet-metal bodies once per id before the @, grouped by component with the root first", () => {
    const groups = sheetMetalGroups(
      [
        meta("c1f/body[0]", { component_id: "c1" }),
        meta("f1/body[0]@o1"),
        meta("f1/body[0]@o2"),
        meta("f2/body[0]", { sheet_metal: undefined }),
        meta("f3/body[0]", { preview: "result" }),
      ],
      [{ id: "c1", name: "Bracket" }],
    );
    expect(groups.map((g) => [g.name, g.bodies.map((b) => b.id)])).toEqual([
      ["Root", ["f1/body[0]"]],
      ["Bracket", ["c1f/body[0]"]],
    ]);
    expect(chosenBody(groups, { body: null, face: null }, "c1")?.body.id).toBe("c1f/body[0]");
    expect(chosenBody(groups, { body: "f1/body[0]", face: null }, "c1")?.group.name).toBe("Root");
    expect(chosenBody([], { body: null, face: null }, null)).toBeNull();
  });

  it("the store opens for a body, merges changes and closes", () => {
    const store = useFlatPatternStore.getState();
    store.set({ face: "x" });
    expect(useFlatPatternStore.getState().panel).toBeNull();
    store.open("f1/body[0]");
    store.set({ face: "f1/face[2]" });
    expect(useFlatPatternStore.getState().panel).toEqual({ body: "f1/body[0]", face: "f1/face[2]" });
    store.close();
    expect(useFlatPatternStore.getState().panel).toBeNull();
  });
});
