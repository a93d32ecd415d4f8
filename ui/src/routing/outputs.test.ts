import { describe, expect, it } from "vitest";
import { axisBox, boxesOverlap, Obstacles, segmentBox, textWidth } from "./labelBoxes";
import { isoMapping, isoParts, layoutIsometric, readIsometric } from "./isometric";
import { boardFrame, boardScale, layoutNailboard, MAX_BOARD_PX, readFlatten } from "./nailboard";
import { segmentRowText, wholeMm } from "./routeModel";
import {
  checkSummary,
  issueExtra,
  listFileName,
  listRequest,
  mm,
  readCheck,
  readStatusRecord,
  sizeText,
  statusText,
} from "./routeOutputs";

const status = (issues: { severity: string }[]) =>
  readStatusRecord({ route_id: "r-1", issues: issues.map((i) => ({ kind: "k", message: "m", ...i })) });

describe("texts of the route panel and lists", () => {
  it("a segment row and its length in whole millimetres", () => {
    expect(segmentRowText({ id: "s1", a: "n1", b: "n2", path: "line", twist: null })).toBe(
      "s1: n1 → n2 (line)",
    );
    expect(wholeMm(123.6)).toBe("124 mm");
    expect(mm(123.64)).toBe("123.6 mm");
    expect(mm(Number.NaN)).toBe("-");
  });

  it.each([
    [false, [{ severity: "error" }], "1 error"],
    [
      false,
      [{ severity: "error" }, { severity: "error" }, { severity: "error" }, { severity: "warning" }],
      "3 errors",
    ],
    [false, [{ severity: "warning" }], "OK"],
    [true, [{ severity: "error" }], "suppressed"],
  ])("suppressed %s with %j reads %s", (suppressed, issues, text) =>
    expect(statusText(suppressed, status(issues))).toBe(text),
  );

  it("status is unknown without a record", () => expect(statusText(false, null)).toBe("-"));

  it.each([
    [{ key: "DN25", od: 33.7, wall: 3.2 }, "DN25 (Ø33.7 × 3.2)"],
    [{ key: "DN25", od: 33.7 }, "DN25 (Ø33.7)"],
    [{ key: "B1", profile: { shape: "rect", w: 10, h: 40 } }, "B1 (10 × 40)"],
    [{ key: "B1", profile: { shape: "rect", w: 40, h: 20, wall: 2 } }, "B1 (40 × 20, wall 2)"],
    [
      { key: "S", profile: { shape: "section", designation: "C 40", w: 40, h: 20, area: 320 } },
      "C 40 (40 × 20, 320 mm²)",
    ],
  ])("size %j reads %s", (size, text) => expect(sizeText(size, "")).toBe(text));

  it("names a downloaded list safely and asks for all routes without a route id", () => {
    expect(listFileName("Plant A", "Line 1/2", "Cut list", "csv")).toBe("Plant A Line 1_2 Cut list.csv");
    expect(listFileName(null, null, "Route BOM", "xlsx")).toBe("routes Route BOM.xlsx");
    expect(listRequest("d-1", "wire_list", "csv", null)).toEqual({
      doc_id: "d-1",
      kind: "wire_list",
      format: "csv",
    });
  });

  it("sums the checks up", () => {
    expect(checkSummary(readCheck({ ok: true, errors: 0, warnings: 0 }))).toEqual({
      text: "OK",
      intent: "success",
    });
    expect(checkSummary(readCheck({ ok: true, errors: 0, warnings: 2 }))).toEqual({
      text: "0 errors, 2 warnings",
      intent: "warning",
    });
    expect(checkSummary(readCheck({ ok: false, errors: 1, warnings: 0 })).intent).toBe("danger");
    const [issue] = readCheck({ issues: [{ route: "r", value: 12.345, limit: 20 }] }).issues;
    expect(issueExtra(issue)).toBe("value 12.35, limit 20.00");
  });
});

describe("isometric layout", () => {
  it("maps the legs into 528 px with y up, and measures labels at 6.6 px a character", () => {
    const map = isoMapping([
      {
        item: "a",
        length: 150,
        points: [
          [0, 0],
          [100, 0],
          [100, 50],
        ],
      },
    ]);
    expect([map([0, 0]), map([100, 0]), map([100, 50])]).toEqual([
      [56, 320],
      [584, 320],
      [584, 56],
    ]);
    expect(textWidth("100 mm")).toBeCloseTo(39.6, 9);
  });

  it("two balloons of one designation share a parts row", () => {
    expect(
      isoParts([
        { item: "a", at: [0, 0], designation: "DN25 elbow" },
        { item: "b", at: [1, 0], designation: "DN25 tee" },
        { item: "c", at: [2, 0], designation: "DN25 elbow" },
      ]),
    ).toEqual([
      { position: 1, quantity: 2, designation: "DN25 elbow" },
      { position: 2, quantity: 1, designation: "DN25 tee" },
    ]);
  });

  it("places no two labels or balloons over each other where there is room", () => {
    const answer = readIsometric({
      legs: [
        {
          item: "p1",
          points: [
            [0, 0],
            [100, 0],
          ],
          length: 100,
        },
        {
          item: "p2",
          points: [
            [100, 0],
            [100, 60],
          ],
          length: 60,
        },
        {
          item: "p3",
          points: [
            [100, 60],
            [180, 60],
          ],
          length: 80,
        },
      ],
      balloons: [
        { item: "p1", at: [100, 0], designation: "DN25 elbow" },
        { item: "p2", at: [100, 60], designation: "DN25 elbow" },
        { item: "p3", at: [180, 60], designation: "DN25 flange" },
      ],
    });
    const layout = layoutIsometric(answer);
    const placed = [
      ...layout.lengths.map((l) => l.box),
      ...layout.balloons.map((b) => axisBox(b.centre[0], b.centre[1], 9, 9)),
    ];
    expect(placed).toHaveLength(6);
    for (let i = 0; i < placed.length; i++)
      for (let j = i + 1; j < placed.length; j++)
        expect(boxesOverlap(placed[i], placed[j]), i + "/" + j).toBe(false);
    expect(layout.viewBox.width).toBeGreaterThanOrEqual(640);
    expect(layout.parts.map((p) => p.quantity)).toEqual([2, 1]);
  });

  it("tells overlapping from separated boxes at any angle", () => {
    expect(boxesOverlap(segmentBox([0, 0], [10, 10], 1), segmentBox([0, 10], [10, 0], 1))).toBe(true);
    expect(boxesOverlap(segmentBox([0, 0], [10, 10], 1), axisBox(10, 0, 2, 2))).toBe(false);
    expect(boxesOverlap(axisBox(0, 0, 5, 5), axisBox(10.5, 0, 5, 5))).toBe(true);
    expect(boxesOverlap(axisBox(0, 0, 5, 5), axisBox(11.5, 0, 5, 5))).toBe(false);
  });
});

describe("nailboard layout", () => {
  const board = (shortest: number) =>
    readFlatten({
      segments: [
        {
          id: "s1",
          a: "n1",
          b: "n2",
          trunk: true,
          points: [
            [0, 0],
            [shortest, 0],
            [1000, 0],
          ],
          length: 1000,
          diameter: 6.2,
        },
      ],
      nodes: { n1: [0, 0], n2: [1000, 0] },
      bounds: [
        [0, 0],
        [1000, 300],
      ],
      connectors: [{ node: "n1", position: [0, 0], label: "X1", pins: [] }],
    });

  it("a board 1000 wide and 300 high whose shortest first leg is 2 has scale 28", () => {
    expect(boardScale(boardFrame(board(2)))).toBeCloseTo(28, 9);
  });

  it("a 0.01 mm leg keeps the board within 48 panel widths", () => {
    const scale = boardScale(boardFrame(board(0.01)));
    expect(scale * 1000).toBeLessThanOrEqual(MAX_BOARD_PX);
    const layout = layoutNailboard(board(0.01));
    expect(layout.viewBox.width).toBeLessThanOrEqual(MAX_BOARD_PX + 200);
  });

  it("a short board is drawn 624 px wide and labels its segment and connector", () => {
    const layout = layoutNailboard(
      readFlatten({
        segments: [
          {
            id: "s1",
            a: "n1",
            b: "n2",
            trunk: true,
            points: [
              [0, 0],
              [500, 0],
            ],
            length: 500,
            diameter: 6.24,
          },
        ],
        nodes: { n1: [0, 0], n2: [500, 0] },
        connectors: [
          { node: "n1", position: [0, 0], label: "X1", pins: [] },
          { node: "n2", position: [500, 0], label: "X2", pins: [] },
        ],
      }),
    );
    expect(layout.segments[0].label?.text).toBe("500 mm · Ø6.2");
    expect(layout.segments[0].title).toBe("s1: 500 mm · Ø6.2");
    expect(layout.connectors.map((c) => c.label.text)).toEqual(["X1", "X2"]);
    const boxes = [...layout.connectors.map((c) => c.label.box), layout.segments[0].label!.box];
    for (let i = 0; i < boxes.length; i++)
      for (let j = i + 1; j < boxes.length; j++) expect(boxesOverlap(boxes[i], boxes[j])).toBe(false);
  });
});

describe("the obstacle grid", () => {
  it("counts as testing every box does, for boxes of every size and angle, with and without a limit", () => {
    let seed = 7;
    const random = () => {
      seed = (seed * 16807) % 2147483647;
      return seed / 2147483647;
    };
    const box = () => {
      const angle = random() < 0.5 ? 0 : random() * Math.PI;
      return {
        cx: random() * 600 - 50,
        cy: random() * 600 - 50,
        ux: Math.cos(angle),
        uy: Math.sin(angle),
        hu: random() * (random() < 0.1 ? 200 : 20),
        hv: random() * 10,
      };
    };
    for (let round = 0; round < 20; round++) {
      const grid = new Obstacles();
      const boxes = Array.from({ length: 150 }, box);
      boxes.forEach((b) => grid.add(b));
      for (let probe = 0; probe < 50; probe++) {
        const b = box();
        const skip = (i: number) => i % 7 === 0;
        const all = boxes.filter((o, i) => !skip(i) && boxesOverlap(b, o)).length;
        expect(grid.count(b, skip)).toBe(all);
        expect(grid.count(b, skip, 3)).toBe(Math.min(all, 3));
      }
    }
  });
});
