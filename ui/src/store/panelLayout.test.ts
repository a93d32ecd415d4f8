import { describe, expect, it } from "vitest";
import { keyedWidth, panelWidthKey, placePanels, readPanelWidth, writePanelWidth } from "./panelLayout";

const storage = (values: Record<string, string> = {}) => {
  const map = new Map(Object.entries(values));
  return {
    getItem: (k: string) => map.get(k) ?? null,
    setItem: (k: string, v: string) => void map.set(k, v),
    removeItem: (k: string) => void map.delete(k),
    map,
  };
};

describe("side panel widths", () => {
  it.each([
    [undefined, 320],
    ["abc", 320],
    ["", 320],
    ["412.6", 413],
    ["100", 260],
    ["5000", 5000],
  ])("a stored width of %j is read as %d", (stored, width) => {
    const store = storage(stored === undefined ? {} : { [panelWidthKey("notes")]: stored });
    expect(readPanelWidth(store, "notes")).toBe(width);
  });

  it("remembers whole pixels under the panel's key, and forgets on reset", () => {
    const store = storage();
    writePanelWidth(store, "notes", 333.4);
    expect(store.map.get("kelda.panel.notes.width")).toBe("333");
    writePanelWidth(store, "notes", null);
    expect(store.map.size).toBe(0);
  });

  it("takes a change sets width stored under the panel's former id over once", () => {
    const store = storage({ "kelda.panel.changeSets.width": "410" });
    expect(readPanelWidth(store, "changesets")).toBe(410);
    expect([...store.map]).toEqual([["kelda.panel.changesets.width", "410"]]);
    writePanelWidth(store, "changesets", 500);
    store.map.set("kelda.panel.changeSets.width", "300");
    expect(readPanelWidth(store, "changesets")).toBe(500);
  });

  it("lets two 500 px panels on a 1,400 px window with a 256 px sidebar limit each other", () => {
    const places = placePanels(
      [
        { id: "notes", wanted: 500 },
        { id: "assistant", wanted: 500 },
      ],
      1400,
      256,
    );
    expect(places.map((p) => [p.width, p.max])).toEqual([
      [500, 524],
      [284, 284],
    ]);
  });

  it.each([
    // window, sidebar, wanted, width, max
    [1400, 256, 5000, 784, 784],
    [1024, 512, 320, 260, 260],
    [1920, 256, 200, 260, 1304],
  ])(
    "on a %d px window with a %d px sidebar, %d px shows as %d (at most %d)",
    (win, sidebar, wanted, width, max) => {
      expect(placePanels([{ id: "notes", wanted }], win, sidebar)[0]).toMatchObject({
        width,
        max,
        resizable: true,
      });
    },
  );

  it("lies over the view on a tablet and fills a phone", () => {
    expect(placePanels([{ id: "notes", wanted: 900 }], 800, 256)[0]).toEqual({
      width: 752,
      max: 752,
      overlay: true,
      resizable: false,
    });
    expect(placePanels([{ id: "notes", wanted: 300 }], 500, 256)[0]).toMatchObject({
      width: 500,
      overlay: true,
    });
  });

  it.each([
    ["ArrowLeft", false, 336],
    ["ArrowLeft", true, 384],
    ["ArrowRight", false, 304],
    ["ArrowRight", true, 260],
    ["Home", false, 260],
    ["End", false, 700],
    ["a", false, null],
  ])("%s (Shift %s) takes 320 px to %s", (key, shift, width) => {
    expect(keyedWidth(key, shift, 320, 700)).toBe(width);
  });
});
