// What the Routing workspace sends: drawing a path node by node, splitting a
// segment, dragging a free node with a live preview, and the ops of each route
// dialog. Everything goes through one host (the document session in the page,
// a scripted fake in tests); each rejected op is shown as an error toast.

import { call, rpc } from "../backend";
import { asList, asRecord, isRecord } from "../base/json";
import type { Vec3 } from "../base/vec3";
import type { Op } from "../session";
import {
  cpointAccepts,
  defaultPath,
  drawStartNode,
  isProfiled,
  nodeOfVertex,
  planePoint,
  splitPoint,
  type Anchor,
  type PathType,
  type Ray3,
  type Route,
  type RouteKind,
} from "./routeModel";
import { ROUTING_TIMEOUT_MS } from "./routeOutputs";
import { routingState } from "./routingStore";
import { needRoute, NEEDS, ROUTING_TEXTS } from "./routingTexts";
import { routingHost, type OpAnswer } from "./routingHost";
import { errorText } from "../base/errors";

export { routingHost, setRoutingHost, type OpAnswer, type RoutingHost } from "./routingHost";

export const errorsText = (answer: OpAnswer) =>
  (answer.errors ?? [])
    .map((e) => e.message ?? "")
    .filter(Boolean)
    .join("\n") || "The operation was refused";

/** Applies one op; a refusal (or a failed call) is an error toast and answers null. */
export async function runOp(op: Op): Promise<OpAnswer | null> {
  const h = routingHost();
  try {
    const answer = await h.apply(op);
    if (answer.ok) return answer;
    h.toast("error", errorsText(answer));
  } catch (error) {
    h.toast("error", errorText(error));
  }
  return null;
}

/** Applies ops in order, stopping at the first refusal; true when every one went through. */
export async function runOps(ops: readonly Op[]): Promise<boolean> {
  for (const op of ops) if (!(await runOp(op))) return false;
  return true;
}

/** Runs a dialog's ops and closes it when they all went through; a refusal keeps it with its edits. */
export async function submitDialog(ops: readonly Op[]): Promise<boolean> {
  const done = await runOps(ops);
  if (done) routingState().set({ dialog: null });
  return done;
}

/** A value the answer's report carries, else the applied op. */
export function answerField(answer: OpAnswer, field: string): string | null {
  const fromReport = asRecord(answer.report)[field];
  if (typeof fromReport === "string") return fromReport;
  const fromOp = asRecord(answer.op)[field];
  return typeof fromOp === "string" ? fromOp : null;
}

// ---- Drawing a path ----------------------------------------------------------------------------

export interface DrawNode {
  position?: Vec3;
  anchor?: Anchor;
}

/** What a pick while drawing is, as far as its body tells. */
export interface DrawPick {
  bodyId: string;
  kind: "vertex" | "edge" | "face" | "body";
  name: string;
  construction?: string;
  featureId?: string | null;
  occurrence?: string | null;
  routeId?: string | null;
}

/**
 * The new node for a click: a C-point or route node anchors it; another pick
 * gives its point; empty space lands on the plane through the current node.
 */
export function drawNodeFor(
  pick: DrawPick | null,
  pointOf: (pick: DrawPick) => Vec3 | null,
  empty: { ray: Ray3; through: Vec3; cameraDirection: Vec3 } | null,
): DrawNode | null {
  if (pick?.construction === "cpoint" && pick.featureId)
    return {
      anchor: {
        kind: "cpoint",
        ...(pick.occurrence ? { occurrence: pick.occurrence } : {}),
        feature_id: pick.featureId,
      },
    };
  if (pick?.construction === "route_path" && pick.kind === "vertex" && pick.routeId) {
    const nodeId = nodeOfVertex(pick.name);
    if (nodeId) return { anchor: { kind: "route_node", route_id: pick.routeId, node_id: nodeId } };
  }
  if (pick) {
    const position = pointOf(pick);
    return position ? { position } : null;
  }
  if (!empty) return null;
  const position = planePoint(empty.ray, empty.through, empty.cameraDirection);
  return position ? { position } : null;
}

export function startDrawing(route: Route | null): void {
  const h = routingHost();
  if (!route) {
    h.toast("info", needRoute(NEEDS.draw_path));
    return;
  }
  const fromNode = drawStartNode(route);
  if (fromNode === null) {
    h.toast("info", ROUTING_TEXTS.noSegment);
    return;
  }
  routingState().set({ draw: { routeId: route.id, fromNode }, split: null, dragNode: null });
}

/** Adds the clicked node; one request at a time, drawing ends after a C-point or without a node id. */
export async function addDrawNode(node: DrawNode): Promise<void> {
  const { draw, busy } = routingState();
  if (!draw || busy) return;
  routingState().set({ busy: true });
  try {
    const answer = await runOp({
      op: "route.add_node",
      route_id: draw.routeId,
      node: {
        ...(node.position ? { position: node.position } : {}),
        ...(node.anchor ? { anchor: node.anchor } : {}),
      },
      from_node: draw.fromNode,
      path: "line",
    });
    if (!answer) return;
    const nodeId = answerField(answer, "node_id");
    const current = routingState().draw;
    if (current?.routeId !== draw.routeId) return;
    routingState().set({
      draw:
        nodeId === null || node.anchor?.kind === "cpoint"
          ? null
          : { routeId: draw.routeId, fromNode: nodeId },
    });
  } finally {
    routingState().set({ busy: false });
  }
}

// ---- Splitting -------------------------------------------------------------------------------

/** Splits the picked segment where its chord passes closest to the click's ray; an edge of one point sends nothing. */
export async function splitSegment(
  routeId: string,
  segmentId: string,
  edge: readonly Vec3[],
  ray: Ray3,
): Promise<void> {
  if (edge.length < 2 || routingState().busy) return;
  const position = splitPoint(edge[0], edge[edge.length - 1], ray);
  routingState().set({ busy: true });
  try {
    await runOp({ op: "route.split_segment", route_id: routeId, segment_id: segmentId, position });
  } finally {
    routingState().set({ busy: false });
  }
}

// ---- Dragging a free node ----------------------------------------------------------------------

/** One drag of a free node: previews while moving (the newest waiting in one slot), applies on release. */
export class NodeDrag {
  private moved = false;
  private previewing = false;
  private waiting: Op | null = null;
  private done = false;

  constructor(
    readonly routeId: string,
    readonly nodeId: string,
    position: Vec3,
  ) {
    routingState().set({ dragNode: { routeId, nodeId, position } });
  }

  private op(position: Vec3): Op {
    return { op: "route.move_node", route_id: this.routeId, node_id: this.nodeId, position };
  }

  move(position: Vec3): void {
    if (this.done) return;
    this.moved = true;
    routingState().set({ dragNode: { routeId: this.routeId, nodeId: this.nodeId, position } });
    const op = this.op(position);
    if (this.previewing) this.waiting = op;
    else void this.preview(op);
  }

  private async preview(op: Op): Promise<void> {
    this.previewing = true;
    try {
      await routingHost().preview(op);
    } catch {
      // A preview that fails leaves the last one shown; the release decides.
    } finally {
      this.previewing = false;
    }
    const next = this.waiting;
    this.waiting = null;
    if (next && !this.done) void this.preview(next);
  }

  /** Release: without movement nothing is sent; else the move is applied and its preview kept or cleared. */
  async end(): Promise<boolean> {
    if (this.done) return false;
    this.done = true;
    this.waiting = null;
    const h = routingHost();
    const position = routingState().dragNode?.position;
    routingState().set({ dragNode: null });
    if (!this.moved || !position) {
      h.clearPreview();
      return false;
    }
    const answer = await runOp(this.op(position));
    if (answer && typeof answer.revision === "number") h.commitPreview(answer.revision);
    else h.clearPreview();
    return answer !== null;
  }

  cancel(): void {
    if (this.done) return;
    this.done = true;
    this.waiting = null;
    routingState().set({ dragNode: null });
    routingHost().clearPreview();
  }
}

// ---- Dialogs -------------------------------------------------------------------------------

export const AUTO_ROUTE_CLEARANCE = "10 mm";

/** Auto-route the selected segment, or the route's first. */
export async function autoRoute(route: Route | null, segmentId: string | null): Promise<void> {
  const h = routingHost();
  if (!route) {
    h.toast("info", needRoute(NEEDS.auto_route));
    return;
  }
  const segment = route.segments.find((s) => s.id === segmentId) ?? route.segments[0];
  if (!segment) {
    h.toast("info", ROUTING_TEXTS.noSegment);
    return;
  }
  await runOp({
    op: "route.edit_segment",
    route_id: route.id,
    segment_id: segment.id,
    path: "orthogonal",
    avoid: true,
    clearance: AUTO_ROUTE_CLEARANCE,
  });
}

export const SPEC_FIELDS = [
  "spec",
  "size",
  "bend_radius",
  "bend_radius_edge",
  "roll",
  "current",
  "sleeving",
] as const;
export type SpecField = (typeof SPEC_FIELDS)[number];

/** The Edit Spec dialog's fields for a route: bend radii for all but harnesses and cables, and so on. */
export function specFields(kind: RouteKind, profile: unknown): SpecField[] {
  const profiled = isProfiled(kind, profile);
  const wired = kind === "harness" || kind === "cable";
  const out: SpecField[] = ["spec", "size"];
  if (!wired) out.push("bend_radius");
  if (profiled && kind !== "duct") out.push("bend_radius_edge");
  if (profiled) out.push("roll");
  if (kind === "busbar") out.push("current");
  if (wired) out.push("sleeving");
  return out;
}

const fieldText = (value: unknown): string =>
  typeof value === "string" ? value : typeof value === "number" ? String(value) : "";

export function specValues(route: Route): Record<SpecField, string> {
  return Object.fromEntries(SPEC_FIELDS.map((f) => [f, fieldText(route.raw[f])])) as Record<
    SpecField,
    string
  >;
}

export const twistText = (twist: unknown) => fieldText(twist);

/**
 * The ops of the Edit Spec dialog: one `route.edit` with what changed (cleared fields
 * under `clear`), then one `route.edit_segment` per changed twist. A load current goes
 * only when it is a positive number: anything else leaves the stored one as it is.
 */
export function specOps(
  route: Route,
  fields: readonly SpecField[],
  before: Record<string, string>,
  after: Record<string, string>,
  twistsBefore: Record<string, string> = {},
  twistsAfter: Record<string, string> = {},
): Op[] {
  const edit: Record<string, unknown> = {};
  const clear: string[] = [];
  for (const field of fields) {
    const was = (before[field] ?? "").trim();
    const now = (after[field] ?? "").trim();
    if (now === was) continue;
    if (now === "") {
      if (was !== "") clear.push(field);
      continue;
    }
    if (field === "current") {
      const amps = Number(now.replace(",", "."));
      if (Number.isFinite(amps) && amps > 0) edit.current = amps;
    } else edit[field] = now;
  }
  const ops: Op[] = [];
  if (Object.keys(edit).length > 0 || clear.length > 0)
    ops.push({ op: "route.edit", route_id: route.id, ...edit, ...(clear.length > 0 ? { clear } : {}) });
  for (const segment of route.segments) {
    const was = (twistsBefore[segment.id] ?? "").trim();
    const now = (twistsAfter[segment.id] ?? "").trim();
    if (now === was) continue;
    if (now === "")
      ops.push({ op: "route.edit_segment", route_id: route.id, segment_id: segment.id, clear: ["twist"] });
    else ops.push({ op: "route.edit_segment", route_id: route.id, segment_id: segment.id, twist: now });
  }
  return ops;
}

export const DEFAULT_CLIP_DISTANCE = "50 mm";

export const defaultClip = (kind: RouteKind) => (kind === "harness" || kind === "cable" ? "tie" : "p_clamp");

export function clipOp(route: Route, segment: string, distance: string, kind: string): Op {
  return {
    op: "route.add_clip",
    route_id: route.id,
    clip: { segment, at: distance.trim() === "" ? "0 mm" : distance.trim(), kind },
  };
}

export const spoolPlaceholder = (route: Route) => "Spool " + (route.spools.length + 1);

/** Segments already in another spool, as the spool dialog notes them. */
export function spoolNote(route: Route, segmentId: string, editing: string | null): string | null {
  const owner = route.spools.find((s) => s.id !== editing && s.segments.includes(segmentId));
  if (!owner) return null;
  const segment = route.segments.find((s) => s.id === segmentId);
  return segmentId + (segment ? " (" + segment.a + " → " + segment.b + ")" : "") + " – in " + owner.name;
}

export function constraintText(constraint: Record<string, unknown>): string {
  const s = (key: string) => fieldText(constraint[key]);
  switch (constraint.kind) {
    case "length":
      return "Length of " + s("segment") + ": " + s("value");
    case "axis":
      return s("segment") + " along " + s("axis");
    case "angle":
      return "Angle " + s("a") + " – " + s("b") + ": " + s("value");
    case "coordinate":
      return s("node") + " " + s("axis") + " = " + s("value");
    case "face_offset":
      return s("node") + " offset from a face: " + s("value");
    default:
      return s("kind");
  }
}

// ---- New route -------------------------------------------------------------------------------

export interface Spec {
  id: string;
  title: string;
  sizes: string[];
  wires: { key: string; od: number | null }[];
  profile: string | null;
}

export function readSpecs(answer: unknown): Spec[] {
  return asList(asRecord(answer).specs)
    .filter(isRecord)
    .map((s) => ({
      id: fieldText(s.id),
      title: fieldText(s.title) || fieldText(s.id),
      sizes: Array.isArray(s.size_list)
        ? s.size_list.filter(isRecord).map((x) => fieldText(x.key))
        : asList(s.sizes).map(fieldText),
      wires: asList(s.wire_list)
        .filter(isRecord)
        .map((w) => ({ key: fieldText(w.key), od: typeof w.od === "number" ? w.od : null })),
      profile: typeof s.profile === "string" ? s.profile : null,
    }))
    .filter((s) => s.id !== "");
}

const specCache = new Map<string, Promise<Spec[]>>();

/** The specs of a kind, asked once per document and kind; a failed request is forgotten. */
export function specsFor(docId: string | null, kind: RouteKind): Promise<Spec[]> {
  const key = (docId ?? "") + "\0" + kind;
  const known = specCache.get(key);
  if (known) return known;
  const asked = call(
    routingHost(),
    rpc.routing.specs,
    { ...(docId ? { doc_id: docId } : {}), kind },
    ROUTING_TIMEOUT_MS,
  ).then(readSpecs);
  specCache.set(key, asked);
  asked.catch(() => {
    if (specCache.get(key) === asked) specCache.delete(key);
  });
  return asked;
}

export function forgetSpecs(): void {
  specCache.clear();
}

export interface NewRouteDraft {
  kind: RouteKind;
  spec: string;
  size: string;
  start: Anchor | null;
  end: Anchor | null;
  path: PathType;
  curve: unknown;
  avoid: boolean;
  clearance: string;
  length: string;
  name: string;
}

export const newDraft = (kind: RouteKind = "tube"): NewRouteDraft => ({
  kind,
  spec: "",
  size: "",
  start: null,
  end: null,
  path: defaultPath(kind),
  curve: null,
  avoid: false,
  clearance: "",
  length: "",
  name: "",
});

export function draftReady(draft: NewRouteDraft): boolean {
  return (
    draft.spec !== "" &&
    draft.start !== null &&
    draft.end !== null &&
    (draft.path !== "curve" || draft.curve != null)
  );
}

export function connectOp(draft: NewRouteDraft, generated: string): Op {
  return {
    op: "route.connect",
    name: draft.name.trim() || generated,
    kind: draft.kind,
    spec: draft.spec,
    size: draft.size,
    start: draft.start,
    end: draft.end,
    path: draft.path,
    ...(draft.path === "curve" ? { curve: draft.curve } : {}),
    ...(draft.path === "orthogonal" && draft.avoid
      ? { avoid: true, clearance: draft.clearance.trim() || AUTO_ROUTE_CLEARANCE }
      : {}),
    ...(draft.kind === "hose" && draft.length.trim() ? { length: draft.length.trim() } : {}),
  };
}

/** Creates the route; success selects it and closes the dialog. */
export async function connectRoute(draft: NewRouteDraft, generated: string): Promise<boolean> {
  const answer = await runOp(connectOp(draft, generated));
  if (!answer) return false;
  const routeId = answerField(answer, "route_id");
  routingState().set({ dialog: null, ...(routeId ? { routeId, segmentId: null } : {}) });
  return true;
}

/** The size a chosen C-point declares, when the route spec offers it. */
export function sizeFromCpoint(spec: Spec | undefined, cpointSize: string | null): string | null {
  return spec && cpointSize !== null && spec.sizes.includes(cpointSize) ? cpointSize : null;
}

export { cpointAccepts };
