// The constraint and dimension tools' clicks: picks gather until a rule completes a constraint
// or a dimension draft, which the next click elsewhere places.

import type { Op } from "../session";
import { constraintStep, type ConstraintType, type RulePick } from "./constraintRules";
import {
  DIMENSION_TEXTS,
  dimensionStep,
  measureDimension,
  measuredText,
  type DimensionDraft,
  type DimPick,
} from "./dimensionTool";
import type { Vec2 } from "./geometry";
import type { SketchView } from "./view";

export const DIMENSION_PROMPT = "Pick a line, two points, a circle or an arc";

export type ConstraintClick = { picks: RulePick[]; prompt: string; toast?: string; op?: Op };

/** The prompt a constraint tool starts with. */
export function firstRequest(type: ConstraintType): string {
  const step = constraintStep(type, []);
  return step.kind === "ask" ? step.prompt : "";
}

/** One click of a constraint tool: a finished constraint is added at once, a refusal starts over. */
export function constraintClick(
  sketchId: string,
  type: ConstraintType,
  picks: readonly RulePick[],
  pick: RulePick,
): ConstraintClick {
  const grown = [...picks, pick];
  const step = constraintStep(type, grown);
  if (step.kind === "ask") return { picks: grown, prompt: step.prompt };
  if (step.kind === "refuse") return { picks: [], prompt: firstRequest(type), toast: step.message };
  return {
    picks: [],
    prompt: firstRequest(type),
    op: { op: "sketch.add_constraint", sketch_id: sketchId, constraint: step.constraint },
  };
}

/** The constraint the selection already forms, for choosing a constraint tool with a selection. */
export function constraintFromSelection(
  type: ConstraintType,
  selection: readonly RulePick[],
): Record<string, string> | null {
  if (selection.length === 0) return null;
  const step = constraintStep(type, selection);
  return step.kind === "done" ? step.constraint : null;
}

/** The value box in create mode. */
export type DimensionBox = { draft: DimensionDraft; place: Vec2; text: string; driven: boolean };

export type DimensionClick = { picks: DimPick[]; prompt: string; toast?: string; box?: DimensionBox };

/**
 * One click of the dimension tool: geometry is picked while fewer than two picks exist (a repeat
 * is ignored); any other click places the draft there and opens the value box with the measured value.
 */
export function dimensionClick(
  view: SketchView,
  picks: readonly DimPick[],
  hit: DimPick | null,
  at: Vec2,
): DimensionClick {
  if (hit && picks.length < 2) {
    if (picks.some((p) => p.id === hit.id)) return { picks: [...picks], prompt: promptFor(view, picks, at) };
    const grown = [...picks, hit];
    const step = dimensionStep(view, grown, at);
    if (step.kind === "refuse") return { picks: [], prompt: DIMENSION_PROMPT, toast: step.message };
    return { picks: grown, prompt: step.kind === "ask" ? step.prompt : DIMENSION_TEXTS.place };
  }
  const step = dimensionStep(view, picks, at);
  if (step.kind !== "draft") return { picks: [...picks], prompt: promptFor(view, picks, at) };
  const text = measuredText(step.draft.type, measureDimension(view, step.draft));
  return {
    picks: [...picks],
    prompt: DIMENSION_TEXTS.type,
    box: { draft: step.draft, place: at, text, driven: false },
  };
}

function promptFor(view: SketchView, picks: readonly DimPick[], at: Vec2): string {
  if (picks.length === 0) return DIMENSION_PROMPT;
  const step = dimensionStep(view, picks, at);
  return step.kind === "ask" ? step.prompt : DIMENSION_TEXTS.place;
}
