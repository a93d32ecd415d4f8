import { describe, expect, it } from "vitest";
import { revealTop, rowWindow } from "./rowWindow";

describe("a window over a long list of rows", () => {
  it.each([
    ["at the top", 0, 280, 50_000, { start: 0, end: 18 }],
    ["scrolled into the middle", 28_000, 280, 50_000, { start: 992, end: 1018 }],
    ["at the end", 50_000 * 28 - 280, 280, 50_000, { start: 49_982, end: 50_000 }],
    ["before layout", 0, 0, 50_000, { start: 0, end: 30 }],
    ["over a short list", 0, 280, 3, { start: 0, end: 3 }],
    ["scrolled past a list that shrank", 28_000, 280, 5, { start: 5, end: 5 }],
  ])("draws the rows in view and a few beyond %s", (_case, top, height, count, expected) => {
    expect(rowWindow(top, height, 28, count)).toEqual(expected);
  });

  it.each([
    ["in view", 5, 0, 0],
    ["above the view", 3, 280, 84],
    ["below the view", 20, 0, 21 * 28 - 280],
  ])("scrolls a row %s just far enough to show it", (_case, index, top, expected) => {
    expect(revealTop(index, top, 280, 28)).toBe(expected);
  });
});
