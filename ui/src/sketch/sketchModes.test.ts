// The mode table: which events move the editor from which mode, and where to.
import { describe, expect, it } from "vitest";
import { nextMode, restMode, toolMode, type ModeEvent, type SketchMode } from "./sketchModes";

const at = (tool: string, dimInput: unknown = null) => ({ tool, dimInput });
const BOX = { dimensionId: "d1", text: "", driving: true, place: null };

describe("the sketch editor's modes", () => {
  it.each([
    ["line", "creating"],
    ["select", "select"],
    ["dimension", "dimensioning"],
    ["constraint:parallel", "constraining"],
    ["fillet", "modifying"],
    ["constraint:nonsense", null],
    ["nothing", null],
  ])("the tool %s puts the editor in %s", (tool, mode) => {
    expect(toolMode(tool)).toBe(mode);
  });

  it.each<[SketchMode, ModeEvent, ReturnType<typeof at>, SketchMode]>([
    // Opening and leaving hold from every mode.
    ["idle", "open", at("select"), "select"],
    ["dragging", "open", at("select"), "select"],
    ["valueBox", "close", at("select"), "idle"],
    // A tool takes over from the tools' modes and the value box, never from idle.
    ["select", "tool", at("line"), "creating"],
    ["creating", "tool", at("dimension"), "dimensioning"],
    ["valueBox", "tool", at("trim"), "modifying"],
    ["idle", "tool", at("line"), "idle"],
    // A press keeps its mode while the tool changes under it; its end goes to the new tool.
    ["dragging", "tool", at("line"), "dragging"],
    ["dragging", "dragEnd", at("line"), "creating"],
    ["boxing", "tool", at("dimension"), "boxing"],
    ["boxing", "boxEnd", at("select"), "select"],
    // Only the select tool starts a box or a drag.
    ["select", "boxStart", at("select"), "boxing"],
    ["select", "dragStart", at("select"), "dragging"],
    ["creating", "dragStart", at("line"), "creating"],
    // The value box opens over a tool and closes back to it.
    ["dimensioning", "valueBoxOpen", at("dimension", BOX), "valueBox"],
    ["modifying", "valueBoxOpen", at("offset", BOX), "valueBox"],
    ["valueBox", "valueBoxClose", at("dimension"), "dimensioning"],
    ["valueBox", "valueBoxClose", at("select"), "select"],
    // A gesture's end with a value box still open goes back to the box.
    ["boxing", "boxEnd", at("select", BOX), "valueBox"],
  ])("from %s, %s leads (tool and box as given) to the expected mode", (mode, event, after, expected) => {
    expect(nextMode(mode, event, after)).toBe(expected);
  });

  it("rests in the value box while one is open, else in the tool's mode", () => {
    expect(restMode(at("line", BOX))).toBe("valueBox");
    expect(restMode(at("line"))).toBe("creating");
  });
});
