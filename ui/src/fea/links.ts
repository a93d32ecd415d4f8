// Which tab of the study dialog holds a setting, and study links: the text
// "kelda://fea/" + study id [+ "/" + setting path] that reports and the
// assistant's messages carry. One resolver serves whoever labels a link and
// whoever opens it.

import { isRecord } from "../base/json";

export type StudyTab = "model" | "connections" | "solution" | "flow";

export const TAB_LABELS: Record<StudyTab, string> = {
  model: "Model",
  connections: "Connections",
  solution: "Solution",
  flow: "Flow",
};

const under = (key: string, roots: readonly string[]) =>
  roots.some((r) => key === r || key.startsWith(r + "."));

const SOLUTION_ROOTS = ["topology.settings", "topology.threshold"];
const MODEL_ROOTS = [
  "solver.prestress",
  "solver.reference_temperature",
  "solver.plasticity",
  "solver.nlgeom",
  "solver.load_path",
  "solver.temperature_path",
  "solver.time_path",
  "solver.heat_transient",
  "solver.transient.mode",
  "solver.transient.duration",
  "solver.transient.rayleigh_alpha",
  "solver.transient.rayleigh_beta",
  "solver.transient.amplitude",
];
const CONNECTION_ROOTS = [
  "connections.mode",
  "connections.friction",
  "connections.tolerance",
  "connections.search_distance",
  "connections.conductance",
  "connections.pairs",
];

/** The tab a setting key lives on, for a study of the given analysis. */
export function settingTab(key: string, analysis: string): StudyTab {
  return shownTab(keyTab(key), analysis);
}

function keyTab(key: string): StudyTab {
  if (key === "cfd" || key.startsWith("cfd.")) return "flow";
  if (under(key, SOLUTION_ROOTS)) return "solution";
  if (under(key, MODEL_ROOTS)) return "model";
  if (!key.startsWith("solver.") && !key.startsWith("connections.")) return "model";
  if (under(key, CONNECTION_ROOTS)) return "connections";
  return "solution";
}

/** The tab shown for one asked for: CFD studies have Model and Flow, the others no Flow. */
export function shownTab(tab: string | undefined, analysis: string): StudyTab {
  if (analysis === "cfd") return tab === "flow" ? "flow" : "model";
  if (tab === "connections" || tab === "solution") return tab;
  return "model";
}

export function studyTabs(analysis: string): StudyTab[] {
  return analysis === "cfd" ? ["model", "flow"] : ["model", "connections", "solution"];
}

// ---- study links -------------------------------------------------------------------

export const LINK_PREFIX = "kelda://fea/";

export const LINK_TEXTS = {
  open: "Open in the FEA study",
  unknownStudy: "The study is not in the document (on the assistant's branch: accept it first)",
  notSetting: "Not a setting of the study",
} as const;

/** Where a link leads once resolved. */
export type LinkTarget =
  | { kind: "study"; studyId: string; tab?: StudyTab; focus?: string }
  | { kind: "mesh"; studyId: string }
  | { kind: "load"; studyId: string; loadId: string; focus?: string };

export type LinkResolution = { target: LinkTarget; error: null } | { target: null; error: string };

/** The study id and setting path of a link text; null when it is no study link. */
export function parseStudyLink(text: string): { studyId: string; path: string | null } | null {
  if (!text.startsWith(LINK_PREFIX)) return null;
  const rest = text.slice(LINK_PREFIX.length);
  const slash = rest.indexOf("/");
  try {
    const studyId = decodeURIComponent(slash < 0 ? rest : rest.slice(0, slash));
    const path = slash < 0 ? null : decodeURIComponent(rest.slice(slash + 1));
    return studyId === "" ? null : { studyId, path: path === "" ? null : path };
  } catch {
    return null;
  }
}

export function studyLink(studyId: string, path?: string): string {
  return LINK_PREFIX + encodeURIComponent(studyId) + (path ? "/" + encodeURIComponent(path) : "");
}

const LOAD_PATH = /^loads\[([^\]]+)\](?:\.(.+))?$/;

/** Resolves a setting path of a study (as stored) to the dialog that shows it. */
export function resolveSettingPath(study: Record<string, unknown>, path: string | null): LinkResolution {
  const studyId = String(study.id);
  if (path === null) return { target: { kind: "study", studyId }, error: null };
  if (path === "mesh" || path.startsWith("mesh.")) return { target: { kind: "mesh", studyId }, error: null };
  const load = LOAD_PATH.exec(path);
  if (load) {
    const loads = Array.isArray(study.loads) ? study.loads : [];
    if (!loads.some((l) => isRecord(l) && l.id === load[1]))
      return { target: null, error: LINK_TEXTS.notSetting };
    return {
      target: { kind: "load", studyId, loadId: load[1], ...(load[2] ? { focus: load[2] } : {}) },
      error: null,
    };
  }
  if (["solver.", "connections.", "topology.", "cfd."].some((p) => path.startsWith(p)))
    return {
      target: {
        kind: "study",
        studyId,
        tab: settingTab(path, String(study.analysis ?? "static")),
        focus: path,
      },
      error: null,
    };
  return { target: null, error: LINK_TEXTS.notSetting };
}

/** A link text against the document's studies (as stored). */
export function resolveStudyLink(text: string, studies: readonly Record<string, unknown>[]): LinkResolution {
  const link = parseStudyLink(text);
  const study = link ? studies.find((s) => s.id === link.studyId) : undefined;
  if (!link || !study) return { target: null, error: LINK_TEXTS.unknownStudy };
  return resolveSettingPath(study, link.path);
}
