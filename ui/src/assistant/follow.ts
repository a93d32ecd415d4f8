// Follow mode: the viewport mirrors an assistant session live. Changes of
// the session's branch become steps (a sketch entered read-only, its items
// revealed one by one, a workspace switched) that a pump shows one at a time,
// paced to about three seconds a queue. A press elsewhere pauses it; stopping
// or pausing gives the user the view they had back.

import { errorText } from "../base/errors";
import { asList, asRecord, isRecord } from "../base/json";
import { featureName, type Document } from "../schema";
import { assistantState } from "./assistantStore";
import { branchViewer, linkFollow, setFollowStarter } from "./branchView";
import {
  FOLLOW_TIMING,
  MODEL_WORKSPACES,
  opTarget,
  pausesFollow,
  planAll,
  sketchItems,
  stepDelay,
  stepsFromOps,
  VIEW_TEXTS,
  type PendingOp,
  type Step,
  type Zone,
} from "./followRules";
import { followable, type SessionRecord } from "./sessionRules";
import { addSyncHooks, sessions } from "./sessions";

export const FOLLOW_LAYER = "follow";

/** The user's view when following began. */
export interface UserView {
  workspace: string;
  sketchId: string | null;
  formFeature: string | null;
  camera: unknown;
}

/** What follow mode does to the page; the page's own binding is in followHost.ts, tests give their own. */
export interface FollowHost {
  noteView(): UserView;
  /** Leaves a sketch being edited without committing, cancels a plane pick, closes any dialog. */
  clearUserWork(): void;
  /** Back to the noted workspace, form feature and sketch (when it still exists), else the camera. */
  restoreView(view: UserView): void;
  workspace(): string;
  setWorkspace(workspace: string): void;
  /** The sketch shown read-only, or null. */
  readOnlySketch(): string | null;
  enterReadOnlySketch(sketchId: string, doc: Document, branch: string): void;
  setReadOnlyDoc(doc: Document): void;
  leaveReadOnlySketch(): void;
  recentreSketch(sketchId: string): void;
  setFormFocus(featureId: string | null): void;
  emphasise(featureIds: readonly string[]): void;
  fitWhenMeshes(revision: number, then: () => void): void;
  viewIso(): void;
  getDoc(branch: string): Promise<Document>;
  capable(): boolean;
  now(): number;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
}

const TURN_END = new Set(["review", "sleeping", "needs_you"]);

/** One following of one session. */
export class FollowRun {
  returnTo: UserView;
  doc: Document | null = null;
  ops: PendingOp[] = [];
  planned = new Map<string, Set<string>>();
  queue: Step[] = [];
  timer: unknown = null;
  fetching = false;
  refetch = false;
  at: Step | null = null;
  queuedWs: string;
  queuedAt: Step | null = null;
  focus: string[] = [];
  form: string | null = null;
  modelWs: string;
  turnEnded = false;
  lastStepAt = 0;
  refitAt: unknown = null;
  stopped = false;

  constructor(
    readonly host: FollowHost,
    readonly sessionId: string,
    readonly branch: string,
  ) {
    this.returnTo = host.noteView();
    const start = this.returnTo.workspace;
    this.modelWs = (MODEL_WORKSPACES as readonly string[]).includes(start) ? start : "Solid";
    this.queuedWs = start;
  }

  private get state() {
    return assistantState().follow;
  }

  private get paused(): boolean {
    return this.state?.paused ?? true;
  }

  private setActivity(activity: string | null): void {
    const f = this.state;
    if (f && f.sessionId === this.sessionId) assistantState().set({ follow: { ...f, activity } });
  }

  /** A change on the followed branch. */
  noteChange(params: unknown): void {
    const n = asRecord(params);
    if (typeof n.revision !== "number") return;
    this.ops.push({
      name: String(n.op_name ?? ""),
      affected: asList(n.affected_feature_ids).map(String),
      revision: n.revision,
    });
    void this.fetch();
  }

  async fetch(): Promise<void> {
    if (this.stopped) return;
    if (this.fetching) {
      this.refetch = true;
      return;
    }
    this.fetching = true;
    try {
      do {
        this.refetch = false;
        try {
          this.applyDoc(await this.host.getDoc(this.branch));
        } catch (error) {
          if (this.doc && !this.stopped) sessions.toast("error", VIEW_TEXTS.followFailed(errorText(error)));
        }
      } while (this.refetch && !this.stopped);
    } finally {
      this.fetching = false;
    }
    this.pump();
  }

  applyDoc(doc: Document): void {
    if (this.stopped) return;
    if (this.doc && (this.doc.revision ?? -1) > (doc.revision ?? -1)) return;
    const first = this.doc === null;
    this.doc = doc;
    branchViewer.holdDoc(doc);
    const revision = doc.revision ?? -1;
    const taken = this.ops.filter((o) => o.revision <= revision);
    this.ops = this.ops.filter((o) => o.revision > revision);
    if (first) planAll(doc, this.planned);
    for (let i = taken.length - 1; i >= 0; i--) {
      const target = opTarget(taken[i], doc, this.queuedWs);
      if (target && "workspace" in target) {
        this.focus = [...taken[i].affected];
        break;
      }
    }
    if (this.paused) {
      const { steps } = stepsFromOps(taken, doc, this.planned, this.queuedWs);
      if (steps.length) this.at = steps[steps.length - 1];
      return;
    }
    const { steps, inEffect } = stepsFromOps(taken, doc, this.planned, this.queuedWs);
    this.queuedWs = inEffect;
    if (steps.length) this.queuedAt = steps[steps.length - 1];
    if ((MODEL_WORKSPACES as readonly string[]).includes(inEffect)) this.modelWs = inEffect;
    this.queue.push(...steps);
    if (this.host.readOnlySketch()) this.host.setReadOnlyDoc(this.visibleDoc());
    this.host.emphasise(this.focus);
    this.pump();
  }

  /** The branch document minus the items whose reveal steps are still queued. */
  private visibleDoc(): Document {
    const doc = this.doc!;
    const hidden = new Set(
      this.queue.filter((s) => s.kind === "reveal").map((s) => (s as { id: string }).id),
    );
    if (hidden.size === 0) return doc;
    const drop = (list: unknown) => asList(list).filter((i) => !(isRecord(i) && hidden.has(String(i.id))));
    return {
      ...doc,
      sketches: (doc.sketches ?? []).map((s) => ({
        ...s,
        entities: drop(s.entities) as never,
        constraints: drop(s.constraints) as never,
        dimensions: drop(s.dimensions) as never,
      })),
    };
  }

  pump(): void {
    if (this.stopped || this.timer !== null || this.paused || this.state?.sessionId !== this.sessionId)
      return;
    let step = this.queue.shift();
    if (!step) {
      if (this.turnEnded && !this.fetching && this.ops.length === 0 && this.host.readOnlySketch()) {
        const wait = this.lastStepAt + FOLLOW_TIMING.returnAfter - this.host.now();
        if (wait > 0) {
          this.timer = this.host.setTimer(() => {
            this.timer = null;
            this.pump();
          }, wait);
          return;
        }
        step = { kind: "workspace", workspace: this.modelWs };
      } else return;
    }
    this.lastStepAt = this.host.now();
    const changed = this.show(step);
    const ms = stepDelay(step, this.queue.length, changed);
    this.timer = this.host.setTimer(() => {
      this.timer = null;
      this.pump();
    }, ms);
  }

  /** Shows a step; whether the view changed. */
  show(step: Step): boolean {
    const doc = this.doc;
    if (!doc) return false;
    const host = this.host;
    switch (step.kind) {
      case "sketch": {
        this.at = step;
        this.cancelRefit();
        this.setForm(null);
        if (host.readOnlySketch() !== step.sketchId)
          host.enterReadOnlySketch(step.sketchId, this.visibleDoc(), this.branch);
        this.setActivity("Sketching " + featureName(doc, step.sketchId));
        return true;
      }
      case "reveal": {
        if (host.readOnlySketch() === step.sketchId) {
          host.setReadOnlyDoc(this.visibleDoc());
          host.recentreSketch(step.sketchId);
        }
        const item = sketchItems(doc, step.sketchId).find((i) => i.id === step.id);
        this.setActivity("Sketching " + featureName(doc, step.sketchId) + ": " + (item?.text ?? "item"));
        return true;
      }
      case "workspace": {
        this.setForm(step.workspace === "Form" ? (this.focusedForm() ?? this.form) : null);
        const sketch = host.readOnlySketch();
        if (!sketch && host.workspace() === step.workspace) {
          this.at = step;
          return false;
        }
        if (sketch) host.leaveReadOnlySketch();
        host.setWorkspace(step.workspace);
        if (sketch) this.refit();
        this.at = step;
        this.setActivity(step.workspace);
        return true;
      }
    }
  }

  private focusedForm(): string | null {
    const doc = this.doc;
    const id = this.focus.find((f) => doc?.features?.find((x) => x.id === f)?.inputs?.type === "form");
    return id ?? null;
  }

  /** Leaves the form feature follow mode entered, if any; the user's own form editing stays. */
  clearForm(): void {
    this.setForm(null);
  }

  private setForm(id: string | null): void {
    if (id === this.form) return;
    this.form = id;
    this.host.setFormFocus(id);
  }

  private refit(): void {
    this.cancelRefit();
    this.host.fitWhenMeshes(this.doc?.revision ?? -1, () => {
      this.refitAt = this.host.setTimer(() => {
        this.refitAt = null;
        this.host.viewIso();
      }, FOLLOW_TIMING.refit);
    });
  }

  private cancelRefit(): void {
    if (this.refitAt !== null) this.host.clearTimer(this.refitAt);
    this.refitAt = null;
  }

  private clearTimers(): void {
    if (this.timer !== null) this.host.clearTimer(this.timer);
    this.timer = null;
    this.cancelRefit();
  }

  /** Gives the user their view back. */
  restore(): void {
    this.clearTimers();
    this.queue = [];
    this.host.emphasise([]);
    this.host.leaveReadOnlySketch();
    this.setForm(null);
    if (assistantState().branchView?.branch === this.branch) branchViewer.closeBranchView();
    this.host.restoreView(this.returnTo);
  }

  statusChanged(before: SessionRecord | undefined, after: SessionRecord): void {
    const was = before?.status ?? "";
    const now = after.status ?? "";
    if (now === "running" || now === "starting") {
      this.turnEnded = false;
      return;
    }
    const permission = now === "needs_you" && after.attention?.reason === "permission";
    if (TURN_END.has(now) && !TURN_END.has(was) && !permission) {
      this.turnEnded = true;
      if (this.paused) {
        if (this.at?.kind === "sketch" || this.at?.kind === "reveal")
          this.at = { kind: "workspace", workspace: this.modelWs };
      } else this.pump();
    }
  }
}

/** Follow mode's commands and its listeners, over a host. */
export class Follow {
  run: FollowRun | null = null;

  constructor(private readonly host: () => FollowHost) {}

  toggle(session: SessionRecord): void {
    if (assistantState().follow?.sessionId === session.id) this.stop();
    else this.start(session);
  }

  start(session: SessionRecord): boolean {
    this.stop();
    const host = this.host();
    if (!session.branch) return false;
    if (!host.capable()) {
      sessions.toast("error", VIEW_TEXTS.followNeedsRecompute);
      return false;
    }
    const run = new FollowRun(host, session.id, session.branch);
    host.clearUserWork();
    this.run = run;
    if (!branchViewer.viewBranch(session.branch, { sessionId: session.id })) {
      this.run = null;
      return false;
    }
    assistantState().set({
      follow: { sessionId: session.id, branch: session.branch, paused: false, activity: null },
    });
    void run.fetch();
    return true;
  }

  /** Stops following; unless paused, gives the view back (or only leaves a read-only sketch when the view stays). */
  stop(keepView = false): void {
    const run = this.run;
    const state = assistantState().follow;
    this.run = null;
    if (!run) {
      if (state) assistantState().set({ follow: null });
      return;
    }
    run.stopped = true;
    const paused = state?.paused ?? false;
    assistantState().set({ follow: null });
    if (!paused) {
      if (keepView) {
        run.host.leaveReadOnlySketch();
        run.host.emphasise([]);
      } else run.restore();
    }
    run.clearForm();
    run.host.emphasise([]);
  }

  pause(): void {
    const run = this.run;
    const state = assistantState().follow;
    if (!run || !state || state.paused) return;
    assistantState().set({ follow: { ...state, paused: true, activity: null } });
    run.restore();
  }

  resume(): void {
    const run = this.run;
    const state = assistantState().follow;
    if (!run || !state || !state.paused) return;
    run.returnTo = run.host.noteView();
    run.host.clearUserWork();
    branchViewer.viewBranch(run.branch, { sessionId: run.sessionId });
    assistantState().set({ follow: { ...state, paused: false } });
    if (run.doc) {
      run.planned = planAll(run.doc);
      branchViewer.holdDoc(run.doc);
      if (run.at) run.show(run.at);
    }
    void run.fetch();
  }

  /** A press anywhere on the page; pauses while following unpaused. */
  press(kind: "pointer" | "key", zone: Zone, key?: string): void {
    const state = assistantState().follow;
    if (!state || state.paused) return;
    if (pausesFollow({ kind, zone, key })) this.pause();
  }
}

/** Joins follow mode to the sync, the branch view and the sessions. */
export function installFollow(follow: Follow): () => void {
  linkFollow({
    followsLive: (branch) => {
      const f = assistantState().follow;
      return f !== null && !f.paused && f.branch === branch;
    },
    running: () => {
      const f = assistantState().follow;
      return f !== null && !f.paused;
    },
    pause: () => follow.pause(),
  });
  setFollowStarter((id) => {
    const session = assistantState().sessions[id];
    if (session && followable(session)) follow.start(session);
  });
  const stop = addSyncHooks({
    start: (client) => {
      const offChange = client.on("doc.changed", (params) => {
        const run = follow.run;
        const n = asRecord(params);
        if (run && n.branch === run.branch && n.doc_id === mainDocId()) run.noteChange(params);
      });
      const offReconnect = client.onReconnect(() => void follow.run?.fetch());
      return () => {
        offChange();
        offReconnect();
        follow.stop();
      };
    },
    onStatus: (before, after) => {
      const run = follow.run;
      if (!run || run.sessionId !== after.id) return;
      if (after.archived || after.status === "done" || after.status === "failed") {
        follow.stop();
        return;
      }
      run.statusChanged(before, after);
    },
    onDocumentChanged: () => follow.stop(),
  });
  // The session going, the view showing another branch, or closing while following unpaused, ends following.
  const unwatch = watchView(follow);
  return () => {
    stop();
    unwatch();
    linkFollow(null);
    setFollowStarter(null);
  };
}

let mainDocId: () => string | null = () => null;

/** The active document, as follow mode reads it; set by the page's binding. */
export function setActiveDocReader(read: () => string | null): void {
  mainDocId = read;
}

function watchView(follow: Follow): () => void {
  let before = assistantState().branchView;
  return sessions.store.subscribe((state) => {
    const view = state.branchView;
    const gone = state.follow !== null && !state.sessions[state.follow.sessionId];
    if (view === before && !gone) return;
    before = view;
    const f = state.follow;
    const run = follow.run;
    if (!f || !run) return;
    if (!state.sessions[f.sessionId]) follow.stop();
    else if (view && view.branch !== f.branch) follow.stop(true);
    else if (!view && !f.paused) follow.stop();
  });
}
