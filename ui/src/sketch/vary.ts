// Promoting a dimension to a parameter that the optimisation study can vary.

import { errorText } from "../base/errors";
import type { ApplyResult } from "../backend";
import { referencedNames } from "../expr";
import type { Op } from "../session";

export const VARY_TEXTS = {
  failed: "Could not promote the dimension",
  derived: (name: string) =>
    "Parameter " +
    name +
    " created; it is derived from other names: make it independent (Parameters) to vary it",
} as const;

/**
 * The new parameter's name: the dimension's name (or id) with "_v", every character other than
 * letters, digits and "_" made "_", and "2", "3", ... appended while the name is taken.
 */
export function varyName(
  dimension: { id: string; name?: string | null },
  taken: ReadonlySet<string>,
): string {
  const base = ((dimension.name || dimension.id) + "_v").replace(/[^A-Za-z0-9_]/g, "_");
  if (!taken.has(base)) return base;
  let n = 2;
  while (taken.has(base + n)) n++;
  return base + n;
}

/** The names a new parameter must not take: the document's parameters and every sketch dimension's name. */
export function takenNames(doc: {
  parameters?: readonly { name: string }[];
  sketches?: readonly { dimensions?: readonly { id: string; name?: unknown }[] }[];
}): Set<string> {
  const names = new Set<string>();
  for (const p of doc.parameters ?? []) names.add(p.name);
  for (const s of doc.sketches ?? [])
    for (const d of s.dimensions ?? []) if (typeof d.name === "string" && d.name) names.add(d.name);
  return names;
}

export function promoteOp(name: string, sketchId: string, dimensionId: string): Op {
  return { op: "param.promote", name, sketch_id: sketchId, dimension_id: dimensionId };
}

export type PromotedParameter = { name: string; expression: string; component?: string | null };

let studySink: ((parameter: PromotedParameter) => void) | null = null;

/** The optimisation study says where promoted parameters go as new variables. */
export function onStudyVariable(sink: ((parameter: PromotedParameter) => void) | null): void {
  studySink = sink;
}

export function addStudyVariable(parameter: PromotedParameter): void {
  studySink?.(parameter);
}

/**
 * What follows a successful promote: the new parameter (of the component the answer named) to
 * add to the optimisation study, or the toast when it is missing or derived from other names.
 */
export function varyOutcome(
  parameters: readonly PromotedParameter[],
  name: string,
  component: string | null,
): { kind: "variable"; parameter: PromotedParameter } | { kind: "derived"; toast: string } {
  const parameter = parameters.find((p) => p.name === name && (p.component ?? null) === component);
  if (!parameter || referencedNames(parameter.expression).size > 0) {
    return { kind: "derived", toast: VARY_TEXTS.derived(name) };
  }
  return { kind: "variable", parameter };
}

type VaryDoc = {
  parameters?: readonly PromotedParameter[];
  sketches?: readonly { dimensions?: readonly { id: string; name?: unknown }[] }[];
};

/** What promoting needs from the page: the document, the edit queue, and the study to add to. */
export type VaryHost = {
  doc(): VaryDoc | null;
  /** Applies the op in the sketch's edit queue; may throw. */
  apply(op: Op): Promise<ApplyResult>;
  pushUndoGroup(count: number): void;
  reload(): Promise<void>;
  toast(kind: "info" | "error", text: string): void;
  /** Adds the parameter as a variable of the optimisation study and shows its panel. */
  addVariable(parameter: PromotedParameter): void;
};

/**
 * Promotes a dimension to a new parameter (one undo step) and hands it to the optimisation
 * study; answers the parameter's name, or null when the backend refused.
 */
export async function promoteDimension(
  host: VaryHost,
  sketchId: string,
  dimension: { id: string; name?: string | null },
): Promise<string | null> {
  const name = varyName(dimension, takenNames(host.doc() ?? {}));
  let result: ApplyResult;
  try {
    result = await host.apply(promoteOp(name, sketchId, dimension.id));
  } catch (error) {
    host.toast("error", errorText(error) || VARY_TEXTS.failed);
    return null;
  }
  if (!result.ok) {
    const text = (result.errors ?? []).map((e) => e.message).join("; ");
    host.toast("error", text || VARY_TEXTS.failed);
    return null;
  }
  host.pushUndoGroup(1);
  await host.reload();
  const report = (result.report ?? null) as { component?: string | null } | null;
  const outcome = varyOutcome(host.doc()?.parameters ?? [], name, report?.component ?? null);
  if (outcome.kind === "variable") host.addVariable(outcome.parameter);
  else host.toast("info", outcome.toast);
  return name;
}
