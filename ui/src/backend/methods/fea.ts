// Simulation: jobs, their status and results, derived bodies, topology
// optimisation and the solver back-ends.

import { type JsonRecord, method, readJson, readRecord, takes } from "../contract";

type DocId = { doc_id: string };
type StudyParams = DocId & { study_id: string };
type JobParams = StudyParams & { job_id: string };

export const fea = {
  solve: method("fea.solve", takes<StudyParams & { restart_from?: string }>(), readRecord),
  mesh: method("fea.mesh", takes<StudyParams>(), readRecord),
  cancel: method("fea.cancel", takes<{ job_id: string }>(), readRecord, 30_000),
  status: method("fea.status", takes<JsonRecord>(), readRecord),
  study_status: method("fea.study_status", takes<StudyParams>(), readJson),
  apply_fix: method(
    "fea.apply_fix",
    takes<DocId & { study_id?: string; job_id: string; action: unknown }>(),
    readRecord,
    300_000,
  ),
  results: method("fea.results", takes<StudyParams & JsonRecord>(), readRecord),
  report: method("fea.report", takes<StudyParams>(), readRecord),
  field_contour: method("fea.field_contour", takes<JsonRecord>(), readRecord),
  /** The shown document's id goes as it is; without one the backend refuses with its own message. */
  iso_body: method(
    "fea.iso_body",
    takes<{ doc_id: string | null; study_id: string; job_id: string } & JsonRecord>(),
    readRecord,
  ),
  joint_loads: method("fea.joint_loads", takes<StudyParams & JsonRecord>(), readRecord, 300_000),
  wear_coefficients: method("fea.wear_coefficients", takes<JsonRecord>(), readRecord),
  topology_preview: method("fea.topology_preview", takes<StudyParams & JsonRecord>(), readRecord),
  topology_preflight: method("fea.topology_preflight", takes<JobParams>(), readJson),
  topology_body: method(
    "fea.topology_body",
    takes<JobParams & { kind: string; threshold: number }>(),
    readRecord,
  ),
  topology_validate: method("fea.topology_validate", takes<JobParams & JsonRecord>(), readRecord),
  solvers: method("fea.solvers", takes<{ rescan?: boolean }>(), readJson, 30_000),
  solvers_add: method("fea.solvers_add", takes<{ path: string }>(), readRecord, 60_000),
  solvers_remove: method("fea.solvers_remove", takes<{ path: string }>(), readRecord),
  solvers_default: method("fea.solvers_default", takes<{ backend: string | null }>(), readJson),
  toolchains: method("fea.toolchains", takes<JsonRecord>(), readRecord, 60_000),
  build_options: method("fea.build_options", takes<JsonRecord>(), readRecord, 60_000),
  build_solver: method("fea.build_solver", takes<DocId & JsonRecord>(), readRecord, 60_000),
};
