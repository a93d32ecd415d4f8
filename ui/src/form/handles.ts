// A form's parametric handles: the list line of each, the parameters their
// amounts use, and the slider of each parameter (range, step and value in the
// parameter's unit) with the `param.set` it sends.

import { asList, isRecord, isFiniteNumber } from "../base/json";
import { plural } from "../base/words";
import type { Parameter } from "../schema";

export interface HandleEdit {
  name: string;
  vertices: number[];
  mode: string;
  amount: string;
  mirrored: number;
}

/** The handles among a form's edits. */
export function formHandles(inputs: Record<string, unknown>): HandleEdit[] {
  return asList(inputs.edits).flatMap((edit) => {
    if (!isRecord(edit) || edit.kind !== "handle" || typeof edit.name !== "string") return [];
    const motion = isRecord(edit.motion) ? edit.motion : {};
    return [
      {
        name: edit.name,
        vertices: asList(edit.vertices).filter((v): v is number => typeof v === "number"),
        mode: typeof motion.mode === "string" ? motion.mode : "translate",
        amount: typeof motion.amount === "string" ? motion.amount : String(motion.amount ?? ""),
        mirrored: Array.isArray(edit.mirrored) ? edit.mirrored.length : Number(edit.mirrored) || 0,
      },
    ];
  });
}

const MOTION: Record<string, string> = {
  translate: "translate by",
  offset: "offset by",
  scale: "scale by",
  rotate: "rotate by",
};

/** "h1: offset by h1, 4 vertices (2 mirrored)". */
export function handleLine(handle: HandleEdit): string {
  const count = handle.vertices.length;
  const motion = (MOTION[handle.mode] ?? handle.mode) + " " + handle.amount;
  const mirrored = handle.mirrored > 0 ? " (" + handle.mirrored + " mirrored)" : "";
  return handle.name + ": " + motion + ", " + plural(count, "vertex", "vertices") + mirrored;
}

/** The first of "h1", "h2", … that no parameter of the document has. */
export function freeHandleName(parameters: readonly Parameter[]): string {
  const taken = new Set(parameters.map((p) => p.name));
  for (let n = 1; ; n++) if (!taken.has("h" + n)) return "h" + n;
}

const NAME = /[A-Za-z_][A-Za-z0-9_]*/g;

/**
 * The parameters the handles' amounts use, once each in order of first use: the
 * parameter of the form's component by that name, else a root one.
 */
export function handleParameters(
  handles: readonly HandleEdit[],
  parameters: readonly Parameter[],
  component: string | null,
): Parameter[] {
  const out: Parameter[] = [];
  const seen = new Set<string>();
  for (const handle of handles)
    for (const [name] of handle.amount.matchAll(NAME)) {
      if (seen.has(name)) continue;
      const own = component
        ? parameters.find((p) => p.name === name && p.component === component)
        : undefined;
      const found = own ?? parameters.find((p) => p.name === name && !p.component);
      if (!found) continue;
      seen.add(name);
      out.push(found);
    }
  return out;
}

/** Millimetres or radians in one of each unit. */
export const UNIT_FACTOR: Record<string, number> = {
  mm: 1,
  cm: 10,
  m: 1000,
  in: 25.4,
  deg: Math.PI / 180,
  rad: 1,
};

export const unitFactor = (unit: string | undefined) => UNIT_FACTOR[unit ?? ""] ?? 1;

export interface SliderSpec {
  value: number;
  min: number;
  max: number;
  step: number;
  unit: string;
}

/**
 * A parameter's slider, in its unit: between its min and max when given, else
 * value ∓ max(10, 2 |value|); stepping by its step, 1 for integers, else a 200th
 * of the range (at least 1e-6).
 */
export function sliderSpec(parameter: Parameter): SliderSpec {
  const unit = parameter.unit ?? "";
  const factor = unitFactor(unit);
  const value = isFiniteNumber(parameter.value) ? parameter.value / factor : 0;
  const reach = Math.max(10, 2 * Math.abs(value));
  const min = isFiniteNumber(parameter.min_value) ? parameter.min_value / factor : value - reach;
  const max = isFiniteNumber(parameter.max_value) ? parameter.max_value / factor : value + reach;
  const step =
    isFiniteNumber(parameter.step) && parameter.step > 0
      ? parameter.step
      : parameter.integer
        ? 1
        : Math.max((max - min) / 200, 1e-6);
  return { value, min, max, step, unit };
}

/** A value to six significant digits, as the slider shows it beside itself. */
export function sliderText(value: number, unit: string): string {
  const text = String(Number(value.toPrecision(6)));
  return unit ? text + " " + unit : text;
}

/** The edit a slider sends: the value, a blank and the unit. */
export function paramSetOp(parameter: Parameter, value: number): { op: string; [key: string]: unknown } {
  const expression = (String(Number(value.toPrecision(10))) + " " + (parameter.unit ?? "")).trim();
  return {
    op: "param.set",
    name: parameter.name,
    expression,
    ...(parameter.component ? { component: parameter.component } : {}),
  };
}
