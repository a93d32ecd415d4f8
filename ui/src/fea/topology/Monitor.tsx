// The run panel's optimisation monitor for a topology job: the design space,
// warm start and the newest iteration's state, the charts over the
// iterations, and running the study again from the job's design.

import { Button } from "../../ui/Button";
import { cx } from "../../ui/cx";
import type { JobRecord } from "../feaStore";
import { restartStudy } from "../jobCalls";
import { RunChart } from "../RunChart";
import { canRestart, MONITOR_TEXTS, monitorCharts, monitorLines, topologyOf } from "./monitorText";

type Rec = Record<string, unknown>;

export function TopologyMonitor({ job, study }: { job: JobRecord; study: Rec | undefined }) {
  const { setup, history } = topologyOf(job);
  if (job.analysis !== "topology" || (setup === null && history.length === 0)) return null;
  const lines = monitorLines(job, study);
  const charts = monitorCharts(history);
  const studyId = typeof job.study_id === "string" ? job.study_id : null;
  return (
    <section
      aria-label={MONITOR_TEXTS.title}
      className="flex flex-col gap-1"
      data-testid="fea-topology-monitor"
    >
      <h4 className="zorvi-eyebrow">{MONITOR_TEXTS.title}</h4>
      <dl className="zorvi-caption grid grid-cols-[auto_1fr] gap-x-2 gap-y-0.5">
        {lines.map((line) => (
          <div key={line.label} className="contents">
            <dt className="text-fg-subtle">{line.label}</dt>
            <dd className={cx(line.warn && "text-warn")}>{line.value}</dd>
          </div>
        ))}
      </dl>
      <RunChart title={MONITOR_TEXTS.objectiveChart} log={charts.objectiveLog} series={charts.objective} />
      {charts.constraints.length > 0 ? (
        <RunChart title={MONITOR_TEXTS.constraintsChart} series={charts.constraints} tolerance={0} />
      ) : null}
      <RunChart title={MONITOR_TEXTS.volumeChart} series={charts.volume} />
      {charts.time.length > 0 ? <RunChart title={MONITOR_TEXTS.timeChart} series={charts.time} /> : null}
      {studyId !== null && canRestart(job) ? (
        <Button
          intent="outline"
          size="sm"
          className="self-start"
          onPress={() => void restartStudy(studyId, job.job_id)}
        >
          <span title={MONITOR_TEXTS.restartTip}>{MONITOR_TEXTS.restart}</span>
        </Button>
      ) : null}
    </section>
  );
}
