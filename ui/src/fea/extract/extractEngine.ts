// The extraction worker's work, apart from the worker itself so it runs in
// tests: the cached result file, the scalar and displaced-node caches, the
// newest request of each kind (an older one answers stale at its next chunk
// boundary), backend extraction for large models, and the last surface's
// structure kept for displacement boxes.

import { decodePiece, decodeResult, type FeaResult, type ResultPiece } from "../resultFile";
import { buildBvh, displacementBoxes } from "./bvh";
import { uniqueEdges } from "./edges";
import { flowGrid, flowScalar, flowSlice, streamlines } from "./flowGrid";
import { buildLod } from "./lod";
import { clipTriangles, marchTets, PieceBuilder } from "./marching";
import {
  answerTransfers,
  requestKind,
  type DesignRequest,
  type ExtractAnswer,
  type ExtractRequest,
  type FlowRequest,
  type PieceRequest,
} from "./messages";
import { displacedNodes, EXTRACT_TEXTS, fieldScalar, planeDistance, SmallCache } from "./scalars";
import { errorText } from "../../base/errors";

/** Tetrahedra (or triangles) handled between two looks at newer requests. */
export const CHUNK = 250_000;

export interface EngineHost {
  post(answer: ExtractAnswer, transfer: ArrayBuffer[]): void;
  fetch(url: string, init?: RequestInit): Promise<Response>;
  /** Lets messages that arrived meanwhile register before the work goes on. */
  pause(): Promise<void>;
  clientId: string;
  now(): number;
}

/** Thrown where a newer request of the same kind has made the work pointless. */
class Stale extends Error {}

/** The backend's extraction address of a piece: the source's URL with the request as its query. */
export function backendPieceUrl(req: PieceRequest, clientId: string, seq: number): string {
  const params = new URLSearchParams({
    what: req.what,
    field: req.field,
    component: String(req.component),
    scale: String(req.scale),
    client: clientId,
    seq: String(seq),
  });
  if (req.disp !== null) params.set("disp", req.disp);
  if (req.origin) params.set("origin", req.origin.join(","));
  if (req.normal) params.set("normal", req.normal.join(","));
  if (req.level !== undefined) params.set("level", String(req.level));
  const url = req.source.url;
  return url + (url.includes("?") ? "&" : "?") + params.toString();
}

export class ExtractEngine {
  private readonly latest = new Map<string, number>();
  private cached: { url: string; result: Promise<FeaResult> } | null = null;
  private readonly scalars = new SmallCache<Float32Array>(4);
  private readonly displaced = new SmallCache<Float32Array>(2);
  private readonly aborts = new Map<string, AbortController>();
  private surface: { id: number; tris: Uint32Array; child: Uint32Array; order: Uint32Array } | null = null;

  constructor(private readonly host: EngineHost) {}

  /** Takes one message; the answer is posted when the work is done (or found pointless). */
  async receive(request: ExtractRequest): Promise<void> {
    if (request.type === "prime") {
      this.prime(request.url, request.buf);
      return;
    }
    const kind = requestKind(request);
    this.latest.set(kind, request.id);
    let answer: ExtractAnswer;
    try {
      answer = await this.answer(request, kind);
    } catch (error) {
      answer =
        error instanceof Stale
          ? { id: request.id, stale: true }
          : { id: request.id, error: errorText(error) };
    }
    this.host.post(answer, answerTransfers(answer));
  }

  /** Makes the page's downloaded bytes the cached file; bytes that do not decode are ignored. */
  prime(url: string, bytes: ArrayBuffer): void {
    let result: FeaResult;
    try {
      result = decodeResult(bytes);
    } catch {
      return;
    }
    this.cached = { url, result: Promise.resolve(result) };
    this.clearCaches();
  }

  private clearCaches(): void {
    this.scalars.clear();
    this.displaced.clear();
  }

  private check(kind: string, id: number): void {
    if (this.latest.get(kind) !== id) throw new Stale();
  }

  private async checkpoint(kind: string, id: number): Promise<void> {
    await this.host.pause();
    this.check(kind, id);
  }

  /** The file of that URL: the cached one, else a fresh download; a failed load is forgotten. */
  private load(url: string): Promise<FeaResult> {
    if (this.cached?.url === url) return this.cached.result;
    this.clearCaches();
    const result = (async () => {
      const response = await this.host.fetch(url);
      if (!response.ok) throw new Error(EXTRACT_TEXTS.http(response.status));
      return decodeResult(await response.arrayBuffer());
    })();
    const entry = { url, result };
    this.cached = entry;
    result.catch(() => {
      if (this.cached === entry) this.cached = null;
    });
    return result;
  }

  private async loaded(url: string, kind: string, id: number): Promise<FeaResult> {
    const result = await this.load(url);
    this.check(kind, id);
    return result;
  }

  private scalar(result: FeaResult, field: string, component: number): Float32Array {
    return this.scalars.get(field + "\u0000" + component, () => fieldScalar(result, field, component));
  }

  private nodes(result: FeaResult, disp: string | null, scale: number): Float32Array {
    if (disp === null || scale === 0) return result.nodes;
    return this.displaced.get(disp + "\u0000" + scale, () => displacedNodes(result, disp, scale));
  }

  private async answer(
    request: Exclude<ExtractRequest, { type: "prime" }>,
    kind: string,
  ): Promise<ExtractAnswer> {
    const { id } = request;
    const started = this.host.now();
    const ms = () => this.host.now() - started;
    switch (request.type) {
      case "piece":
        return { id, piece: await this.piece(request.req, kind, id), ms: ms() };
      case "design":
        return { id, piece: await this.design(request.req, kind, id), ms: ms() };
      case "flow":
        return { id, ...(await this.flow(request.req, kind, id)), ms: ms() };
      case "edges":
        return { id, edges: uniqueEdges(request.tris, request.nodes) };
      case "surface": {
        await this.checkpoint(kind, id);
        const bvh = buildBvh(request.nodes, request.tris);
        const lod = request.lod ? buildLod(request.nodes, request.tris, request.triFace) : null;
        this.surface = { id, tris: request.tris, child: bvh.child.slice(), order: bvh.order.slice() };
        return { id, surface: { id, bvh, lod }, ms: ms() };
      }
      case "disp": {
        await this.checkpoint(kind, id);
        const surface = this.surface;
        if (!surface || surface.id !== request.surface) throw new Error(EXTRACT_TEXTS.bvhGone);
        return { id, dispBox: displacementBoxes(surface, surface.tris, request.data, request.components) };
      }
    }
  }

  private async piece(req: PieceRequest, kind: string, id: number): Promise<ResultPiece> {
    if (req.source.kind === "sidecar") return this.fromBackend(req, kind, id);
    const result = await this.loaded(req.source.url, kind, id);
    const color = this.scalar(result, req.field, req.component);
    const nodes = this.nodes(result, req.disp, req.scale);
    const cut =
      req.what === "iso" ? color : planeDistance(nodes, req.origin ?? [0, 0, 0], req.normal ?? [1, 0, 0]);
    const level = req.what === "iso" ? (req.level ?? 0) : 0;
    const out = new PieceBuilder();
    await this.chunked(result.tets.length / 4, kind, id, (from, to) =>
      marchTets(out, nodes, result.tets, cut, color, level, from, to),
    );
    return out.piece();
  }

  private async design(req: DesignRequest, kind: string, id: number): Promise<ResultPiece> {
    if (req.source.kind === "sidecar")
      return this.fromBackend(
        {
          what: "iso",
          source: req.source,
          field: "density",
          component: 0,
          disp: req.disp,
          scale: req.scale,
          level: req.level,
        },
        kind,
        id,
      );
    const result = await this.loaded(req.source.url, kind, id);
    const density = req.density ?? this.scalar(result, "density", 0);
    if (density.length !== result.nodes.length / 3) throw new Error(EXTRACT_TEXTS.densities);
    const color = req.field === null ? density : this.scalar(result, req.field, req.component);
    const nodes = this.nodes(result, req.disp, req.scale);
    const out = new PieceBuilder();
    await this.chunked(result.tets.length / 4, kind, id, (from, to) =>
      marchTets(out, nodes, result.tets, density, color, req.level, from, to),
    );
    await this.chunked(result.tris.length / 3, kind, id, (from, to) =>
      clipTriangles(out, nodes, result.tris, density, color, req.level, from, to),
    );
    return out.piece();
  }

  private async flow(req: FlowRequest, kind: string, id: number) {
    const result = await this.loaded(req.url, kind, id);
    const grid = flowGrid(result);
    if (req.what === "slice") {
      const scalar = this.scalars.get("flow:" + req.quantity + "\u0000" + String(req.q), () =>
        flowScalar(grid, req.quantity, req.q),
      );
      return { slice: flowSlice(grid, scalar, req.axis, req.t) };
    }
    return { lines: streamlines(grid, req) };
  }

  private async chunked(
    total: number,
    kind: string,
    id: number,
    run: (from: number, to: number) => void,
  ): Promise<void> {
    for (let from = 0; from < total; from += CHUNK) {
      run(from, Math.min(total, from + CHUNK));
      await this.checkpoint(kind, id);
    }
  }

  /** A piece extracted by the backend from its full file; 204 means it was superseded there. */
  private async fromBackend(req: PieceRequest, kind: string, id: number): Promise<ResultPiece> {
    this.aborts.get(kind)?.abort();
    const abort = new AbortController();
    this.aborts.set(kind, abort);
    let response: Response;
    try {
      response = await this.host.fetch(backendPieceUrl(req, this.host.clientId, id), {
        signal: abort.signal,
      });
    } catch (error) {
      if (abort.signal.aborted) throw new Stale();
      throw error;
    } finally {
      if (this.aborts.get(kind) === abort) this.aborts.delete(kind);
    }
    if (response.status === 204) throw new Stale();
    if (!response.ok) throw new Error(EXTRACT_TEXTS.httpText(response.status, await response.text()));
    const piece = decodePiece(await response.arrayBuffer());
    this.check(kind, id);
    return piece;
  }
}
