// The Solution tab's time integration: the mode, the duration and the time steps kept as
// shares of it.

import { FocusTarget, Line, Section, typedNumber, useSettings } from "../settingFields";
import { placeholderNumber } from "../settingMeta";
import { draftValue, effectiveValue, NOTHING, withSetting } from "../studyDraft";
import { SOLUTION_TEXTS, spec, select, isQuasiStatic } from "./solutionFields";

/** First and largest time steps in seconds, kept as shares of the duration. */
function TimeSteps() {
  const update = useSettings((s) => s.update);
  const duration = useSettings(
    (s) => Number(effectiveValue(s.root, s.draft, "solver.transient.duration")) || 1,
  );
  const quasi = useSettings((s) => isQuasiStatic(s.draft));
  const initial = useSettings((s) => draftValue(s.draft, "solver.steps.initial"));
  const max = useSettings((s) => draftValue(s.draft, "solver.steps.max"));
  const write = (which: "initial" | "max", seconds: number | typeof NOTHING) =>
    update((draft) => {
      if (seconds === NOTHING) return withSetting(draft, "solver.steps." + which, NOTHING);
      const share = Math.min(Math.max(seconds / duration, 0), 1);
      let next = withSetting(draft, "solver.steps." + which, share);
      const first = Number(draftValue(next, "solver.steps.initial"));
      const largest = draftValue(next, "solver.steps.max");
      if (which === "initial" && typeof largest === "number" && largest < share)
        next = withSetting(next, "solver.steps.max", share);
      if (which === "max" && Number.isFinite(first) && share < first)
        next = withSetting(next, "solver.steps.max", first);
      const step = Number.isFinite(first) ? first : share;
      const storedMin = draftValue(draft, "solver.steps.min");
      next = withSetting(
        next,
        "solver.steps.min",
        Math.min(typeof storedMin === "number" ? storedMin : 1e-5, step),
      );
      const cutbacks = draftValue(draft, "solver.steps.max_cutbacks");
      return withSetting(next, "solver.steps.max_cutbacks", typeof cutbacks === "number" ? cutbacks : 10);
    });
  const field = (which: "initial" | "max", label: string, stored: unknown, fallback: number) => (
    <FocusTarget settingKey={"solver.steps." + which}>
      <Line label={label}>
        <input
          aria-label={label}
          className="zorvi-field h-7 w-full px-2 text-xs tabular-nums"
          placeholder={"auto · " + placeholderNumber(fallback * duration)}
          defaultValue={typeof stored === "number" ? placeholderNumber(stored * duration) : ""}
          key={String(stored) + "/" + duration}
          onBlur={(event) => write(which, typedNumber(event.target.value))}
          onKeyDown={(event) => event.key === "Enter" && (event.target as HTMLInputElement).blur()}
        />
      </Line>
    </FocusTarget>
  );
  return (
    <>
      {field("initial", "first (s)", initial, quasi ? 0.05 : 0.01)}
      {field("max", "largest (s)", max, quasi ? 0.2 : 0.05)}
    </>
  );
}

export function TimeSection() {
  const quasi = useSettings((s) => isQuasiStatic(s.draft));
  const integrator = useSettings((s) => effectiveValue(s.root, s.draft, "solver.transient.integrator"));
  const rho = quasi ? (integrator === "hht" ? 0.5 : 0) : 0.9;
  return (
    <Section
      id="time"
      title={SOLUTION_TEXTS.time}
      settings={[
        select("solver.transient.integrator", "Integrator", [
          ["generalized_alpha", "Generalized-α"],
          ["hht", "HHT-α"],
          ["newmark", "Newmark (average acceleration)"],
        ]),
        ...(integrator !== "newmark"
          ? [spec("solver.transient.rho_inf", "ρ∞", { placeholder: "auto · " + rho })]
          : []),
        select("solver.transient.mass", "Mass matrix", [
          ["consistent", "Consistent"],
          ["lumped", "Lumped"],
        ]),
      ]}
      tail={[
        spec("solver.transient.error_control", "Error control", {
          kind: "check",
          text: "half-step residual",
          unset: !quasi,
        }),
        spec("solver.transient.half_step_tol", "Error tolerance"),
      ]}
    >
      <TimeSteps />
    </Section>
  );
}
