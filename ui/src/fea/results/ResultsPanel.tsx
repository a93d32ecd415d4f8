// The results panel: what the results view draws and how. Field and
// component, the legend with its range, bands or smooth colours, isolines and
// inverted colours, the deformation and worn shape, element edges, the
// section, the iso-surface, probes and the path chart; the flow display of CFD
// results; the sections the result summaries add; and the PDF report.

import { useEffect, type ReactNode } from "react";
import { asRecord } from "../../base/json";
import { useMainStore } from "../../store";
import { Button } from "../../ui/Button";
import { Checkbox, OptionChoice } from "../../ui/Choice";
import { ErrorAlert, NoteBanner, Spinner } from "../../ui/Feedback";
import { FloatingPanel } from "../../ui/FloatingPanel";
import { Choice, Labelled, NumberInput } from "../../ui/plainFields";
import { SectionCompact } from "../../viewport/SectionBar";
import { useCurrentViewport } from "../../viewport";
import { feaState, useFeaStore, type FeaState, type JobRecord } from "../feaStore";
import { solveStudy } from "../jobCalls";
import { partialText } from "../runText";
import { storedStudy } from "../study";
import {
  caseColor,
  fmt,
  hexOfRgb,
  legendGradient,
  legendValues,
  scaleStops,
  stopColor,
  bandPosition,
} from "./colorScale";
import { FlowDisplaySection } from "./FlowDisplay";
import { framesOf, incrementNote } from "./frames";
import { LineChart } from "./LineChart";
import { openReport } from "./resultCalls";
import { useResultSections, type SectionPlace } from "./resultSections";
import { currentShown, viewedJob } from "./resultsFeed";
import { viewPanel } from "../viewPanels";
import { baseName, componentChoices, fieldChoices, type ShownResult } from "./shownResult";
import { DEFAULT_STOPS } from "./viewRecord";

export const RESULTS_PANEL_TEST_ID = "fea-results-panel";
export const RESULTS_PANEL_KEY = "fea.results";

export const RESULTS_TEXTS = {
  title: (studyName: string) => "Results: " + studyName,
  noResults: "This study has no results yet.",
  modelChanged: (revision: number) =>
    "The model changed after this solve (revision " + revision + "): solve again for current results.",
  loading: "Loading the result…",
  pickStart: "click the start point on the model",
  pickEnd: "click the end point",
  report: "Report (PDF)",
  reportLabel: "Open the PDF report",
} as const;

/** The colour roles of the page's theme, from its CSS variables. */
function themeStops(): string[] {
  if (typeof document === "undefined") return DEFAULT_STOPS;
  const style = getComputedStyle(document.documentElement);
  return DEFAULT_STOPS.map((fallback, i) => style.getPropertyValue("--cad-fea-" + i).trim() || fallback);
}

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      <span className="zorvi-label text-fg">{label}</span>
      {children}
    </div>
  );
}

function Sections({ place, job, shown }: { place: SectionPlace; job: JobRecord; shown: ShownResult | null }) {
  const sections = useResultSections((s) => s.sections);
  return (
    <>
      {sections
        .filter((s) => s.place === place)
        .map(({ id, component: Section }) => (
          <Section key={id} job={job} shown={shown} />
        ))}
    </>
  );
}

function Legend({ shown, bands }: { shown: ShownResult; bands: number }) {
  const stops = scaleStops(themeStops(), shown.inverted);
  const range = useFeaStore((s) => s.range);
  if (shown.categories) {
    const n = shown.categories.length;
    return (
      <ul aria-label="Legend" className="flex flex-col gap-0.5" data-testid="fea-legend-cases">
        {shown.categories.map((name, i) => (
          <li key={i} className="zorvi-caption flex items-center gap-1.5">
            <span
              className="inline-block size-3 rounded-mark"
              style={{ background: hexOfRgb(caseColor(stops, i, n)) }}
            />
            {name}
          </li>
        ))}
      </ul>
    );
  }
  const values = legendValues(shown.lo, shown.hi).reverse();
  return (
    <div className="flex flex-col gap-1">
      <div className="flex gap-2" aria-label="Legend" data-testid="fea-legend-scale">
        <div className="h-36 w-4 rounded-mark" style={{ background: legendGradient(stops, bands) }} />
        <div className="zorvi-caption flex h-36 flex-col justify-between tabular-nums text-fg-muted">
          {values.map((v, i) => (
            <span key={i}>
              {fmt(v)} {shown.unit}
            </span>
          ))}
        </div>
      </div>
      <Checkbox
        isSelected={range === null}
        onChange={(auto) => feaState().set({ range: auto ? null : [shown.auto[0], shown.auto[1]] })}
      >
        automatic range
      </Checkbox>
      {range !== null ? (
        <div className="flex gap-2">
          <Labelled label="max">
            <NumberInput
              label="max"
              value={range[1]}
              onCommit={(v) => v !== null && feaState().set({ range: [range[0], v] })}
            />
          </Labelled>
          <Labelled label="min">
            <NumberInput
              label="min"
              value={range[0]}
              onCommit={(v) => v !== null && feaState().set({ range: [v, range[1]] })}
            />
          </Labelled>
        </div>
      ) : null}
    </div>
  );
}

type ScaleMode = "auto" | "off" | "scale";
const modeOf = (value: string | number): ScaleMode =>
  value === "auto" ? "auto" : value === 0 ? "off" : "scale";

function ScaleChoice({
  label,
  value,
  shownScale,
  onChange,
}: {
  label: string;
  value: string | number;
  shownScale: number;
  onChange: (value: string | number) => void;
}) {
  const mode = modeOf(value);
  return (
    <div className="flex flex-wrap items-center gap-2">
      <OptionChoice<ScaleMode>
        label={label}
        value={mode}
        options={[
          ["auto", "Auto"],
          ["off", "Off"],
          ["scale", "Scale"],
        ]}
        onChange={(next) =>
          onChange(next === "auto" ? "auto" : next === "off" ? 0 : shownScale > 0 ? shownScale : 1)
        }
      />
      {mode === "scale" ? (
        <NumberInput
          label={label + " scale"}
          value={typeof value === "number" ? value : null}
          onCommit={(v) => v !== null && v >= 0 && onChange(v)}
        />
      ) : null}
      <span className="zorvi-caption tabular-nums text-fg-muted">shown x{fmt(shownScale, 3)}</span>
    </div>
  );
}

function IsoControl({ shown }: { shown: ShownResult }) {
  const iso = useFeaStore((s) => s.iso);
  const bands = useFeaStore((s) => s.bands);
  const level = iso === null ? null : shown.lo + iso * (shown.hi - shown.lo);
  const color =
    iso === null ? null : stopColor(scaleStops(themeStops(), shown.inverted), bandPosition(iso, bands));
  return (
    <Row label="Iso-surface">
      <Checkbox isSelected={iso !== null} onChange={(on) => feaState().set({ iso: on ? 0.75 : null })}>
        show where the field equals
      </Checkbox>
      {iso !== null ? (
        <div className="flex items-center gap-2">
          <input
            type="range"
            aria-label="Iso level"
            className="min-w-0 flex-1"
            min={0}
            max={1}
            step={0.005}
            value={iso}
            onChange={(e) => feaState().set({ iso: Number(e.target.value) })}
          />
          <span className="zorvi-caption flex items-center gap-1 tabular-nums">
            {color ? (
              <span className="inline-block size-3 rounded-mark" style={{ background: hexOfRgb(color) }} />
            ) : null}
            {fmt(level)} {shown.unit}
          </span>
        </div>
      ) : null}
    </Row>
  );
}

function Probes({ shown }: { shown: ShownResult }) {
  const tool = useFeaStore((s) => s.probeTool);
  const probes = useFeaStore((s) => s.probes);
  const pathStart = useFeaStore((s) => s.pathStart);
  const path = useFeaStore((s) => s.path);
  const options: [FeaState["probeTool"], string][] = [
    ["off", "Off"],
    ["point", "Point"],
  ];
  if (!shown.cfd) options.push(["path", "Path"]);
  return (
    <Row label="Probe">
      <OptionChoice<FeaState["probeTool"]>
        label="Probe"
        value={tool}
        options={options}
        onChange={(probeTool) => feaState().set({ probeTool, pathStart: null })}
      />
      {tool === "path" ? (
        <span className="zorvi-caption text-fg-muted">
          {pathStart === null ? RESULTS_TEXTS.pickStart : RESULTS_TEXTS.pickEnd}
        </span>
      ) : null}
      {probes.length > 0 ? (
        <ul aria-label="Probes" className="flex flex-col gap-0.5">
          {probes.map((p) => (
            <li key={p.id} className="zorvi-caption flex items-center justify-between gap-2 tabular-nums">
              <span>
                #{p.id}: {fmt(p.value)} {shown.unit}
              </span>
              <Button
                intent="ghost"
                size="xs"
                aria-label={"Remove probe " + p.id}
                onPress={() => feaState().set((s) => ({ probes: s.probes.filter((q) => q.id !== p.id) }))}
              >
                ×
              </Button>
            </li>
          ))}
        </ul>
      ) : null}
      {path && path.samples.length > 1 ? (
        <LineChart
          title={path.field.replace(/_/g, " ") + " along the path"}
          rows={path.samples}
          x="s"
          series={[{ key: "magnitude", label: path.field }]}
          formatX={(v) => v.toFixed(2)}
        />
      ) : null}
    </Row>
  );
}

function FieldDisplay({ shown, job }: { shown: ShownResult; job: JobRecord }) {
  const state = useFeaStore();
  const docId = useMainStore((s) => s.docId);
  const controller = useCurrentViewport();
  const fields = fieldChoices(shown.result);
  const components = componentChoices(shown.name, shown.field);
  const topology = shown.result.header.analysis === "topology";
  const categorical = shown.categories !== null;
  const base = baseName(shown.name);
  return (
    <>
      <Labelled label="Field">
        <Choice
          label="Field"
          value={shown.selected}
          options={fields.map((f) => [f.name, f.label] as const)}
          onChange={(field) => feaState().set({ field, component: "magnitude", range: null })}
        />
      </Labelled>
      {components.length > 0 ? (
        <Labelled label="Component">
          <Choice
            label="Component"
            value={components.find((c) => c.index === shown.comp)?.id ?? components[0].id}
            options={components.map((c) => [c.id, c.label] as const)}
            onChange={(component) => feaState().set({ component, range: null })}
          />
        </Labelled>
      ) : null}
      <Legend shown={shown} bands={categorical ? shown.categories!.length : state.bands} />
      {!categorical ? (
        <>
          <Row label="Contours">
            <OptionChoice<"bands" | "smooth">
              label="Contours"
              value={state.bands > 0 ? "bands" : "smooth"}
              options={[
                ["bands", "Bands"],
                ["smooth", "Smooth"],
              ]}
              onChange={(v) => feaState().set({ bands: v === "bands" ? 12 : 0 })}
            />
          </Row>
          <Checkbox isSelected={state.isolines} onChange={(isolines) => feaState().set({ isolines })}>
            isolines
          </Checkbox>
        </>
      ) : null}
      <Checkbox
        isSelected={shown.inverted}
        onChange={(on) => feaState().set((s) => ({ invert: { ...s.invert, [base]: on } }))}
      >
        invert colors
      </Checkbox>
      {!shown.cfd && shown.dispName !== null ? (
        <Row label="Deform">
          <ScaleChoice
            label="Deform"
            value={state.deform}
            shownScale={shown.scale}
            onChange={(deform) => feaState().set({ deform })}
          />
          <Checkbox
            isSelected={state.animate}
            onChange={(animate) => feaState().set({ animate, playing: false })}
          >
            animate
          </Checkbox>
        </Row>
      ) : null}
      {shown.wornDepth !== null ? (
        <Row label="Worn">
          <ScaleChoice
            label="Worn"
            value={state.worn}
            shownScale={shown.wornScale}
            onChange={(worn) => feaState().set({ worn })}
          />
          <span className="zorvi-caption text-fg-muted">
            the worn shape: the wear depth ({shown.wornDepth}) times the scale, into the surface
          </span>
        </Row>
      ) : null}
      <Row label="Mesh">
        <Checkbox isSelected={state.edges} onChange={(edges) => feaState().set({ edges })}>
          show element edges
        </Checkbox>
      </Row>
      {!shown.cfd ? (
        <Row label="Section">
          <SectionCompact docId={docId} controller={controller} />
        </Row>
      ) : null}
      {!topology && !shown.cfd ? <IsoControl shown={shown} /> : null}
      {!categorical ? <Sections place="tools" job={job} shown={shown} /> : null}
      <Probes shown={shown} />
    </>
  );
}

function ResultsPanel({ studyId, job }: { studyId: string; job: JobRecord | null }) {
  const entry = useFeaStore((s) => (job ? s.results.get(job.job_id) : undefined));
  const frame = useFeaStore((s) => s.frame);
  const revision = useMainStore((s) => s.revision);
  const studyName = useMainStore((s) => {
    const name = storedStudy(s.document, studyId)?.name;
    return typeof name === "string" ? name : "";
  });
  // Shown for a study with a result, the panel's frames restart with each job.
  const jobId = job?.job_id ?? null;
  useEffect(() => {
    feaState().set({ frame: null, playing: false });
  }, [jobId]);
  const shown = useFeaStore((s) => currentShown(s));
  const frames = framesOf(asRecord(job?.summary));
  const partial = job && frame === null ? partialText(job) : null;
  const note = incrementNote(frames, frame);
  const changed = job && typeof job.revision === "number" && job.revision < revision ? job.revision : null;
  return (
    <FloatingPanel
      title={RESULTS_TEXTS.title(studyName)}
      layoutKey={RESULTS_PANEL_KEY}
      placement="top-right"
      testId={RESULTS_PANEL_TEST_ID}
      mode={entry?.state ?? "none"}
      className="w-[320px]"
      onClose={() => feaState().set({ view: "setup" })}
      footer={
        job ? (
          <Button
            intent="outline"
            size="sm"
            aria-label={RESULTS_TEXTS.reportLabel}
            onPress={() => void openReport(studyId, studyName)}
          >
            {RESULTS_TEXTS.report}
          </Button>
        ) : undefined
      }
    >
      <div className="flex flex-col gap-3" data-testid="fea-results-body">
        {!job ? (
          <div className="flex flex-col items-start gap-2">
            <span className="zorvi-body-s">{RESULTS_TEXTS.noResults}</span>
            <Button intent="primary" size="sm" onPress={() => void solveStudy(studyId)}>
              Solve
            </Button>
          </div>
        ) : (
          <>
            {partial ? <NoteBanner intent="warning">{partial}</NoteBanner> : null}
            {note ? <NoteBanner intent="info">{note}</NoteBanner> : null}
            {changed !== null ? (
              <NoteBanner intent="warning">{RESULTS_TEXTS.modelChanged(changed)}</NoteBanner>
            ) : null}
            <Sections place="top" job={job} shown={shown} />
            {shown?.cfd ? <FlowDisplaySection shown={shown} /> : null}
            {entry?.state === "loading" ? <Spinner label={RESULTS_TEXTS.loading} /> : null}
            {entry?.state === "error" ? <ErrorAlert>{entry.message}</ErrorAlert> : null}
            {shown ? <FieldDisplay shown={shown} job={job} /> : null}
            <Sections place="bottom" job={job} shown={shown} />
          </>
        )}
      </div>
    </FloatingPanel>
  );
}

/** The results panel while the FEA workspace shows results of an active study. */
export function ResultsPanelHost() {
  const workspace = useMainStore((s) => s.workspace);
  const studyId = useFeaStore((s) => s.studyId);
  const shown = useFeaStore((s) => viewPanel(s.view, s.dialog) === "results");
  const job = useFeaStore((s) => (s.view === "results" ? viewedJob(s) : null));
  if (workspace !== "FEA" || !shown || studyId === null) return null;
  return <ResultsPanel studyId={studyId} job={job} />;
}
