// Weld line forces drawn along the weld lines: each point's value coloured on
// the unbanded scale (signed kinds about its middle, the resultant from its
// bottom) and offset along the point's up vector in proportion to the value,
// with the segments from the line to the offset line.

import { asList, isRecord, isFiniteNumber } from "../../base/json";
import type { WeldKind } from "./sections";

type Vec3 = [number, number, number];

export interface WeldLineDrawing {
  /** Segment ends, x y z each, two per segment. */
  segments: Float32Array;
  /** The colour-scale position (0 .. 1) of each segment end. */
  values: Float32Array;
  /** The largest absolute value over all lines. */
  max: number;
}

const vec3 = (v: unknown): Vec3 | null => {
  const c = asList(v);
  return c.length >= 3 && c.slice(0, 3).every(isFiniteNumber)
    ? [c[0] as number, c[1] as number, c[2] as number]
    : null;
};

/** The up vector of point i: one per point, or one for the line. */
function upAt(up: unknown, i: number): Vec3 {
  const list = asList(up);
  return vec3(list[i]) ?? vec3(up) ?? [0, 0, 0];
}

/** The drawing of the welds' lines for a kind; empty when off. */
export function weldLineDrawing(
  welds: readonly unknown[],
  kind: WeldKind,
  diagonal: number,
): WeldLineDrawing {
  const empty = { segments: new Float32Array(0), values: new Float32Array(0), max: 0 };
  if (kind === "off") return empty;
  const lines = welds.filter(isRecord).flatMap((w) => asList(w.lines).filter(isRecord));
  let max = 0;
  for (const line of lines)
    for (const u of asList(line[kind])) if (isFiniteNumber(u)) max = Math.max(max, Math.abs(u));
  const signed = kind !== "resultant";
  const s = 0.08 * diagonal;
  const ends: number[] = [];
  const values: number[] = [];
  for (const line of lines) {
    const points = asList(line.points).map(vec3);
    const us = asList(line[kind]);
    const placed: { p: Vec3; o: Vec3; t: number }[] = [];
    points.forEach((p, i) => {
      if (!p) return;
      const u = isFiniteNumber(us[i]) ? us[i] : 0;
      const ratio = max > 0 ? u / max : 0;
      const t = signed ? 0.5 + 0.5 * ratio : max > 0 ? ratio : 0;
      const up = upAt(line.up, i);
      const o: Vec3 = [p[0] + s * ratio * up[0], p[1] + s * ratio * up[1], p[2] + s * ratio * up[2]];
      placed.push({ p, o, t });
    });
    const segment = (a: Vec3, ta: number, b: Vec3, tb: number) => {
      ends.push(...a, ...b);
      values.push(ta, tb);
    };
    placed.forEach(({ p, o, t }, i) => {
      segment(p, t, o, t);
      if (i > 0) {
        const prev = placed[i - 1];
        segment(prev.p, prev.t, p, t);
        segment(prev.o, prev.t, o, t);
      }
    });
  }
  return { segments: new Float32Array(ends), values: new Float32Array(values), max };
}
