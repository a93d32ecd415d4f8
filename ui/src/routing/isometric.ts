// The isometric drawing of a route laid out on the page: the backend gives the
// legs and balloon points in drawing units; the page scales them into a 528 px
// square, puts each leg's length beside its middle segment and each balloon
// where it covers nothing, and numbers the parts.

import { asList, asRecord, isRecord } from "../base/json";
import {
  axisBox,
  Obstacles,
  segmentBox,
  textWidth,
  TEXT_HEIGHT,
  viewBoxAround,
  type Box,
  type P2,
} from "./labelBoxes";

export interface IsoLeg {
  item: string;
  points: P2[];
  length: number | null;
}

export interface IsoBalloon {
  item: string;
  at: P2;
  designation: string;
}

export interface IsoAnswer {
  legs: IsoLeg[];
  balloons: IsoBalloon[];
}

const isP2 = (v: unknown): v is P2 =>
  Array.isArray(v) && v.length >= 2 && typeof v[0] === "number" && typeof v[1] === "number";

export function readIsometric(raw: unknown): IsoAnswer {
  const r = asRecord(raw);
  return {
    legs: asList(r.legs)
      .filter(isRecord)
      .map((l) => ({
        item: typeof l.item === "string" ? l.item : "",
        points: asList(l.points)
          .filter(isP2)
          .map((p) => [p[0], p[1]] as P2),
        length: typeof l.length === "number" && Number.isFinite(l.length) ? l.length : null,
      })),
    balloons: asList(r.balloons)
      .filter(isRecord)
      .filter((b) => isP2(b.at))
      .map((b) => ({
        item: typeof b.item === "string" ? b.item : "",
        at: [(b.at as P2)[0], (b.at as P2)[1]] as P2,
        designation: typeof b.designation === "string" ? b.designation : "",
      })),
  };
}

export const ISO_SIZE = 528;
export const ISO_MARGIN = 56;
const LEG_HALF = 2;
const DOT_HALF = 2.5;
const BALLOON_RADIUS = 9;
const LEADER_GAP = 4;
const LENGTH_GAPS = [0, 8, 18, 30];
const LENGTH_SHIFTS = [0, -0.4, 0.4, -0.8, 0.8];
const BALLOON_DISTANCES = [24, 36, 50, 66, 84, 106, 130];
/** The text's centre line sits this far above its baseline. */
export const BASELINE_DROP = TEXT_HEIGHT * 0.35;

/** Maps drawing points into the page: the legs' bounds (and the unit box) scaled into 528 px, y up. */
export function isoMapping(legs: readonly IsoLeg[]): (p: P2) => P2 {
  let x0 = 0;
  let y0 = 0;
  let x1 = 1;
  let y1 = 1;
  for (const leg of legs)
    for (const [x, y] of leg.points) {
      x0 = Math.min(x0, x);
      y0 = Math.min(y0, y);
      x1 = Math.max(x1, x);
      y1 = Math.max(y1, y);
    }
  const scale = ISO_SIZE / Math.max(x1 - x0, y1 - y0, 1);
  return ([x, y]) => [ISO_MARGIN + (x - x0) * scale, ISO_MARGIN + (y1 - y) * scale];
}

export interface PlacedLabel {
  text: string;
  x: number;
  y: number;
  box: Box;
}

export interface PlacedBalloon {
  position: number;
  designation: string;
  dot: P2;
  centre: P2;
  leader: [P2, P2];
}

export interface PartRow {
  position: number;
  quantity: number;
  designation: string;
}

export interface IsoLayout {
  legs: P2[][];
  lengths: PlacedLabel[];
  balloons: PlacedBalloon[];
  parts: PartRow[];
  viewBox: { x: number; y: number; width: number; height: number };
}

/** Parts by designation in order of first appearance, numbered from 1. */
export function isoParts(balloons: readonly IsoBalloon[]): PartRow[] {
  const rows = new Map<string, PartRow>();
  for (const b of balloons) {
    const row = rows.get(b.designation);
    if (row) row.quantity++;
    else rows.set(b.designation, { position: rows.size + 1, quantity: 1, designation: b.designation });
  }
  return [...rows.values()];
}

/** The first candidate that overlaps nothing, else the one that overlaps least. */
function cheapest<T>(candidates: Iterable<T>, cost: (candidate: T, limit: number) => number): T | null {
  let best: T | null = null;
  let bestCost = Infinity;
  for (const candidate of candidates) {
    const c = cost(candidate, bestCost);
    if (c === 0) return candidate;
    if (c < bestCost) {
      best = candidate;
      bestCost = c;
    }
  }
  return best;
}

function* lengthCandidates(a: P2, b: P2, text: string): Generator<PlacedLabel> {
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  const length = Math.hypot(dx, dy);
  const [sx, sy] = length > 1e-12 ? [dx / length, dy / length] : [1, 0];
  const [cx, cy] = [-sy, sx];
  const w = textWidth(text);
  const f = Math.abs(cx) * (w / 2) + Math.abs(cy) * (TEXT_HEIGHT / 2);
  const mid: P2 = [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2];
  for (const e of LENGTH_GAPS)
    for (const t of LENGTH_SHIFTS)
      for (const side of [1, -1]) {
        const off = side * (f + 5 + e);
        const x = mid[0] + sx * t * (length / 2) + cx * off;
        const y = mid[1] + sy * t * (length / 2) + cy * off;
        yield { text, x, y, box: axisBox(x, y, w / 2, TEXT_HEIGHT / 2) };
      }
}

const unit = (x: number, y: number): P2 => {
  const l = Math.hypot(x, y);
  return l > 1e-12 ? [x / l, y / l] : [1, 0];
};

/** The directions a balloon tries: its leg's normal away from the centre, the opposite, then every 22.5°. */
function balloonDirections(leg: P2[] | undefined, dot: P2, centre: P2): P2[] {
  const out: P2[] = [];
  if (leg && leg.length >= 2) {
    const [a, b] = [leg[0], leg[leg.length - 1]];
    let n = unit(-(b[1] - a[1]), b[0] - a[0]);
    if (n[0] * (dot[0] - centre[0]) + n[1] * (dot[1] - centre[1]) < 0) n = [-n[0], -n[1]];
    out.push(n, [-n[0], -n[1]]);
  }
  for (let i = 0; i < 8; i++) out.push([Math.cos((i * Math.PI) / 4), Math.sin((i * Math.PI) / 4)]);
  for (let i = 0; i < 8; i++)
    out.push([Math.cos(((i + 0.5) * Math.PI) / 4), Math.sin(((i + 0.5) * Math.PI) / 4)]);
  return out;
}

export function layoutIsometric(answer: IsoAnswer): IsoLayout {
  const map = isoMapping(answer.legs);
  const legs = answer.legs.map((l) => l.points.map(map));
  const all = new Obstacles();
  const labels = new Obstacles();
  const dots = new Obstacles();
  for (const leg of legs)
    for (let i = 1; i < leg.length; i++) all.add(segmentBox(leg[i - 1], leg[i], LEG_HALF));
  const dotPoints = answer.balloons.map((b) => map(b.at));
  for (const p of dotPoints) {
    const box = axisBox(p[0], p[1], DOT_HALF, DOT_HALF);
    all.add(box);
    dots.add(box);
  }

  const lengths: PlacedLabel[] = [];
  answer.legs.forEach((leg, i) => {
    const points = legs[i];
    if (leg.length === null || points.length < 2) return;
    const middle = Math.floor((points.length - 1) / 2);
    const text = Math.round(leg.length) + " mm";
    const placed = cheapest(lengthCandidates(points[middle], points[middle + 1], text), (c) =>
      all.count(c.box),
    );
    if (!placed) return;
    lengths.push({ ...placed, y: placed.y + BASELINE_DROP });
    all.add(placed.box);
    labels.add(placed.box);
  });

  const parts = isoParts(answer.balloons);
  const position = new Map(parts.map((p) => [p.designation, p.position]));
  const centre = centreOf(legs);
  const balloons: PlacedBalloon[] = answer.balloons.map((balloon, i) => {
    const dot = dotPoints[i];
    const leg = legs[answer.legs.findIndex((l) => l.item === balloon.item)];
    const directions = balloonDirections(leg, dot, centre);
    const isOwnDot = (index: number) => index === i;
    // The first candidate that covers nothing wins, else the cheapest: counting stops at the best cost so far.
    let chosen: { c: P2; leader: [P2, P2] } | null = null;
    let best = Infinity;
    search: for (const distance of BALLOON_DISTANCES)
      for (const [dx, dy] of directions) {
        const c: P2 = [dot[0] + dx * distance, dot[1] + dy * distance];
        const leader: [P2, P2] = [
          [dot[0] + dx * LEADER_GAP, dot[1] + dy * LEADER_GAP],
          [dot[0] + dx * (distance - BALLOON_RADIUS), dot[1] + dy * (distance - BALLOON_RADIUS)],
        ];
        let cost = all.count(axisBox(c[0], c[1], BALLOON_RADIUS, BALLOON_RADIUS), undefined, best);
        if (cost < best) {
          const line = segmentBox(leader[0], leader[1], 0.5);
          cost += labels.count(line, undefined, best - cost);
          if (cost < best) cost += dots.count(line, isOwnDot, best - cost);
        }
        if (cost < best) {
          chosen = { c, leader };
          best = cost;
          if (cost === 0) break search;
        }
      }
    if (!chosen) throw new Error("a balloon has no candidate");
    all.add(axisBox(chosen.c[0], chosen.c[1], BALLOON_RADIUS, BALLOON_RADIUS));
    all.add(segmentBox(chosen.leader[0], chosen.leader[1], 0.5));
    return {
      position: position.get(balloon.designation) ?? 0,
      designation: balloon.designation,
      dot,
      centre: chosen.c,
      leader: chosen.leader,
    };
  });

  const viewBox = viewBoxAround(all.boxes, 16, 640, 120);
  return { legs, lengths, balloons, parts, viewBox };
}

function centreOf(legs: readonly P2[][]): P2 {
  let x = 0;
  let y = 0;
  let n = 0;
  for (const leg of legs)
    for (const p of leg) {
      x += p[0];
      y += p[1];
      n++;
    }
  return n > 0 ? [x / n, y / n] : [ISO_MARGIN + ISO_SIZE / 2, ISO_MARGIN + ISO_SIZE / 2];
}
