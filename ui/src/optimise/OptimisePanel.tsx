// The "Optimise" side panel: variables, constraints, targets and the method, the run, and
// its results (table, Pareto plot, sensitivities) with applying a row.
import { useEffect, useMemo, useState } from "react";
import { Plus, Trash2 } from "lucide-react";
import { frameState, useMainStore } from "../store";
import { Button, IconButton } from "../ui/Button";
import { Badge, ErrorAlert, Spinner } from "../ui/Feedback";
import { Choice, TextInput } from "../ui/plainFields";
import { SidePanel } from "../ui/SidePanel";
import {
  applyRow,
  cancelRun,
  dropVariables,
  followRun,
  resetRun,
  setDraft,
  startRun,
  useOptimiseStore,
} from "./optimiseStore";
import {
  choiceDescription,
  DRIVERS,
  draftVariable,
  GOALS,
  isRunning,
  METRICS,
  metricEntry,
  newTarget,
  nextChoice,
  offeredMethods,
  paretoObjectives,
  statusText,
  studyChoices,
  variableChoices,
  type Draft,
  type DraftTarget,
  type Job,
  type JobRow,
  type JsonRecord,
  type Method,
  type StudyChoice,
  type VariableChoice,
} from "./optimiseRules";
import { ParetoPlot } from "./ParetoPlot";
import { RangeSection, ScrubSlider } from "./RangeSection";
import { ShapeRegionSection } from "./ShapeRegionSection";
import { regionLine } from "./rangeRules";
import { ShapeReview } from "./ShapeReview";
import { isShapeJob } from "./shapePreview";
import { ObjectiveHistory, ResultsTable, RowCard } from "./ResultsTable";
import { PlotTracker } from "./resultsView";
import { OPTIMISE_PANEL } from "./panelTexts";

export const OPTIMISE_TEXTS = {
  title: OPTIMISE_PANEL.title,
  close: OPTIMISE_PANEL.close,
  noRecompute: "Optimisation needs the recompute engine.",
  variables:
    "Variables (between the bounds, in the parameter's unit; stored ranges may be narrowed, not widened)",
  noParameters: "The document has no parameters yet (Model ▸ Parameters).",
  variable: "Variable",
  constraints: "Constraints between parameters",
  constraint: "Constraint",
  constraintPlaceholder: "r_fillet <= 0.5 * t",
  targets: "Targets",
  columns: "Measured columns",
  target: "Target",
  column: "Column",
  envelope: "Envelope (worst case)",
  maxEvaluations: "max evaluations",
  pareto: "Pareto front of the two minimise / maximise targets",
  seed: "seed",
  seedNote: "seed: the same one repeats a surrogate run",
  optimise: "Optimise",
  optimiseShape: "Optimise shape",
  sweep: "Run sweep",
  reset: "Reset",
  cancel: "Cancel",
  table: "Optimisation results",
  applyBest: "Apply best",
  applyRow: (n: number) => "Apply row " + n,
  useSeed: "Use seed",
  drop: "Drop from the variables",
} as const;

const PANEL_WIDTH = OPTIMISE_PANEL.width;

export function OptimisePanel() {
  const doc = useMainStore((s) => s.document);
  const recompute = useMainStore((s) => s.capabilities?.recompute === true);
  const draft = useOptimiseStore((s) => s.draft);
  // The draft's sections stay as they are while a run streams: only the results follow each row.
  const hasJob = useOptimiseStore((s) => s.job !== null);
  const running = useOptimiseStore((s) => isRunning(s.job));
  const error = useOptimiseStore((s) => s.error);
  const starting = useOptimiseStore((s) => s.starting);
  const choices = useMemo(() => variableChoices(doc), [doc]);
  const studies = useMemo(() => studyChoices(doc), [doc]);
  const sweep = draft.method === "sweep";

  useEffect(() => followRun(), []);

  const close = () => frameState().set({ panels: { ...frameState().panels, optimisation: false } });

  return (
    <SidePanel
      id="optimisation"
      label={OPTIMISE_TEXTS.title}
      title={<span className="zorvi-title">{OPTIMISE_TEXTS.title}</span>}
      closeLabel={OPTIMISE_TEXTS.close}
      onClose={close}
      defaultWidth={PANEL_WIDTH}
    >
      <div className="flex flex-col gap-3 p-3 text-sm">
        {!recompute ? <ErrorAlert>{OPTIMISE_TEXTS.noRecompute}</ErrorAlert> : null}
        {draft.shape ? (
          <ShapeRegionSection region={draft.shape} />
        ) : (
          <>
            <VariablesSection draft={draft} choices={choices} />
            <ConstraintsSection draft={draft} />
            <RangeSection draft={draft} choices={choices} recompute={recompute} />
          </>
        )}
        <TargetsSection draft={draft} studies={studies} />
        {draft.shape ? null : <MethodSection draft={draft} choices={choices} />}
        <div className="flex gap-2">
          <Button
            intent="primary"
            size="sm"
            isDisabled={starting || running || !recompute}
            onPress={() => void startRun()}
          >
            {draft.shape
              ? OPTIMISE_TEXTS.optimiseShape
              : sweep
                ? OPTIMISE_TEXTS.sweep
                : OPTIMISE_TEXTS.optimise}
          </Button>
          {running ? (
            <Button size="sm" onPress={() => void cancelRun()}>
              {OPTIMISE_TEXTS.cancel}
            </Button>
          ) : null}
          <Button size="sm" intent="ghost" onPress={resetRun}>
            {OPTIMISE_TEXTS.reset}
          </Button>
        </div>
        {error ? <ErrorAlert>{error}</ErrorAlert> : null}
        {hasJob ? <ShownResults choices={choices} studies={studies} /> : null}
      </div>
    </SidePanel>
  );
}

function Section({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <section className="flex flex-col gap-1.5" aria-label={title}>
      <h3 className="zorvi-caption font-medium text-fg-subtle">{title}</h3>
      {children}
    </section>
  );
}

function AddButton({ label, onPress, disabled }: { label: string; onPress(): void; disabled?: boolean }) {
  return (
    <Button size="xs" intent="outline" className="self-start" isDisabled={disabled} onPress={onPress}>
      <Plus size={14} /> {label}
    </Button>
  );
}

const replaceAt = <T,>(list: readonly T[], i: number, item: T) => list.map((x, j) => (j === i ? item : x));
const removeAt = <T,>(list: readonly T[], i: number) => list.filter((_, j) => j !== i);

function VariablesSection({ draft, choices }: { draft: Draft; choices: readonly VariableChoice[] }) {
  const next = nextChoice(choices, draft);
  const sweep = draft.method === "sweep";
  return (
    <Section title={OPTIMISE_TEXTS.variables}>
      {choices.length === 0 ? <p className="text-fg-subtle">{OPTIMISE_TEXTS.noParameters}</p> : null}
      {draft.variables.map((v, i) => {
        const choice = choices.find((c) => c.key === v.key);
        const update = (patch: Partial<typeof v>) =>
          setDraft((d) => ({ ...d, variables: replaceAt(d.variables, i, { ...v, ...patch }) }));
        return (
          <div
            key={i}
            className="flex flex-col gap-1 rounded border border-hairline p-1.5"
            data-variable={v.key}
          >
            <div className="flex items-end gap-1">
              <Choice
                label={"Variable " + (i + 1)}
                value={v.key}
                className="min-w-0 flex-1"
                options={[
                  ...(choice ? [] : [[v.key, v.key, true] as const]),
                  ...choices.map((c) => [c.key, c.label, c.derived] as const),
                ]}
                onChange={(key) => {
                  const c = choices.find((x) => x.key === key);
                  if (c) setDraft((d) => ({ ...d, variables: replaceAt(d.variables, i, draftVariable(c)) }));
                }}
              />
              {choice?.configuration ? (
                <span className="px-1 text-fg-subtle">{(choice.rows ?? []).length + " rows"}</span>
              ) : (
                <>
                  <TextInput
                    label="lower"
                    value={v.lower}
                    className="w-20"
                    onCommit={(lower) => update({ lower })}
                  />
                  <TextInput
                    label="upper"
                    value={v.upper}
                    className="w-20"
                    onCommit={(upper) => update({ upper })}
                  />
                </>
              )}
              {sweep ? (
                <TextInput
                  label="steps"
                  value={v.steps}
                  placeholder="5"
                  className="w-12"
                  onCommit={(steps) => update({ steps })}
                />
              ) : null}
              <IconButton
                icon={<Trash2 size={14} />}
                label={"Remove variable " + (i + 1)}
                size="sq-sm"
                onPress={() => setDraft((d) => ({ ...d, variables: removeAt(d.variables, i) }))}
              />
            </div>
            {choice ? (
              <span className="zorvi-caption text-fg-subtle">{choiceDescription(choice)}</span>
            ) : null}
            {choice && !choice.derived ? (
              <ScrubSlider choice={choice} lower={Number(v.lower)} upper={Number(v.upper)} index={i} />
            ) : null}
          </div>
        );
      })}
      <AddButton
        label={OPTIMISE_TEXTS.variable}
        disabled={!next}
        onPress={() => next && setDraft((d) => ({ ...d, variables: [...d.variables, draftVariable(next)] }))}
      />
    </Section>
  );
}

function ConstraintsSection({ draft }: { draft: Draft }) {
  return (
    <Section title={OPTIMISE_TEXTS.constraints}>
      {draft.constraints.map((line, i) => (
        <div key={i} className="flex items-center gap-1">
          <TextInput
            hidden
            label={"Constraint " + (i + 1)}
            value={line}
            placeholder={OPTIMISE_TEXTS.constraintPlaceholder}
            className="min-w-0 flex-1"
            onCommit={(text) => setDraft((d) => ({ ...d, constraints: replaceAt(d.constraints, i, text) }))}
          />
          <IconButton
            icon={<Trash2 size={14} />}
            label={"Remove constraint " + (i + 1)}
            size="sq-sm"
            onPress={() => setDraft((d) => ({ ...d, constraints: removeAt(d.constraints, i) }))}
          />
        </div>
      ))}
      <AddButton
        label={OPTIMISE_TEXTS.constraint}
        onPress={() => setDraft((d) => ({ ...d, constraints: [...d.constraints, ""] }))}
      />
    </Section>
  );
}

function TargetsSection({ draft, studies }: { draft: Draft; studies: readonly StudyChoice[] }) {
  const sweep = draft.method === "sweep";
  const metricOptions = METRICS.map((m) => {
    const has = !m.needs || studies.some((s) => s.kind === m.needs);
    const text =
      m.title +
      (m.unit ? " (" + m.unit + ")" : "") +
      (has || !m.needs ? "" : " · needs a " + m.needs + " FEA study");
    return [m.value, text, !has] as const;
  });
  return (
    <Section title={sweep ? OPTIMISE_TEXTS.columns : OPTIMISE_TEXTS.targets}>
      {draft.targets.map((t, i) => {
        const entry = metricEntry(t.metric);
        const update = (patch: Partial<DraftTarget>) =>
          setDraft((d) => ({ ...d, targets: replaceAt(d.targets, i, { ...t, ...patch }) }));
        const fitting = studies.filter((s) => s.kind === entry?.needs);
        const study = fitting.find((s) => s.id === t.study);
        return (
          <div key={i} className="flex flex-col gap-1 rounded border border-hairline p-1.5">
            <div className="flex flex-wrap items-end gap-1">
              <Choice
                label={"Metric " + (i + 1)}
                value={t.metric}
                options={metricOptions}
                className="min-w-0 flex-1"
                onChange={(metric) => update({ metric, study: undefined, loadCase: undefined })}
              />
              {!sweep ? (
                <Choice
                  label={"Goal " + (i + 1)}
                  value={t.goal}
                  options={GOALS}
                  onChange={(goal) => update({ goal })}
                />
              ) : null}
              {!sweep && t.goal !== "min" && t.goal !== "max" ? (
                <TextInput
                  label="value"
                  value={t.value}
                  className="w-20"
                  onCommit={(value) => update({ value })}
                />
              ) : null}
              {t.metric === "mass" ? (
                <TextInput
                  label="density"
                  value={t.density}
                  placeholder="g/cm³"
                  className="w-16"
                  onCommit={(density) => update({ density })}
                />
              ) : null}
              <IconButton
                icon={<Trash2 size={14} />}
                label={"Remove target " + (i + 1)}
                size="sq-sm"
                onPress={() => setDraft((d) => ({ ...d, targets: removeAt(d.targets, i) }))}
              />
            </div>
            {entry?.needs ? (
              <div className="flex flex-wrap items-end gap-1">
                <Choice
                  label={"Study " + (i + 1)}
                  value={t.study ?? ""}
                  options={[["", "Choose a study", true], ...fitting.map((s) => [s.id, s.name] as const)]}
                  onChange={(id) => update({ study: id, loadCase: undefined })}
                />
                {study?.kind === "static" ? (
                  <Choice
                    label={"Load case " + (i + 1)}
                    value={t.loadCase ?? ""}
                    options={[
                      ["", OPTIMISE_TEXTS.envelope],
                      ...study.loadCases.map((c) => [c.id, c.name] as const),
                    ]}
                    onChange={(loadCase) => update({ loadCase: loadCase || undefined })}
                  />
                ) : null}
                {t.metric === "frequency" ? (
                  <TextInput
                    label="mode"
                    value={t.mode ?? "1"}
                    className="w-12"
                    onCommit={(mode) => update({ mode })}
                  />
                ) : null}
                <span className="zorvi-caption text-fg-subtle">
                  {entry.note ?? "solves a " + entry.needs + " study at every point"}
                </span>
              </div>
            ) : null}
          </div>
        );
      })}
      <AddButton
        label={sweep ? OPTIMISE_TEXTS.column : OPTIMISE_TEXTS.target}
        onPress={() => setDraft((d) => ({ ...d, targets: [...d.targets, newTarget()] }))}
      />
    </Section>
  );
}

function MethodSection({ draft, choices }: { draft: Draft; choices: readonly VariableChoice[] }) {
  const surrogate = draft.method === "auto" || draft.method === "surrogate";
  return (
    <div className="flex flex-col gap-1.5">
      <div className="flex flex-wrap items-end gap-2">
        <Choice<Method>
          label="Method"
          value={draft.method}
          options={offeredMethods(draft, choices)}
          onChange={(method) => setDraft((d) => ({ ...d, method }))}
        />
        {draft.method === "gradient" ? (
          <Choice
            label="Driver"
            value={draft.driver ?? "slsqp"}
            options={DRIVERS}
            onChange={(driver) => setDraft((d) => ({ ...d, driver }))}
          />
        ) : null}
        <TextInput
          label={OPTIMISE_TEXTS.maxEvaluations}
          value={draft.maxEvaluations}
          className="w-20"
          onCommit={(maxEvaluations) => setDraft((d) => ({ ...d, maxEvaluations }))}
        />
      </div>
      {surrogate ? (
        <div className="flex flex-wrap items-center gap-2">
          <label className="flex items-center gap-1">
            <input
              type="checkbox"
              checked={draft.pareto === true}
              onChange={(e) => setDraft((d) => ({ ...d, pareto: e.target.checked }))}
            />
            {OPTIMISE_TEXTS.pareto}
          </label>
          <TextInput
            label={OPTIMISE_TEXTS.seed}
            value={draft.seed ?? ""}
            placeholder="random"
            className="w-28"
            onCommit={(seed) => setDraft((d) => ({ ...d, seed }))}
          />
          <span className="zorvi-caption text-fg-subtle">{OPTIMISE_TEXTS.seedNote}</span>
        </div>
      ) : null}
    </div>
  );
}

// ---- Results -------------------------------------------------------------------------------

function gradientLine(g: JsonRecord, shape: boolean): string {
  const parts = [g.solves + " solves (" + g.adjoint_solves + " adjoint)"];
  parts.push(g.iterations + " iterations" + (g.driver ? " (" + String(g.driver).toUpperCase() + ")" : ""));
  if (shape)
    parts.push(g.analytic_velocities + " analytic / " + g.difference_velocities + " geometric velocities");
  if (typeof g.remeshes === "number" && g.remeshes > 0) parts.push("meshed anew " + g.remeshes + "×");
  return parts.join(" · ");
}

function ShownResults(props: { choices: readonly VariableChoice[]; studies: readonly StudyChoice[] }) {
  const job = useOptimiseStore((s) => s.job);
  return job ? <Results job={job} {...props} /> : null;
}

function Results({
  job,
  choices,
  studies,
}: {
  job: Job;
  choices: readonly VariableChoice[];
  studies: readonly StudyChoice[];
}) {
  const selected = useOptimiseStore((s) => s.selected);
  const applying = useOptimiseStore((s) => s.applying);
  const running = isRunning(job);
  const rows = job.rows.filter((r): r is JobRow => r !== undefined);
  const bestIndex = job.best?.index ?? null;
  const shown = selected ?? bestIndex;
  const surrogate = job.surrogate;
  const objectives = paretoObjectives(job);
  const [tracker] = useState(() => new PlotTracker());
  const { points, front } = tracker.plot(job, objectives);
  const select = (row: number) => useOptimiseStore.setState({ selected: row });
  const isBest = selected === null || selected === bestIndex;
  const card = rows.find((r) => r.index === shown);

  return (
    <section className="flex flex-col gap-2" aria-label="Results">
      <div className="flex items-center gap-2">
        {running ? <Spinner /> : null}
        <span>{statusText(job)}</span>
        {!running && job.converged !== undefined ? (
          <Badge intent={job.converged ? "success" : "warning"}>
            {job.converged ? "converged" : "not converged"}
          </Badge>
        ) : null}
      </div>
      {!running && job.message ? <p className="text-fg-subtle">{job.message}</p> : null}
      {surrogate && surrogate.seed !== undefined ? (
        <div className="flex items-center gap-2">
          <span>
            {"seed " +
              surrogate.seed +
              " · DOE " +
              surrogate.doe +
              " · " +
              surrogate.rounds +
              " rounds of " +
              surrogate.batch}
          </span>
          <Button
            size="xs"
            intent="ghost"
            onPress={() => setDraft((d) => ({ ...d, seed: String(surrogate.seed) }))}
          >
            {OPTIMISE_TEXTS.useSeed}
          </Button>
        </div>
      ) : null}
      {job.gradient ? <span>{gradientLine(job.gradient, job.shape !== undefined)}</span> : null}
      {objectives ? (
        <ParetoPlot
          objectives={objectives}
          points={points}
          front={front}
          selected={shown}
          onSelect={select}
        />
      ) : null}
      {card ? <RowCard job={job} row={card} choices={choices} studies={studies} /> : null}
      <ResultsTable
        job={job}
        rows={rows}
        choices={choices}
        studies={studies}
        shown={shown}
        selected={selected}
        onSelect={select}
      />
      {job.shape ? <span>{regionLine(job.shape)}</span> : null}
      {job.shape ? <ObjectiveHistory job={job} /> : null}
      {isShapeJob(job) ? (
        <ShapeReview job={job} />
      ) : (
        <Button
          size="sm"
          className="self-start"
          isDisabled={running || applying || shown === null}
          onPress={() => void applyRow()}
        >
          {isBest ? OPTIMISE_TEXTS.applyBest : OPTIMISE_TEXTS.applyRow(selected ?? 0)}
        </Button>
      )}
      <Sensitivities job={job} />
    </section>
  );
}

function Sensitivities({ job }: { job: Job }) {
  const s = job.surrogate?.sensitivities as JsonRecord | undefined;
  if (!s) return null;
  const metrics = (s.metrics ?? {}) as Record<string, Record<string, { total?: number; rank?: number }>>;
  const negligible = Array.isArray(s.negligible) ? (s.negligible as string[]) : [];
  return (
    <section aria-label="Sensitivities" className="flex flex-col gap-1">
      <h3 className="zorvi-caption font-medium text-fg-subtle">
        {"Sensitivities (share of each metric's variation, from the " +
          job.surrogate?.doe +
          "-point DOE" +
          (s.region === "start" ? " around the start" : "") +
          ")"}
      </h3>
      {Object.entries(metrics).map(([metric, byVariable]) => (
        <div key={metric} className="flex flex-col gap-0.5">
          <span className="font-medium">{metric}</span>
          {Object.entries(byVariable)
            .sort((a, b) => (a[1].rank ?? 0) - (b[1].rank ?? 0))
            .map(([name, v]) => {
              const share = Math.max(0, Math.min(1, v.total ?? 0));
              return (
                <div key={name} className="flex items-center gap-2">
                  <span className="w-24 truncate">{name}</span>
                  <span className="h-2 flex-1 rounded bg-hover">
                    <span className="block h-2 rounded bg-action" style={{ width: share * 100 + "%" }} />
                  </span>
                  <span className="w-10 text-right">{Math.round(share * 100) + " %"}</span>
                </div>
              );
            })}
        </div>
      ))}
      {negligible.length > 0 ? (
        <div className="flex items-center gap-2">
          <span>{"Hardly matters: " + negligible.join(", ")}</span>
          <Button size="xs" intent="ghost" onPress={() => dropVariables(negligible)}>
            {OPTIMISE_TEXTS.drop}
          </Button>
        </div>
      ) : null}
    </section>
  );
}
