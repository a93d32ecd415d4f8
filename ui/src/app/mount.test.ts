// The page's start-up is begun before the frame's first render, so that the shell and the
// backend answer while the frame is drawn instead of being asked only once it is.
import { afterEach, describe, expect, it, vi } from "vitest";

const steps: string[] = [];
vi.mock("./startup", () => ({
  startPage: () => {
    steps.push("start-up");
    return () => {};
  },
}));
vi.mock("./App", () => ({ App: () => null }));
vi.mock("react-dom/client", () => ({
  createRoot: () => ({ render: () => steps.push("first render") }),
}));

const { mountPage, ROOT_MISSING } = await import("./mount");

afterEach(() => {
  vi.unstubAllGlobals();
  steps.length = 0;
});

describe("mounting the page", () => {
  it("begins the start-up before the frame's first render", () => {
    vi.stubGlobal("document", { getElementById: () => ({}) });
    mountPage();
    expect(steps).toEqual(["start-up", "first render"]);
  });

  it("starts nothing without its root element", () => {
    vi.stubGlobal("document", { getElementById: () => null });
    expect(() => mountPage()).toThrow(ROOT_MISSING);
    expect(steps).toEqual([]);
  });
});
