// The machine's build space as its profile's values give it: the size, where
// its corner sits, the bed's shape, the keep-out zones and the area every
// extruder reaches.

import { isFiniteNumber } from "../base/json";

export type Rect = [number, number, number, number];

export interface BuildSpace {
  shape: "box" | "cylinder";
  min: [number, number, number];
  size: [number, number, number];
  /** The bed rectangle [x0, y0, x1, y1]. */
  bed: Rect;
  centre: [number, number];
  zones: Rect[];
  reach: Rect | null;
}

export const DEFAULT_BUILD_VOLUME: [number, number, number] = [220, 220, 250];

export type ZonesParse = { zones: Rect[]; error?: undefined } | { zones?: undefined; error: string };

/** Keep-out zones from their text: "x0,y0,x1,y1" entries separated by ";", each normalised to min and max corners. */
export function parseZones(text: string): ZonesParse {
  const zones: Rect[] = [];
  for (const raw of text.split(";")) {
    const entry = raw.trim();
    if (entry === "") continue;
    const parts = entry.split(",").map((p) => p.trim());
    const values = parts.map(Number);
    if (parts.length !== 4 || parts.some((p) => p === "") || values.some((v) => !Number.isFinite(v)))
      return { error: `"${entry}" is not four numbers x0,y0,x1,y1` };
    const [a, b, c, d] = values;
    if (a === c || b === d) return { error: `"${entry}" has no area` };
    zones.push([Math.min(a, c), Math.min(b, d), Math.max(a, c), Math.max(b, d)]);
  }
  return { zones };
}

/** The offsets of the extruders as pairs, from a flat list or a list of pairs. */
function offsetPairs(value: unknown): [number, number][] {
  if (!Array.isArray(value)) return [];
  if (value.every(isFiniteNumber)) {
    const pairs: [number, number][] = [];
    for (let i = 0; i + 1 < value.length; i += 2) pairs.push([value[i], value[i + 1]]);
    return pairs;
  }
  return value
    .filter(
      (v): v is unknown[] =>
        Array.isArray(v) && v.length >= 2 && isFiniteNumber(v[0]) && isFiniteNumber(v[1]),
    )
    .map((v) => [v[0] as number, v[1] as number]);
}

export function buildSpace(values: Record<string, unknown>): BuildSpace {
  const volume = values.build_volume;
  const size: [number, number, number] =
    Array.isArray(volume) && volume.length === 3 && volume.every(isFiniteNumber)
      ? [volume[0], volume[1], volume[2]]
      : [...DEFAULT_BUILD_VOLUME];
  const min: [number, number, number] =
    values.origin_center === true ? [-size[0] / 2, -size[1] / 2, 0] : [0, 0, 0];
  const bed: Rect = [min[0], min[1], min[0] + size[0], min[1] + size[1]];
  const zonesText = values.exclusion_zones;
  const parsed = typeof zonesText === "string" ? parseZones(zonesText) : { zones: [] as Rect[] };
  const count = values.extruder_count;
  const offsets = offsetPairs(values.extruder_offsets);
  let reach: Rect | null = null;
  if (isFiniteNumber(count) && count > 1 && offsets.some(([dx, dy]) => dx !== 0 || dy !== 0)) {
    reach = [...bed];
    for (const [dx, dy] of offsets.slice(1)) {
      reach[0] += Math.max(0, dx);
      reach[1] += Math.max(0, dy);
      reach[2] += Math.min(0, dx);
      reach[3] += Math.min(0, dy);
    }
  }
  return {
    shape: values.build_shape === "cylinder" ? "cylinder" : "box",
    min,
    size,
    bed,
    centre: [(bed[0] + bed[2]) / 2, (bed[1] + bed[3]) / 2],
    zones: parsed.zones ?? [],
    reach,
  };
}
