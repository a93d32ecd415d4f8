// Material libraries: the user's and the company's records, their use in
// documents, and import and export.

import { asList, asRecord, isFiniteNumber, isRecord } from "../../base/json";
import { type JsonRecord, method, readJson, readRecord, readTexts, takes } from "../contract";

type Scoped = { scope: string };
/** The shown document (none while no document is shown) and a material's id. */
type InDoc = { doc_id: string | null; id: string };

/** A document that uses a material, and whether it holds its own copy. */
export interface MaterialUse {
  doc_id: string;
  name?: string;
  used_by?: string[];
  holds_copy?: boolean;
}

export function readMaterialUsage(raw: unknown): { documents: MaterialUse[] } {
  const documents = asList(asRecord(raw).documents)
    .filter(isRecord)
    .filter((d) => typeof d.doc_id === "string")
    .map((d) => {
      const use: MaterialUse = { doc_id: String(d.doc_id) };
      if (typeof d.name === "string") use.name = d.name;
      if (Array.isArray(d.used_by)) use.used_by = d.used_by.map(String);
      if (typeof d.holds_copy === "boolean") use.holds_copy = d.holds_copy;
      return use;
    });
  return { documents };
}

/** Back stresses (modulus, rate) fitted to a curve, and how far the fit strays at most (a fraction). */
export interface CyclicFit {
  backstresses?: [number, number][];
  max_error?: number;
}

export function readCyclicFit(raw: unknown): CyclicFit {
  const answer = asRecord(raw);
  const fit: CyclicFit = {};
  if (Array.isArray(answer.backstresses))
    fit.backstresses = answer.backstresses.filter(
      (pair): pair is [number, number] =>
        Array.isArray(pair) && pair.length === 2 && pair.every(isFiniteNumber),
    );
  if (isFiniteNumber(answer.max_error)) fit.max_error = answer.max_error;
  return fit;
}

export const materials = {
  list: method("materials.list", takes<{ doc_id: string | null }>(), readJson),
  get: method("materials.get", takes<{ id: string; doc_id: string | null }>(), readJson),
  bodies: method("materials.bodies", takes<{ doc_id: string; bodies: unknown }>(), readJson),
  create: method("materials.create", takes<Scoped & { material: unknown }>(), readRecord),
  update: method("materials.update", takes<Scoped & { material: unknown }>(), readRecord),
  delete: method("materials.delete", takes<Scoped & { id: string }>(), readRecord),
  usage: method("materials.usage", takes<{ id: string }>(), readMaterialUsage),
  sync: method("materials.sync", takes<InDoc>(), readRecord),
  push: method("materials.push", takes<InDoc>(), readRecord),
  promote: method("materials.promote", takes<InDoc & { new_id?: string }>(), readRecord),
  fit_cyclic: method(
    "materials.fit_cyclic",
    takes<{ kind: string; points: unknown; terms: number }>(),
    readCyclicFit,
  ),
  import_preview: method("materials.import_preview", takes<JsonRecord>(), readJson),
  import: method("materials.import", takes<JsonRecord>(), readRecord),
  /** The file's name as the backend proposes it, its bytes in base64 and its type. */
  export: method("materials.export", takes<JsonRecord>(), readTexts("data")),
};
