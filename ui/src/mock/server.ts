// The in-page mock backend: documents with branches, an op log with per-actor
// undo and redo, a simplified recompute, sketch solving, selections and context
// capture, answered over JSON-RPC through a transport that behaves like the
// backend's WebSocket. The same class serves the development backend in Node.

import { isRecord } from "../base/json";
import { errorText } from "../base/errors";
import {
  RPC_CODES,
  type AnswerOf,
  type MethodName,
  type ParamsOf,
  type Transport,
  type TransportFactory,
  type TransportHandlers,
} from "../backend";
import { evaluateAs, featureScope, type ExprDocument } from "../expr";
import {
  opEntry,
  type Actor,
  type BranchInfo,
  type Document,
  type Feature,
  type Json,
  type OpsSchema,
} from "../schema";
import { opsSchema } from "../schema/opsSchema";
import { isReserved, definingPoints, type SketchEntity, type SketchRecord } from "../sketch/sketchRecord";
import { filterConstraints, needsSolve, solveSketch, writeBack, type SolveOverrides } from "./solver";
import { applyOperation, type Op } from "./apply";
import { featureRefs } from "./checks";
import { newDocument, UNTITLED } from "./document";
import type { OpError } from "./opError";
import { SERVER_VERSION, TEXTS } from "./texts";

export interface MockOptions {
  schema?: OpsSchema;
  latencyMs?: number;
  /** 0 switches recompute off. */
  recomputeMs?: number;
  deterministicIds?: boolean;
  /** Keeps `requests` (the page's test hook); off where any client could make it grow. */
  recordRequests?: boolean;
}

type Permission = "read" | "propose" | "write";
const LEVELS: Record<Permission, number> = { read: 0, propose: 1, write: 2 };

export type Params = Record<string, unknown>;

/** How the server answers one method of the table: the table's params in, the table's answer out. */
export type MockMethod<M extends MethodName> = (
  connection: MockConnection,
  params: ParamsOf<M>,
) => AnswerOf<M>;

/** The methods a server answers, keyed by their wire names. */
export type MockMethods = { [M in MethodName]?: MockMethod<M> };

/** What the server needs of a client connection: a way to hand it text and to close it. */
export interface ConnectionSink {
  deliver(text: string): void;
  closed(reason: string): void;
  /**
   * Asked before a text of `length` characters is queued for the connection;
   * false drops it. A transport bounds what its client has not read yet here,
   * before answers pile up behind the latency.
   */
  admit?(length: number): boolean;
}

export interface MockConnection {
  readonly actor: Actor;
  readonly key: string;
  subscriptions: Set<string>;
  open: boolean;
  sink: ConnectionSink;
}

interface LogRow {
  seq: number;
  actor: Actor;
  op: Op;
  active: boolean;
  timestamp: string;
  parent_rev: number;
  caused_by?: number;
}

interface Branch {
  info: BranchInfo;
  base: Document;
  rows: LogRow[];
  redo: Map<string, number[]>;
  head: Document;
}

interface MockDoc {
  id: string;
  path: string | null;
  branches: Map<string, Branch>;
  history: Map<number, Document>;
}

type SelectionRecord = {
  doc_id: string;
  branch: string;
  actor: Actor;
  revision: number;
  workspace: unknown;
  updated: number;
  seq: number;
  connection: 0;
  connected: true;
  camera: unknown;
  items: unknown;
};

/** A refusal answered as a JSON-RPC error. */
export class RpcFault extends Error {
  constructor(
    readonly code: number,
    message: string,
    readonly data?: unknown,
  ) {
    super(message);
    this.name = "RpcFault";
  }
}

const MAIN = "main";
const MOVE_EPSILON = 1e-12;

/** "kind:id": agent and system when so named, else user; an empty id is "local". */
export function parseActor(text: string): Actor {
  const colon = text.indexOf(":");
  const kindText = colon < 0 ? text : text.slice(0, colon);
  const id = colon < 0 ? "" : text.slice(colon + 1);
  const kind = kindText === "agent" || kindText === "system" ? kindText : "user";
  return { kind, id: id === "" ? "local" : id };
}

export const actorKey = (actor: Actor) => actor.kind + ":" + actor.id;

const permissionOf = (actor: Actor): Permission => (actor.kind === "agent" ? "propose" : "write");

function randomHex8(): string {
  return Math.floor(Math.random() * 0x100000000)
    .toString(16)
    .padStart(8, "0");
}

const nowIso = () => new Date().toISOString();
const nowSeconds = () => Date.now() / 1000;

function text(value: unknown, name: string): string {
  if (typeof value !== "string") throw new RpcFault(RPC_CODES.invalidParams, name + " missing");
  return value;
}

/** A JSON-RPC id as an error answer may carry it: a number or a text, else null. */
const plainId = (id: unknown) => (typeof id === "number" || typeof id === "string" ? id : null);

/** Whether a message's id is one JSON-RPC allows (a text, a number or null), or absent (a notification). */
const validId = (id: unknown) => id === undefined || id === null || plainId(id) !== null;

export class MockServer {
  readonly schema: OpsSchema;
  readonly latencyMs: number;
  readonly recomputeMs: number;
  readonly deterministicIds: boolean;
  readonly recordRequests: boolean;
  /** Every method received, in order (the page's test hook reads it), unless `recordRequests` is off. */
  readonly requests: string[] = [];

  private readonly docs = new Map<string, MockDoc>();
  private readonly connections = new Set<MockConnection>();
  private readonly selections = new Map<string, Map<string, SelectionRecord>>();
  /**
   * Characters the selection records of each actor take as text, by actor key.
   * A record lives as long as its actor has a connection open.
   */
  private readonly selectionChars = new Map<string, number>();
  private readonly recordChars = new WeakMap<SelectionRecord, number>();
  /** The open connections of each actor key, oldest first. */
  private readonly actorConnections = new Map<string, MockConnection[]>();
  private seq = 0;
  private idCounter = 0;

  constructor(options: MockOptions = {}) {
    this.schema = options.schema ?? opsSchema;
    this.latencyMs = options.latencyMs ?? 1;
    this.recomputeMs = options.recomputeMs ?? 20;
    this.deterministicIds = options.deterministicIds ?? false;
    this.recordRequests = options.recordRequests ?? true;
  }

  // ---- ids and time ---------------------------------------------------------------

  readonly makeId = (prefix: string): string =>
    prefix + "-" + (this.deterministicIds ? String(++this.idCounter) : randomHex8());

  /** Runs `fn` after `ms`; a failure there is reported, never left to end the program that runs the server. */
  private later(fn: () => void, ms = this.latencyMs): void {
    setTimeout(() => {
      try {
        fn();
      } catch (error) {
        console.error("mock server:", errorText(error));
      }
    }, ms);
  }

  // ---- connections ------------------------------------------------------------------

  /** Registers a connection; the caller feeds it requests with `receive`. */
  connect(actorText: string, sink: ConnectionSink): MockConnection {
    const actor = parseActor(actorText);
    const connection: MockConnection = {
      actor,
      key: actorKey(actor),
      subscriptions: new Set(),
      open: true,
      sink,
    };
    this.connections.add(connection);
    const same = this.actorConnections.get(connection.key) ?? [];
    same.push(connection);
    this.actorConnections.set(connection.key, same);
    return connection;
  }

  /**
   * Forgets a connection and its subscriptions, and the actor's selections
   * once its last connection is gone: `?actor=` may name anyone, so records of
   * actors who left would otherwise pile up.
   */
  drop(connection: MockConnection): void {
    connection.open = false;
    connection.subscriptions.clear();
    if (!this.connections.delete(connection)) return;
    const others = (this.actorConnections.get(connection.key) ?? []).filter((c) => c !== connection);
    if (others.length > 0) {
      this.actorConnections.set(connection.key, others);
      return;
    }
    this.actorConnections.delete(connection.key);
    this.selectionChars.delete(connection.key);
    for (const [docId, byActor] of this.selections) {
      byActor.delete(connection.key);
      if (byActor.size === 0) this.selections.delete(docId);
    }
  }

  /**
   * Characters of the selections kept for the connection's actor, charged to
   * its oldest open connection only (0 for the others), so that a transport
   * that adds them up over its connections counts each record once.
   */
  keptChars(connection: MockConnection): number {
    if (this.actorConnections.get(connection.key)?.[0] !== connection) return 0;
    return this.selectionChars.get(connection.key) ?? 0;
  }

  /** Drops every connection; each learns of it asynchronously, so its client reconnects. */
  disconnectAll(reason: string = TEXTS.disconnect): void {
    for (const connection of [...this.connections]) {
      this.drop(connection);
      this.later(() => connection.sink.closed(reason), 0);
    }
  }

  /** A transport factory for an RPC client that talks to this server. */
  transport(actorText = "user:local"): TransportFactory {
    return () => new MockTransport(this, actorText);
  }

  private send(connection: MockConnection, message: unknown): void {
    const serialized = this.serialize(message);
    if (serialized === null || connection.sink.admit?.(serialized.length) === false) return;
    this.later(() => {
      if (connection.open) connection.sink.deliver(serialized);
    });
  }

  /**
   * The text of a message. An answer that cannot be written (nested too deep,
   * longer than a string may be) becomes an error answer for its id, a batch
   * one for each of its ids; a notification that cannot be written is not sent.
   */
  private serialize(message: unknown): string | null {
    try {
      return JSON.stringify(message);
    } catch (error) {
      const fault = new RpcFault(RPC_CODES.internal, TEXTS.unanswerable(errorText(error)));
      const failed = (m: unknown) =>
        isRecord(m) && "id" in m ? this.errorResponse(plainId(m.id), fault) : null;
      const errors = (Array.isArray(message) ? message : [message]).map(failed).filter((e) => e !== null);
      if (errors.length === 0) return null;
      return JSON.stringify(Array.isArray(message) ? errors : errors[0]);
    }
  }

  private notify(docId: string, method: string, params: unknown, except?: MockConnection): void {
    for (const connection of this.connections) {
      if (connection !== except && connection.subscriptions.has(docId))
        this.send(connection, { jsonrpc: "2.0", method, params });
    }
  }

  /** Handles one text from a connection and sends its answer (if any) back. */
  receive(connection: MockConnection, raw: string): void {
    let answer: unknown;
    try {
      answer = this.handleText(connection, raw);
    } catch (error) {
      answer = this.errorResponse(null, error);
    }
    if (answer !== null) this.send(connection, answer);
  }

  /** The answer to one text: a response, a batch of responses, or null when nothing is answered. */
  handleText(connection: MockConnection, raw: string): unknown {
    let message: unknown;
    try {
      message = JSON.parse(raw);
    } catch {
      return { jsonrpc: "2.0", id: null, error: { code: RPC_CODES.parseError, message: TEXTS.parseError } };
    }
    if (Array.isArray(message)) {
      if (message.length === 0)
        return this.errorResponse(null, new RpcFault(RPC_CODES.invalidRequest, TEXTS.invalidRequest));
      const answers = message.map((m) => this.handleMessage(connection, m)).filter((a) => a !== null);
      return answers.length > 0 ? answers : null;
    }
    return this.handleMessage(connection, message);
  }

  private errorResponse(id: unknown, error: unknown) {
    const body =
      error instanceof RpcFault
        ? {
            code: error.code,
            message: error.message,
            ...(error.data === undefined ? {} : { data: error.data }),
          }
        : { code: RPC_CODES.internal, message: errorText(error) };
    return { jsonrpc: "2.0", id, error: body };
  }

  private handleMessage(connection: MockConnection, message: unknown): unknown {
    if (!isRecord(message) || typeof message.method !== "string" || !validId(message.id)) {
      const id = isRecord(message) ? plainId(message.id) : null;
      return this.errorResponse(id, new RpcFault(RPC_CODES.invalidRequest, TEXTS.invalidRequest));
    }
    const id = message.id;
    const method = message.method;
    if (this.recordRequests) this.requests.push(method);
    const params = isRecord(message.params) ? message.params : {};
    try {
      const result = this.dispatch(connection, method, params);
      return id === undefined ? null : { jsonrpc: "2.0", id, result: result ?? null };
    } catch (error) {
      return id === undefined ? null : this.errorResponse(id, error);
    }
  }

  // ---- test hooks ------------------------------------------------------------------

  docIds(): string[] {
    return [...this.docs.keys()];
  }

  /** Applies an op as an actor, outside any connection. */
  apply(docId: string, op: unknown, actor: Actor | string, branch = MAIN): unknown {
    const who = typeof actor === "string" ? parseActor(actor) : actor;
    const doc = this.doc(docId);
    return this.applyOnBranch(doc, this.branch(doc, branch), op, who);
  }

  /** Opens an agent's change set: a new branch from main's head with the ops applied on it. */
  injectAgentChangeSet(docId: string, agentId: string, ops: unknown[], branchName?: string): string {
    const doc = this.doc(docId);
    const name = branchName ?? this.freeName(doc, "agent/" + agentId, () => false);
    const branch = this.createBranch(doc, name, this.main(doc).head);
    for (const op of ops) this.applyOnBranch(doc, branch, op, { kind: "agent", id: agentId });
    return name;
  }

  /** A document's state for saving: main's head. */
  mainHead(docId: string): Document {
    return this.main(this.doc(docId)).head;
  }

  /**
   * Opens a document made elsewhere (an imported file) under its own id when that
   * is free, or answers the open one when it holds the same content; otherwise the
   * document becomes a copy under a new id.
   */
  adopt(document: Document, sameContent: (head: Document) => boolean): { doc_id: string; copied: boolean } {
    const existing = this.docs.get(document.id);
    if (existing && sameContent(this.main(existing).head)) return { doc_id: existing.id, copied: false };
    const id = existing ? this.makeId("doc") : document.id;
    this.addDoc(id, { ...structuredClone(document), id, revision: 0 }, null);
    return { doc_id: id, copied: existing !== undefined };
  }

  // ---- documents and branches ---------------------------------------------------------

  private addDoc(id: string, document: Document, path: string | null): MockDoc {
    const created = nowIso();
    const doc: MockDoc = { id, path, branches: new Map(), history: new Map([[0, document]]) };
    doc.branches.set(MAIN, {
      info: { name: MAIN, base_branch: null, base_rev: 0, status: "open", created, head_rev: 0 },
      base: document,
      rows: [],
      redo: new Map(),
      head: document,
    });
    this.docs.set(id, doc);
    return doc;
  }

  private doc(id: unknown): MockDoc {
    const doc = typeof id === "string" ? this.docs.get(id) : undefined;
    if (!doc) throw new RpcFault(RPC_CODES.notFound, TEXTS.docNotFound(String(id)));
    return doc;
  }

  private branch(doc: MockDoc, name: string): Branch {
    const branch = doc.branches.get(name);
    if (!branch) throw new RpcFault(RPC_CODES.notFound, TEXTS.branchNotFound(name));
    return branch;
  }

  private main(doc: MockDoc): Branch {
    return doc.branches.get(MAIN) as Branch;
  }

  private createBranch(doc: MockDoc, name: string, from: Document): Branch {
    if (doc.branches.has(name)) throw new RpcFault(RPC_CODES.conflict, TEXTS.branchExists(name));
    const rev = from.revision ?? 0;
    const branch: Branch = {
      info: { name, base_branch: MAIN, base_rev: rev, status: "open", created: nowIso(), head_rev: rev },
      base: from,
      rows: [],
      redo: new Map(),
      head: from,
    };
    doc.branches.set(name, branch);
    return branch;
  }

  /** `base`, or `base` + "-2", "-3" ... while the name is taken by a branch `taken` says so of. */
  private freeName(doc: MockDoc, base: string, usable: (b: Branch) => boolean): string {
    let name = base;
    for (let n = 2; ; n++) {
      const existing = doc.branches.get(name);
      if (!existing || usable(existing)) return name;
      name = base + "-" + n;
    }
  }

  private require(connection: MockConnection, level: Permission): void {
    if (LEVELS[permissionOf(connection.actor)] < LEVELS[level])
      throw new RpcFault(RPC_CODES.permissionDenied, TEXTS.lacks(connection.key, level));
  }

  /** The branch a request writes to: a writer's requested one, a proposer's own. */
  private writeBranch(connection: MockConnection, doc: MockDoc, requested: unknown): Branch {
    const name = typeof requested === "string" && requested !== "" ? requested : null;
    if (permissionOf(connection.actor) === "write") return this.branch(doc, name ?? MAIN);
    if (name === MAIN) throw new RpcFault(RPC_CODES.permissionDenied, TEXTS.proposeToMain);
    if (name !== null) return this.branch(doc, name);
    const own = this.freeName(
      doc,
      connection.actor.kind + "/" + connection.actor.id,
      (b) => b.info.status === "open",
    );
    return doc.branches.get(own) ?? this.createBranch(doc, own, this.main(doc).head);
  }

  // ---- applying, undo and redo ---------------------------------------------------------

  private applyOnBranch(doc: MockDoc, branch: Branch, op: unknown, actor: Actor) {
    this.requireOpen(branch);
    const result = applyOperation(branch.head, op, actor, this.makeId, this.schema);
    if (!result.ok) this.rejected(result.errors);
    const seq = ++this.seq;
    branch.rows.push({
      seq,
      actor,
      op: result.op,
      active: true,
      timestamp: nowIso(),
      parent_rev: branch.info.head_rev,
    });
    branch.redo.delete(actorKey(actor));
    this.setHead(doc, branch, result.doc, seq);
    const name = result.op.op === "document.rename" ? { name: branch.head.name } : {};
    this.announce(doc, branch, seq, actor, result.op.op as string, result.affected, result.dirty, name);
    return {
      ok: true,
      revision: seq,
      branch: branch.info.name,
      op: result.op,
      affected_feature_ids: result.affected,
      dirty_feature_ids: result.dirty,
      errors: [],
    };
  }

  private rejected(errors: OpError[]): never {
    throw new RpcFault(RPC_CODES.opRejected, errors.map((e) => e.message).join("; "), { errors });
  }

  private requireOpen(branch: Branch): void {
    if (branch.info.status !== "open")
      throw new RpcFault(RPC_CODES.conflict, TEXTS.branchIs(branch.info.name, branch.info.status));
  }

  /** Solves the sketches an edit left unsolved, then makes the state the branch's head at that revision. */
  private setHead(doc: MockDoc, branch: Branch, state: Document, revision: number): void {
    const solved: { sketch_id: string; status: string; dof: number; conflicts: string[] }[] = [];
    const sketches = ((state.sketches ?? []) as SketchRecord[]).map((sketch) => {
      if (!needsSolve(sketch)) return sketch;
      const result = solveSketch(sketch);
      solved.push({
        sketch_id: sketch.id,
        status: result.status,
        dof: result.dof,
        conflicts: result.conflicting,
      });
      return writeBack(sketch, result);
    });
    branch.head = { ...state, sketches: sketches as Document["sketches"], revision };
    branch.info.head_rev = revision;
    if (branch.info.name === MAIN) doc.history.set(revision, branch.head);
    for (const s of solved)
      this.notify(doc.id, "sketch.solved", {
        doc_id: doc.id,
        branch: branch.info.name,
        revision,
        ...s,
        message: "",
      });
  }

  private announce(
    doc: MockDoc,
    branch: Branch,
    revision: number,
    actor: Actor,
    opName: string,
    affected: string[],
    dirty: string[],
    extras: Params = {},
  ): void {
    this.notify(doc.id, "doc.changed", {
      doc_id: doc.id,
      revision,
      actor,
      op_name: opName,
      affected_feature_ids: affected,
      dirty_feature_ids: dirty,
      branch: branch.info.name,
      ...extras,
    });
    if (branch.info.name === MAIN && this.recomputeMs > 0 && dirty.length > 0)
      this.later(() => this.recompute(doc, revision, dirty, false), this.recomputeMs);
  }

  /** Replays a branch's active rows from its base; answers the state or the first row that fails. */
  private replay(branch: Branch): { state: Document } | { failed: LogRow; errors: OpError[] } {
    let state = branch.base;
    for (const row of branch.rows) {
      if (!row.active) continue;
      const result = applyOperation(state, row.op, row.actor, this.makeId, this.schema);
      if (!result.ok) return { failed: row, errors: result.errors };
      state = result.doc;
    }
    return { state };
  }

  private undoRedo(doc: MockDoc, branch: Branch, actor: Actor, verb: "undo" | "redo") {
    this.requireOpen(branch);
    const key = actorKey(actor);
    const stack = branch.redo.get(key) ?? [];
    let row: LogRow | undefined;
    if (verb === "undo") {
      row = [...branch.rows]
        .reverse()
        .find((r) => r.active && actorKey(r.actor) === key && r.op.op !== "feature.set_status");
    } else {
      const seq = stack[stack.length - 1];
      row = branch.rows.find((r) => r.seq === seq);
    }
    if (!row) {
      const code = verb === "undo" ? "nothing_to_undo" : "nothing_to_redo";
      const message = verb === "undo" ? TEXTS.nothingToUndo : TEXTS.nothingToRedo;
      return {
        ok: false,
        revision: branch.info.head_rev,
        branch: branch.info.name,
        errors: [{ code, message }],
      };
    }
    row.active = !row.active;
    const replayed = this.replay(branch);
    if ("failed" in replayed) {
      row.active = !row.active;
      const other = replayed.failed;
      const message = TEXTS.wouldNotApply(
        verb,
        String(row.op.op),
        other.seq,
        String(other.op.op),
        actorKey(other.actor),
      );
      const details = {
        target_seq: row.seq,
        conflicting_seq: other.seq,
        conflicting_actor: actorKey(other.actor),
      };
      throw new RpcFault(RPC_CODES.conflict, message, { errors: [{ code: "conflict", message, details }] });
    }
    if (verb === "undo") stack.push(row.seq);
    else stack.pop();
    branch.redo.set(key, stack);
    const revision = ++this.seq;
    this.setHead(doc, branch, replayed.state, revision);
    const affected = typeof row.op.feature_id === "string" ? [row.op.feature_id] : [];
    const dirty = this.activeFeatureIds(branch.head);
    this.announce(doc, branch, revision, actor, verb, affected, dirty, { target_op: row.op as Json });
    return {
      ok: true,
      revision,
      branch: branch.info.name,
      op: row.op,
      affected_feature_ids: affected,
      dirty_feature_ids: dirty,
      errors: [],
    };
  }

  /** Every feature up to the rollback position. */
  private activeFeatureIds(state: Document): string[] {
    const list = state.features ?? [];
    return list.slice(0, state.rollback_index ?? list.length).map((f) => f.id);
  }

  // ---- recompute ------------------------------------------------------------------------

  private recompute(doc: MockDoc, revision: number, dirty: string[] | null, force: boolean) {
    const main = this.main(doc);
    if (!force && main.info.head_rev !== revision) return null;
    const state = main.head;
    const list = state.features ?? [];
    const position = state.rollback_index ?? list.length;
    const failed = new Set<string>();
    const statuses: Record<string, Feature["status"]> = {};
    const errors: OpError[] = [];
    const timings: Record<string, number> = {};
    const dirtySet = new Set(dirty ?? list.map((f) => f.id));
    const features = list.map((feature, index) => {
      let status: NonNullable<Feature["status"]>;
      if (index >= position) status = feature.status ?? { state: "pending" };
      else if (feature.suppressed) status = { state: "suppressed" };
      else if (featureRefs(feature, this.schema).some((r) => failed.has(r.id)))
        status = { state: "upstream_error", error: { code: "upstream", message: TEXTS.upstream } };
      else status = this.featureStatus(state, feature);
      if (status.state === "error" || status.state === "upstream_error") {
        failed.add(feature.id);
        errors.push({
          code: "invalid_value",
          message: status.error?.message ?? "",
          path: [],
          target: ["features", feature.id],
        });
      }
      statuses[feature.id] = status;
      if (dirtySet.has(feature.id)) {
        timings[feature.id] = 3 + (feature.id.length % 7);
        this.notify(doc.id, "recompute.progress", {
          doc_id: doc.id,
          revision: main.info.head_rev,
          feature_id: feature.id,
          state: status.state,
          branch: MAIN,
        });
      }
      return { ...feature, status };
    });
    main.head = { ...state, features };
    doc.history.set(main.info.head_rev, main.head);
    const done = {
      doc_id: doc.id,
      revision: main.info.head_rev,
      branch: MAIN,
      statuses,
      errors: errors.map(({ code, message, target }) => ({ code, message, target })),
      timings_ms: timings,
    };
    this.notify(doc.id, "recompute.done", done);
    return done;
  }

  private featureStatus(state: Document, feature: Feature): NonNullable<Feature["status"]> {
    const inputs = feature.inputs as { type?: string; extent?: { kind?: string; distance?: unknown } };
    if (inputs.type === "extrude" && inputs.extent?.kind === "distance") {
      const path = ["extent", "distance"];
      try {
        const distance = evaluateAs(
          String(inputs.extent.distance),
          featureScope(state as ExprDocument, feature.id),
          "length",
        );
        if (!(distance > 0))
          return {
            state: "error",
            error: { code: "geometry_failed", message: TEXTS.extrudePositive, input_path: path },
          };
      } catch (error) {
        const message = errorText(error);
        return { state: "error", error: { code: "invalid_input", message, input_path: path } };
      }
    }
    return { state: "ok" };
  }

  // ---- sketches --------------------------------------------------------------------------

  private sketch(state: Document, id: unknown): SketchRecord {
    const sketch = ((state.sketches ?? []) as SketchRecord[]).find((s) => s.id === id);
    if (!sketch) throw new RpcFault(RPC_CODES.notFound, TEXTS.sketchNotFound(String(id)));
    return sketch;
  }

  /** The overrides a drag asks for: the point, the circle's radius, or every point of a whole entity. */
  private dragOverrides(sketch: SketchRecord, params: Params): SolveOverrides {
    const id = text(params.entity_id, "entity_id");
    const target = params.target as [number, number];
    if (!Array.isArray(target) || target.length < 2)
      throw new RpcFault(RPC_CODES.invalidParams, "target missing");
    const entities = new Map((sketch.entities ?? []).map((e) => [e.id, e]));
    const entity = entities.get(id);
    if (!entity || isReserved(id)) throw new RpcFault(RPC_CODES.invalidParams, TEXTS.entityNotFound(id));
    if (entity.type === "point") return { points: { [id]: [target[0], target[1]] } };
    if (entity.type === "circle") {
      const centre = entities.get(entity.center as string);
      const r = Math.hypot(target[0] - Number(centre?.x ?? 0), target[1] - Number(centre?.y ?? 0));
      return { radius: { [id]: r } };
    }
    const anchor = params.anchor as [number, number] | undefined;
    if (!Array.isArray(anchor) || anchor.length < 2)
      throw new RpcFault(RPC_CODES.invalidParams, TEXTS.needsAnchor(entity.type));
    const dx = target[0] - anchor[0];
    const dy = target[1] - anchor[1];
    const points: Record<string, [number, number]> = {};
    for (const pid of definingPoints(entity)) {
      const p = entities.get(pid);
      if (p?.type === "point") points[pid] = [Number(p.x) + dx, Number(p.y) + dy];
    }
    return { points };
  }

  private drag(connection: MockConnection, params: Params, end: boolean) {
    const doc = this.doc(params.doc_id);
    if (end) this.require(connection, "propose");
    const main = this.main(doc);
    const sketch = this.sketch(main.head, params.sketch_id);
    const started = performance.now();
    const result = solveSketch(sketch, this.dragOverrides(sketch, params));
    const time_ms = performance.now() - started;
    if (!end) {
      const { points, scalars, driven, status, kind, dof } = result;
      return {
        doc_id: doc.id,
        sketch_id: sketch.id,
        branch: MAIN,
        revision: main.info.head_rev,
        points,
        scalars,
        driven,
        status,
        kind,
        dof,
        time_ms,
      };
    }
    let last: Params | null = null;
    let edits = 0;
    for (const entity of sketch.entities ?? []) {
      let moved: SketchEntity | null = null;
      const p = result.points[entity.id];
      if (entity.type === "point" && p) {
        if (
          Math.abs(p[0] - Number(entity.x)) > MOVE_EPSILON ||
          Math.abs(p[1] - Number(entity.y)) > MOVE_EPSILON
        )
          moved = { ...entity, x: p[0], y: p[1] };
      }
      const s = result.scalars[entity.id];
      if (entity.type === "circle" && s && Math.abs(s.radius - Number(entity.radius)) > MOVE_EPSILON)
        moved = { ...entity, radius: s.radius };
      if (!moved) continue;
      last = this.applyOnBranch(
        doc,
        main,
        { op: "sketch.edit_entity", sketch_id: sketch.id, entity: moved },
        connection.actor,
      );
      edits++;
    }
    if (last === null) return { ok: true, revision: main.info.head_rev, branch: MAIN, edits: 0, errors: [] };
    return { ...last, edits };
  }

  // ---- selections --------------------------------------------------------------------------

  private newestSelection(docId: string | null, actor: Actor | null): SelectionRecord | null {
    let best: SelectionRecord | null = null;
    const docs = docId === null ? [...this.selections.values()] : [this.selections.get(docId) ?? new Map()];
    for (const byActor of docs) {
      for (const record of byActor.values()) {
        const fits = actor ? actorKey(record.actor) === actorKey(actor) : record.actor.kind === "user";
        if (fits && (best === null || record.seq > best.seq)) best = record;
      }
    }
    return best;
  }

  // ---- methods ------------------------------------------------------------------------------

  /** The methods this server answers, each against the method table's params and answer. */
  protected readonly served: MockMethods = {
    "session.hello": (connection) => {
      return {
        server_version: SERVER_VERSION,
        actor: connection.actor,
        permission: permissionOf(connection.actor),
        capabilities: { recompute: this.recomputeMs > 0, solver: true },
      };
    },
    "doc.list": () => {
      return [...this.docs.values()].map((doc) => {
        const head = this.main(doc).head;
        return { doc_id: doc.id, name: head.name ?? "", revision: head.revision ?? 0, path: doc.path };
      });
    },
    "doc.create": (connection, params) => {
      this.require(connection, "propose");
      const name = typeof params.name === "string" && params.name !== "" ? params.name : UNTITLED;
      const id = this.makeId("doc");
      const doc = this.addDoc(id, newDocument(id, name), null);
      return { doc_id: id, revision: 0, branch: MAIN, document: this.main(doc).head };
    },
    "doc.open": (_connection, params) => {
      const path = text(params.path, "path");
      let doc = [...this.docs.values()].find((d) => d.path === path);
      if (!doc) {
        const last = path.split(/[\\/]/).pop() ?? "";
        const dot = last.lastIndexOf(".");
        const name = (dot > 0 ? last.slice(0, dot) : last) || UNTITLED;
        const id = this.makeId("doc");
        doc = this.addDoc(id, newDocument(id, name), path);
      }
      const head = this.main(doc).head;
      return { doc_id: doc.id, revision: head.revision ?? 0, branch: MAIN, document: head };
    },
    "doc.get": (_connection, params) => {
      const doc = this.doc(params.doc_id);
      if (params.revision !== undefined && params.revision !== null) {
        const snapshot = typeof params.revision === "number" ? doc.history.get(params.revision) : undefined;
        if (!snapshot) throw new RpcFault(RPC_CODES.invalidParams, TEXTS.badRevision(params.revision));
        return { doc_id: doc.id, revision: params.revision, branch: MAIN, document: snapshot };
      }
      const branch = this.branch(doc, typeof params.branch === "string" ? params.branch : MAIN);
      return {
        doc_id: doc.id,
        revision: branch.info.head_rev,
        branch: branch.info.name,
        document: branch.head,
      };
    },
    "doc.rename": (connection, params) => {
      this.require(connection, "propose");
      const doc = this.doc(params.doc_id);
      const branch = this.writeBranch(connection, doc, params.branch);
      const result = this.applyOnBranch(
        doc,
        branch,
        { op: "document.rename", name: params.name },
        connection.actor,
      );
      return { ...result, name: branch.head.name };
    },
    "doc.save": (connection, params) => {
      this.require(connection, "write");
      const doc = this.doc(params.doc_id);
      const name = this.main(doc).head.name ?? UNTITLED;
      doc.path =
        typeof params.path === "string" && params.path !== ""
          ? params.path
          : (doc.path ?? "/mock/" + name + ".talvo");
      return { path: doc.path };
    },
    "doc.subscribe": (connection, params) => {
      const doc = this.doc(params.doc_id);
      const branch = this.branch(doc, typeof params.branch === "string" ? params.branch : MAIN);
      connection.subscriptions.add(doc.id);
      return { doc_id: doc.id, revision: branch.info.head_rev, branch: branch.info.name };
    },
    "doc.unsubscribe": (connection, params) => {
      if (typeof params.doc_id === "string") connection.subscriptions.delete(params.doc_id);
      return { ok: true };
    },
    "op.apply": (connection, params) => {
      const doc = this.doc(params.doc_id);
      const op = params.op;
      if (!isRecord(op))
        throw new RpcFault(RPC_CODES.invalidParams, TEXTS.opMissing, {
          errors: [{ code: "invalid_input", message: TEXTS.opMissing, path: ["op"] }],
        });
      const name = typeof op.op === "string" ? op.op : "";
      if (opEntry(this.schema, name)?.derived)
        throw new RpcFault(RPC_CODES.permissionDenied, TEXTS.serverOnly(name));
      return this.applyOnBranch(doc, this.writeBranch(connection, doc, params.branch), op, connection.actor);
    },
    "op.schemas": () => {
      const out: Record<string, unknown> = {};
      for (const [name, entry] of Object.entries(this.schema["x-kelda-ops"]))
        out[name] = {
          description: entry.description,
          derived: entry.derived,
          input_schema: { $ref: entry.$ref, $defs: this.schema.$defs },
        };
      return out;
    },
    "doc.undo": (connection, params) => {
      const doc = this.doc(params.doc_id);
      const branch = this.writeBranch(connection, doc, params.branch);
      return this.undoRedo(doc, branch, connection.actor, "undo");
    },
    "doc.redo": (connection, params) => {
      const doc = this.doc(params.doc_id);
      const branch = this.writeBranch(connection, doc, params.branch);
      return this.undoRedo(doc, branch, connection.actor, "redo");
    },
    "branch.create": (_connection, params) => {
      const doc = this.doc(params.doc_id);
      const name = text(params.name, "name");
      let from = this.main(doc).head;
      if (params.from_revision !== undefined && params.from_revision !== null) {
        const snapshot =
          typeof params.from_revision === "number" ? doc.history.get(params.from_revision) : undefined;
        if (!snapshot) throw new RpcFault(RPC_CODES.invalidParams, TEXTS.notARevision(params.from_revision));
        from = snapshot;
      }
      return this.createBranch(doc, name, from).info;
    },
    "branch.list": (_connection, params) => {
      return [...this.doc(params.doc_id).branches.values()].map((b) => b.info);
    },
    "branch.change_set": (_connection, params) => {
      const branch = this.branch(this.doc(params.doc_id), text(params.branch, "branch"));
      return branch.rows
        .filter((r) => r.active)
        .map((r) => ({
          seq: r.seq,
          actor: r.actor,
          op: r.op,
          op_name: r.op.op,
          timestamp: r.timestamp,
          caused_by: r.caused_by ?? null,
        }));
    },
    "branch.accept": (connection, params) => {
      this.require(connection, "write");
      return this.accept(this.doc(params.doc_id), text(params.branch, "branch"));
    },
    "branch.reject": (connection, params) => {
      const doc = this.doc(params.doc_id);
      const branch = this.branch(doc, text(params.branch, "branch"));
      this.requireOpen(branch);
      const main = this.main(doc);
      branch.info.status = "rejected";
      branch.info.closed_rev = main.info.head_rev;
      this.notify(doc.id, "doc.changed", {
        doc_id: doc.id,
        revision: main.info.head_rev,
        actor: connection.actor,
        op_name: "branch.reject",
        affected_feature_ids: [],
        dirty_feature_ids: [],
        branch: branch.info.name,
      });
      return branch.info;
    },
    "recompute.run": (_connection, params) => {
      const doc = this.doc(params.doc_id);
      // Forced, it always answers.
      return this.recompute(doc, this.main(doc).info.head_rev, null, true) ?? {};
    },
    "sketch.drag": (connection, params) => {
      return this.drag(connection, params, false);
    },
    "sketch.drag_end": (connection, params) => {
      return this.drag(connection, params, true);
    },
    "sketch.solve_status": (_connection, params) => {
      const doc = this.doc(params.doc_id);
      const main = this.main(doc);
      const sketch = this.sketch(main.head, params.sketch_id);
      const started = performance.now();
      const result = solveSketch(sketch);
      return {
        doc_id: doc.id,
        sketch_id: sketch.id,
        branch: MAIN,
        revision: main.info.head_rev,
        status: result.status,
        kind: result.kind,
        dof: result.dof,
        entities: result.entities,
        conflicting: result.conflicting,
        redundant: result.redundant,
        unsupported: {},
        message: "",
        stored_status: sketch.solve?.state ?? "unsolved",
        time_ms: performance.now() - started,
      };
    },
    "sketch.filter_constraints": (_connection, params) => {
      const doc = this.doc(params.doc_id);
      const branchName = typeof params.branch === "string" ? params.branch : MAIN;
      const branch = this.branch(doc, branchName);
      const sketch = this.sketch(branch.head, params.sketch_id);
      const proposed = (Array.isArray(params.entities) ? params.entities : []) as SketchEntity[];
      const have = new Set((sketch.entities ?? []).map((e) => e.id));
      const existing = proposed.map((e) => e.id).filter((id) => have.has(id) || isReserved(id));
      if (existing.length > 0) throw new RpcFault(RPC_CODES.invalidParams, TEXTS.entitiesExist(existing));
      const constraints = (
        Array.isArray(params.constraints) ? params.constraints : []
      ) as SketchRecord["constraints"];
      return {
        doc_id: doc.id,
        sketch_id: sketch.id,
        branch: branchName,
        revision: branch.info.head_rev,
        ...filterConstraints(sketch, proposed, constraints ?? []),
      };
    },
    "mesh.get": (_connection, params) => {
      const doc = this.doc(params.doc_id);
      const branch = this.branch(doc, typeof params.branch === "string" ? params.branch : MAIN);
      return { doc_id: doc.id, revision: branch.info.head_rev, branch: branch.info.name, sent: false };
    },
    "selection.set": (connection, params) => {
      const doc = this.doc(params.doc_id);
      const record: SelectionRecord = {
        doc_id: doc.id,
        branch: typeof params.branch === "string" ? params.branch : MAIN,
        actor: connection.actor,
        revision: typeof params.revision === "number" ? params.revision : this.main(doc).info.head_rev,
        workspace: params.workspace ?? null,
        updated: nowSeconds(),
        seq: ++this.seq,
        connection: 0,
        connected: true,
        camera: params.camera ?? null,
        items: params.items ?? [],
      };
      // Kept only while the actor has a connection open (a request can outlive its connection).
      if (!this.connections.has(connection)) return record;
      const byActor = this.selections.get(doc.id) ?? new Map<string, SelectionRecord>();
      const replaced = byActor.get(connection.key);
      // One that cannot be written could never be read back: it is refused instead of kept.
      let chars: number;
      try {
        chars = JSON.stringify(record).length;
      } catch (error) {
        throw new RpcFault(RPC_CODES.internal, TEXTS.unanswerable(errorText(error)));
      }
      this.recordChars.set(record, chars);
      byActor.set(connection.key, record);
      this.selections.set(doc.id, byActor);
      const before = replaced === undefined ? 0 : (this.recordChars.get(replaced) ?? 0);
      this.selectionChars.set(
        connection.key,
        (this.selectionChars.get(connection.key) ?? 0) - before + chars,
      );
      this.notify(doc.id, "selection.changed", record, connection);
      return record;
    },
    "selection.get": (_connection, params) => {
      const docId = typeof params.doc_id === "string" ? params.doc_id : null;
      const actor = typeof params.actor === "string" ? parseActor(params.actor) : null;
      const record = this.newestSelection(docId, actor);
      if (record) return record;
      if (docId === null) throw new RpcFault(RPC_CODES.notFound, TEXTS.noSelection);
      return { doc_id: docId, actor: null, items: [] };
    },
    "context.capture": (connection, params) => {
      return this.capture(connection, this.doc(params.doc_id), params);
    },
  };

  /** Answers one method; a server built on this one adds methods by overriding it. */
  protected dispatch(connection: MockConnection, method: string, params: Params): unknown {
    const serve = Object.hasOwn(this.served, method) ? this.served[method as MethodName] : undefined;
    if (!serve) throw new RpcFault(RPC_CODES.methodNotFound, TEXTS.methodNotFound(method));
    // The wire's params are trusted as the table declares them; each method checks what it relies on.
    return (serve as (connection: MockConnection, params: Params) => unknown)(connection, params);
  }

  private accept(doc: MockDoc, name: string) {
    if (name === MAIN) throw new RpcFault(RPC_CODES.invalidParams, TEXTS.cannotAcceptMain);
    const branch = this.branch(doc, name);
    this.requireOpen(branch);
    const main = this.main(doc);
    const rows = branch.rows.filter((r) => r.active);
    let state = main.head;
    const conflicts: Params[] = [];
    const outcomes: { row: LogRow; op: Op }[] = [];
    for (const row of rows) {
      const result = applyOperation(state, row.op, row.actor, this.makeId, this.schema);
      if (!result.ok) {
        const message = TEXTS.doesNotApply(
          row.seq,
          String(row.op.op),
          result.errors.map((e) => e.message).join("; "),
        );
        conflicts.push({ kind: "replay_failed", seq: row.seq, message, errors: result.errors });
        continue;
      }
      state = result.doc;
      outcomes.push({ row, op: result.op });
    }
    if (conflicts.length > 0) {
      const errors = conflicts.map((c) => ({
        code: "conflict",
        message: c.message,
        details: { seq: c.seq },
      }));
      throw new RpcFault(RPC_CODES.conflict, TEXTS.cannotAccept(name, conflicts.length), {
        conflicts,
        errors,
      });
    }
    const oldName = main.head.name;
    const applied: number[] = [];
    for (const { row, op } of outcomes) {
      const seq = ++this.seq;
      main.rows.push({
        seq,
        actor: row.actor,
        op,
        active: true,
        timestamp: nowIso(),
        parent_rev: main.info.head_rev,
        caused_by: row.seq,
      });
      applied.push(seq);
    }
    const replayed = this.replay(main);
    const revision = applied.length > 0 ? applied[applied.length - 1] : main.info.head_rev;
    if ("state" in replayed) this.setHead(doc, main, replayed.state, revision);
    branch.info.status = "accepted";
    branch.info.closed_rev = revision;
    const extras: Params = { source_branch: name };
    if (main.head.name !== oldName) extras.name = main.head.name;
    const actor = rows[0]?.actor ?? { kind: "user", id: "local" };
    this.announce(doc, main, revision, actor, "branch.accept", [], this.activeFeatureIds(main.head), extras);
    return { ok: true, revision, branch: MAIN, applied, conflicts: [] };
  }

  private capture(connection: MockConnection, doc: MockDoc, params: Params) {
    const main = this.main(doc);
    let selection: Params;
    let camera: unknown = params.camera ?? null;
    if (params.selection !== undefined && params.selection !== null) {
      const given = params.selection;
      const items = Array.isArray(given) ? given : isRecord(given) ? (given.items ?? []) : [];
      selection = {
        source: "params",
        actor: connection.actor,
        workspace: isRecord(given) ? (given.workspace ?? null) : null,
        revision: main.info.head_rev,
        updated: nowSeconds(),
        items,
      };
    } else {
      const record = this.newestSelection(doc.id, null);
      selection = {
        source: "current",
        actor: record?.actor ?? null,
        workspace: record?.workspace ?? null,
        revision: record?.revision ?? main.info.head_rev,
        updated: record?.updated ?? null,
        items: record?.items ?? [],
      };
      if (camera === null) camera = record?.camera ?? null;
    }
    const shot = params.screenshot;
    const data =
      typeof shot === "string" ? shot : isRecord(shot) && typeof shot.data === "string" ? shot.data : null;
    const name = main.head.name ?? UNTITLED;
    return {
      version: 1,
      doc_id: doc.id,
      branch: MAIN,
      revision: main.info.head_rev,
      captured_at: nowSeconds(),
      captured_by: connection.actor,
      selection,
      features: [],
      document: { doc_id: doc.id, name },
      camera,
      screenshot:
        data === null
          ? null
          : { source: "client", mime: "image/png", width: 0, height: 0, size: data.length, data },
      text: "# Talvo context: " + name + "\n(mock server)",
    };
  }
}

/** A transport to a mock server that behaves like the backend's WebSocket. */
class MockTransport implements Transport {
  private connection: MockConnection | null = null;

  constructor(
    private readonly server: MockServer,
    private readonly actor: string,
  ) {}

  connect(handlers: TransportHandlers): void {
    const connection = this.server.connect(this.actor, {
      deliver: (text) => handlers.onMessage(text),
      closed: (reason) => handlers.onClose(reason),
    });
    this.connection = connection;
    setTimeout(() => {
      if (connection.open) handlers.onOpen();
    }, this.server.latencyMs);
  }

  send(data: string | ArrayBuffer | ArrayBufferView): void {
    const connection = this.connection;
    if (!connection || !connection.open) throw new Error(TEXTS.connectionClosed);
    const text = typeof data === "string" ? data : new TextDecoder().decode(data as ArrayBuffer);
    setTimeout(() => {
      if (connection.open) this.server.receive(connection, text);
    }, this.server.latencyMs);
  }

  close(): void {
    if (this.connection) this.server.drop(this.connection);
    this.connection = null;
  }
}
