// Loading a job's result file: the download (a surface-only variant for large
// models), the checks and decoding, handing the full file to the extraction
// worker, and the few decoded results the store keeps.

import { asRecord } from "../base/json";
import { pageStorage, type KeyValueStore } from "../base/storage";
import { mainState } from "../store";
import { feaState, type JobRecord, type ResultState } from "./feaStore";
import { decodeResult, surfaceCopy, type FeaResult } from "./resultFile";

export const LARGE_NODES = 1_000_000;
export const LARGE_NODES_KEY = "kelda.fea.largeNodes";
export const RESULTS_KEEP = 4;

export const RESULT_LOAD_TEXTS = {
  noBackend: "no backend URL",
  http: (status: number) => "HTTP " + status,
} as const;

/** What loading needs of the extraction worker: the full file of a result, to extract from. */
export interface ExtractPrimer {
  prime(url: string, bytes: ArrayBuffer): void;
}

/** The node count above which results load as surfaces: the stored setting when it is a positive number. */
export function largeNodes(storage: KeyValueStore | null = pageStorage()): number {
  const raw = storage?.getItem(LARGE_NODES_KEY);
  const value = raw === null || raw === undefined || raw.trim() === "" ? NaN : Number(raw);
  return Number.isFinite(value) && value > 0 ? value : LARGE_NODES;
}

/** The simulation root below the backend address; null without one. */
export function feaRoot(backendUrl: string | null = mainState().backendUrl): string | null {
  if (!backendUrl) return null;
  return backendUrl.replace(/\/+$/, "") + "/fea";
}

/** A file of a job below the root; job id and file name are path segments of their own. */
export const resultUrl = (
  root: string,
  jobId: string,
  file: string,
  route: "result" | "extract" = "result",
) => root + "/" + route + "/" + encodeURIComponent(jobId) + "/" + encodeURIComponent(file);

/** The surface-only variant of a result file's name. */
export const surfaceName = (file: string) =>
  file.endsWith(".afr") ? file.slice(0, -4) + ".surface.afr" : file + ".surface.afr";

/** The results map with a job's state as its newest entry, the oldest dropped beyond the limit. */
export function withResult(
  results: ReadonlyMap<string, ResultState>,
  jobId: string,
  state: ResultState,
): Map<string, ResultState> {
  const next = new Map(results);
  next.delete(jobId);
  next.set(jobId, state);
  for (const key of next.keys()) {
    if (next.size <= RESULTS_KEEP) break;
    next.delete(key);
  }
  return next;
}

/** The field a newly loaded result shows first, by its analysis. */
export function firstField(result: FeaResult, analysis: unknown, kept: string | null): string | null {
  const has = (name: string) => Object.hasOwn(result.fields, name);
  if (kept !== null && has(kept)) return kept;
  let choice: string;
  switch (analysis) {
    case "thermal":
      choice = "temperature";
      break;
    case "modal":
    case "buckling":
      choice = "mode_1";
      break;
    case "topology":
      choice = "density";
      break;
    case "cfd":
      choice = "cp";
      break;
    default:
      choice = has("von_mises_max") ? "von_mises_max" : "von_mises";
  }
  if (has(choice)) return choice;
  return Object.keys(result.fields)[0] ?? null;
}

const nodeCount = (job: JobRecord): number => {
  const own = asRecord(job.mesh).nodes;
  if (typeof own === "number") return own;
  const fromSummary = asRecord(asRecord(job.summary).mesh).nodes;
  return typeof fromSummary === "number" ? fromSummary : 0;
};

/** The load running for each job; a state is written only by its own load. */
const loads = new Map<string, symbol>();

function store(jobId: string, token: symbol, state: ResultState): boolean {
  if (loads.get(jobId) !== token) return false;
  feaState().set((s) => ({ results: withResult(s.results, jobId, state) }));
  return true;
}

/**
 * Loads a job's result into the store. A job already loading or loaded is left
 * alone; one that failed (a file still being written answers 404) is tried again.
 */
export async function loadResult(
  job: JobRecord,
  client: ExtractPrimer,
  storage: KeyValueStore | null = pageStorage(),
): Promise<void> {
  const file = typeof job.result_file === "string" && job.result_file !== "" ? job.result_file : null;
  if (file === null) return;
  const id = job.job_id;
  const present = feaState().results.get(id);
  if (present && present.state !== "error") return;
  const token = Symbol(id);
  loads.set(id, token);
  store(id, token, { state: "loading" });
  try {
    const root = feaRoot();
    if (root === null) throw new Error(RESULT_LOAD_TEXTS.noBackend);
    const analysis = job.analysis;
    const solve = job.kind !== "mesh";
    const wanted = analysis !== "cfd" && nodeCount(job) > largeNodes(storage) ? surfaceName(file) : file;
    const response = await fetch(resultUrl(root, id, wanted));
    if (!response.ok) throw new Error(RESULT_LOAD_TEXTS.http(response.status));
    const bytes = await response.arrayBuffer();
    const decoded = decodeResult(bytes);
    if (loads.get(id) !== token) return;
    const full = resultUrl(root, id, file);
    let result = decoded;
    if (solve && analysis === "cfd") client.prime(full, bytes.slice(0));
    else if (solve && decoded.header.surface !== true) {
      // The decoded arrays are views on the bytes: copy them before the bytes go to the worker.
      result = surfaceCopy(decoded);
      client.prime(full, bytes);
    }
    const source =
      decoded.header.surface === true
        ? { kind: "sidecar" as const, url: resultUrl(root, id, file, "extract") }
        : { kind: "local" as const, url: full };
    if (!store(id, token, { state: "ready", result, source })) return;
    const field = firstField(result, result.header.analysis ?? analysis, feaState().field);
    feaState().set({ field, frame: null, playing: false });
  } catch (error) {
    store(id, token, { state: "error", message: String(error) });
  } finally {
    if (loads.get(id) === token) loads.delete(id);
  }
}
