// The legend of a check's colour map: a classes map lists its classes' labels,
// a thresholds map the ranges below, between and above its limits, and both
// end with the entries that have no value.

import { asList, isRecord, isFiniteNumber } from "../base/json";
import { classRole, type MapRole } from "../viewport/layers/colorMap";

export interface LegendEntry {
  label: string;
  role: MapRole;
}

export const LEGEND_TEXTS = {
  below: (value: string) => "below " + value,
  between: (low: string, high: string) => low + " … " + high,
  upTo: (value: string) => "up to " + value,
  ok: "ok",
  above: (value: string) => "above " + value,
  noValue: "no value",
} as const;

/** A limit as the legend shows it: up to three decimals, trailing zeros dropped. */
export function limitText(value: number): string {
  return String(Math.round(value * 1000) / 1000);
}

/** The classes of a classes map with their labels: a record from class to label, or a list of either. */
function classesOf(map: Record<string, unknown>): { value: string; label: string }[] {
  const classes = map.classes;
  if (isRecord(classes))
    return Object.entries(classes).map(([value, label]) => ({
      value,
      label: typeof label === "string" ? label : value,
    }));
  return asList(classes).flatMap((entry) => {
    if (typeof entry === "string") return [{ value: entry, label: entry }];
    if (!isRecord(entry)) return [];
    const value =
      typeof entry.value === "string" ? entry.value : typeof entry.id === "string" ? entry.id : null;
    if (value === null) return [];
    return [{ value, label: typeof entry.label === "string" ? entry.label : value }];
  });
}

export function mapLegend(map: unknown): LegendEntry[] {
  if (!isRecord(map)) return [];
  const classes = classesOf(map);
  if (classes.length > 0)
    return [
      ...classes.map((c) => ({ label: c.label, role: classRole(c.value) })),
      { label: LEGEND_TEXTS.noValue, role: "none" },
    ];
  const thresholds = isRecord(map.thresholds) ? map.thresholds : {};
  const unit = typeof map.unit === "string" && map.unit !== "" ? " " + map.unit : "";
  const low = isFiniteNumber(thresholds.low) ? limitText(thresholds.low) + unit : null;
  const high = isFiniteNumber(thresholds.high) ? limitText(thresholds.high) + unit : null;
  const entries: LegendEntry[] = [];
  if (low !== null) entries.push({ label: LEGEND_TEXTS.below(low), role: "low" });
  if (low !== null && high !== null)
    entries.push({
      label: LEGEND_TEXTS.between(limitText(thresholds.low as number), high),
      role: "ok",
    });
  else if (high !== null) entries.push({ label: LEGEND_TEXTS.upTo(high), role: "ok" });
  else entries.push({ label: LEGEND_TEXTS.ok, role: "ok" });
  if (high !== null) entries.push({ label: LEGEND_TEXTS.above(high), role: "high" });
  entries.push({ label: LEGEND_TEXTS.noValue, role: "none" });
  return entries;
}
