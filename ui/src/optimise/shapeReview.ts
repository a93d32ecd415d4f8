// Reviewing a free-shape row: the backend puts the row's shape on a branch, the viewport shows
// that branch's differences to main, and the user applies or discards it. Beside it, showing a
// row's shape in the viewport without touching the document.

import { call, rpc } from "../backend";
import { errorText } from "../base/errors";
import type { JobRow } from "./optimiseRules";
import { optimiseBackend, optimiseState, useOptimiseStore, type OptimiseState } from "./optimiseStore";
import { isShapeJob, previewShapeRow, reviewable, SHAPE_RESULT_TEXTS } from "./shapePreview";

const set = (patch: Partial<OptimiseState>) => useOptimiseStore.setState(patch);

/** The row the results point at: the selected one, else the best. */
export function shownRow(
  state: Pick<OptimiseState, "job" | "selected"> = optimiseState(),
): JobRow | undefined {
  const { job, selected } = state;
  if (!job) return undefined;
  const index = selected ?? job.best?.index ?? null;
  return index === null ? undefined : job.rows[index];
}

/** Puts the selected row (none: the best) on a branch and shows it as a visual diff. */
export async function reviewRow(): Promise<void> {
  const { job, selected } = optimiseState();
  const row = shownRow();
  if (!job || !isShapeJob(job) || !reviewable(job, row)) return;
  const backend = optimiseBackend();
  set({ applying: true, error: null });
  try {
    const answer = await call(backend, rpc.optimize.apply, {
      job_id: job.job_id,
      review: true,
      ...(selected !== null ? { row: selected } : {}),
    });
    const branch = typeof answer.branch === "string" && answer.branch ? answer.branch : null;
    if (!branch) throw new Error("The backend put the row on no branch.");
    const n = typeof answer.row === "number" && Number.isInteger(answer.row) ? answer.row : row.index;
    // The branch shows the shape itself now; a preview on top would hide its differences.
    backend.preview(null);
    set({ review: { jobId: job.job_id, row: n, branch } });
    backend.viewBranch(branch, SHAPE_RESULT_TEXTS.reviewLabel(n));
    backend.toast("info", SHAPE_RESULT_TEXTS.reviewToast(n, branch));
  } catch (error) {
    set({ error: errorText(error) });
  } finally {
    set({ applying: false });
  }
}

/**
 * Ends the review by taking its branch into main or dropping it. A refused accept or a failed
 * discard keeps the review (the backend's answer is toasted), so the branch stays in reach.
 */
async function decide(accept: boolean): Promise<void> {
  const review = optimiseState().review;
  if (!review) return;
  const backend = optimiseBackend();
  backend.closeBranchView();
  set({ applying: true });
  try {
    const done = accept
      ? await backend.acceptBranch(review.branch)
      : await backend.rejectBranch(review.branch);
    if (done && optimiseState().review === review) set({ review: null });
  } finally {
    set({ applying: false });
  }
}

export const applyReview = () => decide(true);
export const discardReview = () => decide(false);

/** Live preview on shows each row as it arrives; off clears what is shown. */
export function setLive(live: boolean): void {
  set({ live });
  if (!live) optimiseBackend().preview(null);
}

/** Shows the selected (else best) row's shape. */
export function previewRow(): void {
  const region = optimiseState().draft.shape;
  const row = shownRow();
  if (region && row && row.ok !== false) previewShapeRow(optimiseBackend(), region, row);
}

export function clearShapePreview(): void {
  optimiseBackend().preview(null);
}
