// The "Topology regions" panel of the mesh view: colour by region or element
// quality, the regions present with their share of the design space, and the
// mesh job's pre-flight report (loaded once the job is done).

import { useEffect } from "react";
import { useMainStore } from "../../store";
import { OptionChoice } from "../../ui/Choice";
import { FloatingPanel } from "../../ui/FloatingPanel";
import { feaState, useFeaStore, type FeaState } from "../feaStore";
import { readyResult, viewedJob } from "../results/resultsFeed";
import { viewPanel } from "../viewPanels";
import { hasFrozen, hasRegionSources, messagesOf, preflightRows, REGION_TEXTS, regionRows } from "./regions";
import { loadPreflight, useTopologyStore } from "./topologyApi";

export const REGIONS_PANEL_TEST_ID = "fea-topology-regions";
export const REGIONS_PANEL_KEY = "fea.topology.regions";

/** Mesh jobs whose report was asked for on this page: a backend without one is not asked again. */
const asked = new Set<string>();

function Messages({ items, tone, label }: { items: string[]; tone: string; label: string }) {
  if (items.length === 0) return null;
  return (
    <ul aria-label={label} className="flex flex-col gap-0.5">
      {items.map((m, i) => (
        <li key={i} className={"zorvi-caption " + tone}>
          {m}
        </li>
      ))}
    </ul>
  );
}

export function RegionsPanelHost() {
  const workspace = useMainStore((s) => s.workspace);
  const shown = useFeaStore((s) => viewPanel(s.view, s.dialog) === "regions");
  const job = useFeaStore((s) => (s.view === "mesh" ? viewedJob(s) : null));
  const loaded = useFeaStore((s) => readyResult(s, job));
  const meshColors = useFeaStore((s) => s.meshColors);
  const report = useTopologyStore((s) => (job ? s.preflight[job.job_id] : undefined));
  const meshJobId = job && job.kind === "mesh" && job.status === "ok" ? job.job_id : null;
  const studyId = typeof job?.study_id === "string" ? job.study_id : null;
  useEffect(() => {
    if (meshJobId === null || studyId === null || asked.has(meshJobId)) return;
    asked.add(meshJobId);
    void loadPreflight(studyId, meshJobId);
  }, [meshJobId, studyId]);
  if (workspace !== "FEA" || !shown || !loaded || !hasRegionSources(loaded.result.header)) return null;
  const rows = regionRows(loaded.result.header);
  const reportRows = report ? preflightRows(report) : [];
  return (
    <FloatingPanel
      title={REGION_TEXTS.title}
      layoutKey={REGIONS_PANEL_KEY}
      placement="top-left"
      testId={REGIONS_PANEL_TEST_ID}
      className="w-[320px]"
      onClose={() => feaState().set({ view: "setup" })}
    >
      <div className="flex flex-col gap-2">
        <OptionChoice<FeaState["meshColors"]>
          label={REGION_TEXTS.colourBy}
          value={meshColors}
          options={[
            ["regions", REGION_TEXTS.regions],
            ["quality", REGION_TEXTS.quality],
          ]}
          onChange={(next) => feaState().set({ meshColors: next })}
        />
        <ul aria-label={REGION_TEXTS.regions} className="flex flex-col gap-0.5">
          {rows.map(({ region, share, elements }) => (
            <li key={region.name} className="zorvi-caption flex items-center gap-1.5" title={region.hint}>
              <span
                className="inline-block size-3 shrink-0 rounded-mark border border-hairline"
                style={{ background: `var(${region.cssVar}, ${region.fallback})` }}
              />
              <span className="flex-1">{region.label}</span>
              {share !== null ? <span className="tabular-nums text-fg-muted">{share}</span> : null}
              <span className="tabular-nums text-fg-muted">{elements + " elements"}</span>
            </li>
          ))}
        </ul>
        {hasFrozen(rows) ? <p className="zorvi-caption text-fg-muted">{REGION_TEXTS.frozenNote}</p> : null}
        {report ? (
          <section aria-label={REGION_TEXTS.preflight} className="flex flex-col gap-1">
            <h4 className="zorvi-eyebrow">{REGION_TEXTS.preflight}</h4>
            <dl className="zorvi-caption grid grid-cols-[auto_1fr] gap-x-2 gap-y-0.5">
              {reportRows.map((row) => (
                <div key={row.label} className="contents">
                  <dt className="text-fg-subtle">{row.label}</dt>
                  <dd title={row.tip}>{row.value}</dd>
                </div>
              ))}
            </dl>
            <Messages items={messagesOf(report.warnings)} tone="text-warn" label="Warnings" />
            <Messages items={messagesOf(report.hints)} tone="text-fg-muted" label="Hints" />
          </section>
        ) : null}
      </div>
    </FloatingPanel>
  );
}
