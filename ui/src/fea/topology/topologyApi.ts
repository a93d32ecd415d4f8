// The calls on a topology optimisation's jobs: the pre-flight report of a
// region preview, a body made of the design, and the validation of the design
// by solving it again as a body; and the page state they leave (reports,
// bodies and validations per job).

import { rpc } from "../../backend";
import { errorText } from "../../base/errors";
import { isRecord } from "../../base/json";
import { call, feaHost, refreshStatus } from "../feaHost";
import type { JobRecord } from "../feaStore";
import { refreshJob } from "../jobCalls";
import { initialTopologyState, useTopologyStore, type TopologyState } from "./topologyStore";

type Rec = Record<string, unknown>;

export const TOPOLOGY_API_TEXTS = {
  bodyMade: (kind: "mesh" | "brep", featureId: string) =>
    (kind === "brep" ? "B-rep body" : "Mesh body") + " of the design made (" + featureId + ")",
  createBody: (message: string) => "Create body: " + message,
  validate: (message: string) => "Validate: " + message,
} as const;

export const BODY_TIMEOUT_MS = 600_000;
export const VALIDATE_TIMEOUT_S = 1_800;
/** The validation waits for its solves this much longer than it lets them run. */
export const VALIDATE_SLACK_S = 120;

export { initialTopologyState, useTopologyStore, type TopologyState };

const put = <K extends keyof TopologyState>(
  key: K,
  id: string,
  value: TopologyState[K][string] | undefined,
) =>
  useTopologyStore.setState((s) => {
    const next = { ...s[key] } as Record<string, unknown>;
    if (value === undefined) delete next[id];
    else next[id] = value;
    return { [key]: next } as Partial<TopologyState>;
  });

const studyOf = (job: JobRecord) => (typeof job.study_id === "string" ? job.study_id : "");

/** The pre-flight report of a region preview's mesh job; nothing on any error. */
export async function loadPreflight(studyId: string, jobId: string): Promise<Rec | null> {
  const docId = feaHost().docId();
  if (!docId) return null;
  try {
    const answer = await call(rpc.fea.topology_preflight, {
      doc_id: docId,
      study_id: studyId,
      job_id: jobId,
    });
    if (!isRecord(answer)) return null;
    put("preflight", jobId, answer);
    return answer;
  } catch {
    return null;
  }
}

/** Makes a mesh or B-rep body of the design at a density threshold; the answer, or null after a toast. */
export async function createTopologyBody(
  job: JobRecord,
  kind: "mesh" | "brep",
  threshold: number,
): Promise<Rec | null> {
  const docId = feaHost().docId();
  if (!docId) return null;
  put("making", job.job_id, true);
  try {
    const record = await call(
      rpc.fea.topology_body,
      { doc_id: docId, study_id: studyOf(job), job_id: job.job_id, kind, threshold },
      BODY_TIMEOUT_MS,
    );
    put("bodies", job.job_id, { kind, ...record });
    feaHost().toast("info", TOPOLOGY_API_TEXTS.bodyMade(kind, String(record.feature_id ?? "")));
    return record;
  } catch (error) {
    feaHost().toast("error", TOPOLOGY_API_TEXTS.createBody(errorText(error)));
    return null;
  } finally {
    put("making", job.job_id, undefined);
  }
}

/**
 * Validates the design: the backend meshes it as a body, solves the study's
 * cases on it and compares. Waits the solves' time-out and two minutes more;
 * then the job and the study's status are asked again.
 */
export async function validateTopology(job: JobRecord, timeoutS = VALIDATE_TIMEOUT_S): Promise<Rec | null> {
  const docId = feaHost().docId();
  if (!docId) return null;
  const studyId = studyOf(job);
  put("validating", job.job_id, true);
  try {
    const record = await call(
      rpc.fea.topology_validate,
      { doc_id: docId, study_id: studyId, job_id: job.job_id, solve: true, timeout_s: timeoutS },
      (timeoutS + VALIDATE_SLACK_S) * 1000,
    );
    put("validations", job.job_id, record);
    await refreshJob(job.job_id);
    if (studyId) await refreshStatus(studyId);
    return record;
  } catch (error) {
    feaHost().toast("error", TOPOLOGY_API_TEXTS.validate(errorText(error)));
    return null;
  } finally {
    put("validating", job.job_id, undefined);
  }
}
