// Named versions, history, review and the comparisons of the versions panel and
// the branch view.

import { type JsonRecord, method, readJson, readRecord, takes } from "../contract";

type DocId = { doc_id: string };

export const version = {
  list: method("version.list", takes<DocId>(), readRecord),
  history: method("version.history", takes<DocId & { branch?: string; limit?: number }>(), readRecord),
  create: method("version.create", takes<DocId & { name: string } & JsonRecord>(), readRecord),
  delete: method("version.delete", takes<DocId & { name: string }>(), readRecord),
  restore: method("version.restore", takes<DocId & JsonRecord>(), readRecord),
  mesh: method("version.mesh", takes<DocId & { branch?: string; revision?: number }>(), readRecord, 300_000),
};

export const review = {
  queue: method("review.queue", takes<JsonRecord>(), readJson),
};

export const diff = {
  params: method("diff.params", takes<DocId & JsonRecord>(), readJson, 60_000),
  geometry: method("diff.geometry", takes<DocId & JsonRecord>(), readRecord, 300_000),
};

export const render = {
  compare: method("render.compare", takes<DocId & JsonRecord>(), readRecord, 120_000),
};
