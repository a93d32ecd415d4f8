// The assistant's sessions in the page: the sync with the backend (the list of
// the active document's sessions, their status and events), transcript loads,
// the user's actions on sessions, review decisions, notices, the provider and
// settings, and the API key's way to the keychain. The branch view and follow
// mode hang off the same object (branchView.ts, follow.ts).

import { call, rpc, RPC_CODES, RpcError, type JsonRecord, type Method, type RpcClient } from "../backend";
import { errorText } from "../base/errors";
import { asList, asRecord, isRecord } from "../base/json";
import { isDesktop, storeAssistantKey } from "../desktop/bridge";
import { meshIndex, registryState, topologyCodec, type PickRef } from "../selection";
import { currentSession, useTabsStore } from "../session";
import { viewportRegistration } from "../viewport";
import { mainState, useMainStore } from "../store";
import type { Document } from "../schema";
import { assistantState, useAssistantStore, type ProviderStatus } from "./assistantStore";
import {
  concernsDocument,
  keyRequest,
  noticeRoutes,
  readKeyInfo,
  readProviderStatus,
  readSession,
  readSettings,
  SESSION_TEXTS,
  statusNotice,
  upsertRecord,
  type SessionRecord,
  type ShellKeyAnswer,
  type StatusNotice,
} from "./sessionRules";
import type { ViewOptions } from "./followRules";
import { emptyTranscript, type SessionEvent } from "./transcript";
import { addSyncHooks, syncHooks, type SyncHooks } from "./syncHooks";
import { beginLoad, failLoad, finishLoad, pageEvents, receiveEvent } from "./transcriptLoad";

export { addSyncHooks, type SyncHooks };

export const SESSIONS_LAYER = "sessions";
const NO_SHELL_KEYCHAIN = "not running in the desktop app";
const NO_CAPTURE = "no viewport capture in this page";

/** The composer's context, to be captured when sent: whether to attach the selection and a picture. */
export interface DraftContext {
  attach?: boolean;
  screenshot?: boolean;
}

const isDraftContext = (context: unknown): context is DraftContext =>
  isRecord(context) &&
  Object.keys(context).length > 0 &&
  Object.keys(context).every((k) => k === "attach" || k === "screenshot");

export interface SessionSync {
  refresh(): Promise<void>;
  stop(): void;
}

export interface SessionDraft {
  prompt: string;
  title?: string;
  context?: unknown;
  thread_id?: string;
  mode?: "agent" | "ask";
  agent?: string;
  provider?: string;
  model?: string;
  effort?: string;
  attachments?: unknown[];
  /** Open the chat (default) or the board afterwards. */
  open?: "chat" | "board";
}

const isUnknownMethod = (error: unknown) =>
  error instanceof RpcError && error.code === RPC_CODES.methodNotFound;

function pageVisible(): boolean {
  return typeof document === "undefined" || document.visibilityState !== "hidden";
}

class Sessions {
  client: RpcClient | null = null;
  readonly store = useAssistantStore;
  private sync: SessionSync | null = null;
  private tokens = 0;

  // ---- the sync ---------------------------------------------------------------------------

  startSessionSync(client: RpcClient): SessionSync {
    this.sync?.stop();
    this.client = client;
    let docId = mainState().docId;
    let stopped = false;
    const stops: (() => void)[] = [];
    const refresh = async () => {
      if (stopped) return;
      await this.refresh();
    };
    stops.push(
      client.on("session.status", (params) => this.onStatus(params)),
      client.on("session.event", (params) => this.onEvent(params)),
      client.onReconnect(() => {
        void refresh();
        for (const h of syncHooks()) h.onReconnect?.();
      }),
      useMainStore.subscribe((state) => {
        if (state.docId === docId) return;
        docId = state.docId;
        for (const h of syncHooks()) h.onDocumentChanged?.();
        this.store.getState().set({ activeId: null, view: "board", transcripts: {} });
        void refresh();
      }),
    );
    for (const h of syncHooks()) if (h.start) stops.push(h.start(client));
    const sync: SessionSync = {
      refresh,
      stop: () => {
        if (stopped) return;
        stopped = true;
        for (const stop of stops.splice(0)) stop();
        if (this.sync === sync) this.sync = null;
        if (this.client === client) this.client = null;
      },
    };
    this.sync = sync;
    void refresh();
    return sync;
  }

  sessionSync(): SessionSync | null {
    return this.sync;
  }

  /** `session.list` for the active document, then reloads of its loaded transcripts. */
  private async refresh(): Promise<void> {
    const client = this.client;
    const docId = mainState().docId;
    if (!client || !docId || this.store.getState().supported === false) return;
    let answer: JsonRecord;
    try {
      answer = await call(client, rpc.session.list, { doc_id: docId });
    } catch (error) {
      if (isUnknownMethod(error)) this.unsupported();
      else console.warn(SESSION_TEXTS.listFailed, errorText(error));
      return;
    }
    if (mainState().docId !== docId) return;
    const listed = asList(answer.sessions)
      .map(readSession)
      .filter((s): s is SessionRecord => s !== null);
    this.store.getState().set((s) => {
      const sessions: Record<string, SessionRecord> = {};
      for (const [id, record] of Object.entries(s.sessions))
        if (record.doc_id !== docId) sessions[id] = record;
      for (const record of listed) sessions[record.id] = upsertRecord(s.sessions[record.id], record);
      return { sessions, supported: true };
    });
    const { transcripts, sessions } = this.store.getState();
    await Promise.all(
      Object.keys(transcripts)
        .filter((id) => transcripts[id].loaded && sessions[id]?.doc_id === docId)
        .map((id) => this.fetchTranscript(id)),
    );
  }

  /** Whether the server may have the assistant: one that answered it has none is asked nothing more. */
  private available(): boolean {
    return this.store.getState().supported !== false;
  }

  unsupported(): void {
    this.store.getState().set({ supported: false });
  }

  upsert(value: unknown): SessionRecord | null {
    const record = readSession(value);
    if (!record) return null;
    this.store.getState().set((s) => ({
      sessions: { ...s.sessions, [record.id]: upsertRecord(s.sessions[record.id], record) },
    }));
    return this.store.getState().sessions[record.id];
  }

  private relevant(params: Record<string, unknown>, session?: SessionRecord | null): boolean {
    const docId = mainState().docId;
    if (session) return concernsDocument(session, docId);
    const known =
      typeof params.session_id === "string" ? this.store.getState().sessions[params.session_id] : undefined;
    if (known) return concernsDocument(known, docId);
    return typeof params.doc_id === "string" && params.doc_id === docId;
  }

  private onStatus(raw: unknown): void {
    const params = asRecord(raw);
    const record = readSession(params.session);
    if (!record || !this.relevant(params, record)) return;
    const before = this.store.getState().sessions[record.id];
    const after = this.upsert(record) ?? record;
    if (params.reason !== "process") {
      const notice = statusNotice(before, after);
      if (notice) this.announce(after, notice);
    }
    for (const h of syncHooks()) h.onStatus?.(before, after);
  }

  private onEvent(raw: unknown): void {
    const params = asRecord(raw);
    const id = typeof params.session_id === "string" ? params.session_id : null;
    if (!id || !isRecord(params.event) || !this.relevant(params)) return;
    const event = params.event as SessionEvent;
    this.store.getState().set((s) => {
      const t = receiveEvent(s.transcripts[id], event);
      return t === s.transcripts[id] || !t ? {} : { transcripts: { ...s.transcripts, [id]: t } };
    });
  }

  /** Shows a notice as a toast and, while the page is hidden, as a system notification. */
  private announce(session: SessionRecord, notice: StatusNotice): void {
    const s = this.store.getState();
    const permission = typeof Notification === "undefined" ? null : Notification.permission;
    const routes = noticeRoutes({
      panelOnChat: s.open && s.view === "chat" && s.activeId === session.id,
      pageVisible: pageVisible(),
      osNotify: s.osNotify,
      permission,
    });
    if (routes.toast) this.toast(notice.tone, notice.text);
    if (routes.os) {
      try {
        const shown = new Notification(SESSION_TEXTS.osTitle(notice.os), {
          body: notice.text,
          tag: SESSION_TEXTS.osTag(session.id),
        });
        shown.onclick = () => {
          window.focus();
          this.openChat(session.id);
        };
      } catch (error) {
        console.warn("notification failed", errorText(error));
      }
    }
  }

  toast(kind: "info" | "error", text: string): void {
    mainState().toast(kind, text);
  }

  describe(session: SessionRecord | undefined | null): string {
    return session?.title || session?.id || "";
  }

  // ---- transcripts ------------------------------------------------------------------------

  /** Loads a transcript in pages; when its buffer overflowed, pages on from where it got. */
  async fetchTranscript(id: string, onto = false): Promise<void> {
    const client = this.client;
    if (!client) return;
    const token = ++this.tokens;
    this.store
      .getState()
      .set((s) => ({ transcripts: { ...s.transcripts, [id]: beginLoad(s.transcripts[id], token) } }));
    const from = onto ? (this.store.getState().transcripts[id]?.lastSeq ?? 0) : 0;
    try {
      const events = await pageEvents(
        (after, limit) => call(client, rpc.session.get, { session_id: id, after_seq: after, limit }),
        from,
        (answer) => {
          const { events: _events, ...fields } = answer;
          if (typeof fields.id === "string") this.upsert(fields);
        },
      );
      let again = false;
      this.store.getState().set((s) => {
        const done = finishLoad(s.transcripts[id], token, events, onto);
        again = done.again;
        return done.transcript ? { transcripts: { ...s.transcripts, [id]: done.transcript } } : {};
      });
      if (again) await this.fetchTranscript(id, true);
    } catch (error) {
      const current = this.store.getState().transcripts[id]?.fetching === token;
      this.store.getState().set((s) => {
        const t = failLoad(s.transcripts[id], token);
        return t ? { transcripts: { ...s.transcripts, [id]: t } } : {};
      });
      if (current) this.toast("error", SESSION_TEXTS.loadFailed(errorText(error)));
    }
  }

  // ---- actions ----------------------------------------------------------------------------

  /**
   * A draft context ({attach, screenshot}) is captured now, through the
   * viewport's capture (the settled selection, the camera and, unless declined,
   * a picture); any other context goes as it is. A failed capture is told and
   * the message goes without one.
   */
  private async withContext(context: unknown): Promise<unknown> {
    if (!isDraftContext(context)) return context;
    try {
      const registration = viewportRegistration();
      if (!registration) throw new Error(NO_CAPTURE);
      // Without the selection attached, the capture is given an empty one instead of the current.
      const fields: Record<string, unknown> = { screenshot: context.screenshot !== false };
      if (context.attach === false) fields.selection = { items: [] };
      return await registration.contextCapture(fields);
    } catch (error) {
      this.toast("error", SESSION_TEXTS.contextFailed(errorText(error)));
      return undefined;
    }
  }

  async createSession(draft: SessionDraft): Promise<SessionRecord | null> {
    const client = this.client;
    const docId = mainState().docId;
    const prompt = draft.prompt.trim();
    if (!client || !docId || !this.available() || (!prompt && !draft.attachments?.length)) return null;
    const context = await this.withContext(draft.context);
    const params: Record<string, unknown> = { doc_id: docId, prompt };
    if (draft.title) params.title = draft.title;
    if (context !== undefined) params.context = context;
    if (draft.thread_id) params.thread_id = draft.thread_id;
    if (draft.mode && draft.mode !== "agent") params.mode = draft.mode;
    if (draft.agent) params.agent = draft.agent;
    else {
      params.provider = draft.provider;
      params.model = draft.model;
      params.effort = draft.effort;
    }
    if (draft.attachments?.length) params.attachments = draft.attachments;
    let record: SessionRecord | null;
    try {
      record = this.upsert(await call(client, rpc.session.create, params));
    } catch (error) {
      if (isUnknownMethod(error)) this.unsupported();
      const data = error instanceof RpcError ? asRecord(asRecord(error.data).provider) : {};
      const message = typeof data.message === "string" ? data.message : errorText(error);
      this.toast("error", SESSION_TEXTS.createFailed(message));
      return null;
    }
    if (!record) return null;
    this.store.getState().set((s) => ({
      transcripts: { ...s.transcripts, [record.id]: s.transcripts[record.id] ?? emptyTranscript() },
    }));
    void this.fetchTranscript(record.id);
    if ((draft.open ?? "chat") === "chat") this.openChat(record.id);
    else this.openBoard();
    if (this.store.getState().followNew && draft.mode !== "ask" && !draft.agent) followHook?.(record.id);
    return record;
  }

  async sendMessage(id: string, text: string, context?: unknown, attachments?: unknown[]): Promise<boolean> {
    const trimmed = text.trim();
    if (!this.client || !this.available() || (!trimmed && !attachments?.length)) return false;
    const params = {
      session_id: id,
      text: trimmed,
      context: await this.withContext(context),
      attachments: attachments?.length ? attachments : undefined,
    };
    try {
      this.upsert(await call(this.client, rpc.session.send, params));
      return true;
    } catch (error) {
      this.toast("error", SESSION_TEXTS.sendFailed(errorText(error)));
      return false;
    }
  }

  async answerPermission(id: string, requestId: string, allow: boolean, remember = false, answers?: unknown) {
    if (!this.client) return false;
    const params = { session_id: id, request_id: requestId, allow, remember: remember || undefined, answers };
    try {
      this.upsert(await call(this.client, rpc.session.permission, params));
      return true;
    } catch (error) {
      this.toast("error", SESSION_TEXTS.permissionFailed(errorText(error)));
      return false;
    }
  }

  private async simple<P>(m: Method<string, P, unknown>, params: P): Promise<boolean> {
    if (!this.client) return false;
    try {
      this.upsert(await call(this.client, m, params));
      return true;
    } catch (error) {
      this.toast("error", errorText(error));
      return false;
    }
  }

  interruptSession(id: string) {
    return this.simple(rpc.session.interrupt, { session_id: id });
  }

  stopSession(id: string) {
    return this.simple(rpc.session.stop, { session_id: id });
  }

  archiveSession(id: string, archived = true) {
    return this.simple(rpc.session.archive, { session_id: id, archived });
  }

  updateSession(
    id: string,
    change: { model?: string | null } | { effort?: string | null } | { approve_all: boolean },
  ) {
    return this.simple(rpc.session.update, { session_id: id, ...change });
  }

  /** Accepts or rejects a session's proposal on the document it belongs to. */
  async reviewDecision(session: SessionRecord, accept: boolean): Promise<boolean> {
    const branch = session.summary?.branch || session.attention?.branch || session.branch;
    if (!branch) return false;
    if (assistantState().branchView?.sessionId === session.id) this.closeBranchView();
    const docId = session.summary?.doc_id || session.attention?.doc_id;
    if (docId && !(await this.bringForward(docId, session.summary?.doc_name))) return false;
    const backend = currentSession();
    if (!backend) return false;
    if (accept) return backend.accept(branch);
    await backend.reject(branch);
    return true;
  }

  /** Opens the change-set review on a session's proposal, in the document it belongs to. */
  async openChangeSet(session: SessionRecord): Promise<boolean> {
    const branch = session.summary?.branch || session.attention?.branch || session.branch;
    if (!branch) return false;
    const docId = session.summary?.doc_id || session.attention?.doc_id;
    if (docId && !(await this.bringForward(docId, session.summary?.doc_name))) return false;
    mainState().openReview(branch);
    return true;
  }

  /** Makes a document the active one; whether it became so (a failure is told). */
  async bringForward(docId: string, name?: string | null): Promise<boolean> {
    if (docId === mainState().docId) return true;
    try {
      await this.openDocument(docId);
    } catch (error) {
      this.toast("error", SESSION_TEXTS.openFailed(name || docId, errorText(error)));
      return false;
    }
    return mainState().docId === docId;
  }

  /** Brings a document to front: its tab, or a new tab from `doc.get`. */
  async openDocument(docId: string): Promise<void> {
    const tabs = useTabsStore.getState();
    if (tabs.findTab(docId)) {
      await tabs.switchTab(docId);
      return;
    }
    const backend = currentSession();
    if (!backend) return;
    const payload = await backend.api.getDoc(docId);
    await useTabsStore.getState().openTab(docId, payload.document as Document);
  }

  async loadImage(id: string, sha256: string): Promise<string | null> {
    const cached = this.store.getState().images[sha256];
    if (cached || !this.client) return cached ?? null;
    try {
      const answer = await call(this.client, rpc.session.image, { session_id: id, sha256 });
      const url = imageDataUrl(answer.mime, answer.data);
      if (!url) return null;
      this.store.getState().set((s) => ({ images: { ...s.images, [sha256]: url } }));
      return url;
    } catch (error) {
      console.warn("session.image failed", errorText(error));
      return null;
    }
  }

  async loadProvider(refresh = false, provider?: string): Promise<ProviderStatus | null> {
    if (!this.client) return null;
    try {
      const status = readProviderStatus(
        await call(this.client, rpc.session.provider, { refresh, provider: provider || undefined }),
      );
      const id = status.provider ?? provider ?? "";
      this.store.getState().set((s) => {
        const isDefault = !provider || provider === s.settings?.default_provider;
        return {
          supported: true,
          providerStatus: { ...s.providerStatus, [id]: status },
          ...(isDefault ? { provider: status } : {}),
        };
      });
      return status;
    } catch (error) {
      if (isUnknownMethod(error)) this.unsupported();
      else console.warn("session.provider failed", errorText(error));
      return null;
    }
  }

  async loadSettings(): Promise<void> {
    if (!this.client) return;
    try {
      this.store
        .getState()
        .set({ settings: readSettings(await call(this.client, rpc.session.settings, {})) });
    } catch (error) {
      console.warn("session.settings failed", errorText(error));
    }
  }

  async configure(change: Record<string, unknown>): Promise<boolean> {
    if (!this.client) return false;
    try {
      this.store
        .getState()
        .set({ settings: readSettings(await call(this.client, rpc.session.configure, change)) });
    } catch (error) {
      this.toast("error", SESSION_TEXTS.settingsFailed(errorText(error)));
      return false;
    }
    await this.loadProvider(false);
    if ("local" in change) await this.loadProvider(true, "local");
    if ("claude_api" in change) await this.loadProvider(true, "claude-api");
    return true;
  }

  /**
   * Stores the API key (null removes it): in the OS keychain through the shell
   * when there is one, else in the backend's memory for this run. The key is
   * never written to a file, never logged and never kept in a store.
   */
  async setKey(key: string | null): Promise<boolean> {
    if (!this.client) return false;
    let shell: ShellKeyAnswer;
    if (isDesktop()) {
      try {
        shell = { ok: true, value: await storeAssistantKey(key) };
      } catch (error) {
        shell = { ok: false, error: errorText(error) };
      }
    } else shell = { ok: false, error: NO_SHELL_KEYCHAIN };
    const { params, info } = keyRequest(key, shell);
    if (info) this.toast("info", info);
    try {
      const answer = await call(this.client, rpc.session.set_key, params);
      this.store.getState().set((s) => {
        const settings = s.settings ?? {};
        return {
          settings: { ...settings, claude_api: { ...settings.claude_api, key: readKeyInfo(answer) } },
        };
      });
    } catch (error) {
      this.toast("error", SESSION_TEXTS.keyFailed(errorText(error)));
      return false;
    }
    await this.loadProvider(true, "claude-api");
    return true;
  }

  async listModels(provider: string): Promise<string[]> {
    if (!this.client) return [];
    try {
      const answer = await call(this.client, rpc.session.models, { provider });
      return asList(answer.models).map(String);
    } catch (error) {
      this.toast("error", SESSION_TEXTS.modelsFailed(errorText(error)));
      return [];
    }
  }

  async listAgents(): Promise<unknown[]> {
    if (!this.client) return [];
    try {
      return asList((await call(this.client, rpc.session.agents, {})).agents);
    } catch (error) {
      console.warn("session.agents failed", errorText(error));
      return [];
    }
  }

  // ---- the panel's views ------------------------------------------------------------------

  openBoard(): void {
    this.store.getState().set({ open: true, view: "board" });
  }

  openChat(id: string): void {
    this.store.getState().set({ open: true, view: "chat", activeId: id });
    const t = this.store.getState().transcripts[id];
    if (!t?.loaded && t?.fetching == null) void this.fetchTranscript(id);
  }

  async enableOsNotifications(on: boolean): Promise<void> {
    if (!on) {
      this.store.getState().set({ osNotify: false });
      return;
    }
    if (typeof Notification === "undefined") {
      this.toast("error", SESSION_TEXTS.notificationsUnavailable);
      return;
    }
    let permission = Notification.permission;
    if (permission === "default") permission = await Notification.requestPermission();
    const granted = permission === "granted";
    this.store.getState().set({ osNotify: granted });
    if (!granted) this.toast("info", SESSION_TEXTS.notificationsRefused);
  }

  // ---- anchors ----------------------------------------------------------------------------

  /** Viewport references of document anchors; a feature anchor stands for its non-sketch bodies. */
  anchorRefs(anchors: readonly unknown[]): PickRef[] {
    const main = mainState();
    const index = meshIndex(main.qovr);
    const out: PickRef[] = [];
    for (const raw of anchors) {
      const a = asRecord(raw);
      const kind = String(a.kind ?? "");
      const featureId = String(a.feature_id ?? "");
      if (kind === "feature") {
        for (const meta of index.meta.values())
          if (meta.feature_id === featureId && meta.kind !== "sketch")
            out.push({ bodyId: meta.id, kind: "body", name: meta.id });
        continue;
      }
      if (!["face", "edge", "vertex", "body", "sketch_entity", "sketch_region"].includes(kind)) continue;
      out.push(
        ...topologyCodec.toRefs({ feature_id: featureId, role: String(a.role ?? ""), kind } as never, index),
      );
    }
    return out;
  }

  // ---- the branch view (branchView.ts registers it) ----------------------------------------

  viewBranch(branch: string, options?: ViewOptions): boolean {
    return views?.viewBranch(branch, options) ?? false;
  }

  viewSessionBranch(session: SessionRecord, diff = false): Promise<boolean> {
    return views?.viewSessionBranch(session, diff) ?? Promise.resolve(false);
  }

  toggleBranchView(session: SessionRecord): void {
    views?.toggleBranchView(session);
  }

  closeBranchView(): void {
    views?.closeBranchView();
  }

  leaveBranchView(): string | null {
    return views?.leaveBranchView() ?? null;
  }

  highlightAnchors(anchors: readonly unknown[], style: "highlight" | "emphasis" | null): number {
    const refs = style ? this.anchorRefs(anchors) : [];
    registryState().setExtra(SESSIONS_LAYER, refs.length && style ? [{ refs, style }] : null);
    return refs.length;
  }
}

const IMAGE_TYPES = new Set(["image/png", "image/jpeg", "image/gif", "image/webp"]);

/** A data URL for an image the backend sent; only PNG, JPEG, GIF and WebP become one. */
export function imageDataUrl(mime: unknown, data: unknown): string | null {
  if (typeof mime !== "string" || typeof data !== "string") return null;
  const type = mime.toLowerCase();
  if (!IMAGE_TYPES.has(type) || !/^[A-Za-z0-9+/]*={0,2}$/.test(data)) return null;
  return "data:" + type + ";base64," + data;
}

/** The branch view's members, as the branch view registers them. */
export interface BranchViewMembers {
  viewBranch(branch: string, options?: ViewOptions): boolean;
  viewSessionBranch(session: SessionRecord, diff?: boolean): Promise<boolean>;
  toggleBranchView(session: SessionRecord): void;
  closeBranchView(): void;
  leaveBranchView(): string | null;
}

let followHook: ((sessionId: string) => void) | null = null;
let views: BranchViewMembers | null = null;

/** Follow mode and the branch view register what the sessions call of them. */
export function registerViewHooks(follow: (id: string) => void, members: BranchViewMembers | null): void {
  followHook = follow;
  views = members;
}

export const sessions = new Sessions();
