// The values of a sketch's driving dimensions, evaluated in the sketch feature's scope. A
// dimension whose expression names another dimension of the same sketch reads that one's new
// value, not its stored one, so a chain like d2 = d1 * 2 is never one edit behind; names that
// reach the sketch through parameters settle by repeating the pass until nothing changes.

import { evaluateAs, featureScope, type ExprDocument, type ExprScope } from "../expr";
import { angle, length } from "../expr/quantity";

type DimensionLike = {
  id?: string;
  type?: string;
  name?: string | null;
  driving?: boolean | null;
  expression?: string | null;
  value?: number | null;
};

type SketchLike = { id: string; dimensions?: readonly DimensionLike[] | null };

const kindOf = (d: DimensionLike) => (d.type === "angle" ? "angle" : "length");

/**
 * The sketch's scope with its own driving dimensions evaluated on demand, each once, in the order
 * their names are needed; a dimension in a cycle has no value.
 */
export function sketchDimensionScope(
  doc: ExprDocument,
  sketch: SketchLike,
): { scope: ExprScope; value: (d: DimensionLike) => number | null } {
  const base = featureScope(doc, sketch.id);
  const dims = sketch.dimensions ?? [];
  const byName = new Map<string, DimensionLike>();
  for (const d of dims) if (d.name) byName.set(d.name, d);
  const memo = new Map<DimensionLike, number | null>();
  const visiting = new Set<DimensionLike>();
  const scope: ExprScope = {
    units: base.units,
    lookup: (name) => {
      const d = byName.get(name);
      if (!d) return base.lookup(name);
      const v = value(d);
      if (v === null) return undefined;
      return kindOf(d) === "angle" ? angle(v) : length(v);
    },
  };
  const value = (d: DimensionLike): number | null => {
    if (d.driving === false) return typeof d.value === "number" ? d.value : null;
    const known = memo.get(d);
    if (known !== undefined) return known;
    if (visiting.has(d) || typeof d.expression !== "string" || d.expression.trim() === "") return null;
    visiting.add(d);
    let v: number | null;
    try {
      v = evaluateAs(d.expression, scope, kindOf(d));
    } catch {
      v = null;
    }
    visiting.delete(d);
    memo.set(d, v);
    return v;
  };
  return { scope, value };
}

/** The new value of every driving dimension of the sketch, by position. */
export function drivingValues(doc: ExprDocument, sketch: SketchLike): (number | null)[] {
  const { value } = sketchDimensionScope(doc, sketch);
  return (sketch.dimensions ?? []).map((d) => (d.driving === false ? (d.value ?? null) : value(d)));
}

/**
 * Every sketch's driving values brought up to date, repeated until they settle (parameters that
 * name dimensions feed back into other sketches); answers the document unchanged when nothing moved.
 */
export function settleDrivingValues<D extends ExprDocument>(doc: D, maxPasses = 16): D {
  let current = doc;
  for (let pass = 0; pass < maxPasses; pass++) {
    let changed = false;
    const sketches = (current.sketches ?? []).map((sketch) => {
      const values = drivingValues(current, sketch);
      const dims: readonly DimensionLike[] = sketch.dimensions ?? [];
      if (dims.every((d, i) => d.driving === false || (d.value ?? null) === values[i])) return sketch;
      changed = true;
      return {
        ...sketch,
        dimensions: dims.map((d, i) => (d.driving === false ? d : { ...d, value: values[i] })),
      };
    });
    if (!changed) return current;
    current = { ...current, sketches };
  }
  return current;
}
