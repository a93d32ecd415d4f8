// Below the results panel's field display: the shown solve job's summary
// sections with their players, the weld line force choice, the load curve,
// the time history and a CFD run's coefficients and flow.

import { useEffect, useState } from "react";
import { asList, asRecord, isRecord } from "../../base/json";
import { Button } from "../../ui/Button";
import { ListItem, Select } from "../../ui/Choice";
import { NoteBanner } from "../../ui/Feedback";
import { Choose } from "../editFields";
import { feaState, useFeaStore, type JobRecord } from "../feaStore";
import { FramesPlayer } from "../results/FramesPlayer";
import { firstFrame, framesOf } from "../results/frames";
import type { FeaResult } from "../resultFile";
import { cfdSummary } from "./cfdSummary";
import {
  curveFacts,
  curvePlot,
  historyFacts,
  historyQuantities,
  historySeries,
  loadCurve,
  type Fact,
  type HistoryQuantity,
} from "./curves";
import { summarySections, WELD_KINDS, type PlayerSpec, type SummarySection, type WeldKind } from "./sections";
import { SummaryChart } from "./SummaryChart";
import { TableView } from "./TableView";

type Rec = Record<string, unknown>;

export const SUMMARIES_TEST_ID = "fea-result-summaries";

const EMPTY_EVENTS: Rec[] = [];

function Heading({ children }: { children: string }) {
  return <h4 className="zorvi-eyebrow mt-1">{children}</h4>;
}

function Facts({ facts }: { facts: readonly Fact[] }) {
  if (facts.length === 0) return null;
  return (
    <dl className="grid grid-cols-[auto_1fr] gap-x-2 gap-y-0.5 zorvi-caption">
      {facts.map((f, i) => (
        <div key={f.label + i} className="contents">
          <dt className="text-fg-subtle">{f.label}</dt>
          <dd className={f.warn ? "text-warn" : "text-fg"}>{f.text}</dd>
        </div>
      ))}
    </dl>
  );
}

/** The wear passes' positions among the summary's passes, as the worn shape reads them. */
function passPosition(summary: Rec, i: number): number {
  return asList(summary.frames)
    .slice(0, i)
    .filter((f) => isRecord(f) && f.wear_pass !== undefined).length;
}

/** Wear passes advance every 125 ms while their player plays. */
const PASS_MS = 125;

/** The wear passes play apart from the other frames, on a timer of their own. */
function PassPlayer({ spec, summary }: { spec: PlayerSpec; summary: Rec }) {
  const frame = useFeaStore((s) => s.frame);
  const [playing, setPlaying] = useState(false);
  const positions = spec.frames.map((i) => passPosition(summary, i));
  const shown = spec.frames.find((i) => passPosition(summary, i) === frame) ?? spec.start;
  useEffect(() => {
    if (!playing) return;
    const timer = setInterval(() => {
      const at = positions.indexOf(feaState().frame ?? -1);
      feaState().set({ frame: positions[(at + 1) % positions.length] });
    }, PASS_MS);
    return () => clearInterval(timer);
    // The positions follow the summary, which the player's key renews.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [playing]);
  return (
    <div className="flex items-end gap-1">
      <Select
        label={spec.label}
        size="sm"
        selectedKey={String(shown)}
        onSelectionChange={(key) =>
          feaState().set({ frame: passPosition(summary, Number(key)), playing: false })
        }
        className="grow"
      >
        {spec.frames.map((i, k) => (
          <ListItem key={i} id={String(i)} textValue={spec.names[k]}>
            {spec.names[k]}
          </ListItem>
        ))}
      </Select>
      <Button size="sm" intent="ghost" aria-label={spec.play} onPress={() => setPlaying(!playing)}>
        {playing ? "Pause" : "Play"}
      </Button>
    </div>
  );
}

function WeldKindChoice({ value }: { value: WeldKind }) {
  const hint = WELD_KINDS.find((k) => k.id === value)?.hint;
  return (
    <div className="flex flex-col gap-0.5">
      <Choose
        label="Line force"
        value={value}
        options={WELD_KINDS}
        onChange={(weldForces) => feaState().set({ weldForces })}
      />
      {hint ? (
        <span className="zorvi-caption text-fg-subtle">{hint + " (N/mm in the weld's frame)"}</span>
      ) : null}
    </div>
  );
}

function SectionView({ section, summary }: { section: SummarySection; summary: Rec }) {
  const weldKind = useFeaStore((s) => s.weldForces) as WeldKind;
  const hasLines = asList(summary.welds).some((w) => isRecord(w) && asList(w.lines).length > 0);
  return (
    <section className="flex flex-col gap-1" aria-label={section.title} data-section={section.id}>
      <Heading>{section.title}</Heading>
      {section.notes.map((n) => (
        <NoteBanner key={n.text} intent={n.tone === "danger" ? "danger" : "warning"}>
          {n.text}
        </NoteBanner>
      ))}
      {section.player && section.id === "wear" ? (
        <PassPlayer spec={section.player} summary={summary} />
      ) : section.player ? (
        <FramesPlayer
          frames={framesOf(summary)}
          label={section.player.label}
          playLabel={section.player.play}
          start={firstFrame(summary)}
        />
      ) : null}
      {section.id === "welds" && hasLines ? <WeldKindChoice value={weldKind} /> : null}
      {section.rows.length > 0 ? (
        <ul className="flex flex-col gap-0.5 zorvi-caption">
          {section.rows.map((row, i) => (
            <li key={row.label + i} className={row.tone === "warn" ? "text-warn" : "text-fg"} title={row.tip}>
              {row.mode !== undefined ? (
                <button
                  type="button"
                  className="text-left underline-offset-2 hover:underline"
                  onClick={() => feaState().set({ field: "mode_" + row.mode, animate: true })}
                >
                  <span className="font-medium">{row.label}</span>
                  {row.text ? " · " + row.text : ""}
                </button>
              ) : (
                <>
                  <span className="text-fg-subtle">{row.label}</span>
                  {row.text ? ": " + row.text : ""}
                </>
              )}
            </li>
          ))}
        </ul>
      ) : null}
      {section.table ? <TableView table={section.table} label={section.title} /> : null}
    </section>
  );
}

function Choice({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: string;
  options: readonly { key: string; label: string }[];
  onChange: (key: string) => void;
}) {
  return (
    <Select label={label} size="sm" selectedKey={value} onSelectionChange={(key) => onChange(String(key))}>
      {options.map((o) => (
        <ListItem key={o.key} id={o.key} textValue={o.label}>
          {o.label}
        </ListItem>
      ))}
    </Select>
  );
}

function LoadCurveView({ summary }: { summary: Rec }) {
  const curve = loadCurve(summary);
  const [axes, setAxes] = useState<{ x: string; y: string } | null>(null);
  const facts = curveFacts(summary);
  if (!curve && facts.length === 0) return null;
  const x = axes?.x ?? curve?.defaultX ?? "";
  const y = axes?.y ?? curve?.defaultY ?? "";
  const plot = curve ? curvePlot(summary, curve, x, y) : null;
  return (
    <section className="flex flex-col gap-1" aria-label="Load curve" data-section="curve">
      <Heading>Load curve</Heading>
      {curve && plot ? (
        <>
          <div className="grid grid-cols-2 gap-1">
            <Choice label="Up" value={y} options={curve.y} onChange={(key) => setAxes({ x, y: key })} />
            <Choice label="Along" value={x} options={curve.x} onChange={(key) => setAxes({ x: key, y })} />
          </div>
          <SummaryChart
            caption={plot.caption}
            series={[{ name: curve.y.find((c) => c.key === y)?.label ?? y, points: plot.points }]}
            dots={plot.dots}
            mark={plot.slip}
          />
        </>
      ) : null}
      <Facts facts={facts} />
    </section>
  );
}

function TimeHistoryView({ summary }: { summary: Rec }) {
  const quantities = historyQuantities(summary);
  const [quantity, setQuantity] = useState<HistoryQuantity | null>(null);
  const [monitor, setMonitor] = useState(0);
  const monitors = asList(asRecord(summary.history).monitors).filter(isRecord);
  const q =
    quantity && quantities.some((h) => h.key === quantity) ? quantity : (quantities[0]?.key ?? "energy");
  const { series, caption } = historySeries(summary, q, monitor);
  const needsMonitor = quantities.find((h) => h.key === q)?.monitor === true;
  // A transient run's frames are its times; the panel's own frame list leaves them out.
  const times = asList(summary.frames).filter((f): f is Rec => isRecord(f) && f.wear_pass === undefined);
  return (
    <section className="flex flex-col gap-1" aria-label="Time history" data-section="history">
      <Heading>Time history</Heading>
      <FramesPlayer frames={times} label="Time" playLabel="Play over time" />
      <Facts facts={historyFacts(summary)} />
      <div className="grid grid-cols-2 gap-1">
        <Choice
          label="Quantity"
          value={q}
          options={quantities}
          onChange={(key) => setQuantity(key as HistoryQuantity)}
        />
        {needsMonitor && monitors.length > 1 ? (
          <Choice
            label="Monitor"
            value={String(monitor)}
            options={monitors.map((m, i) => ({
              key: String(i),
              label: String(m.name ?? "monitor " + (i + 1)),
            }))}
            onChange={(key) => setMonitor(Number(key))}
          />
        ) : null}
      </div>
      <SummaryChart caption={caption} series={series} />
    </section>
  );
}

function CfdView({ header, summary }: { header: Rec; summary: Rec }) {
  const cfd = cfdSummary(header, summary);
  return (
    <section className="flex flex-col gap-1" aria-label="Flow results" data-section="cfd">
      {cfd.warning ? <NoteBanner intent="warning">{cfd.warning}</NoteBanner> : null}
      {cfd.table ? (
        <>
          <Heading>Coefficients</Heading>
          <TableView table={cfd.table} label="Coefficients" />
        </>
      ) : null}
      <Facts facts={cfd.forces} />
      {cfd.bodies.length > 0 ? (
        <>
          <Heading>Per body</Heading>
          <Facts facts={cfd.bodies} />
        </>
      ) : null}
      {cfd.flow.length > 0 ? (
        <>
          <Heading>Flow</Heading>
          <Facts facts={cfd.flow} />
        </>
      ) : null}
    </section>
  );
}

/** Everything the shown solve job summarised; nothing for a summary without data. */
export function ResultSummaries({ job, result }: { job: JobRecord; result: FeaResult | null }) {
  const weldKind = useFeaStore((s) => s.weldForces) as WeldKind;
  const events = useFeaStore((s) => s.events[job.job_id]) ?? EMPTY_EVENTS;
  const summary = asRecord(job.summary);
  const header: Rec = result?.header ?? {};
  const cfd = job.analysis === "cfd" || header.analysis === "cfd";
  const transient = isRecord(asRecord(summary.solver).transient) || isRecord(summary.history);
  const sections = summarySections(summary, { events, cfd, transient, weldKind });
  return (
    <div className="flex flex-col gap-2" data-testid={SUMMARIES_TEST_ID}>
      {cfd ? <CfdView header={header} summary={summary} /> : null}
      {sections.map((s) => (
        <SectionView key={s.id} section={s} summary={summary} />
      ))}
      {!cfd && !transient ? <LoadCurveView summary={summary} /> : null}
      {transient ? <TimeHistoryView summary={summary} /> : null}
    </div>
  );
}
