// The 3D sketch editor's logic: a 3D sketch is a feature whose inputs hold points, curves through
// them and constraints; every change here is a new inputs record for the feature dialog.

import { dot as dot3, sub as sub3, type Vec3 } from "../base/vec3";

import type { Constraint3d, Curve3d, Point3d, Sketch3dInputs } from "./sketch3dInputs";
import { plural } from "../base/words";

export type { Vec3 };
export {
  previewSolve,
  sketch3dInputs,
  type Constraint3d,
  type Curve3d,
  type Point3d,
  type Sketch3dInputs,
  type Sketch3dSolve,
} from "./sketch3dInputs";

export type Sketch3dTool = "point" | "line" | "arc" | "spline";
export type WorkingPlane = "view" | "XY" | "XZ" | "YZ";

export const SKETCH3D_TEXTS = {
  draw: "Draw in the viewport",
  toolGroup: "3D sketch tool",
  plane: "Plane",
  planeGroup: "Working plane",
  toolHints: {
    point: "Click to place points.",
    line: "Click to draw lines (each continues from the last point); Escape ends the line.",
    arc: "Click start, a point on the arc and the end.",
    spline: "Click the spline's points; Enter or Escape makes the spline.",
  } as Record<Sketch3dTool, string>,
  placement:
    " Model points fix the point onto them, faces keep it on the face, empty space puts it on the working plane.",
  noTool: "Drag a point to move it (the constraints follow), an arrow of the selected point along that axis.",
  points: "Points",
  placeOnModel: "Place a point on a model point",
  addPoint: "Add point",
  useSolved: "Use solved positions",
  deleteSelected: "Delete selected",
  empty: "No points yet: pick model points or add one.",
  fromSelected: "From the selected points",
  fullyConstrained: "Fully constrained",
} as const;

/** The hint under the tool choice. */
export function toolHint(tool: Sketch3dTool | null): string {
  return tool ? SKETCH3D_TEXTS.toolHints[tool] + SKETCH3D_TEXTS.placement : SKETCH3D_TEXTS.noTool;
}

/** The DOF line: the count and the free points, or "Fully constrained" at 0. */
export function dofText(dof: number, free: readonly string[]): string {
  if (dof === 0) return SKETCH3D_TEXTS.fullyConstrained;
  return plural(dof, "degree") + " of freedom; under-constrained: " + free.join(", ");
}

const ID_PREFIX = { point: "p", line: "l", arc: "a", spline: "s", constraint: "k" } as const;

/** A prefix and the smallest number no point, curve or constraint uses with it. */
export function nextId(
  inputs: Sketch3dInputs,
  kind: keyof typeof ID_PREFIX,
  reserved: ReadonlySet<string> = new Set(),
): string {
  const prefix = ID_PREFIX[kind];
  const used = new Set<string>([
    ...inputs.points.map((p) => p.id),
    ...inputs.curves.map((c) => c.id),
    ...inputs.constraints.map((c) => c.id),
    ...reserved,
  ]);
  let n = 1;
  while (used.has(prefix + n)) n++;
  return prefix + n;
}

const round6 = (v: number) => Math.round(v * 1e6) / 1e6 + 0;

/** How a new point is held: onto a picked model point, onto a picked face, or not at all. */
export type Hold = { kind: "vertex"; to: Vec3 } | { kind: "face"; face: unknown; position: Vec3 } | null;

/** Adds a point (coordinates rounded to 1e-6) with the constraint that holds it; answers its id. */
export function addPoint(
  inputs: Sketch3dInputs,
  at: Vec3,
  hold: Hold = null,
): { inputs: Sketch3dInputs; id: string } {
  const id = nextId(inputs, "point");
  const point: Point3d = { id, x: round6(at[0]), y: round6(at[1]), z: round6(at[2]) };
  let next: Sketch3dInputs = { ...inputs, points: [...inputs.points, point] };
  if (hold) {
    const k = nextId(next, "constraint");
    const constraint: Constraint3d =
      hold.kind === "vertex"
        ? { type: "fix", id: k, point: id, to: hold.to }
        : {
            type: "on_surface",
            id: k,
            point: id,
            surface: { kind: "face", face: hold.face, position: hold.position },
          };
    next = { ...next, constraints: [...next.constraints, constraint] };
  }
  return { inputs: next, id };
}

/** "Add point": 10 mm along x from the last point, or at the origin. */
export function addPointButton(inputs: Sketch3dInputs): Sketch3dInputs {
  const last = inputs.points[inputs.points.length - 1];
  return addPoint(inputs, last ? [last.x + 10, last.y, last.z] : [0, 0, 0]).inputs;
}

function withCurve(inputs: Sketch3dInputs, curve: Curve3d): Sketch3dInputs {
  return { ...inputs, curves: [...inputs.curves, curve] };
}

export function addLine(inputs: Sketch3dInputs, start: string, end: string): Sketch3dInputs {
  return withCurve(inputs, { type: "line", id: nextId(inputs, "line"), start, end });
}

export function addArc(inputs: Sketch3dInputs, start: string, via: string, end: string): Sketch3dInputs {
  return withCurve(inputs, { type: "arc", id: nextId(inputs, "arc"), start, via, end });
}

export function addSpline(inputs: Sketch3dInputs, points: readonly string[]): Sketch3dInputs {
  return withCurve(inputs, {
    type: "spline",
    id: nextId(inputs, "spline"),
    points: [...points],
    closed: false,
  });
}

function withConstraints(
  inputs: Sketch3dInputs,
  make: (id: string) => Constraint3d,
  count = 1,
): Sketch3dInputs {
  let next = inputs;
  for (let i = 0; i < count; i++)
    next = { ...next, constraints: [...next.constraints, make(nextId(next, "constraint"))] };
  return next;
}

export type FromSelection = "line" | "arc" | "spline" | "coincident" | "distance" | "fix";

/** Whether a "From the selected points" button applies to this many selected points. */
export function fromSelectionEnabled(action: FromSelection, selected: number): boolean {
  switch (action) {
    case "arc":
      return selected === 3;
    case "spline":
      return selected >= 2;
    case "fix":
      return selected >= 1;
    default:
      return selected === 2;
  }
}

const pointOf = (inputs: Sketch3dInputs, id: string) => inputs.points.find((p) => p.id === id);

/** A button of "From the selected points", on the points in selection order. */
export function fromSelection(
  inputs: Sketch3dInputs,
  action: FromSelection,
  selected: readonly string[],
): Sketch3dInputs {
  if (!fromSelectionEnabled(action, selected.length)) return inputs;
  const [a, b, c] = selected;
  switch (action) {
    case "line":
      return addLine(inputs, a, b);
    case "arc":
      return addArc(inputs, a, b, c);
    case "spline":
      return addSpline(inputs, selected);
    case "coincident":
      return withConstraints(inputs, (id) => ({ type: "coincident", id, a, b }));
    case "distance": {
      const p = pointOf(inputs, a);
      const q = pointOf(inputs, b);
      if (!p || !q) return inputs;
      const d = round6(Math.hypot(q.x - p.x, q.y - p.y, q.z - p.z));
      return withConstraints(inputs, (id) => ({ type: "distance", id, a, b, value: d + " mm" }));
    }
    case "fix": {
      let next = inputs;
      for (const point of selected) next = withConstraints(next, (id) => ({ type: "fix", id, point }));
      return next;
    }
  }
}

const CONSTRAINT_REFS = ["a", "b", "line", "point"] as const;

/**
 * Removes the points, every curve using one of them, and every constraint whose a, b, line or
 * point names a removed point or curve.
 */
export function deletePoints(inputs: Sketch3dInputs, ids: readonly string[]): Sketch3dInputs {
  const gone = new Set(ids);
  const uses = (c: Curve3d) =>
    c.type === "spline" ? c.points : c.type === "arc" ? [c.start, c.via, c.end] : [c.start, c.end];
  const curves = inputs.curves.filter((c) => {
    if (!uses(c).some((p) => gone.has(p))) return true;
    gone.add(c.id);
    return false;
  });
  return {
    ...inputs,
    points: inputs.points.filter((p) => !gone.has(p.id)),
    curves,
    constraints: inputs.constraints.filter(
      (k) => !CONSTRAINT_REFS.some((f) => typeof k[f] === "string" && gone.has(k[f] as string)),
    ),
  };
}

/** Writes solved positions back into the points (those the solve reports). */
export function withSolvedPositions(
  inputs: Sketch3dInputs,
  solved: Readonly<Record<string, Vec3>>,
): Sketch3dInputs {
  return {
    ...inputs,
    points: inputs.points.map((p) => {
      const s = solved[p.id];
      return s ? { ...p, x: round6(s[0]), y: round6(s[1]), z: round6(s[2]) } : p;
    }),
  };
}

// ---- drawing ------------------------------------------------------------------------------------

export type DrawState = { tool: Sketch3dTool; chain: string[] };

/** Where a click lands: an existing handle, or a new point with what holds it. */
export type Placement = { existing: string } | { at: Vec3; hold: Hold };

/** One click of a drawing tool. */
export function drawClick(
  inputs: Sketch3dInputs,
  state: DrawState,
  placement: Placement,
): { inputs: Sketch3dInputs; chain: string[] } {
  let next = inputs;
  let id: string;
  if ("existing" in placement) id = placement.existing;
  else ({ inputs: next, id } = addPoint(inputs, placement.at, placement.hold));
  const chain = state.chain;
  switch (state.tool) {
    case "point":
      return { inputs: next, chain: [] };
    case "line": {
      const last = chain[chain.length - 1];
      if (last !== undefined && last !== id) next = addLine(next, last, id);
      return { inputs: next, chain: [id] };
    }
    case "arc": {
      if (chain[chain.length - 1] === id) return { inputs: next, chain };
      const grown = [...chain, id];
      if (grown.length < 3) return { inputs: next, chain: grown };
      const [s, v, e] = grown;
      if (new Set(grown).size === 3) next = addArc(next, s, v, e);
      return { inputs: next, chain: [e] };
    }
    case "spline":
      return { inputs: next, chain: [...chain, id] };
  }
}

/**
 * Enter or Escape while drawing: a chain is finished (a spline from two or more points) and
 * cleared; Escape without a chain turns the tool off.
 */
export function finishDrawing(
  inputs: Sketch3dInputs,
  state: DrawState,
  key: "Enter" | "Escape",
): { inputs: Sketch3dInputs; chain: string[]; toolOff: boolean } {
  if (state.chain.length === 0) return { inputs, chain: [], toolOff: key === "Escape" };
  const next = state.tool === "spline" && state.chain.length >= 2 ? addSpline(inputs, state.chain) : inputs;
  return { inputs: next, chain: [], toolOff: false };
}

/** A release without movement on a handle: modifiers toggle it; else it becomes the selection, or clears it when it was the only one. */
export function clickSelect(selected: readonly string[], id: string, additive: boolean): string[] {
  if (additive) return selected.includes(id) ? selected.filter((s) => s !== id) : [...selected, id];
  return selected.length === 1 && selected[0] === id ? [] : [id];
}

/** The handle label: the id, with the selection order when several are selected. */
export function handleLabel(id: string, selected: readonly string[]): string {
  const at = selected.indexOf(id);
  return at >= 0 && selected.length > 1 ? id + " (" + (at + 1) + ")" : id;
}

/** The working plane's normal; "view" takes the world axis most aligned with the camera's direction. */
export function planeNormal(plane: WorkingPlane, cameraDir: Vec3): Vec3 {
  if (plane === "XY") return [0, 0, 1];
  if (plane === "YZ") return [1, 0, 0];
  if (plane === "XZ") return [0, 1, 0];
  const a = cameraDir.map(Math.abs);
  if (a[0] >= a[1] && a[0] >= a[2]) return [1, 0, 0];
  return a[1] >= a[2] ? [0, 1, 0] : [0, 0, 1];
}

/** Where a pixel's ray meets the working plane through the anchor, in whole millimetres; null behind the camera. */
export function placeOnPlane(
  ray: { origin: Vec3; direction: Vec3 },
  anchor: Vec3,
  normal: Vec3,
): Vec3 | null {
  const dn = ray.direction[0] * normal[0] + ray.direction[1] * normal[1] + ray.direction[2] * normal[2];
  if (Math.abs(dn) < 1e-12) return null;
  const w = [anchor[0] - ray.origin[0], anchor[1] - ray.origin[1], anchor[2] - ray.origin[2]];
  const t = (w[0] * normal[0] + w[1] * normal[1] + w[2] * normal[2]) / dn;
  if (!(t > 0)) return null;
  return [0, 1, 2].map((i) => Math.round(ray.origin[i] + t * ray.direction[i]) + 0) as Vec3;
}

// ---- dragging -----------------------------------------------------------------------------------

type Ray = { origin: Vec3; direction: Vec3 };

const along = (p: Vec3, d: Vec3, t: number): Vec3 => [p[0] + d[0] * t, p[1] + d[1] * t, p[2] + d[2] * t];

/** A free drag: where the ray meets the plane through the point facing the camera at the press. */
export function freeDragTarget(ray: Ray, point: Vec3, cameraDir: Vec3): Vec3 | null {
  const dn = dot3(ray.direction, cameraDir);
  if (Math.abs(dn) < 1e-12) return null;
  const t = dot3(sub3(point, ray.origin), cameraDir) / dn;
  return t > 0 ? along(ray.origin, ray.direction, t) : null;
}

/** The parameter along the line (p, axis) of its point nearest to a ray; null when they run parallel. */
function axisParam(ray: Ray, p: Vec3, axis: Vec3): number | null {
  const w = sub3(p, ray.origin);
  const a = dot3(axis, axis);
  const b = dot3(axis, ray.direction);
  const c = dot3(ray.direction, ray.direction);
  const d = dot3(axis, w);
  const e = dot3(ray.direction, w);
  const den = a * c - b * b;
  if (Math.abs(den) < 1e-12 * a * c) return null;
  return (b * e - c * d) / den;
}

/** An axis drag: the point moves along the axis by as much as the pointer did, keeping the grab offset. */
export function axisDragTarget(ray: Ray, pressRay: Ray, start: Vec3, axis: Vec3): Vec3 | null {
  const t0 = axisParam(pressRay, start, axis);
  const t1 = axisParam(ray, start, axis);
  return t0 === null || t1 === null ? null : along(start, axis, t1 - t0);
}

export const AXIS_ARROW_PX = 56;

/**
 * The axis arrows of the selected point: the screen directions of the world axes from it, those
 * shorter than 0.15 of the longest dropped, each to a tip 56 px away.
 */
export function axisArrows(
  project: (w: Vec3) => [number, number] | null,
  at: Vec3,
  reach: number,
): { axis: "x" | "y" | "z"; tip: [number, number] }[] {
  const origin = project(at);
  if (!origin) return [];
  const axes = (["x", "y", "z"] as const).map((axis, i) => {
    const end = project(along(at, [i === 0 ? 1 : 0, i === 1 ? 1 : 0, i === 2 ? 1 : 0], reach));
    const d: [number, number] = end ? [end[0] - origin[0], end[1] - origin[1]] : [0, 0];
    return { axis, d, l: Math.hypot(d[0], d[1]) };
  });
  const longest = Math.max(...axes.map((a) => a.l));
  if (!(longest > 0)) return [];
  return axes
    .filter((a) => a.l >= 0.15 * longest)
    .map((a) => ({
      axis: a.axis,
      tip: [origin[0] + (a.d[0] / a.l) * AXIS_ARROW_PX, origin[1] + (a.d[1] / a.l) * AXIS_ARROW_PX] as [
        number,
        number,
      ],
    }));
}

/**
 * The inputs after a drag: every solved position when the preview solved the dragged point,
 * else only the dragged point at the drag position.
 */
export function releaseDrag(
  inputs: Sketch3dInputs,
  drag: { point: string; to: Vec3 },
  solved: Readonly<Record<string, Vec3>> | null,
): Sketch3dInputs {
  const clean: Sketch3dInputs = { ...inputs };
  delete clean.drag;
  if (solved && solved[drag.point]) return withSolvedPositions(clean, solved);
  return withSolvedPositions(clean, { [drag.point]: drag.to });
}

/** Previews one value at a time; a newer value replaces one still waiting; failures are ignored. */
export class LatestQueue<T> {
  private running: Promise<void> | null = null;
  private waiting: { value: T } | null = null;

  constructor(private readonly run: (value: T) => Promise<unknown>) {}

  push(value: T): void {
    if (this.running) {
      this.waiting = { value };
      return;
    }
    this.start(value);
  }

  private start(value: T): void {
    this.running = this.run(value).then(
      () => this.next(),
      () => this.next(),
    );
  }

  private next(): void {
    this.running = null;
    const w = this.waiting;
    this.waiting = null;
    if (w) this.start(w.value);
  }

  /** Resolves once nothing is running or waiting. */
  async idle(): Promise<void> {
    while (this.running) await this.running;
  }
}

/** The inputs a drag previews: the stored ones with the drag target; never stored. */
export function withDrag(inputs: Sketch3dInputs, drag: { point: string; to: Vec3 } | null): Sketch3dInputs {
  const next: Sketch3dInputs = { ...inputs };
  delete next.drag;
  return drag ? { ...next, drag: { point: drag.point, to: [...drag.to] } } : next;
}

/** Where a point is drawn: its drag target, else its solved position, else its stored coordinates. */
export function shownPosition(
  point: Point3d,
  drag: { point: string; to: Vec3 } | null,
  solved: Readonly<Record<string, Vec3>>,
): Vec3 {
  if (drag && drag.point === point.id) return drag.to;
  return solved[point.id] ?? [point.x, point.y, point.z];
}

/** The working plane passes through the chain's last point, else the last selected, else the origin. */
export function drawAnchor(
  inputs: Sketch3dInputs,
  chain: readonly string[],
  selected: readonly string[],
  solved: Readonly<Record<string, Vec3>>,
): Vec3 {
  const id = chain[chain.length - 1] ?? selected[selected.length - 1];
  const point = id === undefined ? undefined : pointOf(inputs, id);
  return point ? shownPosition(point, null, solved) : [0, 0, 0];
}

/** What a viewport click lands on while drawing: a model vertex, a face point, or empty space. */
export type DrawHit =
  | { kind: "vertex"; at: Vec3 }
  | { kind: "face"; face: unknown; at: Vec3 }
  | { kind: "space"; onPlane: Vec3 | null };

/**
 * A model vertex fixes the new point onto it, a face keeps it on the face at the picked point,
 * empty space puts it on the working plane; a plane behind the camera places nothing.
 */
export function placementOf(hit: DrawHit): Placement | null {
  const r = (v: Vec3): Vec3 => [round6(v[0]), round6(v[1]), round6(v[2])];
  switch (hit.kind) {
    case "vertex":
      return { at: hit.at, hold: { kind: "vertex", to: r(hit.at) } };
    case "face":
      return { at: hit.at, hold: { kind: "face", face: hit.face, position: r(hit.at) } };
    case "space":
      return hit.onPlane ? { at: hit.onPlane, hold: null } : null;
  }
}
