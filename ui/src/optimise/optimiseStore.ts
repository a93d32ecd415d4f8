// The optimisation the panel shows, page-wide: the draft, the run followed through the
// backend's notifications, the selected row and the panel's error. Whether the panel is
// shown is the frame's `panels.optimisation`.

import { asRecord } from "../base/json";
import { call, rpc } from "../backend";
import { errorText } from "../base/errors";
import type { Document } from "../schema";
import { type Op, currentSession } from "../session";
import { closeBranchView, viewBranch } from "../assistant/branchView";
import { mainState, type ToastKind } from "../store";
import {
  appliedText,
  draftVariable,
  isRunning,
  mergeProgress,
  readJob,
  studyChoices,
  validateDraft,
  variableChoices,
  type Draft,
  type Job,
  type JobRow,
  type JsonRecord,
  type VariableChoice,
} from "./optimiseRules";
import { shapeRegion, validateShape } from "./rangeRules";
import { initialDraft, optimiseState, useOptimiseStore, type OptimiseState } from "./optimiseState";
import { isShapeJob, previewShapeRow } from "./shapePreview";

/** What the optimisation needs of the page's session; tests give a scripted one. */
export interface OptimiseBackend {
  docId(): string | null;
  document(): Document | null;
  recompute(): boolean;
  request<T>(method: string, params: JsonRecord, timeoutMs?: number): Promise<T>;
  /** Shows the model as the op would make it (nothing in mock mode); none: the model as it is. */
  preview(op: JsonRecord | null): void;
  on(method: string, listener: (params: unknown) => void): () => void;
  toast(kind: ToastKind, text: string): void;
  /** Shows a form operation through the form's preview (nothing in mock mode). */
  previewForm(op: JsonRecord, featureId: string): void;
  /** Shows a branch read-only with its differences to main. */
  viewBranch(branch: string, label: string): void;
  closeBranchView(): void;
  /** Takes a branch into main; whether it went in (a refusal is toasted). */
  acceptBranch(branch: string): Promise<boolean>;
  /** Drops a branch; whether it was dropped (a failure is toasted). */
  rejectBranch(branch: string): Promise<boolean>;
}

export const NO_SESSION = "No backend connection.";

export function sessionOptimiseBackend(): OptimiseBackend {
  return {
    docId: () => mainState().docId,
    document: () => mainState().document,
    recompute: () => mainState().capabilities?.recompute === true,
    request: (method, params, timeoutMs) => {
      const session = currentSession();
      if (!session) return Promise.reject(new Error(NO_SESSION));
      return session.client.request(method, params, timeoutMs);
    },
    preview: (op) => {
      const session = currentSession();
      if (!session) return;
      if (op) void session.preview(op as Op);
      else session.clearPreview();
    },
    on: (method, listener) => currentSession()?.client.on(method, listener) ?? (() => {}),
    toast: (kind, text) => mainState().toast(kind, text),
    previewForm: (op, featureId) => void currentSession()?.preview(op as Op, "form", featureId),
    viewBranch: (branch, label) => viewBranch(branch, { diff: true, label }),
    closeBranchView: () => closeBranchView(),
    acceptBranch: async (branch) => (await currentSession()?.accept(branch)) ?? false,
    rejectBranch: async (branch) => (await currentSession()?.reject(branch)) ?? false,
  };
}

/** A free-shape row put on a branch for the user to apply or discard. */
export {
  initialOptimiseState,
  optimiseState,
  useOptimiseStore,
  type OptimiseState,
  type ShapeReview,
} from "./optimiseState";

const set = (patch: Partial<OptimiseState>) => useOptimiseStore.setState(patch);

let backend: OptimiseBackend = sessionOptimiseBackend();

/** Tests give a scripted backend; null restores the session's. */
export function setOptimiseBackend(next: OptimiseBackend | null): void {
  backend = next ?? sessionOptimiseBackend();
}

export const optimiseBackend = () => backend;

export function setDraft(update: (draft: Draft) => Draft): void {
  set({ draft: update(optimiseState().draft) });
}

/** Adds a parameter as a variable (with its default bounds) unless the draft has it already. */
export function addVariable(choice: VariableChoice): void {
  if (optimiseState().draft.variables.some((v) => v.key === choice.key)) return;
  setDraft((d) => ({ ...d, variables: [...d.variables, draftVariable(choice)] }));
}

/** A promoted parameter by name and component, once the document holds it. */
export function addParameterVariable(name: string, component: string | null): void {
  const key = component ? component + "::" + name : name;
  const choice = variableChoices(backend.document()).find((c) => c.key === key);
  if (choice && !choice.derived) addVariable(choice);
}

function problem() {
  const doc = backend.document();
  return { choices: variableChoices(doc), studies: studyChoices(doc), docId: backend.docId() ?? "" };
}

export async function startRun(): Promise<void> {
  const draft = optimiseState().draft;
  const checked = draft.shape
    ? validateShape(draft, draft.shape, problem())
    : validateDraft(draft, problem());
  if (!checked.ok) {
    set({ error: checked.error });
    return;
  }
  set({ error: null, selected: null, review: null, starting: true });
  try {
    const job = readJob(await call(backend, rpc.optimize.start, checked.params));
    set({ job, starting: false });
  } catch (error) {
    set({ error: errorText(error), starting: false });
  }
}

/** The shown job as the backend has it now; a failure keeps the rows already received. */
export async function refreshJob(fields: JsonRecord = {}): Promise<void> {
  const job = optimiseState().job;
  if (!job) return;
  try {
    const next = readJob(await call(backend, rpc.optimize.status, { job_id: job.job_id }));
    if (next && optimiseState().job?.job_id === job.job_id) set({ job: next });
  } catch {
    const now = optimiseState().job;
    if (now?.job_id !== job.job_id) return;
    const { rows: _rows, job_id: _id, ...rest } = fields;
    set({ job: { ...now, ...(rest as Partial<Job>), status: String(fields.status ?? "done") } });
  }
}

export async function cancelRun(): Promise<void> {
  const job = optimiseState().job;
  if (!job) return;
  try {
    await call(backend, rpc.optimize.cancel, { job_id: job.job_id });
  } catch (error) {
    set({ error: errorText(error) });
  }
  await refreshJob();
}

export function resetRun(): void {
  clearShownShape();
  set({ draft: initialDraft(), job: null, error: null, selected: null, review: null });
}

/** A shape run's preview goes with its job. */
function clearShownShape(): void {
  if (isShapeJob(optimiseState().job)) backend.preview(null);
}

/** Previews a shape job's row while the live preview is on. */
function showLive(row: JobRow | null | undefined): void {
  const { job, live, draft } = optimiseState();
  if (live && draft.shape && isShapeJob(job) && row && row.ok !== false)
    previewShapeRow(backend, draft.shape, row);
}

export function progressed(params: unknown): void {
  const p = params as JsonRecord | null;
  const job = optimiseState().job;
  if (!p || !job || p.job_id !== job.job_id) return;
  set({ job: mergeProgress(job, p) });
  showLive(p.row as JobRow | undefined);
}

export function finished(params: unknown): void {
  const p = params as JsonRecord | null;
  const job = optimiseState().job;
  if (!p || !job || p.job_id !== job.job_id) return;
  void refreshJob(p).then(() => showLive(optimiseState().job?.best));
}

/** Follows the run's notifications; answers the function that stops following. */
export function followRun(): () => void {
  const stops = [backend.on("optimize.progress", progressed), backend.on("optimize.done", finished)];
  // A run that ended while nobody listened shows as it is now.
  if (isRunning(optimiseState().job)) void refreshJob();
  return () => stops.forEach((stop) => stop());
}

/** Applies the selected row (none: the best) to the document's parameters. */
export async function applyRow(): Promise<void> {
  const { job, selected } = optimiseState();
  if (!job) return;
  set({ applying: true, error: null });
  try {
    const answer = await call(backend, rpc.optimize.apply, {
      job_id: job.job_id,
      ...(selected !== null ? { row: selected } : {}),
    });
    backend.toast("info", appliedText(asRecord(answer.values)));
  } catch (error) {
    set({ error: errorText(error) });
  } finally {
    set({ applying: false });
  }
}

/** Drops the variables the sensitivities found hardly matter. */
export function dropVariables(names: readonly string[]): void {
  const drop = new Set(names);
  const choices = variableChoices(backend.document());
  setDraft((d) => ({
    ...d,
    variables: d.variables.filter((v) => {
      const c = choices.find((x) => x.key === v.key);
      return !(c && (drop.has(c.name) || drop.has(c.key)));
    }),
  }));
}

/**
 * A free-shape draft of the picked cage region: against the first static study's safety
 * factor, else the first modal study's first frequency, else compliance; the form's body kept
 * at most at its current volume, asked of the backend.
 */
export async function startShapeDraft(
  featureId: string,
  vertices: number[],
  edgeLengths: number[],
): Promise<void> {
  const studies = studyChoices(backend.document());
  const staticStudy = studies.find((s) => s.kind === "static");
  const modal = studies.find((s) => s.kind === "modal");
  const objective: Draft["targets"][number] = staticStudy
    ? { metric: "sf_pnorm", goal: "max", value: "", density: "", study: staticStudy.id }
    : modal
      ? { metric: "frequency", goal: "max", value: "", density: "", study: modal.id, mode: "1" }
      : { metric: "compliance", goal: "min", value: "", density: "" };
  const volume = { metric: "volume", goal: "at_most" as const, value: "", density: "", bodies: [featureId] };
  clearShownShape();
  set({
    draft: {
      ...initialDraft(),
      targets: [objective, volume],
      shape: shapeRegion(featureId, vertices, edgeLengths),
    },
    job: null,
    selected: null,
    error: null,
    review: null,
  });
  try {
    const answer = await call(backend, rpc.optimize.evaluate, {
      doc_id: backend.docId(),
      metrics: [{ kind: "volume", bodies: [featureId] }],
    });
    const v = asRecord(answer.metrics).volume;
    if (typeof v !== "number" || !Number.isFinite(v)) return;
    setDraft((d) => ({
      ...d,
      targets: d.targets.map((t) =>
        t.metric === "volume" && t.bodies?.[0] === featureId && t.value.trim() === ""
          ? { ...t, value: String(Number(v.toPrecision(8))) }
          : t,
      ),
    }));
  } catch {
    // Without the current volume the user types the limit.
  }
}

/** Drops the free-shape region, its job and its review. */
export function clearRegion(): void {
  clearShownShape();
  setDraft((d) => ({ ...d, shape: undefined }));
  set({ job: null, selected: null, review: null });
}
