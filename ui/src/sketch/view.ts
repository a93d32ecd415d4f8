// The sampled view of an open sketch: point positions, curve geometry and samples, who uses
// which point, and picking. Built once per sketch record (or drag answer) and shared by the
// overlay, the tools and the snapping.

import { ORIGIN, X_AXIS, Y_AXIS, isReserved, type SketchEntity } from "./sketchRecord";
import { ccwSweep, curveDistance, dist, ellipseParam, sample, type Geom, type Vec2 } from "./geometry";
import { asText, asNumber } from "../base/json";

/** The last drag answer: solved point positions and per-entity scalars. */
export type DragAnswer = {
  points?: Record<string, Vec2>;
  scalars?: Record<string, Record<string, number>>;
};

export type ViewCurve = {
  id: string;
  entity: SketchEntity;
  geom: Geom;
  construction: boolean;
  pts: Vec2[];
  reference: boolean;
};

export type Pick = { id: string; kind: "point" | "curve"; d: number };

/** How far the reference axes reach either way, in millimetres. */
export const AXIS_REACH = 1_000_000;

const RESERVED_POINTS: Record<string, Vec2> = {
  [ORIGIN]: [0, 0],
  [X_AXIS + ".start"]: [-AXIS_REACH, 0],
  [X_AXIS + ".end"]: [AXIS_REACH, 0],
  [Y_AXIS + ".start"]: [0, -AXIS_REACH],
  [Y_AXIS + ".end"]: [0, AXIS_REACH],
};

/** The point ids an entity uses, in the order the sketch record names them. */
export function entityPoints(e: SketchEntity): string[] {
  switch (e.type) {
    case "line":
      return [asText(e.start), asText(e.end)];
    case "circle":
    case "ellipse":
      return [asText(e.center)];
    case "arc":
    case "elliptical_arc":
      return [asText(e.center), asText(e.start), asText(e.end)];
    case "conic":
      return [asText(e.start), asText(e.apex), asText(e.end)];
    case "spline":
      return Array.isArray(e.control_points) ? e.control_points.map((p) => asText(p)) : [];
    case "text":
      return [asText(e.position)];
    default:
      return [];
  }
}

export class SketchView {
  readonly entities = new Map<string, SketchEntity>();
  readonly points = new Map<string, Vec2>();
  readonly curves: ViewCurve[] = [];
  readonly curveById = new Map<string, ViewCurve>();
  readonly pointUsers = new Map<string, string[]>();
  readonly references: string[];

  constructor(entities: readonly SketchEntity[], drag: DragAnswer | null = null, withRefs = true) {
    const own = entities.filter((e) => !isReserved(e.id));
    const all: SketchEntity[] = withRefs
      ? [
          ...Object.entries(RESERVED_POINTS).map(([id, [x, y]]) => ({
            id,
            type: "point",
            x,
            y,
            construction: true,
          })),
          { id: X_AXIS, type: "line", start: X_AXIS + ".start", end: X_AXIS + ".end", construction: true },
          { id: Y_AXIS, type: "line", start: Y_AXIS + ".start", end: Y_AXIS + ".end", construction: true },
          ...own,
        ]
      : own;
    this.references = withRefs ? [ORIGIN, X_AXIS, Y_AXIS, ...Object.keys(RESERVED_POINTS).slice(1)] : [];
    for (const e of all) {
      this.entities.set(e.id, e);
      if (e.type === "point") {
        const dragged = isReserved(e.id) ? undefined : drag?.points?.[e.id];
        this.points.set(e.id, dragged ?? [asNumber(e.x, 0), asNumber(e.y, 0)]);
      }
    }
    for (const e of all) {
      for (const p of entityPoints(e)) {
        if (!p) continue;
        const users = this.pointUsers.get(p);
        if (users) users.push(e.id);
        else this.pointUsers.set(p, [e.id]);
      }
      if (e.type === "point" || e.type === "text") continue;
      const geom = this.geometry(e, drag?.scalars?.[e.id]);
      if (!geom) continue;
      const curve: ViewCurve = {
        id: e.id,
        entity: e,
        geom,
        construction: e.construction === true,
        pts: sample(geom),
        reference: e.id === X_AXIS || e.id === Y_AXIS,
      };
      this.curves.push(curve);
      this.curveById.set(e.id, curve);
    }
  }

  point(id: unknown): Vec2 | undefined {
    return typeof id === "string" ? this.points.get(id) : undefined;
  }

  isReference(id: string): boolean {
    return this.references.includes(id);
  }

  private geometry(e: SketchEntity, scalars?: Record<string, number>): Geom | null {
    const s = (key: string, fallback: number) => asNumber(scalars?.[key], asNumber(e[key], fallback));
    const P = (key: string) => this.point(e[key]);
    switch (e.type) {
      case "line": {
        const a = P("start");
        const b = P("end");
        return a && b ? { kind: "line", a, b } : null;
      }
      case "circle": {
        const c = P("center");
        return c ? { kind: "circle", c, r: s("radius", 1) } : null;
      }
      case "arc": {
        const [c, a, b] = [P("center"), P("start"), P("end")];
        if (!c || !a || !b) return null;
        const start = Math.atan2(a[1] - c[1], a[0] - c[0]);
        const end = Math.atan2(b[1] - c[1], b[0] - c[0]);
        return { kind: "arc", c, r: dist(a, c), start, sweep: ccwSweep(start, end) };
      }
      case "ellipse": {
        const c = P("center");
        if (!c) return null;
        return {
          kind: "ellipse",
          c,
          a: s("major_radius", 1),
          b: s("minor_radius", 1),
          rot: s("rotation", 0),
        };
      }
      case "elliptical_arc": {
        const [c, p0, p1] = [P("center"), P("start"), P("end")];
        if (!c || !p0 || !p1) return null;
        const a = s("major_radius", 1);
        const b = s("minor_radius", 1);
        const rot = s("rotation", 0);
        const start = ellipseParam(c, a, b, rot, p0);
        const end = ellipseParam(c, a, b, rot, p1);
        return { kind: "ellarc", c, a, b, rot, start, sweep: ccwSweep(start, end) };
      }
      case "conic": {
        const [p0, p1, p2] = [P("start"), P("apex"), P("end")];
        if (!p0 || !p1 || !p2) return null;
        return { kind: "conic", p0, p1, p2, rho: asNumber(e.rho, 0.5) };
      }
      case "spline": {
        const ids = Array.isArray(e.control_points) ? e.control_points : [];
        const pts = ids.map((id) => this.point(id));
        if (pts.length < 2 || pts.some((p) => !p)) return null;
        const weights = Array.isArray(e.weights) ? e.weights.map((w) => asNumber(w, 1)) : null;
        return {
          kind: "spline",
          pts: pts as Vec2[],
          degree: asNumber(e.degree, 3),
          closed: e.closed === true,
          weights,
        };
      }
      default:
        return null;
    }
  }

  /**
   * The nearest entity within `tol`: points before curves, reference geometry only when
   * nothing else is near.
   */
  pick(p: Vec2, tol: number, exclude: ReadonlySet<string> = new Set()): Pick | null {
    return this.pickAmong(p, tol, exclude, false) ?? this.pickAmong(p, tol, exclude, true);
  }

  private pickAmong(p: Vec2, tol: number, exclude: ReadonlySet<string>, refs: boolean): Pick | null {
    const allowed = (id: string) => !exclude.has(id) && (refs || !this.isReference(id));
    let best: Pick | null = null;
    for (const [id, q] of this.points) {
      if (!allowed(id)) continue;
      const d = dist(p, q);
      if (d <= tol && (!best || d < best.d)) best = { id, kind: "point", d };
    }
    if (best) return best;
    for (const c of this.curves) {
      if (!allowed(c.id)) continue;
      const d = curveDistance(c.geom, c.pts, p);
      if (d <= tol && (!best || d < best.d)) best = { id: c.id, kind: "curve", d };
    }
    return best;
  }
}
