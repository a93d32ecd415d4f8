// A harness laid flat on the nailboard: the backend gives the flattened
// segments, nodes, clips and connectors in millimetres; the page scales them so
// the shortest leg still carries a readable label, puts each connector's label
// and each segment's length beside them where they cover nothing, and shrinks
// the scale when labels spill past the board's sides.

import { asList, asRecord, isRecord, asNumber } from "../base/json";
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

export interface FlatSegment {
  id: string;
  a: string;
  b: string;
  points: P2[];
  trunk: boolean;
  length: number | null;
  diameter: number | null;
  wires: string[];
  sleeving: string;
}

export interface FlatConnector {
  node: string;
  position: P2;
  label: string;
  pins: { pin: string; wires: string[] }[];
}

export interface FlatAnswer {
  segments: FlatSegment[];
  nodes: Record<string, P2>;
  breakouts: string[];
  clips: { id: string; position: P2 }[];
  connectors: FlatConnector[];
  bounds: [P2, P2] | null;
  warnings: string[];
}

const isP2 = (v: unknown): v is P2 =>
  Array.isArray(v) && v.length >= 2 && typeof v[0] === "number" && typeof v[1] === "number";
const p2 = (v: P2): P2 => [v[0], v[1]];
const str = (v: unknown) => (typeof v === "string" ? v : typeof v === "number" ? String(v) : "");
const strings = (v: unknown) => asList(v).map(str).filter(Boolean);

export function readFlatten(raw: unknown): FlatAnswer {
  const r = asRecord(raw);
  const nodes: Record<string, P2> = {};
  for (const [id, p] of Object.entries(asRecord(r.nodes))) if (isP2(p)) nodes[id] = p2(p);
  const bounds = asList(r.bounds);
  return {
    segments: asList(r.segments)
      .filter(isRecord)
      .map((s) => ({
        id: str(s.id),
        a: str(s.a),
        b: str(s.b),
        points: asList(s.points).filter(isP2).map(p2),
        trunk: s.trunk === true,
        length: asNumber(s.length, null),
        diameter: asNumber(s.diameter, null),
        wires: strings(s.wires),
        sleeving: str(s.sleeving),
      })),
    nodes,
    breakouts: strings(r.breakouts),
    clips: asList(r.clips)
      .filter(isRecord)
      .filter((c) => isP2(c.position))
      .map((c) => ({ id: str(c.id), position: p2(c.position as P2) })),
    connectors: asList(r.connectors)
      .filter(isRecord)
      .filter((c) => isP2(c.position))
      .map((c) => ({
        node: str(c.node),
        position: p2(c.position as P2),
        label: str(c.label),
        pins: asList(c.pins)
          .filter(isRecord)
          .map((p) => ({ pin: str(p.pin), wires: strings(p.wires) })),
      })),
    bounds: bounds.length === 2 && isP2(bounds[0]) && isP2(bounds[1]) ? [p2(bounds[0]), p2(bounds[1])] : null,
    warnings: strings(r.warnings),
  };
}

export const BOARD_WIDTH = 624;
export const MIN_LEG_PX = 56;
/**
 * The largest a board is drawn: 48 panel widths along its longer side. Without it
 * a leg of 0.01 mm would ask 5,600 px per millimetre; a 1 m harness whose shortest
 * leg is 2 mm already takes 45 widths at the 56 px its labels need.
 */
export const MAX_BOARD_PX = 48 * BOARD_WIDTH;
const CONNECTOR_HALF = 8;
const CONNECTOR_GAPS = [0, 12, 26, 40];
const OPPOSITE_GAPS = [0, 12, 26];
const SEGMENT_TRIES: readonly ["full" | "short", number][] = [
  ["full", 0],
  ["full", 16],
  ["short", 0],
  ["short", 16],
  ["full", 32],
  ["short", 32],
  ["short", 48],
];
const SEGMENT_SHIFTS = [0, -0.25, 0.25, -0.5, 0.5];

interface Frame {
  x0: number;
  y1: number;
  d: number;
  width: number;
  minimum: number;
}

function legLength(a: P2, b: P2) {
  return Math.hypot(b[0] - a[0], b[1] - a[1]);
}

/** The drawing's extent and the smallest scale that gives the shortest first leg its 56 px (bounded). */
export function boardFrame(flat: Pick<FlatAnswer, "segments" | "bounds" | "nodes">): Frame {
  let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
  const take = ([x, y]: P2) => {
    x0 = Math.min(x0, x);
    y0 = Math.min(y0, y);
    x1 = Math.max(x1, x);
    y1 = Math.max(y1, y);
  };
  if (flat.bounds) flat.bounds.forEach(take);
  else {
    flat.segments.forEach((s) => s.points.forEach(take));
    Object.values(flat.nodes).forEach(take);
  }
  if (!Number.isFinite(x0)) [x0, y0, x1, y1] = [0, 0, 1, 1];
  const width = Math.max(x1 - x0, 1);
  const d = Math.max(width, y1 - y0, 1);
  let shortest = Infinity;
  for (const s of flat.segments) {
    if (s.points.length < 2) continue;
    const l = legLength(s.points[0], s.points[1]);
    if (l > 1e-6) shortest = Math.min(shortest, l);
  }
  const minimum = Math.min(MIN_LEG_PX / Math.min(shortest, d), MAX_BOARD_PX / d);
  return { x0, y1, d, width, minimum };
}

export function boardScale(frame: Frame, spill = 0): number {
  return Math.max((BOARD_WIDTH - spill) / frame.d, frame.minimum);
}

export interface BoardLabel {
  text: string;
  x: number;
  y: number;
  /** Degrees, for the segment labels laid along their leg. */
  angle: number;
  box: Box;
}

export interface BoardSegment {
  id: string;
  points: P2[];
  trunk: boolean;
  title: string;
  label: BoardLabel | null;
}

export interface BoardLayout {
  scale: number;
  segments: BoardSegment[];
  breakouts: P2[];
  clips: P2[];
  connectors: { node: string; at: P2; label: BoardLabel }[];
  viewBox: { x: number; y: number; width: number; height: number };
}

export const segmentText = (s: FlatSegment, short: boolean): string => {
  const length = s.length === null ? "-" : Math.round(s.length) + " mm";
  return short || s.diameter === null ? length : length + " · Ø" + s.diameter.toFixed(1);
};

function cheapest<T extends { box: Box }>(candidates: Iterable<T>, obstacles: Obstacles): T | null {
  let best: T | null = null;
  let bestCost = Infinity;
  for (const c of candidates) {
    const cost = obstacles.count(c.box, undefined, bestCost);
    if (cost === 0) return c;
    if (cost < bestCost) [best, bestCost] = [c, cost];
  }
  return best;
}

function layoutAt(flat: FlatAnswer, frame: Frame, scale: number): BoardLayout {
  const map = ([x, y]: P2): P2 => [(x - frame.x0) * scale, (frame.y1 - y) * scale];
  const obstacles = new Obstacles();
  const segments = flat.segments.map((s) => ({ s, points: s.points.map(map) }));
  for (const { s, points } of segments)
    for (let i = 1; i < points.length; i++)
      obstacles.add(segmentBox(points[i - 1], points[i], s.trunk ? 2 : 1));
  const nodeAt = (id: string): P2 | null => (flat.nodes[id] ? map(flat.nodes[id]) : null);
  const connectors = flat.connectors.map((c) => ({ c, at: map(c.position) }));
  for (const { at } of connectors) obstacles.add(axisBox(at[0], at[1], CONNECTOR_HALF, CONNECTOR_HALF));

  const placedConnectors = connectors.map(({ c, at }) => {
    const segment = flat.segments.find((s) => s.a === c.node || s.b === c.node);
    const far = segment ? nodeAt(segment.a === c.node ? segment.b : segment.a) : null;
    const r = far ? unitOf(far[0] - at[0], far[1] - at[1]) : ([1, 0] as P2);
    const w = textWidth(c.label);
    const candidates = function* () {
      const sideways = Math.abs(r[0]) > 0.35;
      // Away from the segment first, then the opposite side.
      const away = sideways ? (r[0] > 0 ? -1 : 1) : r[1] > 0 ? -1 : 1;
      for (const [sign, gaps] of [
        [away, CONNECTOR_GAPS],
        [-away, OPPOSITE_GAPS],
      ] as const)
        for (const gap of gaps) {
          const x = sideways ? at[0] + sign * (CONNECTOR_HALF + gap + w / 2) : at[0];
          const y = sideways ? at[1] : at[1] + sign * (CONNECTOR_HALF + gap + TEXT_HEIGHT / 2);
          yield { text: c.label, x, y, angle: 0, box: axisBox(x, y, w / 2, TEXT_HEIGHT / 2) };
        }
    };
    const label = cheapest(candidates(), obstacles)!;
    obstacles.add(label.box);
    return { node: c.node, at, label };
  });

  const trunkYs = segments.filter(({ s }) => s.trunk).flatMap(({ points }) => points.map((p) => p[1]));
  const trunkLevel = trunkYs.length > 0 ? trunkYs.reduce((a, y) => a + y, 0) / trunkYs.length : null;
  const order = [...segments].sort((a, b) => Number(b.s.trunk) - Number(a.s.trunk));
  const labels = new Map<string, BoardLabel | null>();
  for (const { s, points } of order) {
    labels.set(s.id, segmentLabel(s, points, trunkLevel, obstacles));
  }
  return {
    scale,
    segments: segments.map(({ s, points }) => {
      const label = labels.get(s.id) ?? null;
      return { id: s.id, points, trunk: s.trunk, title: s.id + ": " + segmentText(s, false), label };
    }),
    breakouts: flat.breakouts.flatMap((id) => {
      const at = nodeAt(id);
      return at ? [at] : [];
    }),
    clips: flat.clips.map((c) => map(c.position)),
    connectors: placedConnectors,
    viewBox: viewBoxAround(obstacles.boxes, 8, 640, 120),
  };
}

const unitOf = (x: number, y: number): P2 => {
  const l = Math.hypot(x, y);
  return l > 1e-12 ? [x / l, y / l] : [1, 0];
};

function segmentLabel(
  s: FlatSegment,
  points: P2[],
  trunkLevel: number | null,
  obstacles: Obstacles,
): BoardLabel | null {
  if (points.length < 2) return null;
  let longest = 1;
  for (let i = 2; i < points.length; i++)
    if (legLength(points[i - 1], points[i]) > legLength(points[longest - 1], points[longest])) longest = i;
  const [a, b] = [points[longest - 1], points[longest]];
  let c = unitOf(b[0] - a[0], b[1] - a[1]);
  // Reads left to right, or bottom to top when vertical.
  if (c[0] < -1e-9 || (Math.abs(c[0]) <= 1e-9 && c[1] > 0)) c = [-c[0], -c[1]];
  const u: P2 = [c[1], -c[0]];
  const mid: P2 = [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2];
  const length = legLength(a, b);
  const upFirst = s.trunk || trunkLevel === null || mid[1] <= trunkLevel;
  // u points up the screen when the label reads left to right.
  const sides = u[1] <= 0 === upFirst ? [1, -1] : [-1, 1];
  const offset = 10 + (s.trunk ? 2 : 1);
  const angle = (Math.atan2(c[1], c[0]) * 180) / Math.PI;
  const candidates = function* () {
    for (const [kind, extra] of SEGMENT_TRIES) {
      const text = segmentText(s, kind === "short");
      const w = textWidth(text);
      for (const side of sides)
        for (const t of SEGMENT_SHIFTS) {
          const along = t * length;
          const off = side * (offset + extra + TEXT_HEIGHT / 2);
          const x = mid[0] + c[0] * along + u[0] * off;
          const y = mid[1] + c[1] * along + u[1] * off;
          yield {
            text,
            x,
            y,
            angle,
            box: { cx: x, cy: y, ux: c[0], uy: c[1], hu: w / 2, hv: TEXT_HEIGHT / 2 },
          };
        }
    }
  };
  const label = cheapest(candidates(), obstacles);
  if (label) obstacles.add(label.box);
  return label;
}

/** How far the labels reach past the board's left edge and past its right edge. */
function spillOf(layout: BoardLayout, right: number): number {
  let left = 0;
  let over = 0;
  const labels = [
    ...layout.connectors.map((c) => c.label),
    ...layout.segments.flatMap((s) => (s.label ? [s.label] : [])),
  ];
  for (const l of labels) {
    const reachX = Math.abs(l.box.ux) * l.box.hu + Math.abs(l.box.uy) * l.box.hv;
    left = Math.max(left, -(l.box.cx - reachX));
    over = Math.max(over, l.box.cx + reachX - right);
  }
  return left + over;
}

export function layoutNailboard(flat: FlatAnswer): BoardLayout {
  const frame = boardFrame(flat);
  let scale = boardScale(frame);
  let layout = layoutAt(flat, frame, scale);
  for (let pass = 0; pass < 2; pass++) {
    const spill = spillOf(layout, frame.width * scale);
    if (spill <= 0) break;
    const next = boardScale(frame, spill);
    if (Math.abs(next - scale) < scale * 0.001) break;
    scale = next;
    layout = layoutAt(flat, frame, scale);
  }
  return layout;
}
