// The routing workspace's reports and lists.

import { type JsonRecord, method, readJson, readRecord, takes } from "../contract";

type Report = { doc_id: string } & JsonRecord;

export const routing = {
  status: method("routing.status", takes<Report>(), readJson),
  check: method("routing.check", takes<Report>(), readJson),
  isometric: method("routing.isometric", takes<Report>(), readJson),
  flatten: method("routing.flatten", takes<Report>(), readJson),
  list: method("routing.list", takes<Report>(), readRecord),
  pcf: method("routing.pcf", takes<Report & { route_id: string }>(), readRecord),
  specs: method("routing.specs", takes<{ doc_id?: string; kind: string }>(), readJson),
};
