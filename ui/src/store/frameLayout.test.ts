import { describe, expect, it } from "vitest";
import { memoryStorage } from "../base/testing";
import {
  clampSidebarWidth,
  drawerWidth,
  layoutClass,
  readSidebarWidth,
  showsWorkspaceTabs,
  SIDEBAR_KEY,
  writeSidebarWidth,
} from "./frameLayout";

describe("layout by window width", () => {
  it.each([
    [320, "phone", false],
    [639, "phone", false],
    [640, "tablet", false],
    [1023, "tablet", false],
    [1024, "desktop", false],
    [1279, "desktop", false],
    [1280, "desktop", true],
  ])("%i px is %s, workspace tabs %s", (width, cls, tabs) => {
    expect(layoutClass(width)).toBe(cls);
    expect(showsWorkspaceTabs(width)).toBe(tabs);
  });
});

describe("sidebar width", () => {
  it.each([
    [100, 1400, 180],
    [256, 1400, 256],
    [900, 1400, 700],
    [300, 300, 180], // half the window is below the minimum: the minimum wins
    [Number.NaN, 1400, 256],
    [200.6, 1400, 201],
  ])("%d in a %i px window is %i", (width, windowWidth, expected) => {
    expect(clampSidebarWidth(width, windowWidth)).toBe(expected);
  });

  it("as a drawer leaves 48 px of the window free", () => {
    expect(drawerWidth(256, 500)).toBe(250);
    expect(drawerWidth(256, 1000)).toBe(256);
  });

  it("reads the stored number, else the default", () => {
    expect(readSidebarWidth(memoryStorage())).toBe(256);
    expect(readSidebarWidth(memoryStorage({ [SIDEBAR_KEY]: "312" }))).toBe(312);
    expect(readSidebarWidth(memoryStorage({ [SIDEBAR_KEY]: "wide" }))).toBe(256);
    expect(readSidebarWidth(memoryStorage({ [SIDEBAR_KEY]: "" }))).toBe(256);
    expect(readSidebarWidth(undefined)).toBe(256);
    const throwing = {
      getItem: () => {
        throw new Error("blocked");
      },
      setItem() {},
      removeItem() {},
    };
    expect(readSidebarWidth(throwing)).toBe(256);
  });

  it("stores whole pixels", () => {
    const storage = memoryStorage();
    writeSidebarWidth(storage, 301.4);
    expect(storage.map.get(SIDEBAR_KEY)).toBe("301");
  });
});
