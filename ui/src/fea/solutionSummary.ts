// The solution summary: one sentence of what the solver will do, shown under
// the profile and in the browser's Solution node.

import type { Defs } from "../schema";
import { asRecord } from "../base/json";
import { effectiveValue, type SettingsDraft } from "./studyDraft";
import { hasContact, incrementSizes } from "./studyChecks";
import { topologySummaryParts } from "./topology/summary";

/** A share as a percentage: × 100 to 3 significant digits and " %". */
export function percentText(share: number): string {
  return String(Number((share * 100).toPrecision(3))) + " %";
}

/** A number to 3 significant digits between 0.001 and 10,000, else in exponent form without decimals. */
export function shortNumber(value: number): string {
  if (!Number.isFinite(value)) return String(value);
  const a = Math.abs(value);
  if (a === 0) return "0";
  if (a >= 0.001 && a <= 10_000) return String(Number(value.toPrecision(3)));
  return value.toExponential(0);
}

const KRYLOV: Record<string, string> = { cg: "CG", minres: "MINRES", gmres: "GMRES", bicgstab: "BiCGStab" };
const PRECONDITIONERS: Record<string, string> = { amg: "AMG", jacobi: "Jacobi", none: "no preconditioner" };
const EIGENSOLVERS: Record<string, string> = {
  auto: "eigensolver auto",
  lobpcg: "LOBPCG",
  shift_invert: "shift-invert",
};

/** What the last run's summary says of its linear solver. */
export interface LinearRun {
  solver?: string;
  dofs?: number;
  reason?: string;
}

/** The linear solver of a job summary (the `linear` inside `eigen` or `thermal` too) and its size. */
export function linearRun(job: Record<string, unknown> | null | undefined): LinearRun | null {
  if (!job) return null;
  const summary = asRecord(job.summary);
  const solver = asRecord(summary.solver);
  const linear = asRecord(solver.linear ?? asRecord(solver.eigen).linear ?? asRecord(solver.thermal).linear);
  const name = typeof linear.solver === "string" ? linear.solver : undefined;
  if (name === undefined) return null;
  return {
    solver: name,
    ...(typeof summary.dofs === "number" ? { dofs: summary.dofs } : {}),
    ...(typeof linear.reason === "string" ? { reason: linear.reason } : {}),
  };
}

export interface SummaryContext {
  nonlinear: boolean;
  /** The current job's linear solver, once a run has told. */
  lastRun?: LinearRun | null;
  /** The topology summary without its final point, for topology studies. */
  topology?: string;
}

function failureText(defs: Defs, draft: SettingsDraft): string {
  const v = (key: string) => effectiveValue(defs, draft, key);
  const on = v("solver.nonlinear.on_nonconvergence");
  if (on === "stop") return "stopping on failure";
  if (on === "continue") return "accepting unconverged increments";
  const cutback = Number(v("solver.steps.cutback"));
  return (
    (cutback === 0.5 ? "halving" : "× " + shortNumber(cutback)) +
    " on failure (" +
    v("solver.steps.max_cutbacks") +
    " times at most)"
  );
}

export function solutionSummary(defs: Defs, draft: SettingsDraft, context: SummaryContext): string {
  const v = (key: string) => effectiveValue(defs, draft, key);
  const parts: string[] = [];
  const a = draft.analysis;
  if (a === "topology") parts.push(context.topology ?? topologySummaryParts(draft.topology));
  if (context.nonlinear && a !== "transient") {
    const { first, largest } = incrementSizes(defs, draft);
    const failure = failureText(defs, draft);
    if (v("solver.steps.control") === "arc_length")
      parts.push(
        "Arc length from " +
          percentText(first) +
          " of the linear response, at most " +
          v("solver.steps.max_increments") +
          " increments, " +
          failure,
      );
    else
      parts.push(
        "Increments from " +
          percentText(first) +
          (largest > first ? " growing to " + percentText(largest) : "") +
          ", " +
          failure,
      );
    parts.push(
      "Newton: up to " +
        v("solver.nonlinear.max_iter") +
        " iterations to " +
        shortNumber(Number(v("solver.nonlinear.residual_tol"))) +
        " of the forces",
    );
    if (hasContact(draft)) {
      const stabilize = v("solver.contact.stabilize");
      parts.push(
        "contact settles at ≤" +
          percentText(Number(v("solver.contact.changes_fraction"))) +
          " state changes" +
          (stabilize === "auto" ? ", stabilized when needed" : stabilize === "factor" ? ", stabilized" : ""),
      );
    }
  }
  if (a === "buckling") parts.push(v("solver.eigen.modes") + " buckling modes");
  if (a === "modal")
    parts.push(
      v("solver.eigen.modes") +
        " modes (" +
        (EIGENSOLVERS[String(v("solver.eigen.method"))] ?? "eigensolver auto") +
        ")",
    );
  const method = v("solver.linear.method");
  if (method === "iterative")
    parts.push(
      (KRYLOV[String(v("solver.linear.krylov"))] ?? String(v("solver.linear.krylov"))) +
        " + " +
        (PRECONDITIONERS[String(v("solver.linear.preconditioner"))] ??
          String(v("solver.linear.preconditioner"))) +
        " to " +
        shortNumber(Number(v("solver.linear.rel_tol"))),
    );
  else if (method === "direct") parts.push("direct solver");
  else if (context.lastRun?.solver)
    parts.push(
      context.lastRun.solver +
        " solver (auto" +
        (context.lastRun.dofs !== undefined
          ? ": " + shortNumber(context.lastRun.dofs / 1000) + " k unknowns"
          : "") +
        ")",
    );
  else parts.push("linear solver auto (direct when its factor fits)");
  const text = parts.join("; ");
  return text.charAt(0).toUpperCase() + text.slice(1) + ".";
}
