import { describe, expect, it } from "vitest";
import type { JobRecord } from "./feaStore";
import { STUDY_STATE_LABELS, studyState } from "./studyState";

const job = (fields: Partial<JobRecord>): JobRecord => ({ job_id: "j1", kind: "solve", ...fields });
const solved = job({ status: "ok", result_file: "result.afr", revision: 7 });
const warned = { warnings: [{ code: "w", message: "check" }] };

describe("the study's state label", () => {
  it.each([
    ["a running job", job({ status: "running" }), undefined, 7, "Running"],
    ["a queued job", job({ status: "queued" }), undefined, 7, "Running"],
    ["a failed job", job({ status: "failed" }), undefined, 7, "Failed"],
    ["a solve at the document's revision", solved, undefined, 7, "Solved"],
    ["a solve below the document's revision", solved, undefined, 8, "Model changed since"],
    ["a solve with warnings", solved, warned, 7, "Check warnings"],
    [
      "a cancelled topology job with a result file",
      job({ status: "cancelled", analysis: "topology", result_file: "r.afr", revision: 7 }),
      undefined,
      7,
      "Solved",
    ],
    [
      "a cancelled static job",
      job({ status: "cancelled", result_file: "r.afr" }),
      undefined,
      7,
      "Not solved",
    ],
    ["a mesh job", job({ kind: "mesh", status: "ok", result_file: "mesh.afr" }), undefined, 7, "Not solved"],
    ["nothing, with warnings", undefined, warned, 7, "Check warnings"],
    ["nothing", undefined, undefined, 0, "Not solved"],
  ])("%s", (_, current, status, revision, label) => {
    expect(STUDY_STATE_LABELS[studyState(current, status, revision)]).toBe(label);
  });
});
