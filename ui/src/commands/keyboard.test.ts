import { describe, expect, it } from "vitest";
import { installCommands } from ".";
import {
  chordText,
  dispatchKey,
  isTextField,
  takesOwnKeys,
  type KeyContext,
  type KeyInput,
} from "../registry/keyboard";
import { keyBindings } from "../registry/commands";
import { SKETCH_EDIT } from "../ribbon/catalogue";
import { registerTools } from "../ribbon/toolRecords";
import { sketchTools } from "../sketch/sketchCommands";

installCommands();
// The sketch palette's letters, as the sketcher's install registers them.
registerTools(SKETCH_EDIT, sketchTools());

const idle: KeyContext = {
  inTextField: false,
  reportInFront: false,
  sketchEditing: false,
  planePicking: false,
  inputArmed: false,
  menuOpen: false,
  dialog: null,
  materialBrowserOpen: false,
  jointDialogOpen: false,
  viewportShown: false,
  inWidget: false,
};

function key(text: string): KeyInput {
  const parts = text.split("+");
  const k = parts.pop()!;
  return {
    key: k,
    ctrlKey: parts.includes("Ctrl"),
    metaKey: parts.includes("Cmd"),
    altKey: parts.includes("Alt"),
    shiftKey: parts.includes("Shift"),
  };
}

/** Every command counts as enabled unless the case says otherwise. */
function decide(text: string, ctx: Partial<KeyContext> = {}, disabled: string[] = []) {
  const decision = dispatchKey(key(text), { ...idle, ...ctx }, keyBindings(), (id) => !disabled.includes(id));
  return decision === null ? null : decision.kind === "sketch" ? "sketch" : decision.id;
}

describe("the keyboard dispatcher", () => {
  it.each([
    // 1–2: tab keys work everywhere, even typing or under a report.
    ["Ctrl+Tab", {}, "tabs.next"],
    ["Cmd+Tab", {}, "tabs.next"],
    ["Ctrl+Shift+Tab", { inTextField: true }, "tabs.previous"],
    ["Ctrl+Alt+Tab", {}, null],
    ["Ctrl+W", { reportInFront: true }, "tabs.close"],
    ["Ctrl+Shift+W", {}, null],
    // 3: a report in front takes everything else.
    ["Ctrl+Z", { reportInFront: true }, null],
    ["Delete", { reportInFront: true }, null],
    // 4: the browser filter, not over the material browser or another dialog.
    ["Ctrl+F", {}, "browser.filter"],
    ["Ctrl+F", { dialog: "feature" }, "browser.filter"],
    ["Ctrl+F", { dialog: "params" }, null],
    ["Ctrl+F", { materialBrowserOpen: true }, null],
    // 5: plane picking: Escape cancels.
    ["Escape", { planePicking: true }, "sketch.cancelPlanePick"],
    // 6: undo and redo only outside text fields.
    ["Ctrl+Z", {}, "doc.undo"],
    ["Cmd+Z", {}, "doc.undo"],
    ["Ctrl+Z", { inTextField: true }, null],
    ["Ctrl+Shift+Z", {}, "doc.redo"],
    ["Ctrl+Shift+Z", { inTextField: true }, null],
    ["Ctrl+Y", {}, "doc.redo"],
    ["Ctrl+Z", { dialog: "feature" }, "doc.undo"],
    // 7: save, save as, open and parameters, also while typing.
    ["Ctrl+S", { inTextField: true }, "file.save"],
    ["Ctrl+Shift+S", {}, "file.saveAs"],
    ["Ctrl+O", {}, "file.open"],
    ["Ctrl+Shift+O", {}, null],
    ["Ctrl+Shift+P", {}, "params.open"],
    // Escape goes to an armed selection input before an open menu, and both before the selection.
    ["Escape", { inputArmed: true, menuOpen: true, dialog: "feature" }, "selection.disarm"],
    ["Escape", { menuOpen: true }, "menu.close"],
    ["Escape", {}, "feature.clearSelection"],
    ["Escape", { dialog: "feature" }, "featureDialog.cancel"],
    ["Escape", { dialog: "feature", menuOpen: true }, "menu.close"],
    ["Escape", { dialog: "feature", inTextField: true }, null],
    ["Escape", { inTextField: true, inputArmed: true, menuOpen: true }, null],
    // 8–10: single keys only when nothing else is going on.
    ["e", {}, "feature.extrude"],
    ["E", {}, "feature.extrude"],
    ["s", {}, "feature.sketch"],
    ["f", {}, "feature.fillet"],
    ["Shift+E", {}, null],
    ["Ctrl+E", {}, null],
    ["Alt+e", {}, null],
    ["e", { inTextField: true }, null],
    ["e", { dialog: "feature" }, null],
    ["e", { materialBrowserOpen: true }, null],
    ["e", { jointDialogOpen: true }, null],
    // In a sketch the letters are the palette's: "e" extends, not extrudes.
    ["e", { sketchEditing: true }, "tool.sketch-edit.extend"],
    ["l", { sketchEditing: true, inTextField: true }, null],
    ["Shift+L", { sketchEditing: true }, null],
    ["Delete", {}, "feature.delete"],
    ["Delete", { inTextField: true }, null],
    ["F2", {}, "feature.rename"],
    ["F2", { dialog: "params" }, null],
    ["Control", {}, null],
    ["x", {}, null],
    // Home fits the view while it shows a model, unless the focus is in a widget that moves on it.
    ["Home", { viewportShown: true }, "view.fit"],
    ["Shift+Home", { viewportShown: true, dialog: "feature", sketchEditing: true }, "view.fitSelection"],
    ["Home", {}, null],
    ["Home", { viewportShown: true, inWidget: true }, null],
    ["Home", { viewportShown: true, inTextField: true }, null],
    ["Ctrl+Home", { viewportShown: true }, null],
  ] as [string, Partial<KeyContext>, string | null][])("%s with %o → %s", (text, ctx, expected) => {
    expect(decide(text, ctx)).toBe(expected);
  });

  it("a disabled command lets the key through to later rules", () => {
    expect(decide("e", {}, ["feature.extrude"])).toBeNull();
    expect(decide("Escape", { menuOpen: true }, ["menu.close"])).toBe("feature.clearSelection");
    expect(decide("Escape", { inputArmed: true }, ["selection.disarm"])).toBe("feature.clearSelection");
  });

  it("the sketcher sees keys first while a sketch is edited, not while typing", () => {
    const seen: string[] = [];
    const sketchKey = (k: KeyInput) => (seen.push(k.key), k.key !== "x");
    expect(decide("Ctrl+Z", { sketchEditing: true, sketchKey })).toBe("sketch");
    expect(decide("x", { sketchEditing: true, sketchKey })).toBe("tool.sketch-edit.construction");
    expect(decide("Ctrl+S", { sketchEditing: true, sketchKey: () => false })).toBe("file.save");
    expect(decide("Ctrl+Tab", { sketchEditing: true, sketchKey })).toBe("tabs.next");
    expect(seen).toEqual(["Z", "x"]);
    expect(decide("Ctrl+Z", { sketchEditing: true, inTextField: true, sketchKey })).toBeNull();
    expect(seen).toEqual(["Z", "x"]);
  });

  it("shows chords as the user reads them", () => {
    expect(chordText("Mod+Shift+z")).toBe("Ctrl+Shift+Z");
    expect(chordText("F2")).toBe("F2");
  });
});

describe("controls and widgets that take keys such as Home themselves", () => {
  const element = (tagName: string, role: string | null, parentElement: object | null = null) => ({
    tagName,
    getAttribute: (name: string) => (name === "role" ? role : null),
    parentElement,
  });
  it.each([
    [element("INPUT", null), true],
    [element("SELECT", null), true],
    [element("DIV", "slider"), true],
    [element("SPAN", null, element("DIV", "null", element("UL", "listbox"))), true],
    [element("BUTTON", null, element("DIV", "toolbar")), false],
    [element("CANVAS", null), false],
    [null, false],
  ])("%#: %s", (el, expected) => {
    expect(takesOwnKeys(el)).toBe(expected);
  });
});

describe("text fields", () => {
  it.each([
    [{ tagName: "INPUT", type: "text" }, true],
    [{ tagName: "input" }, true],
    [{ tagName: "INPUT", type: "number" }, true],
    [{ tagName: "INPUT", type: "search" }, true],
    [{ tagName: "INPUT", type: "checkbox" }, false],
    [{ tagName: "INPUT", type: "range" }, false],
    [{ tagName: "TEXTAREA" }, true],
    [{ tagName: "SELECT" }, true],
    [{ tagName: "DIV", isContentEditable: true }, true],
    [{ tagName: "BUTTON" }, false],
    [null, false],
  ])("%o → %s", (element, expected) => {
    expect(isTextField(element)).toBe(expected);
  });
});
