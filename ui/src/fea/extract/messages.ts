// The messages between the page and the extraction worker.

import type { ResultPiece } from "../resultFile";
import type { Bvh } from "./bvh";
import type { FlowLines, FlowQuantity, FlowSlice } from "./flowGrid";
import type { Lod } from "./lod";

export interface ExtractSource {
  kind: "local" | "sidecar";
  url: string;
}

export interface PieceRequest {
  what: "iso" | "slice";
  source: ExtractSource;
  field: string;
  /** 0, 1, 2, or -1 for the magnitude. */
  component: number;
  disp: string | null;
  scale: number;
  level?: number;
  origin?: readonly number[];
  normal?: readonly number[];
}

export interface DesignRequest {
  source: ExtractSource;
  level: number;
  field: string | null;
  component: number;
  disp: string | null;
  scale: number;
  density?: Float32Array;
}

export type FlowRequest =
  | { what: "slice"; url: string; axis: number; t: number; quantity: FlowQuantity; q?: number }
  | {
      what: "lines";
      url: string;
      seeds: number;
      method: string;
      body?: { lo: readonly number[]; hi: readonly number[] };
    };

export type ExtractRequest =
  | { id: number; type: "prime"; url: string; buf: ArrayBuffer }
  | { id: number; type: "piece"; req: PieceRequest }
  | { id: number; type: "design"; req: DesignRequest }
  | { id: number; type: "flow"; req: FlowRequest }
  | { id: number; type: "edges"; tris: Uint32Array; nodes: number }
  | { id: number; type: "surface"; nodes: Float32Array; tris: Uint32Array; triFace: Int32Array; lod: boolean }
  | { id: number; type: "disp"; surface: number; data: Float32Array; components: number };

export interface SurfaceAnswer {
  id: number;
  bvh: Bvh;
  lod: Lod | null;
}

export type ExtractAnswer =
  | { id: number; stale: true }
  | { id: number; error: string }
  | { id: number; piece: ResultPiece; ms: number }
  | { id: number; slice: FlowSlice; ms: number }
  | { id: number; lines: FlowLines; ms: number }
  | { id: number; edges: Uint32Array }
  | { id: number; surface: SurfaceAnswer; ms: number }
  | { id: number; dispBox: Float32Array };

/** The kind a request supersedes within: a piece's `what`, "flow:" + a flow's `what`, else the type. */
export function requestKind(message: ExtractRequest): string {
  switch (message.type) {
    case "piece":
      return message.req.what;
    case "flow":
      return "flow:" + message.req.what;
    default:
      return message.type;
  }
}

/** The arrays an answer hands over to the page. */
export function answerTransfers(answer: ExtractAnswer): ArrayBuffer[] {
  const out: ArrayBufferLike[] = [];
  if ("piece" in answer)
    out.push(answer.piece.positions.buffer, answer.piece.values.buffer, answer.piece.indices.buffer);
  if ("slice" in answer)
    out.push(answer.slice.positions.buffer, answer.slice.values.buffer, answer.slice.indices.buffer);
  if ("lines" in answer) out.push(answer.lines.positions.buffer, answer.lines.values.buffer);
  if ("edges" in answer) out.push(answer.edges.buffer);
  if ("dispBox" in answer) out.push(answer.dispBox.buffer);
  if ("surface" in answer) {
    const { bvh, lod } = answer.surface;
    out.push(bvh.bounds.buffer, bvh.child.buffer, bvh.order.buffer);
    if (lod) out.push(lod.index.buffer, lod.tri.buffer);
  }
  // A buffer handed over twice (views on one buffer) would fail the post.
  return [...new Set(out)].filter((b): b is ArrayBuffer => b instanceof ArrayBuffer && b.byteLength > 0);
}

/** A request without its id, as the client is given it. */
export type RequestBody = ExtractRequest extends infer R
  ? R extends ExtractRequest
    ? Omit<R, "id">
    : never
  : never;
