import { call } from "./contract";
import { RPC_CODES, RpcError } from "./errors";
import { type ApplyResult, rpc } from "./methods";
import type { RpcClient } from "./rpcClient";
import { errorsText } from "../schema";

export { OPERATION_FAILED } from "../schema";
export type {
  AcceptResult,
  ApplyResult,
  BranchInfo,
  DocPayload,
  DocSummary,
  DocumentJson,
  HelloResult,
  PreviewAnswer,
} from "./methods";
export const INVALID_INPUT = "invalid_input";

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

export const docSubscriptionKey = (docId: string) => "doc:" + docId;

/** The calls of the document session, over one client with its default time-out. */
export class BackendApi {
  constructor(readonly client: RpcClient) {}

  hello() {
    return call(this.client, rpc.session.hello, {});
  }

  listDocs() {
    return call(this.client, rpc.doc.list, {});
  }

  createDoc(name: string) {
    return call(this.client, rpc.doc.create, { name });
  }

  openDoc(path: string) {
    return call(this.client, rpc.doc.open, { path });
  }

  getDoc(doc_id: string, revision?: number, branch?: string) {
    return call(this.client, rpc.doc.get, { doc_id, revision, branch: branch || undefined });
  }

  renameDoc(doc_id: string, name: string) {
    return call(this.client, rpc.doc.rename, { doc_id, name });
  }

  saveDoc(doc_id: string, path?: string) {
    return call(this.client, rpc.doc.save, { doc_id, path });
  }

  subscribe(doc_id: string) {
    const m = rpc.doc.subscribe;
    return this.client.subscribe(docSubscriptionKey(doc_id), m.name, { doc_id }).then(m.read);
  }

  unsubscribe(doc_id: string) {
    this.client.unsubscribe(docSubscriptionKey(doc_id));
    return call(this.client, rpc.doc.unsubscribe, { doc_id });
  }

  applyOp(doc_id: string, op: unknown, branch?: string) {
    return editResult(call(this.client, rpc.op.apply, { doc_id, op, branch }));
  }

  opSchemas() {
    return call(this.client, rpc.op.schemas, {});
  }

  undo(doc_id: string, branch?: string) {
    return editResult(call(this.client, rpc.doc.undo, { doc_id, branch: branch || undefined }));
  }

  redo(doc_id: string, branch?: string) {
    return editResult(call(this.client, rpc.doc.redo, { doc_id, branch: branch || undefined }));
  }

  createBranch(doc_id: string, name: string, from_revision?: number) {
    return call(this.client, rpc.branch.create, { doc_id, name, from_revision });
  }

  listBranches(doc_id: string) {
    return call(this.client, rpc.branch.list, { doc_id });
  }

  changeSet(doc_id: string, branch: string) {
    return call(this.client, rpc.branch.change_set, { doc_id, branch });
  }

  acceptBranch(doc_id: string, branch: string, force = false) {
    return call(this.client, rpc.branch.accept, { doc_id, branch, force });
  }

  rejectBranch(doc_id: string, branch: string) {
    return call(this.client, rpc.branch.reject, { doc_id, branch });
  }

  recompute(doc_id: string, until?: string) {
    return call(this.client, rpc.recompute.run, { doc_id, until });
  }

  requestMesh(doc_id: string, branch?: string, timeoutMs?: number) {
    return call(this.client, rpc.mesh.get, { doc_id, branch: branch || undefined }, timeoutMs);
  }

  previewFeature(doc_id: string, op: unknown, branch?: string) {
    return call(this.client, rpc.feature.preview, { doc_id, op, branch });
  }

  previewForm(doc_id: string, op: unknown, branch?: string, feature_id?: string) {
    return call(this.client, rpc.form.preview, { doc_id, op, branch, feature_id });
  }

  previewFreeform(doc_id: string, op: unknown, branch?: string) {
    return call(this.client, rpc.freeform.preview, { doc_id, op, branch });
  }

  freeformStatus(doc_id: string, feature_id: string, deviation = true) {
    return call(this.client, rpc.freeform.status, { doc_id, feature_id, deviation });
  }

  formStatus(doc_id: string, feature_id: string) {
    return call(this.client, rpc.form.status, { doc_id, feature_id, include_cage: false });
  }

  sketchDrag(callerParams: Params) {
    return call(this.client, rpc.sketch.drag, callerParams);
  }

  sketchDragEnd(callerParams: Params) {
    return call(this.client, rpc.sketch.drag_end, callerParams);
  }

  sketchPlane(doc_id: string, sketch_id: string, branch?: string) {
    return call(this.client, rpc.sketch.plane, { doc_id, sketch_id, branch });
  }

  sketchSolveStatus(doc_id: string, sketch_id: string) {
    return call(this.client, rpc.sketch.solve_status, { doc_id, sketch_id });
  }

  sketchAutoDimension(doc_id: string, sketch_id: string) {
    return call(this.client, rpc.sketch.auto_dimension, { doc_id, sketch_id });
  }

  sketchIntersect(doc_id: string, sketch_id: string) {
    return call(this.client, rpc.sketch.intersect, { doc_id, sketch_id });
  }

  sketchFilterConstraints(callerParams: Params) {
    return call(this.client, rpc.sketch.filter_constraints, callerParams);
  }
}
