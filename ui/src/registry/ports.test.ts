// A port holds one fill, which a later fill replaces and taking back empties;
// a joined port holds each part's entry. The install test holds the page to
// filling every port; this one holds the ports to keeping what they are given.
import { describe, expect, it } from "vitest";
import { allPorts, assistantOpener, autoSaveBusy, portFilled } from "./ports";

describe("ports", () => {
  it("hold the last fill, and are empty once it is taken back", () => {
    const first = () => {};
    const second = () => {};
    const takeFirst = assistantOpener.fill(first);
    const takeSecond = assistantOpener.fill(second);
    expect(assistantOpener.get()).toBe(second);
    takeFirst();
    expect(assistantOpener.get()).toBe(second);
    takeSecond();
    expect(assistantOpener.get()).toBeNull();
    expect(portFilled(assistantOpener.name)).toBe(false);
  });

  it("keep every joined entry in joining order until each is taken back", () => {
    const a = () => false;
    const b = () => true;
    const leaveA = autoSaveBusy.join(a);
    const leaveB = autoSaveBusy.join(b);
    expect(autoSaveBusy.all()).toEqual([a, b]);
    leaveA();
    expect(autoSaveBusy.all()).toEqual([b]);
    leaveB();
    expect(portFilled(autoSaveBusy.name)).toBe(false);
  });

  it("each say which part fills them", () => {
    expect(allPorts().filter((port) => port.filledBy === "")).toEqual([]);
  });
});
