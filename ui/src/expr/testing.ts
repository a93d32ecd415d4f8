import type { ExprScope } from "./evaluate";
import type { Quantity } from "./quantity";
import { DEFAULT_UNITS, type Units } from "./units";

/** A scope with fixed names, for tests. */
export function fixedScope(units: Partial<Units> = {}, names: Record<string, Quantity> = {}): ExprScope {
  const table = new Map(Object.entries(names));
  return { units: { ...DEFAULT_UNITS, ...units }, lookup: (name) => table.get(name) };
}
