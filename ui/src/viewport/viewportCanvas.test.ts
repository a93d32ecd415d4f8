import { describe, expect, it } from "vitest";
import { ViewportCanvas, type DevicePixels } from "./viewportCanvas";

/** A host laid out at `box` on a screen of `device` pixels per CSS pixel. */
function host(box: { left: number; top: number; width: number; height: number }, device: number): Element {
  return {
    getBoundingClientRect: () => box,
    ownerDocument: { defaultView: { devicePixelRatio: device } },
  } as unknown as Element;
}

/** The drawing buffer three makes of a CSS size and its pixel ratio, and the viewport it sets. */
function buffer(size: { width: number; height: number }, ratio: number) {
  return {
    floored: [Math.floor(size.width * ratio), Math.floor(size.height * ratio)],
    rounded: [Math.round(size.width * ratio), Math.round(size.height * ratio)],
  };
}

describe("the viewport canvas's measure", () => {
  it.each<
    [
      string,
      { left: number; top: number; width: number; height: number },
      number,
      number,
      DevicePixels | undefined,
      number[],
    ]
  >([
    // Under a bar 121.5 px high: shown in 692 rows, where the client size says 693.
    [
      "a box at half a pixel",
      { left: 256, top: 121.5, width: 1144, height: 692.5 },
      1,
      1,
      undefined,
      [1144, 692],
    ],
    ["whole pixels", { left: 0, top: 40, width: 800, height: 600 }, 1, 1, undefined, [800, 600]],
    [
      "the browser's own count",
      { left: 0, top: 121.5, width: 1144, height: 692.5 },
      1,
      1,
      { width: 1144, height: 693 },
      [1144, 693],
    ],
    // 29 / 1.1 * 1.1 falls short of 29.
    [
      "a division that lands short",
      { left: 0, top: 0, width: 29 / 1.1, height: 29 / 1.1 },
      1.1,
      1.1,
      undefined,
      [29, 29],
    ],
    ["a ratio the settings lower", { left: 0, top: 0, width: 100, height: 50.2 }, 2, 1, undefined, [100, 50]],
  ])(
    "sizes the buffer to the pixels the canvas is shown in: %s",
    (_, box, device, ratio, reported, expected) => {
      const canvas = new ViewportCanvas({} as HTMLCanvasElement);
      const size = canvas.measure(host(box, device), ratio, reported);
      expect(buffer(size, ratio)).toEqual({ floored: expected, rounded: expected });
      expect([canvas.width, canvas.height]).toEqual([size.width, size.height]);
    },
  );

  it("keeps the count the browser reported for a resize that brings none", () => {
    const canvas = new ViewportCanvas({} as HTMLCanvasElement);
    const box = host({ left: 0, top: 0.5, width: 300, height: 200 }, 1);
    canvas.measure(box, 1, { width: 300, height: 199 });
    expect(canvas.measure(box, 1)).toEqual({ width: 300, height: 199 });
  });
});
