// The run panel: the active study's current job while it meshes or solves and
// after: progress and phases, facts, the residual chart, mesh passes, the
// diagnosis with its fixes, the convergence and CFD monitors, aerodynamic
// loads, warnings, the error and the event log. Cancel while it runs.

import { useEffect, useMemo, type ReactNode } from "react";
import { asList, asRecord, isRecord, isFiniteNumber } from "../base/json";
import { clamp } from "../base/numbers";
import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { Disclosure } from "../ui/Display";
import { FloatingPanel } from "../ui/FloatingPanel";
import { cx } from "../ui/cx";
import { feaState, useFeaStore, type JobRecord } from "./feaStore";
import { applyFix, cancelJob, refreshJob } from "./jobCalls";
import { RunChart as Chart } from "./RunChart";
import { convergence } from "./summary/sections";
import { TableView } from "./summary/TableView";
import {
  aeroLine,
  CFD_RESIDUAL_KEYS,
  contactText,
  dropText,
  EVENT_LOG_SHOWN,
  eventLine,
  fixChanges,
  isCfd,
  isRunning,
  loadBars,
  partialText,
  phaseStates,
  progressCaption,
  residualDrop,
  residualDropTarget,
  runFacts,
  runLabel,
  runTitle,
  RUN_TEXTS,
} from "./runText";
import { storedStudy } from "./study";
import { TopologyMonitor } from "./topology/Monitor";

type Rec = Record<string, unknown>;

export const RUN_PANEL_TEST_ID = "fea-run-panel";
export const RUN_PANEL_KEY = "fea.run";

function Fact({ label, children, tip }: { label: string; children: ReactNode; tip?: string }) {
  return (
    <>
      <dt className="text-fg-subtle">{label}</dt>
      <dd title={tip}>{children}</dd>
    </>
  );
}

function Progress({ job }: { job: JobRecord }) {
  const running = isRunning(job);
  const progress = isFiniteNumber(job.progress) ? clamp(job.progress, 0, 1) : 0;
  const indeterminate = running && progress === 0;
  return (
    <div className="flex flex-col gap-1">
      <div
        role="progressbar"
        aria-label={progressCaption(job)}
        aria-valuemin={0}
        aria-valuemax={100}
        {...(indeterminate ? {} : { "aria-valuenow": Math.round(progress * 100) })}
        className="h-1.5 overflow-hidden rounded-full bg-pressed"
      >
        <div
          className={cx("h-full bg-action", indeterminate && "w-1/3 animate-pulse")}
          style={indeterminate ? undefined : { width: (job.status === "ok" ? 100 : progress * 100) + "%" }}
        />
      </div>
      <span className="zorvi-caption text-fg-muted">{progressCaption(job)}</span>
      <ol className="flex gap-2" aria-label="Phases">
        {phaseStates(job).map(({ phase, state }) => (
          <li
            key={phase}
            data-state={state}
            className={cx(
              "zorvi-caption",
              state === "done" && "text-success",
              state === "current" && "font-semibold text-fg",
              state === "todo" && "text-fg-subtle",
            )}
          >
            {phase}
          </li>
        ))}
      </ol>
    </div>
  );
}

function Passes({ job }: { job: JobRecord }) {
  const passes = asList(job.passes).filter(isRecord);
  const table = convergence(asRecord(job.summary), isCfd(job));
  if (table?.table)
    return (
      <section aria-label="Mesh convergence" className="flex flex-col gap-0.5">
        <h4 className="zorvi-eyebrow">Mesh convergence</h4>
        {table.notes.map((n) => (
          <span key={n.text} className="zorvi-caption text-warn">
            {n.text}
          </span>
        ))}
        <TableView table={table.table} label="Mesh convergence" />
      </section>
    );
  if (passes.length === 0) return null;
  return (
    <section aria-label="Mesh convergence" className="flex flex-col gap-0.5">
      <h4 className="zorvi-eyebrow">Mesh convergence</h4>
      {passes.map((p, i) => (
        <span key={i} className="zorvi-caption">
          {"pass " +
            (p.index ?? i + 1) +
            (isFiniteNumber(p.nodes) ? ": " + p.nodes + " nodes" : "") +
            (isFiniteNumber(p.change) ? ", change " + Number((p.change * 100).toPrecision(3)) + " %" : "")}
        </span>
      ))}
    </section>
  );
}

function Diagnosis({ job, studyId }: { job: JobRecord; studyId: string }) {
  const diagnosis = asRecord(job.diagnosis);
  const partial = partialText(job);
  const actions = asList(diagnosis.actions).filter(isRecord);
  if (!partial && typeof diagnosis.message !== "string" && actions.length === 0) return null;
  return (
    <section aria-label="Diagnosis" className="flex flex-col gap-1 rounded-mark border border-hairline p-1.5">
      {partial ? <span className="zorvi-body-s text-warn">{partial}</span> : null}
      {typeof diagnosis.message === "string" ? (
        <span className="zorvi-body-s">{diagnosis.message}</span>
      ) : null}
      {actions.map((action, i) => {
        const advice = action.advice === true || typeof action.setting !== "string";
        const setting = typeof action.setting === "string" ? action.setting : null;
        return (
          <div key={String(action.id ?? i)} className="flex flex-wrap items-center gap-1">
            <span className="zorvi-caption flex-1">
              {advice ? String(action.description ?? action.label ?? "") : fixChanges(action)}
            </span>
            {setting && /^(solver|cfd|mesh|connections)\./.test(setting) ? (
              <Button
                intent="ghost"
                size="xs"
                aria-label={"Show " + setting}
                onPress={() =>
                  feaState().openDialog({ kind: "study", studyId, focus: setting, nonce: Date.now() })
                }
              >
                <span title="Open the setting">Show</span>
              </Button>
            ) : null}
            {advice ? null : (
              <Button size="xs" onPress={() => void applyFix(job, String(action.id))}>
                {String(action.label ?? action.id)}
              </Button>
            )}
          </div>
        );
      })}
    </section>
  );
}

function ConvergenceMonitor({ job }: { job: JobRecord }) {
  const increments = asList(job.increments).filter(isRecord);
  const iterations = asList(job.iterations).filter(isRecord).slice(-400);
  const step = asRecord(job.step);
  const contact = contactText(step);
  if (increments.length === 0 && iterations.length === 0 && contact === null) return null;
  const bars = loadBars(increments);
  const arc = [...increments]
    .reverse()
    .find((inc) => inc.control === "arc_length" && isFiniteNumber(inc.fraction));
  const stabilization = isFiniteNumber(asRecord(asRecord(job.summary).stabilization).ratio)
    ? (asRecord(asRecord(job.summary).stabilization).ratio as number)
    : ([...increments]
        .reverse()
        .map((inc) => asRecord(inc.stabilization).ratio)
        .find(isFiniteNumber) ?? null);
  const last = iterations[iterations.length - 1] ?? {};
  return (
    <section aria-label="Convergence" className="flex flex-col gap-1">
      <h4 className="zorvi-eyebrow">Convergence</h4>
      {bars.map((bar) => (
        <div key={bar.family} className="flex flex-col gap-0.5" data-family={bar.family}>
          <span className="zorvi-caption">
            {bar.label}: {bar.text}
          </span>
          <div className="relative h-2 rounded-full bg-pressed">
            {bar.segments.map((s, i) => (
              <span
                key={i}
                className={cx("absolute inset-y-0", s.converged ? "bg-success" : "bg-warning")}
                style={{
                  left: (s.from / bar.scale) * 100 + "%",
                  width: ((s.to - s.from) / bar.scale) * 100 + "%",
                }}
              />
            ))}
            {bar.cutbacks.map((c, i) => (
              <span
                key={"c" + i}
                title={c.reason}
                className="absolute inset-y-[-2px] w-0.5 bg-danger"
                style={{ left: (c.at / bar.scale) * 100 + "%" }}
              />
            ))}
          </div>
        </div>
      ))}
      <dl className="zorvi-caption grid grid-cols-[auto_1fr] gap-x-2">
        {arc ? <Fact label="Load factor">{String(arc.fraction) + " (arc length)"}</Fact> : null}
        {contact ? <Fact label="Contact nodes">{contact}</Fact> : null}
        {stabilization !== null ? (
          <Fact label="Stabilization energy">
            <span className={stabilization > 0.05 ? "text-warn" : undefined}>
              {Number((stabilization * 100).toPrecision(3)) + " % of the strain energy"}
            </span>
          </Fact>
        ) : null}
      </dl>
      <Chart
        title="Newton residual"
        log
        tolerance={isFiniteNumber(last.residual_tol) ? last.residual_tol : null}
        series={[{ name: "residual", points: iterations.map((it, i) => [i, Number(it.residual)] as const) }]}
      />
      <Chart
        title="Displacement change"
        log
        tolerance={isFiniteNumber(last.displacement_tol) ? last.displacement_tol : null}
        series={[
          {
            name: "change",
            points: iterations
              .filter((it) => isFiniteNumber(it.change))
              .map((it, i) => [i, it.change as number] as const),
          },
        ]}
      />
    </section>
  );
}

function CfdMonitor({ job, study }: { job: JobRecord; study: Rec | undefined }) {
  const cfd = asRecord(job.cfd);
  const history = asList(cfd.history).filter(isRecord);
  const domain = asRecord(cfd.domain);
  if (!isCfd(job) || (history.length === 0 && Object.keys(domain).length === 0)) return null;
  const target = residualDropTarget(study?.cfd);
  const drop = residualDrop(history);
  const last = history[history.length - 1] ?? {};
  const residualOf = (row: Rec, key: string) => asRecord(row.residuals)[key] ?? row[key];
  const keys = Object.keys(CFD_RESIDUAL_KEYS).filter((k) =>
    history.some((row) => isFiniteNumber(residualOf(row, k))),
  );
  const x = (row: Rec, i: number) => (isFiniteNumber(row.iteration) ? row.iteration : i);
  const coefficient = (row: Rec, key: string) => row[key] ?? row[key.toUpperCase()];
  const maxIterations = asRecord(study?.cfd).iterations;
  return (
    <section aria-label="Flow" className="flex flex-col gap-1">
      <h4 className="zorvi-eyebrow">Flow</h4>
      <dl className="zorvi-caption grid grid-cols-[auto_1fr] gap-x-2">
        {isFiniteNumber(domain.stream_length) ? (
          <Fact label="Bodies">
            {Number(domain.stream_length.toPrecision(3)) +
              " m along the stream, frontal area " +
              (isFiniteNumber(domain.frontal_area) ? Number(domain.frontal_area.toPrecision(3)) : "-") +
              " m²"}
          </Fact>
        ) : null}
        {isFiniteNumber(last.iteration) ? (
          <Fact label="Iteration">
            {last.iteration + (isFiniteNumber(maxIterations) ? " of at most " + maxIterations : "")}
          </Fact>
        ) : null}
        <Fact label="Residual drop">
          <span className={drop === null || drop < target ? "text-fg-subtle" : undefined}>
            {dropText(drop, target)}
          </span>
        </Fact>
        {["cd", "cl", "cs"].some((k) => isFiniteNumber(coefficient(last, k))) ? (
          <Fact label="C_d / C_l / C_s">
            {["cd", "cl", "cs"]
              .map((k) => coefficient(last, k))
              .map((v) => (isFiniteNumber(v) ? v.toFixed(4) : "-"))
              .join(" / ")}
          </Fact>
        ) : null}
      </dl>
      <Chart
        title="rms residuals per iteration"
        log
        series={keys.map((k) => ({
          name: CFD_RESIDUAL_KEYS[k],
          points: history
            .map((row, i) => [x(row, i), Math.pow(10, Number(residualOf(row, k)))] as const)
            .filter(([, y]) => Number.isFinite(y)),
        }))}
      />
      <Chart
        title="C_d, C_l, C_s"
        series={["cd", "cl", "cs"].map((k) => ({
          name: k,
          points: history
            .filter((row) => isFiniteNumber(coefficient(row, k)))
            .map((row, i) => [x(row, i), Number((coefficient(row, k) as number).toPrecision(5))] as const),
        }))}
      />
    </section>
  );
}

function AeroLoads({ events }: { events: readonly Rec[] }) {
  const loads = events.filter((e) => e.type === "aero_load");
  if (loads.length === 0) return null;
  const lines = loads.map((e) => ({ name: String(e.name ?? e.bc ?? ""), ...aeroLine(e) }));
  return (
    <section aria-label="Aerodynamic loads" className="flex flex-col gap-0.5">
      <h4 className="zorvi-eyebrow">Aerodynamic loads</h4>
      {lines.map((l, i) => (
        <span key={i} className={cx("zorvi-caption", l.warn && "text-warn")}>
          {(l.name ? l.name + ": " : "") + l.text}
        </span>
      ))}
      {lines.some((l) => l.warn) ? (
        <span className="zorvi-caption text-warn">{RUN_TEXTS.aeroWarning}</span>
      ) : null}
    </section>
  );
}

function EventLog({ events }: { events: readonly Rec[] }) {
  const shown = events.slice(-EVENT_LOG_SHOWN);
  return (
    <Disclosure title={RUN_TEXTS.eventLog(events.length)}>
      <ol className="zorvi-caption max-h-48 overflow-auto font-mono" aria-label="Events">
        {shown.map((e, i) => (
          <li key={String(e.seq ?? i)}>{eventLine(e)}</li>
        ))}
      </ol>
    </Disclosure>
  );
}

export function RunPanel({ job }: { job: JobRecord }) {
  const document = useMainStore((s) => s.document);
  const events = useFeaStore((s) => s.events[job.job_id]);
  const studyId = typeof job.study_id === "string" ? job.study_id : "";
  const study = storedStudy(document, studyId);
  const name = typeof study?.name === "string" ? study.name : String(job.study_name ?? studyId);
  const list = useMemo(() => events ?? [], [events]);
  const residuals = asList(job.residuals).filter((r): r is [number, number] => Array.isArray(r));
  const warnings = asList(job.warnings).filter(isRecord);
  const error = isRecord(job.error) ? job.error : null;
  const running = isRunning(job);
  // Opening the panel on a solve job asks for its whole record once.
  useEffect(() => {
    if (job.kind !== "mesh") void refreshJob(job.job_id);
  }, [job.job_id, job.kind]);
  return (
    <FloatingPanel
      title={runTitle(job, name)}
      label={runLabel(job)}
      layoutKey={RUN_PANEL_KEY}
      placement="bottom-left"
      testId={RUN_PANEL_TEST_ID}
      mode={String(job.status ?? "")}
      className="w-[380px]"
      onClose={() => feaState().set({ runPanel: false })}
      closeLabel="Close"
      footer={
        running ? (
          <Button intent="outline" size="sm" onPress={() => void cancelJob(job.job_id)}>
            Cancel
          </Button>
        ) : undefined
      }
    >
      <div className="flex flex-col gap-2">
        <span className="zorvi-body-s font-medium" data-testid="fea-run-status">
          {String(job.status ?? "")}
        </span>
        <Progress job={job} />
        <dl className="zorvi-caption grid grid-cols-[auto_1fr] gap-x-2 gap-y-0.5">
          {runFacts(job).map((f) => (
            <Fact key={f.label} label={f.label} tip={f.tip}>
              {f.value}
            </Fact>
          ))}
        </dl>
        {residuals.filter(([, r]) => r > 0).length > 1 ? (
          <Chart
            title="Residual"
            log
            tolerance={isFiniteNumber(job.tol) ? job.tol : null}
            series={[{ name: "residual", points: residuals }]}
          />
        ) : null}
        <Passes job={job} />
        <Diagnosis job={job} studyId={studyId} />
        <ConvergenceMonitor job={job} />
        <CfdMonitor job={job} study={study} />
        <TopologyMonitor job={job} study={study} />
        <AeroLoads events={list} />
        {warnings.length > 0 ? (
          <ul aria-label="Warnings" className="flex flex-col gap-0.5">
            {warnings.map((w, i) => (
              <li key={i} className="zorvi-caption text-warn">
                {String(w.message ?? w.code ?? "")}
              </li>
            ))}
          </ul>
        ) : null}
        {error ? (
          <p role="alert" className="zorvi-body-s text-danger">
            {String(error.message ?? error.code ?? "")}
          </p>
        ) : null}
        <EventLog events={list} />
      </div>
    </FloatingPanel>
  );
}

/** The run panel of the active study's current job, while the store asks for it. */
export function RunPanelHost() {
  const open = useFeaStore((s) => s.runPanel);
  const job = useFeaStore((s) => {
    const id = s.studyId === null ? undefined : s.current[s.studyId];
    return id === undefined ? undefined : s.jobs[id];
  });
  if (!open || !job) return null;
  return <RunPanel key={job.job_id} job={job} />;
}
