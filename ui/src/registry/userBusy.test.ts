import { afterEach, describe, expect, it } from "vitest";
import { frameState, mainState, resetMainStore } from "../store";
import { isUserBusy, TypingClock } from "./userBusy";

const key = (k: string, mods: Partial<{ shiftKey: boolean; ctrlKey: boolean }> = {}) => ({
  key: k,
  shiftKey: false,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  ...mods,
});

describe("typing", () => {
  it.each([
    ["a character", [key("a")], 2_499, true],
    ["a character, long ago", [key("a")], 2_500, false],
    ["Backspace", [key("Backspace")], 100, true],
    ["Delete", [key("Delete")], 100, true],
    ["Enter after a character", [key("a"), key("Enter")], 100, false],
    ["Shift+Enter after a character", [key("a"), key("Enter", { shiftKey: true })], 100, true],
    ["a shortcut", [key("c", { ctrlKey: true })], 100, false],
    ["an arrow key", [key("ArrowLeft")], 100, false],
  ])("%s counts as typing: %s", (_, keys, later, typing) => {
    const clock = new TypingClock();
    for (const k of keys) clock.note(k, true, 0);
    expect(clock.typing(true, later)).toBe(typing);
  });

  it("counts only keys typed into a text field, while one has the focus", () => {
    const clock = new TypingClock();
    clock.note(key("a"), false, 0);
    expect(clock.typing(true, 10)).toBe(false);
    clock.note(key("a"), true, 0);
    expect(clock.typing(false, 10)).toBe(false);
  });
});

describe("user busy", () => {
  afterEach(() => {
    resetMainStore();
    frameState().set({ sketchEditing: false });
  });

  it("while a feature dialog is open or a sketch is edited", () => {
    expect(isUserBusy()).toBe(false);
    mainState().openDialog({ kind: "params" });
    expect(isUserBusy()).toBe(false);
    mainState().openDialog({ kind: "feature" });
    expect(isUserBusy()).toBe(true);
    mainState().openDialog(null);
    frameState().set({ sketchEditing: true });
    expect(isUserBusy()).toBe(true);
  });
});
