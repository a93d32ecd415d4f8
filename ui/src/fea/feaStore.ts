// The simulation workspace's page state, shared by every simulation part of
// the page: the active study, what the viewport shows, the open dialog, the
// drafts drawn as markers, study statuses, jobs and their events, results and
// their display, and the solver back-ends. Not saved with the document.

import { create } from "zustand";
import type { Analysis } from "./catalogue";
import type { StudyTab } from "./links";
import type { FeaResult } from "./resultFile";

type Rec = Record<string, unknown>;

export type FeaView = "setup" | "mesh" | "results";

/** A point probe on the result surface. */
export interface FeaProbe {
  id: number;
  point: number[];
  value: number;
  field: string;
}

/** The path probe's answer: the value along the path. */
export interface FeaPath {
  field: string;
  samples: { s: number; magnitude: number }[];
}

/** The open dialog; an absent id means a new record. */
export type FeaDialog =
  | {
      kind: "study";
      studyId?: string;
      analysis?: Analysis;
      name?: string;
      tab?: StudyTab;
      focus?: string;
      nonce?: number;
    }
  | { kind: "load"; studyId: string; loadId?: string; loadKind: string; focus?: string; nonce?: number }
  | { kind: "contact"; studyId: string; pairId?: string }
  | { kind: "connector"; studyId: string; connectorId?: string; connectorKind: string }
  | { kind: "bolt"; studyId: string; boltId?: string }
  | { kind: "weld"; studyId: string; weldId?: string; weldKind?: string }
  | { kind: "joint_loads"; studyId: string }
  | { kind: "mesh"; studyId: string }
  | { kind: "material_axes"; studyId: string; bodies: string[] }
  | { kind: "solvers" };

/** A job as the store keeps it; the job views read the rest of its fields. */
export interface JobRecord extends Rec {
  job_id: string;
  study_id?: string;
  seq?: number;
  started_at?: number;
}

/** A job's result in the store: loading, loaded with where extraction reads it, or the failure. */
export type ResultState =
  | { state: "loading" }
  | { state: "ready"; result: FeaResult; source: { kind: "local" | "sidecar"; url: string } }
  | { state: "error"; message: string };

export interface FeaState {
  studyId: string | null;
  view: FeaView;
  dialog: FeaDialog | null;
  selectedLoad: string | null;
  draftLoad: Rec | null;
  draftPair: Rec | null;
  draftConnector: Rec | null;
  draftWeld: Rec | null;
  weldForces: string;
  draftAxes: Rec | null;
  /** Study id -> the answer of `fea.study_status`. */
  status: Record<string, Rec>;
  jobs: Record<string, JobRecord>;
  /** Study id -> the job shown for it. */
  current: Record<string, string>;
  events: Record<string, Rec[]>;
  /** Job id -> its result, oldest first; at most four. */
  results: ReadonlyMap<string, ResultState>;
  runPanel: boolean;
  /** The shown field's base name (no "@"). */
  field: string | null;
  /** "magnitude", "x", "y", "z", or a tensor component's index 0..5 as text. */
  component: string;
  /** Deformation scale: "auto", 0 (off) or a number. */
  deform: string | number;
  worn: string | number;
  animate: boolean;
  /** Index into the frames played; null for the end state. */
  frame: number | null;
  playing: boolean;
  /** A range of the user's [lo, hi] instead of the automatic one. */
  range: [number, number] | null;
  /** Colour bands; 0 is smooth. */
  bands: number;
  isolines: boolean;
  /** Iso-surface level as a fraction of the shown range. */
  iso: number | null;
  /** Base field name -> its colours inverted. */
  invert: Record<string, boolean>;
  edges: boolean;
  design: unknown;
  meshColors: "regions" | "quality";
  probeTool: "off" | "point" | "path";
  probes: FeaProbe[];
  levelSet: unknown;
  pathStart: number[] | null;
  path: FeaPath | null;
  /** The answer of `fea.solvers`. */
  solvers: Rec | null;
  /** Set while `fea.solvers` is asked. */
  solversLoading: boolean;
  /** The last failure of `fea.solvers`, as the back-ends dialog shows it. */
  solversError: string | null;
  /** The backend of this connection does not offer the back-end list: it is not asked again. */
  solversOff: boolean;
}

export interface FeaActions {
  set(update: Partial<FeaState> | ((state: FeaStore) => Partial<FeaState>)): void;
  /** Opens a dialog (one at a time); closing clears the drafts drawn for it. */
  openDialog(dialog: FeaDialog | null): void;
  reset(): void;
}

export type FeaStore = FeaState & FeaActions;

const DRAFTS_CLEARED = {
  draftLoad: null,
  draftPair: null,
  draftConnector: null,
  draftWeld: null,
  draftAxes: null,
};

export const initialFeaState = (): FeaState => ({
  studyId: null,
  view: "setup",
  dialog: null,
  selectedLoad: null,
  ...DRAFTS_CLEARED,
  weldForces: "resultant",
  status: {},
  jobs: {},
  current: {},
  events: {},
  results: new Map(),
  runPanel: false,
  field: null,
  component: "magnitude",
  deform: "auto",
  worn: "auto",
  animate: false,
  frame: null,
  playing: false,
  range: null,
  bands: 12,
  isolines: false,
  iso: null,
  invert: {},
  edges: false,
  design: null,
  meshColors: "regions",
  probeTool: "off",
  probes: [],
  levelSet: null,
  pathStart: null,
  path: null,
  solvers: null,
  solversLoading: false,
  solversError: null,
  solversOff: false,
});

export const useFeaStore = create<FeaStore>()((set) => ({
  ...initialFeaState(),
  set: (update) => set(update),
  openDialog: (dialog) => set(dialog === null ? { dialog, ...DRAFTS_CLEARED } : { dialog }),
  reset: () => set(initialFeaState()),
}));

export const feaState = () => useFeaStore.getState();

/** A job that runs or waits for its turn. */
export const isRunning = (job: JobRecord | undefined) =>
  job?.status === "running" || job?.status === "queued";

/** A new connection may reach another backend: it is asked again. */
export function forgetSolversOff(): void {
  feaState().set({ solversOff: false });
}
