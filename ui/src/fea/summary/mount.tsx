// The result summaries in the results panel: the iso body and level-set tools
// after the iso-surface, and the summaries, curves and histories below
// everything, for the shown solve job and its result.

import { registerResultSection, type ResultSectionProps } from "../results/resultSections";
import { useFeaStore } from "../feaStore";
import { IsoBodyPanel } from "./IsoBodyPanel";
import { derivesBodies } from "./isoBody";
import { LevelSetPanel } from "./LevelSetPanel";
import { ResultSummaries } from "./ResultSummaries";

function SummariesSection({ job, shown }: ResultSectionProps) {
  return <ResultSummaries job={job} result={shown?.result ?? null} />;
}

function DerivedBodiesSection({ job, shown }: ResultSectionProps) {
  const iso = useFeaStore((s) => s.iso);
  const component = useFeaStore((s) => s.component);
  const studyId = useFeaStore((s) => s.studyId);
  const analysis = job.analysis ?? shown?.result.header.analysis;
  if (!shown || studyId === null || !derivesBodies(shown.field.meta, analysis)) return null;
  const level = iso === null ? null : shown.lo + iso * (shown.hi - shown.lo);
  return (
    <>
      {level !== null ? (
        <IsoBodyPanel
          studyId={studyId}
          jobId={job.job_id}
          field={shown.name}
          component={component}
          label={shown.label}
          unit={shown.unit}
          level={level}
          top={shown.hi}
        />
      ) : null}
      <LevelSetPanel
        studyId={studyId}
        jobId={job.job_id}
        result={shown.result}
        field={shown.name}
        component={component}
        unit={shown.unit}
      />
    </>
  );
}

/** Registers the sections; the answer takes them away again. */
export function mountResultSummaries(): () => void {
  const stops = [
    registerResultSection("summaries.derived", DerivedBodiesSection, "tools"),
    registerResultSection("summaries", SummariesSection, "bottom"),
  ];
  return () => stops.forEach((stop) => stop());
}
