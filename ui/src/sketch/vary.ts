// Promoting a dimension to a parameter that the optimisation study can vary.

import { referencedNames } from "../expr";
import type { Op } from "../session/session";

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
  sketches?: readonly { dimensions?: readonly { name?: string | null }[] }[];
}): Set<string> {
  const names = new Set<string>();
  for (const p of doc.parameters ?? []) names.add(p.name);
  for (const s of doc.sketches ?? []) for (const d of s.dimensions ?? []) if (d.name) names.add(d.name);
  return names;
}

export function promoteOp(name: string, sketchId: string, dimensionId: string): Op {
  return { op: "param.promote", name, sketch_id: sketchId, dimension_id: dimensionId };
}

export type PromotedParameter = { name: string; expression: string; component?: string | null };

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
