// The topology setup in one sentence, as the study's Solution node and the
// solution summary show it: the goal and its constraints, the load cases, the
// manufacturing rules and the iteration limit.

import { asList, isRecord } from "../../base/json";
import { constraintEntry, constraintLabel } from "./catalogue";
import {
  caseName,
  constraintsOf,
  DEFAULT_MAX_ITERATIONS,
  loadCasesOf,
  manufacturingOf,
  objectiveOf,
} from "./record";

type Rec = Record<string, unknown>;

const digits4 = (value: number) => String(Number(value.toPrecision(4)));
const plural = (n: number, one: string, many: string) => n + (n === 1 ? one : many);
const lowerFirst = (text: string) => text.charAt(0).toLowerCase() + text.slice(1);

function goal(topology: Rec): string {
  const { kind, modes } = objectiveOf(topology);
  if (kind === "frequency") return "Highest " + (modes === 1 ? "first frequency" : modes + " frequencies");
  if (kind === "mass" || kind === "volume") return "Least " + kind;
  return "Stiffest design";
}

function constraintText(constraint: Rec, cases: readonly Rec[]): string {
  const entry = constraintEntry(constraint.kind);
  const value = Number(constraint.value);
  const amount =
    constraint.kind === "volume_fraction"
      ? digits4(value * 100) + " %"
      : digits4(value) + (entry ? " " + entry.unit : "");
  const at = cases.findIndex((c) => c.id === constraint.load_case);
  return (
    lowerFirst(constraintLabel(constraint.kind)) +
    " " +
    (entry?.bound ?? "≤") +
    " " +
    amount +
    (typeof constraint.load_case === "string" && at >= 0 ? " (" + caseName(cases[at], at) + ")" : "")
  );
}

function manufacturingText(manufacturing: Rec): string {
  const rules: string[] = [];
  const size = manufacturing.min_member_size;
  if (typeof size === "number") rules.push("members ≥ " + digits4(size) + " mm");
  const planes = asList(manufacturing.symmetry).length;
  if (planes > 0) rules.push("symmetric about " + plural(planes, " plane", " planes"));
  if (Array.isArray(manufacturing.extrusion)) rules.push("extruded");
  if (isRecord(manufacturing.draw))
    rules.push((manufacturing.draw.two_sided === true ? "two-sided " : "") + "draw");
  if (isRecord(manufacturing.overhang))
    rules.push("overhang ≤ " + digits4(Number(manufacturing.overhang.angle ?? 45)) + "°");
  if (isRecord(manufacturing.no_enclosed_void)) rules.push("no enclosed void");
  return rules.join(", ");
}

/** The summary without its final point, as the solution summary begins with it. */
export function topologySummaryParts(topology: Rec | null | undefined): string {
  const record = isRecord(topology) ? topology : {};
  const cases = loadCasesOf(record);
  const constraints = constraintsOf(record);
  const parts = [
    goal(record) +
      ", " +
      (constraints.length > 0
        ? constraints.map((c) => constraintText(c, cases)).join(", ")
        : "no constraint"),
  ];
  if (cases.length > 0) parts.push(plural(cases.length, " load case", " load cases"));
  const rules = manufacturingText(manufacturingOf(record));
  if (rules !== "") parts.push(rules);
  const settings = isRecord(record.settings) ? record.settings : {};
  const iterations =
    typeof settings.max_iterations === "number" ? settings.max_iterations : DEFAULT_MAX_ITERATIONS;
  parts.push("at most " + iterations + " iterations");
  return parts.join("; ");
}

/** E.g. "Stiffest design, volume fraction ≤ 30 %; at most 200 iterations." */
export function topologySummary(topology: Rec | null | undefined): string {
  return topologySummaryParts(topology) + ".";
}
