// Routes as the page reads them from the document, and the rules of the Routing
// workspace that need no screen: anchors and their keys, which C-points take a
// route kind, where drawing continues, where a click in empty space or on a
// segment lands, and the texts of the browser's Routes section.

import { asList, asRecord, isRecord, asText } from "../base/json";
import { matches } from "../browser/filter";
import { add, dot, scale, sub, type Vec3 } from "../base/vec3";
import type { Document, Feature } from "../schema";
import { instances } from "../store";

export const ROUTE_KINDS = ["pipe", "tube", "hose", "cable", "harness", "busbar", "duct"] as const;
export type RouteKind = (typeof ROUTE_KINDS)[number];

export const KIND_LABELS: Record<RouteKind, string> = {
  pipe: "Pipe",
  tube: "Tube",
  hose: "Hose",
  cable: "Cable",
  harness: "Harness",
  busbar: "Busbar",
  duct: "Duct",
};

export const PATH_TYPES = ["orthogonal", "line", "spline", "curve"] as const;
export type PathType = (typeof PATH_TYPES)[number];

export const FITTINGS = [
  "auto",
  "none",
  "elbow",
  "bend",
  "tee",
  "cross",
  "reducer",
  "cap",
  "flange",
  "coupling",
] as const;
export const CLIPS = ["p_clamp", "tie", "grommet"] as const;
export const clipLabel = (clip: string) => clip.replaceAll("_", "-");
/** A kind or item name with its underscores read as blanks. */
export const spaced = (text: string) => text.replaceAll("_", " ");

export type Anchor =
  | { kind: "cpoint"; occurrence?: string; feature_id: string }
  | { kind: "route_node"; route_id: string; node_id: string };

export interface RouteNode {
  id: string;
  name: string;
  anchor: Anchor | null;
  position: Vec3 | null;
}

export interface RouteSegment {
  id: string;
  a: string;
  b: string;
  path: string | null;
  twist: unknown;
}

export interface Route {
  id: string;
  name: string;
  kind: RouteKind;
  spec: string;
  size: string;
  nodes: RouteNode[];
  segments: RouteSegment[];
  fittings: { node: string; fitting: string; flip: boolean }[];
  constraints: Record<string, unknown>[];
  wires: Record<string, unknown>[];
  spools: { id: string; name: string; segments: string[] }[];
  raw: Record<string, unknown>;
  visible: boolean;
  suppressed: boolean;
}

const strOr = (value: unknown, fallback: string) => (typeof value === "string" && value ? value : fallback);

function readVec(value: unknown): Vec3 | null {
  return Array.isArray(value) && value.length === 3 && value.every((n) => typeof n === "number")
    ? [value[0], value[1], value[2]]
    : null;
}

export function readAnchor(value: unknown): Anchor | null {
  if (!isRecord(value)) return null;
  if (value.kind === "cpoint" && typeof value.feature_id === "string")
    return {
      kind: "cpoint",
      ...(typeof value.occurrence === "string" ? { occurrence: value.occurrence } : {}),
      feature_id: value.feature_id,
    };
  if (value.kind === "route_node" && typeof value.route_id === "string" && typeof value.node_id === "string")
    return { kind: "route_node", route_id: value.route_id, node_id: value.node_id };
  return null;
}

export function readRoute(raw: Record<string, unknown>): Route {
  const kind = (ROUTE_KINDS as readonly string[]).includes(asText(raw.kind))
    ? (raw.kind as RouteKind)
    : "pipe";
  const id = asText(raw.id);
  return {
    id,
    name: strOr(raw.name, id),
    kind,
    spec: asText(raw.spec),
    size: asText(raw.size),
    nodes: asList(raw.nodes).map((n) => {
      const node = asRecord(n);
      return {
        id: asText(node.id),
        name: strOr(node.name, asText(node.id)),
        anchor: readAnchor(node.anchor),
        position: readVec(node.position),
      };
    }),
    segments: asList(raw.segments).map((s) => {
      const seg = asRecord(s);
      return {
        id: asText(seg.id),
        a: asText(seg.a),
        b: asText(seg.b),
        path: typeof seg.path === "string" ? seg.path : null,
        twist: seg.twist,
      };
    }),
    fittings: asList(raw.fittings).map((f) => {
      const fitting = asRecord(f);
      return { node: asText(fitting.node), fitting: asText(fitting.fitting), flip: fitting.flip === true };
    }),
    constraints: asList(raw.constraints).filter(isRecord),
    wires: asList(raw.wires).filter(isRecord),
    spools: asList(raw.spools).map((s) => {
      const spool = asRecord(s);
      return {
        id: asText(spool.id),
        name: strOr(spool.name, asText(spool.id)),
        segments: asList(spool.segments).filter((x): x is string => typeof x === "string"),
      };
    }),
    raw,
    visible: raw.visible !== false,
    suppressed: raw.suppressed === true,
  };
}

export function documentRoutes(doc: Pick<Document, "routes"> | null | undefined): Route[] {
  return (doc?.routes ?? []).filter((r) => typeof r.id === "string").map(readRoute);
}

export function anchorKey(anchor: Anchor): string {
  return anchor.kind === "cpoint"
    ? "cpoint:" + (anchor.occurrence ?? "") + ":" + anchor.feature_id
    : "node:" + anchor.route_id + ":" + anchor.node_id;
}

/** A C-point of this type takes the route kind: "any", the kind itself, or a cable's point for a harness. */
export function cpointAccepts(routeType: string, kind: RouteKind): boolean {
  return routeType === "any" || routeType === kind || (routeType === "cable" && kind === "harness");
}

export const defaultPath = (kind: RouteKind): PathType =>
  kind === "hose" || kind === "cable" ? "spline" : "orthogonal";

/** Busbars, ducts and rectangular or section specs have flatwise and edgewise sides. */
export function isProfiled(kind: RouteKind, profile: unknown): boolean {
  return kind === "busbar" || kind === "duct" || profile === "rect" || profile === "section";
}

export interface CpointInstance {
  anchor: Anchor & { kind: "cpoint" };
  label: string;
  route_type: string;
  size: string | null;
  /** The pins the C-point declares, for wires. */
  pins: string[];
}

/** How deep C-points are looked for through occurrences. */
export const CPOINT_DEPTH = 16;

/** Every C-point that is not suppressed, in the root and through occurrences. */
export function cpointInstances(doc: Pick<Document, "features" | "occurrences"> | null): CpointInstance[] {
  if (!doc) return [];
  const byComponent = new Map<string | null, Feature[]>();
  for (const feature of doc.features ?? []) {
    if (feature.inputs.type !== "connection_point" || feature.suppressed === true) continue;
    const owner = feature.component ?? null;
    byComponent.set(owner, [...(byComponent.get(owner) ?? []), feature]);
  }
  const of = (feature: Feature, occurrence: string | null, prefix: string): CpointInstance => ({
    anchor: {
      kind: "cpoint",
      ...(occurrence !== null ? { occurrence } : {}),
      feature_id: feature.id,
    },
    label: prefix + feature.name,
    route_type: strOr(feature.inputs.route_type, "any"),
    size: typeof feature.inputs.size === "string" && feature.inputs.size ? feature.inputs.size : null,
    pins: asList(feature.inputs.pins).flatMap((p) =>
      typeof p === "string" ? [p] : isRecord(p) && typeof p.name === "string" ? [p.name] : [],
    ),
  });
  const out = (byComponent.get(null) ?? []).map((f) => of(f, null, ""));
  const names = new Map<string, string>();
  for (const instance of instances(doc)) {
    names.set(instance.path, instance.occurrence.name);
    const depth = instance.path.split("/").length;
    if (depth > CPOINT_DEPTH) continue;
    const features = byComponent.get(instance.occurrence.component_id) ?? [];
    if (features.length === 0) continue;
    const trail = instance.path
      .split("/")
      .map((_, i, ids) => names.get(ids.slice(0, i + 1).join("/")) ?? ids[i])
      .join(" ▸ ");
    out.push(...features.map((f) => of(f, instance.path, trail + " / ")));
  }
  return out;
}

/** The name an anchor shows: the C-point's label, else the route's node name. */
export function anchorName(
  anchor: Anchor,
  cpoints: readonly CpointInstance[],
  routes: readonly Route[],
): string {
  if (anchor.kind === "cpoint")
    return cpoints.find((c) => anchorKey(c.anchor) === anchorKey(anchor))?.label ?? anchor.feature_id;
  const route = routes.find((r) => r.id === anchor.route_id);
  const node = route?.nodes.find((n) => n.id === anchor.node_id);
  return (route ? route.name + " " : "") + (node?.name ?? anchor.node_id);
}

/** A new route's generated name: the kind, the start and the end. */
export function generatedName(kind: RouteKind, start: string | null, end: string | null): string {
  if (start === null || end === null) return "from the start and end";
  return KIND_LABELS[kind] + " " + start + " – " + end;
}

// ---- Picks in the viewport -------------------------------------------------------------------

const SEGMENT_EDGE = /\/path\.(.+)\[(\d+)\]$/;
const NODE_VERTEX = /\/node\.(.+)$/;

/** The segment a route path edge names: "r-1/path.s2[0]" is segment "s2". */
export function segmentOfEdge(name: string): string | null {
  return SEGMENT_EDGE.exec(name)?.[1] ?? null;
}

export function nodeOfVertex(name: string): string | null {
  return NODE_VERTEX.exec(name)?.[1] ?? null;
}

export const pathBodyId = (routeId: string) => routeId + "/path";

interface PickedBody {
  id: string;
  construction?: string;
  route_id?: string;
  route?: { route_id: string };
}

/** The route and segment a picked entity belongs to, or null when it is no route's. */
export function routeOfPick(
  pick: { bodyId: string; kind: string; name: string },
  meta: PickedBody | undefined,
): { routeId: string; segmentId: string | null } | null {
  const routeId =
    meta?.route_id ??
    meta?.route?.route_id ??
    (pick.bodyId.endsWith("/path") ? pick.bodyId.slice(0, -"/path".length) : null);
  if (!routeId) return null;
  return { routeId, segmentId: pick.kind === "edge" ? segmentOfEdge(pick.name) : null };
}

/**
 * Where drawing continues: among the nodes that end at most one segment, the last
 * free one, else the last of them, else the last node.
 */
export function drawStartNode(route: Pick<Route, "nodes" | "segments">): string | null {
  const uses = new Map<string, number>();
  for (const s of route.segments) {
    uses.set(s.a, (uses.get(s.a) ?? 0) + 1);
    uses.set(s.b, (uses.get(s.b) ?? 0) + 1);
  }
  const ends = route.nodes.filter((n) => (uses.get(n.id) ?? 0) <= 1);
  const free = ends.filter((n) => n.anchor === null);
  return (free.at(-1) ?? ends.at(-1) ?? route.nodes.at(-1))?.id ?? null;
}

export interface Ray3 {
  origin: Vec3;
  direction: Vec3;
}

/** The world axis most aligned with a direction (its sign dropped). */
export function facingAxis(direction: Vec3): Vec3 {
  const a = direction.map(Math.abs);
  const i = a[0] >= a[1] && a[0] >= a[2] ? 0 : a[1] >= a[2] ? 1 : 2;
  const axis: Vec3 = [0, 0, 0];
  axis[i] = 1;
  return axis;
}

/**
 * A click in empty space: where the ray meets the plane through the current node
 * that faces the camera most, at whole millimetres; null when the ray runs along it.
 */
export function planePoint(ray: Ray3, through: Vec3, cameraDirection: Vec3): Vec3 | null {
  const normal = facingAxis(cameraDirection);
  const denom = dot(normal, ray.direction);
  if (Math.abs(denom) < 1e-12) return null;
  const t = dot(normal, sub(through, ray.origin)) / denom;
  const hit = add(ray.origin, scale(ray.direction, t));
  return [Math.round(hit[0]), Math.round(hit[1]), Math.round(hit[2])];
}

/** The point of the chord a–b closest to the ray's line, clamped to the chord. */
export function splitPoint(a: Vec3, b: Vec3, ray: Ray3): Vec3 {
  const u = sub(b, a);
  const v = ray.direction;
  const w = sub(a, ray.origin);
  const uu = dot(u, u);
  if (uu < 1e-18) return a;
  const uv = dot(u, v);
  const vv = dot(v, v);
  const uw = dot(u, w);
  const vw = dot(v, w);
  const denom = uu * vv - uv * uv;
  // Parallel: any chord point is as close; keep the one nearest the ray's origin.
  const s = Math.abs(denom) < 1e-12 * uu * vv ? -uw / uu : (uv * vw - vv * uw) / denom;
  const t = Math.min(1, Math.max(0, s));
  return add(a, scale(u, t));
}

/** A route node's position: its vertex in the shown mesh, else the stored one. */
export function nodePosition(
  routeId: string,
  node: RouteNode,
  vertexPoint: (bodyId: string, name: string) => Vec3 | null,
): Vec3 | null {
  return vertexPoint(pathBodyId(routeId), routeId + "/node." + node.id) ?? node.position;
}

// ---- The browser's Routes section ------------------------------------------------------------

export const ROUTES_TEXTS = {
  section: "Routes",
  expand: "Expand",
  collapse: "Collapse",
  ok: "OK",
  show: "Show",
  hide: "Hide",
  suppress: "Suppress",
  unsuppress: "Unsuppress",
  delete: "Delete",
  editSpec: "Edit Spec…",
  menu: (name: string) => "Route " + name,
} as const;

export interface StatusIssue {
  kind: string;
  severity: string;
  message: string;
}

/** A route's badge: its errors in the danger colour, else its warnings, else "OK"; null without a status. */
export function statusBadge(
  route: Pick<Route, "suppressed">,
  issues: readonly StatusIssue[] | null,
): { text: string; intent: "danger" | "warning" | "success"; tooltip: string } | null {
  if (route.suppressed || issues === null) return null;
  const errors = issues.filter((i) => i.severity === "error").length;
  const warnings = issues.filter((i) => i.severity === "warning").length;
  const tooltip = issues.map((i) => i.message).join("\n");
  if (errors > 0) return { text: String(errors), intent: "danger", tooltip };
  if (warnings > 0) return { text: String(warnings), intent: "warning", tooltip };
  return { text: ROUTES_TEXTS.ok, intent: "success", tooltip };
}

/** Millimetres without decimals, for the browser's rows. */
export function wholeMm(length: unknown): string {
  return typeof length === "number" && Number.isFinite(length) ? Math.round(length) + " mm" : "";
}

export function segmentRowText(segment: RouteSegment): string {
  return segment.id + ": " + segment.a + " → " + segment.b + " (" + (segment.path ?? "line") + ")";
}

export function wireRowText(wire: Record<string, unknown>): string {
  const end = (node: unknown, pin: unknown) => asText(node) + ":" + asText(pin);
  return (
    strOr(wire.name, asText(wire.id)) +
    ": " +
    end(wire.from_node, wire.from_pin) +
    " → " +
    end(wire.to_node, wire.to_pin)
  );
}

/** Whether the route or any of its nodes and segments matches the browser's (normalised) filter. */
export function routeMatches(route: Route, filter: string): boolean {
  return matches(filter, route.name, route.id, KIND_LABELS[route.kind]);
}
