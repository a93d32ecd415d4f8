// The page's one live connection to a backend and what it knows of the open
// documents. Notifications for the shown document go through the reducers into
// the main store; those for a background tab go into that tab's snapshot.

import { errorText } from "../base/errors";
import {
  actorFor,
  type ApplyResult,
  BackendApi,
  call,
  type Method,
  rpc,
  DEFAULT_BACKEND_URL,
  INVALID_INPUT,
  type PreviewAnswer,
  RPC_CODES,
  RpcClient,
  type RpcClientOptions,
  RpcError,
  resultErrorText,
  type TransportFactory,
  webSocketTransport,
  webSocketUrl,
} from "../backend";
import { isRecord } from "../base/json";
import { decodeMeshFrame, type FrameHeader, peekFrameHeader, type QovrMesh } from "../mesh/qovr";
import { loadedOpsSchema, loadOpsSchema, type Document } from "../schema";
import {
  initialDocFields,
  initialPreview,
  mainState,
  type MainState,
  type MainStore,
  useMainStore,
  branchesLoaded,
  docChanged,
  type DocChanged,
  docLoaded,
  MAIN_BRANCH,
  meshLoaded,
  type RecomputeDone,
  type RecomputeProgress,
  recomputeDone,
  recomputeProgress,
  type ReducerResult,
  type ReducerState,
} from "../store";
import {
  EARLY_SERVICES,
  LATE_SERVICES,
  leaveBranchView,
  mockBackendFactory,
  registeredBranchView,
  type ServiceName,
  sessionService,
} from "./services";
import { currentSession, setCurrentSession } from "./current";
import { readTabList, resetTabsStore, startList, UNTITLED, useTabsStore } from "./tabs";
import { watchFields } from "../base/watchFields";

export const COMMIT_HOLD_MS = 5_000;
export const NO_DOCUMENT = "no document open";
export const MOCK_UNAVAILABLE = "the in-browser mock backend is not available";

export const SESSION_TEXTS = {
  saved: (path: string) => "Saved to " + path,
  saveFailed: (text: string) => "Save failed: " + text,
  renameFailed: (text: string) => "Rename failed: " + text,
  accepted: (branch: string) => "Accepted " + branch,
  acceptFailed: "Accept failed",
  rejected: (branch: string) => "Rejected " + branch,
  branchShown: (branch: string) =>
    "Back to main: the panels showed " + branch + ", so nothing was changed. Try again on main.",
  startFailed: (text: string) => "Session: " + text,
  schemaFailed: (text: string) => "Could not load the operation schema: " + text,
} as const;

/** The three previews: a feature's, a form being edited and a freeform being edited. */
export type PreviewKind = "feature" | "form" | "freeform";

/** An operation as the page sends it: a record tagged by `op`. */
export type Op = { op: string; [key: string]: unknown };

export interface SessionOptions {
  mock?: boolean;
  backendUrl?: string;
  userId?: string | null;
  /** Replaces the WebSocket; tests drive the session through a fake transport. */
  transport?: TransportFactory;
  client?: Omit<RpcClientOptions, "transport">;
}

function failed(code: string, message: string): ApplyResult {
  return { ok: false, revision: -1, errors: [{ code, message }] };
}

function conflictsText(conflicts: unknown): string {
  if (!Array.isArray(conflicts)) return "";
  return conflicts
    .map((c) => (isRecord(c) && typeof c.message === "string" ? c.message : ""))
    .filter(Boolean)
    .join("\n");
}

/**
 * A notification handler that never throws into the client: params that do not
 * name a document and a revision are dropped, and a failure is logged.
 */
function guarded<T extends { doc_id: string; revision: number }>(
  method: string,
  handle: (params: T) => void,
) {
  return (params: unknown) => {
    if (!isRecord(params) || typeof params.doc_id !== "string" || typeof params.revision !== "number") {
      console.warn("bad " + method + " notification", params);
      return;
    }
    try {
      handle(params as unknown as T);
    } catch (error) {
      console.warn(method + " failed", error);
    }
  };
}

/** Operations that act on a component get the one being edited when they name none. */
const COMPONENT_OPS: ReadonlySet<string> = new Set(["feature.create", "timeline.rollback"]);

export { currentSession };

/** A call through the page-wide session; without a session it fails with "not connected". */
export function sessionCall<P, A>(m: Method<string, P, A>, params: P, timeoutMs?: number): Promise<A> {
  const session = currentSession();
  if (!session) return Promise.reject(new Error("not connected"));
  return call(session.client, m, params, timeoutMs);
}

export class BackendSession {
  readonly client: RpcClient;
  readonly api: BackendApi;
  readonly server: unknown;
  readonly mock: boolean;

  private readonly stops: (() => void)[] = [];
  private readonly started = new Set<ServiceName>();
  private listening = false;
  private stopped = false;
  /** Set when start-up broke off because the connection went; the next open runs it again. */
  private startupAgain = false;

  private refreshing: Promise<void> | null = null;
  private refreshAgain = false;

  private previewSeq = 0;
  private readonly previewFrames = new Map<number, QovrMesh>();
  private previewsOff = false;
  private commitTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(options: SessionOptions = {}) {
    this.mock = options.mock ?? false;
    const actor = actorFor(options.userId);
    let transport = options.transport;
    let server: unknown = null;
    if (!transport && this.mock) {
      const make = mockBackendFactory();
      if (!make) throw new Error(MOCK_UNAVAILABLE);
      const backend = make(actor);
      server = backend.server;
      transport = backend.transport;
    }
    transport ??= webSocketTransport(webSocketUrl(options.backendUrl ?? DEFAULT_BACKEND_URL, actor));
    this.server = server;
    this.client = new RpcClient({ ...options.client, transport });
    this.api = new BackendApi(this.client);
    const previous = currentSession();
    if (previous) {
      // The tabs and the shown document belong to the old connection's backend.
      previous.stop();
      resetTabsStore();
      mainState().showDocFields(initialDocFields());
    }
    // The page-wide accessor hands out the session made last.
    setCurrentSession(this);
    mainState().beginSession(this.mock, loadedOpsSchema());
  }

  get store(): MainStore {
    return mainState();
  }

  private set(update: Partial<MainState> | ((state: MainStore) => Partial<MainState>)): void {
    mainState().applySessionUpdate(update);
  }

  private toast(kind: "info" | "error", text: string): void {
    mainState().toast(kind, text);
  }

  // -------------------------------------------------------------------------
  // Start and stop

  async start(): Promise<void> {
    if (!this.listening) {
      this.listening = true;
      this.listen();
    }
    this.client.start();
    try {
      await this.startup();
    } catch (error) {
      if (this.lostConnection(error)) this.startupAgain = true;
      throw error;
    }
  }

  stop(): void {
    if (this.stopped) return;
    this.stopped = true;
    for (const stop of this.stops.splice(0)) {
      try {
        stop();
      } catch (error) {
        console.warn("session stop", error);
      }
    }
    if (this.commitTimer !== null) clearTimeout(this.commitTimer);
    this.commitTimer = null;
    this.client.stop();
    if (currentSession() === this) setCurrentSession(null);
  }

  private lostConnection(error: unknown): boolean {
    if (this.stopped || !(error instanceof RpcError)) return false;
    return (
      error.code === RPC_CODES.disconnected ||
      (error.code === RPC_CODES.timeout && this.client.status !== "open")
    );
  }

  private listen(): void {
    const { client } = this;
    this.set({ connection: client.status });
    this.stops.push(
      client.onStatus((connection) => this.set({ connection })),
      client.on(
        "doc.changed",
        guarded("doc.changed", (n: DocChanged) => this.onDocChanged(n)),
      ),
      client.on(
        "recompute.progress",
        guarded("recompute.progress", (n: RecomputeProgress) =>
          this.reduce(n.doc_id, (s) => recomputeProgress(s, n)),
        ),
      ),
      client.on(
        "recompute.done",
        guarded("recompute.done", (n: RecomputeDone) => this.reduce(n.doc_id, (s) => recomputeDone(s, n))),
      ),
      client.onBinary((data) => this.onFrame(data)),
      watchFields(useMainStore, [(s) => s.dialog === null], (state) => {
        if (state.dialog !== null && state.schema === null) void this.loadSchema();
      }),
      client.onReconnect(() => this.onReconnect()),
      client.onOpen(() => {
        if (!this.startupAgain) return;
        this.startupAgain = false;
        this.startup().catch((error) => {
          if (this.lostConnection(error)) this.startupAgain = true;
          else this.toast("error", SESSION_TEXTS.startFailed(errorText(error)));
        });
      }),
    );
  }

  private async startup(): Promise<void> {
    const hello = await this.api.hello();
    // Asked for once the backend answers, so that the frame is drawn first; no document is shown
    // before the schema the dialogs and forms read came.
    const schema = this.loadSchema();
    this.set({
      serverVersion: hello.server_version ?? null,
      actor: hello.actor ?? null,
      permission: hello.permission ?? null,
      capabilities: hello.capabilities ?? null,
    });
    this.startServices(EARLY_SERVICES);

    const tabs = useTabsStore.getState();
    const saved = this.mock ? null : readTabList();
    const listed = await this.api.listDocs();
    const backendIds = listed.map((d) => d.doc_id);
    const start = startList(saved, addressDocId(), backendIds);
    const docs = [...start.docs];
    let active = start.active;
    const found = active !== null;
    if (!found && backendIds.length) {
      active = backendIds[0];
      docs.push(active);
    }

    for (const docId of docs) {
      if (docId === active) continue;
      try {
        const payload = await this.api.getDoc(docId);
        await schema;
        await tabs.openTab(docId, payload.document as Document, { background: true });
      } catch (error) {
        if (this.lostConnection(error)) throw error;
        console.warn("doc.get failed", docId, error);
      }
    }

    const payload = active !== null ? await this.api.getDoc(active) : await this.api.createDoc(UNTITLED);
    const docId = active ?? payload.doc_id;
    await schema;
    await tabs.openTab(docId, payload.document as Document, { placeholder: !found });
    const position = docs.indexOf(docId);
    if (position >= 0) tabs.moveTab(docId, position);

    if (!this.mock) {
      call(this.client, rpc.component.activate, { doc_id: docId, component: null }).catch(() => {});
    }
    this.startServices(LATE_SERVICES);
  }

  /** Puts the embedded schema in the store; a failed load is told, and asked for again when a dialog opens. */
  private async loadSchema(): Promise<void> {
    if (mainState().schema !== null) return;
    try {
      const schema = await loadOpsSchema();
      if (!this.stopped) this.set({ schema });
    } catch (error) {
      this.toast("error", SESSION_TEXTS.schemaFailed(errorText(error)));
    }
  }

  private startServices(names: readonly ServiceName[]): void {
    for (const name of names) {
      const service = sessionService(name);
      if (!service || this.started.has(name)) continue;
      this.started.add(name);
      try {
        const stop = service(this);
        if (stop) this.stops.push(stop);
      } catch (error) {
        console.warn("service " + name + " failed to start", error);
      }
    }
  }

  // -------------------------------------------------------------------------
  // Notifications

  /**
   * Applies a reducer to the document's parked snapshot when its tab is in the
   * background, else to the store. `onlyCurrent` drops a result for a document
   * that is neither parked nor shown any more.
   */
  private reduce(docId: string, reducer: (state: ReducerState) => ReducerResult, onlyCurrent = false): void {
    const tabs = useTabsStore.getState();
    const tab = tabs.findTab(docId);
    if (tab?.parked) {
      tabs.updateParked(docId, (doc) => {
        // A snapshot has no preview; only the document fields are parked.
        const { preview: _preview, heldQovr: _held, ...changes } = reducer(doc);
        return Object.keys(changes).length ? { ...doc, ...changes } : doc;
      });
      return;
    }
    if (onlyCurrent && mainState().docId !== docId) return;
    const changes = reducer(mainState());
    if (Object.keys(changes).length) this.set(changes);
  }

  private onDocChanged(n: DocChanged): void {
    const tabs = useTabsStore.getState();
    tabs.noteDocChanged(n);
    if (tabs.findTab(n.doc_id)?.parked) {
      this.reduce(n.doc_id, (s) => docChanged(s, n));
      return;
    }
    this.set((s) => docChanged(s, n));
    if (n.doc_id !== mainState().docId) return;
    const branch = n.branch ?? MAIN_BRANCH;
    if (branch === MAIN_BRANCH) void this.refreshDoc();
    if (branch !== MAIN_BRANCH || (n.op_name ?? "").startsWith("branch.")) void this.refreshBranches();
  }

  private onFrame(data: ArrayBuffer): void {
    try {
      const { header } = peekFrameHeader(data);
      const view = registeredBranchView();
      if (header && view?.takesFrame?.(header as FrameHeader)) {
        const frame = decodeMeshFrame(data, ["mesh", "version"]);
        view.frame?.(frame.header, frame.mesh);
      } else if (header?.type === "preview") {
        const frame = decodeMeshFrame(data, ["preview"]);
        const id = frame.header.preview_id;
        if (frame.header.doc_id === mainState().docId && typeof id === "number") {
          this.previewFrames.set(id, frame.mesh);
        }
      } else if (header?.type === "mesh") {
        const frame = decodeMeshFrame(data);
        const docId = frame.header.doc_id;
        if (typeof docId === "string") this.reduce(docId, (s) => meshLoaded(s, frame.header, frame.mesh));
      }
    } catch (error) {
      console.warn("bad mesh frame", error);
    }
  }

  private onReconnect(): void {
    useTabsStore.getState().markAllStale();
    void this.refreshDoc();
    void this.refreshBranches();
    const { docId, capabilities } = mainState();
    if (docId && capabilities?.recompute) this.api.requestMesh(docId).catch(() => {});
  }

  /** Handles a mesh frame as if the backend had sent it; for tests. */
  receiveFrame(header: FrameHeader, mesh: QovrMesh): void {
    const view = registeredBranchView();
    if (view?.takesFrame?.(header)) view.frame?.(header, mesh);
    else if (header.type === "mesh" && typeof header.doc_id === "string") {
      this.reduce(header.doc_id, (s) => meshLoaded(s, header, mesh));
    } else if (header.type === "preview" && typeof header.preview_id === "number") {
      this.previewFrames.set(header.preview_id, mesh);
    }
  }

  // -------------------------------------------------------------------------
  // Refreshing

  /** Re-reads the shown document; requests made while one read runs cost one more read in all. */
  refreshDoc(): Promise<void> {
    if (this.refreshing) {
      this.refreshAgain = true;
      return this.refreshing;
    }
    if (!mainState().docId) return Promise.resolve();
    const run = async () => {
      try {
        do {
          this.refreshAgain = false;
          const docId = mainState().docId;
          if (!docId) break;
          const payload = await this.api.getDoc(docId);
          this.reduce(docId, (s) => docLoaded(s, docId, payload.document as Document), true);
        } while (this.refreshAgain);
      } catch (error) {
        console.warn("doc.get failed", error);
      } finally {
        this.refreshing = null;
      }
    };
    this.refreshing = run();
    return this.refreshing;
  }

  async refreshBranches(): Promise<void> {
    const docId = mainState().docId;
    if (!docId) return;
    try {
      const branches = await this.api.listBranches(docId);
      const open = branches.filter((b) => b.name !== MAIN_BRANCH && b.status === "open");
      const sets = await Promise.all(open.map((b) => this.api.changeSet(docId, b.name)));
      const changeSets = Object.fromEntries(open.map((b, i) => [b.name, sets[i]]));
      this.reduce(docId, (s) => branchesLoaded(s, branches, changeSets), true);
    } catch (error) {
      console.warn("branch refresh failed", error);
    }
  }

  // -------------------------------------------------------------------------
  // Operations

  private withComponent(op: Op): Op {
    if (!COMPONENT_OPS.has(op.op) || "component" in op) return op;
    return { ...op, component: mainState().activeComponent };
  }

  async apply(op: Op): Promise<ApplyResult> {
    const docId = mainState().docId;
    if (!docId) return failed(INVALID_INPUT, NO_DOCUMENT);
    const shown = leaveBranchView();
    if (shown !== null) return failed("branch", SESSION_TEXTS.branchShown(shown));
    const result = await this.api.applyOp(docId, this.withComponent(op));
    if (result.ok) await this.refreshDoc();
    return result;
  }

  /** Applies an operation and reports a failure in a toast. */
  async run(op: Op): Promise<boolean> {
    try {
      const result = await this.apply(op);
      if (!result.ok) this.toast("error", resultErrorText(result));
      return result.ok;
    } catch (error) {
      this.toast("error", errorText(error));
      return false;
    }
  }

  undo(): Promise<ApplyResult | null> {
    return this.step("undo");
  }

  redo(): Promise<ApplyResult | null> {
    return this.step("redo");
  }

  private async step(direction: "undo" | "redo"): Promise<ApplyResult | null> {
    const docId = mainState().docId;
    if (!docId) return null;
    leaveBranchView();
    try {
      const result = await (direction === "undo" ? this.api.undo(docId) : this.api.redo(docId));
      if (result.ok) await this.refreshDoc();
      else {
        const nothing = result.errors?.[0]?.code?.startsWith("nothing") ?? false;
        this.toast(nothing ? "info" : "error", resultErrorText(result));
      }
      return result;
    } catch (error) {
      this.toast("error", errorText(error));
      return null;
    }
  }

  /** Makes a component (null: the root) the one edited in context. */
  activate(component: string | null, path: string | null = null): void {
    this.set({
      activeComponent: component,
      activePath: component === null ? null : path,
      selectedFeatureId: null,
    });
    const docId = mainState().docId;
    if (this.mock || !docId) return;
    call(this.client, rpc.component.activate, { doc_id: docId, component: path ?? component }).catch(
      (error) => console.warn(rpc.component.activate.name + " failed", error),
    );
  }

  async rename(name: string, docId: string | null = mainState().docId): Promise<boolean> {
    const trimmed = name.trim();
    if (!trimmed || !docId) return false;
    try {
      await this.api.renameDoc(docId, trimmed);
      if (docId === mainState().docId) await this.refreshDoc();
      return true;
    } catch (error) {
      this.toast("error", SESSION_TEXTS.renameFailed(errorText(error)));
      return false;
    }
  }

  /** Saves the shown document where the backend keeps it. */
  async save(): Promise<boolean> {
    const docId = mainState().docId;
    if (!docId) return false;
    const tabs = useTabsStore.getState();
    // Edits made while the save runs are not in the saved file, so they keep the tab dirty.
    const editsAtSave = tabs.findTab(docId)?.edits;
    try {
      const answer = await this.api.saveDoc(docId);
      useTabsStore.getState().markSaved(docId, undefined, editsAtSave);
      this.toast("info", SESSION_TEXTS.saved(answer.path));
      return true;
    } catch (error) {
      this.toast("error", SESSION_TEXTS.saveFailed(errorText(error)));
      return false;
    }
  }

  async accept(branch: string): Promise<boolean> {
    const docId = mainState().docId;
    if (!docId) return false;
    try {
      const answer = await this.api.acceptBranch(docId, branch, false);
      if (answer.ok) {
        this.toast("info", SESSION_TEXTS.accepted(branch));
        await Promise.all([this.refreshDoc(), this.refreshBranches()]);
        return true;
      }
      this.toast("error", conflictsText(answer.conflicts) || SESSION_TEXTS.acceptFailed);
      return false;
    } catch (error) {
      const conflicts = error instanceof RpcError && isRecord(error.data) ? error.data.conflicts : undefined;
      this.toast("error", conflictsText(conflicts) || errorText(error));
      await this.refreshBranches();
      return false;
    }
  }

  async reject(branch: string): Promise<boolean> {
    const docId = mainState().docId;
    if (!docId) return false;
    try {
      await this.api.rejectBranch(docId, branch);
      this.toast("info", SESSION_TEXTS.rejected(branch));
      await this.refreshBranches();
      return true;
    } catch (error) {
      this.toast("error", errorText(error));
      return false;
    }
  }

  // -------------------------------------------------------------------------
  // Previews

  get canPreview(): boolean {
    return !this.previewsOff && !this.mock && mainState().capabilities?.recompute === true;
  }

  async preview(op: Op, kind: PreviewKind = "feature", featureId?: string): Promise<PreviewAnswer | null> {
    const docId = mainState().docId;
    if (!docId || !this.canPreview) return null;
    const generation = ++this.previewSeq;
    this.set((s) => ({
      preview: { ...s.preview, pending: true, commitRevision: null },
      heldQovr: s.heldQovr ?? s.qovr,
    }));
    const sent = this.withComponent(op);
    let answer: PreviewAnswer;
    try {
      if (kind === "form") answer = await this.api.previewForm(docId, sent, undefined, featureId);
      else if (kind === "freeform") answer = await this.api.previewFreeform(docId, sent);
      else answer = await this.api.previewFeature(docId, sent);
    } catch (error) {
      if (
        error instanceof RpcError &&
        (error.code === RPC_CODES.methodNotFound || error.code === RPC_CODES.unavailable)
      ) {
        this.previewsOff = true;
      }
      if (generation === this.previewSeq) this.set((s) => ({ preview: { ...s.preview, pending: false } }));
      console.warn(kind + " preview failed", error);
      return null;
    }
    let mesh: QovrMesh | null = null;
    if (typeof answer.preview_id === "number") {
      mesh = this.previewFrames.get(answer.preview_id) ?? null;
      for (const id of [...this.previewFrames.keys()])
        if (id <= answer.preview_id) this.previewFrames.delete(id);
    }
    if (generation !== this.previewSeq || answer.cancelled) return null;
    this.set((s) => {
      const out: Partial<MainState> = {};
      // A newer mesh of the previewed revision arrived meanwhile: hold that one instead.
      if (s.heldQovr && s.qovr !== s.heldQovr && s.meshRevision === answer.revision) out.heldQovr = s.qovr;
      out.preview = {
        mesh: answer.sent ? mesh : s.preview.mesh,
        featureId: answer.feature_id ?? s.preview.featureId,
        result: answer,
        pending: false,
        commitRevision: null,
      };
      return out;
    });
    return answer;
  }

  /** The inputs changed: answers still on their way are of no use any more. */
  stalePreview(): void {
    this.previewSeq++;
    this.set((s) =>
      s.preview.result || s.preview.pending
        ? { preview: { ...s.preview, result: null, pending: false } }
        : {},
    );
  }

  clearPreview(): void {
    this.previewSeq++;
    this.previewFrames.clear();
    if (this.commitTimer !== null) clearTimeout(this.commitTimer);
    this.commitTimer = null;
    this.set({ preview: initialPreview(), heldQovr: null });
  }

  /**
   * The previewed operation was applied at `revision`: the preview stays on screen
   * until the geometry of that revision arrives, or `hold` ms have passed.
   */
  commitPreview(revision: number, hold = COMMIT_HOLD_MS): void {
    this.previewSeq++;
    const s = mainState();
    if (!s.preview.mesh && !s.heldQovr) return;
    if (s.meshRevision >= revision) {
      this.clearPreview();
      return;
    }
    this.set({ preview: { ...s.preview, pending: false, commitRevision: revision } });
    if (this.commitTimer !== null) clearTimeout(this.commitTimer);
    this.commitTimer = setTimeout(() => {
      this.commitTimer = null;
      if (mainState().preview.commitRevision === revision) this.clearPreview();
    }, hold);
  }
}

/** The `doc` query parameter of the page address, or null. */
function addressDocId(): string | null {
  if (typeof location === "undefined") return null;
  return new URLSearchParams(location.search).get("doc");
}
