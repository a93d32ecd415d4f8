// The drawing's rules without a page: letters, datum texts, tolerance rows,
// the sheet's coordinates and hit tests, views made from two points, the
// operations of a new drawing, revisions and export names.
import { describe, expect, it } from "vitest";
import {
  createOps,
  editOp,
  exportName,
  newSheetForm,
  revisionOp,
  sheetFormOf,
  todayUtc,
  withStandard,
} from "./drawingModel";
import {
  detailFrom,
  initialViewBox,
  sectionFrom,
  sideOf,
  viewAt,
  viewPoint,
  zoomViewBox,
  type LayoutView,
} from "./sheetGeometry";
import {
  datumsText,
  LETTERS,
  nextDatumLetter,
  nextRevision,
  normaliseRow,
  parseDatums,
  type ToleranceRow,
} from "./symbols";

describe("letters", () => {
  it.each([
    [null, "A"],
    ["H", "J"],
    ["N", "P"],
    ["Z", "ZA"],
    ["AZ", "AZA"],
    ["3", "4"],
    ["9", "10"],
    ["I", "IA"],
  ])("the revision after %s is %s", (last, next) => expect(nextRevision(last)).toBe(next));

  it.each([
    [["A", "B", "C"], "D"],
    [["A", "C"], "B"],
    [[...LETTERS], "AA"],
    [[...LETTERS, "AA", "AB"], "AC"],
  ])("with %j in use the next datum is %s", (used, next) => expect(nextDatumLetter(used)).toBe(next));

  it("reads datum texts and shows them back", () => {
    const datums = parseDatums("A, B(M) | c-d(l)");
    expect(datums).toEqual([
      { letters: "A" },
      { letters: "B", material: "mmr" },
      { letters: "C-D", material: "lmr" },
    ]);
    expect(datumsText(datums)).toBe("A, B(M), C-D(L)");
    expect(parseDatums("a;b  x1")).toEqual([{ letters: "A" }, { letters: "B" }, { letters: "X1" }]);
  });
});

describe("tolerance rows", () => {
  const row = (patch: Partial<ToleranceRow>): ToleranceRow => ({
    characteristic: "flatness",
    value: 0.05,
    ...patch,
  });
  it.each([
    [
      "flatness drops its datums and a diameter zone",
      row({ datums: [{ letters: "A" }], zone: "diameter" }),
      [],
      "linear",
    ],
    [
      "position keeps a spherical zone",
      row({ characteristic: "position", zone: "spherical" }),
      undefined,
      "spherical",
    ],
    [
      "parallelism keeps a diameter zone and datums",
      row({ characteristic: "parallelism", zone: "diameter", datums: [{ letters: "A" }] }),
      [{ letters: "A" }],
      "diameter",
    ],
    [
      "symmetry turns a spherical zone linear",
      row({ characteristic: "symmetry", zone: "spherical" }),
      undefined,
      "linear",
    ],
  ])("%s", (_, given, datums, zone) => {
    const normal = normaliseRow(given);
    expect(normal.datums).toEqual(datums);
    expect(normal.zone).toBe(zone);
  });
});

describe("the sheet's coordinates", () => {
  const view = (id: string, box: LayoutView["box"], patch: Partial<LayoutView> = {}): LayoutView => ({
    id,
    box,
    position: [100, 80],
    scale: 0.5,
    center: [0, 0],
    ...patch,
  });

  it("starts with the whole A3 sheet and a margin, and zooms 1.15 per step about the pointer", () => {
    expect(initialViewBox({ width: 420, height: 297 })).toEqual([-6, -6, 432, 309]);
    const zoomed = zoomViewBox([0, 0, 100, 50], [50, 25], 1);
    expect(zoomed.map((v) => Math.round(v * 1000) / 1000)).toEqual([-7.5, -3.75, 115, 57.5]);
  });

  it("maps a paper point into the view's model coordinates", () => {
    expect(viewPoint(view("v", [0, 0, 1, 1]), [110, 90])).toEqual([20, 20]);
  });

  it.each([
    ["2 mm outside a base view", "base", [52, 40], "v"],
    ["4 mm outside a base view", "base", [54, 40], null],
    ["8 mm outside a section view", "section", [58, 40], "v"],
    ["near the top edge, above it on paper (y up)", "base", [25, 62], "v"],
    ["below the bottom edge, y up", "base", [25, -4], null],
  ])("%s", (_, kind, paper, hit) => {
    const box: LayoutView["box"] = [0, 0, 50, 60];
    expect(viewAt([view("v", box)], paper as [number, number], () => kind)?.id ?? null).toBe(hit);
  });

  it("takes the smallest box when boxes overlap", () => {
    const views = [view("big", [0, 0, 100, 100]), view("small", [40, 40, 60, 60])];
    expect(viewAt(views, [50, 50], () => "base")?.id).toBe("small");
  });

  it.each([
    [[70, -10], "below_right"],
    [[-5, 80], "above_left"],
    [[25, 70], "above"],
    [[60, 30], "right"],
    [[25, 2], "below"],
    [[48, 30], "right"],
  ])("a point at %j lies %s of the box", (paper, side) => {
    expect(sideOf([0, 0, 50, 60], paper as [number, number])).toBe(side);
  });

  it("makes details and sections only from two distinct points, rounded to 0.01", () => {
    expect(detailFrom("v", [1, 1], [1.1, 1])).toEqual({
      kind: "detail",
      parent: "v",
      center: [1, 1],
      radius: 0.5,
      scale: "2:1",
    });
    expect(detailFrom("v", [1, 1], [1.0005, 1])).toBeNull();
    expect(detailFrom("v", [0, 0], [3.14159, 0])?.radius).toBe(3.14);
    expect(sectionFrom("v", [0.004, 1.236], [10, 1.236])).toEqual({
      kind: "section",
      parent: "v",
      cut: [
        [0, 1.24],
        [10, 1.24],
      ],
    });
    expect(sectionFrom("v", [0, 0], [0, 0.0002])).toBeNull();
  });
});

describe("drawings", () => {
  it("creates the drawing, its base view and three projected views", () => {
    const ops = createOps("dwg-1", newSheetForm("Bracket"));
    expect(ops.map((o) => o.op)).toEqual([
      "drawing.create",
      "drawing.add_view",
      "drawing.add_view",
      "drawing.add_view",
      "drawing.add_view",
    ]);
    expect(ops[0]).toMatchObject({
      drawing_id: "dwg-1",
      name: "Bracket",
      template: "iso",
      sheet: { size: "A3", orientation: "landscape", scale: "1:1", projection: "first_angle" },
      title_block: { template: "iso7200" },
    });
    expect(ops[1].view).toEqual({ id: "dwg-1-base", kind: "base", orientation: "front", position: null });
    expect(ops.slice(2).map((o) => o.view)).toEqual([
      { id: "dwg-1-base-right", kind: "projected", parent: "dwg-1-base", direction: "right", position: null },
      { id: "dwg-1-base-below", kind: "projected", parent: "dwg-1-base", direction: "below", position: null },
      {
        id: "dwg-1-base-below_right",
        kind: "projected",
        parent: "dwg-1-base",
        direction: "below_right",
        position: null,
        scale: null,
      },
    ]);
  });

  it.each([
    ["an isometric base view", { baseView: "iso" }, 2],
    ["no projected views", { projected: false }, 2],
    ["no base view", { baseView: "none" }, 1],
  ])("with %s adds no projected views", (_, patch, count) => {
    expect(createOps("dwg-1", { ...newSheetForm(""), ...patch })).toHaveLength(count);
  });

  it("names a new drawing after the document, and switches standards both ways", () => {
    const form = newSheetForm(null);
    expect(form.name).toBe("Drawing");
    const asme = withStandard(form, "asme");
    expect([asme.sheet.size, asme.sheet.projection, asme.template]).toEqual([
      "ANSI_B",
      "third_angle",
      "asme_y14_1",
    ]);
    expect(createOps("d", asme)[0].template).toBe("asme");
    const iso = withStandard(asme, "iso");
    expect([iso.sheet.size, iso.sheet.projection, iso.template]).toEqual(["A3", "first_angle", "iso7200"]);
  });

  it("edits only the changed title fields and the template when it changed", () => {
    const drawing = {
      id: "d",
      name: "D",
      title_block: { template: "iso7200", fields: { title: "T", company: "C" } },
    };
    const form = sheetFormOf(drawing);
    expect(editOp(drawing, { ...form, fields: { ...form.fields, company: "K" } })).toEqual({
      op: "drawing.edit",
      drawing_id: "d",
      name: "D",
      sheet: form.sheet,
      title_fields: { company: "K" },
    });
    expect(editOp(drawing, withStandard(form, "asme")).title_template).toBe("asme_y14_1");
  });

  it("writes revisions with today's UTC date", () => {
    const late = new Date(Date.UTC(2026, 2, 5, 23, 59));
    expect(todayUtc(late)).toBe("2026-03-05");
    const first = revisionOp({ id: "d", name: "D" }, late);
    expect(first.op).toMatchObject({
      op: "drawing.add_annotation",
      item: { kind: "revision_table", rows: [{ rev: "A", description: "First issue", date: "2026-03-05" }] },
    });
    const rows = [{ rev: "H", description: "x", date: "2026-01-01" }];
    const next = revisionOp(
      { id: "d", name: "D", annotations: [{ id: "t", kind: "revision_table", rows }] },
      late,
    );
    expect(next).toEqual({
      id: "t",
      op: {
        op: "drawing.edit_annotation",
        drawing_id: "d",
        annotation_id: "t",
        set: { rows: [...rows, { rev: "J", description: "", date: "2026-03-05" }] },
      },
    });
  });

  it.each([
    ["D1.pdf", "pdf", "D1.pdf"],
    ["../x.pdf", "pdf", "x.pdf"],
    ["/home/u/.config\\evil.dxf", "dxf", "evil.dxf"],
    ["..", "svg", "drawing.svg"],
    [undefined, "svg", "drawing.svg"],
  ])("an export named %s is saved as %s", (name, format, saved) =>
    expect(exportName(name, format)).toBe(saved),
  );
});
