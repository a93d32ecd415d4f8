// The conversion of a mesh or a topology result into a smooth freeform body:
// the panel's source, settings, progress and result, and the request's
// parameters.

import { create } from "zustand";
import type { Progress } from "./progress";

export type ConvertSource =
  | { kind: "mesh"; featureId: string; name: string }
  | { kind: "topology"; studyId: string; jobId: string; threshold: number; name: string };

export interface ConvertSettings {
  tolerance: number | null;
  patchSize: number | null;
  creaseAngle: number;
  interfaces: boolean;
  fillet: number | null;
}

export interface ConvertAnswer {
  feature_id?: string;
  report?: Record<string, unknown>;
  warnings?: unknown[];
}

export interface ConvertState {
  source: ConvertSource | null;
  settings: ConvertSettings;
  running: boolean;
  progress: Progress | null;
  result: ConvertAnswer | null;
  error: string | null;
  open(source: ConvertSource): void;
  close(): void;
  setSettings(partial: Partial<ConvertSettings>): void;
  set(partial: Partial<Omit<ConvertState, "open" | "close" | "setSettings" | "set">>): void;
}

/** A topology result keeps its sharp features up to 90 degrees; a mesh up to 30. */
export const DEFAULT_CREASE_ANGLE = 30;
export const TOPOLOGY_CREASE_ANGLE = 90;

export const defaultSettings = (source: ConvertSource | null): ConvertSettings => ({
  tolerance: null,
  patchSize: null,
  creaseAngle: source?.kind === "topology" ? TOPOLOGY_CREASE_ANGLE : DEFAULT_CREASE_ANGLE,
  interfaces: true,
  fillet: null,
});

export const useConvertStore = create<ConvertState>()((set) => ({
  source: null,
  settings: defaultSettings(null),
  running: false,
  progress: null,
  result: null,
  error: null,
  open: (source) =>
    set({
      source,
      settings: defaultSettings(source),
      running: false,
      progress: null,
      result: null,
      error: null,
    }),
  close: () => set({ source: null, running: false, progress: null, result: null, error: null }),
  setSettings: (partial) => set((s) => ({ settings: { ...s.settings, ...partial } })),
  set: (partial) => set(partial),
}));

export const convertState = () => useConvertStore.getState();

const positive = (v: number | null): v is number => v !== null && Number.isFinite(v) && v > 0;

/** `freeform.convert`'s parameters: tolerance, patch size and fillet only when positive. */
export function convertParams(
  docId: string,
  source: ConvertSource,
  settings: ConvertSettings,
  progressId: string,
): Record<string, unknown> {
  const params: Record<string, unknown> = {
    doc_id: docId,
    crease_angle: settings.creaseAngle,
    progress_id: progressId,
  };
  if (positive(settings.tolerance)) params.tolerance = settings.tolerance;
  if (positive(settings.patchSize)) params.patch_size = settings.patchSize;
  if (source.kind === "mesh") params.feature_id = source.featureId;
  else {
    params.study_id = source.studyId;
    params.job_id = source.jobId;
    params.threshold = source.threshold;
    params.interfaces = settings.interfaces;
    if (settings.interfaces && positive(settings.fillet)) params.fillet = settings.fillet;
  }
  return params;
}

/** `freeform.refit`'s parameters, from the refit fields (positive numbers or empty). */
export function refitParams(
  docId: string,
  featureId: string,
  creaseAngle: number,
  tolerance: number | null,
  patchSize: number | null,
  progressId: string,
): Record<string, unknown> {
  return {
    doc_id: docId,
    feature_id: featureId,
    crease_angle: creaseAngle,
    progress_id: progressId,
    ...(positive(tolerance) ? { tolerance } : {}),
    ...(positive(patchSize) ? { patch_size: patchSize } : {}),
  };
}
