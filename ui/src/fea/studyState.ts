// The state a study is in, as the browser's dot and its text show it: running,
// failed, solved (or changed since, or solved with warnings), or not solved.

import { asList } from "../base/json";
import type { JobRecord } from "./feaStore";
import { hasResult } from "./jobs";

type Rec = Record<string, unknown>;

export type StudyStateKey = "new" | "running" | "solved" | "failed" | "outdated" | "warnings";

export const STUDY_STATE_LABELS: Record<StudyStateKey, string> = {
  new: "Not solved",
  running: "Running",
  solved: "Solved",
  failed: "Failed",
  outdated: "Model changed since",
  warnings: "Check warnings",
};

/** The state of a study from its current job, its status and the document's revision. */
export function studyState(
  job: JobRecord | undefined,
  status: Rec | undefined,
  documentRevision: number,
): StudyStateKey {
  const warned = asList(status?.warnings).length > 0;
  if (job?.status === "running" || job?.status === "queued") return "running";
  if (job?.status === "failed") return "failed";
  if (job !== undefined && job.kind !== "mesh" && hasResult(job)) {
    if (typeof job.revision === "number" && job.revision < documentRevision) return "outdated";
    return warned ? "warnings" : "solved";
  }
  return warned ? "warnings" : "new";
}
