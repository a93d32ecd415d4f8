// What the results panel says about a topology optimisation: the objective and
// constraints reached, the run's facts, the cavity and not-converged warnings,
// the load cases, the body made of the design, and the validation's comparison
// with the optimisation's prediction. Plain functions of the job's summary and
// the backend's answers.

import { asList, asRecord, isRecord, isFiniteNumber } from "../../base/json";
import { fmt } from "../results/colorScale";
import { vec } from "../summary/numbers";
import { estimateText } from "./monitorText";
import { caseName } from "./record";
import { plural } from "../../base/words";

type Rec = Record<string, unknown>;

export const RESULT_TEXTS = {
  title: "Topology optimisation",
  met: "met",
  notMet: "not met",
  bestFeasible: ", the best feasible",
  cavityTail:
    ": void with no way out to the design space's boundary traps the powder of a powder-bed print (L-PBF). Open it, or print another way.",
  cancelledBest: "The run was cancelled: its best feasible design so far.",
  cancelledLast: "The run was cancelled: the design of its last iteration.",
  notConverged:
    "Not converged within the iterations: the design may still change (more iterations in the study's Solution tab).",
  design: "Design",
  showDesign: "show the design",
  body: "Body",
  createBody: "Create body",
  smooth: "Convert to smooth body",
  validate: "Validate",
  validating: "solving the validation studies…",
  incomplete:
    "A load or support of this case did not reach the body's faces: the comparison does not hold (see the warnings).",
  noneSolved: "No validation study was solved (see the warnings).",
  isoSurface: "the design's iso-surface, bonded to the exact preserved parts",
  studiesStay: "; the studies stay in the document.",
  noStudy: "no study",
} as const;

export const REASONS: Record<string, string> = {
  converged: "converged",
  max_iterations: "the iterations ran out",
  cancelled: "cancelled",
};

/** The summary's topology record of a job. */
export const topologySummary = (job: Rec): Rec => asRecord(asRecord(job.summary).topology);

export interface Fact {
  label: string;
  value: string;
  warn?: boolean;
}

/** The section's facts: objective, constraints, volume fraction, mass, iterations, run time, result, frequencies. */
export function resultFacts(summary: Rec, objectiveLabel: (kind: unknown) => string): Fact[] {
  const facts: Fact[] = [];
  const objective = asRecord(summary.objective);
  if (isFiniteNumber(objective.value))
    facts.push({
      label: "Objective (" + objectiveLabel(objective.kind) + ")",
      value: fmt(objective.value) + (typeof objective.unit === "string" ? " " + objective.unit : ""),
    });
  for (const c of asList(summary.constraints).filter(isRecord)) {
    const met = c.satisfied === true;
    const unit = typeof c.unit === "string" && c.unit !== "" ? " " + c.unit : "";
    facts.push({
      label: String(c.label ?? c.kind ?? ""),
      value:
        fmt(c.value) +
        unit +
        " (limit " +
        fmt(c.limit) +
        "): " +
        (met ? RESULT_TEXTS.met : RESULT_TEXTS.notMet),
      warn: !met,
    });
  }
  if (isFiniteNumber(summary.volume_fraction))
    facts.push({
      label: "Volume fraction",
      value: fmt(summary.volume_fraction * 100) + " % of the design space",
    });
  if (isFiniteNumber(summary.mass)) facts.push({ label: "Mass", value: fmt(summary.mass * 1000) + " kg" });
  if (isFiniteNumber(summary.iterations))
    facts.push({
      label: "Iterations",
      value:
        summary.iterations +
        (typeof summary.reason === "string" ? ", " + (REASONS[summary.reason] ?? summary.reason) : ""),
    });
  const total = asRecord(summary.timings).total;
  if (isFiniteNumber(total)) facts.push({ label: "Run time", value: estimateText(total) });
  if (isFiniteNumber(summary.result_iteration))
    facts.push({
      label: "Result",
      value:
        "iteration " +
        summary.result_iteration +
        (summary.result === "best_feasible" && summary.result_iteration !== summary.iterations
          ? RESULT_TEXTS.bestFeasible
          : ""),
    });
  const frequencies = asList(summary.frequencies).filter(isFiniteNumber);
  if (frequencies.length > 0)
    facts.push({ label: "Frequencies", value: frequencies.map((f) => fmt(f)).join(", ") + " Hz" });
  return facts;
}

/** The warning about enclosed cavities; null without any. */
export function cavityText(cavities: unknown): string | null {
  const record = asRecord(cavities);
  const list = asList(record.cavities).filter(isRecord);
  const count = isFiniteNumber(record.count) ? record.count : list.length;
  if (count <= 0) return null;
  let text = "The design has " + plural(count, "enclosed cavity", "enclosed cavities");
  if (isFiniteNumber(record.volume)) text += ", " + fmt(record.volume) + " mm³";
  const largest = list.reduce<Rec | null>(
    (best, c) =>
      best === null || (isFiniteNumber(c.volume) && c.volume > (best.volume as number)) ? c : best,
    null,
  );
  if (largest && count === 1) text += " at " + vec(largest.centroid) + " mm";
  else if (largest)
    text += " (the largest " + fmt(largest.volume) + " mm³ at " + vec(largest.centroid) + " mm)";
  return text + RESULT_TEXTS.cavityTail;
}

/** Why the design may not be final: a cancelled run, or one that ran out of iterations. */
export function notConvergedText(summary: Rec): string | null {
  if (summary.reason === "cancelled")
    return summary.result === "best_feasible" ? RESULT_TEXTS.cancelledBest : RESULT_TEXTS.cancelledLast;
  if (summary.converged === false) return RESULT_TEXTS.notConverged;
  return null;
}

/** Each load case's line: its name, compliance, stress and displacement. */
export function caseLines(summary: Rec): { name: string; text: string }[] {
  return asList(summary.load_cases)
    .filter(isRecord)
    .map((c, i) => ({
      name: caseName(c, i),
      text:
        "compliance " +
        fmt(c.compliance) +
        " N mm, " +
        fmt(c.max_von_mises) +
        " MPa, " +
        fmt(c.max_displacement) +
        " mm",
    }));
}

/** The line about a body made of the design, from `fea.topology_body`'s answer. */
export function bodyLine(answer: Rec): string {
  const kind = answer.kind === "brep" ? "B-rep" : "Mesh";
  const surface = asRecord(answer.surface);
  let text = kind + " body made (feature " + String(answer.feature_id ?? "");
  if (isFiniteNumber(surface.triangles)) text += ", " + surface.triangles + " triangles";
  if (isFiniteNumber(surface.volume)) text += ", " + fmt(surface.volume) + " mm³";
  const clean = asRecord(surface.clean);
  const counts = [
    [clean.islands, "island", "islands", "removed"],
    [clean.voids, "enclosed void", "voids", "filled"],
    [clean.pinholes, "pinhole", "pinholes", "filled"],
  ]
    .filter(([n]) => isFiniteNumber(n) && n > 0)
    .map(([n, one, many, done]) => plural(n as number, one as string, many as string) + " " + done);
  if (counts.length > 0) text += "; cleaned below " + fmt(clean.diameter) + " mm: " + counts.join(", ");
  return text + ").";
}

/** A value and the ratio to the prediction: "123 MPa (× 1.05)". */
function compared(body: unknown, predicted: unknown, unit: string): string {
  if (!isFiniteNumber(body)) return "-";
  const ratio = isFiniteNumber(predicted) && predicted !== 0 ? " (× " + fmt(body / predicted, 3) + ")" : "";
  return fmt(body) + " " + unit + ratio;
}

export interface ComparisonRow {
  label: string;
  predicted: string;
  body: string;
}

export interface CaseComparison {
  name: string;
  rows: ComparisonRow[];
  incomplete: boolean;
}

/**
 * A validation case's table: von Mises, the stress away from the loads and
 * supports, and the displacement, each as the optimisation predicted it and as
 * the body has it, with the ratio to the prediction.
 */
export function caseComparison(c: Rec, index: number): CaseComparison {
  const predicted = asRecord(c.predicted);
  const body = asRecord(c.body);
  const row = (label: string, key: string, unit: string): ComparisonRow => ({
    label,
    predicted: isFiniteNumber(predicted[key]) ? fmt(predicted[key]) + " " + unit : "-",
    body: compared(body[key], predicted[key], unit),
  });
  return {
    name: caseName(c, index),
    rows: [
      row("von Mises", "max_von_mises", "MPa"),
      row("away from BCs", "von_mises_away", "MPa"),
      row("Displacement", "max_displacement", "mm"),
    ],
    incomplete: c.complete === false,
  };
}

/** The validation's lines below the case tables. */
export function validationLines(validation: Rec): string[] {
  const lines: string[] = [];
  const stress = asRecord(validation.stress_limit);
  if (isFiniteNumber(stress.limit) && isFiniteNumber(stress.value))
    lines.push(
      "Stress limit " +
        fmt(stress.limit) +
        " MPa " +
        (stress.value <= stress.limit ? "kept" : "exceeded") +
        ": the body's " +
        fmt(stress.value) +
        " MPa" +
        (stress.away === true ? " away from its loads and supports" : "") +
        (isFiniteNumber(stress.measure)
          ? " (the optimisation's measure " + fmt(stress.measure) + " MPa)"
          : ""),
    );
  const mesh = asRecord(validation.mesh);
  if (isFiniteNumber(mesh.size) && isFiniteNumber(mesh.optimisation_size) && mesh.size > 0)
    lines.push(
      "Mesh " +
        fmt(mesh.optimisation_size / mesh.size, 3) +
        " × finer than the optimisation's (" +
        fmt(mesh.size) +
        " mm against " +
        fmt(mesh.optimisation_size) +
        " mm), " +
        (mesh.order === 1 || mesh.order === "linear" ? "linear" : "quadratic") +
        " elements",
    );
  const frequencies = asRecord(validation.frequencies);
  const predicted = asList(frequencies.predicted).filter(isFiniteNumber);
  const body = asList(frequencies.body).filter(isFiniteNumber);
  if (predicted.length > 0 || body.length > 0)
    lines.push(
      "Frequencies predicted " +
        predicted.map((f) => fmt(f)).join(", ") +
        " Hz, of the body " +
        body.map((f) => fmt(f)).join(", ") +
        " Hz",
    );
  const studies = asList(validation.studies).filter(isRecord);
  if (!studies.some((s) => s.status === "ok")) lines.push(RESULT_TEXTS.noneSolved);
  const on =
    typeof validation.body === "string" && validation.body !== ""
      ? "body " + validation.body
      : RESULT_TEXTS.isoSurface;
  const by =
    studies.length === 0
      ? RESULT_TEXTS.noStudy
      : studies
          .map(
            (s) =>
              String(s.name ?? s.id ?? "") +
              (isFiniteNumber(s.loads)
                ? " (" + plural(s.loads, "load", "loads") + " and supports carried over)"
                : ""),
          )
          .join(", ");
  lines.push("Checked on " + on + " by " + by + RESULT_TEXTS.studiesStay);
  for (const s of studies)
    if (s.status !== "ok")
      lines.push("Not solved: " + String(s.name ?? s.id ?? "") + " (" + String(s.status ?? "") + ")");
  return lines;
}
