// What the study dialog checks before it saves, and what the rest of the study
// decides about the Solution tab: whether the solve is nonlinear, whether it has
// contact, and the increment sizes the placeholders and the summary show.

import type { Defs } from "../schema";
import { asList, isRecord } from "../base/json";
import { weldKind } from "./catalogue";
import { settingMeta } from "./settingMeta";
import { draftValue, effectiveValue, type SettingsDraft, type StudyDraft } from "./studyDraft";
import { settingTab, TAB_LABELS } from "./links";
import { topologyErrors, type TopologyFacts } from "./topology/checks";

type Rec = Record<string, unknown>;

export const CHECK_TEXTS = {
  number: "a number",
  whole: "a whole number",
  atLeast: (v: number) => "at least " + v,
  moreThan: (v: number) => "more than " + v,
  atMost: (v: number) => "at most " + v,
  lessThan: (v: number) => "less than " + v,
  initialOrCount: "give the first increment or a count, not both",
  minAboveMax: "at most the largest increment",
  firstOutside: "between the smallest and the largest increment",
  tolerance: "a relative or an absolute tolerance must be > 0",
} as const;

/** Setting key -> message, in the order they were found. */
export type SettingErrors = Map<string, string>;

function numberProblem(defs: Defs, key: string, value: number): string | null {
  const meta = settingMeta(defs, key);
  if (!Number.isFinite(value)) return CHECK_TEXTS.number;
  if (meta.integer && !Number.isInteger(value)) return CHECK_TEXTS.whole;
  if (meta.minimum !== undefined && value < meta.minimum) return CHECK_TEXTS.atLeast(meta.minimum);
  if (meta.exclusiveMinimum !== undefined && value <= meta.exclusiveMinimum)
    return CHECK_TEXTS.moreThan(meta.exclusiveMinimum);
  if (meta.maximum !== undefined && value > meta.maximum) return CHECK_TEXTS.atMost(meta.maximum);
  if (meta.exclusiveMaximum !== undefined && value >= meta.exclusiveMaximum)
    return CHECK_TEXTS.lessThan(meta.exclusiveMaximum);
  return null;
}

function checkLeaves(defs: Defs, value: unknown, key: string, errors: SettingErrors): void {
  if (isRecord(value)) {
    for (const [name, child] of Object.entries(value)) checkLeaves(defs, child, key + "." + name, errors);
    return;
  }
  if (typeof value !== "number") return;
  const problem = numberProblem(defs, key, value);
  if (problem) errors.set(key, problem);
}

const EDGE = 1e-15;

const NO_TOPOLOGY_FACTS: TopologyFacts = { loads: [], bodies: [] };

/** Every problem of the draft's settings, by key; an empty map lets the study be saved. */
export function settingErrors(
  defs: Defs,
  draft: SettingsDraft,
  topology: TopologyFacts = NO_TOPOLOGY_FACTS,
): SettingErrors {
  const errors: SettingErrors = new Map();
  const roots: (keyof SettingsDraft)[] = ["solver", "connections"];
  if (draft.analysis === "topology") roots.push("topology");
  if (draft.analysis === "cfd") roots.push("cfd");
  for (const root of roots) checkLeaves(defs, draft[root], root, errors);

  const initial = draftValue(draft, "solver.steps.initial");
  const count = draftValue(draft, "solver.steps.count");
  const hasInitial = typeof initial === "number";
  const hasCount = typeof count === "number";
  if (hasInitial && hasCount) errors.set("solver.steps.count", CHECK_TEXTS.initialOrCount);
  else {
    const min = numberOr(
      draftValue(draft, "solver.steps.min"),
      settingMeta(defs, "solver.steps.min").default,
    );
    const max = numberOr(
      draftValue(draft, "solver.steps.max"),
      settingMeta(defs, "solver.steps.max").default,
    );
    if (min !== null && max !== null && min > max) errors.set("solver.steps.min", CHECK_TEXTS.minAboveMax);
    else if (min !== null && max !== null && (hasInitial || hasCount)) {
      const first = hasInitial ? (initial as number) : 1 / (count as number);
      if (first < min - EDGE || first > max + EDGE)
        errors.set(hasInitial ? "solver.steps.initial" : "solver.steps.count", CHECK_TEXTS.firstOutside);
    }
  }

  const relTol = draftValue(draft, "solver.linear.rel_tol");
  const absTol = draftValue(draft, "solver.linear.abs_tol");
  if (relTol === 0 && !(typeof absTol === "number" && absTol > 0))
    errors.set("solver.linear.rel_tol", CHECK_TEXTS.tolerance);
  if (draft.analysis === "topology")
    for (const [key, message] of topologyErrors(draft.topology, topology))
      if (!errors.has(key)) errors.set(key, message);
  return errors;
}

function numberOr(value: unknown, fallback: unknown): number | null {
  if (typeof value === "number") return value;
  return typeof fallback === "number" ? fallback : null;
}

/** The OK button's tooltip for the first problem: "Fix " + key + " (" + tab + " tab): " + message. */
export function firstErrorText(errors: SettingErrors, analysis: string): string | null {
  const first = errors.entries().next();
  if (first.done) return null;
  const [key, message] = first.value;
  return "Fix " + key + " (" + TAB_LABELS[settingTab(key, analysis)] + " tab): " + message;
}

// ---- what the rest of the study decides ---------------------------------------------

/** What the study holds besides the draft: its conditions, welds, bolts and joints, and the bolts the backend found. */
export interface StudyFacts {
  loads: readonly Rec[];
  welds: readonly Rec[];
  bolts: readonly Rec[];
  /** Bolts of fastener inserts the backend found (the study status). */
  foundBolts: number;
  jointSettings: readonly Rec[];
}

export const NO_FACTS: StudyFacts = { loads: [], welds: [], bolts: [], foundBolts: 0, jointSettings: [] };

/** The study's facts from its stored record and its status. */
export function studyFacts(study: Rec | undefined, status: Rec | undefined): StudyFacts {
  if (!study) return NO_FACTS;
  return {
    loads: asList(study.loads).filter(isRecord),
    welds: asList(study.welds).filter(isRecord),
    bolts: asList(study.bolts).filter(isRecord),
    foundBolts: asList(status?.bolts).filter(isRecord).length,
    jointSettings: asList(study.joint_settings).filter(isRecord),
  };
}

const separated = (draft: SettingsDraft) => {
  const mode = draftValue(draft, "connections.mode");
  return mode !== undefined && mode !== null && mode !== "merge";
};

/** Ties, contact or pairs on separate meshes: the connections are not one merged mesh. */
export function hasSeparateMeshes(draft: SettingsDraft): boolean {
  return separated(draft);
}

/** Contact: separate meshes, and contact mode or a pair that is not bonded. */
export function hasContact(draft: SettingsDraft): boolean {
  if (!separated(draft)) return false;
  if (draftValue(draft, "connections.mode") === "contact") return true;
  return asList(draftValue(draft, "connections.pairs")).some(
    (p) => isRecord(p) && (p.kind ?? "frictional") !== "bonded",
  );
}

/** Whether the solve is nonlinear, which decides the Solution tab's sections. */
export function isNonlinear(draft: SettingsDraft & Pick<StudyDraft, "joints">, facts: StudyFacts): boolean {
  const a = draft.analysis;
  if (a === "thermal" || a === "cfd") return false;
  if (a === "transient" || a === "buckling") return true;
  if (a === "modal") return draftValue(draft, "solver.prestress") === true;
  if (hasContact(draft)) return true;
  if (
    separated(draft) &&
    facts.welds.some(
      (w) => w.suppressed !== true && weldKind(w.kind).seam && (w.rest ?? "contact") === "contact",
    )
  )
    return true;
  if (facts.bolts.length > 0 || facts.foundBolts > 0) return true;
  if (
    facts.loads.some(
      (l) => l.suppressed !== true && (l.kind === "bolt_preload" || l.control === "displacement"),
    )
  )
    return true;
  if (
    draft.joints === "connect" &&
    facts.jointSettings.some((j) => j.compression_only === true && j.ignore !== true)
  )
    return true;
  return (
    draftValue(draft, "solver.plasticity") === true ||
    draftValue(draft, "solver.nlgeom") === true ||
    draftValue(draft, "solver.steps.control") === "arc_length"
  );
}

/** The first and the largest increment as shares of the load. */
export function incrementSizes(defs: Defs, draft: SettingsDraft): { first: number; largest: number } {
  const initial = draftValue(draft, "solver.steps.initial");
  const count = draftValue(draft, "solver.steps.count");
  const max = draftValue(draft, "solver.steps.max");
  const loadSteps = Number(effectiveValue(defs, draft, "solver.load_steps")) || 1;
  const hasInitial = typeof initial === "number";
  const hasCount = typeof count === "number" && count > 0;
  const largest =
    !hasInitial && !hasCount && loadSteps > 1 && typeof max !== "number"
      ? 1 / loadSteps
      : Number(effectiveValue(defs, draft, "solver.steps.max"));
  const first = hasInitial
    ? (initial as number)
    : hasCount
      ? 1 / (count as number)
      : Math.min(1 / loadSteps, largest);
  return { first, largest };
}
