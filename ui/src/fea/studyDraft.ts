// The study dialog's draft: the study as a form, written and cleared by dotted
// setting keys; when a setting counts as changed; the defaults that depend on
// the rest of the study; the solution profiles; and the records saving sends.

import { getAtPath, isForbiddenSegment } from "../forms/paths";
import type { Defs } from "../schema";
import { asList, isRecord } from "../base/json";
import { analysisOf, type Analysis } from "./catalogue";
import { settingMeta } from "./settingMeta";

type Rec = Record<string, unknown>;

export interface StudyDraft {
  name: string;
  analysis: Analysis;
  /** The component analysed on its own; null for the document (the whole assembly). */
  component: string | null;
  excluded: string[];
  connections: Rec;
  solver: Rec;
  exclusion: Rec;
  symmetry: Rec[];
  defeature: Rec;
  fastenerBolts: string;
  joints: string;
  topology: Rec;
  loadCases: Rec[];
  cfd: Rec;
}

export const DEFAULT_STUDY_NAME = "Study";

const copy = <T>(value: T): T => structuredClone(value);
const rec = (value: unknown, fallback: Rec): Rec => (isRecord(value) ? copy(value) : copy(fallback));

export function newDraft(options: { analysis?: Analysis; name?: string } = {}): StudyDraft {
  return {
    name: options.name ?? DEFAULT_STUDY_NAME,
    analysis: options.analysis ?? "static",
    component: null,
    excluded: [],
    connections: { mode: "merge", tolerance: 0.001, penalty: 100 },
    solver: { reference_temperature: 20 },
    exclusion: { keep_mass: true },
    symmetry: [],
    defeature: {},
    fastenerBolts: "connector",
    joints: "ignore",
    topology: {},
    loadCases: [],
    cfd: {},
  };
}

/** The draft of a stored study: its own values over the new study's. */
export function draftFromStudy(study: Rec): StudyDraft {
  const fresh = newDraft();
  return {
    name: typeof study.name === "string" ? study.name : "",
    analysis: analysisOf(study.analysis),
    component: typeof study.component === "string" && study.component !== "" ? study.component : null,
    excluded: asList(study.excluded).filter((b): b is string => typeof b === "string"),
    connections: rec(study.connections, fresh.connections),
    solver: rec(study.solver, fresh.solver),
    exclusion: rec(study.exclusion, fresh.exclusion),
    symmetry: asList(study.symmetry).filter(isRecord).map(copy),
    defeature: rec(study.defeature, fresh.defeature),
    fastenerBolts: typeof study.fastener_bolts === "string" ? study.fastener_bolts : fresh.fastenerBolts,
    joints: typeof study.joints === "string" ? study.joints : fresh.joints,
    topology: rec(study.topology, fresh.topology),
    loadCases: asList(study.load_cases).filter(isRecord).map(copy),
    cfd: rec(study.cfd, fresh.cfd),
  };
}

// ---- setting keys ------------------------------------------------------------

/** The draft's sub-records that setting keys reach, by the key's first segment. */
export const SETTING_ROOTS = ["solver", "connections", "topology", "cfd"] as const;
export type SettingRoot = (typeof SETTING_ROOTS)[number];

/** Sets a key to a value, or deletes it: `NOTHING`. */
export const NOTHING: unique symbol = Symbol("nothing");
export type SettingValue = unknown | typeof NOTHING;

function rootOf(key: string): SettingRoot | null {
  const first = key.split(".", 1)[0];
  return (SETTING_ROOTS as readonly string[]).includes(first) ? (first as SettingRoot) : null;
}

/** The draft's value of a setting; undefined where it holds none. */
export function draftValue(draft: Pick<StudyDraft, SettingRoot>, key: string): unknown {
  const root = rootOf(key);
  return root ? getAtPath(draft[root], key.split(".").slice(1)) : undefined;
}

function written(container: Rec, path: readonly string[], value: SettingValue): Rec {
  const [head, ...rest] = path;
  const out: Rec = { ...container };
  if (rest.length === 0) {
    if (value === NOTHING) delete out[head];
    else out[head] = value;
    return out;
  }
  const child = isRecord(container[head]) ? (container[head] as Rec) : {};
  if (value === NOTHING && !isRecord(container[head])) return container;
  const next = written(child, rest, value);
  // A sub-record left empty goes with its last key.
  if (Object.keys(next).length === 0) delete out[head];
  else out[head] = next;
  return out;
}

/** The draft with a setting written, or deleted for `NOTHING`; sub-records left empty go too. */
export function withSetting<D extends Pick<StudyDraft, SettingRoot>>(
  draft: D,
  key: string,
  value: SettingValue,
): D {
  const root = rootOf(key);
  const path = key.split(".").slice(1);
  // A key from a link names no prototype member.
  if (!root || path.length === 0 || path.some(isForbiddenSegment)) return draft;
  return { ...draft, [root]: written(draft[root], path, value) };
}

// ---- modified, context defaults, effective values ------------------------------

/** Equal as settings are compared: numbers within a relative 1e-12, other values by their JSON text. */
export function sameSetting(a: unknown, b: unknown): boolean {
  if (typeof a === "number" && typeof b === "number") {
    if (a === b) return true;
    return Math.abs(a - b) <= 1e-12 * Math.max(Math.abs(a), Math.abs(b));
  }
  return JSON.stringify(a) === JSON.stringify(b);
}

/** Whether the draft holds a value for the key that is neither null nor the schema default. */
export function isModified(defs: Defs, draft: Pick<StudyDraft, SettingRoot>, key: string): boolean {
  const value = draftValue(draft, key);
  if (value === undefined || value === null) return false;
  const meta = settingMeta(defs, key);
  return !("default" in meta) || !sameSetting(value, meta.default);
}

export type SettingsDraft = Pick<StudyDraft, SettingRoot | "analysis">;

const NONLINEAR_DEFAULTS: Rec = { "solver.nonlinear.max_iter": 25, "solver.nonlinear.residual_tol": 1e-4 };
const QUASI_STATIC_DEFAULTS: Rec = {
  "solver.contact.stabilize": "auto",
  "solver.contact.stabilize_factor": 1e-9,
};

const on = (draft: SettingsDraft, key: string) => draftValue(draft, key) === true;

/**
 * The defaults that follow the rest of the study. The backend applies the same
 * ones where the study holds nothing or the schema default.
 */
export function contextDefaults(draft: SettingsDraft): Rec {
  const a = draft.analysis;
  const large = on(draft, "solver.nlgeom") && (a === "static" || a === "thermal_stress");
  const plastic =
    on(draft, "solver.plasticity") &&
    (a === "static" ||
      a === "thermal_stress" ||
      a === "buckling" ||
      (a === "modal" && on(draft, "solver.prestress")));
  if (large || plastic) return NONLINEAR_DEFAULTS;
  if (a === "transient" && draftValue(draft, "solver.transient.mode") === "quasi_static")
    return QUASI_STATIC_DEFAULTS;
  return {};
}

/** The default a field shows: the context default where one applies, else the schema's. */
export function shownDefault(defs: Defs, draft: SettingsDraft, key: string): unknown {
  const context = contextDefaults(draft);
  return Object.hasOwn(context, key) ? context[key] : settingMeta(defs, key).default;
}

/** The value a setting takes: the context default while the draft holds nothing or the schema default, else the draft's, else the schema's. */
export function effectiveValue(defs: Defs, draft: SettingsDraft, key: string): unknown {
  const context = contextDefaults(draft);
  if (Object.hasOwn(context, key) && !isModified(defs, draft, key)) return context[key];
  const value = draftValue(draft, key);
  if (value !== undefined && value !== null) return value;
  return settingMeta(defs, key).default;
}

// ---- solution profiles ---------------------------------------------------------

export type ProfileId = "auto" | "robust" | "fast";

export interface Profile {
  id: ProfileId;
  label: string;
  hint: string;
  values: Rec;
}

const solverValues = (values: Rec): Rec =>
  Object.fromEntries(Object.entries(values).map(([k, v]) => ["solver." + k, v]));

export const PROFILES: readonly Profile[] = [
  {
    id: "auto",
    label: "Auto",
    hint: "the defaults: adaptive increments, cutbacks on failure, the solver's tolerances",
    values: {},
  },
  {
    id: "robust",
    label: "Robust",
    hint: "small first increments, more cutbacks and Newton steps, shorter steps, contact stabilized when an increment fails: for models that do not converge",
    values: solverValues({
      "steps.initial": 0.05,
      "steps.min": 1e-4,
      "steps.max": 0.25,
      "steps.max_cutbacks": 12,
      "steps.growth": 1.25,
      "nonlinear.max_iter": 100,
      "nonlinear.line_search": 20,
      "nonlinear.step_limit": 0.5,
      "contact.max_iter": 100,
      "contact.hysteresis": 0.05,
      "contact.stabilize": "auto",
    }),
  },
  {
    id: "fast",
    label: "Fast",
    hint: "fewer cutbacks and iterations, looser tolerances, increments growing faster: quick looks at well-behaved models",
    values: solverValues({
      "steps.max_cutbacks": 3,
      "steps.growth": 2,
      "nonlinear.max_iter": 25,
      "nonlinear.residual_tol": 0.005,
      "contact.max_iter": 25,
      "contact.changes_fraction": 0.01,
      "contact.force_tol": 0.02,
    }),
  },
];

export const CUSTOM_PROFILE = { id: "custom", label: "Custom", hint: "your own settings" } as const;

const NOT_PROFILE = new Set([
  "solver.steps.control",
  "solver.steps.max_load_factor",
  "solver.steps.max_increments",
  "solver.steps.monitor",
]);

/** Whether a solver key belongs to the profiles; in a transient study the steps are time steps and do not. */
export function isProfileKey(key: string, analysis: Analysis): boolean {
  if (NOT_PROFILE.has(key) || key.startsWith("solver.steps.monitor.")) return false;
  const steps = key.startsWith("solver.steps.") || key === "solver.load_steps";
  if (steps && analysis === "transient") return false;
  return (
    steps ||
    key.startsWith("solver.nonlinear.") ||
    key.startsWith("solver.contact.") ||
    key === "solver.load_steps"
  );
}

/** The leaf keys of a sub-record of the draft, dotted from the study. */
function leafKeys(value: unknown, prefix: string, out: string[]): string[] {
  if (!isRecord(value)) {
    out.push(prefix);
    return out;
  }
  for (const [name, child] of Object.entries(value)) leafKeys(child, prefix + "." + name, out);
  return out;
}

/** The draft's modified profile keys with their values. */
export function modifiedProfileValues(defs: Defs, draft: SettingsDraft): Rec {
  const keys = [
    ...["steps", "nonlinear", "contact"].flatMap((part) => {
      const sub = draftValue(draft, "solver." + part);
      return isRecord(sub) ? leafKeys(sub, "solver." + part, []) : [];
    }),
    "solver.load_steps",
  ];
  const out: Rec = {};
  for (const key of keys)
    if (isProfileKey(key, draft.analysis) && isModified(defs, draft, key)) out[key] = draftValue(draft, key);
  return out;
}

function profileValues(profile: Profile, analysis: Analysis): Rec {
  return Object.fromEntries(Object.entries(profile.values).filter(([key]) => isProfileKey(key, analysis)));
}

/** The profile the draft's settings are exactly, or "custom". */
export function currentProfile(defs: Defs, draft: SettingsDraft): ProfileId | "custom" {
  const modified = modifiedProfileValues(defs, draft);
  const keys = Object.keys(modified);
  for (const profile of PROFILES) {
    const values = profileValues(profile, draft.analysis);
    const names = Object.keys(values);
    if (names.length !== keys.length) continue;
    if (names.every((key) => Object.hasOwn(modified, key) && sameSetting(modified[key], values[key])))
      return profile.id;
  }
  return "custom";
}

/** The draft with every profile key cleared and the profile's values written. */
export function withProfile<D extends SettingsDraft>(draft: D, id: ProfileId): D {
  let next = draft;
  const keys = [
    ...["steps", "nonlinear", "contact"].flatMap((part) => {
      const sub = draftValue(draft, "solver." + part);
      return isRecord(sub) ? leafKeys(sub, "solver." + part, []) : [];
    }),
    "solver.load_steps",
  ];
  for (const key of keys) if (isProfileKey(key, draft.analysis)) next = withSetting(next, key, NOTHING);
  const profile = PROFILES.find((p) => p.id === id);
  for (const [key, value] of Object.entries(profile ? profileValues(profile, draft.analysis) : {}))
    next = withSetting(next, key, value);
  return next;
}

// ---- saving ----------------------------------------------------------------------

const hasRule = (record: Rec, keys: readonly string[]) =>
  keys.some((k) => record[k] !== undefined && record[k] !== null && record[k] !== false);

const EXCLUSION_RULES = ["standard_parts", "max_volume", "max_size"] as const;
const DEFEATURE_RULES = ["threads", "fillet_radius", "chamfer_size", "hole_diameter", "face_width"] as const;

export const NEW_STUDY_MESH = { order: 2, curved: true, grading: 0.3 } as const;

/** The record `createStudy` takes for a new study. */
export function newStudyRecord(draft: StudyDraft): Rec {
  const study: Rec = {
    name: draft.name.trim(),
    analysis: draft.analysis,
    mesh: { ...NEW_STUDY_MESH },
  };
  if (draft.component) study.component = draft.component;
  study.connections = copy(draft.connections);
  study.solver = copy(draft.solver);
  if (hasRule(draft.exclusion, EXCLUSION_RULES)) study.exclusion = copy(draft.exclusion);
  study.symmetry = copy(draft.symmetry);
  if (hasRule(draft.defeature, DEFEATURE_RULES)) study.defeature = copy(draft.defeature);
  study.fastener_bolts = draft.fastenerBolts;
  study.joints = draft.joints;
  if (draft.analysis === "topology" && Object.keys(draft.topology).length > 0)
    study.topology = copy(draft.topology);
  if (draft.analysis === "cfd") study.cfd = copy(draft.cfd);
  return study;
}

/** The changes `updateStudy` takes for an edited study. */
export function studyChanges(draft: StudyDraft): Rec {
  const changes: Rec = {
    name: draft.name.trim(),
    analysis: draft.analysis,
    component: draft.component,
    excluded: [...draft.excluded],
    connections: copy(draft.connections),
    solver: copy(draft.solver),
    exclusion: copy(draft.exclusion),
    symmetry: copy(draft.symmetry),
    defeature: copy(draft.defeature),
    fastener_bolts: draft.fastenerBolts,
    joints: draft.joints,
  };
  if (draft.analysis === "topology" && Object.keys(draft.topology).length > 0)
    changes.topology = copy(draft.topology);
  if (draft.analysis === "static") changes.load_cases = copy(draft.loadCases);
  if (draft.analysis === "cfd") changes.cfd = copy(draft.cfd);
  return changes;
}

/** Whether the draft differs from the one the dialog opened with. */
export function draftChanged(draft: StudyDraft, loaded: StudyDraft): boolean {
  return JSON.stringify(draft) !== JSON.stringify(loaded);
}
