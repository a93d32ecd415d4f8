// The branch view: a branch, a version or a diff shown read-only in the
// viewport in place of main. It asks for the branch's meshes (they come as
// mesh frames naming the branch), its document and, when wanted, the visual
// diff; newer requests make older answers be ignored.

import { call, rpc, type RpcClient } from "../backend";
import { errorText } from "../base/errors";
import { asRecord } from "../base/json";
import { fromBase64 } from "../files/bytes";
import { decodeQovr, type FrameHeader, type QovrMesh } from "../mesh/qovr";
import type { Document } from "../schema";
import { registryState, selectionState } from "../selection";
import { setBranchView } from "../session";
import { useFrameStore, mainState, useMainStore } from "../store";
import { useSceneLayerStore } from "../viewport";
import { assistantState, useAssistantStore, type BranchViewState, type DiffState } from "./assistantStore";
import { acceptsFrame, FOLLOW_TIMING, sameView, VIEW_TEXTS, type ViewOptions } from "./followRules";
import type { SessionRecord } from "./sessionRules";
import { addSyncHooks, registerViewHooks, sessions } from "./sessions";
import { watchFields } from "../base/watchFields";

export const DIFF_LAYER = "review:diff";

export type { ViewOptions };

const emptyDiff = (): DiffState => ({ mesh: null, result: null, revision: -1, loading: true, error: null });

/** What follow mode tells the view: whether it loads the branch document itself, and how to pause. */
export interface FollowLink {
  /** Follow mode follows this live branch unpaused. */
  followsLive(branch: string): boolean;
  /** Follow runs unpaused: a dialog opening pauses it instead of closing the view. */
  running(): boolean;
  pause(): void;
}

let follow: FollowLink | null = null;

export function linkFollow(link: FollowLink | null): void {
  follow = link;
}

class BranchViewer {
  private client: RpcClient | null = null;
  private docSeq = 0;
  private meshSeq = 0;
  private diffRunning = false;
  private diffAgain = false;
  private refreshTimer: ReturnType<typeof setTimeout> | null = null;

  private get view(): BranchViewState | null {
    return assistantState().branchView;
  }

  private setView(update: Partial<BranchViewState> | null): void {
    const current = this.view;
    const next = update === null || !current ? null : { ...current, ...update };
    assistantState().set({ branchView: next });
  }

  attach(client: RpcClient | null): void {
    this.client = client;
  }

  viewBranch(branch: string, options: ViewOptions = {}): boolean {
    if (mainState().capabilities?.recompute !== true) {
      mainState().toast("error", VIEW_TEXTS.needsRecompute);
      return false;
    }
    const key = { branch, at: options.at ?? null, base: options.base ?? null };
    const wantDiff = options.diff === true;
    const current = this.view;
    if (current && sameView(current, key)) {
      const diff = wantDiff ? (current.diff ?? emptyDiff()) : null;
      this.setView({ sessionId: options.sessionId ?? current.sessionId, diff });
      if (wantDiff && !current.diff) void this.loadDiff();
      if (!wantDiff) this.showDiff(null, null);
      return true;
    }
    selectionState().clear();
    this.cancel();
    assistantState().set({
      branchView: {
        sessionId: options.sessionId ?? null,
        branch,
        qovr: null,
        revision: -1,
        error: null,
        diff: wantDiff ? emptyDiff() : null,
        at: key.at,
        base: key.base,
        label: options.label ?? null,
        doc: null,
      },
    });
    useSceneLayerStore.getState().setBranch({ mesh: null, revision: -1 });
    this.showDiff(null, null);
    void this.requestMeshes();
    void this.loadDoc();
    if (wantDiff) void this.loadDiff();
    return true;
  }

  private cancel(): void {
    if (this.refreshTimer !== null) clearTimeout(this.refreshTimer);
    this.refreshTimer = null;
    this.docSeq++;
    this.meshSeq++;
    this.diffAgain = false;
  }

  closeBranchView(): void {
    this.cancel();
    if (!this.view) return;
    assistantState().set({ branchView: null });
    useSceneLayerStore.getState().setBranch(null);
    this.showDiff(null, null);
  }

  /** Pauses follow mode, closes the view; the branch when the view held its document, else null. */
  leaveBranchView(): string | null {
    const view = this.view;
    if (follow?.running()) follow.pause();
    const shown = view?.doc ? view.branch : null;
    this.closeBranchView();
    return shown;
  }

  toggleBranchView(session: SessionRecord): void {
    if (this.view?.sessionId === session.id) this.closeBranchView();
    else void this.viewSessionBranch(session);
  }

  async viewSessionBranch(session: SessionRecord, diff = false): Promise<boolean> {
    const docId = session.summary?.doc_id || session.attention?.doc_id;
    if (docId && !(await sessions.bringForward(docId, session.summary?.doc_name))) return false;
    const branch = session.summary?.branch || session.branch;
    if (!branch) return false;
    return this.viewBranch(branch, { sessionId: session.id, diff });
  }

  // ---- meshes -----------------------------------------------------------------------------

  private async requestMeshes(): Promise<void> {
    const view = this.view;
    const docId = mainState().docId;
    if (!view || !docId || !this.client) return;
    const seq = ++this.meshSeq;
    try {
      const answer = view.at
        ? await call(this.client, rpc.version.mesh, {
            doc_id: docId,
            branch: view.branch,
            revision: view.at.revision,
          })
        : await call(this.client, rpc.mesh.get, { doc_id: docId, branch: view.branch }, 120_000);
      if (seq === this.meshSeq && answer.sent === false && !this.view?.qovr)
        this.setView({ error: VIEW_TEXTS.noGeometry });
    } catch (error) {
      if (seq === this.meshSeq) this.setView({ error: errorText(error) });
    }
  }

  takesFrame(header: FrameHeader): boolean {
    const view = this.view;
    return view !== null && acceptsFrame(view, header, mainState().docId);
  }

  frame(header: FrameHeader, mesh: QovrMesh): void {
    if (!this.takesFrame(header)) return;
    this.setView({ qovr: mesh, revision: header.revision, error: null });
    useSceneLayerStore.getState().setBranch({ mesh, revision: header.revision });
    const diff = this.view?.diff;
    if (diff && diff.revision !== header.revision) void this.loadDiff();
  }

  // ---- the document -----------------------------------------------------------------------

  async loadDoc(): Promise<void> {
    const view = this.view;
    const docId = mainState().docId;
    if (!view || !docId || !this.client) return;
    if (!view.at && follow?.followsLive(view.branch)) return;
    const seq = ++this.docSeq;
    try {
      const answer = await call(this.client, rpc.doc.get, {
        doc_id: docId,
        branch: view.branch,
        revision: view.at?.revision,
      });
      const now = this.view;
      if (seq !== this.docSeq || !now || now.branch !== view.branch || now.at?.revision !== view.at?.revision)
        return;
      if (Object.keys(answer.document).length > 0) this.holdDoc(answer.document as unknown as Document);
    } catch (error) {
      console.warn("branch doc.get failed", errorText(error));
    }
  }

  /** Keeps a branch document unless an older one than held. */
  holdDoc(doc: Document): void {
    const held = this.view?.doc;
    if (!this.view || (held && (held.revision ?? -1) > (doc.revision ?? -1))) return;
    this.setView({ doc });
  }

  // ---- the diff ---------------------------------------------------------------------------

  private async loadDiff(): Promise<void> {
    if (this.diffRunning) {
      this.diffAgain = true;
      return;
    }
    const view = this.view;
    const docId = mainState().docId;
    if (!view?.diff || !docId || !this.client) return;
    this.diffRunning = true;
    this.diffAgain = false;
    const revision = view.revision;
    const b: Record<string, unknown> = { branch: view.branch };
    if (view.at) b.revision = view.at.revision;
    this.setView({ diff: { ...view.diff, loading: true } });
    try {
      const result = await call(this.client, rpc.diff.geometry, {
        doc_id: docId,
        b,
        a: view.base || undefined,
      });
      const mesh =
        typeof result.mesh === "string" && result.mesh ? decodeQovr(fromBase64(result.mesh)) : null;
      const now = this.view;
      if (now?.diff && sameView(now, view)) {
        this.setView({ diff: { mesh, result, revision, loading: false, error: null } });
        this.showDiff(mesh, result);
      }
    } catch (error) {
      const now = this.view;
      if (now?.diff) this.setView({ diff: { ...now.diff, loading: false, error: errorText(error) } });
    } finally {
      this.diffRunning = false;
    }
    const now = this.view;
    if (now?.diff && (this.diffAgain || now.revision !== revision)) void this.loadDiff();
  }

  /** The diff's bodies drawn in the viewport; its changed bodies highlighted and added ones in the tool colour. */
  private showDiff(mesh: QovrMesh | null, result: unknown): void {
    useSceneLayerStore.getState().setDiff(mesh);
    const r = asRecord(result);
    const list = (v: unknown) => (Array.isArray(v) ? v.map(String) : []);
    const refs = (ids: string[]) => ids.map((id) => ({ bodyId: id, kind: "body" as const, name: id }));
    const changed = refs(list(r.changed_bodies));
    const added = refs(list(r.added_bodies));
    const layers = [
      ...(changed.length ? [{ refs: changed, style: "highlight" as const }] : []),
      ...(added.length ? [{ refs: added, style: "tool" as const }] : []),
    ];
    registryState().setExtra(DIFF_LAYER, layers.length ? layers : null);
  }

  // ---- live refresh -----------------------------------------------------------------------

  /** A change on the viewed live branch: meshes and document again, 250 ms after the last one. */
  docChanged(params: unknown): void {
    const n = asRecord(params);
    const view = this.view;
    if (!view || view.at || n.doc_id !== mainState().docId || n.branch !== view.branch) return;
    if (this.refreshTimer !== null) clearTimeout(this.refreshTimer);
    this.refreshTimer = setTimeout(() => {
      this.refreshTimer = null;
      void this.requestMeshes();
      void this.loadDoc();
    }, FOLLOW_TIMING.refresh);
  }

  reload(): void {
    if (!this.view) return;
    void this.requestMeshes();
    void this.loadDoc();
  }
}

export const branchViewer = new BranchViewer();

/**
 * Joins the branch view to the page: the session's frames and edits, the sync's
 * start, status changes and document switches, and the page's own reasons to close it.
 */
export function installBranchView(): () => void {
  setBranchView({
    leave: () => branchViewer.leaveBranchView(),
    takesFrame: (header) => branchViewer.takesFrame(header),
    frame: (header, mesh) => branchViewer.frame(header, mesh),
  });
  registerViewHooks((id) => followSession?.(id), {
    viewBranch: (branch, options) => branchViewer.viewBranch(branch, options),
    viewSessionBranch: (session, diff) => branchViewer.viewSessionBranch(session, diff),
    toggleBranchView: (session) => branchViewer.toggleBranchView(session),
    closeBranchView: () => branchViewer.closeBranchView(),
    leaveBranchView: () => branchViewer.leaveBranchView(),
  });
  const stops = [
    addSyncHooks({
      start: (client) => {
        branchViewer.attach(client);
        const off = client.on("doc.changed", (p) => branchViewer.docChanged(p));
        return () => {
          off();
          branchViewer.attach(null);
        };
      },
      onStatus: (_before, after) => {
        if (after.status === "done" && assistantState().branchView?.sessionId === after.id)
          branchViewer.closeBranchView();
      },
      onDocumentChanged: () => branchViewer.closeBranchView(),
      onReconnect: () => branchViewer.reload(),
    }),
    // Dialogs (other than the parameters dialog), workspace switches, sketch editing and plane picks close the view.
    watchFields(useMainStore, ["dialog", "workspace"], (state, before) => {
      if (!assistantState().branchView) return;
      const dialog =
        state.dialog !== before.dialog && state.dialog !== null && state.dialog.kind !== "params";
      const workspace = state.workspace !== before.workspace;
      if (!dialog && !workspace) return;
      if (follow?.running()) {
        if (dialog) follow.pause();
        return;
      }
      branchViewer.closeBranchView();
    }),
    // The panels show the viewed branch's document while the view holds one.
    useAssistantStore.subscribe((state) => {
      const doc = state.branchView?.doc ?? null;
      mainState().viewBranchDocument(doc);
    }),
    watchFields(useFrameStore, ["sketchEditing", "planePicking"], (state, before) => {
      if (!assistantState().branchView || follow?.running()) return;
      if ((state.sketchEditing && !before.sketchEditing) || (state.planePicking && !before.planePicking))
        branchViewer.closeBranchView();
    }),
  ];
  return () => {
    setBranchView(null);
    registerViewHooks(() => {}, null);
    for (const stop of stops) stop();
  };
}

let followSession: ((id: string) => void) | null = null;

/** Follow mode registers how a new session is followed. */
export function setFollowStarter(start: ((id: string) => void) | null): void {
  followSession = start;
}

export const viewBranch = (branch: string, options?: ViewOptions) => branchViewer.viewBranch(branch, options);
export const closeBranchView = () => branchViewer.closeBranchView();
export const leaveBranchView = () => branchViewer.leaveBranchView();
export const toggleBranchView = (session: SessionRecord) => branchViewer.toggleBranchView(session);
export const viewSessionBranch = (session: SessionRecord, diff?: boolean) =>
  branchViewer.viewSessionBranch(session, diff);
