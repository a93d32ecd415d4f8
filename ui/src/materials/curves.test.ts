import { describe, expect, it } from "vitest";
import { hardeningCurve, HARDENING_TEXTS, parseTable, TABLE_COLUMNS, tableText, trueCurve } from "./curves";

describe("typed tables", () => {
  it.each<[string, string, [number, number][] | string]>([
    [
      "a header, then spreadsheet cells with decimal commas",
      "t;factor\n0;0\n1,5;1",
      [
        [0, 0],
        [1.5, 1],
      ],
    ],
    [
      "tabs, comments and empty lines",
      "# load\n\n0\t0\n2\t0,5\n",
      [
        [0, 0],
        [2, 0.5],
      ],
    ],
    [
      "blanks and commas",
      "0, 0\n 1   2 ",
      [
        [0, 0],
        [1, 2],
      ],
    ],
    [
      "empty cells dropped",
      "0;;1\n1;;2",
      [
        [0, 1],
        [1, 2],
      ],
    ],
    ["times that stand still", "0 0\n0 1", "line 2: the times must increase"],
    ["a word after the first point", "0 0\nend 1", "line 2: expected \u201ctime, factor\u201d"],
    ["three values", "0 0 0", "line 1: expected \u201ctime, factor\u201d"],
    ["one value", "0", "line 1: expected \u201ctime, factor\u201d"],
  ])("%s", (_, text, expected) => {
    const result = parseTable(text, { columns: TABLE_COLUMNS.amplitude });
    if (typeof expected === "string") expect(result).toEqual({ points: null, error: expected });
    else expect(result).toEqual({ points: expected, error: null });
  });

  it("scales the second values in, and back out to six significant digits", () => {
    expect(parseTable("20, 1.5", { factor: 1000 }).points).toEqual([[20, 1500]]);
    expect(
      tableText(
        [
          [20, 1500],
          [100, 1 / 3],
        ],
        1000,
      ),
    ).toBe("20, 1.5\n100, 0.000333333");
  });

  it("takes back stresses in any order", () => {
    expect(parseTable("200000, 2000\n20000, 200", { increasing: false }).points).toHaveLength(2);
  });
});

describe("curve operations", () => {
  it("cuts an engineering curve at its tensile strength and makes it true", () => {
    const points = trueCurve({
      kind: "engineering",
      points: [
        [0, 0],
        [0.1, 400],
        [0.2, 400],
        [0.3, 350],
      ],
    });
    expect(points).toHaveLength(2);
    expect(points[1][0]).toBeCloseTo(Math.log(1.1), 12);
    expect(points[1][1]).toBeCloseTo(440, 9);
    expect(trueCurve({ kind: "true", points: [[0.3, 1]] })).toEqual([[0.3, 1]]);
  });

  const curve: [number, number][] = [
    [0, 0],
    [0.001, 200],
    [0.01, 250],
  ];

  it("finds the initial yield and the plastic strains", () => {
    const result = hardeningCurve(curve, 200_000);
    expect(result.error).toBeNull();
    expect(result.points?.[0]).toEqual([0, 200]);
    expect(result.points?.[1][0]).toBeCloseTo(0.00875, 12);
    expect(result.points?.[1][1]).toBe(250);
  });

  it.each<[string, [number, number][], string]>([
    ["softening", [...curve, [0.02, 240]], HARDENING_TEXTS.softening(240)],
    ["only elastic points", curve.slice(0, 2), HARDENING_TEXTS.noPlastic],
    ["a plastic strain that shrinks", [...curve, [0.0095, 260]], HARDENING_TEXTS.belowElastic(0.0095, 260)],
  ])("refuses %s", (_, points, error) => {
    expect(hardeningCurve(points, 200_000).error).toBe(error);
  });

  it("names the fall in the text the material editor shows", () => {
    expect(HARDENING_TEXTS.softening(240)).toBe("the stress falls to 240 MPa (softening is not supported)");
  });
});
