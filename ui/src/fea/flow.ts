// The flow of a CFD study as the page describes it: the fluid's values, the
// flow summary, the Reynolds number and the fluid mesh's summary.

import { asList, isFiniteNumber } from "../base/json";
import { num5 } from "./summaries";

type Rec = Record<string, unknown>;

export const FLUIDS = {
  air: { density: 1.204, viscosity: 1.813e-5 },
  water: { density: 998.2, viscosity: 0.001002 },
} as const;

/** What a flow shows while the study gives nothing. */
export const STREAM_FALLBACK = { speed: 15, direction: [1, 0, 0], up: [0, 0, 1] } as const;

export const TURBULENCE_LABELS: Record<string, string> = {
  sst: "k-ω SST",
  sa: "Spalart-Allmaras",
  laminar: "Laminar",
};

/** The density (kg/m³) and viscosity (Pa s) of the study's fluid; a custom fluid falls back to air's. */
export function fluidValues(cfd: Rec): { density: number; viscosity: number } {
  if (cfd.fluid === "water") return { ...FLUIDS.water };
  if (cfd.fluid === "custom")
    return {
      density: isFiniteNumber(cfd.density) ? cfd.density : FLUIDS.air.density,
      viscosity: isFiniteNumber(cfd.viscosity) ? cfd.viscosity : FLUIDS.air.viscosity,
    };
  return { ...FLUIDS.air };
}

const AXIS_NAMES = ["X", "Y", "Z"];

/** A direction as ±X / ±Y / ±Z when it is one, else "(x, y, z)". */
export function directionText(direction: unknown): string {
  const v = asList(direction);
  if (v.length === 3 && v.every(isFiniteNumber)) {
    const nonZero = v.map((c, i) => [c, i] as const).filter(([c]) => c !== 0);
    if (nonZero.length === 1) return (nonZero[0][0] > 0 ? "+" : "-") + AXIS_NAMES[nonZero[0][1]];
  }
  return "(" + v.map(num5).join(", ") + ")";
}

/** Whether the boundary layer is resolved: laminar flow or a resolved wall, else wall functions. */
export function wallResolved(cfd: Rec): boolean {
  return cfd.turbulence === "laminar" || cfd.wall === "resolved";
}

export function flowSummary(cfd: Rec): string {
  const fluid =
    cfd.fluid === "water"
      ? "Water"
      : cfd.fluid === "custom"
        ? "Fluid (ρ " + num5(fluidValues(cfd).density) + " kg/m³)"
        : "Air";
  const speed = isFiniteNumber(cfd.speed) ? cfd.speed : STREAM_FALLBACK.speed;
  const turbulence = typeof cfd.turbulence === "string" ? cfd.turbulence : "sst";
  const parts = [
    fluid + " at " + num5(speed) + " m/s along " + directionText(cfd.direction ?? STREAM_FALLBACK.direction),
    TURBULENCE_LABELS[turbulence] ?? turbulence,
  ];
  if (turbulence !== "laminar") parts.push(wallResolved(cfd) ? "boundary layer resolved" : "wall functions");
  if (cfd.ground === "ground") parts.push("on a moving ground");
  if (cfd.ground === "symmetry") parts.push("half model on a symmetry plane");
  return parts.join(", ");
}

/** ρ × speed × L / μ as shown: an integer below 1e5, else one decimal in exponent form ("1.0e6"). */
export function reynoldsText(cfd: Rec, length: number): string {
  const { density, viscosity } = fluidValues(cfd);
  const speed = isFiniteNumber(cfd.speed) ? cfd.speed : STREAM_FALLBACK.speed;
  const re = (density * speed * length) / viscosity;
  if (re < 1e5) return String(Math.round(re));
  return re.toExponential(1).replace("e+", "e");
}

export function fluidMeshSummary(cfd: Rec): string {
  const layers = isFiniteNumber(cfd.layers) ? cfd.layers : 0;
  return [
    "surface " + (isFiniteNumber(cfd.surface_size) ? num5(cfd.surface_size) + " mm" : "auto"),
    "far " + (isFiniteNumber(cfd.far_size) ? num5(cfd.far_size) + " mm" : "auto"),
    layers === 0 ? "prism layers automatic" : layers < 0 ? "no prism layers" : layers + " prism layers",
  ].join(", ");
}
