// Workspace stores hold only the shown document. A store that keeps per-document
// state registers a slice here, so a background tab can park that state and get
// it back when it is shown again. The camera, the selection and the sketch editor
// are parked the same way once their part sets a participant. The tab code knows
// them only by name.

export type SliceFields = Record<string, unknown>;

export interface TabSlice {
  /** The key under the snapshot's `slices`: the store's name. */
  name: string;
  /** Ends what must not survive a switch (an open dialog, a drag mode, an animation). */
  leave?(): void;
  /** The parked fields of the shown document. */
  park(): SliceFields;
  /** Restores parked fields, or resets them to the store's initial values when there are none. */
  restore(fields: SliceFields | undefined): void;
}

/** {eye, target, up, projection, fov}, as the viewport gives it. */
export interface CameraState {
  eye: [number, number, number];
  target: [number, number, number];
  up: [number, number, number];
  projection: string;
  fov: number;
  [key: string]: unknown;
}

/** The viewport camera, once a viewport exists. */
export interface CameraParticipant {
  get(): CameraState | null;
  /** null lets the viewport fit the next mesh. */
  set(state: CameraState | null): void;
}

/** The viewport selection. */
export interface SelectionParticipant {
  get(): unknown[];
  set(selection: unknown[]): void;
}

/** The sketch editor: it must be idle before it is parked, and suspends into a plain state. */
export interface SketchParticipant {
  whenIdle(): Promise<void>;
  /** The suspended editing state, or null when no sketch is being edited. */
  suspend(): unknown;
  /** Resumes a suspended state; false when it cannot (the sketch is gone). */
  resume(state: unknown): boolean | Promise<boolean>;
}

interface Participants {
  camera: CameraParticipant | null;
  selection: SelectionParticipant | null;
  sketch: SketchParticipant | null;
}

const slices = new Map<string, TabSlice>();
const participants: Participants = { camera: null, selection: null, sketch: null };

/** Registers a slice; returns the function that removes it. */
export function registerSlice(slice: TabSlice): () => void {
  slices.set(slice.name, slice);
  return () => {
    if (slices.get(slice.name) === slice) slices.delete(slice.name);
  };
}

export function registeredSlices(): TabSlice[] {
  return [...slices.values()];
}

/** Installs the camera, selection or sketch participant; returns the function that removes it. */
export function setParticipant<K extends keyof Participants>(
  kind: K,
  participant: NonNullable<Participants[K]>,
): () => void {
  participants[kind] = participant;
  return () => {
    if (participants[kind] === participant) participants[kind] = null;
  };
}

export function participant<K extends keyof Participants>(kind: K): Participants[K] {
  return participants[kind];
}

/** Forgets every slice and participant; for tests. */
export function clearSliceRegistry(): void {
  slices.clear();
  participants.camera = participants.selection = participants.sketch = null;
}
