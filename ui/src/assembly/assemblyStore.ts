// The Assembly workspace's state: the joint status, drag mode and the drag
// under way, the placement preview, the joint dialog, the selected joint, the
// joint menu and rename box, the animation and the drag solver's step count.

import { create } from "zustand";
import type { JointDraft } from "./jointDraft";
import type { AssemblyStatus } from "./jointTexts";
import type { PlacementPreview } from "./placement";

export interface JointDialogState {
  draft: JointDraft;
  /** The stored joint being edited, or null for a new one. */
  editing: string | null;
  errors: string[];
  busy: boolean;
}

export interface AssemblyState {
  status: AssemblyStatus | null;
  statusRevision: number;
  statusError: string | null;
  dragMode: boolean;
  /** The occurrence being dragged. */
  dragging: string | null;
  preview: PlacementPreview | null;
  dialog: JointDialogState | null;
  selectedJoint: string | null;
  jointMenu: { x: number; y: number; jointId: string } | null;
  renaming: { x: number; y: number; jointId: string } | null;
  animating: string | null;
  steps: number;
  lastStepMs: number;
}

export interface AssemblyStore extends AssemblyState {
  set(update: Partial<AssemblyState>): void;
}

export const initialAssemblyState = (): AssemblyState => ({
  status: null,
  statusRevision: -1,
  statusError: null,
  dragMode: false,
  dragging: null,
  preview: null,
  dialog: null,
  selectedJoint: null,
  jointMenu: null,
  renaming: null,
  animating: null,
  steps: 0,
  lastStepMs: 0,
});

export const useAssemblyStore = create<AssemblyStore>()((set) => ({
  ...initialAssemblyState(),
  set: (update) => set(update),
}));

export const assemblyState = (): AssemblyStore => useAssemblyStore.getState();

/** The fields a background tab keeps. */
export const PARKED_FIELDS = [
  "status",
  "statusRevision",
  "statusError",
  "selectedJoint",
  "jointMenu",
  "renaming",
] as const;

/**
 * Degrees of freedom of occurrences, by path, where the status lists them
 * (`occurrences` [{path, dof}]); the answer need not carry them, and then no
 * occurrence shows a DOF badge.
 */
export function occurrenceDof(status: AssemblyStatus | null): Record<string, number> {
  const list = status?.occurrences;
  const out: Record<string, number> = {};
  if (!Array.isArray(list)) return out;
  for (const entry of list as unknown[]) {
    if (typeof entry !== "object" || entry === null) continue;
    const { path, id, dof } = entry as { path?: unknown; id?: unknown; dof?: unknown };
    const key = typeof path === "string" ? path : typeof id === "string" ? id : null;
    if (key !== null && typeof dof === "number" && Number.isFinite(dof)) out[key] = dof;
  }
  return out;
}
