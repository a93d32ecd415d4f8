// An exploded view being built: its steps, the explode slider, the poses the
// backend gives for the steps that move something (shown as the placement
// preview, their trails drawn in the viewport) and the auto explode.
import { rpc } from "../backend";
import type { LiveState } from "./liveRequest";
import { errorText } from "../base/errors";
import type { Mat4 } from "./matrix";
import {
  explodedViewFrom,
  explodedViewRecord,
  freshExplodedView,
  freshStep,
  posedView,
  stepFrom,
  type ExplodedViewDraft,
  type ExplodeStep,
} from "./motionRecords";
import type { Trail } from "./panelStore";
import { ask, matricesOf, RecordPanelModel, type PanelDeps } from "./recordPanel";

export const EXPLODE_DELAY_MS = 60;

export interface ExplodeAnswer {
  matrices: Record<string, Mat4>;
  trails: { occurrence: string; points: [number, number, number][] }[];
}

export interface ExplodeExtra {
  /** The step shown, by index. */
  step: number;
  /** The explode slider, 0 to 1. */
  t: number;
}

function readExplodeAnswer(answer: unknown): ExplodeAnswer {
  const a = (typeof answer === "object" && answer !== null ? answer : {}) as Record<string, unknown>;
  const trails = (Array.isArray(a.trails) ? a.trails : []).flatMap((t) => {
    const r = (t ?? {}) as { occurrence?: unknown; points?: unknown };
    const points = (Array.isArray(r.points) ? r.points : []).filter(
      (p): p is [number, number, number] =>
        Array.isArray(p) && p.length === 3 && p.every((n) => typeof n === "number" && Number.isFinite(n)),
    );
    return points.length > 1 ? [{ occurrence: String(r.occurrence ?? ""), points }] : [];
  });
  return { matrices: matricesOf(a.matrices), trails };
}

export class ExplodeModel extends RecordPanelModel<ExplodedViewDraft, ExplodeAnswer, ExplodeExtra> {
  constructor(
    deps: PanelDeps,
    private readonly setTrails: (trails: Trail[]) => void,
  ) {
    super(
      deps,
      {
        list: "exploded_views",
        prefix: "exploded_view",
        field: "view",
        idField: "view_id",
        fresh: freshExplodedView,
        from: explodedViewFrom,
        record: explodedViewRecord,
      },
      EXPLODE_DELAY_MS,
      { step: 0, t: 1 },
    );
  }

  /** Poses only for the steps that move components. */
  protected request(draft: ExplodedViewDraft) {
    const view = posedView(draft);
    if (view.steps.length === 0) return null;
    const t = this.state().t;
    return async () => readExplodeAnswer(await ask(this.deps, rpc.exploded_view.poses, { view, t }));
  }

  protected published(live: LiveState<ExplodeAnswer>): void {
    if (live.error !== null && live.result === null) return;
    const result = live.result;
    this.deps.showMatrices(result ? result.matrices : null);
    this.setTrails(result && this.state().draft.trails ? result.trails.map((t) => t.points) : []);
  }

  choose(id: string | null): void {
    this.set({ step: 0 });
    super.choose(id);
  }

  setT(t: number): void {
    this.set({ t: Math.min(1, Math.max(0, t)) });
    this.refresh();
  }

  showTrails(on: boolean): void {
    this.change({ trails: on });
    const result = this.state().live.result;
    this.setTrails(on && result ? result.trails.map((t) => t.points) : []);
  }

  addStep(): void {
    const steps = [...this.state().draft.steps, freshStep()];
    this.set({ step: steps.length - 1 });
    this.change({ steps });
  }

  changeStep(index: number, update: Partial<ExplodeStep>): void {
    const steps = this.state().draft.steps.map((s, i) => (i === index ? { ...s, ...update } : s));
    this.change({ steps });
  }

  removeStep(index: number): void {
    const steps = this.state().draft.steps.filter((_, i) => i !== index);
    this.set({ step: Math.max(0, Math.min(this.state().step, steps.length - 1)) });
    this.change({ steps });
  }

  /** "Auto explode": the backend's radial steps replace the steps. */
  async autoExplode(): Promise<void> {
    try {
      const answer = await ask(this.deps, rpc.exploded_view.auto, {});
      const steps = (Array.isArray(answer.steps) ? answer.steps : []).map(stepFrom);
      this.set({ step: 0 });
      this.change({ steps });
    } catch (error) {
      this.deps.toast("error", "Auto explode: " + errorText(error));
    }
  }

  stop(): void {
    super.stop();
    this.setTrails([]);
  }
}
