// The eleven modify tools' labels and prompts, and the ops their commits send, with the checks
// that keep invalid values from reaching the backend.

import type { ExprScope } from "../../expr";
import type { Op } from "../../session";
import type { Vec2 } from "../geometry";
import type { BreakAction } from "./cut";
import {
  isIdentity,
  patternCount,
  patternMaps,
  transformValues,
  valueOf,
  type PatternEdit,
  type TransformEdit,
} from "./transform";

export { isModifyTool, MODIFY_TOOLS, type ModifyToolId } from "../palette";

export const MODIFY_PROMPTS = {
  mirrorObjects: "Select the objects to mirror, then Enter / Mirror line",
  mirrorAxis: "Pick the mirror line",
  offsetSide: "Move to the side and click, or type the distance (Enter)",
  cornerValue: "Type the value, Enter to apply",
  secondCurve: "Pick the second curve",
  textPlaced: "Type the text, Enter to apply",
} as const;

export const MODIFY_TEXTS = {
  offsetDistance: "The offset distance must be a positive length",
  mirrorMissing: "Select the objects and a mirror line",
  mirrorLine: "The mirror line must be a line",
  moveNothing: "Select the geometry to move",
  checkValues: "Check the values",
  nothingToDo: "Nothing to do: drag in the view or type a distance, angle or factor",
  patternNothing: "Select the geometry to pattern",
  includeNothing: "Pick geometry of the source sketch",
  textBlank: "Type the text first",
} as const;

/** What a commit sends (with the verb its toast shows), or the info toast that stops it. */
export type Commit = { op: Op; verb: string } | { toast: string };

export function trimOp(sketchId: string, curveId: string, pick: Vec2): Commit {
  return { op: { op: "sketch.trim", sketch_id: sketchId, entity_id: curveId, pick }, verb: "trimmed" };
}

export function extendOp(sketchId: string, curveId: string, pick: Vec2): Commit {
  return { op: { op: "sketch.extend", sketch_id: sketchId, entity_id: curveId, pick }, verb: "extended" };
}

export function breakOp(sketchId: string, action: BreakAction): Commit {
  if (action.kind === "none") return { toast: action.message };
  const op: Op = { op: "sketch.break", sketch_id: sketchId, entity_id: action.curve };
  if (action.kind === "at") op.at = action.at;
  else op.at_intersections = true;
  return { op, verb: "broken" };
}

export function offsetOp(
  sketchId: string,
  ids: readonly string[],
  text: string,
  pick: Vec2,
  construction: boolean,
  scope: ExprScope,
): Commit {
  const d = valueOf(text, "length", scope);
  if (d === null || !(d > 0)) return { toast: MODIFY_TEXTS.offsetDistance };
  return {
    op: {
      op: "sketch.offset",
      sketch_id: sketchId,
      entity_ids: [...ids],
      distance: text.trim(),
      pick,
      construction,
    },
    verb: "offset",
  };
}

export type CornerTarget = { pointId: string } | { curves: [string, string] };

/** A fillet or chamfer; null with a blank value (nothing happens). */
export function cornerOp(
  tool: "fillet" | "chamfer",
  sketchId: string,
  target: CornerTarget,
  text: string,
  text2 = "",
): Commit | null {
  const value = text.trim();
  if (value === "") return null;
  const op: Op = { op: "sketch." + tool, sketch_id: sketchId };
  if ("pointId" in target) op.point_id = target.pointId;
  else {
    op.curve_a = target.curves[0];
    op.curve_b = target.curves[1];
  }
  if (tool === "fillet") op.radius = value;
  else {
    op.distance = value;
    if (text2.trim() !== "") op.distance2 = text2.trim();
  }
  return { op, verb: tool === "fillet" ? "filleted" : "chamfered" };
}

export function mirrorOp(sketchId: string, ids: readonly string[], axis: string | null): Commit {
  const objects = ids.filter((id) => id !== axis);
  if (!axis || objects.length === 0) return { toast: MODIFY_TEXTS.mirrorMissing };
  return {
    op: { op: "sketch.mirror", sketch_id: sketchId, entity_ids: objects, axis_line_id: axis },
    verb: "mirrored",
  };
}

export function transformOp(
  sketchId: string,
  ids: readonly string[],
  edit: TransformEdit,
  scope: ExprScope,
): Commit {
  if (ids.length === 0) return { toast: MODIFY_TEXTS.moveNothing };
  const v = transformValues(edit, scope);
  if (!v) return { toast: MODIFY_TEXTS.checkValues };
  if (isIdentity(v) && !edit.duplicate) return { toast: MODIFY_TEXTS.nothingToDo };
  const op: Op = { op: "sketch.transform", sketch_id: sketchId, entity_ids: [...ids] };
  const verbs: string[] = [];
  const center: Vec2 = [v.cx, v.cy];
  if (v.dx !== 0 || v.dy !== 0) {
    op.translate = [v.dx, v.dy];
    verbs.push("moved");
  }
  if (v.angle !== 0) {
    op.rotate = { center, angle: edit.angle.trim() };
    verbs.push("rotated");
  }
  if (v.factor !== 1) {
    op.scale = { center, factor: edit.factor.trim() };
    verbs.push("scaled");
  }
  op.duplicate = edit.duplicate;
  return { op, verb: edit.duplicate ? "copied" : verbs.join(", ") };
}

export function patternOp(
  sketchId: string,
  ids: readonly string[],
  edit: PatternEdit,
  scope: ExprScope,
): Commit {
  if (ids.length === 0) return { toast: MODIFY_TEXTS.patternNothing };
  const n = patternCount(edit.count, scope);
  if (n === null || patternMaps(edit, scope) === null) return { toast: MODIFY_TEXTS.checkValues };
  const base = { op: "sketch.pattern", sketch_id: sketchId, entity_ids: [...ids], kind: edit.kind };
  if (edit.kind === "circular") {
    const center: Vec2 = [valueOf(edit.cx, "length", scope)!, valueOf(edit.cy, "length", scope)!];
    return { op: { ...base, count: String(n), center, angle: edit.total.trim() }, verb: "patterned" };
  }
  const a = valueOf(edit.angle, "angle", scope)!;
  const directions: Record<string, unknown>[] = [
    { direction: [Math.cos(a), Math.sin(a)], count: String(n), spacing: edit.spacing.trim() },
  ];
  if (edit.two) {
    directions.push({
      direction: [-Math.sin(a), Math.cos(a)],
      count: String(patternCount(edit.count2, scope)),
      spacing: edit.spacing2.trim(),
    });
  }
  return { op: { ...base, directions }, verb: "patterned" };
}

export function includeOp(sketchId: string, source: string | null, ids: readonly string[]): Commit {
  if (!source || ids.length === 0) return { toast: MODIFY_TEXTS.includeNothing };
  return {
    op: { op: "sketch.include", sketch_id: sketchId, source_sketch_id: source, entity_ids: [...ids] },
    verb: "included",
  };
}

export type TextPlacement = {
  at: Vec2;
  text: string;
  size: string;
  angle: string;
  path?: string;
  reverse?: boolean;
};

export function textOp(sketchId: string, t: TextPlacement, construction: boolean): Commit {
  if (t.text.trim() === "") return { toast: MODIFY_TEXTS.textBlank };
  const op: Op = {
    op: "sketch.add_text",
    sketch_id: sketchId,
    text: t.text,
    size: t.size.trim(),
    angle: t.angle.trim() || "0 deg",
    position: t.at,
    construction,
  };
  if (t.path) {
    op.path = t.path;
    op.reverse = t.reverse === true;
  }
  return { op, verb: "text added" };
}
