// Follow mode's hands in the page: the workspace, the read-only sketch of the
// sketch session, the camera, the "follow" highlight layer and the branch
// document. Form editing is reached through a handler the form editor
// registers, since it sits beside this module.

import { asRecord } from "../base/json";
import type { Document } from "../schema";
import { meshIndex, registryState } from "../selection";
import { currentSession } from "../session";
import { loadedSketchSession, withSketchSession } from "../sketch/sketcher";
import { sketchState } from "../sketch/store";
import { mainState, type Workspace } from "../store";
import { currentViewport } from "../viewport";
import { assistantState, useAssistantStore } from "./assistantStore";
import { FOLLOW_TIMING } from "./followRules";
import { FOLLOW_LAYER, type FollowHost, type UserView } from "./follow";

/** Form editing as follow mode drives it: leave the previous feature, enter a new one with a fresh selection. */
export type FormFocusHandler = (featureId: string | null) => void;
let formFocus: FormFocusHandler | null = null;
let formEdited: () => string | null = () => null;

export function registerFormFocus(
  handler: FormFocusHandler | null,
  edited: () => string | null = () => null,
): void {
  formFocus = handler;
  formEdited = edited;
}

function waitForMeshes(revision: number, then: () => void): void {
  const view = assistantState().branchView;
  if (!view || view.revision >= revision) {
    then();
    return;
  }
  const off = useAssistantStore.subscribe((state) => {
    const v = state.branchView;
    if (v && v.revision < revision) return;
    off();
    if (v) then();
  });
}

export function pageFollowHost(): FollowHost {
  return {
    noteView: (): UserView => ({
      workspace: mainState().workspace,
      sketchId: sketchState().readOnly === null ? sketchState().sketchId : null,
      formFeature: formEdited(),
      camera: currentViewport()?.getCameraState() ?? null,
    }),
    clearUserWork: () => {
      const s = sketchState();
      if (s.sketchId !== null && s.readOnly === null) withSketchSession((session) => session.exit(false));
      if (s.planePick) withSketchSession((session) => session.cancelCreate());
      mainState().openDialog(null);
    },
    restoreView: (view) => {
      if (mainState().workspace !== view.workspace) mainState().setWorkspace(view.workspace as Workspace);
      if (view.workspace === "Form" && view.formFeature) formFocus?.(view.formFeature);
      const exists =
        view.sketchId !== null &&
        Boolean(mainState().document?.sketches?.some((s) => s.id === view.sketchId));
      if (exists) withSketchSession((session) => session.enter(view.sketchId!));
      else {
        const camera = asRecord(view.camera);
        const viewport = currentViewport();
        if (
          viewport &&
          Array.isArray(camera.position) &&
          Array.isArray(camera.target) &&
          Array.isArray(camera.up)
        )
          viewport.setCamera({
            eye: camera.position as number[],
            target: camera.target as number[],
            up: camera.up as number[],
            projection: camera.projection as never,
          });
      }
    },
    workspace: () => mainState().workspace,
    setWorkspace: (workspace) => mainState().setWorkspace(workspace as Workspace),
    readOnlySketch: () => (sketchState().readOnly ? sketchState().sketchId : null),
    enterReadOnlySketch: (sketchId, doc, branch) =>
      withSketchSession((session) => session.enter(sketchId, { doc, branch })),
    setReadOnlyDoc: (doc) => withSketchSession((session) => session.setReadOnlyDoc(doc)),
    leaveReadOnlySketch: () => {
      if (sketchState().readOnly) withSketchSession((session) => session.exit(false));
    },
    recentreSketch: () => {
      // The sketch session frames the sketch; near the canvas edge it looks again.
      const viewport = currentViewport();
      const canvas = viewport?.canvas;
      if (!viewport || !canvas) return;
      const doc = sketchState().readOnly?.doc;
      const id = sketchState().sketchId;
      const sketch = doc?.sketches?.find((s) => s.id === id);
      const frame = id ? (loadedSketchSession()?.frame(id) ?? null) : null;
      if (!sketch || !frame) return;
      const width = canvas.clientWidth;
      const height = canvas.clientHeight;
      for (const e of sketch.entities ?? []) {
        const points = Object.values(asRecord(e)).filter(
          (v): v is number[] => Array.isArray(v) && v.length === 2 && v.every((x) => typeof x === "number"),
        );
        for (const [u, v] of points) {
          const world = frame.origin.map((o, k) => o + u * frame.x[k] + v * frame.y[k]);
          const p = viewport.project(world);
          const edge = FOLLOW_TIMING.edgePx;
          if (p.x < edge || p.y < edge || p.x > width - edge || p.y > height - edge) {
            loadedSketchSession()?.look(true);
            return;
          }
        }
      }
    },
    setFormFocus: (id) => formFocus?.(id),
    emphasise: (featureIds) => {
      const view = assistantState().branchView;
      const index = meshIndex(view?.qovr ?? null);
      const refs = [];
      for (const meta of index.meta.values())
        if (meta.feature_id && featureIds.includes(meta.feature_id) && meta.kind !== "sketch")
          refs.push({ bodyId: meta.id, kind: "body" as const, name: meta.id });
      registryState().setExtra(FOLLOW_LAYER, refs.length ? [{ refs, style: "emphasis" }] : null);
    },
    fitWhenMeshes: waitForMeshes,
    viewIso: () => currentViewport()?.setView("iso"),
    getDoc: async (branch) => {
      const session = currentSession();
      const docId = mainState().docId;
      if (!session || !docId) throw new Error("no document");
      const payload = await session.api.getDoc(docId, undefined, branch);
      return payload.document as Document;
    },
    capable: () => mainState().capabilities?.recompute === true,
    now: () => performance.now(),
    setTimer: (run, ms) => setTimeout(run, ms),
    clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
  };
}

/** Where a press lands, for the pause rule. */
export function pressZone(target: EventTarget | null): "canvas" | "ignored" | "other" {
  const el = target as Element | null;
  if (!el || typeof el.closest !== "function") return "other";
  if (el.closest("[data-follow-ignore], [data-panel='assistant'], [aria-label='View navigation']"))
    return "ignored";
  if (el.closest("[data-testid='viewport']") && el.tagName === "CANVAS") return "canvas";
  return "other";
}
