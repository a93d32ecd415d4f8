import { describe, expect, it } from "vitest";
import { memoryStorage } from "../base/testing";
import {
  besideRect,
  CASCADE_STEP,
  clearOfOthers,
  DIALOG_LAYOUT_KEY,
  fittedSize,
  insideRect,
  dragStarted,
  layoutOf,
  naturalRect,
  rectOf,
  minimumSize,
  parseLayouts,
  reachableRect,
  readLayouts,
  resizedRect,
  restoredRect,
  roomAt,
  storeLayout,
  tooClose,
} from "./dialogLayout";

const container = { width: 1000, height: 800 };

describe("stored layouts", () => {
  it.each([
    ["not JSON", "{oops", {}],
    ["not a record", "[1,2]", {}],
    ["null", "null", {}],
    [
      "valid and invalid entries",
      JSON.stringify({
        settings: { x: 10, y: -5, width: 400, height: 300 },
        "feature.extrude": { x: 1, y: 2 },
        natural: { x: 0, y: 0, width: 0, height: -3 },
        noY: { x: 1 },
        textX: { x: "1", y: 2 },
        badWidth: { x: 1, y: 2, width: "wide" },
        list: [1, 2],
      }),
      {
        settings: { x: 10, y: -5, width: 400, height: 300 },
        "feature.extrude": { x: 1, y: 2 },
        natural: { x: 0, y: 0 },
      },
    ],
  ])("%s", (_name, text, expected) => {
    expect(parseLayouts(text)).toEqual(expected);
  });

  it("non-finite numbers are not layouts", () => {
    // JSON cannot hold Infinity, but a hand-edited value like 1e999 parses to it.
    expect(parseLayouts('{"a":{"x":1e999,"y":0}}')).toEqual({});
  });

  it("stores one key and removes the record when nothing is left", () => {
    const storage = memoryStorage({ [DIALOG_LAYOUT_KEY]: "corrupt" });
    storeLayout(storage, "settings", { x: 3, y: 4 });
    expect(readLayouts(storage)).toEqual({ settings: { x: 3, y: 4 } });
    storeLayout(storage, "settings", null);
    expect(storage.map.has(DIALOG_LAYOUT_KEY)).toBe(false);
  });
});

describe("clamping", () => {
  const natural = { left: 600, top: 20, width: 360, height: 400 };

  it("a restored layout is placed fully inside and never larger than the container", () => {
    expect(restoredRect(natural, { x: 500, y: 900 }, container)).toEqual({
      left: 640,
      top: 400,
      width: 360,
      height: 400,
    });
    expect(restoredRect(natural, { x: -2000, y: -50, width: 5000, height: 5000 }, container)).toEqual({
      left: 0,
      top: 0,
      width: 1000,
      height: 800,
    });
    expect(restoredRect(natural, undefined, container)).toEqual(natural);
  });

  it.each([
    ["far right keeps 96 px inside", { left: 990, top: 10, width: 360, height: 400 }, { left: 904, top: 10 }],
    [
      "far left keeps 96 px inside",
      { left: -500, top: 10, width: 360, height: 400 },
      { left: -264, top: 10 },
    ],
    ["a narrow panel stays whole", { left: 990, top: 10, width: 60, height: 400 }, { left: 940, top: 10 }],
    ["above the top", { left: 100, top: -30, width: 360, height: 400 }, { left: 100, top: 0 }],
    [
      "below the bottom keeps 40 px",
      { left: 100, top: 900, width: 360, height: 400 },
      { left: 100, top: 760 },
    ],
    [
      "a low panel keeps its height",
      { left: 100, top: 900, width: 360, height: 24 },
      { left: 100, top: 776 },
    ],
    ["inside stays put", { left: 100, top: 100, width: 360, height: 400 }, { left: 100, top: 100 }],
  ])("%s", (_name, rect, expected) => {
    expect(reachableRect(rect, container)).toMatchObject(expected);
  });
});

describe("dragging and resizing", () => {
  it.each([
    [0, 0, false],
    [2, 0, false],
    [1, 1, false],
    [3, 0, true],
    [-2, 1, true],
    [0, -3, true],
  ])("moved (%i, %i): drag %s", (dx, dy, started) => {
    expect(dragStarted(dx, dy)).toBe(started);
  });

  it("the minimum size is the asked one, else the natural one capped at 280 × 140", () => {
    expect(minimumSize({ width: 500, height: 600 })).toEqual({ width: 280, height: 140 });
    expect(minimumSize({ width: 200, height: 100 })).toEqual({ width: 200, height: 100 });
    expect(minimumSize({ width: 500, height: 600 }, { width: 320 })).toEqual({ width: 320, height: 140 });
  });

  const start = { left: 100, top: 100, width: 400, height: 300 };
  const min = { width: 280, height: 140 };
  it.each([
    ["e", 50, 0, { left: 100, top: 100, width: 450, height: 300 }],
    ["w", 50, 0, { left: 150, top: 100, width: 350, height: 300 }],
    ["w", 300, 0, { left: 220, top: 100, width: 280, height: 300 }],
    ["n", 0, -20, { left: 100, top: 80, width: 400, height: 320 }],
    ["se", -500, -500, { left: 100, top: 100, width: 280, height: 140 }],
    ["nw", 10, 10, { left: 110, top: 110, width: 390, height: 290 }],
  ] as const)("handle %s by (%i, %i)", (edge, dx, dy, expected) => {
    expect(resizedRect(start, edge, dx, dy, min)).toEqual(expected);
  });

  it("the natural layout is no record; others are whole pixels", () => {
    const natural = { left: 10, top: 10, width: 300, height: 200 };
    expect(layoutOf(natural, { ...natural })).toBeNull();
    expect(layoutOf(natural, { left: 20.4, top: 5.6, width: 300, height: 260.2 })).toEqual({
      x: 10,
      y: -4,
      height: 260,
    });
  });
});

describe("opening beside an element", () => {
  const beside = { left: 700, top: 0, width: 300, height: 800 };
  it("moves left of the element with a 10 px gap when it fits", () => {
    expect(besideRect({ left: 650, top: 50, width: 300, height: 200 }, beside, container).left).toBe(390);
  });
  it("moves right when the left has no room", () => {
    const narrowBeside = { left: 100, top: 0, width: 200, height: 800 };
    expect(besideRect({ left: 150, top: 50, width: 300, height: 200 }, narrowBeside, container).left).toBe(
      310,
    );
  });
  it("stays when it does not overlap or fits nowhere", () => {
    const panel = { left: 10, top: 50, width: 300, height: 200 };
    expect(besideRect(panel, beside, container)).toBe(panel);
    const wide = { left: 500, top: 50, width: 900, height: 200 };
    expect(besideRect(wide, beside, container)).toBe(wide);
  });
});

describe("natural places", () => {
  const size = { width: 300, height: 200 };
  it.each([
    ["top-right", { left: 688, top: 12 }],
    ["top-left", { left: 12, top: 12 }],
    ["bottom-right", { left: 688, top: 588 }],
    ["bottom-left", { left: 12, top: 588 }],
    ["top", { left: 350, top: 12 }],
    ["center", { left: 350, top: 300 }],
  ] as const)("%s", (placement, expected) => {
    expect(naturalRect(placement, size, container)).toEqual({ ...expected, ...size });
  });

  it.each(["top-right", "top-left", "bottom-right", "bottom-left", "top", "center"] as const)(
    "a panel larger than the area it opens in stands inside it at %s, no larger than the area less its margins",
    (placement) => {
      const area = { width: 448, height: 300 };
      for (const own of [
        { width: 460, height: 200 },
        { width: 300, height: 900 },
        { width: 2000, height: 2000 },
      ]) {
        const size = fittedSize(own, area);
        expect(size).toEqual({ width: Math.min(own.width, 424), height: Math.min(own.height, 276) });
        expect(insideRect(naturalRect(placement, size, area), area)).toEqual(
          naturalRect(placement, size, area),
        );
      }
      expect(fittedSize(size, container)).toEqual(size);
      expect(fittedSize(size, { width: 10, height: 10 })).toEqual({ width: 0, height: 0 });
    },
  );

  it("a layout's size replaces the natural size; its offset moves the natural place", () => {
    const natural = naturalRect("top-right", size, container);
    expect(rectOf(natural, { x: -10, y: 5, width: 400 })).toEqual({
      left: 678,
      top: 17,
      width: 400,
      height: 200,
    });
  });
});

describe("panels keeping clear of others", () => {
  const size = { width: 300, height: 200 };
  const at = (placement: Parameters<typeof naturalRect>[0]) => naturalRect(placement, size, container);

  it("a panel that overlaps none stays at its natural place", () => {
    const other = { left: 12, top: 12, width: 300, height: 200 };
    expect(clearOfOthers(at("top-right"), "top-right", [other], container)).toEqual(at("top-right"));
  });

  it.each([
    // Under the panel at a top corner, over it at a bottom one.
    ["top-right", [{ left: 688, top: 12, width: 300, height: 250 }], { left: 688, top: 272 }],
    ["bottom-left", [{ left: 12, top: 588, width: 300, height: 200 }], { left: 12, top: 378 }],
    // Past two in the column.
    [
      "top-left",
      [
        { left: 12, top: 12, width: 300, height: 200 },
        { left: 12, top: 222, width: 300, height: 200 },
      ],
      { left: 12, top: 432 },
    ],
    // No room in the column: beside, towards the middle.
    ["top-right", [{ left: 600, top: 12, width: 388, height: 700 }], { left: 290, top: 12 }],
    ["bottom-left", [{ left: 12, top: 100, width: 300, height: 688 }], { left: 322, top: 588 }],
  ] as const)("at %s it keeps clear of the panels there", (placement, others, place) => {
    expect(clearOfOthers(at(placement), placement, others, container)).toEqual({ ...size, ...place });
  });

  it("keep a gap of 10 px: lying against another or closer counts as being in its way", () => {
    const other = { left: 100, top: 100, width: 200, height: 100 };
    expect(tooClose({ ...other, top: 200 }, other)).toBe(true);
    expect(tooClose({ ...other, top: 205 }, other)).toBe(true);
    expect(tooClose({ ...other, top: 210 }, other)).toBe(false);
    expect(tooClose({ ...other, left: 310 }, other)).toBe(false);
    expect(tooClose({ ...other, left: 310, top: 205 }, other)).toBe(false);
  });

  // A bar centred at the bottom of the container, as the viewport's navigation bar stands.
  const bar = { left: 330, top: 748, width: 340, height: 40 };
  const unfold = { left: 648, top: 12, width: 340, height: 170 };
  it.each([
    // A bottom panel over the bar steps up above it.
    ["bottom-left", { width: 340, height: 80 }, [bar], { left: 12, top: 658 }, 726],
    ["bottom-right", { width: 340, height: 80 }, [bar], { left: 648, top: 658 }, 726],
    // A top panel that would reach down to the bar stays, no taller than the room above it.
    ["top-right", { width: 340, height: 776 }, [bar], { left: 648, top: 12 }, 726],
    // Under a panel: there at its full height when it fits, else beside it...
    ["top-right", { width: 460, height: 500 }, [unfold, bar], { left: 528, top: 192 }, 546],
    ["top-right", { width: 460, height: 700 }, [unfold, bar], { left: 178, top: 12 }, 726],
    // ...else under it all the same, cut to the room left above the bar.
    ["top-right", { width: 600, height: 740 }, [unfold, bar], { left: 388, top: 192 }, 546],
  ] as const)("at %s a panel of %o keeps clear of %o", (placement, size, others, place, room) => {
    const rect = clearOfOthers(naturalRect(placement, size, container), placement, others, container);
    expect(rect).toEqual({ ...size, ...place });
    expect(roomAt(rect, placement, others, container)).toBe(room);
  });

  it("a panel with nothing in its way has the container's height less its margins", () => {
    for (const placement of ["top-left", "bottom-right", "center"] as const)
      expect(roomAt(naturalRect(placement, size, container), placement, [], container)).toBe(776);
  });

  it("with no free place it cascades one step inwards per panel there, inside the container", () => {
    const full = { left: 0, top: 0, width: 1000, height: 800 };
    expect(clearOfOthers(at("top-right"), "top-right", [full], container)).toEqual({
      ...size,
      left: 688 - CASCADE_STEP,
      top: 12 + CASCADE_STEP,
    });
  });

  it("a rectangle let go outside comes back fully inside, cut to the container", () => {
    expect(insideRect({ left: -50, top: -400, width: 300, height: 200 }, container)).toEqual({
      left: 0,
      top: 0,
      width: 300,
      height: 200,
    });
    expect(insideRect({ left: 900, top: 700, width: 1200, height: 200 }, container)).toEqual({
      left: 0,
      top: 600,
      width: 1000,
      height: 200,
    });
  });
});
