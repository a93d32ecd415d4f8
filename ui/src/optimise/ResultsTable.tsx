// The evaluated rows of a run: the table (only the rows in view are drawn, each the same
// height, so a run of thousands streams without redrawing them all), the chosen row's card
// and a free-shape run's objective history.
import { useEffect, useRef, useState } from "react";
import { Button } from "../ui/Button";
import {
  formatObjective,
  formatValue,
  type Job,
  type JobRow,
  type JsonRecord,
  type StudyChoice,
  type VariableChoice,
} from "./optimiseRules";
import {
  hasFeaResults,
  HISTORY_H,
  HISTORY_W,
  keyedPosition,
  objectiveHistory,
  openRowResult,
  RESULT_TEXTS,
  ROW_HEIGHT,
  rowResults,
  rowWindow,
  scrollToShow,
  variableLabel,
  variableValue,
  VISIBLE_ROWS,
} from "./resultsView";

export const TABLE_TEXTS = {
  table: "Optimisation results",
  motion: "motion (mm)",
  objective: "objective",
  failed: "failed",
  history: "Objective history",
} as const;

export function columnTitle(name: string, choices: readonly VariableChoice[], job: Job): string {
  const c = choices.find((x) => x.key === name || x.name === name);
  const label = variableLabel(name, choices);
  if (c?.configuration || job.choices?.[name]) return label;
  const unit = job.units?.[name] ?? c?.unit;
  return label + (unit ? " (" + unit + ")" : "");
}

const metricTitle = (m: string, job: Job) => m + (job.units?.[m] ? " (" + job.units[m] + ")" : "");

function ResultButtons({ row, studies }: { row: JobRow; studies: readonly StudyChoice[] }) {
  return (
    <>
      {rowResults(row, studies).map((r) => (
        <Button
          key={r.studyId}
          size="xs"
          intent="ghost"
          className="h-5 px-1"
          aria-label={RESULT_TEXTS.show(r.study)}
          onPress={() => void openRowResult(r)}
        >
          {r.study}
        </Button>
      ))}
    </>
  );
}

/**
 * The table of rows in index order; the shown row (the selection, else the best) is marked.
 * The arrow keys, Page Up / Down, Home and End move the selection while the table has the focus.
 */
export function ResultsTable({
  job,
  rows,
  choices,
  studies,
  shown,
  selected,
  onSelect,
}: {
  job: Job;
  rows: readonly JobRow[];
  choices: readonly VariableChoice[];
  studies: readonly StudyChoice[];
  shown: number | null;
  selected: number | null;
  onSelect(row: number): void;
}) {
  const box = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(0);
  const variables = job.variables ?? [];
  const columns = job.columns ?? [];
  const fea = hasFeaResults(job);
  const bestIndex = job.best?.index ?? null;
  const { first, last } = rowWindow(scrollTop, rows.length);
  const span = 2 + variables.length + columns.length + (job.shape ? 1 : 0) + (fea ? 1 : 0);

  const reveal = (at: number) => {
    const el = box.current;
    const top = el ? scrollToShow(at, el.scrollTop) : null;
    if (el && top !== null) {
      el.scrollTop = top;
      setScrollTop(top);
    }
  };
  // A row chosen elsewhere (the plot) is scrolled into view; the best moving on while the run
  // streams leaves the scroll alone.
  useEffect(() => {
    if (selected === null) return;
    const at = rows.findIndex((r) => r.index === selected);
    if (at >= 0) reveal(at);
    // Only a new selection scrolls, not rows arriving.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [selected]);

  const onKeyDown = (event: React.KeyboardEvent) => {
    const at = rows.findIndex((r) => r.index === shown);
    const to = keyedPosition(event.key, at < 0 ? null : at, rows.length);
    if (to === null) return;
    event.preventDefault();
    onSelect(rows[to].index);
    reveal(to);
  };

  return (
    <div
      ref={box}
      tabIndex={0}
      className="overflow-auto rounded border border-hairline outline-none focus-visible:outline-2 focus-visible:outline-focus"
      style={{ maxHeight: (VISIBLE_ROWS + 1) * ROW_HEIGHT }}
      onScroll={(e) => setScrollTop(e.currentTarget.scrollTop)}
      onKeyDown={onKeyDown}
    >
      <table
        aria-label={TABLE_TEXTS.table}
        aria-rowcount={rows.length + 1}
        className="w-full text-xs tabular-nums whitespace-nowrap"
      >
        <thead className="sticky top-0 z-10 bg-surface">
          <tr style={{ height: ROW_HEIGHT }} aria-rowindex={1}>
            <th className="px-1 text-left">#</th>
            {variables.map((v) => (
              <th key={v} className="px-1">
                {columnTitle(v, choices, job)}
              </th>
            ))}
            {columns.map((m) => (
              <th key={m} className="px-1">
                {metricTitle(m, job)}
              </th>
            ))}
            {job.shape ? <th className="px-1">{TABLE_TEXTS.motion}</th> : null}
            <th className="px-1">{TABLE_TEXTS.objective}</th>
            {fea ? <th className="px-1">{RESULT_TEXTS.column}</th> : null}
          </tr>
        </thead>
        <tbody>
          {first > 0 ? (
            <tr aria-hidden style={{ height: first * ROW_HEIGHT }}>
              <td colSpan={span} />
            </tr>
          ) : null}
          {rows.slice(first, last).map((r, i) => (
            <tr
              key={r.index}
              aria-rowindex={first + i + 2}
              aria-selected={r.index === shown}
              style={{ height: ROW_HEIGHT }}
              className={r.index === shown ? "bg-selected" : "cursor-pointer hover:bg-hover"}
              onClick={() => onSelect(r.index)}
            >
              <td className="px-1">{r.index + (r.index === bestIndex ? " ★" : "")}</td>
              {variables.map((v) => (
                <td key={v} className="px-1 text-right">
                  {variableValue(v, r.values?.[v], job.choices)}
                </td>
              ))}
              {columns.map((m) => (
                <td key={m} className="px-1 text-right">
                  {r.ok === false ? TABLE_TEXTS.failed : formatValue(r.metrics?.[m])}
                </td>
              ))}
              {job.shape ? (
                <td className="px-1 text-right">
                  {formatValue((r.shape as JsonRecord | undefined)?.max_move)}
                </td>
              ) : null}
              <td
                className="max-w-48 truncate px-1 text-right"
                title={r.ok === false ? (r.error ?? undefined) : undefined}
              >
                {r.ok === false ? (r.error ?? TABLE_TEXTS.failed) : formatObjective(r.objective)}
              </td>
              {fea ? (
                <td className="px-1">
                  <ResultButtons row={r} studies={studies} />
                </td>
              ) : null}
            </tr>
          ))}
          {last < rows.length ? (
            <tr aria-hidden style={{ height: (rows.length - last) * ROW_HEIGHT }}>
              <td colSpan={span} />
            </tr>
          ) : null}
        </tbody>
      </table>
    </div>
  );
}

/** The chosen row: its variables and metrics with their units, and its FEA results. */
export function RowCard({
  job,
  row,
  choices,
  studies,
}: {
  job: Job;
  row: JobRow;
  choices: readonly VariableChoice[];
  studies: readonly StudyChoice[];
}) {
  const results = rowResults(row, studies);
  return (
    <div
      className="flex flex-col gap-0.5 rounded border border-hairline p-1.5"
      data-testid="optimise-row-card"
    >
      <div className="font-medium">
        {"Row " + row.index + (row.feasible === false ? " · infeasible" : "")}
      </div>
      {(job.variables ?? []).map((v) => (
        <div key={v}>
          {columnTitle(v, choices, job) + ": " + variableValue(v, row.values?.[v], job.choices)}
        </div>
      ))}
      {(job.columns ?? []).map((m) => (
        <div key={m}>{metricTitle(m, job) + ": " + formatValue(row.metrics?.[m])}</div>
      ))}
      {results.length > 0 ? (
        <div className="flex flex-wrap gap-1">
          {results.map((r) => (
            <Button key={r.studyId} size="xs" intent="outline" onPress={() => void openRowResult(r)}>
              {RESULT_TEXTS.show(r.study)}
            </Button>
          ))}
        </div>
      ) : null}
    </div>
  );
}

/** A free-shape run's objectives by row, the best marked; from two rows on. */
export function ObjectiveHistory({ job }: { job: Job }) {
  const history = objectiveHistory(job);
  if (!history) return null;
  return (
    <figure className="flex flex-col gap-0.5">
      <svg
        viewBox={`-4 -4 ${HISTORY_W + 8} ${HISTORY_H + 8}`}
        width={HISTORY_W + 8}
        height={HISTORY_H + 8}
        role="img"
        aria-label={TABLE_TEXTS.history}
      >
        <path d={history.path} fill="none" stroke="var(--color-action, #2563eb)" strokeWidth={1.5} />
        {history.best ? (
          <circle
            cx={history.best.x}
            cy={history.best.y}
            r={3.5}
            fill="var(--color-success, #16a34a)"
            data-best
          />
        ) : null}
      </svg>
      <figcaption className="zorvi-caption text-fg-subtle">{history.caption}</figcaption>
    </figure>
  );
}
