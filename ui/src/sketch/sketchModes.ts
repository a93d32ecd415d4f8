// What the sketch editor is doing, as one mode, and the events that move it from one mode to
// the next. The pointer, Enter and the overlay's hover read the mode instead of asking a
// tool, a box, a drag and a value box in turn.

import { constraintToolType, isCreationTool, isModifyTool } from "./palette";

export type SketchMode =
  /** No sketch is open. */
  | "idle"
  /** The select tool, nothing pressed: a press selects, on geometry it may start a drag. */
  | "select"
  /** A selection box follows the pointer. */
  | "boxing"
  /** Geometry follows the pointer while the backend solves. */
  | "dragging"
  /** A creation tool turns clicks into new geometry. */
  | "creating"
  /** The dimension tool collects picks for a draft. */
  | "dimensioning"
  /** A constraint tool collects picks for a constraint. */
  | "constraining"
  /** A modify tool takes the pointer, Enter and Escape. */
  | "modifying"
  /** The dimension value box is open: a press anywhere in the sketch sends it. */
  | "valueBox";

export type ModeEvent =
  /** A sketch is entered, or entered again. */
  | "open"
  /** The sketch is left. */
  | "close"
  /** The store's tool changed. */
  | "tool"
  | "boxStart"
  | "boxEnd"
  | "dragStart"
  | "dragEnd"
  | "valueBoxOpen"
  | "valueBoxClose";

/** A mode, or "rest": the mode the store calls for with nothing pressed (see `restMode`). */
export type ModeTarget = SketchMode | "rest";

const TOOLS = { tool: "rest", valueBoxOpen: "valueBox" } as const;

/**
 * Where each event leads from each mode; an event a mode does not list leaves the mode as it
 * is. `open` and `close` lead to "select" and "idle" from every mode. A press in progress
 * (boxing, dragging) keeps its mode when the tool changes under it: its end goes to the new
 * tool's mode.
 */
export const MODE_TABLE: Readonly<Record<SketchMode, Readonly<Partial<Record<ModeEvent, ModeTarget>>>>> = {
  idle: {},
  select: { ...TOOLS, boxStart: "boxing", dragStart: "dragging" },
  boxing: { boxEnd: "rest" },
  dragging: { dragEnd: "rest" },
  creating: TOOLS,
  dimensioning: TOOLS,
  constraining: TOOLS,
  modifying: TOOLS,
  valueBox: { ...TOOLS, valueBoxClose: "rest" },
};

/** The mode a tool id puts the editor in, or null for an id that names no tool. */
export function toolMode(tool: string): SketchMode | null {
  if (tool === "select") return "select";
  if (tool === "dimension") return "dimensioning";
  if (constraintToolType(tool)) return "constraining";
  if (isCreationTool(tool)) return "creating";
  if (isModifyTool(tool)) return "modifying";
  return null;
}

/** With nothing pressed: the value box while one is open, else the tool's mode. */
export function restMode(s: { tool: string; dimInput: unknown }): SketchMode {
  return s.dimInput !== null ? "valueBox" : (toolMode(s.tool) ?? "select");
}

/** The mode after `event`, for the store as it will be once the event's changes are made. */
export function nextMode(
  mode: SketchMode,
  event: ModeEvent,
  after: { tool: string; dimInput: unknown },
): SketchMode {
  if (event === "open") return "select";
  if (event === "close") return "idle";
  const target = MODE_TABLE[mode][event];
  if (target === undefined) return mode;
  return target === "rest" ? restMode(after) : target;
}
