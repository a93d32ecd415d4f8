// The dimension value box's state and what committing it sends. Create mode holds the tool's
// draft and where it was placed; edit mode names an existing dimension. Both preview the typed
// expression in the sketch's own scope, the one its driving values are evaluated in, so the
// preview is the value the dimension will take.

import { errorText } from "../base/errors";
import { evaluateAs, type ExprDocument, type ExpressionPreview } from "../expr";
import type { Op } from "../session";
import { sketchDimensionScope } from "./drivingValues";
import { addDimensionOp, editText, measureDimension, setDimensionOp, toggleRadial } from "./dimensionTool";
import type { Vec2 } from "./geometry";
import { definingPoints, operandIds, type SketchDimension, type SketchRecord } from "./sketchRecord";
import type { DimensionBox } from "./pickTools";
import type { SketchView } from "./view";

export type CreateInput = DimensionBox;

/** Editing a stored dimension; `place` is its label point when the caller knows it. */
export type EditInput = { dimensionId: string; text: string; driving: boolean; place: Vec2 | null };

export type DimInput = CreateInput | EditInput;

export const isCreate = (input: DimInput): input is CreateInput => "draft" in input;

function dimensionOf(record: SketchRecord | null, id: string): SketchDimension | undefined {
  return record?.dimensions?.find((d) => d.id === id);
}

/** The value box opened on a stored dimension: its expression (else its value) and whether it drives. */
export function editInput(
  record: SketchRecord | null,
  view: SketchView,
  id: string,
  place: Vec2 | null = null,
): EditInput | null {
  const d = dimensionOf(record, id);
  if (!d) return null;
  return {
    dimensionId: id,
    text: editText(d, measureDimension(view, d)),
    driving: d.driving !== false,
    place,
  };
}

/** The dimension type the box is for: the draft's, or the stored dimension's. */
export function inputType(record: SketchRecord | null, input: DimInput): string {
  return isCreate(input) ? input.draft.type : (dimensionOf(record, input.dimensionId)?.type ?? "");
}

export function isDriven(input: DimInput): boolean {
  return isCreate(input) ? input.driven : !input.driving;
}

export function withDriven(input: DimInput, driven: boolean): DimInput {
  return isCreate(input) ? { ...input, driven } : { ...input, driving: !driven };
}

/** The radius / diameter switch; only a draft switches, halving or doubling a plain number. */
export function withRadialToggled(input: DimInput): DimInput {
  if (!isCreate(input) || (input.draft.type !== "radius" && input.draft.type !== "diameter")) return input;
  const { draft, text } = toggleRadial(input.draft, input.text);
  return { ...input, draft, text };
}

/** Changes whenever the box is opened for something else; the input then takes the focus. */
export function targetKey(input: DimInput): string {
  if (!isCreate(input)) return "dimension:" + input.dimensionId;
  return "draft:" + JSON.stringify(input.draft) + "@" + input.place.join(",");
}

/** The op the box sends on commit, or null when an edit changes nothing. */
export function commitOp(sketchId: string, record: SketchRecord | null, input: DimInput): Op | null {
  if (isCreate(input)) return addDimensionOp(sketchId, input.draft, input.text, input.driven);
  const d = dimensionOf(record, input.dimensionId);
  if (!d) return null;
  return setDimensionOp(sketchId, d, input.text, input.driving);
}

/** Six significant digits without trailing zeros. */
const sixDigits = (x: number) => String(Number(x.toPrecision(6)));

/**
 * The line beside the expression: its value in millimetres, or in degrees for an angle, or the
 * evaluator's message. Nothing while the dimension is driven (it takes no expression).
 */
export function inputPreview(
  doc: ExprDocument | null,
  record: SketchRecord | null,
  input: DimInput,
): ExpressionPreview | null {
  if (!doc || !record || isDriven(input)) return null;
  const kind = inputType(record, input) === "angle" ? "angle" : "length";
  const { scope } = sketchDimensionScope(doc, record);
  try {
    const v = evaluateAs(input.text, scope, kind);
    return {
      preview: "= " + (kind === "angle" ? sixDigits((v * 180) / Math.PI) + "°" : sixDigits(v) + " mm"),
      bad: false,
    };
  } catch (error) {
    return { preview: errorText(error), bad: true };
  }
}

/**
 * Where the box is centred, in sketch millimetres: the placement of a draft; for an edit the
 * label point given, else the middle of the points the dimension measures.
 */
export function inputPlace(view: SketchView, record: SketchRecord | null, input: DimInput): Vec2 | null {
  if (isCreate(input)) return input.place;
  if (input.place) return input.place;
  const d = dimensionOf(record, input.dimensionId);
  if (!d) return null;
  const pts: Vec2[] = [];
  for (const id of operandIds(d)) {
    const p = view.points.get(id);
    if (p) pts.push(p);
    const e = view.entities.get(id);
    if (e && e.type !== "point")
      for (const q of definingPoints(e)) {
        const dp = view.points.get(q);
        if (dp) pts.push(dp);
      }
  }
  if (pts.length === 0) return null;
  const sum = pts.reduce<Vec2>((acc, p) => [acc[0] + p[0], acc[1] + p[1]], [0, 0]);
  return [sum[0] / pts.length, sum[1] / pts.length];
}
