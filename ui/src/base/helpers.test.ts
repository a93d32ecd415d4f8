import { describe, expect, it } from "vitest";
import { asNumber, asText, isFiniteNumber } from "./json";
import { clamp } from "./numbers";
import { plural } from "./words";

describe("asText", () => {
  it.each([
    ["abc", "abc"],
    ["", ""],
    [3, ""],
    [null, ""],
    [undefined, ""],
    [{}, ""],
  ])("reads %j as %j", (value, expected) => {
    expect(asText(value)).toBe(expected);
  });

  it("gives the fallback for a value that is not a string", () => {
    expect(asText(3, undefined)).toBeUndefined();
    expect(asText(null, null)).toBeNull();
    expect(asText(false, "none")).toBe("none");
    expect(asText("x", null)).toBe("x");
  });
});

describe("isFiniteNumber and asNumber", () => {
  it.each([
    [0, true],
    [-2.5, true],
    [NaN, false],
    [Infinity, false],
    [-Infinity, false],
    ["3", false],
    [null, false],
    [undefined, false],
  ])("%j is a finite number: %s", (value, expected) => {
    expect(isFiniteNumber(value)).toBe(expected);
    expect(asNumber(value, null)).toBe(expected ? value : null);
  });
});

describe("clamp", () => {
  it.each([
    [5, 0, 10, 5],
    [-1, 0, 10, 0],
    [11, 0, 10, 10],
    [0, 0, 0, 0],
    // An empty range (high below low) keeps the value at low.
    [5, 8, 2, 8],
    [-5, 8, 2, 8],
  ])("clamp(%d, %d, %d) is %d", (value, low, high, expected) => {
    expect(clamp(value, low, high)).toBe(expected);
  });

  it("keeps NaN", () => {
    expect(clamp(NaN, 0, 1)).toBeNaN();
  });
});

describe("plural", () => {
  it.each([
    [0, "file", undefined, "0 files"],
    [1, "file", undefined, "1 file"],
    [2, "file", undefined, "2 files"],
    [1, "vertex", "vertices", "1 vertex"],
    [4, "vertex", "vertices", "4 vertices"],
  ] as const)("%d %s", (count, one, many, expected) => {
    expect(plural(count, one, many)).toBe(expected);
  });
});
