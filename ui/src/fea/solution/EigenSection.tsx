// The Solution tab's eigen solver: the modes or buckling load factors asked for.

import { Section, useSettings } from "../settingFields";
import { SOLUTION_TEXTS, spec, select } from "./solutionFields";

export function EigenSection() {
  const buckling = useSettings((s) => s.draft.analysis === "buckling");
  if (buckling)
    return (
      <Section
        id="eigen"
        title={SOLUTION_TEXTS.eigen}
        settings={[spec("solver.eigen.modes", "Modes"), spec("solver.eigen.tol", "Tolerance")]}
        advanced={[spec("solver.eigen.max_iter", "Iterations")]}
      >
        <p className="zorvi-caption text-fg-subtle">{SOLUTION_TEXTS.bucklingNote}</p>
      </Section>
    );
  return (
    <Section
      id="eigen"
      title={SOLUTION_TEXTS.eigen}
      settings={[
        spec("solver.eigen.modes", "Modes"),
        select("solver.eigen.method", "Method", [
          ["auto", "Auto"],
          ["lobpcg", "LOBPCG"],
          ["shift_invert", "Shift-invert"],
        ]),
        spec("solver.eigen.shift", "Shift", { unit: "(rad/s)²", placeholder: "automatic when free" }),
        spec("solver.eigen.tol", "Tolerance"),
      ]}
      advanced={[spec("solver.eigen.max_iter", "Iterations")]}
    />
  );
}
