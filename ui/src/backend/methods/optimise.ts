// Optimisation jobs and the range check.

import { type JsonRecord, method, readJson, readNothing, readRecord, takes } from "../contract";

export const optimize = {
  start: method("optimize.start", takes<JsonRecord>(), readJson),
  status: method("optimize.status", takes<{ job_id: string }>(), readJson),
  cancel: method("optimize.cancel", takes<{ job_id: string }>(), readNothing),
  apply: method("optimize.apply", takes<{ job_id: string } & JsonRecord>(), readRecord),
  evaluate: method("optimize.evaluate", takes<{ doc_id: string | null; metrics: unknown }>(), readRecord),
  probe: method("optimize.probe", takes<JsonRecord>(), readRecord),
  screen: method("optimize.screen", takes<JsonRecord>(), readRecord),
  probe_map: method("optimize.probe_map", takes<JsonRecord>(), readRecord),
};
