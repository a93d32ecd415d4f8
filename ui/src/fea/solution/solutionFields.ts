// What the sections of the study dialog's Solution tab share: their texts, the setting
// records they list, and the study facts several of them are shown by.

import { useSettings, type SettingSpec } from "../settingFields";
import { shortNumber } from "../solutionSummary";
import { isNonlinear } from "../studyChecks";
import { draftValue, type StudyDraft } from "../studyDraft";
import { useStudyInfo } from "../studyInfo";

export type Rec = Record<string, unknown>;

export const SOLUTION_TEXTS = {
  profile: "Profile",
  profileHint:
    "a preset fills the step control, Newton and contact fields; editing any of them makes it Custom",
  steps: "Step control",
  nonlinear: "Nonlinear iteration",
  contact: "Contact solution",
  time: "Time integration",
  linear: "Linear solver",
  eigen: "Eigen",
  output: "Output",
  monitor: "monitor a point",
  componentCoordinates: "in the component's own coordinates",
  stopAfter: "stop after (mm)",
  noLimit: "no limit",
  lastRun: (run: { solver?: string; dofs?: number; reason?: string }) =>
    "Last run: " +
    run.solver +
    (run.dofs !== undefined ? " for " + shortNumber(run.dofs / 1000) + " k unknowns" : "") +
    (run.reason ? " (" + run.reason + ")" : ""),
  perRun: "Decided per run: direct when its factor fits the memory and work limits, else iterative.",
  notWith: (variant: string, reasons: string) => "Not with the " + variant + " build: " + reasons + ".",
  solverBackends: "Solver backends…",
  best: "Best available",
  everyCore: (cores: unknown) => (typeof cores === "number" ? cores + " (every core)" : "every core"),
  notInBuild: "not in this build",
  bucklingNote: "Buckling load factors by subspace iteration on the factored stiffness (the direct solver).",
  partial: "A run that stops early keeps its last converged increment as partial results.",
  monitors: "Monitors",
  addMonitor: "Add monitor",
  monitorName: (n: number) => "monitor " + n,
  increments: "Increments",
  frameFields: "Frame fields",
  timeSteps: "Time steps",
} as const;

export const spec = (key: string, label: string, extra: Partial<SettingSpec> = {}): SettingSpec => ({
  key,
  label,
  ...extra,
});
export const select = (
  key: string,
  label: string,
  options: [string, string][],
  extra: Partial<SettingSpec> = {},
) => spec(key, label, { kind: "select", options, ...extra });

export const FAILURE: [string, string][] = [
  ["cutback", "Cut back"],
  ["stop", "Stop"],
  ["continue", "Continue"],
];

/** Whether the study is nonlinear, with the study's own facts. */
export function useNonlinear(): boolean {
  const { facts } = useStudyInfo();
  return useSettings((s) => isNonlinear(s.draft, facts));
}

/** The summary on its own, so that a keystroke that changes it redraws only its text. */

export const isQuasiStatic = (draft: StudyDraft) =>
  draft.analysis === "transient" && draftValue(draft, "solver.transient.mode") === "quasi_static";
