// The Solution tab's Newton iteration: iterations, tolerances, line search and the
// divergence and stagnation checks.

import { Section } from "../settingFields";
import { SOLUTION_TEXTS, spec } from "./solutionFields";

export function NonlinearSection() {
  return (
    <Section
      id="nonlinear"
      title={SOLUTION_TEXTS.nonlinear}
      settings={[
        spec("solver.nonlinear.max_iter", "Iterations"),
        spec("solver.nonlinear.residual_tol", "Residual"),
        spec("solver.nonlinear.displacement_tol", "Displacement"),
        spec("solver.nonlinear.step_limit", "Step limit", { unit: "× element size" }),
        spec("solver.nonlinear.divergence", "Divergence", { unit: "× first residual" }),
      ]}
      advanced={[
        spec("solver.nonlinear.stalled_residual_tol", "Stalled residual"),
        spec("solver.nonlinear.line_search", "Line search", { unit: "halvings" }),
        spec("solver.nonlinear.stagnation", "Stagnation"),
      ]}
    />
  );
}
