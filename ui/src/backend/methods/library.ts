// Standard parts, fasteners, hole specifications and saved families; the
// sheet-metal flat pattern and K-factor.

import { type JsonRecord, method, readJson, readRecord, takes } from "../contract";

export const library = {
  search: method("library.search", takes<JsonRecord>(), readJson),
  describe: method("library.describe", takes<{ family: string; doc_id: string | null }>(), readJson),
  insert: method("library.insert", takes<JsonRecord>(), readRecord),
  levels: method("library.levels", takes<JsonRecord>(), readJson),
  save_family: method("library.save_family", takes<JsonRecord>(), readRecord),
  mount: method("library.mount", takes<JsonRecord>(), readJson),
  hole_spec: method("library.hole_spec", takes<JsonRecord>(), readJson),
  standard_part: method("library.standard_part", takes<JsonRecord>(), readJson),
};

export const fastener = {
  resize: method("fastener.resize", takes<JsonRecord>(), readRecord),
  suggest: method("fastener.suggest", takes<JsonRecord>(), readJson),
};

export const sheet_metal = {
  flat_pattern: method("sheet_metal.flat_pattern", takes<JsonRecord>(), readJson),
  k_factor: method("sheet_metal.k_factor", takes<JsonRecord>(), readJson),
};
