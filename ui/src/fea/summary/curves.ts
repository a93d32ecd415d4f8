// The load curve of a nonlinear static run (a chosen quantity over another,
// one point per curve row) with its facts, and the time history of a
// transient run (a monitor point's motion, the energies or the largest
// displacement over time) with its facts.

import { asList, asRecord, isRecord, isFiniteNumber } from "../../base/json";
import { reasonText } from "../runText";
import { sig, str } from "./numbers";

type Rec = Record<string, unknown>;

export interface Fact {
  label: string;
  text: string;
  warn?: boolean;
}

export interface Choice {
  key: string;
  label: string;
  unit: string;
}

export interface CurvePlot {
  points: [number, number][];
  dots: boolean;
  /** Where the load plotted against itself slips. */
  slip: [number, number] | null;
  caption: string;
}

export const CURVE_TEXTS = {
  slipDot: "; the dot: where it slips",
} as const;

const recs = (v: unknown): Rec[] => asList(v).filter(isRecord);
const magnitude = (v: unknown): number | null => {
  const c = asList(v);
  return c.length >= 3 && c.slice(0, 3).every(isFiniteNumber)
    ? Math.hypot(c[0] as number, c[1] as number, c[2] as number)
    : isFiniteNumber(v)
      ? Math.abs(v)
      : null;
};
const round5 = (v: number) => Number(v.toPrecision(5));

/** Names of supports and cavities by their condition id, from the summary's lists. */
function namesOf(summary: Rec): Map<string, string> {
  const names = new Map<string, string>();
  for (const list of [summary.reactions, summary.cavities, asRecord(summary.curve).loads])
    for (const r of recs(list))
      if (typeof r.bc === "string" && typeof r.name === "string") names.set(r.bc, r.name);
  return names;
}

export interface LoadCurve {
  y: Choice[];
  x: Choice[];
  defaultX: string;
  defaultY: string;
}

/** The load curve's choices and default, or null with fewer than two rows. */
export function loadCurve(summary: Rec): LoadCurve | null {
  const curve = asRecord(summary.curve);
  const rows = recs(curve.rows);
  if (rows.length < 2) return null;
  const names = namesOf(summary);
  const name = (bc: string) => names.get(bc) ?? bc;
  const loads = recs(curve.loads).map((l) => String(l.bc));
  const supports = [...new Set(rows.flatMap((r) => recs(r.reactions).map((x) => String(x.bc))))];
  const cavities = [...new Set(rows.flatMap((r) => recs(r.cavities).map((x) => String(x.bc))))];
  const monitor = isRecord(curve.monitor) ? str(curve.monitor.component) : null;
  const y: Choice[] = [
    { key: "load_factor", label: "Load factor", unit: "1" },
    ...loads.map((bc) => ({ key: "force:" + bc, label: name(bc) + " force", unit: "N" })),
    ...supports.map((bc) => ({ key: "reaction:" + bc, label: name(bc) + " reaction", unit: "N" })),
    ...cavities.map((bc) => ({ key: "pressure:" + bc, label: name(bc) + " pressure", unit: "MPa" })),
  ];
  const x: Choice[] = [
    ...loads.map((bc) => ({ key: "displacement:" + bc, label: name(bc) + " displacement", unit: "mm" })),
    ...(monitor !== null ? [{ key: "monitor", label: "Monitor point (" + monitor + ")", unit: "mm" }] : []),
    { key: "max_displacement", label: "Largest displacement", unit: "mm" },
    ...cavities.map((bc) => ({
      key: "volume_change:" + bc,
      label: name(bc) + " volume change",
      unit: "mm³",
    })),
  ];
  let defaultX: string;
  let defaultY: string;
  if (loads.length > 0) {
    defaultX = "displacement:" + loads[0];
    defaultY = "force:" + loads[0];
  } else if (cavities.length > 0) {
    defaultX = monitor !== null ? "monitor" : "volume_change:" + cavities[0];
    defaultY = "pressure:" + cavities[0];
  } else {
    defaultX = monitor !== null ? "monitor" : "max_displacement";
    defaultY = "load_factor";
  }
  return { x, y, defaultX, defaultY };
}

/** A row's value of a choice; null when the row lacks it (it is left out, not drawn as zero). */
export function rowValue(row: Rec, key: string): number | null {
  const [kind, bc] = key.includes(":")
    ? [key.slice(0, key.indexOf(":")), key.slice(key.indexOf(":") + 1)]
    : [key, ""];
  const pick = (list: unknown) => recs(list).find((r) => String(r.bc) === bc);
  switch (kind) {
    case "load_factor":
      return isFiniteNumber(row.load_factor) ? row.load_factor : null;
    case "max_displacement":
      return isFiniteNumber(row.max_displacement) ? row.max_displacement : null;
    case "monitor":
      return isFiniteNumber(row.monitor) ? row.monitor : null;
    case "force": {
      const f = pick(row.loads)?.force;
      return isFiniteNumber(f) ? f : null;
    }
    case "displacement": {
      const u = pick(row.loads)?.displacement;
      return isFiniteNumber(u) ? u : null;
    }
    case "reaction":
      return magnitude(pick(row.reactions)?.force);
    case "pressure": {
      const p = pick(row.cavities)?.pressure;
      return isFiniteNumber(p) ? p : null;
    }
    case "volume_change": {
      const v = pick(row.cavities)?.volume_change;
      return isFiniteNumber(v) ? v : null;
    }
    default:
      return null;
  }
}

/** The plotted points of a choice of axes, with the slip point and the caption. */
export function curvePlot(summary: Rec, curve: LoadCurve, xKey: string, yKey: string): CurvePlot {
  const rows = recs(asRecord(summary.curve).rows);
  const points: [number, number][] = [];
  for (const row of rows) {
    const x = rowValue(row, xKey);
    const y = rowValue(row, yKey);
    if (x !== null && y !== null && Number.isFinite(x) && Number.isFinite(y))
      points.push([round5(x), round5(y)]);
  }
  const xc = curve.x.find((c) => c.key === xKey) ?? { label: xKey, unit: "" };
  const yc = curve.y.find((c) => c.key === yKey) ?? { label: yKey, unit: "" };
  let slip: [number, number] | null = null;
  if (xKey.startsWith("displacement:") && yKey === "force:" + xKey.slice("displacement:".length)) {
    const bc = xKey.slice("displacement:".length);
    const s = asRecord(recs(asRecord(summary.curve).loads).find((l) => String(l.bc) === bc)?.slip);
    if (isFiniteNumber(s.displacement) && isFiniteNumber(s.force)) slip = [s.displacement, s.force];
  }
  return {
    points,
    dots: points.length <= 40,
    slip,
    caption:
      yc.label +
      " (" +
      yc.unit +
      ") over " +
      xc.label.toLowerCase() +
      " (" +
      xc.unit +
      ")" +
      (slip ? CURVE_TEXTS.slipDot : ""),
  };
}

const STOPS: Record<string, string> = {
  max_load_factor: "reached the largest load factor",
  load_factor: "reached the largest load factor",
  max_increments: "after the largest number of increments",
  increments: "after the largest number of increments",
  max_displacement: "the monitor point moved its largest displacement",
  displacement: "the monitor point moved its largest displacement",
  not_converged: "an increment did not converge (partial results)",
  diverged: "an increment did not converge (partial results)",
};

/** The load curve's facts: slipping loads, the arc length, stabilisation, and the capacity warning. */
export function curveFacts(summary: Rec): Fact[] {
  const facts: Fact[] = [];
  const solver = asRecord(summary.solver);
  const capacity = str(asRecord(solver.capacity).message);
  if (capacity) facts.push({ label: "Capacity", text: capacity, warn: true });
  const names = namesOf(summary);
  for (const load of recs(asRecord(summary.curve).loads)) {
    const s = asRecord(load.slip);
    if (!isFiniteNumber(s.force)) continue;
    facts.push({
      label: (str(load.name) || names.get(String(load.bc)) || str(load.bc)) + " slips",
      text:
        "between " +
        sig(s.force) +
        " and " +
        sig(s.upper) +
        " N, at " +
        sig(s.displacement, 3) +
        " mm (increment " +
        str(s.increment) +
        ")",
    });
  }
  if (isRecord(solver.arc_length)) {
    const a = solver.arc_length;
    let text =
      "load factor " +
      sig(a.load_factor) +
      " (peak " +
      sig(a.peak_load_factor) +
      ") in " +
      str(a.increments) +
      " increments";
    if (isFiniteNumber(a.cutbacks) && a.cutbacks > 0) text += ", " + a.cutbacks + " cut back";
    if (typeof a.stopped === "string" && a.stopped !== "")
      text += "; stopped: " + (STOPS[a.stopped] ?? a.stopped.replaceAll("_", " "));
    facts.push({ label: "Arc length", text });
  }
  const st = asRecord(solver.stabilization);
  if (st.active === true || isFiniteNumber(st.ratio)) {
    const ratio = isFiniteNumber(st.ratio) ? st.ratio : 0;
    facts.push({
      label: "Stabilization",
      text: str(st.mode) + ", " + sig(ratio * 100, 3) + " % of the strain energy dissipated",
      ...(ratio > 0.05 ? { warn: true } : {}),
    });
  }
  return facts;
}

// ---- time history ---------------------------------------------------------------------

export type HistoryQuantity = "u" | "v" | "a" | "energy" | "max_displacement";

export const HISTORY_QUANTITIES: { key: HistoryQuantity; label: string; unit: string; monitor: boolean }[] = [
  { key: "u", label: "Displacement", unit: "mm", monitor: true },
  { key: "v", label: "Velocity", unit: "mm/s", monitor: true },
  { key: "a", label: "Acceleration", unit: "mm/s²", monitor: true },
  { key: "energy", label: "Energy", unit: "N mm", monitor: false },
  { key: "max_displacement", label: "Largest displacement", unit: "mm", monitor: false },
];

export const HISTORY_TEXTS = {
  stopped: (reason: string) =>
    "Stopped before the end (" + reason + "): the results are the last converged step.",
} as const;

/** The quantities a history offers: the monitor point's only with monitors. */
export function historyQuantities(summary: Rec) {
  const monitors = recs(asRecord(summary.history).monitors).length > 0;
  return HISTORY_QUANTITIES.filter((q) => monitors || !q.monitor);
}

export interface HistorySeries {
  name: string;
  points: [number, number][];
}

/** The series of a quantity over time (times to 6 digits, values to 5). */
export function historySeries(
  summary: Rec,
  quantity: HistoryQuantity,
  monitor = 0,
): { series: HistorySeries[]; caption: string } {
  const history = asRecord(summary.history);
  const rows = recs(history.rows).filter((r) => isFiniteNumber(r.time));
  const q = HISTORY_QUANTITIES.find((h) => h.key === quantity)!;
  const t = (r: Rec) => Number((r.time as number).toPrecision(6));
  const series: HistorySeries[] = [];
  const add = (name: string, value: (r: Rec) => number | null) => {
    const points: [number, number][] = [];
    for (const r of rows) {
      const v = value(r);
      if (v !== null && Number.isFinite(v)) points.push([t(r), round5(v)]);
    }
    series.push({ name, points });
  };
  let at = "";
  if (q.monitor) {
    const vec = (r: Rec) => asList(asRecord(recs(r.monitors)[monitor])[quantity]);
    ["x", "y", "z"].forEach((name, k) =>
      add(name, (r) => {
        const c = vec(r)[k];
        return isFiniteNumber(c) ? c : null;
      }),
    );
    add("magnitude", (r) => magnitude(vec(r)));
    const name = str(asRecord(recs(history.monitors)[monitor]).name);
    if (name) at = " at " + name;
  } else if (quantity === "energy") {
    add("kinetic", (r) => (isFiniteNumber(r.kinetic) ? r.kinetic : null));
    add("strain", (r) => (isFiniteNumber(r.strain) ? r.strain : null));
  } else add("largest displacement", (r) => (isFiniteNumber(r.max_displacement) ? r.max_displacement : null));
  return { series, caption: q.label + " (" + q.unit + ") over t (s)" + at };
}

/** The transient run's facts. */
export function historyFacts(summary: Rec): Fact[] {
  const tr = asRecord(asRecord(summary.solver).transient);
  const facts: Fact[] = [];
  if (Object.keys(tr).length === 0) return facts;
  const quasi = tr.mode === "quasi_static" || tr.mode === "quasi-static" || tr.mode === "quasistatic";
  let mode = quasi ? "quasi-static" : "dynamic";
  if (str(tr.integrator)) mode += ", " + str(tr.integrator).replaceAll("_", "-");
  if (isFiniteNumber(tr.rho_inf)) mode += " (ρ∞ " + sig(tr.rho_inf, 2) + ")";
  facts.push({ label: "Mode", text: mode });
  let time = sig(tr.time) + " of " + sig(tr.duration) + " s in " + str(tr.steps) + " steps";
  if (isFiniteNumber(tr.cutbacks) && tr.cutbacks > 0) time += ", " + tr.cutbacks + " cut back";
  if (isFiniteNumber(tr.rejected) && tr.rejected > 0) time += ", " + tr.rejected + " repeated smaller";
  facts.push({ label: "Time", text: time });
  if (quasi && isFiniteNumber(tr.kinetic_ratio_max))
    facts.push({
      label: "Kinetic energy",
      text:
        sig(tr.kinetic_ratio_max * 100) +
        " % of the strain energy at most (" +
        sig(tr.kinetic_energy, 3) +
        " N mm at the end)",
    });
  else if (!quasi && (isFiniteNumber(tr.kinetic_energy) || isFiniteNumber(tr.strain_energy)))
    facts.push({
      label: "Energy at the end",
      text: "kinetic " + sig(tr.kinetic_energy) + " N mm, strain " + sig(tr.strain_energy) + " N mm",
    });
  if (typeof tr.stopped === "string" && tr.stopped !== "")
    facts.push({ label: "Stopped", text: HISTORY_TEXTS.stopped(reasonText(tr.stopped)), warn: true });
  return facts;
}
