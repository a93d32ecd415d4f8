// Boundary-condition markers: each unsuppressed condition, contact pair,
// connector and weld of the active study (with the draft being edited in its
// place) becomes a record of the geometry it acts on (fills), an anchor for its
// callout, and glyphs (arrows, anchors, rollers, dots, double arrows) that the
// viewport draws. Plain arithmetic on the displayed bodies' arrays.

import { asList, asRecord, isRecord, isFiniteNumber } from "../base/json";
import { add, cross, dot, scale, sub, type Vec3 } from "../base/vec3";
import { conditionKind, CONNECTOR_KINDS, labelOf, weldKind } from "./catalogue";
import { markerLetter } from "./markerNames";
import { conditionName, itemName, weldName } from "./browserText";
import { conditionSummary, connectorSummary, contactSummary, weldSummary } from "./summaries";
import type { FeaStudy } from "./study";

type Rec = Record<string, unknown>;
export type { Vec3 };

export type MarkerWhat = "load" | "pair" | "connector" | "weld";
export type MarkerRole = "support" | "load" | "thermal" | "contact";
export type GlyphShape = "arrow" | "anchor" | "roller" | "dot" | "double";

export interface Glyph {
  shape: GlyphShape;
  role: MarkerRole;
  at: Vec3;
  dir: Vec3;
  /** Screen units, or model millimetres when `world`. */
  size: number;
  tail?: boolean;
  world?: boolean;
}

export interface MarkerFill {
  /** Triangle corners, x y z each. */
  triangles: Float32Array;
  /** Segment ends, x y z each, two per segment. */
  lines: Float32Array;
  points: Float32Array;
}

export interface BcMarker {
  id: string;
  letter: string;
  what: MarkerWhat;
  role: MarkerRole;
  name: string;
  kind: string;
  value: string;
  anchor: Vec3 | null;
  fill: MarkerFill;
  glyphs: Glyph[];
}

/** A displayed body as the markers read it. */
export interface MarkerBody {
  meta: {
    id: string;
    feature_id?: string | null;
    occurrence_id?: string;
    faces: { name: string; tri_start: number; tri_count: number }[];
    edges: { name: string; pt_start: number; pt_count: number }[];
    vertices: { name: string; index: number }[];
  };
  positions: Float32Array;
  indices: Uint32Array;
  edgePoints: Float32Array;
  vertexPoints: Float32Array;
}

export const MAX_CANDIDATES = 6_000;
const GRID = 8;
const EDGE_POINTS = 16;
const SPACING = 0.06;
const SPREAD = 8;

// ---- vectors --------------------------------------------------------------------------

const len = (a: Vec3) => Math.hypot(a[0], a[1], a[2]);
const dist2 = (a: Vec3, b: Vec3) => (a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2 + (a[2] - b[2]) ** 2;
const norm = (a: Vec3): Vec3 => {
  const n = len(a);
  return n > 1e-12 ? [a[0] / n, a[1] / n, a[2] / n] : [0, 0, 1];
};
const vecOf = (value: unknown): Vec3 | null => {
  const list = asList(value);
  return list.length >= 3 && list.slice(0, 3).every((c) => typeof c === "number" && Number.isFinite(c))
    ? [list[0] as number, list[1] as number, list[2] as number]
    : null;
};
const at3 = (array: Float32Array, i: number): Vec3 => [array[3 * i], array[3 * i + 1], array[3 * i + 2]];

// ---- targets ----------------------------------------------------------------------------

export interface Triangle {
  a: Vec3;
  b: Vec3;
  c: Vec3;
  normal: Vec3;
  area: number;
}

interface Candidate {
  at: Vec3;
  normal: Vec3 | null;
}

export interface Gathered {
  /** Triangles per picked face, in pick order. */
  faces: Triangle[][];
  edges: Vec3[][];
  vertices: Vec3[];
}

/** The displayed model: bodies by entity name, its box, size and centre. */
export class MarkerModel {
  readonly size: number;
  readonly centre: Vec3;
  private readonly faces = new Map<string, { body: MarkerBody; start: number; count: number }[]>();
  private readonly edges = new Map<string, { body: MarkerBody; start: number; count: number }[]>();
  private readonly vertices = new Map<string, { body: MarkerBody; index: number }[]>();

  constructor(readonly bodies: readonly MarkerBody[]) {
    const lo: Vec3 = [Infinity, Infinity, Infinity];
    const hi: Vec3 = [-Infinity, -Infinity, -Infinity];
    for (const body of bodies) {
      const p = body.positions;
      for (let i = 0; i < p.length; i += 3)
        for (let k = 0; k < 3; k++) {
          lo[k] = Math.min(lo[k], p[i + k]);
          hi[k] = Math.max(hi[k], p[i + k]);
        }
      const put = <T>(map: Map<string, T[]>, name: string, entry: T) =>
        map.set(name, [...(map.get(name) ?? []), entry]);
      for (const f of body.meta.faces)
        put(this.faces, f.name, { body, start: f.tri_start, count: f.tri_count });
      for (const e of body.meta.edges)
        put(this.edges, e.name, { body, start: e.pt_start, count: e.pt_count });
      for (const v of body.meta.vertices) put(this.vertices, v.name, { body, index: v.index });
    }
    const empty = lo[0] > hi[0];
    this.size = empty ? 100 : Math.max(len(sub(hi, lo)), 1e-6);
    this.centre = empty ? [0, 0, 0] : scale(add(lo, hi), 0.5);
  }

  private static inOccurrence(body: MarkerBody, occurrence: unknown): boolean {
    return typeof occurrence !== "string" || occurrence === "" || body.meta.occurrence_id === occurrence;
  }

  /** The geometry of topology references: face triangles, edge polylines, vertex points. */
  gather(refs: readonly unknown[]): Gathered {
    const out: Gathered = { faces: [], edges: [], vertices: [] };
    for (const raw of refs) {
      if (!isRecord(raw) || typeof raw.feature_id !== "string" || typeof raw.role !== "string") continue;
      const prefix = raw.feature_id + "/";
      const name = raw.role.startsWith(prefix) ? raw.role : prefix + raw.role;
      const kind = raw.kind;
      if (kind === "face" || kind === undefined)
        for (const hit of this.faces.get(name) ?? []) {
          if (!MarkerModel.inOccurrence(hit.body, raw.occurrence)) continue;
          const triangles: Triangle[] = [];
          const { positions: p, indices: idx } = hit.body;
          for (let t = hit.start; t < hit.start + hit.count; t++) {
            const a = at3(p, idx[3 * t]);
            const b = at3(p, idx[3 * t + 1]);
            const c = at3(p, idx[3 * t + 2]);
            const n = cross(sub(b, a), sub(c, a));
            triangles.push({ a, b, c, normal: norm(n), area: len(n) / 2 });
          }
          out.faces.push(triangles);
        }
      if (kind === "edge" || kind === undefined)
        for (const hit of this.edges.get(name) ?? []) {
          if (!MarkerModel.inOccurrence(hit.body, raw.occurrence)) continue;
          const line: Vec3[] = [];
          for (let i = hit.start; i < hit.start + hit.count; i++) line.push(at3(hit.body.edgePoints, i));
          out.edges.push(line);
        }
      if (kind === "vertex" || kind === undefined)
        for (const hit of this.vertices.get(name) ?? [])
          if (MarkerModel.inOccurrence(hit.body, raw.occurrence))
            out.vertices.push(at3(hit.body.vertexPoints, hit.index));
    }
    return out;
  }
}

/** The candidate points glyphs stand on: a grid over each triangle, points along edges, every vertex. */
export function candidates(gathered: Gathered, modelSize: number): Candidate[] {
  const spacing = Math.max(modelSize * SPACING, 1e-9);
  const out: Candidate[] = [];
  for (const face of gathered.faces)
    for (const t of face) {
      const longest = Math.sqrt(Math.max(dist2(t.a, t.b), dist2(t.b, t.c), dist2(t.c, t.a)));
      const n = Math.min(GRID, Math.max(1, Math.ceil(longest / spacing)));
      const u = scale(sub(t.b, t.a), 1 / n);
      const v = scale(sub(t.c, t.a), 1 / n);
      for (let i = 0; i < n; i++)
        for (let j = 0; i + j < n; j++) {
          // The upright sub-triangle's centre, and the inverted one's beside it.
          out.push({ at: add(t.a, add(scale(u, i + 1 / 3), scale(v, j + 1 / 3))), normal: t.normal });
          if (i + j < n - 1)
            out.push({ at: add(t.a, add(scale(u, i + 2 / 3), scale(v, j + 2 / 3))), normal: t.normal });
        }
    }
  for (const line of gathered.edges)
    for (let s = 0; s + 1 < line.length; s++) {
      const n = Math.min(
        EDGE_POINTS,
        Math.max(1, Math.ceil(Math.sqrt(dist2(line[s], line[s + 1])) / spacing)),
      );
      for (let i = 0; i < n; i++)
        out.push({ at: add(line[s], scale(sub(line[s + 1], line[s]), (i + 0.5) / n)), normal: null });
    }
  for (const v of gathered.vertices) out.push({ at: v, normal: null });
  if (out.length <= MAX_CANDIDATES) return out;
  const step = out.length / MAX_CANDIDATES;
  return Array.from({ length: MAX_CANDIDATES }, (_, i) => out[Math.floor(i * step)]);
}

function closestOnTriangle(p: Vec3, t: Triangle): Vec3 {
  // Ericson's region test on the triangle's Voronoi regions.
  const ab = sub(t.b, t.a);
  const ac = sub(t.c, t.a);
  const ap = sub(p, t.a);
  const d1 = dot(ab, ap);
  const d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return t.a;
  const bp = sub(p, t.b);
  const d3 = dot(ab, bp);
  const d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return t.b;
  const vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return add(t.a, scale(ab, d1 / (d1 - d3)));
  const cp = sub(p, t.c);
  const d5 = dot(ab, cp);
  const d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return t.c;
  const vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return add(t.a, scale(ac, d2 / (d2 - d6)));
  const va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
    return add(t.b, scale(sub(t.c, t.b), (d4 - d3) / (d4 - d3 + (d5 - d6))));
  const denom = 1 / (va + vb + vc);
  return add(t.a, add(scale(ab, vb * denom), scale(ac, vc * denom)));
}

/** Where the callout points: the area-weighted centroid (else the mean point), put onto the geometry. */
export function anchorOf(gathered: Gathered, cands: readonly Candidate[]): Vec3 | null {
  const triangles = gathered.faces.flat();
  let centre: Vec3;
  let area = 0;
  let sum: Vec3 = [0, 0, 0];
  for (const t of triangles) {
    sum = add(sum, scale(add(t.a, add(t.b, t.c)), t.area / 3));
    area += t.area;
  }
  if (area > 0) centre = scale(sum, 1 / area);
  else {
    const points = [...gathered.edges.flat(), ...gathered.vertices];
    if (points.length === 0) return null;
    centre = scale(points.reduce(add, [0, 0, 0] as Vec3), 1 / points.length);
  }
  if (triangles.length > 0) {
    let best = centre;
    let bestD = Infinity;
    for (const t of triangles) {
      const q = closestOnTriangle(centre, t);
      const d = dist2(q, centre);
      if (d < bestD) {
        bestD = d;
        best = q;
      }
    }
    return best;
  }
  let best: Vec3 | null = null;
  let bestD = Infinity;
  for (const c of cands) {
    const d = dist2(c.at, centre);
    if (d < bestD) {
      bestD = d;
      best = c.at;
    }
  }
  return best ?? centre;
}

/** Up to n candidates spread over the targets: the first nearest the anchor, then each farthest from those taken. */
export function spread(cands: readonly Candidate[], n: number, start: Vec3 | null): Candidate[] {
  if (cands.length <= n) return [...cands];
  const taken: Candidate[] = [];
  const nearest = new Float64Array(cands.length).fill(Infinity);
  let next = 0;
  if (start) {
    let bestD = Infinity;
    cands.forEach((c, i) => {
      const d = dist2(c.at, start);
      if (d < bestD) {
        bestD = d;
        next = i;
      }
    });
  }
  while (taken.length < n) {
    const chosen = cands[next];
    taken.push(chosen);
    let far = -1;
    for (let i = 0; i < cands.length; i++) {
      nearest[i] = Math.min(nearest[i], dist2(cands[i].at, chosen.at));
      if (far < 0 || nearest[i] > nearest[far]) far = i;
    }
    next = far;
  }
  return taken;
}

function fillOf(gathered: Gathered): MarkerFill {
  const triangles: number[] = [];
  for (const t of gathered.faces.flat()) triangles.push(...t.a, ...t.b, ...t.c);
  const lines: number[] = [];
  for (const line of gathered.edges)
    for (let i = 0; i + 1 < line.length; i++) lines.push(...line[i], ...line[i + 1]);
  const points: number[] = [];
  for (const v of gathered.vertices) points.push(...v);
  return {
    triangles: new Float32Array(triangles),
    lines: new Float32Array(lines),
    points: new Float32Array(points),
  };
}

const EMPTY_FILL: MarkerFill = {
  triangles: new Float32Array(0),
  lines: new Float32Array(0),
  points: new Float32Array(0),
};

const meanNormal = (gathered: Gathered): Vec3 => {
  let sum: Vec3 = [0, 0, 0];
  for (const t of gathered.faces.flat()) sum = add(sum, scale(t.normal, t.area));
  return norm(sum);
};

/** A picked shank face's axis: the cross product of its two most different normals, when they differ enough. */
export function faceAxis(face: readonly Triangle[]): Vec3 | null {
  let best: Vec3 | null = null;
  let bestSine = 0.05;
  const normals = face.map((t) => t.normal);
  const step = Math.max(1, Math.floor(normals.length / 64));
  for (let i = 0; i < normals.length; i += step)
    for (let j = i + 1; j < normals.length; j += step) {
      const c = cross(normals[i], normals[j]);
      const sine = len(c);
      if (sine > bestSine) {
        bestSine = sine;
        best = norm(c);
      }
    }
  return best;
}

const faceCentre = (face: readonly Triangle[]): Vec3 => {
  let sum: Vec3 = [0, 0, 0];
  let area = 0;
  for (const t of face) {
    sum = add(sum, scale(add(t.a, add(t.b, t.c)), t.area / 3));
    area += t.area;
  }
  return area > 0 ? scale(sum, 1 / area) : (face[0]?.a ?? [0, 0, 0]);
};

// ---- glyphs per record ----------------------------------------------------------------

const AXIS_DIRS: [string, Vec3][] = [
  ["x", [1, 0, 0]],
  ["y", [0, 1, 0]],
  ["z", [0, 0, 1]],
];

/** What the markers need beyond the study: the model, the CFD studies' stream directions. */
export interface MarkerContext {
  model: MarkerModel;
  streamOf(studyId: string): Vec3 | null;
}

function loadGlyphs(
  load: Rec,
  role: MarkerRole,
  g: Gathered,
  anchor: Vec3 | null,
  ctx: MarkerContext,
): Glyph[] {
  const centre = ctx.model.centre;
  const here = anchor ?? centre;
  const normal = meanNormal(g);
  const glyph = (
    shape: GlyphShape,
    at: Vec3,
    dir: Vec3,
    size: number,
    extra: Partial<Glyph> = {},
  ): Glyph => ({
    shape,
    role,
    at,
    dir,
    size,
    ...extra,
  });
  const cands = () => candidates(g, ctx.model.size);
  const arrowsAt = (picked: Candidate[], dirOf: (c: Candidate) => Vec3, extra: Partial<Glyph> = {}) =>
    picked.map((c, i) => glyph("arrow", c.at, dirOf(c), i === 0 ? 44 : 35.2, extra));
  const vector = vecOf(load.vector);
  switch (load.kind) {
    case "fixed":
      return [glyph("anchor", here, normal, 34)];
    case "frictionless":
      return [glyph("roller", here, normal, 34)];
    case "displacement": {
      const set = AXIS_DIRS.filter(([c]) => isFiniteNumber(load[c]));
      return set.length === 0
        ? [glyph("dot", here, normal, 10.2)]
        : set.map(([, d]) => glyph("double", here, d, 40.8));
    }
    case "remote_displacement":
      return [glyph("anchor", vecOf(load.point) ?? here, normal, 34)];
    case "force":
    case "pressure": {
      const sign = isFiniteNumber(load.magnitude) && load.magnitude < 0 ? -1 : 1;
      const alongNormal = load.kind === "pressure" || load.direction === "normal";
      const picked = spread(cands(), SPREAD, anchor);
      return arrowsAt(picked, (c) =>
        alongNormal || !vector ? scale(c.normal ?? normal, -sign) : norm(vector),
      );
    }
    case "moment":
      return [glyph("double", here, norm(vector ?? [0, 0, 1]), 47.6)];
    case "remote_force":
      return [
        glyph("arrow", vecOf(load.point) ?? here, norm(vector ?? [0, 0, -1]), 52.8),
        glyph("dot", here, normal, 8.5),
      ];
    case "bearing_load": {
      const v = norm(vector ?? [1, 0, 0]);
      const facing = cands().filter((c) => c.normal !== null && dot(c.normal, v) < 0);
      return arrowsAt(spread(facing, SPREAD, anchor), () => v);
    }
    case "gravity":
    case "initial_velocity":
      return [glyph("arrow", centre, norm(vector ?? [0, 0, -1]), 72)];
    case "acceleration":
      return [glyph("arrow", centre, scale(norm(vector ?? [1, 0, 0]), -1), 72)];
    case "temperature":
      return [glyph("dot", here, normal, 10.2)];
    case "heat_flux":
      return arrowsAt(spread(cands(), SPREAD, anchor), (c) => scale(c.normal ?? normal, -1));
    case "convection":
      return arrowsAt(spread(cands(), SPREAD, anchor), (c) => c.normal ?? normal, { tail: true });
    case "heat_source":
    case "body_temperature":
      return [glyph("dot", centre, [0, 0, 1], 13.6)];
    case "aerodynamic": {
      const stream = typeof load.source_study === "string" ? ctx.streamOf(load.source_study) : null;
      return stream ? [glyph("arrow", centre, norm(stream), 72)] : [glyph("dot", centre, [0, 0, 1], 13.6)];
    }
    case "bolt_preload":
      return g.faces.flatMap((face) => {
        const axis = faceAxis(face);
        return axis ? [glyph("double", faceCentre(face), axis, 47.6)] : [];
      });
    default:
      return [];
  }
}

/** Letters in marker order: conditions, then pairs, connectors, welds. */
export function markerOrder(
  study: Pick<FeaStudy, "loads" | "connections" | "connectors" | "welds">,
): Map<string, string> {
  const ids = [
    ...study.loads,
    ...asList(asRecord(study.connections).pairs).filter(isRecord),
    ...study.connectors,
    ...study.welds,
  ].map((r) => String(r.id));
  return new Map(ids.map((id, i) => [id, markerLetter(i)]));
}

export interface MarkerDrafts {
  draftLoad: Rec | null;
  draftPair: Rec | null;
  draftConnector: Rec | null;
  draftWeld: Rec | null;
}

/** The draft in place of the stored record with its id, or after the stored ones. */
function withDraft(list: readonly Rec[], draft: Rec | null): Rec[] {
  if (!draft) return [...list];
  const id = draft.id;
  const at = typeof id === "string" && id !== "" ? list.findIndex((r) => r.id === id) : -1;
  return at < 0 ? [...list, draft] : list.map((r, i) => (i === at ? draft : r));
}

export const DRAFT_ID = "draft";
const idOf = (record: Rec) => (typeof record.id === "string" && record.id !== "" ? record.id : DRAFT_ID);

/** The markers of a study, with the drafts being edited. */
export function buildMarkers(
  study: FeaStudy,
  drafts: MarkerDrafts,
  status: Rec | undefined,
  ctx: MarkerContext,
  studyName: (id: string) => string | undefined = () => undefined,
): BcMarker[] {
  const loads = withDraft(study.loads, drafts.draftLoad);
  const pairs = withDraft(asList(study.connections.pairs).filter(isRecord), drafts.draftPair);
  const connectors = withDraft(study.connectors, drafts.draftConnector);
  const welds = withDraft(study.welds, drafts.draftWeld);
  const friction = isFiniteNumber(study.connections.friction) ? study.connections.friction : 0;
  const markers: BcMarker[] = [];
  let index = 0;
  const next = () => markerLetter(index++);
  const model = ctx.model;

  for (const load of loads) {
    const letter = next();
    if (load.suppressed === true) continue;
    const kind = conditionKind(String(load.kind));
    const role: MarkerRole = kind?.group ?? "load";
    const onBodies = kind?.on === "bodies";
    const g = onBodies ? { faces: [], edges: [], vertices: [] } : model.gather(asList(load.targets));
    const anchor = onBodies ? null : anchorOf(g, candidates(g, model.size));
    markers.push({
      id: idOf(load),
      letter,
      what: "load",
      role,
      name: conditionName(load),
      kind: kind?.label ?? String(load.kind),
      value: conditionSummary(load, studyName),
      anchor,
      fill: onBodies ? EMPTY_FILL : fillOf(g),
      glyphs: loadGlyphs(load, role, g, anchor, ctx),
    });
  }
  for (const pair of pairs) {
    const letter = next();
    const a = model.gather(asList(pair.a));
    const b = model.gather(asList(pair.b));
    const both = {
      faces: [...a.faces, ...b.faces],
      edges: [...a.edges, ...b.edges],
      vertices: [...a.vertices, ...b.vertices],
    };
    const centreA = anchorOf(a, candidates(a, model.size));
    markers.push({
      id: idOf(pair),
      letter,
      what: "pair",
      role: "contact",
      name: itemName(pair, "contact"),
      kind: "Contact",
      value: contactSummary(pair, friction),
      anchor: centreA,
      fill: fillOf(both),
      glyphs: centreA
        ? [{ shape: "double", role: "contact", at: centreA, dir: meanNormal(a), size: 34 }]
        : [],
    });
  }
  for (const connector of connectors) {
    const letter = next();
    if (connector.suppressed === true) continue;
    const endA = model.gather(asList(asRecord(connector.a).targets));
    const hasB = isRecord(connector.b);
    const endB = hasB
      ? model.gather(asList(asRecord(connector.b).targets))
      : { faces: [], edges: [], vertices: [] };
    const pa = vecOf(asRecord(connector.a).point) ?? anchorOf(endA, candidates(endA, model.size));
    const pb = hasB
      ? (vecOf(asRecord(connector.b).point) ?? anchorOf(endB, candidates(endB, model.size)))
      : null;
    const glyphs: Glyph[] = [];
    const role: MarkerRole = "contact";
    if (pa)
      glyphs.push({
        shape: "dot",
        role,
        at: pa,
        dir: [0, 0, 1],
        size: connector.kind === "mass" ? 34 * 0.55 : 34 * 0.3,
      });
    if (connector.kind === "spring" && pa) {
      if (pb) {
        glyphs.push({ shape: "dot", role, at: pb, dir: [0, 0, 1], size: 10.2 });
        const span = sub(pb, pa);
        if (len(span) > 1e-9)
          glyphs.push({
            shape: "double",
            role,
            at: scale(add(pa, pb), 0.5),
            dir: norm(span),
            size: 0.8 * len(span),
            world: true,
          });
      } else {
        const toGround = vecOf(connector.direction) ?? [0, 0, -1];
        glyphs.push({ shape: "double", role, at: pa, dir: norm(toGround), size: 47.6 });
      }
    }
    markers.push({
      id: idOf(connector),
      letter,
      what: "connector",
      role,
      name: itemName(connector, labelOf(CONNECTOR_KINDS, connector.kind ?? "spring")),
      kind: labelOf(CONNECTOR_KINDS, connector.kind ?? "spring"),
      value: connectorSummary(connector),
      anchor: pa,
      fill: fillOf({
        faces: [...endA.faces, ...endB.faces],
        edges: [...endA.edges, ...endB.edges],
        vertices: [...endA.vertices, ...endB.vertices],
      }),
      glyphs,
    });
  }
  const statusWelds = asList(status?.welds).filter(isRecord);
  for (const weld of welds) {
    const letter = next();
    if (weld.suppressed === true) continue;
    const kind = weldKind(weld.kind);
    const fromStatus = statusWelds.find((w) => w.id === weld.id);
    const paths = asList(fromStatus?.paths)
      .map((path) =>
        asList(path)
          .map(vecOf)
          .filter((p): p is Vec3 => p !== null),
      )
      .filter((path) => path.length > 1);
    const g = model.gather([...asList(weld.edges), ...asList(weld.holes)]);
    const lines = paths.length > 0 ? { faces: g.faces, edges: paths, vertices: [] } : g;
    const point = !kind.seam ? (vecOf(weld.point) ?? vecOf(fromStatus?.point)) : null;
    const anchor = point ?? anchorOf(lines, candidates(lines, model.size));
    markers.push({
      id: idOf(weld),
      letter,
      what: "weld",
      role: "contact",
      name: weldName(weld),
      kind: kind.label,
      value: weldSummary(weld),
      anchor,
      fill: fillOf(lines),
      glyphs: point ? [{ shape: "dot", role: "contact", at: point, dir: [0, 0, 1], size: 15.3 }] : [],
    });
  }
  return markers;
}
