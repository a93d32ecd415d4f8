import { describe, expect, it } from "vitest";
import { formatInUnit, formatNumber, formatQuantity, formatValue } from "./format";
import type { Units } from "./units";

describe("formatNumber", () => {
  it.each([
    [0.1 + 0.2, "0.3"],
    [1e-13, "0"],
    [-1e-13, "0"],
    [-0, "0"],
    [1e-12, "1e-12"],
    [12.5, "12.5"],
    [1 / 3, "0.333333"],
    [2 / 3, "0.666667"],
    [-0.5, "-0.5"],
    [100, "100"],
    [1234567, "1234570"],
    [1e21, "1e+21"],
    [123456789e20, "1.23457e+28"],
    [0.000123456789, "0.000123457"],
  ])("%d reads %j", (x, text) => {
    expect(formatNumber(x)).toBe(text);
  });
});

describe("formatValue", () => {
  it.each([
    [25.4, "length", { length: "in", angle: "deg" }, "1 in"],
    [25.4, "length", { length: "mm", angle: "deg" }, "25.4 mm"],
    [10, "length", { length: "cm", angle: "deg" }, "1 cm"],
    [10, "length", { length: "m", angle: "deg" }, "0.01 m"],
    [Math.PI / 2, "angle", { length: "mm", angle: "deg" }, "90°"],
    [Math.PI / 6, "angle", { length: "mm", angle: "deg" }, "30°"],
    [Math.PI / 2, "angle", { length: "mm", angle: "rad" }, "1.5708 rad"],
    [3, "count", { length: "in", angle: "rad" }, "3"],
    [1e-13, "scalar", { length: "mm", angle: "deg" }, "0"],
  ] as [number, string, Units, string][])("%d as %s in %j reads %j", (x, kind, units, text) => {
    expect(formatValue(x, kind, units)).toBe(text);
  });

  it("uses millimetres and degrees by default", () => {
    expect(formatValue(2, "length")).toBe("2 mm");
    expect(formatValue(Math.PI, "angle")).toBe("180°");
  });
});

describe("formatInUnit", () => {
  it.each([
    [25.4, undefined, "25.4 mm"],
    [25.4, null, "25.4 mm"],
    [25.4, "", "25.4"],
    [25.4, "in", "1 in"],
    [1000, "m", "1 m"],
    [Math.PI, "deg", "180°"],
    [Math.PI, "rad", "3.14159 rad"],
  ] as [number, string | null | undefined, string][])("%d in %j reads %j", (x, unit, text) => {
    expect(formatInUnit(x, unit)).toBe(text);
  });
});

describe("formatQuantity", () => {
  it.each([
    [{ v: 4, L: 2, A: 0 }, "4 mm²"],
    [{ v: 8, L: 3, A: 0 }, "8 mm³"],
    [{ v: 1, L: 1, A: 1 }, "1 mm·rad"],
    [{ v: 2, L: -1, A: 0 }, "2 mm^-1"],
    [{ v: 2, L: 0.5, A: 0 }, "2 mm^0.5"],
    [{ v: 1, L: 0, A: 2 }, "1 rad²"],
    [{ v: 1, L: 1, A: -1 }, "1 mm·rad^-1"],
    [{ v: 0.1 + 0.2, L: 0, A: 0 }, "0.3"],
    [{ v: 1e-13, L: 1, A: 0 }, "0 mm"],
  ])("%j reads %j", (q, text) => {
    expect(formatQuantity(q)).toBe(text);
  });
});
