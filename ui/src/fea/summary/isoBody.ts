// The iso body offered while an iso-surface is shown: the shown level as a
// surface body, or the solid above it (up to a second level) as a smooth or
// faceted body.

export const ISO_BODY_TEXTS = {
  surface: "Iso-surface → surface body",
  volume: "Level volume → body",
  upTo: "up to a second level",
  made: (id: string) => "Body made (feature " + id + ").",
  solid: (label: string, level: string, unit: string) =>
    "the solid where " + label + " ≥ " + level + " " + unit,
  between: (label: string, level: string, level2: string, unit: string) =>
    "the solid where " + level + " ≤ " + label + " ≤ " + level2 + " " + unit,
} as const;

/** Whether a field and study take an iso body or level-set regions: not categorical, not topology or CFD. */
export const derivesBodies = (field: { integer?: boolean; cases?: unknown } | null, analysis: unknown) =>
  field !== null &&
  field.integer !== true &&
  !Array.isArray(field.cases) &&
  analysis !== "topology" &&
  analysis !== "cfd";

/** The second level starts at the larger of the level and the range's top. */
export const secondLevelStart = (level: number, top: number) => Math.max(level, top);

/** A second level is valid only above the first. */
export const secondLevelValid = (level: number, level2: number) => Number.isFinite(level2) && level2 > level;

export function isoBodyText(label: string, unit: string, level: number, level2: number | null): string {
  const f = (v: number) => String(Number(v.toPrecision(4)));
  return level2 === null
    ? ISO_BODY_TEXTS.solid(label, f(level), unit)
    : ISO_BODY_TEXTS.between(label, f(level), f(level2), unit);
}
