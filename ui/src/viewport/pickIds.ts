/**
 * The pick id space: every face, edge and vertex of the shown bodies gets a
 * 32-bit id, drawn into a small window around the pointer and read back. Ids
 * travel as four bytes (least significant in red), never through float maths,
 * so ids past 2^24 stay exact.
 */

export type PickKind = "face" | "edge" | "vertex" | "body";

export interface PickRange {
  bodyId: string;
  base: number;
  faces: number;
  edges: number;
  vertices: number;
}

export const PICK_ID_EXHAUSTED = "pick id space exhausted";
const MAX_ID = 4_294_967_295;

/** Ranges in body order from base 1: faces first, then edges, then vertices. */
export function assignPickRanges(
  bodies: readonly { id: string; faces: number; edges: number; vertices: number }[],
  first = 1,
): PickRange[] {
  let base = first;
  return bodies.map((b) => {
    const range = { bodyId: b.id, base, faces: b.faces, edges: b.edges, vertices: b.vertices };
    base += b.faces + b.edges + b.vertices;
    if (base > MAX_ID) throw new Error(PICK_ID_EXHAUSTED);
    return range;
  });
}

export interface DecodedId {
  body: number;
  kind: Exclude<PickKind, "body">;
  index: number;
}

/** Finds the body of an id by binary search; 0 and ids past every range are nothing. */
export function decodePickId(ranges: readonly PickRange[], id: number): DecodedId | null {
  if (id === 0) return null;
  let lo = 0;
  let hi = ranges.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (ranges[mid].base <= id) lo = mid + 1;
    else hi = mid - 1;
  }
  const body = hi;
  if (body < 0) return null;
  const r = ranges[body];
  const offset = id - r.base;
  if (offset < r.faces) return { body, kind: "face", index: offset };
  if (offset < r.faces + r.edges) return { body, kind: "edge", index: offset - r.faces };
  if (offset < r.faces + r.edges + r.vertices)
    return { body, kind: "vertex", index: offset - r.faces - r.edges };
  return null;
}

/** The four bytes of an id, least significant first. */
export function idBytes(id: number): [number, number, number, number] {
  return [id & 0xff, (id >>> 8) & 0xff, (id >>> 16) & 0xff, (id >>> 24) & 0xff];
}

/** Ids of a read-back window, rows flipped so row 0 is the top. */
export function windowIds(pixels: Uint8Array, size: number): Uint32Array {
  const ids = new Uint32Array(size * size);
  for (let row = 0; row < size; row++) {
    const from = (size - 1 - row) * size;
    for (let col = 0; col < size; col++) {
      const p = (from + col) * 4;
      ids[row * size + col] =
        (pixels[p] | (pixels[p + 1] << 8) | (pixels[p + 2] << 16) | (pixels[p + 3] << 24)) >>> 0;
    }
  }
  return ids;
}

export interface WindowHit extends DecodedId {
  distance: number;
}

/** The nearest hit of each kind to the window's centre (first found wins ties), and the nearest of any kind. */
export function nearestHits(
  ids: Uint32Array,
  size: number,
  ranges: readonly PickRange[],
): { face?: WindowHit; edge?: WindowHit; vertex?: WindowHit; any?: WindowHit } {
  const centre = (size - 1) / 2;
  const out: { face?: WindowHit; edge?: WindowHit; vertex?: WindowHit; any?: WindowHit } = {};
  for (let row = 0; row < size; row++)
    for (let col = 0; col < size; col++) {
      const decoded = decodePickId(ranges, ids[row * size + col]);
      if (!decoded) continue;
      const distance = (row - centre) ** 2 + (col - centre) ** 2;
      const hit = { ...decoded, distance };
      const best = out[decoded.kind];
      if (!best || distance < best.distance) out[decoded.kind] = hit;
      if (!out.any || distance < out.any.distance) out.any = hit;
    }
  return out;
}

export interface KindFilter {
  face: boolean;
  edge: boolean;
  vertex: boolean;
  body: boolean;
}

/** Without a form's filter: vertex before edge before face, then the body of the nearest hit. */
export function resolvePick(
  hits: ReturnType<typeof nearestHits>,
  allow: KindFilter,
): { body: number; kind: PickKind; index: number } | null {
  if (allow.vertex && hits.vertex) return hits.vertex;
  if (allow.edge && hits.edge) return hits.edge;
  if (allow.face && hits.face) return hits.face;
  if (allow.body && hits.any) return { body: hits.any.body, kind: "body", index: -1 };
  return null;
}

/** The window's side: (2s + 1) pixels, s = max(3, round(radius × pixel ratio)). */
export function pickWindowSize(radius: number, pixelRatio: number): number {
  return 2 * Math.max(3, Math.round(radius * pixelRatio)) + 1;
}
