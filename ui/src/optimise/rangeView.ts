// What the range check's answers draw: the point states, the ticks and topology marks on a
// variable's band bar, and the feasibility map's axis values.

import { formatValue, type JsonRecord } from "./optimiseRules";

/** Each point state: its symbol, its text and the tone it is drawn in. */
export const POINT_STATES: Record<string, { symbol: string; text: string; tone: string }> = {
  ok: { symbol: "●", text: "regenerates", tone: "text-success" },
  failed: { symbol: "✕", text: "regeneration fails", tone: "text-danger" },
  lost: { symbol: "!", text: "study reference lost", tone: "text-warn" },
  constraint: { symbol: "–", text: "breaks a constraint (skipped)", tone: "text-fg-subtle" },
};
export const TOPOLOGY = { symbol: "◆", text: "topology changes" } as const;

export const stateSymbol = (state: unknown) => POINT_STATES[String(state)]?.symbol ?? "?";
export const stateText = (state: unknown) => POINT_STATES[String(state)]?.text ?? String(state);
export const stateTone = (state: unknown) => POINT_STATES[String(state)]?.tone ?? "";

const list = (v: unknown): JsonRecord[] => (Array.isArray(v) ? (v as JsonRecord[]) : []);
const names = (v: unknown): string =>
  Array.isArray(v) ? v.map(String).join(", ") : typeof v === "string" ? v : "";

/** Where a value lies on the bar between the bounds, in per cent; null outside them. */
function placed(value: unknown, lower: number, upper: number): number | null {
  if (typeof value !== "number" || !Number.isFinite(value)) return null;
  const t = 1e-9 * Math.max(1, Math.abs(lower), Math.abs(upper));
  if (value < lower - t || value > upper + t) return null;
  return Math.min(100, Math.max(0, ((value - lower) / (upper - lower)) * 100));
}

export interface BandTick {
  left: number;
  state: string;
  title: string;
}

/** A probed point's tooltip: its value, what happened there, its topology change and moved references. */
export function pointTitle(point: JsonRecord, unit: string): string {
  const topology = point.topology;
  const moved = names(point.moved);
  return (
    formatValue(point.value) +
    (unit ? " " + unit : "") +
    ": " +
    String(point.error ?? stateText(point.state)) +
    (topology ? " · topology " + (typeof topology === "string" ? topology : TOPOLOGY.text) : "") +
    (moved ? " · moved " + moved : "")
  );
}

/** The band's evaluated points and topology changes inside the bounds, placed on its bar. */
export function bandMarks(
  band: JsonRecord,
  lower: number,
  upper: number,
  unit: string,
): { ticks: BandTick[]; topology: { left: number; title: string }[]; feasible: [number, number] | null } {
  const ticks: BandTick[] = [];
  for (const p of list(band.points)) {
    const left = placed(p.value, lower, upper);
    if (left !== null) ticks.push({ left, state: String(p.state), title: pointTitle(p, unit) });
  }
  const topology: { left: number; title: string }[] = [];
  for (const t of list(band.topology)) {
    const left = placed(t.value, lower, upper);
    if (left !== null)
      topology.push({
        left,
        title: formatValue(t.value) + (unit ? " " + unit : "") + ": " + String(t.text ?? TOPOLOGY.text),
      });
  }
  const f = band.feasible;
  const tol = 1e-9 * Math.max(1, Math.abs(lower), Math.abs(upper));
  let feasible: [number, number] | null = null;
  if (Array.isArray(f) && typeof f[0] === "number" && typeof f[1] === "number")
    if (f[1] >= lower - tol && f[0] <= upper + tol) {
      const pct = (v: number) => Math.min(100, Math.max(0, ((v - lower) / (upper - lower)) * 100));
      feasible = [pct(f[0]), pct(f[1])];
    }
  return { ticks, topology, feasible };
}

/** A map axis's value: the row's name for a configuration, else the number. */
export function mapValue(map: JsonRecord, name: string, value: unknown): string {
  const rows = (map.choices as Record<string, string[]> | undefined)?.[name];
  if (rows && typeof value === "number") return rows[value] ?? String(value);
  return formatValue(value);
}

/** A map axis's title: the variable's label and its unit. */
export function mapAxisTitle(map: JsonRecord, name: string, label: string): string {
  const unit = (map.units as Record<string, string> | undefined)?.[name];
  return label + (unit ? " (" + unit + ")" : "");
}

/** "Tighten to" a band's suggested bounds, with the variable's unit. */
export const tightenText = (lower: unknown, upper: unknown, unit: string): string =>
  "Tighten to " + formatValue(lower) + " – " + formatValue(upper) + (unit ? " " + unit : "");
