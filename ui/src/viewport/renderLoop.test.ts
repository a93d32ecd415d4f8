import { describe, expect, it } from "vitest";
import { isInteractionFrame } from "./renderLoop";

describe("frames drawn while the camera moves", () => {
  it.each([
    [{ animating: true, continuous: false, sinceMoveMs: Infinity }, true],
    [{ animating: false, continuous: true, sinceMoveMs: Infinity }, true],
    [{ animating: false, continuous: false, sinceMoveMs: 0 }, true],
    [{ animating: false, continuous: false, sinceMoveMs: 119 }, true],
    // Anti-aliasing waits 120 ms after the last move: from then on the view rests.
    [{ animating: false, continuous: false, sinceMoveMs: 120 }, false],
    [{ animating: false, continuous: false, sinceMoveMs: Infinity }, false],
  ])("%o is an interaction frame: %s", (motion, expected) => {
    expect(isInteractionFrame(motion)).toBe(expected);
  });
});
