// Patterns and mirrors of components: the operation built from the panel's
// fields, previewed live as preview bodies, and run on OK.
import { rpc } from "../backend";
import { create } from "zustand";
import { errorText } from "../base/errors";
import { idleLive, LiveRequest, type LiveState } from "./liveRequest";
import type { Mat4 } from "./matrix";
import {
  freshMirror,
  freshPattern,
  mirrorOp,
  patternOp,
  type MirrorDraft,
  type PatternDraft,
} from "./motionRecords";
import type { PreviewInstance } from "./placement";
import { ask, type PanelDeps } from "./recordPanel";

export const PATTERN_DELAY_MS = 120;

export type PatternKind = "pattern" | "mirror";

export interface PatternState {
  kind: PatternKind;
  pattern: PatternDraft;
  mirror: MirrorDraft;
  live: LiveState<PreviewInstance[]>;
  saving: boolean;
}

function readInstances(answer: unknown): PreviewInstance[] {
  const list = (answer as { instances?: unknown } | null)?.instances;
  return (Array.isArray(list) ? list : []).flatMap((entry) => {
    const r = (entry ?? {}) as Record<string, unknown>;
    const m = r.matrix;
    const ok =
      Array.isArray(m) && m.length === 16 && m.every((n) => typeof n === "number" && Number.isFinite(n));
    return ok && typeof r.source === "string"
      ? [
          {
            path: typeof r.path === "string" ? r.path : String(r.source),
            source: r.source,
            matrix: m as Mat4,
          },
        ]
      : [];
  });
}

export class PatternModel {
  readonly use = create<PatternState>()(() => ({
    kind: "pattern",
    pattern: freshPattern(),
    mirror: freshMirror(),
    live: idleLive<PreviewInstance[]>(),
    saving: false,
  }));
  readonly live: LiveRequest<PreviewInstance[]>;

  constructor(
    private readonly deps: PanelDeps,
    /** Shows the instances as preview bodies; null takes them away. */
    private readonly showBodies: (instances: PreviewInstance[] | null) => void,
  ) {
    this.live = new LiveRequest<PreviewInstance[]>(PATTERN_DELAY_MS, (live) => {
      this.use.setState({ live });
      if (live.result) showBodies(live.result);
      else if (live.error === null) showBodies(null);
    });
  }

  state(): PatternState {
    return this.use.getState();
  }

  start(kind: PatternKind): void {
    this.live.clear();
    this.use.setState({ kind, pattern: freshPattern(), mirror: freshMirror(), saving: false });
  }

  changePattern(update: Partial<PatternDraft>): void {
    this.use.setState({ pattern: { ...this.state().pattern, ...update } });
    this.refresh();
  }

  changeMirror(update: Partial<MirrorDraft>): void {
    this.use.setState({ mirror: { ...this.state().mirror, ...update } });
    this.refresh();
  }

  private picked(): string[] {
    const s = this.state();
    return s.kind === "pattern" ? s.pattern.occurrences : s.mirror.occurrences;
  }

  op(): Record<string, unknown> {
    const s = this.state();
    return s.kind === "pattern" ? patternOp(s.pattern) : mirrorOp(s.mirror);
  }

  refresh(): void {
    if (this.picked().length === 0) {
      this.live.clear();
      return;
    }
    const op = this.op();
    this.live.schedule(async () =>
      readInstances(await ask(this.deps, rpc.assembly.placement_preview, { op })),
    );
  }

  /** OK needs components and a preview that did not fail. */
  canCommit(): boolean {
    const s = this.state();
    return !s.saving && this.picked().length > 0 && s.live.error === null;
  }

  async commit(): Promise<boolean> {
    const host = this.deps.host();
    if (!host || !this.canCommit()) return false;
    this.use.setState({ saving: true });
    try {
      return await host.run(this.op() as { op: string });
    } catch (error) {
      this.deps.toast("error", errorText(error));
      return false;
    } finally {
      this.use.setState({ saving: false });
    }
  }

  stop(): void {
    this.live.clear();
    this.showBodies(null);
  }
}
