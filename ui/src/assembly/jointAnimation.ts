// Animating a joint: 25 drag-solver steps from its minimum to its maximum (a
// missing limit is taken on either side of its value), each shown and held
// 16 ms; Stop ends it before or after any step.

import { call, rpc } from "../backend";
import { errorText } from "../base/errors";
import { mainState } from "../store";
import type { AssemblyHost } from "./assemblyHost";
import { assemblyState } from "./assemblyStore";
import { COMPONENT_TEXTS } from "./componentOps";
import { animationRange, animationValues } from "./jointTexts";
import { readDragAnswer } from "./placement";
import type { PreviewDisplay } from "./previewDisplay";

export const ANIMATION_FRAME_MS = 16;

export interface AnimationDeps {
  host: () => AssemblyHost | null;
  display: PreviewDisplay;
  refreshStatus(): Promise<void>;
  wait(ms: number): Promise<void>;
}

export class JointAnimation {
  private stopped = false;

  constructor(private readonly deps: AnimationDeps) {}

  stop(): void {
    this.stopped = true;
  }

  /** Sweeps the joint; answers the values the solver answered. */
  async run(jointId: string): Promise<number[]> {
    const host = this.deps.host();
    const docId = mainState().docId;
    if (!host || docId === null) return [];
    if (assemblyState().statusRevision < mainState().revision) await this.deps.refreshStatus();
    const entry = assemblyState().status?.joints.find((j) => j.id === jointId);
    const range = entry ? animationRange(entry) : null;
    if (!entry || !range) return [];
    this.stopped = false;
    assemblyState().set({ animating: jointId, selectedJoint: jointId });
    const answered: number[] = [];
    try {
      for (const [step, value] of animationValues(range).entries()) {
        if (this.stopped) break;
        const answer = await call(host, rpc.assembly.drag, {
          doc_id: docId,
          occurrence_id: entry.b ?? "",
          joint_values: { [jointId]: value },
          continue_drag: step > 0,
          moved_only: true,
        });
        assemblyState().set({ steps: assemblyState().steps + 1 });
        const { preview } = readDragAnswer(answer);
        answered.push(preview.values[jointId] ?? value);
        this.deps.display.show(preview);
        await this.deps.wait(ANIMATION_FRAME_MS);
        if (this.stopped) break;
      }
    } catch (error) {
      mainState().toast("error", COMPONENT_TEXTS.animateFailed(errorText(error)));
    } finally {
      assemblyState().set({ animating: null });
      this.deps.display.clear();
    }
    return answered;
  }
}
