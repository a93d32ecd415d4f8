// The reference sketch solver: damped Gauss-Newton over residual rows built from
// a sketch's constraints and driving dimensions, then a rank analysis that gives
// the degrees of freedom, each entity's state and the conflicting and redundant
// items. The mock backend solves with it; the real backend has its own solver.
//
// Rows only couple the variables they read, so the Jacobian is block diagonal
// over groups of variables linked by constraints. Every step below is carried out
// block by block, which gives the same numbers as the dense formulation while
// keeping a sketch of many small independent parts fast.

import {
  definingPoints,
  isReserved,
  operandIds,
  withReferences,
  type SketchConstraint,
  type SketchDimension,
  type SketchEntity,
  type SketchRecord,
  type SolveState,
} from "../sketch/sketchRecord";

export type SolveStatus = Exclude<SolveState, "unsolved" | "failed">;
export type SolveKind = "conflicting" | "well_constrained" | "under_constrained";

export interface SolveOverrides {
  points?: Record<string, [number, number]>;
  radius?: Record<string, number>;
}

export interface EntityDof {
  dof: number;
  free: boolean;
  state: SolveStatus;
}

export interface SolveResult {
  points: Record<string, [number, number]>;
  scalars: Record<string, { radius: number }>;
  driven: Record<string, number>;
  dof: number;
  entities: Record<string, EntityDof>;
  conflicting: string[];
  redundant: string[];
  status: SolveStatus;
  kind: SolveKind;
  converged: boolean;
}

const NORM_FLOOR = 1e-15;
const DIFF_STEP = 1e-7;
const MAX_ITERATIONS = 60;
const DONE_BELOW = 1e-9;
const CONVERGED_BELOW = 1e-7;
const DAMPING = 1e-10;
const PIVOT_FLOOR = 1e-300;
const LINE_SEARCH_TRIES = 12;
const RANK_TOLERANCE = 1e-8;
const CONFLICT_ABOVE = 1e-6;
const ARC_ROW = "~arc:";

type Values = Float64Array;
type Residual = (v: Values) => number;

interface Row {
  id: string;
  /** Store slots the residual reads. */
  slots: number[];
  f: Residual;
}

interface Pt {
  x: number;
  y: number;
}

const norm = (x: number, y: number) => Math.max(Math.hypot(x, y), NORM_FLOOR);

/** Wraps an angle into (-pi, pi]. */
function wrap(a: number): number {
  let w = a % (2 * Math.PI);
  if (w <= -Math.PI) w += 2 * Math.PI;
  else if (w > Math.PI) w -= 2 * Math.PI;
  return w;
}

/** The store of every coordinate and radius, and which of them are solved for. */
class Store {
  readonly values: number[] = [];
  readonly constant: boolean[] = [];
  readonly points = new Map<string, Pt>();
  readonly radii = new Map<string, number>();
  readonly entities = new Map<string, SketchEntity>();

  constructor(entities: readonly SketchEntity[]) {
    for (const e of entities) {
      if (!this.entities.has(e.id)) this.entities.set(e.id, e);
      if (e.type === "point" && !this.points.has(e.id)) {
        this.points.set(e.id, { x: this.add(num(e.x)), y: this.add(num(e.y)) });
      } else if (e.type === "circle" && !this.radii.has(e.id)) {
        this.radii.set(e.id, this.add(num(e.radius)));
      }
    }
  }

  private add(value: number): number {
    this.values.push(value);
    this.constant.push(false);
    return this.values.length - 1;
  }

  /** The slots an entity owns: its own coordinates, its points' and its radius. */
  slotsOf(id: string): number[] {
    const e = this.entities.get(id);
    if (e === undefined) return [];
    const slots: number[] = [];
    const p = this.points.get(id);
    if (p) slots.push(p.x, p.y);
    for (const pid of definingPoints(e)) {
      const q = this.points.get(pid);
      if (q) slots.push(q.x, q.y);
    }
    const r = this.radii.get(id);
    if (r !== undefined) slots.push(r);
    return slots;
  }

  point(id: unknown): Pt | undefined {
    return typeof id === "string" ? this.points.get(id) : undefined;
  }

  entity(id: unknown): SketchEntity | undefined {
    return typeof id === "string" ? this.entities.get(id) : undefined;
  }

  /** A line's end points. */
  line(id: unknown): [Pt, Pt] | undefined {
    const e = this.entity(id);
    if (e?.type !== "line") return undefined;
    const s = this.point(e.start);
    const t = this.point(e.end);
    return s && t ? [s, t] : undefined;
  }

  centre(id: unknown): Pt | undefined {
    const e = this.entity(id);
    return e && "center" in e ? this.point(e.center) : undefined;
  }

  /**
   * A circle's or an arc's radius as slots and a reader; anything else has none.
   * An arc's radius is the distance from its centre to its start.
   */
  radius(id: unknown): { slots: number[]; read: (v: Values) => number } | undefined {
    const e = this.entity(id);
    if (e?.type === "circle") {
      const r = this.radii.get(e.id);
      return r === undefined ? undefined : { slots: [r], read: (v) => v[r] };
    }
    if (e?.type === "arc") {
      const c = this.point(e.center);
      const s = this.point(e.start);
      if (!c || !s) return undefined;
      return { slots: [c.x, c.y, s.x, s.y], read: (v) => Math.hypot(v[s.x] - v[c.x], v[s.y] - v[c.y]) };
    }
    return undefined;
  }
}

function num(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

const isCurve = (e: SketchEntity | undefined) => e?.type === "circle" || e?.type === "arc";

/** Residual rows of one constraint. */
function constraintRows(c: SketchConstraint, s: Store, start: Values): Row[] {
  const rows: Row[] = [];
  const row = (slots: number[], f: Residual) => rows.push({ id: c.id, slots, f });
  const pointPair = (a: Pt, b: Pt) => [a.x, a.y, b.x, b.y];

  switch (c.type) {
    case "coincident": {
      const a = s.point(c.a);
      const b = s.point(c.b);
      if (!a || !b) break;
      row([a.x, b.x], (v) => v[a.x] - v[b.x]);
      row([a.y, b.y], (v) => v[a.y] - v[b.y]);
      break;
    }
    case "horizontal":
    case "vertical": {
      const axis = c.type === "horizontal" ? "y" : "x";
      const b = s.point(c.b);
      const a = s.point(c.a);
      if (a && b) {
        row([a[axis], b[axis]], (v) => v[b[axis]] - v[a[axis]]);
        break;
      }
      const l = s.line(c.a);
      if (l) row([l[0][axis], l[1][axis]], (v) => v[l[1][axis]] - v[l[0][axis]]);
      break;
    }
    case "parallel":
    case "perpendicular": {
      const la = s.line(c.a);
      const lb = s.line(c.b);
      if (!la || !lb) break;
      const cross = c.type === "parallel";
      row([...pointPair(...la), ...pointPair(...lb)], (v) => {
        const ax = v[la[1].x] - v[la[0].x];
        const ay = v[la[1].y] - v[la[0].y];
        const bx = v[lb[1].x] - v[lb[0].x];
        const by = v[lb[1].y] - v[lb[0].y];
        const k = cross ? ax * by - ay * bx : ax * bx + ay * by;
        return k / (norm(ax, ay) * norm(bx, by));
      });
      break;
    }
    case "collinear": {
      const la = s.line(c.a);
      const lb = s.line(c.b);
      if (!la || !lb) break;
      for (const q of lb) {
        row([...pointPair(...la), q.x, q.y], (v) => {
          const dx = v[la[1].x] - v[la[0].x];
          const dy = v[la[1].y] - v[la[0].y];
          return (dx * (v[q.y] - v[la[0].y]) - dy * (v[q.x] - v[la[0].x])) / norm(dx, dy);
        });
      }
      break;
    }
    case "equal": {
      const la = s.line(c.a);
      const lb = s.line(c.b);
      if (la && lb) {
        row([...pointPair(...la), ...pointPair(...lb)], (v) => {
          const a = Math.hypot(v[la[1].x] - v[la[0].x], v[la[1].y] - v[la[0].y]);
          const b = Math.hypot(v[lb[1].x] - v[lb[0].x], v[lb[1].y] - v[lb[0].y]);
          return a - b;
        });
        break;
      }
      const ra = s.radius(c.a);
      const rb = s.radius(c.b);
      row([...(ra?.slots ?? []), ...(rb?.slots ?? [])], (v) => (ra ? ra.read(v) : 0) - (rb ? rb.read(v) : 0));
      break;
    }
    case "concentric": {
      const a = s.centre(c.a);
      const b = s.centre(c.b);
      if (!a || !b) break;
      row([a.x, b.x], (v) => v[a.x] - v[b.x]);
      row([a.y, b.y], (v) => v[a.y] - v[b.y]);
      break;
    }
    case "midpoint": {
      const p = s.point(c.point);
      const l = s.line(c.line);
      if (!p || !l) break;
      row([p.x, l[0].x, l[1].x], (v) => v[p.x] - (v[l[0].x] + v[l[1].x]) / 2);
      row([p.y, l[0].y, l[1].y], (v) => v[p.y] - (v[l[0].y] + v[l[1].y]) / 2);
      break;
    }
    case "symmetric": {
      const a = s.point(c.a);
      const b = s.point(c.b);
      const l = s.line(c.axis);
      if (!a || !b || !l) break;
      const slots = [...pointPair(a, b), ...pointPair(...l)];
      row(slots, (v) => {
        const dx = v[l[1].x] - v[l[0].x];
        const dy = v[l[1].y] - v[l[0].y];
        const mx = (v[a.x] + v[b.x]) / 2 - v[l[0].x];
        const my = (v[a.y] + v[b.y]) / 2 - v[l[0].y];
        return (dx * my - dy * mx) / norm(dx, dy);
      });
      row(slots, (v) => {
        const dx = v[l[1].x] - v[l[0].x];
        const dy = v[l[1].y] - v[l[0].y];
        return ((v[b.x] - v[a.x]) * dx + (v[b.y] - v[a.y]) * dy) / norm(dx, dy);
      });
      break;
    }
    case "point_on_curve": {
      const p = s.point(c.point);
      if (!p) break;
      const l = s.line(c.curve);
      if (l) {
        row([p.x, p.y, ...pointPair(...l)], (v) => {
          const dx = v[l[1].x] - v[l[0].x];
          const dy = v[l[1].y] - v[l[0].y];
          return (dx * (v[p.y] - v[l[0].y]) - dy * (v[p.x] - v[l[0].x])) / norm(dx, dy);
        });
        break;
      }
      const centre = s.centre(c.curve);
      const r = s.radius(c.curve);
      if (!centre || !r || !isCurve(s.entity(c.curve))) break;
      row([p.x, p.y, centre.x, centre.y, ...r.slots], (v) => {
        return Math.hypot(v[p.x] - v[centre.x], v[p.y] - v[centre.y]) - r.read(v);
      });
      break;
    }
    case "tangent":
      tangentRows(c, s, start, row);
      break;
    default:
      // fix acts through constants; curvature, smooth and equal_curvature are not solved here.
      break;
  }
  return rows;
}

function tangentRows(
  c: SketchConstraint,
  s: Store,
  start: Values,
  row: (slots: number[], f: Residual) => void,
) {
  const ea = s.entity(c.a);
  const eb = s.entity(c.b);
  const lineFirst = ea?.type === "line" && isCurve(eb);
  const lineSecond = eb?.type === "line" && isCurve(ea);
  if (lineFirst || lineSecond) {
    const lineEntity = (lineFirst ? ea : eb) as SketchEntity;
    const curve = (lineFirst ? eb : ea) as SketchEntity;
    const l = s.line(lineEntity.id);
    const centre = s.centre(curve.id);
    const r = s.radius(curve.id);
    if (!l || !centre || !r) return;
    const lineSlots = [l[0].x, l[0].y, l[1].x, l[1].y];
    const shared =
      curve.type === "arc"
        ? [curve.start, curve.end].find((q) => q === lineEntity.start || q === lineEntity.end)
        : undefined;
    const q = s.point(shared);
    if (q) {
      row([...lineSlots, q.x, q.y, centre.x, centre.y], (v) => {
        const dx = v[l[1].x] - v[l[0].x];
        const dy = v[l[1].y] - v[l[0].y];
        const qx = v[q.x] - v[centre.x];
        const qy = v[q.y] - v[centre.y];
        return (dx * qx + dy * qy) / (norm(dx, dy) * norm(qx, qy));
      });
      return;
    }
    const side = (v: Values) => {
      const dx = v[l[1].x] - v[l[0].x];
      const dy = v[l[1].y] - v[l[0].y];
      return { cross: dx * (v[centre.y] - v[l[0].y]) - dy * (v[centre.x] - v[l[0].x]), n: norm(dx, dy) };
    };
    const sign = side(start).cross < 0 ? -1 : 1;
    row([...lineSlots, centre.x, centre.y, ...r.slots], (v) => {
      const { cross, n } = side(v);
      return (sign * cross) / n - r.read(v);
    });
    return;
  }
  if (isCurve(ea) && isCurve(eb)) {
    const ca = s.centre(c.a);
    const cb = s.centre(c.b);
    const ra = s.radius(c.a);
    const rb = s.radius(c.b);
    if (!ca || !cb || !ra || !rb) return;
    const dist = (v: Values) => Math.hypot(v[ca.x] - v[cb.x], v[ca.y] - v[cb.y]);
    const d0 = dist(start);
    const external =
      Math.abs(d0 - (ra.read(start) + rb.read(start))) <=
      Math.abs(d0 - Math.abs(ra.read(start) - rb.read(start)));
    row([ca.x, ca.y, cb.x, cb.y, ...ra.slots, ...rb.slots], (v) =>
      external ? dist(v) - (ra.read(v) + rb.read(v)) : dist(v) - Math.abs(ra.read(v) - rb.read(v)),
    );
  }
}

/** A measurement of a dimension: the slots it reads and its signed value (before subtracting the target). */
interface Measure {
  slots: number[];
  value: Residual;
}

function pointOf(s: Store, id: unknown): Pt | undefined {
  const p = s.point(id);
  if (p) return p;
  const l = s.line(id);
  return l ? l[0] : undefined;
}

function distanceMeasure(d: SketchDimension, s: Store): Measure | undefined {
  const perpendicular = (l: [Pt, Pt], p: Pt): Measure => ({
    slots: [l[0].x, l[0].y, l[1].x, l[1].y, p.x, p.y],
    value: (v) => {
      const dx = v[l[1].x] - v[l[0].x];
      const dy = v[l[1].y] - v[l[0].y];
      return Math.abs(dx * (v[p.y] - v[l[0].y]) - dy * (v[p.x] - v[l[0].x])) / norm(dx, dy);
    },
  });
  const la = s.line(d.a);
  const lb = s.line(d.b);
  const pa = s.point(d.a);
  const pb = s.point(d.b);
  if (pa && lb) return perpendicular(lb, pa);
  if (la && pb) return perpendicular(la, pb);
  if (la && lb) return perpendicular(la, lb[0]);
  let p: Pt | undefined;
  let q: Pt | undefined;
  if (pa && pb) [p, q] = [pa, pb];
  else if (la && (d.b === null || d.b === undefined)) [p, q] = la;
  if (!p || !q) return undefined;
  const [pp, qq] = [p, q];
  return {
    slots: [pp.x, pp.y, qq.x, qq.y],
    value: (v) => Math.hypot(v[qq.x] - v[pp.x], v[qq.y] - v[pp.y]),
  };
}

/** Horizontal or vertical distance: signed with two operands, by the starting sign (or absolute) for one line. */
function axisDistance(d: SketchDimension, s: Store, start: Values, forRow: boolean): Measure | undefined {
  const axis = d.type === "horizontal_distance" ? "x" : "y";
  let p: Pt | undefined;
  let q: Pt | undefined;
  let two = true;
  if (d.b !== null && d.b !== undefined) {
    p = pointOf(s, d.a);
    q = pointOf(s, d.b);
  } else {
    const l = s.line(d.a);
    if (l) [p, q] = l;
    two = false;
  }
  if (!p || !q) return undefined;
  const [pp, qq] = [p, q];
  const diff = (v: Values) => v[qq[axis]] - v[pp[axis]];
  let value: Residual;
  if (two) value = diff;
  else if (forRow) {
    const sign = diff(start) < 0 ? -1 : 1;
    value = (v) => sign * diff(v);
  } else value = (v) => Math.abs(diff(v));
  return { slots: [pp[axis], qq[axis]], value };
}

function angleMeasure(d: SketchDimension, s: Store, wrapped: boolean): Measure | undefined {
  const la = s.line(d.a);
  const lb = s.line(d.b);
  if (!la || !lb) return undefined;
  return {
    slots: [la[0].x, la[0].y, la[1].x, la[1].y, lb[0].x, lb[0].y, lb[1].x, lb[1].y],
    value: (v) => {
      const ax = v[la[1].x] - v[la[0].x];
      const ay = v[la[1].y] - v[la[0].y];
      const bx = v[lb[1].x] - v[lb[0].x];
      const by = v[lb[1].y] - v[lb[0].y];
      const a = Math.atan2(ax * by - ay * bx, ax * bx + ay * by);
      if (wrapped) return a;
      const turn = 2 * Math.PI;
      return ((a % turn) + turn) % turn;
    },
  };
}

function dimensionMeasure(d: SketchDimension, s: Store, start: Values, forRow: boolean): Measure | undefined {
  switch (d.type) {
    case "distance":
      return distanceMeasure(d, s);
    case "horizontal_distance":
    case "vertical_distance":
      return axisDistance(d, s, start, forRow);
    case "angle":
      return angleMeasure(d, s, forRow);
    case "radius":
    case "diameter": {
      const r = s.radius(d.curve);
      if (!r) return undefined;
      const k = d.type === "diameter" ? 2 : 1;
      return { slots: r.slots, value: (v) => k * r.read(v) };
    }
    default:
      return undefined;
  }
}

function dimensionRows(d: SketchDimension, s: Store, start: Values): Row[] {
  if (d.driving === false || typeof d.value !== "number" || !Number.isFinite(d.value)) return [];
  const m = dimensionMeasure(d, s, start, true);
  if (!m) return [];
  const target = d.value;
  const f: Residual = d.type === "angle" ? (v) => wrap(m.value(v) - target) : (v) => m.value(v) - target;
  return [{ id: d.id, slots: m.slots, f }];
}

function arcRows(e: SketchEntity, s: Store): Row[] {
  const c = s.point(e.center);
  const a = s.point(e.start);
  const b = s.point(e.end);
  if (!c || !a || !b) return [];
  return [
    {
      id: ARC_ROW + e.id,
      slots: [c.x, c.y, a.x, a.y, b.x, b.y],
      f: (v) => Math.hypot(v[c.x] - v[b.x], v[c.y] - v[b.y]) - Math.hypot(v[c.x] - v[a.x], v[c.y] - v[a.y]),
    },
  ];
}

/** The problem: the store, its variables, the rows and the blocks of linked variables and rows. */
class Problem {
  readonly values: Float64Array;
  /** Store slot of each variable. */
  readonly vars: number[] = [];
  /** Variable index of each store slot, -1 for constants. */
  readonly varOf: Int32Array;
  readonly rows: Row[] = [];
  /** Variables each row reads, as variable indices. */
  readonly rowVars: number[][] = [];
  readonly blocks: { vars: number[]; rows: number[] }[] = [];

  constructor(
    readonly store: Store,
    sketch: { constraints: SketchConstraint[]; dimensions: SketchDimension[]; entities: SketchEntity[] },
    values: Float64Array,
    fixedSlots: Set<number>,
  ) {
    this.values = values;
    this.varOf = new Int32Array(values.length).fill(-1);
    for (let slot = 0; slot < values.length; slot++) {
      if (store.constant[slot] || fixedSlots.has(slot)) continue;
      this.varOf[slot] = this.vars.length;
      this.vars.push(slot);
    }
    for (const e of sketch.entities) if (e.type === "arc") this.rows.push(...arcRows(e, store));
    for (const c of sketch.constraints) this.rows.push(...constraintRows(c, store, values));
    for (const d of sketch.dimensions) this.rows.push(...dimensionRows(d, store, values));
    for (const row of this.rows) {
      const seen = new Set<number>();
      for (const slot of row.slots) if (this.varOf[slot] >= 0) seen.add(this.varOf[slot]);
      this.rowVars.push([...seen].sort((a, b) => a - b));
    }
    this.buildBlocks();
  }

  // Variables are linked when one item's rows read them, so an item's rows always share a block.
  private buildBlocks(): void {
    const n = this.vars.length;
    const parent = Int32Array.from({ length: n }, (_, i) => i);
    const find = (i: number): number => {
      while (parent[i] !== i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
      }
      return i;
    };
    const firstOfId = new Map<string, number>();
    this.rows.forEach((row, r) => {
      let anchor = firstOfId.get(row.id);
      for (const k of this.rowVars[r]) {
        if (anchor === undefined) {
          anchor = k;
          firstOfId.set(row.id, k);
        } else parent[find(k)] = find(anchor);
      }
    });
    const index = new Map<number, number>();
    for (let k = 0; k < n; k++) {
      const root = find(k);
      let b = index.get(root);
      if (b === undefined) {
        b = this.blocks.length;
        index.set(root, b);
        this.blocks.push({ vars: [], rows: [] });
      }
      this.blocks[b].vars.push(k);
    }
    this.rows.forEach((_, r) => {
      const vars = this.rowVars[r];
      if (vars.length > 0) this.blocks[index.get(find(vars[0])) as number].rows.push(r);
    });
  }

  residuals(): Float64Array {
    const r = new Float64Array(this.rows.length);
    for (let i = 0; i < this.rows.length; i++) r[i] = this.rows[i].f(this.values);
    return r;
  }

  /**
   * The block's Jacobian by central differences, row by row as (local variable,
   * derivative) pairs: a row reads only a few variables.
   */
  sparseJacobian(block: { vars: number[]; rows: number[] }): { k: number; d: number }[][] {
    const local = new Map<number, number>();
    block.vars.forEach((k, j) => local.set(k, j));
    const v = this.values;
    return block.rows.map((r) => {
      const row = this.rows[r];
      return this.rowVars[r].map((k) => {
        const slot = this.vars[k];
        const x = v[slot];
        const h = DIFF_STEP * Math.max(1, Math.abs(x));
        v[slot] = x + h;
        const up = row.f(v);
        v[slot] = x - h;
        const down = row.f(v);
        v[slot] = x;
        return { k: local.get(k) as number, d: (up - down) / (2 * h) };
      });
    });
  }

  /** The block's Jacobian as a dense rows x variables matrix. */
  jacobian(block: { vars: number[]; rows: number[] }): Float64Array {
    const n = block.vars.length;
    const J = new Float64Array(block.rows.length * n);
    this.sparseJacobian(block).forEach((entries, i) => {
      for (const { k, d } of entries) J[i * n + k] = d;
    });
    return J;
  }
}

function maxAbs(r: Float64Array): number {
  let m = 0;
  for (const x of r) m = Math.max(m, Math.abs(x));
  return m;
}

/**
 * Solves A y = b (A is n x n, overwritten) by Gaussian elimination with partial
 * pivoting. Each row's nonzero entries are kept within [lo, hi): the normal
 * equations of a sketch are banded, so columns are scanned only where a row can
 * hold a nonzero, and the matrix is read along its rows.
 */
function gaussSolve(A: Float64Array, b: Float64Array, n: number): Float64Array {
  const lo = new Int32Array(n);
  const hi = new Int32Array(n);
  for (let r = 0; r < n; r++) {
    let first = n;
    let last = 0;
    for (let c = 0; c < n; c++) {
      if (A[r * n + c] !== 0) {
        if (first === n) first = c;
        last = c + 1;
      }
    }
    lo[r] = first;
    hi[r] = last;
  }
  const swap = (x: Int32Array, i: number, j: number) => ([x[i], x[j]] = [x[j], x[i]]);
  for (let col = 0; col < n; col++) {
    let best = col;
    let bestAbs = lo[col] <= col ? Math.abs(A[col * n + col]) : 0;
    for (let r = col + 1; r < n; r++) {
      if (lo[r] > col) continue;
      const a = Math.abs(A[r * n + col]);
      if (a > bestAbs) {
        best = r;
        bestAbs = a;
      }
    }
    if (best !== col) {
      const from = Math.min(lo[col], lo[best]);
      const to = Math.max(hi[col], hi[best]);
      for (let c = from; c < to; c++) [A[col * n + c], A[best * n + c]] = [A[best * n + c], A[col * n + c]];
      [b[col], b[best]] = [b[best], b[col]];
      swap(lo, col, best);
      swap(hi, col, best);
    }
    const p = A[col * n + col];
    if (Math.abs(p) < PIVOT_FLOOR) continue;
    const end = hi[col];
    for (let r = col + 1; r < n; r++) {
      if (lo[r] > col) continue;
      const f = A[r * n + col] / p;
      if (f !== 0) {
        for (let c = col; c < end; c++) A[r * n + c] -= f * A[col * n + c];
        b[r] -= f * b[col];
        hi[r] = Math.max(hi[r], end);
      }
      // Everything left of col + 1 is zero in this row now.
      lo[r] = col + 1;
    }
  }
  const y = new Float64Array(n);
  for (let r = n - 1; r >= 0; r--) {
    const p = A[r * n + r];
    if (Math.abs(p) < PIVOT_FLOOR) continue;
    let s = b[r];
    for (let c = r + 1; c < hi[r]; c++) s -= A[r * n + c] * y[c];
    y[r] = s / p;
  }
  return y;
}

/** Least-norm Gauss-Newton step dx over all variables. */
function step(problem: Problem, r: Float64Array): Float64Array {
  const dx = new Float64Array(problem.vars.length);
  const parts = problem.blocks
    .filter((b) => b.rows.length > 0)
    .map((block) => {
      const J = problem.sparseJacobian(block);
      const m = block.rows.length;
      // J J^T: two rows meet only through a variable both read.
      const byVar: { i: number; d: number }[][] = block.vars.map(() => []);
      J.forEach((entries, i) => {
        for (const { k, d } of entries) byVar[k].push({ i, d });
      });
      const A = new Float64Array(m * m);
      for (const entries of byVar)
        for (const a of entries) for (const b of entries) A[a.i * m + b.i] += a.d * b.d;
      return { block, J, A };
    });
  let maxDiagonal = 0;
  for (const { block, A } of parts) {
    const m = block.rows.length;
    for (let i = 0; i < m; i++) maxDiagonal = Math.max(maxDiagonal, A[i * m + i]);
  }
  const lambda = DAMPING * maxDiagonal;
  for (const { block, J, A } of parts) {
    const m = block.rows.length;
    for (let i = 0; i < m; i++) A[i * m + i] += lambda;
    const y = gaussSolve(
      A,
      Float64Array.from(block.rows, (row) => -r[row]),
      m,
    );
    J.forEach((entries, i) => {
      for (const { k, d } of entries) dx[block.vars[k]] += d * y[i];
    });
  }
  return dx;
}

/** Damped Gauss-Newton; answers whether the rows were satisfied. */
function gaussNewton(problem: Problem): boolean {
  const v = problem.values;
  let r = problem.residuals();
  let worst = maxAbs(r);
  for (let iteration = 0; iteration < MAX_ITERATIONS && worst >= DONE_BELOW; iteration++) {
    const dx = step(problem, r);
    const base = problem.vars.map((slot) => v[slot]);
    let t = 1;
    let improved = false;
    for (let attempt = 1; attempt <= LINE_SEARCH_TRIES; attempt++, t /= 2) {
      problem.vars.forEach((slot, k) => (v[slot] = base[k] + t * dx[k]));
      const tried = problem.residuals();
      const tryWorst = maxAbs(tried);
      if (tryWorst < worst || attempt === LINE_SEARCH_TRIES) {
        improved = tryWorst < worst;
        r = tried;
        worst = tryWorst;
        break;
      }
    }
    if (!improved) break;
  }
  return worst < CONVERGED_BELOW;
}

/** Rank analysis of one block: rank, pivot rows and the null-space vectors over the block's variables. */
function analyseBlock(problem: Problem, block: { vars: number[]; rows: number[] }) {
  const m = block.rows.length;
  const n = block.vars.length;
  const J = m > 0 ? problem.jacobian(block) : new Float64Array(0);
  for (let i = 0; i < m; i++) {
    let s = 0;
    for (let k = 0; k < n; k++) s += J[i * n + k] ** 2;
    const len = Math.sqrt(s);
    if (len > 0) for (let k = 0; k < n; k++) J[i * n + k] /= len;
  }
  const R = Float64Array.from(J);
  // Each row's nonzero entries lie in [lo, hi): sketch rows are short, and the
  // elimination only ever widens a row to the union with the pivot row's range.
  const lo = new Int32Array(m);
  const hi = new Int32Array(m);
  for (let i = 0; i < m; i++) {
    let a = n;
    let b = 0;
    for (let k = 0; k < n; k++) {
      if (R[i * n + k] !== 0) {
        a = Math.min(a, k);
        b = k + 1;
      }
    }
    lo[i] = a;
    hi[i] = b;
  }
  const pivotRowOfCol = new Int32Array(n).fill(-1);
  const used = new Uint8Array(m);
  let rank = 0;
  for (let col = 0; col < n; col++) {
    let best = -1;
    let bestAbs = RANK_TOLERANCE;
    for (let i = 0; i < m; i++) {
      if (used[i] || col < lo[i] || col >= hi[i]) continue;
      const a = Math.abs(R[i * n + col]);
      if (a > bestAbs) {
        best = i;
        bestAbs = a;
      }
    }
    if (best < 0) continue;
    used[best] = 1;
    pivotRowOfCol[col] = best;
    rank++;
    const p = R[best * n + col];
    const from = lo[best];
    const to = hi[best];
    for (let k = from; k < to; k++) R[best * n + k] /= p;
    for (let i = 0; i < m; i++) {
      if (i === best || col < lo[i] || col >= hi[i]) continue;
      const f = R[i * n + col];
      if (f === 0) continue;
      for (let k = from; k < to; k++) R[i * n + k] -= f * R[best * n + k];
      lo[i] = Math.min(lo[i], from);
      hi[i] = Math.max(hi[i], to);
    }
  }
  const nullVectors: Float64Array[] = [];
  for (let e = 0; e < n; e++) {
    if (pivotRowOfCol[e] >= 0) continue;
    const vec = new Float64Array(n);
    vec[e] = 1;
    for (let p = 0; p < n; p++) if (pivotRowOfCol[p] >= 0) vec[p] = -R[pivotRowOfCol[p] * n + e];
    nullVectors.push(vec);
  }
  return { J, rank, nullVectors };
}

/** Rank of a few short vectors (dense, small), with the analysis tolerance. */
function smallRank(rows: number[][]): number {
  const M = rows.map((r) => [...r]);
  const n = M[0]?.length ?? 0;
  let rank = 0;
  for (let col = 0; col < n && rank < M.length; col++) {
    let best = rank;
    for (let i = rank + 1; i < M.length; i++) if (Math.abs(M[i][col]) > Math.abs(M[best][col])) best = i;
    if (Math.abs(M[best][col]) <= RANK_TOLERANCE) continue;
    [M[rank], M[best]] = [M[best], M[rank]];
    for (let i = rank + 1; i < M.length; i++) {
      const f = M[i][col] / M[rank][col];
      for (let k = col; k < n; k++) M[i][k] -= f * M[rank][k];
    }
    rank++;
  }
  return rank;
}

/** Adds normalised rows one by one to an echelon basis and counts how many raise the rank. */
class RankCounter {
  private basis: { v: Float64Array; pivot: number; lo: number; hi: number }[] = [];
  add(row: Float64Array): boolean {
    const v = Float64Array.from(row);
    let lo = v.length;
    let hi = 0;
    for (let k = 0; k < v.length; k++) {
      if (v[k] !== 0) {
        lo = Math.min(lo, k);
        hi = k + 1;
      }
    }
    for (const b of this.basis) {
      const f = v[b.pivot];
      if (f === 0) continue;
      for (let k = b.lo; k < b.hi; k++) v[k] -= f * b.v[k];
      lo = Math.min(lo, b.lo);
      hi = Math.max(hi, b.hi);
    }
    let pivot = -1;
    for (let k = lo; k < hi; k++)
      if (Math.abs(v[k]) > RANK_TOLERANCE && (pivot < 0 || Math.abs(v[k]) > Math.abs(v[pivot]))) pivot = k;
    if (pivot < 0) return false;
    const p = v[pivot];
    for (let k = lo; k < hi; k++) v[k] /= p;
    this.basis.push({ v, pivot, lo, hi });
    return true;
  }
}

interface Prepared {
  store: Store;
  entities: SketchEntity[];
  constraints: SketchConstraint[];
  dimensions: SketchDimension[];
  /** Slots held by fix constraints, projection or the reserved frame. */
  constants: Set<number>;
}

function prepare(sketch: SketchRecord): Prepared {
  const entities = withReferences(sketch.entities ?? []);
  const store = new Store(entities);
  const constants = new Set<number>();
  const hold = (id: string, withPoints: boolean) => {
    const e = store.entity(id);
    if (!e) return;
    const p = store.points.get(id);
    if (p) constants.add(p.x).add(p.y);
    const r = store.radii.get(id);
    if (r !== undefined) constants.add(r);
    if (withPoints) for (const pid of definingPoints(e)) hold(pid, false);
  };
  for (const e of entities) {
    if (isReserved(e.id) || (e.projected_from !== null && e.projected_from !== undefined)) hold(e.id, false);
  }
  const constraints = sketch.constraints ?? [];
  for (const c of constraints) if (c.type === "fix" && typeof c.entity === "string") hold(c.entity, true);
  constants.forEach((slot) => (store.constant[slot] = true));
  return { store, entities, constraints, dimensions: sketch.dimensions ?? [], constants };
}

function problemFor(prep: Prepared, values: Float64Array, fixed: Set<number> = new Set()): Problem {
  return new Problem(prep.store, prep, values, fixed);
}

// Slots held by fix (or projection, or the frame) keep their values: a drag never moves them.
function overrideSlots(prep: Prepared, values: Float64Array, overrides: SolveOverrides): Set<number> {
  const fixed = new Set<number>();
  for (const [id, [x, y]] of Object.entries(overrides.points ?? {})) {
    const p = prep.store.points.get(id);
    if (!p || prep.constants.has(p.x) || prep.constants.has(p.y)) continue;
    values[p.x] = x;
    values[p.y] = y;
    fixed.add(p.x).add(p.y);
  }
  for (const [id, r] of Object.entries(overrides.radius ?? {})) {
    const slot = prep.store.radii.get(id);
    if (slot === undefined || prep.constants.has(slot)) continue;
    values[slot] = r;
    fixed.add(slot);
  }
  return fixed;
}

/** Solves a sketch, optionally with dragged points or radii held at given values, and analyses it. */
export function solveSketch(sketch: SketchRecord, overrides?: SolveOverrides): SolveResult {
  const prep = prepare(sketch);
  const initial = Float64Array.from(prep.store.values);
  let values = Float64Array.from(initial);
  let converged: boolean;
  const hasOverrides =
    overrides !== undefined &&
    (Object.keys(overrides.points ?? {}).length > 0 || Object.keys(overrides.radius ?? {}).length > 0);
  if (hasOverrides) {
    const fixed = overrideSlots(prep, values, overrides);
    converged = gaussNewton(problemFor(prep, values, fixed));
    if (!converged) {
      // The target cannot be reached: fall back to the plain solve from where the sketch was.
      values = Float64Array.from(initial);
      converged = gaussNewton(problemFor(prep, values));
    }
  } else {
    converged = gaussNewton(problemFor(prep, values));
  }
  // The analysis sees the free sketch at the solved (or dragged) configuration.
  return analyse(prep, problemFor(prep, values), converged);
}

function analyse(prep: Prepared, problem: Problem, converged: boolean): SolveResult {
  const residuals = problem.residuals();
  const conflicting: string[] = [];
  problem.rows.forEach((row, i) => {
    if (!row.id.startsWith("~") && Math.abs(residuals[i]) > CONFLICT_ABOVE && !conflicting.includes(row.id))
      conflicting.push(row.id);
  });

  let rank = 0;
  // Redundancy: each item's rows are added in order of first appearance; an item whose
  // rows raise the rank by less than their number repeats what came before. A row that
  // reads no variable never raises it. Blocks are independent, so each counts alone.
  const rowCount = new Map<string, number>();
  const raisedBy = new Map<string, number>();
  for (const row of problem.rows) rowCount.set(row.id, (rowCount.get(row.id) ?? 0) + 1);
  const nullByVar = new Map<number, { vec: Float64Array; local: Map<number, number> }[]>();
  for (const block of problem.blocks) {
    const { J, rank: blockRank, nullVectors } = analyseBlock(problem, block);
    rank += blockRank;
    const local = new Map<number, number>();
    block.vars.forEach((k, j) => local.set(k, j));
    const entry = nullVectors.map((vec) => ({ vec, local }));
    for (const k of block.vars) nullByVar.set(k, entry);

    const groups = new Map<string, number[]>();
    block.rows.forEach((r, i) => {
      const id = problem.rows[r].id;
      const g = groups.get(id);
      if (g) g.push(i);
      else groups.set(id, [i]);
    });
    const counter = new RankCounter();
    const n = block.vars.length;
    for (const [id, members] of groups) {
      for (const i of members) {
        if (counter.add(J.subarray(i * n, (i + 1) * n))) raisedBy.set(id, (raisedBy.get(id) ?? 0) + 1);
      }
    }
  }
  const redundant: string[] = [];
  for (const [id, count] of rowCount) {
    if (id.startsWith("~") || conflicting.includes(id)) continue;
    if ((raisedBy.get(id) ?? 0) < count) redundant.push(id);
  }

  const dof = problem.vars.length - rank;
  const status: SolveStatus =
    conflicting.length > 0 ? "over_constrained" : dof === 0 ? "fully_constrained" : "under_constrained";
  const kind: SolveKind =
    status === "over_constrained"
      ? "conflicting"
      : status === "fully_constrained"
        ? "well_constrained"
        : "under_constrained";

  const affected = new Set<string>();
  const items = new Map<string, { [key: string]: unknown }>();
  for (const c of prep.constraints) items.set(c.id, c);
  for (const d of prep.dimensions) items.set(d.id, d);
  for (const id of [...conflicting, ...redundant]) {
    const item = items.get(id);
    if (!item) continue;
    for (const operand of operandIds(item)) {
      affected.add(operand);
      const e = prep.store.entity(operand);
      if (e && e.type !== "point") for (const pid of definingPoints(e)) affected.add(pid);
    }
  }

  const v = problem.values;
  const entities: Record<string, EntityDof> = {};
  for (const e of prep.entities) {
    if (isReserved(e.id)) continue;
    const varsOfEntity = prep.store
      .slotsOf(e.id)
      .map((slot) => problem.varOf[slot])
      .filter((k) => k >= 0);
    const restricted: number[][] = [];
    const seenBlocks = new Set<unknown>();
    for (const k of varsOfEntity) {
      const entry = nullByVar.get(k);
      if (!entry || seenBlocks.has(entry)) continue;
      seenBlocks.add(entry);
      for (const { vec, local } of entry)
        restricted.push(varsOfEntity.map((kk) => (local.has(kk) ? vec[local.get(kk) as number] : 0)));
    }
    const edof = restricted.length === 0 ? 0 : smallRank(restricted);
    const state: SolveStatus = affected.has(e.id)
      ? "over_constrained"
      : edof > 0
        ? "under_constrained"
        : "fully_constrained";
    entities[e.id] = { dof: edof, free: edof > 0, state };
  }

  const points: Record<string, [number, number]> = {};
  const scalars: Record<string, { radius: number }> = {};
  for (const e of prep.entities) {
    if (isReserved(e.id)) continue;
    const p = prep.store.points.get(e.id);
    if (p && e.type === "point") points[e.id] = [v[p.x], v[p.y]];
    const r = prep.store.radii.get(e.id);
    if (r !== undefined && e.type === "circle") scalars[e.id] = { radius: v[r] };
  }
  const driven: Record<string, number> = {};
  for (const d of prep.dimensions) {
    if (d.driving !== false) continue;
    const m = dimensionMeasure(d, prep.store, v, false);
    if (m) driven[d.id] = m.value(v);
  }
  return { points, scalars, driven, dof, entities, conflicting, redundant, status, kind, converged };
}

/** The sketch with the solved values written back and its solve state recorded. */
export function writeBack(sketch: SketchRecord, result: SolveResult): SketchRecord {
  const entities = (sketch.entities ?? []).map((e) => {
    if (e.type === "point" && result.points[e.id]) {
      const [x, y] = result.points[e.id];
      return { ...e, x, y };
    }
    if (e.type === "circle" && result.scalars[e.id]) return { ...e, radius: result.scalars[e.id].radius };
    return e;
  });
  const dimensions = (sketch.dimensions ?? []).map((d) =>
    Object.hasOwn(result.driven, d.id) ? { ...d, value: result.driven[d.id] } : d,
  );
  return {
    ...sketch,
    entities,
    dimensions,
    solve: {
      state: result.status,
      dof: result.dof,
      message: "",
      conflicting: [...result.conflicting],
      redundant: [...result.redundant],
    },
  };
}

/** Whether the mock solves a sketch after an edit: unsolved (or never solved) and not empty. */
export function needsSolve(sketch: SketchRecord): boolean {
  const state = sketch.solve?.state;
  return (state === undefined || state === "unsolved") && (sketch.entities ?? []).length > 0;
}

const FILTER_PRIORITY: Readonly<Record<string, number>> = {
  coincident: 0,
  point_on_curve: 1,
  midpoint: 1,
  concentric: 2,
  tangent: 3,
  curvature: 3,
  smooth: 3,
  horizontal: 4,
  vertical: 4,
  perpendicular: 5,
  parallel: 5,
  collinear: 5,
  equal: 6,
  equal_curvature: 6,
  symmetric: 7,
};

export const AUTO_PREFIX = "auto.";

export interface FilterResult {
  accepted: number[];
  skipped: Record<string, "conflicting" | "redundant">;
  dof_before: number;
  dof_after: number;
}

/**
 * Tries proposed constraints one at a time, by priority, against the sketch with
 * the proposed entities added, keeping those that neither conflict nor repeat
 * what is already there.
 */
export function filterConstraints(
  sketch: SketchRecord,
  entities: readonly SketchEntity[],
  constraints: readonly SketchConstraint[],
): FilterResult {
  const base: SketchRecord = { ...sketch, entities: [...(sketch.entities ?? []), ...entities] };
  const order = constraints
    .map((c, index) => ({ c, index, priority: FILTER_PRIORITY[c.type] ?? 9 }))
    .sort((a, b) => a.priority - b.priority || a.index - b.index);
  const dofBefore = solveSketch(base).dof;
  const accepted: SketchConstraint[] = [];
  const acceptedIndices: number[] = [];
  const skipped: Record<string, "conflicting" | "redundant"> = {};
  let dofAfter = dofBefore;
  for (const { c, index } of order) {
    const id = AUTO_PREFIX + index;
    const trial = [...accepted, { ...c, id }];
    const result = solveSketch({ ...base, constraints: [...(base.constraints ?? []), ...trial] });
    if (result.conflicting.includes(id)) skipped[index] = "conflicting";
    else if (result.redundant.includes(id)) skipped[index] = "redundant";
    else {
      accepted.push({ ...c, id });
      acceptedIndices.push(index);
      dofAfter = result.dof;
    }
  }
  return {
    accepted: acceptedIndices.sort((a, b) => a - b),
    skipped,
    dof_before: dofBefore,
    dof_after: dofAfter,
  };
}
