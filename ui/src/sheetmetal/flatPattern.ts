// The flat pattern of a sheet-metal body as the page reads and draws it: which
// bodies are sheet metal, the request, the drawing's geometry (y up, circles as
// two half arcs), the facts and the bend table's texts, the faces a bend names,
// the Unfold request and the DXF file's name. No React here; the drawing view
// and the drawing workspace's flat views both build on it.

import { asList, asRecord, asText, asNumber } from "../base/json";
import { lastPathSegment, safeFileName } from "../base/fileNames";
import type { BodyMeta } from "../mesh/qovr";

export type Point = readonly [number, number];

export type FlatShape =
  | { kind: "line" | "polyline"; points: Point[] }
  | { kind: "circle"; center: Point; radius: number }
  | { kind: "arc"; center: Point; radius: number; start: number; end: number };

export interface FlatRule {
  bend_radius: number;
  k: number;
  k_tag: string;
  k_source?: string;
}

export interface FlatBend {
  face: string;
  extent: [Point, Point][];
  line: [Point, Point] | null;
  direction: "up" | "down";
  angle_deg: number;
  radius: number;
  k: number;
  k_tag: string;
  k_source?: string;
  allowance: number;
}

export interface FlatAnswer {
  body: string;
  component: string | null;
  width: number;
  height: number;
  area: number;
  thickness: number;
  overlap: number;
  stationary_face: string | null;
  rule: FlatRule;
  outline: FlatShape[];
  bends: FlatBend[];
  dxf?: string;
  filename?: string;
}

export const FLAT_TEXTS = {
  title: "Flat Pattern",
  layoutKey: "flat-pattern",
  none: "No sheet-metal body yet: start with a Sheet Face or a Contour Flange.",
  component: "Component",
  body: "Body",
  root: "Root",
  face: "Stationary face",
  faceInput: "flat-pattern:face",
  defaultFace: "Default: the largest planar face",
  unfolding: "Unfolding",
  drawing: (width: number, height: number) =>
    "Flat pattern " + width.toFixed(2) + " × " + height.toFixed(2) + " mm",
  developed: "Developed size",
  thickness: "Thickness",
  bendRadius: "Bend radius",
  kFactor: "K-factor",
  area: "Area",
  bendCount: "Bends",
  overlap: (area: number) =>
    "The flat overlaps itself (" + area.toFixed(2) + " mm²): flanges collide when unfolded.",
  bends: "Bends",
  columns: ["Bend", "Angle", "R", "K", "BA"] as const,
  unfold: "Unfold",
  exportDxf: "Export DXF",
  dxfMime: "application/dxf",
  dxfFilter: "DXF",
  hint: "Developed flat of a sheet-metal body: bend lines, bend table with K sources, DXF export",
  close: "Close flat pattern",
} as const;

/** The backend may take long to develop a big flat. */
export const FLAT_TIMEOUT_MS = 120_000;
/** Below this the flat does not overlap itself: what is left is numerical noise. */
const OVERLAP_NOISE = 1e-6;

// ---- sheet-metal bodies ---------------------------------------------------------

export interface SheetBody {
  /** The mesh body id up to the first "@". */
  id: string;
  meshId: string;
  component: string | null;
  name: string;
  meta: BodyMeta;
}

export interface SheetGroup {
  component: string | null;
  name: string;
  bodies: SheetBody[];
}

/** The sheet-metal bodies of the shown meshes, one per id, grouped by component (the root first). */
export function sheetMetalGroups(
  metas: readonly BodyMeta[],
  components: readonly { id: string; name?: string }[] = [],
): SheetGroup[] {
  const groups = new Map<string | null, SheetGroup>();
  const seen = new Set<string>();
  for (const meta of metas) {
    if (meta.kind !== undefined || meta.preview !== undefined || !meta.sheet_metal) continue;
    const at = meta.id.indexOf("@");
    const id = at < 0 ? meta.id : meta.id.slice(0, at);
    if (seen.has(id)) continue;
    seen.add(id);
    const component = meta.component_id ?? null;
    let group = groups.get(component);
    if (!group) {
      const name =
        component === null
          ? FLAT_TEXTS.root
          : (components.find((c) => c.id === component)?.name ?? component);
      group = { component, name, bodies: [] };
      groups.set(component, group);
    }
    group.bodies.push({ id, meshId: meta.id, component, name: meta.name || id, meta });
  }
  const root = groups.get(null);
  return root ? [root, ...[...groups.values()].filter((g) => g !== root)] : [...groups.values()];
}

export interface FlatPanel {
  body: string | null;
  face: string | null;
  component?: string | null;
}

/** The group and body the panel shows: its own choice, else the active component's, else the first. */
export function chosenBody(
  groups: readonly SheetGroup[],
  panel: FlatPanel,
  activeComponent: string | null,
): { group: SheetGroup; body: SheetBody } | null {
  if (groups.length === 0) return null;
  const byComponent = (c: string | null | undefined) =>
    c === undefined ? undefined : groups.find((g) => g.component === c);
  const group =
    byComponent(panel.component) ??
    (panel.body !== null ? groups.find((g) => g.bodies.some((b) => b.id === panel.body)) : undefined) ??
    byComponent(activeComponent) ??
    groups[0];
  const body = group.bodies.find((b) => b.id === panel.body) ?? group.bodies[0];
  return { group, body };
}

/** The request for a body's flat; the face null lets the backend take the largest planar one. */
export function flatRequest(
  docId: string,
  body: string,
  face: string | null,
  dxf = false,
): Record<string, unknown> {
  return { doc_id: docId, body, face, svg: false, ...(dxf ? { dxf: true } : {}) };
}

// ---- the answer -------------------------------------------------------------------

function point(raw: unknown): Point {
  const list = asList(raw);
  return [asNumber(list[0], 0), asNumber(list[1], 0)];
}

function segment(raw: unknown): [Point, Point] | null {
  const list = asList(raw);
  return list.length >= 2 ? [point(list[0]), point(list[1])] : null;
}

function shape(raw: unknown): FlatShape | null {
  const s = asRecord(raw);
  const kind = s.kind ?? s.type;
  if (kind === "line" || kind === "polyline") return { kind, points: asList(s.points).map(point) };
  if (kind === "circle") return { kind, center: point(s.center), radius: asNumber(s.radius, 0) };
  if (kind === "arc")
    return {
      kind,
      center: point(s.center),
      radius: asNumber(s.radius, 0),
      start: asNumber(s.start, 0),
      end: asNumber(s.end, 0),
    };
  return null;
}

function bend(raw: unknown): FlatBend {
  const b = asRecord(raw);
  return {
    face: asText(b.face),
    extent: asList(b.extent)
      .map(segment)
      .filter((s): s is [Point, Point] => s !== null),
    line: segment(b.line),
    direction: b.direction === "down" ? "down" : "up",
    angle_deg: asNumber(b.angle_deg, 0),
    radius: asNumber(b.radius, 0),
    k: asNumber(b.k, 0),
    k_tag: asText(b.k_tag),
    ...(typeof b.k_source === "string" ? { k_source: b.k_source } : {}),
    allowance: asNumber(b.allowance, 0),
  };
}

/** The backend's answer read into its shape; missing numbers are 0, unknown shapes are left out. */
export function readFlat(raw: unknown): FlatAnswer {
  const a = asRecord(raw);
  const rule = asRecord(a.rule);
  return {
    body: asText(a.body),
    component: typeof a.component === "string" ? a.component : null,
    width: asNumber(a.width, 0),
    height: asNumber(a.height, 0),
    area: asNumber(a.area, 0),
    thickness: asNumber(a.thickness, 0),
    overlap: asNumber(a.overlap, 0),
    stationary_face: typeof a.stationary_face === "string" ? a.stationary_face : null,
    rule: {
      bend_radius: asNumber(rule.bend_radius, 0),
      k: asNumber(rule.k, 0),
      k_tag: asText(rule.k_tag),
      ...(typeof rule.k_source === "string" ? { k_source: rule.k_source } : {}),
    },
    outline: asList(a.outline)
      .map(shape)
      .filter((s): s is FlatShape => s !== null),
    bends: asList(a.bends).map(bend),
    ...(typeof a.dxf === "string" ? { dxf: a.dxf } : {}),
    ...(typeof a.filename === "string" ? { filename: a.filename } : {}),
  };
}

// ---- the drawing ------------------------------------------------------------------

export interface FlatFrame {
  viewBox: string;
  margin: number;
  stroke: number;
}

const fixed = (n: number) => String(Math.round(n * 1e4) / 1e4);
// The drawing's y points up: model y is negated on the way into SVG.
const at = (p: Point) => fixed(p[0]) + " " + fixed(-p[1]);

function shapeBounds(shapes: readonly FlatShape[]): [number, number, number, number] | null {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  const grow = (x: number, y: number) => {
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  };
  for (const s of shapes) {
    if ("points" in s) {
      for (const p of s.points) grow(p[0], p[1]);
    } else {
      grow(s.center[0] - s.radius, s.center[1] - s.radius);
      grow(s.center[0] + s.radius, s.center[1] + s.radius);
    }
  }
  return minX <= maxX ? [minX, minY, maxX, maxY] : null;
}

/** The view box around the flat with a margin of 4 % of its larger side (at least 1), and the stroke width. */
export function flatFrame(flat: Pick<FlatAnswer, "width" | "height" | "outline">): FlatFrame {
  const margin = 0.04 * Math.max(flat.width, flat.height, 1);
  const stroke = 0.004 * Math.max(flat.width, flat.height);
  const [minX, minY, maxX, maxY] = shapeBounds(flat.outline) ?? [0, 0, flat.width, flat.height];
  const viewBox = [minX - margin, -maxY - margin, maxX - minX + 2 * margin, maxY - minY + 2 * margin]
    .map(fixed)
    .join(" ");
  return { viewBox, margin, stroke };
}

function onCircle(center: Point, radius: number, degrees: number): Point {
  const r = (degrees * Math.PI) / 180;
  return [center[0] + radius * Math.cos(r), center[1] + radius * Math.sin(r)];
}

/** Whether a counter-clockwise arc from `start` to `end` (degrees) sweeps more than half a turn. */
export function largeArc(start: number, end: number): boolean {
  const sweep = (((end - start) % 360) + 360) % 360;
  return sweep > 180;
}

/** A shape's SVG path data; counter-clockwise arcs stay counter-clockwise once y points up. */
export function shapePath(shape: FlatShape): string {
  switch (shape.kind) {
    case "line":
    case "polyline":
      return shape.points.map((p, i) => (i === 0 ? "M" : "L") + at(p)).join(" ");
    case "circle": {
      const r = fixed(shape.radius);
      const a = at([shape.center[0] + shape.radius, shape.center[1]]);
      const b = at([shape.center[0] - shape.radius, shape.center[1]]);
      return `M${a} A${r} ${r} 0 0 0 ${b} A${r} ${r} 0 0 0 ${a}`;
    }
    case "arc": {
      if (Math.abs(shape.end - shape.start) >= 360)
        return shapePath({ kind: "circle", center: shape.center, radius: shape.radius });
      const r = fixed(shape.radius);
      const from = at(onCircle(shape.center, shape.radius, shape.start));
      const to = at(onCircle(shape.center, shape.radius, shape.end));
      return `M${from} A${r} ${r} 0 ${largeArc(shape.start, shape.end) ? 1 : 0} 0 ${to}`;
    }
  }
}

/** The outline as one path: one element for thousands of shapes keeps the first drawing quick. */
export function outlinePath(shapes: readonly FlatShape[]): string {
  return shapes.map(shapePath).join(" ");
}

export function segmentsPath(segments: readonly (readonly [Point, Point])[]): string {
  return segments.map(([a, b]) => "M" + at(a) + " L" + at(b)).join(" ");
}

// ---- facts and the bend table -----------------------------------------------------

export interface FlatFact {
  label: string;
  value: string;
  tag?: { tag: string; source?: string };
}

const mm3 = (n: number) => n.toFixed(3) + " mm";

export function flatFacts(flat: FlatAnswer): FlatFact[] {
  return [
    { label: FLAT_TEXTS.developed, value: flat.width.toFixed(3) + " × " + flat.height.toFixed(3) + " mm" },
    { label: FLAT_TEXTS.thickness, value: mm3(flat.thickness) },
    { label: FLAT_TEXTS.bendRadius, value: mm3(flat.rule.bend_radius) },
    {
      label: FLAT_TEXTS.kFactor,
      value: flat.rule.k.toFixed(3),
      tag: { tag: flat.rule.k_tag, ...(flat.rule.k_source ? { source: flat.rule.k_source } : {}) },
    },
    { label: FLAT_TEXTS.area, value: flat.area.toFixed(1) + " mm²" },
    { label: FLAT_TEXTS.bendCount, value: String(flat.bends.length) },
  ];
}

/** The warning of a flat that runs into itself, or none. */
export function overlapText(flat: Pick<FlatAnswer, "overlap">): string | null {
  return flat.overlap > OVERLAP_NOISE ? FLAT_TEXTS.overlap(flat.overlap) : null;
}

export interface BendRow {
  direction: "up" | "down";
  angle: string;
  radius: string;
  k: string;
  allowance: string;
  summary: string;
}

/** A bend as one line: "UP 90.000° R2 K0.44 BA3.82". */
export function bendSummary(
  b: Pick<FlatBend, "direction" | "angle_deg" | "radius" | "k" | "allowance">,
): string {
  return [
    b.direction.toUpperCase(),
    b.angle_deg.toFixed(3) + "°",
    "R" + b.radius,
    "K" + b.k,
    "BA" + b.allowance,
  ].join(" ");
}

export function bendRow(b: FlatBend): BendRow {
  return {
    direction: b.direction,
    angle: b.angle_deg.toFixed(2) + "°",
    radius: b.radius.toFixed(3),
    k: b.k.toFixed(3),
    allowance: b.allowance.toFixed(3),
    summary: bendSummary(b),
  };
}

/** The body's faces a bend names: its face exactly, or that name followed by "#" and more. */
export function bendFaces(bendFace: string, faces: readonly { name: string }[]): string[] {
  if (bendFace === "") return [];
  return faces.filter((f) => f.name === bendFace || f.name.startsWith(bendFace + "#")).map((f) => f.name);
}

// ---- Unfold and DXF ---------------------------------------------------------------

/** The `sheet_unfold` feature's face from a face name: the feature id before the first "/", the role after it. */
export function unfoldFace(face: string): { feature_id: string; role: string; kind: "face" } | null {
  const slash = face.indexOf("/");
  if (slash <= 0) return null;
  return { feature_id: face.slice(0, slash), role: face.slice(slash + 1), kind: "face" };
}

/** The DXF's file name: the backend's (its last segment only), else document name, body and "-flat.dxf". */
export function dxfFileName(filename: string | undefined, documentName: string | null, body: string): string {
  const suggested = filename ? safeFileName(lastPathSegment(filename)) : "";
  if (suggested !== "" && suggested !== "." && suggested !== "..") return suggested;
  const base = safeFileName(documentName && documentName !== "" ? documentName : "part");
  return base + "-" + body.replace(/[/[\]]/g, "_") + "-flat.dxf";
}
