// Small sketch builders for the tests of the sketcher's modules.

import type { SketchEntity } from "./sketchRecord";
import { SketchView } from "./view";

export const pt = (id: string, x: number, y: number, extra: Partial<SketchEntity> = {}): SketchEntity => ({
  id,
  type: "point",
  x,
  y,
  ...extra,
});

export const line = (
  id: string,
  start: string,
  end: string,
  extra: Partial<SketchEntity> = {},
): SketchEntity => ({
  id,
  type: "line",
  start,
  end,
  ...extra,
});

export const circle = (id: string, center: string, radius: number): SketchEntity => ({
  id,
  type: "circle",
  center,
  radius,
});

export const arc = (id: string, center: string, start: string, end: string): SketchEntity => ({
  id,
  type: "arc",
  center,
  start,
  end,
});

/** Lines given by their end coordinates; the points are named after the line: "l1.s", "l1.e". */
export function segments(lines: Record<string, [number, number, number, number]>): SketchEntity[] {
  return Object.entries(lines).flatMap(([id, [x0, y0, x1, y1]]) => [
    pt(id + ".s", x0, y0),
    pt(id + ".e", x1, y1),
    line(id, id + ".s", id + ".e"),
  ]);
}

export const viewOf = (entities: SketchEntity[]) => new SketchView(entities);
