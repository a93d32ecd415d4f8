import { RPC_CODES, RpcError, type OpError } from "./errors";
import type { RpcClient } from "./rpcClient";
import { errorsText } from "../schema/errorsText";

export { OPERATION_FAILED } from "../schema/errorsText";
export const INVALID_INPUT = "invalid_input";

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

export type Params = Record<string, unknown>;

/** The errors' messages on separate lines, or a generic text when there are none. */
export function resultErrorText(result: { errors?: { message: string }[] }): string {
  return errorsText(result.errors);
}

/** Codes with which the backend refuses an edit; they come back as results, not failures. */
const EDIT_REFUSALS: ReadonlySet<number> = new Set([
  RPC_CODES.opRejected,
  RPC_CODES.invalidParams,
  RPC_CODES.conflict,
  RPC_CODES.notFound,
]);

async function editResult(call: Promise<ApplyResult>): Promise<ApplyResult> {
  try {
    return await call;
  } catch (error) {
    if (!(error instanceof RpcError) || !EDIT_REFUSALS.has(error.code)) throw error;
    const errors = error.errors.length ? error.errors : [{ code: INVALID_INPUT, message: error.message }];
    return { ok: false, revision: -1, errors };
  }
}

/** Builds params, leaving out members whose value was not given. */
function params(members: Params): Params {
  const out: Params = {};
  for (const [key, value] of Object.entries(members)) if (value !== undefined) out[key] = value;
  return out;
}

export const docSubscriptionKey = (docId: string) => "doc:" + docId;

/** The typed calls the page makes on the backend, over one client with its default time-out. */
export class BackendApi {
  constructor(readonly client: RpcClient) {}

  private call<T>(method: string, members: Params = {}): Promise<T> {
    return this.client.request<T>(method, params(members));
  }

  hello() {
    return this.call<HelloResult>("session.hello");
  }

  listDocs() {
    return this.call<DocSummary[]>("doc.list");
  }

  createDoc(name: string) {
    return this.call<DocPayload>("doc.create", { name });
  }

  openDoc(path: string) {
    return this.call<DocPayload>("doc.open", { path });
  }

  getDoc(doc_id: string, revision?: number) {
    return this.call<DocPayload>("doc.get", { doc_id, revision });
  }

  renameDoc(doc_id: string, name: string) {
    return this.call<unknown>("doc.rename", { doc_id, name });
  }

  saveDoc(doc_id: string, path?: string) {
    return this.call<{ path: string }>("doc.save", { doc_id, path });
  }

  subscribe(doc_id: string) {
    return this.client.subscribe<unknown>(docSubscriptionKey(doc_id), "doc.subscribe", { doc_id });
  }

  unsubscribe(doc_id: string) {
    this.client.unsubscribe(docSubscriptionKey(doc_id));
    return this.call<unknown>("doc.unsubscribe", { doc_id });
  }

  applyOp(doc_id: string, op: unknown, branch?: string) {
    return editResult(this.call<ApplyResult>("op.apply", { doc_id, op, branch }));
  }

  opSchemas() {
    return this.call<Record<string, unknown>>("op.schemas");
  }

  undo(doc_id: string, branch?: string) {
    return editResult(this.call<ApplyResult>("doc.undo", { doc_id, branch: branch || undefined }));
  }

  redo(doc_id: string, branch?: string) {
    return editResult(this.call<ApplyResult>("doc.redo", { doc_id, branch: branch || undefined }));
  }

  createBranch(doc_id: string, name: string, from_revision?: number) {
    return this.call<BranchInfo>("branch.create", { doc_id, name, from_revision });
  }

  listBranches(doc_id: string) {
    return this.call<BranchInfo[]>("branch.list", { doc_id });
  }

  changeSet(doc_id: string, branch: string) {
    return this.call<unknown[]>("branch.change_set", { doc_id, branch });
  }

  acceptBranch(doc_id: string, branch: string, force = false) {
    return this.call<AcceptResult>("branch.accept", { doc_id, branch, force });
  }

  rejectBranch(doc_id: string, branch: string) {
    return this.call<BranchInfo>("branch.reject", { doc_id, branch });
  }

  recompute(doc_id: string, until?: string) {
    return this.call<unknown>("recompute.run", { doc_id, until });
  }

  requestMesh(doc_id: string) {
    return this.call<unknown>("mesh.get", { doc_id });
  }

  previewFeature(doc_id: string, op: unknown, branch?: string) {
    return this.call<PreviewAnswer>("feature.preview", { doc_id, op, branch });
  }

  previewForm(doc_id: string, op: unknown, branch?: string, feature_id?: string) {
    return this.call<PreviewAnswer>("form.preview", { doc_id, op, branch, feature_id });
  }

  previewFreeform(doc_id: string, op: unknown, branch?: string) {
    return this.call<PreviewAnswer>("freeform.preview", { doc_id, op, branch });
  }

  freeformStatus(doc_id: string, feature_id: string, deviation = true) {
    return this.call<unknown>("freeform.status", { doc_id, feature_id, deviation });
  }

  formStatus(doc_id: string, feature_id: string) {
    return this.call<unknown>("form.status", { doc_id, feature_id, include_cage: false });
  }

  sketchDrag(callerParams: Params) {
    return this.client.request<unknown>("sketch.drag", callerParams);
  }

  sketchDragEnd(callerParams: Params) {
    return this.client.request<unknown>("sketch.drag_end", callerParams);
  }

  sketchPlane(doc_id: string, sketch_id: string, branch?: string) {
    return this.call<unknown>("sketch.plane", { doc_id, sketch_id, branch });
  }

  sketchSolveStatus(doc_id: string, sketch_id: string) {
    return this.call<unknown>("sketch.solve_status", { doc_id, sketch_id });
  }

  sketchAutoDimension(doc_id: string, sketch_id: string) {
    return this.call<unknown>("sketch.auto_dimension", { doc_id, sketch_id });
  }

  /** The backend projects every body's section with the plane: it may take long. */
  sketchIntersect(doc_id: string, sketch_id: string) {
    return this.client.request<unknown>("sketch.intersect", { doc_id, sketch_id }, 120_000);
  }

  sketchFilterConstraints(callerParams: Params) {
    return this.client.request<unknown>("sketch.filter_constraints", callerParams);
  }
}
