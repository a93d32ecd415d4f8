// Below a free-shape run's table: the shown row's motion, previewing rows in the viewport, and
// putting a row on a branch to review, then applying or discarding it.
import { Button } from "../ui/Button";
import { isRunning, type Job } from "./optimiseRules";
import { useOptimiseStore } from "./optimiseStore";
import {
  applyReview,
  clearShapePreview,
  discardReview,
  previewRow,
  reviewRow,
  setLive,
  shownRow,
} from "./shapeReview";
import { motionSummary, reviewable, SHAPE_RESULT_TEXTS } from "./shapePreview";

export function ShapeReview({ job }: { job: Job }) {
  const selected = useOptimiseStore((s) => s.selected);
  const live = useOptimiseStore((s) => s.live);
  const review = useOptimiseStore((s) => s.review);
  const applying = useOptimiseStore((s) => s.applying);
  const row = shownRow({ job, selected });
  const summary = row ? motionSummary(row) : "";
  const isBest = selected === null || selected === job.best?.index;
  const shown = review?.jobId === job.job_id ? review : null;

  return (
    <section aria-label="Shape rows" className="flex flex-col gap-1.5">
      {row && summary ? <span>{"Row " + row.index + ": " + summary}</span> : null}
      <div className="flex flex-wrap items-center gap-2">
        <label className="flex items-center gap-1">
          <input type="checkbox" checked={live} onChange={(e) => setLive(e.target.checked)} />
          {SHAPE_RESULT_TEXTS.live}
        </label>
        <Button size="xs" intent="outline" isDisabled={!row || row.ok === false} onPress={previewRow}>
          {SHAPE_RESULT_TEXTS.previewRow}
        </Button>
        <Button size="xs" intent="ghost" onPress={clearShapePreview}>
          {SHAPE_RESULT_TEXTS.clearPreview}
        </Button>
      </div>
      {shown ? (
        <div className="flex flex-wrap items-center gap-2" data-testid="shape-review">
          <span>{SHAPE_RESULT_TEXTS.reviewLine(shown.row, shown.branch)}</span>
          <Button size="sm" intent="primary" isDisabled={applying} onPress={() => void applyReview()}>
            {SHAPE_RESULT_TEXTS.apply}
          </Button>
          <Button size="sm" intent="outline" isDisabled={applying} onPress={() => void discardReview()}>
            {SHAPE_RESULT_TEXTS.discard}
          </Button>
        </div>
      ) : (
        <Button
          size="sm"
          className="self-start"
          isDisabled={applying || isRunning(job) || !reviewable(job, row)}
          onPress={() => void reviewRow()}
        >
          {isBest ? SHAPE_RESULT_TEXTS.reviewBest : SHAPE_RESULT_TEXTS.reviewRow(selected ?? 0)}
        </Button>
      )}
    </section>
  );
}
