// The Assembly workspace's session: a façade over its parts (the joint status,
// the placement preview, the joint dialog, dragging, animation and the
// component commands). It follows the workspace and the shown document, and
// ends what must not outlive them.

import { useAssistantStore } from "../assistant/assistantStore";
import { mainState, useMainStore } from "../store";
import { pageHost, pageViewport, type AssemblyHost, type AssemblyViewport } from "./assemblyHost";
import { assemblyState, useAssemblyStore } from "./assemblyStore";
import { ComponentActions } from "./componentActions";
import { DragGesture } from "./dragGesture";
import { JointAnimation } from "./jointAnimation";
import { JointDialogModel } from "./jointDialogModel";
import type { JointType } from "./jointTypes";
import type { PlacementPreview } from "./placement";
import { PreviewDisplay } from "./previewDisplay";
import { StatusRefresh } from "./statusRefresh";
import { watchFields } from "../base/watchFields";

export interface AssemblySessionOptions {
  host?: () => AssemblyHost | null;
  viewport?: () => AssemblyViewport | null;
  now?: () => number;
  wait?: (ms: number) => Promise<void>;
}

const inAssembly = () => mainState().workspace === "Assembly";

export class AssemblySession {
  readonly display: PreviewDisplay;
  readonly status: StatusRefresh;
  readonly joints: JointDialogModel;
  readonly drag: DragGesture;
  readonly animation: JointAnimation;
  readonly components: ComponentActions;
  private readonly stops: (() => void)[] = [];
  private readonly viewport: () => AssemblyViewport | null;
  private relay: (() => void) | null = null;

  constructor(options: AssemblySessionOptions = {}) {
    const host = options.host ?? (() => pageHost);
    const viewport = options.viewport ?? pageViewport;
    this.viewport = viewport;
    this.display = new PreviewDisplay(viewport);
    this.status = new StatusRefresh(host);
    this.animation = new JointAnimation({
      host,
      display: this.display,
      refreshStatus: () => this.status.refresh(),
      wait: options.wait ?? ((ms) => new Promise((resolve) => setTimeout(resolve, ms))),
    });
    this.joints = new JointDialogModel({
      host,
      display: this.display,
      stopAnimation: () => this.animation.stop(),
      refreshStatus: () => this.status.refresh(),
      setWorkspace: () => {
        if (!inAssembly()) mainState().setWorkspace("Assembly");
      },
    });
    this.drag = new DragGesture({
      host,
      viewport,
      display: this.display,
      now: options.now ?? (() => performance.now()),
    });
    this.components = new ComponentActions(host);
  }

  /** Follows the workspace, the shown document and the branch view; answers the function that stops. */
  start(): () => void {
    this.stops.push(
      watchFields(
        useMainStore,
        ["workspace", "document", "docId", "meshRevision", "qovr"],
        (state, before) => {
          if (state.workspace !== before.workspace) {
            if (state.workspace === "Assembly") void this.status.refresh();
            else if (before.workspace === "Assembly") this.leave();
          }
          if (
            state.workspace === "Assembly" &&
            (state.document !== before.document || state.docId !== before.docId)
          )
            void this.status.refresh();
          if (state.meshRevision !== before.meshRevision || state.qovr !== before.qovr) this.meshChanged();
        },
      ),
      watchFields(
        useAssistantStore,
        [(s) => s.branchView?.doc ?? null, (s) => s.branchView === null],
        (state, before) => {
          const now = state.branchView;
          const was = before.branchView;
          if (!inAssembly()) return;
          // Another branch, or a view opening or closing: its status starts over.
          if ((now?.branch ?? null) !== (was?.branch ?? null) || (now === null) !== (was === null))
            assemblyState().set({ statusRevision: -1 });
          void this.status.refresh();
        },
      ),
    );
    if (inAssembly()) void this.status.refresh();
    return () => this.stop();
  }

  stop(): void {
    for (const stop of this.stops.splice(0)) stop();
  }

  /** Leaving the workspace (or parking the tab): drag mode off, no animation, no joint dialog. */
  leave(): void {
    this.setDragMode(false);
    this.animation.stop();
    if (assemblyState().dialog) this.joints.close();
  }

  setDragMode(on: boolean): void {
    if (!on) this.drag.cancel();
    if (assemblyState().dragMode !== on) assemblyState().set({ dragMode: on });
  }

  openJoint(type: JointType = "revolute", asBuilt = false): void {
    this.joints.open(type, asBuilt);
  }

  animate(jointId: string): Promise<number[]> {
    return this.animation.run(jointId);
  }

  stopAnimation(): void {
    this.animation.stop();
  }

  /** Shows a placement preview given by a panel (null clears it). */
  showPreview(preview: PlacementPreview | null): void {
    if (preview) this.display.show(preview);
    else this.display.clear();
  }

  clearPreview(): void {
    this.display.clear();
  }

  /** A kept preview whose revision's mesh arrived ends here; a live one waits for the new bodies. */
  private meshChanged(): void {
    const preview = assemblyState().preview;
    if (preview?.untilRevision != null && mainState().meshRevision >= preview.untilRevision) {
      this.display.clear();
      return;
    }
    if (!preview) return;
    // The viewport makes the new bodies after the store changed: the preview is laid on them at its next frame.
    const view = this.viewport();
    if (!view || this.relay) return;
    let done = false;
    this.relay = view.onRender(() => {
      if (done) return;
      done = true;
      const stop = this.relay;
      this.relay = null;
      queueMicrotask(() => stop?.());
      this.meshShown();
    });
  }

  /** The viewport shows a new mesh: the preview is laid on its bodies again. */
  meshShown(): void {
    this.display.meshShown();
  }
}

let current: AssemblySession | null = null;

export function assemblySession(): AssemblySession {
  current ??= new AssemblySession();
  return current;
}

export { useAssemblyStore };
