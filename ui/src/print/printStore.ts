// The Print workspace's page-wide state: the current job, plate and part, the
// open dialog, the settings level, the panels and modes, the gizmo's draft, the
// overhang results, and what the backend told of settings and profiles.
import { create } from "zustand";
import type { ColorMap } from "../viewport";
import type { BuildJob, Plate, ProfileKind } from "./plateModel";
import type { Level, Profile, ResolvedProfile, SettingsSchema } from "./settingsRules";

export type PrintDialog =
  | null
  | { kind: "job" }
  | {
      kind: "profile";
      profileKind: ProfileKind;
      family: string;
      /** The profile edited; null for a new one. */
      id: string | null;
      /** The profile a new one inherits from. */
      parent: string | null;
      /** A new profile opened from a job: it may become the job's. */
      fromJob: boolean;
    };

export interface OverhangResult {
  ok: boolean;
  summary: string;
  map: ColorMap | null;
}

export interface PrintFields {
  jobId: string | null;
  plateId: string | null;
  partId: string | null;
  dialog: PrintDialog;
  level: Level;
  jobPanel: boolean;
  layFlat: boolean;
  fitRequest: number;
  overhangs: boolean;
  draft: { partId: string; matrix: number[] } | null;
  dragLabel: string | null;
  overhangResults: Record<string, OverhangResult>;
  schema: SettingsSchema | null;
  profiles: Record<string, Profile[]>;
  /** By profile id, "@" and version. */
  resolved: Record<string, ResolvedProfile>;
}

export interface PrintState extends PrintFields {
  set(partial: Partial<PrintFields>): void;
}

export const initialPrintState = (): PrintFields => ({
  jobId: null,
  plateId: null,
  partId: null,
  dialog: null,
  level: "simple",
  jobPanel: false,
  layFlat: false,
  fitRequest: 0,
  overhangs: false,
  draft: null,
  dragLabel: null,
  overhangResults: {},
  schema: null,
  profiles: {},
  resolved: {},
});

export const usePrintStore = create<PrintState>()((set) => ({
  ...initialPrintState(),
  set: (partial) => set(partial),
}));

export const printState = (): PrintState => usePrintStore.getState();

export const resolvedKey = (id: string, version?: number | null) => id + "@" + (version ?? "");

/** The stored job, else the document's first. */
export const currentJob = (jobs: readonly BuildJob[], jobId: string | null): BuildJob | null =>
  jobs.find((j) => j.id === jobId) ?? jobs[0] ?? null;

export const currentPlate = (job: BuildJob | null, plateId: string | null): Plate | null =>
  job ? (job.plates.find((p) => p.id === plateId) ?? job.plates[0] ?? null) : null;
