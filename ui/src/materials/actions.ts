/** What the material UI asks of the backend: library requests, document operations and their toasts. */
import { call, rpc, type Method, RPC_CODES } from "../backend";
import { errorText } from "../base/errors";
import { asRecord, isRecord } from "../base/json";
import { duplicateMaterial, materialIdFor, namePart, scopeOf } from "./ids";
import { readMaterialList } from "./listRows";
import { materialState, useMaterialStore, type BodyMaterials } from "./materialStore";
import { assignmentOps, hasBodies, TARGET_TEXTS, type MaterialTarget, type Op } from "./targets";
import type { Drift, Material, MaterialRow, MaterialScope } from "./types";

export const MATERIAL_REQUEST_MS = 60_000;
export const NO_SESSION = "no session";

/** The page's session as the material UI uses it; tests script one. */
export interface MaterialBackend {
  request(method: string, params: unknown, timeoutMs: number): Promise<unknown>;
  /** Runs a document operation; a failure has already been shown in a toast. */
  run(op: Op): Promise<boolean>;
  toast(kind: "info" | "error", text: string): void;
  docId(): string | null;
  canWrite(): boolean;
}

export const ACTION_TEXTS = {
  label: "Materials",
  exported: (path: string) => "Exported to " + path,
  imported: (created: number, replaced: number, skipped: number) =>
    "Materials: " +
    created +
    " imported" +
    (replaced > 0 ? ", " + replaced + " replaced" : "") +
    (skipped > 0 ? ", " + skipped + " skipped" : ""),
} as const;

/** Method not found: the backend offers no material libraries; the lists stay empty without a warning. */
const notOffered = (error: unknown) =>
  (error as { code?: unknown } | null)?.code === RPC_CODES.methodNotFound;

/** A library request; a failure is shown as an error toast and answers null. */
export async function ask<P, A>(
  backend: MaterialBackend,
  m: Method<string, P, A>,
  params: P,
): Promise<A | null> {
  try {
    return await call(backend, m, params, MATERIAL_REQUEST_MS);
  } catch (error) {
    backend.toast("error", ACTION_TEXTS.label + ": " + errorText(error));
    return null;
  }
}

/** Reloads the list; one that fails to load stays empty (logged), and an older answer never overwrites a newer one. */
let listSeq = 0;
export async function loadRows(backend: MaterialBackend): Promise<void> {
  const seq = ++listSeq;
  useMaterialStore.setState({ loading: true });
  try {
    const answer = await call(backend, rpc.materials.list, { doc_id: backend.docId() }, MATERIAL_REQUEST_MS);
    if (seq !== listSeq) return;
    useMaterialStore.setState({ ...readMaterialList(answer), loading: false });
  } catch (error) {
    if (seq !== listSeq) return;
    if (!notOffered(error)) console.warn("materials.list failed", error);
    useMaterialStore.setState({ rows: [], libraryProblems: [], loading: false });
  }
}

/** The bodies' materials as the backend names them; no answer reads as none. */
export function readBodyMaterials(raw: unknown): BodyMaterials | null {
  if (!isRecord(raw)) return null;
  return {
    ...raw,
    bodies: asRecord(raw.bodies) as BodyMaterials["bodies"],
    materials: asRecord(raw.materials) as BodyMaterials["materials"],
  };
}

let bodiesSeq = 0;
export async function loadBodyMaterials(backend: MaterialBackend, bodies: string[]): Promise<void> {
  const seq = ++bodiesSeq;
  const docId = backend.docId();
  if (docId === null) {
    useMaterialStore.setState({ bodyMaterials: null });
    return;
  }
  try {
    const answer = await call(backend, rpc.materials.bodies, { doc_id: docId, bodies }, MATERIAL_REQUEST_MS);
    if (seq === bodiesSeq) useMaterialStore.setState({ bodyMaterials: readBodyMaterials(answer) });
  } catch (error) {
    if (seq !== bodiesSeq) return;
    if (!notOffered(error)) console.warn("materials.bodies failed", error);
    useMaterialStore.setState({ bodyMaterials: null });
  }
}

/** Assigns a material (null: the default or the target's own) and records it as recently used. */
export async function assignMaterial(
  backend: MaterialBackend,
  target: MaterialTarget,
  id: string | null,
): Promise<boolean> {
  const ops = hasBodies(target) ? assignmentOps(target, id) : [];
  if (ops.length === 0) {
    backend.toast("info", TARGET_TEXTS.nothing);
    return false;
  }
  for (const op of ops) if (!(await backend.run(op))) return false;
  if (id !== null) materialState().recordRecent(id);
  return true;
}

export type SaveMode = "update" | "fork";

export interface SaveRequest {
  draft: Material;
  /** The record as it was before editing; null for a new one. */
  original: Material | null;
  /** Where a new record goes. */
  scope: "doc" | "user";
  mode: SaveMode;
  /** A library material edited as this document's copy. */
  documentCopy: boolean;
  /** Ids in use, for a new or forked id. */
  taken: readonly string[];
  /** The fork's id as the user was shown it; without one it is worked out from the ids in use. */
  forkAs?: string;
}

/** The id a fork is saved as: a document copy forks into the document, anything else beside itself. */
export function forkId(
  original: Material,
  documentCopy: boolean,
  name: string,
  taken: readonly string[],
): string {
  if (documentCopy) return materialIdFor("doc", namePart(original.id), taken);
  return materialIdFor(scopeOf(original.id) ?? "user", name, taken);
}

async function create(backend: MaterialBackend, scope: MaterialScope, material: Material): Promise<boolean> {
  if (scope === "doc") return backend.run({ op: "material.create", material });
  const done = await ask(backend, rpc.materials.create, { scope: "user", material });
  if (done === null) return false;
  materialState().bumpLibrary();
  return true;
}

/**
 * Saves the editor's record: a new one, an update that reaches every document holding a copy, or a
 * fork under a new id. Answers the saved id, or null after an error toast (the editor stays open).
 */
export async function saveMaterial(backend: MaterialBackend, request: SaveRequest): Promise<string | null> {
  const { draft, original } = request;
  let saved: string | null = null;
  if (original === null) {
    const id = materialIdFor(request.scope, draft.name, request.taken);
    if (await create(backend, request.scope, { ...draft, id })) saved = id;
  } else if (request.mode === "fork") {
    const id = request.forkAs ?? forkId(original, request.documentCopy, draft.name, request.taken);
    const scope = scopeOf(id) ?? "user";
    if (await create(backend, scope, duplicateMaterial(draft, id, draft.name))) saved = id;
  } else if (request.documentCopy || scopeOf(original.id) === "doc") {
    if (await backend.run({ op: "material.update", material: draft })) saved = draft.id;
  } else {
    const done = await ask(backend, rpc.materials.update, { scope: "user", material: draft });
    if (done !== null) {
      saved = draft.id;
      const usage = await ask(backend, rpc.materials.usage, { id: draft.id });
      for (const doc of usage?.documents ?? []) {
        if (!doc.holds_copy) continue;
        if ((await ask(backend, rpc.materials.sync, { doc_id: doc.doc_id, id: draft.id })) === null) break;
      }
      materialState().bumpLibrary();
    }
  }
  if (saved !== null) materialState().setFocus(saved);
  return saved;
}

/** Copies a library material into the open document. */
export async function pushToDocument(backend: MaterialBackend, id: string): Promise<boolean> {
  const done = await ask(backend, rpc.materials.push, { doc_id: backend.docId(), id });
  if (done !== null) materialState().bumpLibrary();
  return done !== null;
}

/** Copies a document material into the library under a new user id. */
export async function promoteToLibrary(
  backend: MaterialBackend,
  material: Material,
  taken: readonly string[],
) {
  const newId = materialIdFor("user", namePart(material.id), taken);
  const done = await ask(backend, rpc.materials.promote, {
    doc_id: backend.docId(),
    id: material.id,
    new_id: newId,
  });
  if (done === null) return null;
  materialState().bumpLibrary();
  materialState().setFocus(newId);
  return newId;
}

/** Takes the library's version of a material into the document. */
export async function syncFromLibrary(backend: MaterialBackend, id: string): Promise<boolean> {
  const done = await ask(backend, rpc.materials.sync, { doc_id: backend.docId(), id });
  if (done !== null) materialState().bumpLibrary();
  return done !== null;
}

export async function deleteMaterial(backend: MaterialBackend, id: string): Promise<boolean> {
  let ok: boolean;
  if (scopeOf(id) === "doc")
    ok = await backend.run({ op: "material.delete", material_id: id, replace_with: "default" });
  else ok = (await ask(backend, rpc.materials.delete, { scope: "user", id })) !== null;
  if (!ok) return false;
  const state = materialState();
  if (state.focus === id) state.setFocus(null);
  state.bumpLibrary();
  return true;
}

export const SCOPE_BADGES: Record<MaterialScope, string> = {
  builtin: "built-in",
  user: "library",
  doc: "document",
};
export const SCOPE_NAMES: Record<MaterialScope, string> = {
  builtin: "Built-in",
  user: "My library",
  doc: "This document",
};
const DRIFT_BADGES: Partial<Record<Drift, string>> = {
  changed: "library changed",
  missing: "not in library",
};

export function driftBadge(row: Pick<MaterialRow, "drift">): string | null {
  return (row.drift && DRIFT_BADGES[row.drift]) ?? null;
}
