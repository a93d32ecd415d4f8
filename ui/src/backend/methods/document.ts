// The connection's greeting, documents, edits, branches, recompute, meshes,
// previews and the sketch solver's calls.

import { asList, asRecord, isRecord } from "../../base/json";
import { type JsonRecord, method, readJson, readList, readNothing, readRecord, takes } from "../contract";
import type { OpError } from "../errors";

/** The backend's document as JSON; its shape belongs to the document store. */
export type DocumentJson = Record<string, unknown>;

export interface HelloResult {
  server_version: string;
  actor: { kind: "user" | "agent" | "system"; id: string };
  permission?: string | null;
  capabilities?: { recompute?: boolean; [key: string]: unknown };
  [key: string]: unknown;
}

export interface DocSummary {
  doc_id: string;
  name: string;
  [key: string]: unknown;
}

export interface DocPayload {
  doc_id: string;
  document: DocumentJson;
  revision?: number;
  branch?: string;
  [key: string]: unknown;
}

export interface ApplyResult {
  ok: boolean;
  revision: number;
  errors?: OpError[];
  [key: string]: unknown;
}

export interface BranchInfo {
  name: string;
  status: string;
  [key: string]: unknown;
}

export interface AcceptResult {
  ok: boolean;
  conflicts?: { message: string; [key: string]: unknown }[];
  [key: string]: unknown;
}

export interface PreviewAnswer {
  preview_id?: number;
  revision: number;
  sent: boolean;
  cancelled?: boolean;
  feature_id?: string;
  [key: string]: unknown;
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");
const finite = (value: unknown): number | undefined =>
  typeof value === "number" && Number.isFinite(value) ? value : undefined;

const ACTOR_KINDS = new Set(["user", "agent", "system"]);

export function readHello(raw: unknown): HelloResult {
  const answer = asRecord(raw);
  const actor = asRecord(answer.actor);
  const kind = ACTOR_KINDS.has(text(actor.kind)) ? (actor.kind as HelloResult["actor"]["kind"]) : "user";
  const permission = typeof answer.permission === "string" ? answer.permission : null;
  return {
    ...answer,
    server_version: text(answer.server_version),
    actor: { kind, id: text(actor.id) },
    permission,
    capabilities: isRecord(answer.capabilities) ? answer.capabilities : {},
  };
}

export function readDocSummaries(raw: unknown): DocSummary[] {
  return asList(raw)
    .filter(isRecord)
    .map((d) => ({ ...d, doc_id: text(d.doc_id), name: text(d.name) }));
}

export function readDocPayload(raw: unknown): DocPayload {
  const answer = asRecord(raw);
  const out: DocPayload = { ...answer, doc_id: text(answer.doc_id), document: asRecord(answer.document) };
  const revision = finite(answer.revision);
  if (revision === undefined) delete out.revision;
  else out.revision = revision;
  if (typeof answer.branch !== "string") delete out.branch;
  return out;
}

function readOpError(raw: unknown): OpError {
  const error = asRecord(raw);
  return { ...error, code: text(error.code), message: text(error.message) };
}

export function readApplyResult(raw: unknown): ApplyResult {
  const answer = asRecord(raw);
  const out: ApplyResult = { ...answer, ok: answer.ok === true, revision: finite(answer.revision) ?? -1 };
  if (Array.isArray(answer.errors)) out.errors = answer.errors.map(readOpError);
  else delete out.errors;
  return out;
}

export function readBranchInfo(raw: unknown): BranchInfo {
  const answer = asRecord(raw);
  return { ...answer, name: text(answer.name), status: text(answer.status) };
}

export function readAcceptResult(raw: unknown): AcceptResult {
  const answer = asRecord(raw);
  const out: AcceptResult = { ...answer, ok: answer.ok === true };
  if (Array.isArray(answer.conflicts))
    out.conflicts = answer.conflicts.map((c) => ({ ...asRecord(c), message: text(asRecord(c).message) }));
  else delete out.conflicts;
  return out;
}

export function readPreviewAnswer(raw: unknown): PreviewAnswer {
  const answer = asRecord(raw);
  const out: PreviewAnswer = {
    ...answer,
    revision: finite(answer.revision) ?? -1,
    sent: answer.sent === true,
  };
  for (const key of ["preview_id", "cancelled", "feature_id"] as const)
    if (answer[key] === undefined) delete out[key];
  return out;
}

type DocId = { doc_id: string };
type OnBranch = DocId & { branch?: string };
type PreviewParams = OnBranch & { op: unknown; feature_id?: string };

export const session = {
  hello: method("session.hello", takes<JsonRecord>(), readHello),
};

export const doc = {
  list: method("doc.list", takes<JsonRecord>(), readDocSummaries),
  create: method("doc.create", takes<{ name: string }>(), readDocPayload),
  open: method("doc.open", takes<{ path: string }>(), readDocPayload),
  get: method("doc.get", takes<OnBranch & { revision?: number }>(), readDocPayload),
  rename: method("doc.rename", takes<OnBranch & { name: string }>(), readRecord),
  save: method("doc.save", takes<DocId & { path?: string }>(), (raw) => ({ path: text(asRecord(raw).path) })),
  subscribe: method("doc.subscribe", takes<OnBranch>(), readRecord),
  unsubscribe: method("doc.unsubscribe", takes<DocId>(), readNothing),
  undo: method("doc.undo", takes<OnBranch>(), readApplyResult),
  redo: method("doc.redo", takes<OnBranch>(), readApplyResult),
  /** The server's file chooser: folders and files below a path, filtered by extension. */
  browse: method("doc.browse", takes<{ path?: string; extensions?: string[] }>(), readJson),
};

export const op = {
  apply: method("op.apply", takes<OnBranch & { op: unknown }>(), readApplyResult),
  schemas: method("op.schemas", takes<JsonRecord>(), readRecord),
};

export const branch = {
  /** A new branch starts from main's head unless a revision, a version or another branch is named. */
  create: method(
    "branch.create",
    takes<DocId & { name: string; from_revision?: number; from_version?: string; from_branch?: string }>(),
    readBranchInfo,
  ),
  list: method("branch.list", takes<DocId>(), (raw) => readList(raw).map(readBranchInfo)),
  change_set: method("branch.change_set", takes<DocId & { branch: string }>(), readList),
  accept: method(
    "branch.accept",
    takes<DocId & { branch: string; force?: boolean; resolutions?: unknown }>(),
    readAcceptResult,
  ),
  reject: method("branch.reject", takes<DocId & { branch: string }>(), readBranchInfo),
  conflicts: method("branch.conflicts", takes<DocId & { branch: string }>(), readRecord),
};

export const recompute = {
  run: method("recompute.run", takes<DocId & { until?: string }>(), readRecord),
};

export const mesh = {
  /** The answer comes first; the frames follow as binary messages. */
  get: method("mesh.get", takes<OnBranch>(), readRecord),
};

export const feature = {
  preview: method("feature.preview", takes<PreviewParams>(), readPreviewAnswer),
};

export const form = {
  preview: method("form.preview", takes<PreviewParams>(), readPreviewAnswer),
  status: method("form.status", takes<DocId & { feature_id: string; include_cage?: boolean }>(), readRecord),
};

export const freeform = {
  preview: method("freeform.preview", takes<PreviewParams>(), readPreviewAnswer),
  status: method("freeform.status", takes<DocId & { feature_id: string; deviation?: boolean }>(), readRecord),
  deviation: method("freeform.deviation", takes<DocId & { feature_id: string }>(), readRecord),
  convert: method("freeform.convert", takes<JsonRecord>(), readRecord),
  refit: method("freeform.refit", takes<JsonRecord>(), readRecord),
};

type SketchParams = OnBranch & { sketch_id: string };

export const sketch = {
  drag: method("sketch.drag", takes<JsonRecord>(), readRecord),
  drag_end: method("sketch.drag_end", takes<JsonRecord>(), readRecord),
  plane: method("sketch.plane", takes<SketchParams>(), readRecord),
  solve_status: method("sketch.solve_status", takes<SketchParams>(), readRecord),
  auto_dimension: method("sketch.auto_dimension", takes<SketchParams>(), readRecord),
  /** The backend projects every body's section with the plane: it may take long. */
  intersect: method("sketch.intersect", takes<SketchParams>(), readRecord, 120_000),
  filter_constraints: method("sketch.filter_constraints", takes<JsonRecord>(), readRecord),
};
