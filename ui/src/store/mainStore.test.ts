import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mainState, resetMainStore } from "./mainStore";

beforeEach(() => {
  vi.useFakeTimers();
  resetMainStore();
});

afterEach(() => {
  vi.useRealTimers();
});

const texts = () => mainState().toasts.map((t) => t.text);

describe("toasts", () => {
  it("keep at most four, a new one pushing out the oldest", () => {
    for (const text of ["a", "b", "c", "d", "e"]) mainState().toast("error", text);
    expect(texts()).toEqual(["b", "c", "d", "e"]);
    const ids = mainState().toasts.map((t) => t.id);
    expect(new Set(ids).size).toBe(4);
  });

  it("go after 4 s for info and 8 s for the other kinds", () => {
    mainState().toast("info", "saved");
    mainState().toast("error", "broken");
    mainState().toast("notice", "heads up");
    vi.advanceTimersByTime(3_999);
    expect(texts()).toEqual(["saved", "broken", "heads up"]);
    vi.advanceTimersByTime(1);
    expect(texts()).toEqual(["broken", "heads up"]);
    vi.advanceTimersByTime(3_999);
    expect(texts()).toEqual(["broken", "heads up"]);
    vi.advanceTimersByTime(1);
    expect(texts()).toEqual([]);
  });

  it("can be dismissed before their time", () => {
    mainState().toast("error", "x");
    mainState().dismissToast(mainState().toasts[0].id);
    expect(texts()).toEqual([]);
    vi.advanceTimersByTime(8_000);
    expect(texts()).toEqual([]);
  });
});

describe("actions", () => {
  it("toggle hidden entries and the theme", () => {
    mainState().toggleHidden("XY");
    mainState().toggleHidden("f1");
    mainState().toggleHidden("XY");
    expect(mainState().hidden).toEqual({ XY: false, f1: true });
    mainState().toggleTheme();
    expect(mainState().theme).toBe("light");
    mainState().toggleTheme();
    expect(mainState().theme).toBe("dark");
  });

  it("merge a function's result shallowly", () => {
    mainState().set({ revision: 3, docId: "d1" });
    mainState().set((s) => ({ revision: s.revision + 1 }));
    expect(mainState()).toMatchObject({ revision: 4, docId: "d1" });
  });
});
