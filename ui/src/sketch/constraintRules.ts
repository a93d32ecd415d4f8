// The constraint tools: their palette entries and the rules that turn the picks made so far
// into a request for the next pick, a refusal, or a finished constraint.

import { constraintLabel, type ConstraintType } from "./palette";
import { ORIGIN, X_AXIS, Y_AXIS } from "./sketchRecord";

export {
  CONSTRAINT_PALETTE,
  CONSTRAINT_TOOL_PREFIX,
  constraintToolId,
  constraintToolType,
  type ConstraintType,
} from "./palette";

/** One pick of a constraint tool: the entity and its type. */
export type RulePick = { id: string; type: string };

export type RuleStep =
  | { kind: "ask"; prompt: string }
  | { kind: "refuse"; message: string }
  | { kind: "done"; constraint: { type: string; [field: string]: string } };

const CURVES = new Set(["line", "circle", "arc", "ellipse", "elliptical_arc", "conic", "spline"]);
const ROUND = new Set(["circle", "arc", "ellipse", "elliptical_arc"]);
const FREE_FORM = new Set(["spline", "conic"]);

export const isPoint = (p: RulePick) => p.type === "point";
export const isLine = (p: RulePick) => p.type === "line";
export const isCurve = (p: RulePick) => CURVES.has(p.type);
export const isRound = (p: RulePick) => ROUND.has(p.type);
export const isFreeForm = (p: RulePick) => FREE_FORM.has(p.type);

const ask = (prompt: string): RuleStep => ({ kind: "ask", prompt });
const refuse = (message: string): RuleStep => ({ kind: "refuse", message });
const done = (type: string, fields: Record<string, string>): RuleStep => ({
  kind: "done",
  constraint: { type, ...fields },
});

/** Two-pick rules where both picks must be of one class. */
function pair(
  type: string,
  picks: readonly RulePick[],
  fits: (p: RulePick) => boolean,
  texts: { first: string; second: string; wrong: string; wrongFirst?: string },
): RuleStep {
  if (picks.length === 0) return ask(texts.first);
  if (!fits(picks[0])) return refuse(texts.wrongFirst ?? texts.wrong);
  if (picks.length === 1) return ask(texts.second);
  if (!fits(picks[1])) return refuse(texts.wrong);
  return done(type, { a: picks[0].id, b: picks[1].id });
}

function coincident(picks: readonly RulePick[]): RuleStep {
  if (picks.length === 0) return ask("Pick a point");
  const [first, second] = picks;
  if (!isPoint(first) && !isCurve(first)) return refuse("pick points");
  if (!second) return ask("Pick a second point or a curve");
  if (isPoint(first) && isPoint(second)) return done("coincident", { a: first.id, b: second.id });
  if (isPoint(first) && isCurve(second)) return done("point_on_curve", { point: first.id, curve: second.id });
  if (isCurve(first) && isPoint(second)) return done("point_on_curve", { point: second.id, curve: first.id });
  return refuse("Coincident needs two points or a point and a curve");
}

function axisAligned(type: "horizontal" | "vertical", picks: readonly RulePick[]): RuleStep {
  if (picks.length === 0) return ask("Pick a line or two points");
  const [first, second] = picks;
  if (isLine(first)) return done(type, { a: first.id });
  if (!isPoint(first)) return refuse(constraintLabel(type) + " needs a line or two points");
  if (!second) return ask("Pick a second point");
  if (!isPoint(second)) return refuse("pick a point");
  return done(type, { a: first.id, b: second.id });
}

function equal(picks: readonly RulePick[]): RuleStep {
  if (picks.length === 0) return ask("Pick a line, circle or arc");
  if (picks.some((p) => p.id === ORIGIN || p.id === X_AXIS || p.id === Y_AXIS)) {
    return refuse("The sketch axes have no length");
  }
  const [first, second] = picks;
  if (!isLine(first) && !isRound(first)) return refuse("Equal needs lines or circles/arcs");
  if (!second) return ask(isLine(first) ? "Pick a second line" : "Pick a second circle or arc");
  if ((isLine(first) && isLine(second)) || (isRound(first) && isRound(second))) {
    return done("equal", { a: first.id, b: second.id });
  }
  return refuse("Equal needs two lines or two circles/arcs");
}

function pointAndCurve(type: "midpoint" | "point_on_curve", picks: readonly RulePick[]): RuleStep {
  if (picks.length === 0) return ask("Pick a point");
  const [first, second] = picks;
  if (!second) {
    if (isPoint(first)) return ask(type === "midpoint" ? "Pick a line" : "Pick a curve");
    if (isCurve(first)) return ask("Pick a point");
    return refuse("pick a point");
  }
  const points = picks.filter(isPoint);
  if (points.length !== 1) return refuse("pick a point and a curve");
  const point = points[0];
  const other = isPoint(first) ? second : first;
  if (type === "midpoint") {
    if (!isLine(other)) return refuse("Midpoint needs a line");
    return done("midpoint", { point: point.id, line: other.id });
  }
  if (!isCurve(other)) return refuse("pick a curve");
  return done("point_on_curve", { point: point.id, curve: other.id });
}

function symmetric(picks: readonly RulePick[]): RuleStep {
  if (picks.length === 0) return ask("Pick the first point");
  const points = picks.filter(isPoint);
  const lines = picks.filter(isLine);
  if (points.length + lines.length < picks.length || points.length > 2 || lines.length > 1) {
    return refuse("Symmetric needs two points and a line");
  }
  if (points.length === 2 && lines.length === 1) {
    return done("symmetric", { a: points[0].id, b: points[1].id, axis: lines[0].id });
  }
  return ask(points.length < 2 ? "Pick a point" : "Pick the symmetry line");
}

/** What the picks so far make of a constraint tool. */
export function constraintStep(type: ConstraintType, picks: readonly RulePick[]): RuleStep {
  switch (type) {
    case "coincident":
      return coincident(picks);
    case "horizontal":
    case "vertical":
      return axisAligned(type, picks);
    case "parallel":
    case "perpendicular":
    case "collinear": {
      const wrong = constraintLabel(type) + " needs lines";
      return pair(type, picks, isLine, { first: "Pick a line", second: "Pick a second line", wrong });
    }
    case "smooth":
      return pair(type, picks, isFreeForm, {
        first: "Pick a spline or conic",
        second: "Pick a second spline or conic (sharing an end point)",
        wrong: "Smooth needs splines / conics",
        wrongFirst: "Smooth needs splines / conics (use Tangent or Curvature for lines and arcs)",
      });
    case "tangent":
    case "curvature":
    case "equal_curvature":
      return pair(type, picks, isCurve, {
        first: "Pick a curve",
        second: "Pick a second curve",
        wrong: "pick curves",
      });
    case "equal":
      return equal(picks);
    case "concentric":
      return pair(type, picks, isRound, {
        first: "Pick a circle or arc",
        second: "Pick a second circle or arc",
        wrong: "Concentric needs circles/arcs",
      });
    case "midpoint":
    case "point_on_curve":
      return pointAndCurve(type, picks);
    case "symmetric":
      return symmetric(picks);
    case "fix":
      return picks.length === 0 ? ask("Pick geometry to fix") : done("fix", { entity: picks[0].id });
  }
}
