// A CFD run's coefficients and flow facts, from the result header (else the
// job's summary): the convergence warning, the coefficient table against
// SU2's mean, forces and moment, per-body coefficients, the flow, the
// reference values, y+ and the fluid mesh.

import { asList, asRecord, isRecord, isFiniteNumber } from "../../base/json";
import { TURBULENCE_LABELS } from "../flow";
import { sig, str, vec } from "./numbers";
import type { Fact } from "./curves";
import type { SummaryTable } from "./sections";

type Rec = Record<string, unknown>;

export interface CfdSummary {
  warning: string | null;
  table: SummaryTable | null;
  forces: Fact[];
  bodies: Fact[];
  flow: Fact[];
}

const COEFFICIENTS: [string, string][] = [
  ["cd", "C_d (drag)"],
  ["cl", "C_l (lift)"],
  ["cs", "C_s (side)"],
  ["cm_roll", "C_m roll"],
  ["cm_pitch", "C_m pitch"],
  ["cm_yaw", "C_m yaw"],
];

const FLUID_LABELS: Record<string, string> = { air: "Air", water: "Water" };

/** The convergence in words. */
export function convergenceText(convergence: Rec): string {
  const i = isFiniteNumber(convergence.iterations) ? " after " + convergence.iterations + " iterations" : "";
  if (convergence.reason === "residual")
    return "converged" + i + ": the residuals dropped " + sig(convergence.residual_drop, 3) + " orders";
  if (convergence.reason === "cauchy") return "converged" + i + ": the drag coefficient settled";
  return convergence.converged === true ? "converged" + i : "not converged" + i + ": the iteration limit";
}

/** The Reynolds number: whole below 1e5, else one decimal in exponent form. */
export const reynoldsText = (re: unknown): string =>
  !isFiniteNumber(re) ? "-" : re < 1e5 ? String(Math.round(re)) : re.toExponential(1);

const part = (header: Rec, summary: Rec, key: string): Rec =>
  isRecord(header[key]) ? header[key] : asRecord(summary[key]);

export function cfdSummary(header: Rec, summary: Rec): CfdSummary {
  const forces = part(header, summary, "forces");
  const flow = part(header, summary, "flow");
  const reference = part(header, summary, "reference");
  const convergence = part(header, summary, "convergence");
  const mesh = part(header, summary, "mesh");
  const su2 = asRecord(forces.su2);

  const warning =
    Object.keys(convergence).length > 0 && convergence.converged === false
      ? "The flow is " +
        convergenceText(convergence) +
        ": compare the coefficients with SU2's mean below, or run more iterations."
      : null;

  const present = COEFFICIENTS.filter(([key], i) => i < 3 || isFiniteNumber(forces[key]));
  const table: SummaryTable | null = COEFFICIENTS.some(([key]) => isFiniteNumber(forces[key]))
    ? {
        columns: [
          { label: "Coefficient" },
          { label: "Wall" },
          {
            label: "SU2 mean",
            tip: "SU2's mean over the last " + str(su2.window) + " iterations (± its spread there)",
          },
        ],
        rows: present.map(([key, label]) => {
          const mean = su2[key + "_mean"];
          const spread = su2[key + "_spread"];
          return [
            { text: label },
            { text: sig(forces[key]) },
            {
              text: isFiniteNumber(mean)
                ? sig(mean) + (isFiniteNumber(spread) ? " ± " + sig(spread / 2, 2) : "")
                : "-",
            },
          ];
        }),
      }
    : null;

  const forceFacts: Fact[] = [];
  const add = (list: Fact[], label: string, value: unknown, text: string) => {
    if (value !== undefined && value !== null) list.push({ label, text });
  };
  add(forceFacts, "Drag", forces.drag, sig(forces.drag) + " N");
  add(forceFacts, "Lift", forces.lift, sig(forces.lift) + " N");
  add(forceFacts, "Side force", forces.side, sig(forces.side) + " N");
  add(forceFacts, "Force", forces.force, vec(forces.force) + " N");
  if (forces.moment !== undefined)
    forceFacts.push({
      label: "Moment",
      text:
        vec(forces.moment) +
        " N m" +
        (Array.isArray(reference.moment_center) ? " about " + vec(reference.moment_center, 3) + " mm" : ""),
    });
  add(forceFacts, "Wetted area", forces.wetted_area, sig(forces.wetted_area) + " m²");

  const labels = asList(header.bodies).filter(isRecord);
  const perBody = asList(forces.bodies).filter(isRecord);
  const bodies: Fact[] =
    perBody.length > 1
      ? perBody.map((b, n) => ({
          label: str(labels.find((l) => l.id === b.body)?.label) || str(b.body) || "body " + (n + 1),
          text: "C_d " + sig(b.cd) + ", C_l " + sig(b.cl) + "; " + vec(b.force) + " N",
        }))
      : [];

  const flowFacts: Fact[] = [];
  if (Object.keys(flow).length > 0) {
    flowFacts.push({
      label: "Fluid",
      text:
        (FLUID_LABELS[str(flow.fluid)] ?? "Custom") +
        ", ρ " +
        sig(flow.density) +
        " kg/m³, μ " +
        sig(flow.viscosity) +
        " Pa s",
    });
    add(flowFacts, "Speed", flow.speed, sig(flow.speed) + " m/s along " + vec(flow.direction, 3));
    add(flowFacts, "Reynolds", flow.reynolds, reynoldsText(flow.reynolds));
    if (flow.turbulence !== undefined) {
      const laminar = flow.turbulence === "laminar";
      flowFacts.push({
        label: "Turbulence",
        text:
          (TURBULENCE_LABELS[str(flow.turbulence)] ?? str(flow.turbulence)) +
          (laminar ? "" : ", " + (flow.wall === "resolved" ? "boundary layer resolved" : "wall functions")),
      });
    }
  }
  add(
    flowFacts,
    "Reference area",
    reference.area,
    sig(reference.area) + " m²" + (reference.area_auto === true ? " (frontal area)" : ""),
  );
  add(
    flowFacts,
    "Reference length",
    reference.length,
    sig(reference.length) + " m" + (reference.length_auto === true ? " (along the stream)" : ""),
  );
  add(flowFacts, "Dynamic pressure", reference.q, sig(reference.q) + " Pa");
  if (Object.keys(convergence).length > 0)
    flowFacts.push({ label: "Convergence", text: convergenceText(convergence) });
  if (isRecord(mesh.y_plus)) {
    const y = mesh.y_plus;
    flowFacts.push({
      label: "y+ min / mean / max",
      text:
        [y.min, y.mean, y.max].map((v) => sig(v, 3)).join(" / ") +
        (isFiniteNumber(mesh.y_plus_target) ? " (target " + sig(mesh.y_plus_target) + ")" : ""),
    });
  }
  if (mesh.elements !== undefined) {
    const q = (v: unknown) => (isFiniteNumber(v) ? String(v) : "?");
    let text = q(mesh.elements) + " cells";
    if (mesh.prisms !== undefined || mesh.layers !== undefined)
      text += ", " + q(mesh.prisms) + " prisms in " + q(mesh.layers) + " layers";
    flowFacts.push({ label: "Fluid mesh", text });
  }
  return { warning, table, forces: forceFacts, bodies, flow: flowFacts };
}
