import { describe, expect, it } from "vitest";
import { movedTo } from "./lists";

describe("movedTo", () => {
  it.each([
    ["b", 0, ["b", "a", "c"]],
    ["a", 2, ["b", "c", "a"]],
    ["a", 9, ["b", "c", "a"]],
    ["c", -3, ["c", "a", "b"]],
    ["b", 1, ["a", "b", "c"]],
    ["x", 0, null],
  ] as const)("moves %s to %i", (name, index, expected) => {
    expect(movedTo(["a", "b", "c"], (item) => item === name, index)).toEqual(expected);
  });
});
