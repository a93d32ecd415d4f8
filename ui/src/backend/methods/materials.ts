// Material libraries: the user's and the company's records, their use in
// documents, and import and export.

import { type JsonRecord, method, readJson, readRecord, takes } from "../contract";

type Scoped = { scope: string };
type InDoc = { doc_id: string; id: string };

export const materials = {
  list: method("materials.list", takes<{ doc_id: string | null }>(), readJson),
  get: method("materials.get", takes<{ id: string; doc_id: string | null }>(), readJson),
  bodies: method("materials.bodies", takes<{ doc_id: string; bodies: unknown }>(), readJson),
  create: method("materials.create", takes<Scoped & { material: unknown }>(), readRecord),
  update: method("materials.update", takes<Scoped & { material: unknown }>(), readRecord),
  delete: method("materials.delete", takes<Scoped & { id: string }>(), readRecord),
  usage: method("materials.usage", takes<{ id: string }>(), readRecord),
  sync: method("materials.sync", takes<InDoc>(), readRecord),
  push: method("materials.push", takes<InDoc>(), readRecord),
  promote: method("materials.promote", takes<InDoc & { new_id?: string }>(), readRecord),
  fit_cyclic: method("materials.fit_cyclic", takes<JsonRecord>(), readRecord),
  import_preview: method("materials.import_preview", takes<JsonRecord>(), readRecord),
  import: method("materials.import", takes<JsonRecord>(), readRecord),
  export: method("materials.export", takes<JsonRecord>(), readRecord),
};
