/**
 * Triangulation of a simple polygon with holes, by ear clipping after each hole
 * is joined to the outline by a bridge. Meant for the handful of outlines the
 * demonstration bodies need, so it favours plainness over speed.
 */

export type Vec2 = [number, number];
export type Triangle = [number, number, number];

const cross = (o: Vec2, a: Vec2, b: Vec2) => (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
const same = (a: Vec2, b: Vec2) => a[0] === b[0] && a[1] === b[1];

function signedArea(points: Vec2[], ring: number[]): number {
  let area = 0;
  for (let i = 0; i < ring.length; i++) {
    const a = points[ring[i]];
    const b = points[ring[(i + 1) % ring.length]];
    area += a[0] * b[1] - b[0] * a[1];
  }
  return area / 2;
}

/** Whether the segments cross or touch anywhere except at a shared end point. */
function blocks(p: Vec2, q: Vec2, a: Vec2, b: Vec2): boolean {
  if (same(p, a) || same(p, b) || same(q, a) || same(q, b)) return false;
  const d1 = cross(p, q, a);
  const d2 = cross(p, q, b);
  const d3 = cross(a, b, p);
  const d4 = cross(a, b, q);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  const onSegment = (s: Vec2, t: Vec2, r: Vec2) =>
    Math.min(s[0], t[0]) <= r[0] &&
    r[0] <= Math.max(s[0], t[0]) &&
    Math.min(s[1], t[1]) <= r[1] &&
    r[1] <= Math.max(s[1], t[1]);
  return (
    (d1 === 0 && onSegment(p, q, a)) ||
    (d2 === 0 && onSegment(p, q, b)) ||
    (d3 === 0 && onSegment(a, b, p)) ||
    (d4 === 0 && onSegment(a, b, q))
  );
}

function ringEdges(ring: number[]): [number, number][] {
  return ring.map((v, i) => [v, ring[(i + 1) % ring.length]]);
}

/**
 * Joins a hole (clockwise) into the ring (counter-clockwise) through a bridge from
 * the hole's right-most vertex to the nearest ring vertex it can see to its right.
 */
function bridge(points: Vec2[], ring: number[], hole: number[], others: number[][]): number[] {
  let m = 0;
  for (let i = 1; i < hole.length; i++) if (points[hole[i]][0] > points[hole[m]][0]) m = i;
  const from = points[hole[m]];
  const edges = [...ringEdges(ring), ...ringEdges(hole), ...others.flatMap(ringEdges)];
  const candidates = ring
    .map((v, at) => ({ v, at, d: Math.hypot(points[v][0] - from[0], points[v][1] - from[1]) }))
    .filter(({ v }) => points[v][0] >= from[0])
    .sort((a, b) => a.d - b.d);
  const visible = candidates.find(({ v }) =>
    edges.every(([a, b]) => !blocks(from, points[v], points[a], points[b])),
  );
  const target = visible ?? candidates[0] ?? { at: 0 };
  const holeFromM = [...hole.slice(m), ...hole.slice(0, m)];
  return [...ring.slice(0, target.at + 1), ...holeFromM, hole[m], ...ring.slice(target.at)];
}

function insideOrOn(p: Vec2, a: Vec2, b: Vec2, c: Vec2): boolean {
  return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

function clipEars(points: Vec2[], ring: number[]): Triangle[] {
  const triangles: Triangle[] = [];
  const r = ring.slice();
  while (r.length > 3) {
    const n = r.length;
    let clipped = false;
    for (let i = 0; i < n && !clipped; i++) {
      const ia = r[(i + n - 1) % n];
      const ib = r[i];
      const ic = r[(i + 1) % n];
      const [a, b, c] = [points[ia], points[ib], points[ic]];
      if (cross(a, b, c) <= 0) continue;
      const blocked = r.some((v) => {
        if (v === ia || v === ib || v === ic) return false;
        const p = points[v];
        return !same(p, a) && !same(p, b) && !same(p, c) && insideOrOn(p, a, b, c);
      });
      if (blocked) continue;
      triangles.push([ia, ib, ic]);
      r.splice(i, 1);
      clipped = true;
    }
    if (clipped) continue;
    // Only degenerate corners are left (collinear runs, touching bridges): a corner
    // of no area can go without a triangle; otherwise give up on the remainder.
    const flat = r.findIndex(
      (v, i) => cross(points[r[(i + n - 1) % n]], points[v], points[r[(i + 1) % n]]) === 0,
    );
    if (flat < 0) break;
    r.splice(flat, 1);
  }
  if (r.length === 3 && cross(points[r[0]], points[r[1]], points[r[2]]) > 0)
    triangles.push([r[0], r[1], r[2]]);
  return triangles;
}

/**
 * Triangles over the outline minus the holes. Indices count the outline's points
 * first, then each hole's points in turn. Either winding is accepted.
 */
export function triangulatePolygon(outline: Vec2[], holes: Vec2[][] = []): Triangle[] {
  const points: Vec2[] = [...outline, ...holes.flat()];
  let ring = outline.map((_, i) => i);
  if (signedArea(points, ring) < 0) ring.reverse();
  let offset = outline.length;
  const holeRings = holes.map((hole) => {
    const r = hole.map((_, i) => offset + i);
    offset += hole.length;
    return signedArea(points, r) > 0 ? r.reverse() : r;
  });
  const maxX = (r: number[]) => Math.max(...r.map((v) => points[v][0]));
  const pending = holeRings.filter((r) => r.length >= 3).sort((a, b) => maxX(b) - maxX(a));
  while (pending.length) {
    const hole = pending.shift()!;
    ring = bridge(points, ring, hole, pending);
  }
  return clipEars(points, ring);
}
