// The Solution tab's "Optimisation" section of a topology study: the
// optimiser's iteration limit, convergence, move limit, penalty and the
// result's density threshold, with the continuation and projection settings
// behind Advanced.

import { Section, type SettingSpec } from "../settingFields";

const setting = (name: string, label: string, extra: Partial<SettingSpec> = {}): SettingSpec => ({
  key: "topology.settings." + name,
  label,
  ...extra,
});

export const OPTIMISATION_TEXTS = {
  title: "Optimisation",
  threshold:
    "the density the result's design (and the body made of it) is cut at; the results can try others",
  betaMax: "32, 8 with a stress constraint",
  betaFactor: "2, 1.5 with a stress constraint",
  startDensity: "the volume fraction limit; minimising mass 1, else 0.5",
} as const;

const MAIN: readonly SettingSpec[] = [
  setting("max_iterations", "Iterations"),
  setting("tolerance", "Change", { hint: "mean density" }),
  setting("objective_tolerance", "Objective"),
  setting("move_limit", "Move limit"),
  setting("penalty", "Penalty", { hint: "SIMP p" }),
  { key: "topology.threshold", label: "Threshold", hint: OPTIMISATION_TEXTS.threshold, step: 0.05 },
];

const ADVANCED: readonly SettingSpec[] = [
  setting("converged_iterations", "Calm for"),
  setting("move_limit_final", "Final move limit"),
  setting("penalty_start", "Penalty start"),
  setting("penalty_step", "Penalty step"),
  setting("continuation_interval", "Stage"),
  setting("beta", "β start"),
  setting("beta_max", "β max", { placeholder: OPTIMISATION_TEXTS.betaMax }),
  setting("beta_factor", "β step", { placeholder: OPTIMISATION_TEXTS.betaFactor }),
  setting("eta", "η"),
  setting("min_stiffness", "Void"),
  setting("start_density", "Start", { placeholder: OPTIMISATION_TEXTS.startDensity }),
  setting("stress_p", "Stress p"),
  setting("stress_q", "Stress q"),
];

export function OptimisationSection() {
  return (
    <Section
      id="topology_optimisation"
      title={OPTIMISATION_TEXTS.title}
      settings={MAIN}
      advanced={ADVANCED}
    />
  );
}
