// Level set on faces: model faces picked on the result surface, the field on
// their triangles (optionally smoothed), where it crosses a level as contour
// lines, and the picked faces resolved to the model's face references for the
// backend to split them into regions above and below the level.

import { asList, asRecord, isRecord } from "../../base/json";
import type { FeaResult } from "../resultFile";
import { sig } from "./numbers";

type Vec3 = [number, number, number];

export interface LevelSetState {
  faces: number[];
  level: number | null;
  smoothing: number;
  picking: boolean;
}

export const LEVEL_SET_START: LevelSetState = { faces: [], level: null, smoothing: 0, picking: true };
export const SMOOTHING_MAX = 200;

export const LEVEL_SET_TEXTS = {
  allAbove: "The field is above the level on every picked face.",
  allBelow: "The field is at or below the level on every picked face.",
  crossed: (lines: number, closed: number, lo: string, hi: string, unit: string) =>
    lines + " contour line(s), " + closed + " closed; on the faces " + lo + " .. " + hi + " " + unit,
  notInModel: (n: number) =>
    n +
    " picked face(s) have no face in the model (defeatured, or the model changed since the solve); they are left out.",
  severalBodies: "The picked faces lie on several bodies: a region is made on the faces of one body.",
  made: (feature: string, above: number, below: number) =>
    "Regions made (feature " + feature + "): " + above + " face(s) above, " + below + " below the level.",
  emptyRegion: (side: "above" | "below") => "No face lies " + side + " the level.",
  picking: "Picking faces",
  pick: "Pick faces",
  pickHint: "click faces on the model to add or remove them",
} as const;

/** A click on a result triangle's model face adds or removes it; triangles of no face are ignored. */
export function toggleFace(state: LevelSetState, triFace: number): LevelSetState {
  if (!Number.isInteger(triFace) || triFace < 0) return state;
  const faces = state.faces.includes(triFace)
    ? state.faces.filter((f) => f !== triFace)
    : [...state.faces, triFace];
  return { ...state, faces };
}

/** The smoothing as used: whole iterations from 0 to 200. */
export const clampSmoothing = (n: number) =>
  Number.isFinite(n) ? Math.min(SMOOTHING_MAX, Math.max(0, Math.round(n))) : 0;

export interface Patch {
  /** Patch corner positions, x y z each per local vertex. */
  positions: Float64Array;
  /** Three local vertex indices per patch triangle. */
  corners: Uint32Array;
  values: Float64Array;
  range: [number, number] | null;
}

/** The result triangles on the picked faces, with the field (smoothed) at their corners. */
export function buildPatch(
  mesh: { nodes: ArrayLike<number>; tris: ArrayLike<number>; triFace: ArrayLike<number> },
  faces: readonly number[],
  scalar: (node: number) => number,
  smoothing: number,
): Patch {
  const picked = new Set(faces);
  const local = new Map<number, number>();
  const nodes: number[] = [];
  const corners: number[] = [];
  const triangles = Math.floor(mesh.tris.length / 3);
  for (let t = 0; t < triangles; t++) {
    if (!picked.has(mesh.triFace[t])) continue;
    for (let k = 0; k < 3; k++) {
      const node = mesh.tris[3 * t + k];
      let i = local.get(node);
      if (i === undefined) {
        i = nodes.length;
        local.set(node, i);
        nodes.push(node);
      }
      corners.push(i);
    }
  }
  const positions = new Float64Array(nodes.length * 3);
  let values = new Float64Array(nodes.length);
  nodes.forEach((node, i) => {
    for (let k = 0; k < 3; k++) positions[3 * i + k] = mesh.nodes[3 * node + k];
    values[i] = scalar(node);
  });
  const iterations = clampSmoothing(smoothing);
  if (iterations > 0) {
    const neighbours: Set<number>[] = nodes.map(() => new Set());
    for (let c = 0; c < corners.length; c += 3)
      for (let k = 0; k < 3; k++) {
        const a = corners[c + k];
        neighbours[a].add(corners[c + ((k + 1) % 3)]);
        neighbours[a].add(corners[c + ((k + 2) % 3)]);
      }
    for (let it = 0; it < iterations; it++) {
      const next = new Float64Array(values.length);
      for (let i = 0; i < values.length; i++) {
        let sum = 0;
        for (const j of neighbours[i]) sum += values[j];
        const n = neighbours[i].size;
        next[i] = n > 0 ? values[i] + 0.5 * (sum / n - values[i]) : values[i];
      }
      values = next;
    }
  }
  let lo = Infinity;
  let hi = -Infinity;
  for (const v of values)
    if (Number.isFinite(v)) {
      lo = Math.min(lo, v);
      hi = Math.max(hi, v);
    }
  return {
    positions,
    corners: new Uint32Array(corners),
    values,
    range: lo <= hi ? [lo, hi] : null,
  };
}

/** The scalar of a field at a node: a component, or the magnitude of a vector. */
export function nodeScalar(
  result: FeaResult,
  field: string,
  component: string,
): ((node: number) => number) | null {
  const f = result.fields[field];
  if (!f) return null;
  const n = f.components;
  if (n === 1) return (node) => f.data[node];
  const index = component === "x" ? 0 : component === "y" ? 1 : component === "z" ? 2 : Number(component);
  if (Number.isInteger(index) && index >= 0 && index < n) return (node) => f.data[node * n + index];
  return (node) => {
    let sum = 0;
    for (let k = 0; k < Math.min(n, 3); k++) sum += f.data[node * n + k] ** 2;
    return Math.sqrt(sum);
  };
}

/** The patch's triangles as corner positions, x y z each. */
export function patchTriangles(patch: Patch): Float32Array {
  const out = new Float32Array(patch.corners.length * 3);
  patch.corners.forEach((v, i) => {
    for (let k = 0; k < 3; k++) out[3 * i + k] = patch.positions[3 * v + k];
  });
  return out;
}

/** The level used: the chosen one, else the middle of the range. */
export const levelOf = (state: LevelSetState, range: [number, number] | null): number | null =>
  state.level ?? (range ? (range[0] + range[1]) / 2 : null);

export type Side = "above" | "below" | "crossed";

export function sideOf(range: [number, number], level: number): Side {
  if (range[0] > level) return "above";
  if (range[1] <= level) return "below";
  return "crossed";
}

export interface Contour {
  chains: Vec3[][];
  closed: number;
  /** Segment ends, x y z each, two per segment. */
  segments: Float32Array;
}

/** Where the field crosses the level: segments per triangle chained along shared edges. */
export function contour(patch: Patch, level: number): Contour {
  const { positions: p, corners, values } = patch;
  const point = (a: number, b: number): Vec3 => {
    const t = (level - values[a]) / (values[b] - values[a]);
    return [0, 1, 2].map((k) => p[3 * a + k] + t * (p[3 * b + k] - p[3 * a + k])) as Vec3;
  };
  const crossings = new Map<string, Vec3>();
  const uses = new Map<string, number[]>();
  const segments: [string, string][] = [];
  const flat: number[] = [];
  for (let c = 0; c < corners.length; c += 3) {
    const v = [corners[c], corners[c + 1], corners[c + 2]];
    const above = v.map((i) => values[i] > level);
    if (above.every(Boolean) || above.every((x) => !x)) continue;
    const edges: string[] = [];
    for (let k = 0; k < 3; k++) {
      const a = v[k];
      const b = v[(k + 1) % 3];
      if (above[k] === above[(k + 1) % 3]) continue;
      const lo = Math.min(a, b);
      const hi = Math.max(a, b);
      const key = lo + "," + hi;
      if (!crossings.has(key)) crossings.set(key, point(lo, hi));
      edges.push(key);
    }
    if (edges.length !== 2) continue;
    const index = segments.length;
    segments.push([edges[0], edges[1]]);
    for (const e of edges) uses.set(e, [...(uses.get(e) ?? []), index]);
    flat.push(...crossings.get(edges[0])!, ...crossings.get(edges[1])!);
  }
  const used = new Array<boolean>(segments.length).fill(false);
  const walk = (start: string): string[] => {
    const keys = [start];
    let at = start;
    for (;;) {
      const next = (uses.get(at) ?? []).find((s) => !used[s]);
      if (next === undefined) return keys;
      used[next] = true;
      at = segments[next][0] === at ? segments[next][1] : segments[next][0];
      keys.push(at);
    }
  };
  const byKey = (a: string, b: string) => {
    const [a0, a1] = a.split(",").map(Number);
    const [b0, b1] = b.split(",").map(Number);
    return a0 - b0 || a1 - b1;
  };
  const chainsOfKeys: string[][] = [];
  const ends = [...uses.entries()]
    .filter(([, s]) => s.length === 1)
    .map(([k]) => k)
    .sort(byKey);
  for (const e of ends) if (!used[uses.get(e)![0]]) chainsOfKeys.push(walk(e));
  segments.forEach(([first], s) => {
    if (!used[s]) chainsOfKeys.push(walk(first));
  });
  const chains: Vec3[][] = [];
  let closed = 0;
  for (const keys of chainsOfKeys) {
    const pts: Vec3[] = [];
    for (const key of keys) {
      const q = crossings.get(key)!;
      const last = pts[pts.length - 1];
      if (last && Math.hypot(q[0] - last[0], q[1] - last[1], q[2] - last[2]) < 1e-9) continue;
      pts.push(q);
    }
    // A loop comes back to its first crossing: it is closed, drawn once.
    const first = pts[0];
    const last = pts[pts.length - 1];
    const meets =
      pts.length > 1 && Math.hypot(first[0] - last[0], first[1] - last[1], first[2] - last[2]) < 1e-9;
    if (meets) pts.pop();
    if (meets && pts.length >= 3) closed++;
    chains.push(pts);
  }
  return { chains, closed, segments: new Float32Array(flat) };
}

/** The line under the slider. */
export function levelSetLine(patch: Patch, level: number, unit: string): string {
  if (!patch.range) return "";
  const side = sideOf(patch.range, level);
  if (side === "above") return LEVEL_SET_TEXTS.allAbove;
  if (side === "below") return LEVEL_SET_TEXTS.allBelow;
  const c = contour(patch, level);
  return LEVEL_SET_TEXTS.crossed(c.chains.length, c.closed, sig(patch.range[0]), sig(patch.range[1]), unit);
}

// ---- faces of the model ----------------------------------------------------------------

export interface FaceRef {
  kind: "face";
  feature_id: string;
  role: string;
  occurrence?: string;
}

export interface DisplayedBody {
  id: string;
  feature_id?: string | null;
  occurrence_id?: string;
  faces: readonly { name: string }[];
}

export interface ResolvedFace {
  face: number;
  ref: FaceRef | null;
  /** The result body the face lies on. */
  body: number | null;
}

/** The displayed body of a result body id (an instance's id is the body id + "@" + its occurrence). */
function displayedBody(id: string, bodies: readonly DisplayedBody[]): DisplayedBody | undefined {
  const direct = bodies.find((b) => b.id === id);
  if (direct || !id.includes("@")) return direct;
  const at = id.indexOf("@");
  const base = id.slice(0, at);
  const occurrence = id.slice(at + 1);
  return bodies.find(
    (b) =>
      b.occurrence_id === occurrence && (b.id === base || b.id.endsWith("/" + base) || b.feature_id === base),
  );
}

/** A picked face's model reference through the header's `faces` and `bodies`. */
export function resolveFace(header: unknown, face: number, bodies: readonly DisplayedBody[]): ResolvedFace {
  const h = asRecord(header);
  const entry = asRecord(asList(h.faces)[face]);
  const resultBodies = asList(h.bodies);
  for (const raw of asList(entry.refs).filter(isRecord)) {
    if (typeof raw.body !== "number" || typeof raw.index !== "number") continue;
    const id = asRecord(resultBodies[raw.body]).id;
    if (typeof id !== "string") continue;
    const body = displayedBody(id, bodies);
    const name = body?.faces[raw.index - 1]?.name;
    if (!body || typeof name !== "string" || name.startsWith("?/") || !name.includes("/")) continue;
    const slash = name.indexOf("/");
    const ref: FaceRef = { kind: "face", feature_id: name.slice(0, slash), role: name.slice(slash + 1) };
    if (body.occurrence_id) ref.occurrence = body.occurrence_id;
    return { face, ref, body: raw.body };
  }
  return { face, ref: null, body: null };
}

/** The picked faces resolved, and the warnings the panel shows. */
export function resolveFaces(
  header: unknown,
  faces: readonly number[],
  bodies: readonly DisplayedBody[],
): { resolved: ResolvedFace[]; refs: FaceRef[]; warnings: string[]; severalBodies: boolean } {
  const resolved = faces.map((f) => resolveFace(header, f, bodies));
  const refs = resolved.flatMap((r) => (r.ref ? [r.ref] : []));
  const lost = resolved.filter((r) => !r.ref).length;
  const severalBodies = new Set(resolved.filter((r) => r.ref).map((r) => r.body)).size > 1;
  const warnings: string[] = [];
  if (lost > 0) warnings.push(LEVEL_SET_TEXTS.notInModel(lost));
  if (severalBodies) warnings.push(LEVEL_SET_TEXTS.severalBodies);
  return { resolved, refs, warnings, severalBodies };
}
