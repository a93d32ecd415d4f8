import { errorText } from "../base/errors";
import type { ParameterRecord } from "./document";
import { ExprError, MESSAGES } from "./errors";
import { Evaluation, PENDING, type SuspendingLookup } from "./evaluate";
import { compile } from "./parser";
import { describe, isPlain, sameDimensions, type Quantity } from "./quantity";
import { DEFAULT_UNITS, isUnitName, unitDimensions, unitFactor, type Units } from "./units";

/** The outcome of one parameter: its quantity or its error. */
export type ParamResult =
  { name: string; q: Quantity; error?: undefined } | { name: string; q?: undefined; error: ExprError };

export type NameFallback = (name: string) => Quantity | null | undefined;

function asExprError(error: unknown): ExprError {
  if (error instanceof ExprError) return error;
  return new ExprError("expr_syntax", errorText(error));
}

/** A parameter's value takes its unit: a plain number is read in it, a dimensioned one must match it. */
function applyUnit(q: Quantity, unit: string | null | undefined): Quantity {
  const name = unit ?? "mm";
  if (!isUnitName(name)) return q;
  const dims = unitDimensions(name);
  if (isPlain(q)) return { v: q.v * unitFactor(name), L: dims.L, A: dims.A };
  if (!sameDimensions(q, dims))
    throw new ExprError("unit_mismatch", MESSAGES.expectedUnit(describe(dims), name, describe(q)));
  return q;
}

interface Frame {
  name: string;
  evaluation: Evaluation;
  /** The parameter's unit, applied when the evaluation finishes. */
  unit: string | null | undefined;
}

/**
 * Resolves every parameter of one scope, in list order, each at most once. Failures
 * are stored in the answer, never raised. A parameter may use another of the list
 * before or after it; chains of any length are followed with an explicit stack of
 * suspended evaluations instead of recursion, in exactly the order recursion would.
 */
export function resolveParameters(
  parameters: readonly ParameterRecord[],
  units: Units = DEFAULT_UNITS,
  fallback?: NameFallback,
): Map<string, ParamResult> {
  const results = new Map<string, ParamResult>();
  const byName = new Map<string, ParameterRecord>();
  for (const parameter of parameters) if (!byName.has(parameter.name)) byName.set(parameter.name, parameter);

  const frames: Frame[] = [];
  const onStack = new Set<string>();

  const known = (name: string): Quantity => {
    const result = results.get(name) as ParamResult;
    if (result.q) return result.q;
    const code = result.error.code === "cycle" ? "cycle" : "unknown_reference";
    throw new ExprError(code, MESSAGES.hasError(name));
  };

  const lookup: SuspendingLookup = (name) => {
    if (!byName.has(name)) return fallback?.(name);
    if (results.has(name)) return known(name);
    if (onStack.has(name)) {
      const chain = frames.slice(frames.findIndex((frame) => frame.name === name)).map((frame) => frame.name);
      throw new ExprError("cycle", MESSAGES.cycle([...chain, name]));
    }
    return PENDING;
  };

  const fail = (name: string, error: ExprError) => {
    if (!results.has(name)) results.set(name, { name, error });
  };

  // Pushes a frame for the name; a text that does not parse fails at once.
  const enter = (name: string): ExprError | null => {
    const parameter = byName.get(name) as ParameterRecord;
    try {
      frames.push({
        name,
        evaluation: new Evaluation(compile(parameter.expression), units),
        unit: parameter.unit,
      });
      onStack.add(name);
      return null;
    } catch (error) {
      const failure = asExprError(error);
      fail(name, failure);
      return failure;
    }
  };

  const resolve = (start: string) => {
    let failure = enter(start);
    let supplied: Quantity | null = null;
    while (frames.length > 0) {
      const frame = frames[frames.length - 1];
      let outcome: Quantity | string | null = null;
      if (failure === null) {
        try {
          if (supplied) frame.evaluation.resume(supplied);
          supplied = null;
          const ran = frame.evaluation.run(lookup);
          outcome = typeof ran === "string" ? ran : applyUnit(ran, frame.unit);
        } catch (error) {
          failure = asExprError(error);
        }
      }
      if (typeof outcome === "string") {
        // The evaluation waits for another parameter of the list: resolve that first.
        failure = enter(outcome);
        continue;
      }
      frames.pop();
      onStack.delete(frame.name);
      if (failure) {
        // The error travels up unchanged: every waiting parameter fails with it.
        fail(frame.name, failure);
      } else if (outcome) {
        results.set(frame.name, { name: frame.name, q: outcome });
        supplied = outcome;
      }
    }
  };

  for (const parameter of parameters) if (!results.has(parameter.name)) resolve(parameter.name);
  return results;
}
