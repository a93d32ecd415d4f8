// The study record as the page reads it from the document: every absent field
// at the default the schema gives, so the rest of the page never guesses one.

import { loadedOpsSchema, resolveRef, type Defs, type OpsSchema, type SchemaNode } from "../schema";
import { asList, isRecord } from "../base/json";
import type { Analysis } from "./catalogue";

type Rec = Record<string, unknown>;

export const STUDY_DEF = "FeaStudy";

/**
 * The definitions a study is read with: the session's when they define a study, else the embedded
 * copy (loaded before the session shows a document, and so before any study is read).
 */
export function studyDefs(schema: OpsSchema | null | undefined): Defs {
  const defs = schema?.$defs;
  return defs && Object.hasOwn(defs, STUDY_DEF) ? defs : (loadedOpsSchema()?.$defs ?? {});
}

export interface FeaConnections extends Rec {
  mode?: "merge" | "tie" | "contact" | "none";
  friction?: number;
  penalty?: number;
  tolerance?: number;
  pairs?: Rec[];
}

export interface FeaStudy extends Rec {
  id: string;
  name: string;
  analysis: Analysis;
  component: string | null;
  bodies: string[];
  excluded: string[];
  connections: FeaConnections;
  solver: Rec;
  mesh: Rec;
  cfd: Rec | null;
  topology: Rec | null;
  loads: Rec[];
  connectors: Rec[];
  bolts: Rec[];
  welds: Rec[];
  load_cases: Rec[];
  symmetry: Rec[];
  exclusion: Rec | null;
  defeature: Rec | null;
  fastener_bolts: string;
  joints: string;
}

/** Record and list members of a node: the node without its null branch. */
function unwrapNullable(node: SchemaNode, defs: Defs): SchemaNode {
  const n = resolveRef(node, defs);
  const options = Array.isArray(n.anyOf) ? (n.anyOf as SchemaNode[]) : null;
  if (!options) return n;
  const real = options.filter((o) => o.type !== "null");
  return real.length === 1 ? resolveRef(real[0], defs) : n;
}

/**
 * A stored value with its absent fields at their defaults: records below it are
 * filled the same way, list items too. A field that is absent takes the default
 * as written; a null stays null (it asks for the backend's default).
 */
export function withDefaults(value: unknown, node: SchemaNode, defs: Defs): unknown {
  if (value === null || value === undefined) return value;
  const n = unwrapNullable(node, defs);
  if (Array.isArray(value)) {
    const items = isRecord(n.items) ? (n.items as SchemaNode) : null;
    return items ? value.map((item) => withDefaults(item, items, defs)) : value;
  }
  if (!isRecord(value) || !isRecord(n.properties)) return value;
  const props = n.properties as Record<string, SchemaNode>;
  const out: Rec = { ...value };
  for (const [name, prop] of Object.entries(props)) {
    if (Object.hasOwn(value, name)) out[name] = withDefaults(value[name], prop, defs);
    else {
      const fallback = resolveRef(prop, defs).default;
      if (fallback !== undefined) out[name] = structuredClone(fallback);
    }
  }
  return out;
}

/** A study of the document as the page reads it. */
export function readStudy(stored: unknown, defs: Defs = studyDefs(null)): FeaStudy {
  return withDefaults(isRecord(stored) ? stored : {}, { $ref: "#/$defs/" + STUDY_DEF }, defs) as FeaStudy;
}

/** The document's studies as stored (no defaults filled in). */
export function storedStudies(document: { fea_studies?: unknown } | null | undefined): Rec[] {
  return asList(document?.fea_studies).filter(isRecord);
}

export function storedStudy(
  document: { fea_studies?: unknown } | null | undefined,
  id: string,
): Rec | undefined {
  return storedStudies(document).find((s) => s.id === id);
}
