// The page's one model of each panel, on the page's host.
import { saveFile } from "../files/exchange";
import { mainState } from "../store";
import { currentViewport } from "../viewport";
import { pageHost } from "./assemblyHost";
import { assemblySession } from "./assemblySession";
import { ExplodeModel } from "./explodeModel";
import { LinkModel } from "./linkModel";
import { PatternModel } from "./patternModel";
import { panelState } from "./panelStore";
import { emptyPreview, previewBodies, type PreviewInstance } from "./placement";
import { pageClock } from "./playback";
import type { PanelDeps } from "./recordPanel";
import { StoryboardModel, type StoryboardView } from "./storyboardModel";
import { StudyModel } from "./studyModel";
import { BomModel } from "./bomModel";
import { ContactModel } from "./contactModel";
import { InterferenceModel } from "./interferenceModel";

const docId = () => mainState().docId;

export const bomModel = new BomModel(
  () => pageHost,
  docId,
  (text) => mainState().toast("error", text),
);

export const interferenceModel = new InterferenceModel(
  () => pageHost,
  docId,
  () => mainState().revision,
);

export const contactModel = new ContactModel(() => pageHost, docId);

/** Exports go through the page's file save with the suggested name only. */
export const saveExport = (
  name: string,
  bytes: Uint8Array,
  mime: string,
  filter: { name: string; extensions: string[] },
) => saveFile(name, bytes, mime, [filter]);

/** Saves bytes under a suggested base name, offering the name's own extension. */
const saveBytes = (name: string, bytes: Uint8Array, mime: string) => {
  const dot = name.lastIndexOf(".");
  const extension = dot > 0 ? name.slice(dot + 1) : "";
  return saveFile(
    name,
    bytes,
    mime,
    extension ? [{ name: extension.toUpperCase(), extensions: [extension] }] : [],
  );
};

/** The page as the motion panels see it. */
export const panelDeps: PanelDeps = {
  host: () => pageHost,
  docId,
  doc: () => mainState().document,
  toast: (kind, text) => mainState().toast(kind, text),
  showMatrices: (matrices, values = {}) =>
    assemblySession().showPreview(matrices ? { ...emptyPreview(), world: matrices, values } : null),
};

/** Pattern and mirror instances as preview bodies in the viewport; null gives the feature preview back. */
function showPreviewBodies(instances: PreviewInstance[] | null): void {
  const viewport = currentViewport();
  if (!viewport) return;
  if (instances === null) {
    viewport.setPreview(mainState().preview.mesh);
    return;
  }
  const qovr = mainState().qovr;
  viewport.setPreview({ version: qovr?.version ?? 1, bodies: previewBodies(qovr?.bodies ?? [], instances) });
}

const storyboardView: StoryboardView = {
  camera: () => {
    const camera = currentViewport()?.getCameraState();
    return camera
      ? {
          position: camera.position,
          target: camera.target,
          up: camera.up,
          projection: camera.projection,
          fov: camera.fov,
        }
      : null;
  },
  setCamera: (key) =>
    currentViewport()?.setCamera({
      eye: key.eye,
      target: key.target,
      up: key.up,
      fov: key.fov,
      projection: key.projection,
    }),
  canvas: () => currentViewport()?.canvas ?? null,
};

export const explodeModel = new ExplodeModel(panelDeps, (trails) => panelState().set({ trails }));
export const linkModel = new LinkModel(panelDeps);
export const patternModel = new PatternModel(panelDeps, showPreviewBodies);
export const studyModel = new StudyModel(panelDeps, pageClock, saveBytes);
export const storyboardModel = new StoryboardModel(panelDeps, pageClock, saveBytes, () => storyboardView);
