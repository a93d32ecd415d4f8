// What a creation tool proposes: new entities with fresh ids, and the constraints the clicks imply.

import type { SketchConstraint, SketchEntity } from "./sketchRecord";
import type { Vec2 } from "./geometry";
import type { SnapResult } from "./snap";

export type ToolPlan = { entities: SketchEntity[]; constraints: SketchConstraint[] };

const PREFIX: Record<string, string> = {
  point: "p",
  line: "l",
  circle: "c",
  arc: "a",
  ellipse: "e",
  elliptical_arc: "e",
  spline: "s",
  conic: "k",
};

/** Ids of new entities: a prefix per type counting up from 1, skipping ids already taken. */
export class IdAllocator {
  private readonly taken: Set<string>;
  private readonly next = new Map<string, number>();

  constructor(ids: Iterable<string>) {
    this.taken = new Set(ids);
  }

  id(type: string): string {
    const prefix = PREFIX[type] ?? "g";
    let n = this.next.get(prefix) ?? 1;
    while (this.taken.has(prefix + n)) n++;
    this.next.set(prefix, n + 1);
    const id = prefix + n;
    this.taken.add(id);
    return id;
  }
}

/** Radii never reach zero: the backend's records require them positive. */
const MIN_RADIUS = 1e-6;

export class PlanBuilder {
  readonly entities: SketchEntity[] = [];
  readonly constraints: SketchConstraint[] = [];

  constructor(
    private readonly alloc: IdAllocator,
    private readonly construction: boolean,
  ) {}

  private entity(type: string, fields: Record<string, unknown>, construction = false): string {
    const id = this.alloc.id(type);
    const e: SketchEntity = { id, type, ...fields };
    if (construction) e.construction = true;
    this.entities.push(e);
    return id;
  }

  /** A new point; a snap to an existing point, a midpoint or a curve adds its constraint. */
  point(p: Vec2, snap?: SnapResult): string {
    const id = this.entity("point", { x: p[0], y: p[1] });
    if (snap?.pointId) this.constraint({ type: "coincident", a: snap.pointId, b: id });
    else if (snap?.kind === "midpoint" && snap.curveId)
      this.constraint({ type: "midpoint", point: id, line: snap.curveId });
    else if (snap?.kind === "on_curve" && snap.curveId)
      this.constraint({ type: "point_on_curve", point: id, curve: snap.curveId });
    return id;
  }

  line(start: string, end: string, construction = this.construction): string {
    return this.entity("line", { start, end }, construction);
  }

  circle(center: string, radius: number, construction = this.construction): string {
    return this.entity("circle", { center, radius: Math.max(radius, MIN_RADIUS) }, construction);
  }

  arc(center: string, start: string, end: string): string {
    return this.entity("arc", { center, start, end }, this.construction);
  }

  spline(points: string[]): string {
    return this.entity(
      "spline",
      { control_points: points, degree: Math.min(3, points.length - 1), closed: false, weights: null },
      this.construction,
    );
  }

  ellipse(
    center: string,
    major: number,
    minor: number,
    rotation: number,
    construction = this.construction,
  ): string {
    return this.entity(
      "ellipse",
      {
        center,
        major_radius: Math.max(major, MIN_RADIUS),
        minor_radius: Math.max(minor, MIN_RADIUS),
        rotation,
      },
      construction,
    );
  }

  ellipticalArc(
    center: string,
    start: string,
    end: string,
    major: number,
    minor: number,
    rotation: number,
  ): string {
    return this.entity(
      "elliptical_arc",
      {
        center,
        start,
        end,
        major_radius: Math.max(major, MIN_RADIUS),
        minor_radius: Math.max(minor, MIN_RADIUS),
        rotation,
      },
      this.construction,
    );
  }

  conic(start: string, apex: string, end: string, rho: number): string {
    return this.entity("conic", { start, apex, end, rho }, this.construction);
  }

  constraint(c: Omit<SketchConstraint, "id"> & { id?: string }): void {
    this.constraints.push({ id: "", ...c } as SketchConstraint);
  }

  /** A click that snapped to an existing point puts that point on the new curve. */
  onCurve(snap: SnapResult, curve: string): void {
    if (snap.pointId) this.constraint({ type: "point_on_curve", point: snap.pointId, curve });
  }

  plan(): ToolPlan {
    return { entities: this.entities, constraints: this.constraints };
  }
}
