// A study's load cases: each a name, the loads and supports it holds and a
// weight. The plain study and the topology study split their loads the same way.

import { conditionKind } from "./catalogue";

type Rec = Record<string, unknown>;

export const LOAD_CASE_TEXTS = {
  oneCase: "One case with every load and support.",
  noLoads: "Add the loads and supports first: then split them into load cases here.",
  split: "Split into load cases",
  addCase: "Add load case",
  weight: "Weight",
  remove: "Remove",
  caseName: (n: number) => "Load case " + n,
} as const;

const isSupport = (load: Rec) => conditionKind(String(load.kind))?.group === "support";

/**
 * The case "Split into load cases" / "Add load case" appends: the first free
 * "Load case n" from the count + 1; the first case takes every unsuppressed
 * load and support, later ones only the unsuppressed supports.
 */
export function nextLoadCase(cases: readonly Rec[], loads: readonly Rec[]): Rec {
  const names = new Set(cases.map((c) => c.name));
  let n = cases.length + 1;
  while (names.has(LOAD_CASE_TEXTS.caseName(n))) n++;
  const unsuppressed = loads.filter((l) => l.suppressed !== true);
  const members = cases.length === 0 ? unsuppressed : unsuppressed.filter(isSupport);
  return { name: LOAD_CASE_TEXTS.caseName(n), loads: members.map((l) => String(l.id)), weight: 1 };
}
