// Dragging a component through its joints: the press picks the occurrence
// under the pointer, moves slide the target over the plane facing the view,
// and the drag solver's steps go one at a time with the latest target. Each
// answer belongs to its gesture: one that arrives after the release, Escape or
// a newer gesture is dropped and never replaces what the preview shows then.

import { call, rpc } from "../backend";
import { errorText } from "../base/errors";
import { mainState, occurrenceByPath } from "../store";
import type { AssemblyHost, AssemblyViewport } from "./assemblyHost";
import { assemblyState } from "./assemblyStore";
import { COMPONENT_TEXTS } from "./componentOps";
import { add, dot, scale, sub, type Vec3 } from "./matrix";
import { readDragAnswer } from "./placement";
import type { PreviewDisplay } from "./previewDisplay";

interface Gesture {
  occurrence: string;
  point: Vec3;
  normal: Vec3;
  target: Vec3;
  inFlight: boolean;
  wanted: boolean;
  sent: number;
  revision: number;
  ended: boolean;
}

const vec = (p: { x: number; y: number; z: number }): Vec3 => [p.x, p.y, p.z];

export interface DragDeps {
  host: () => AssemblyHost | null;
  viewport: () => AssemblyViewport | null;
  display: PreviewDisplay;
  now(): number;
}

export class DragGesture {
  private gesture: Gesture | null = null;

  constructor(private readonly deps: DragDeps) {}

  get active(): boolean {
    return this.gesture !== null;
  }

  /** A press of the primary button in drag mode; a second pointer during a gesture cancels it. */
  begin(clientX: number, clientY: number): boolean {
    if (this.gesture) {
      this.cancel();
      return false;
    }
    const view = this.deps.viewport();
    const doc = mainState().document;
    if (!view || !doc) return false;
    const metas = new Map((mainState().qovr?.bodies ?? []).map((b) => [b.meta.id, b.meta]));
    const hit = view.hitPoint(clientX, clientY, undefined, (id) => metas.get(id)?.kind === undefined);
    const path = hit ? metas.get(hit.bodyId)?.occurrence_id : undefined;
    if (!hit || path === undefined) return false;
    const occurrence = occurrenceByPath(doc, path);
    if (!occurrence) return false;
    if (occurrence.grounded === true) {
      mainState().toast("info", COMPONENT_TEXTS.grounded(occurrence.name));
      return false;
    }
    const point = this.deps.display.unmoved(hit.bodyId, vec(hit.point));
    this.deps.display.clear();
    const direction = view.getCameraState().direction;
    this.gesture = {
      occurrence: path,
      point,
      normal: [...direction] as Vec3,
      target: point,
      inFlight: false,
      wanted: false,
      sent: 0,
      revision: mainState().revision,
      ended: false,
    };
    assemblyState().set({ dragging: path });
    return true;
  }

  /** The pointer's ray meets the plane through the press point facing the view: the new target. */
  move(clientX: number, clientY: number): void {
    const g = this.gesture;
    const view = this.deps.viewport();
    if (!g || !view) return;
    const ray = view.rayAt(clientX, clientY);
    const origin = vec(ray.origin);
    const direction = vec(ray.direction);
    const facing = dot(direction, g.normal);
    if (Math.abs(facing) < 1e-9) return;
    const t = dot(sub(g.point, origin), g.normal) / facing;
    g.target = add(origin, scale(direction, t));
    this.pump(g);
  }

  private pump(g: Gesture): void {
    if (g.inFlight) {
      g.wanted = true;
      return;
    }
    const host = this.deps.host();
    const docId = mainState().docId;
    if (!host || docId === null) return;
    g.inFlight = true;
    g.wanted = false;
    const started = this.deps.now();
    const params = {
      doc_id: docId,
      occurrence_id: g.occurrence,
      point: g.point,
      target: g.target,
      continue_drag: g.sent > 0,
      moved_only: true,
    };
    g.sent++;
    void call(host, rpc.assembly.drag, params)
      .then(
        (answer) => {
          if (this.gesture !== g || g.ended) return;
          const { preview, contacts } = readDragAnswer(answer);
          assemblyState().set({ steps: assemblyState().steps + 1, lastStepMs: this.deps.now() - started });
          this.deps.display.show(preview, contacts);
        },
        (error) => console.warn("assembly.drag failed", error),
      )
      .finally(() => {
        g.inFlight = false;
        if (this.gesture === g && !g.ended && g.wanted) this.pump(g);
      });
  }

  /** The release: a drag that went nowhere only clears; otherwise the backend commits it. */
  async end(): Promise<void> {
    const g = this.finish();
    if (!g) return;
    const host = this.deps.host();
    const docId = mainState().docId;
    const still = g.target.every((v, i) => Math.abs(v - g.point[i]) <= 1e-9);
    if (still || !host || docId === null) {
      this.deps.display.clear();
      return;
    }
    try {
      const answer = await call(host, rpc.assembly.drag_end, {
        doc_id: docId,
        occurrence_id: g.occurrence,
        point: g.point,
        target: g.target,
      });
      const moved = Array.isArray(answer.moved) && answer.moved.length > 0;
      if (moved && typeof answer.revision === "number") this.deps.display.keepUntil(answer.revision);
      else this.deps.display.clear();
      await host.refreshDoc();
    } catch (error) {
      mainState().toast("error", COMPONENT_TEXTS.dragFailed(errorText(error)));
      this.deps.display.clear();
    }
  }

  /** Escape, a second pointer, leaving drag mode: the gesture ends and the preview goes. */
  cancel(): void {
    if (!this.finish()) return;
    this.deps.display.clear();
  }

  private finish(): Gesture | null {
    const g = this.gesture;
    if (!g) return null;
    g.ended = true;
    this.gesture = null;
    assemblyState().set({ dragging: null });
    return g;
  }
}
