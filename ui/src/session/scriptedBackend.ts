// A small scripted backend for tests: documents in memory, the answers the
// session's start-up and tabs need, and hooks to hold, replace or fail any
// method. Tests of the session reach it through an in-page transport; the
// browser harness serves the same script over a real WebSocket.

import {
  RPC_CODES,
  type RpcErrorObject,
  type MethodName,
  type ParamsOf,
  type WireAnswerOf,
  type Transport,
  type TransportFactory,
  type TransportHandlers,
} from "../backend";

export type ScriptedDoc = {
  doc_id: string;
  document: Record<string, unknown> & { name: string; revision: number };
};

/** How a test answers one method of the table: the table's params in, its answer (or a promise of it) out. */
export type Handler<M extends MethodName> = (
  params: ParamsOf<M>,
  backend: ScriptedBackend,
) => WireAnswerOf<M> | Promise<WireAnswerOf<M>>;

type AnyHandler = (params: Record<string, unknown>, backend: ScriptedBackend) => unknown;

/** The script's answers, keyed by the table's wire names. */
export class ScriptedHandlers {
  private readonly byName = new Map<string, AnyHandler>();

  set<M extends MethodName>(method: M, handler: Handler<M>): this {
    this.byName.set(method, handler as AnyHandler);
    return this;
  }

  get<M extends MethodName>(method: M): Handler<M> | undefined {
    return this.byName.get(method) as Handler<M> | undefined;
  }

  delete(method: MethodName): boolean {
    return this.byName.delete(method);
  }

  has(method: MethodName): boolean {
    return this.byName.has(method);
  }

  /** The handler of a name as it came over the wire. */
  find(method: string): AnyHandler | undefined {
    return this.byName.get(method);
  }
}

/** A failure answer; throw it from a handler. */
export class RpcFailure {
  constructor(readonly error: RpcErrorObject) {}
}

/** One client connection, however it is carried. */
export interface Peer {
  send(data: string | ArrayBuffer): void;
  close(reason: string): void;
}

export const FAKE_SERVER_VERSION = "scripted-1";

export class ScriptedBackend {
  readonly docs = new Map<string, ScriptedDoc>();
  readonly calls: { method: string; params: Record<string, unknown> }[] = [];
  readonly handlers = new ScriptedHandlers();
  readonly peers = new Set<Peer>();
  capabilities: Record<string, unknown> = { recompute: false };
  private nextDoc = 1;

  constructor() {
    const on = <M extends MethodName>(method: M, handler: Handler<M>) => this.handlers.set(method, handler);
    on("session.hello", () => ({
      server_version: FAKE_SERVER_VERSION,
      actor: { kind: "user" as const, id: "local" },
      permission: "write",
      capabilities: this.capabilities,
    }));
    on("doc.list", () => [...this.docs.values()].map((d) => ({ doc_id: d.doc_id, name: d.document.name })));
    on("doc.create", (p) => this.addDoc(typeof p.name === "string" ? p.name : "Untitled"));
    on("doc.get", (p) => this.doc(p.doc_id));
    on("doc.subscribe", (p) => {
      const doc = this.doc(p.doc_id);
      return { doc_id: doc.doc_id, revision: doc.document.revision, branch: "main" };
    });
    on("doc.unsubscribe", () => ({ ok: true }));
    on("branch.list", () => [{ name: "main", status: "open" }]);
    on("branch.change_set", () => []);
    on("component.activate", () => ({ ok: true }));
    on("mesh.get", () => ({ ok: true }));
    on("doc.save", (p) => ({ path: "/documents/" + this.doc(p.doc_id).document.name + ".talvo" }));
    on("doc.rename", (p) => {
      const doc = this.doc(p.doc_id);
      doc.document = { ...doc.document, name: String(p.name) };
      this.change(doc.doc_id, "doc.rename", { name: String(p.name) });
      return { ok: true };
    });
    on("op.apply", (p) => {
      const revision = this.change(String(p.doc_id), String((p.op as { op?: unknown })?.op ?? "op"));
      return { ok: true, revision };
    });
  }

  /** Adds a document and gives what doc.create answers. */
  addDoc(name: string): ScriptedDoc {
    const doc_id = "doc-" + this.nextDoc++;
    const doc: ScriptedDoc = {
      doc_id,
      document: { schema_version: 1, id: doc_id, name, revision: 0, features: [], parameters: [] },
    };
    this.docs.set(doc_id, doc);
    return doc;
  }

  doc(id: unknown): ScriptedDoc {
    const doc = typeof id === "string" ? this.docs.get(id) : undefined;
    if (!doc) throw new RpcFailure({ code: RPC_CODES.notFound, message: "no document " + String(id) });
    return doc;
  }

  /** Makes a new revision of a document and tells every peer, as the backend does after an edit. */
  change(docId: string, opName: string, extra: Record<string, unknown> = {}): number {
    const doc = this.doc(docId);
    const revision = doc.document.revision + 1;
    doc.document = { ...doc.document, revision };
    this.notify("doc.changed", {
      doc_id: docId,
      branch: "main",
      revision,
      actor: { kind: "user", id: "local" },
      op_name: opName,
      dirty_feature_ids: [],
      ...extra,
    });
    return revision;
  }

  count(method: string): number {
    return this.calls.filter((c) => c.method === method).length;
  }

  notify(method: string, params: unknown): void {
    const text = JSON.stringify({ jsonrpc: "2.0", method, params });
    for (const peer of this.peers) peer.send(text);
  }

  /** Sends a binary mesh frame to every peer. */
  frame(data: ArrayBuffer): void {
    for (const peer of this.peers) peer.send(data);
  }

  /** Closes every connection, as a backend that went away. */
  dropAll(reason = "backend gone"): void {
    for (const peer of [...this.peers]) peer.close(reason);
    this.peers.clear();
  }

  /** Answers one message of a peer; requests get their answer once the handler settles. */
  receive(peer: Peer, text: string): void {
    let message: { id?: unknown; method?: unknown; params?: unknown };
    try {
      message = JSON.parse(text);
    } catch {
      return;
    }
    if (typeof message.method !== "string") return;
    const method = message.method;
    const params = (message.params ?? {}) as Record<string, unknown>;
    this.calls.push({ method, params });
    const id = message.id;
    const reply = (member: Record<string, unknown>) => {
      if (typeof id === "number" && this.peers.has(peer))
        peer.send(JSON.stringify({ jsonrpc: "2.0", id, ...member }));
    };
    const handler = this.handlers.find(method);
    Promise.resolve()
      .then(() => {
        if (!handler)
          throw new RpcFailure({ code: RPC_CODES.methodNotFound, message: "method not found: " + method });
        return handler(params, this);
      })
      .then(
        (result) => reply({ result: result ?? null }),
        (error) =>
          reply({
            error:
              error instanceof RpcFailure
                ? error.error
                : { code: RPC_CODES.internal, message: String(error) },
          }),
      );
  }

  /** A transport factory that reaches this backend inside the same page. */
  transport(): TransportFactory {
    return () => new ScriptedTransport(this);
  }
}

class ScriptedTransport implements Transport {
  private peer: Peer | null = null;

  constructor(private readonly backend: ScriptedBackend) {}

  connect(handlers: TransportHandlers): void {
    const peer: Peer = {
      send: (data) => {
        if (this.peer === peer) queueMicrotask(() => this.peer === peer && handlers.onMessage(data));
      },
      close: (reason) => {
        if (this.peer !== peer) return;
        this.peer = null;
        this.backend.peers.delete(peer);
        setTimeout(() => handlers.onClose(reason), 0);
      },
    };
    this.peer = peer;
    this.backend.peers.add(peer);
    setTimeout(() => this.peer === peer && handlers.onOpen(), 0);
  }

  send(data: string | ArrayBuffer | ArrayBufferView): void {
    if (!this.peer) throw new Error("not connected");
    if (typeof data === "string") this.backend.receive(this.peer, data);
  }

  close(): void {
    if (this.peer) this.backend.peers.delete(this.peer);
    this.peer = null;
  }
}
