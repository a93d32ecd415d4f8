// The topology study's region preview: a mesh job that colours each element
// by what the setup makes of it (design space, preserved, obstacle, frozen),
// or times one iteration of the optimisation on that mesh when probing.

import { rpc } from "../../backend";
import { errorText } from "../../base/errors";
import { call, feaHost } from "../feaHost";
import { feaState, type JobRecord } from "../feaStore";
import { foldIntoStore } from "../jobCalls";

export const PREVIEW_TEXTS = {
  failed: (message: string) => "Region preview: " + message,
} as const;

const isJob = (value: unknown): value is JobRecord =>
  typeof value === "object" && value !== null && typeof (value as JobRecord).job_id === "string";

/** Shows the mesh coloured by region and starts the preview job, followed in the run panel. */
export async function previewRegions(studyId: string, probe = false): Promise<JobRecord | null> {
  const docId = feaHost().docId();
  if (!docId) return null;
  feaState().set({ view: "mesh", meshColors: "regions" });
  let answer: unknown;
  try {
    answer = await call(rpc.fea.topology_preview, {
      doc_id: docId,
      study_id: studyId,
      wait: false,
      probe: probe || undefined,
    });
  } catch (error) {
    feaHost().toast("error", PREVIEW_TEXTS.failed(errorText(error)));
    return null;
  }
  if (!isJob(answer)) return null;
  foldIntoStore([{ job: answer }]);
  feaState().set({ runPanel: true });
  return feaState().jobs[answer.job_id] ?? answer;
}
