// The design drawn while a topology optimisation runs. Once the running job
// has an iteration, its live mesh is fetched once (a surface-only file for a
// large model, whose designs the backend then extracts); after that each new
// iteration or threshold asks for the design piece, one request at a time and
// at least 500 ms after the previous one started. A small model's densities
// come from the job's live density file and go to the worker with the
// request. Failures are only logged: the previous design stays on screen.

import { asRecord } from "../../base/json";
import { mainState, useMainStore } from "../../store";
import { currentViewport, type FeaResultParts } from "../../viewport";
import { feaState, useFeaStore, type FeaState, type JobRecord } from "../feaStore";
import { feaRoot, largeNodes, resultUrl } from "../loadResult";
import { decodeResult, surfaceCopy, type FeaResult, type ResultPiece } from "../resultFile";
import { NOTHING, type Nothing } from "../extract/extractClient";
import type { DesignRequest, ExtractSource } from "../extract/messages";
import { scaleColor, scaleStops } from "../results/colorScale";
import { DEFAULT_STOPS } from "../results/viewRecord";
import { isRunning } from "../runText";
import { storedStudy } from "../study";
import { topologyOf } from "./monitorText";
import { DEFAULT_THRESHOLD } from "./record";
import { useLiveDesign, type LiveShown } from "./liveDesignStore";
import { watchFields } from "../../base/watchFields";

export const LIVE_TEXTS = {
  meshFailed: "FEA topology: the live mesh failed",
  designFailed: "FEA topology: the live design failed",
} as const;

/** Design requests start at least this far apart. */
export const LIVE_GAP_MS = 500;
export const LIVE_FILES = {
  mesh: "mesh.afr",
  surface: "mesh.surface.afr",
  density: "density.live.f32",
  extract: "live.afr",
} as const;

/** What the live design needs of the page: files of the backend, the worker, a clock. */
export interface LiveDeps {
  /** The bytes of a file; fails on a non-OK answer. Never from a cache. */
  fetchBytes(url: string): Promise<ArrayBuffer>;
  prime(url: string, bytes: ArrayBuffer): void;
  design(req: DesignRequest): Promise<ResultPiece | Nothing>;
  root(): string | null;
  largeNodes(): number;
  now(): number;
}

export { useLiveDesign, type LiveShown };

/** What the live design follows: the running job and the threshold to show it at. */
export interface LiveInput {
  job: JobRecord;
  threshold: number;
}

const nodeCount = (job: JobRecord): number => {
  const own = asRecord(job.mesh).nodes;
  if (typeof own === "number") return own;
  const fromSummary = asRecord(asRecord(job.summary).mesh).nodes;
  return typeof fromSummary === "number" ? fromSummary : 0;
};

/** The newest iteration in the job's history, or null before the first. */
export function lastIteration(job: JobRecord): number | null {
  const history = topologyOf(job).history;
  const last = history[history.length - 1]?.iteration;
  return typeof last === "number" ? last : null;
}

/** The design is wanted for the active study's current job while it is a running topology solve outside the mesh view. */
export function liveInput(state: FeaState, document: { fea_studies?: unknown } | null): LiveInput | null {
  if (state.studyId === null || state.view === "mesh") return null;
  const job = state.jobs[state.current[state.studyId] ?? ""];
  if (!job || job.analysis !== "topology" || job.kind === "mesh" || !isRunning(job)) return null;
  const stored = asRecord(storedStudy(document, state.studyId)?.topology).threshold;
  const threshold =
    typeof state.design === "number" ? state.design : typeof stored === "number" ? stored : DEFAULT_THRESHOLD;
  return { job, threshold };
}

interface Mesh {
  result: FeaResult;
  source: ExtractSource;
  nodes: number;
}

/** The live design of one job at a time; `update` with what to follow, `stop` to end. */
export function createLiveDesign(deps: LiveDeps, show: (shown: LiveShown | null) => void) {
  let jobId: string | null = null;
  let generation = 0;
  let mesh: Mesh | null = null;
  let meshLoading = false;
  /** The iteration a failed mesh load was tried at: tried again with a newer one. */
  let meshFailedAt: number | null = null;
  let wanted: { iteration: number; threshold: number } | null = null;
  let asked: { iteration: number; threshold: number } | null = null;
  let inFlight = false;
  let lastStart = -Infinity;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let shown: LiveShown | null = null;

  const put = (next: LiveShown | null) => {
    shown = next;
    show(next);
  };

  function reset(): void {
    generation++;
    jobId = null;
    mesh = null;
    meshLoading = false;
    meshFailedAt = null;
    wanted = null;
    asked = null;
    inFlight = false;
    lastStart = -Infinity;
    if (timer) clearTimeout(timer);
    timer = null;
    if (shown) put(null);
  }

  async function loadMesh(job: JobRecord, iteration: number): Promise<void> {
    const root = deps.root();
    if (root === null) return;
    const gen = generation;
    meshLoading = true;
    try {
      const large = nodeCount(job) > deps.largeNodes();
      const url = resultUrl(root, job.job_id, large ? LIVE_FILES.surface : LIVE_FILES.mesh);
      const bytes = await deps.fetchBytes(url);
      if (gen !== generation) return;
      const decoded = decodeResult(bytes);
      const nodes = decoded.nodes.length / 3;
      let result = decoded;
      let source: ExtractSource;
      if (large)
        source = { kind: "sidecar", url: resultUrl(root, job.job_id, LIVE_FILES.extract, "extract") };
      else {
        // The decoded arrays are views on the bytes, which the worker takes: copied first.
        result = surfaceCopy(decoded);
        deps.prime(url, bytes);
        source = { kind: "local", url };
      }
      mesh = { result, source, nodes };
      put({
        jobId: job.job_id,
        mesh: result,
        piece: null,
        threshold: wanted?.threshold ?? DEFAULT_THRESHOLD,
      });
    } catch (error) {
      if (gen !== generation) return;
      meshFailedAt = iteration;
      console.warn(LIVE_TEXTS.meshFailed, error);
    } finally {
      if (gen === generation) meshLoading = false;
    }
    if (gen === generation) pump();
  }

  /** Starts the next design request when one is wanted, none runs and the gap has passed. */
  function pump(): void {
    if (!mesh || !wanted || inFlight || timer) return;
    if (asked && asked.iteration === wanted.iteration && asked.threshold === wanted.threshold) return;
    const wait = lastStart + LIVE_GAP_MS - deps.now();
    if (wait > 0) {
      timer = setTimeout(() => {
        timer = null;
        pump();
      }, wait);
      return;
    }
    void ask(mesh, { ...wanted });
  }

  async function ask(from: Mesh, want: { iteration: number; threshold: number }): Promise<void> {
    const gen = generation;
    const root = deps.root();
    const id = jobId;
    if (root === null || id === null) return;
    inFlight = true;
    asked = want;
    lastStart = deps.now();
    try {
      const req: DesignRequest = {
        source: from.source,
        level: want.threshold,
        field: null,
        component: 0,
        disp: null,
        scale: 0,
      };
      if (from.source.kind === "local") {
        const bytes = await deps.fetchBytes(resultUrl(root, id, LIVE_FILES.density));
        if (gen !== generation) return;
        // Exactly one little-endian float per node; anything else is not this mesh's density.
        if (bytes.byteLength !== 4 * from.nodes) return;
        req.density = new Float32Array(bytes);
      }
      const piece = await deps.design(req);
      if (gen !== generation || piece === NOTHING) return;
      put({ jobId: id, mesh: from.result, piece, threshold: want.threshold });
    } catch (error) {
      if (gen === generation) console.warn(LIVE_TEXTS.designFailed, error);
    } finally {
      if (gen === generation) {
        inFlight = false;
        pump();
      }
    }
  }

  return {
    update(input: LiveInput | null): void {
      if (input === null) {
        if (jobId !== null) reset();
        return;
      }
      if (input.job.job_id !== jobId) {
        reset();
        jobId = input.job.job_id;
      }
      const iteration = lastIteration(input.job);
      if (iteration === null) return;
      wanted = { iteration, threshold: input.threshold };
      if (!mesh && !meshLoading && (meshFailedAt === null || iteration > meshFailedAt))
        void loadMesh(input.job, iteration);
      pump();
    },
    stop(): void {
      reset();
    },
  };
}

/** The result colour scale's stops from the viewport's theme (fea0..fea4). */
export function themeScale(): string[] {
  const colors = currentViewport()?.themeColors();
  return DEFAULT_STOPS.map((fallback, i) => colors?.["fea" + i] ?? fallback);
}

/** The viewport parts of the live design: the live mesh ghosted, the design in the threshold's colour. */
export function liveParts(shown: LiveShown, stopHex: readonly string[], bands: number): FeaResultParts {
  const parts: FeaResultParts = {
    surface: {
      key: "live:" + shown.jobId,
      nodes: shown.mesh.nodes,
      tris: shown.mesh.tris,
      disp: null,
      scale: 0,
      animate: false,
      edges: false,
      ghost: true,
    },
  };
  if (shown.piece)
    parts.iso = {
      positions: shown.piece.positions,
      indices: shown.piece.indices,
      colors: null,
      color: scaleColor(scaleStops(stopHex, false), shown.threshold, bands),
    };
  return parts;
}

export interface LiveClient {
  prime(url: string, bytes: ArrayBuffer): void;
  design(req: DesignRequest): Promise<ResultPiece | Nothing>;
}

async function fetchBytes(url: string): Promise<ArrayBuffer> {
  const response = await fetch(url, { cache: "no-store" });
  if (!response.ok) throw new Error("HTTP " + response.status);
  return response.arrayBuffer();
}

/** Follows the stores with the extraction worker's client; the answer stops it. */
export function startLiveDesign(client: LiveClient): () => void {
  const live = createLiveDesign(
    {
      fetchBytes,
      prime: (url, bytes) => client.prime(url, bytes),
      design: (req) => client.design(req),
      root: () => feaRoot(),
      largeNodes: () => largeNodes(),
      now: () => performance.now(),
    },
    (shown) => useLiveDesign.setState({ shown }),
  );
  const follow = () =>
    live.update(mainState().workspace === "FEA" ? liveInput(feaState(), mainState().document) : null);
  const stops = [
    useFeaStore.subscribe(follow),
    watchFields(useMainStore, ["workspace", "document", "docId"], (s, b) => {
      if (s.docId !== b.docId) live.stop();
      follow();
    }),
  ];
  follow();
  return () => {
    stops.forEach((stop) => stop());
    live.stop();
  };
}
