// The page side of the extraction worker: two workers made on first use
// ("surface" for the surface structure and its displacement boxes, "extract"
// for the rest), one pending request per key (a newer one answers the older
// "nothing" at once), and a worker that fails answered and replaced.

import type { ResultPiece } from "../resultFile";
import type { FlowLines, FlowSlice } from "./flowGrid";
import type {
  DesignRequest,
  ExtractAnswer,
  FlowRequest,
  PieceRequest,
  RequestBody,
  SurfaceAnswer,
} from "./messages";
import { EXTRACT_TEXTS } from "./scalars";

export type WorkerName = "surface" | "extract";

/** A superseded request resolves as this. */
export const NOTHING = "nothing" as const;
export type Nothing = typeof NOTHING;

/** What the client needs of a worker; a real `Worker` has it. */
export interface WorkerLike {
  postMessage(message: unknown, transfer: Transferable[]): void;
  terminate(): void;
  onmessage: ((event: MessageEvent) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
}

export type WorkerFactory = (name: WorkerName) => WorkerLike;

/** The worker is its own module asset: the build emits it as "/assets/extract.worker-<hash>.js". */
export const moduleWorker: WorkerFactory = (name) =>
  new Worker(new URL("./extract.worker.ts", import.meta.url), { type: "module", name });

interface Pending {
  key: string;
  worker: WorkerName;
  resolve(answer: ExtractAnswer | Nothing): void;
}

export class ExtractClient {
  private readonly workers = new Map<WorkerName, WorkerLike>();
  private readonly pending = new Map<number, Pending>();
  private nextId = 1;

  constructor(private readonly make: WorkerFactory = moduleWorker) {}

  private worker(name: WorkerName): WorkerLike {
    const present = this.workers.get(name);
    if (present) return present;
    const worker = this.make(name);
    worker.onmessage = (event: MessageEvent) => this.answered(event.data as ExtractAnswer);
    worker.onerror = (event: ErrorEvent) => this.failed(name, worker, event);
    this.workers.set(name, worker);
    return worker;
  }

  private answered(answer: ExtractAnswer): void {
    const entry = this.pending.get(answer.id);
    if (!entry) return;
    this.pending.delete(answer.id);
    entry.resolve("stale" in answer ? NOTHING : answer);
  }

  /** A worker error answers every request of that worker, and the next request starts a fresh one. */
  private failed(name: WorkerName, worker: WorkerLike, event: ErrorEvent): void {
    event.preventDefault?.();
    const text = event.message || EXTRACT_TEXTS.workerFailed;
    for (const [id, entry] of [...this.pending])
      if (entry.worker === name) {
        this.pending.delete(id);
        entry.resolve({ id: 0, error: text });
      }
    worker.terminate();
    if (this.workers.get(name) === worker) this.workers.delete(name);
  }

  /** Posts a request under a key; pending requests of the same key answer "nothing" at once. */
  send(
    key: string,
    worker: WorkerName,
    body: RequestBody,
    transfer: Transferable[] = [],
  ): Promise<ExtractAnswer | Nothing> {
    for (const [id, entry] of [...this.pending])
      if (entry.key === key) {
        this.pending.delete(id);
        entry.resolve(NOTHING);
      }
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.pending.set(id, { key, worker, resolve });
      this.worker(worker).postMessage({ ...body, id }, transfer);
    });
  }

  /** Hands a downloaded file's bytes to the worker (the page's buffer is detached). */
  prime(url: string, bytes: ArrayBuffer): void {
    const id = this.nextId++;
    const body: RequestBody = { type: "prime", url, buf: bytes };
    this.worker("extract").postMessage({ ...body, id }, [bytes]);
  }

  private async ask<T>(
    key: string,
    worker: WorkerName,
    body: RequestBody,
    transfer: Transferable[],
    pick: (answer: ExtractAnswer) => T,
  ): Promise<T | Nothing> {
    const answer = await this.send(key, worker, body, transfer);
    if (answer === NOTHING) return NOTHING;
    if ("error" in answer) throw new Error(answer.error);
    return pick(answer);
  }

  piece(req: PieceRequest): Promise<ResultPiece | Nothing> {
    return this.ask(
      req.what,
      "extract",
      { type: "piece", req },
      [],
      (a) => (a as { piece: ResultPiece }).piece,
    );
  }

  design(req: DesignRequest): Promise<ResultPiece | Nothing> {
    const transfer = req.density ? [req.density.buffer as ArrayBuffer] : [];
    return this.ask(
      "design",
      "extract",
      { type: "design", req },
      transfer,
      (a) => (a as { piece: ResultPiece }).piece,
    );
  }

  flow(req: FlowRequest & { what: "slice" }): Promise<FlowSlice | Nothing>;
  flow(req: FlowRequest & { what: "lines" }): Promise<FlowLines | Nothing>;
  flow(req: FlowRequest): Promise<FlowSlice | FlowLines | Nothing> {
    return this.ask("flow:" + req.what, "extract", { type: "flow", req }, [], (a) =>
      "slice" in a ? a.slice : (a as { lines: FlowLines }).lines,
    );
  }

  edges(tris: Uint32Array, nodeCount: number): Promise<Uint32Array | Nothing> {
    const copy = tris.slice();
    return this.ask(
      "edges",
      "extract",
      { type: "edges", tris: copy, nodes: nodeCount },
      [copy.buffer],
      (a) => (a as { edges: Uint32Array }).edges,
    );
  }

  surface(
    nodes: Float32Array,
    tris: Uint32Array,
    triFace: Int32Array,
    lod: boolean,
  ): Promise<SurfaceAnswer | Nothing> {
    const copies = { nodes: nodes.slice(), tris: tris.slice(), triFace: triFace.slice() };
    return this.ask(
      "surface",
      "surface",
      { type: "surface", ...copies, lod },
      [copies.nodes.buffer, copies.tris.buffer, copies.triFace.buffer],
      (a) => (a as { surface: SurfaceAnswer }).surface,
    );
  }

  disp(surfaceId: number, data: Float32Array, components: number): Promise<Float32Array | Nothing> {
    const copy = data.slice();
    return this.ask(
      "disp",
      "surface",
      { type: "disp", surface: surfaceId, data: copy, components },
      [copy.buffer],
      (a) => (a as { dispBox: Float32Array }).dispBox,
    );
  }

  /** Ends both workers; pending requests answer "nothing". */
  dispose(): void {
    for (const entry of this.pending.values()) entry.resolve(NOTHING);
    this.pending.clear();
    for (const worker of this.workers.values()) worker.terminate();
    this.workers.clear();
  }
}
