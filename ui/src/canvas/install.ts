// Canvas images join the page: the Canvas dialog in place of the generated form,
// the calibration picks over the viewport, and the placed images the viewport
// draws, asked for once per document revision.

import { registerOwnDialog } from "../dialog/ownDialogs";
import { extendTestHook } from "../registry/testHook";
import { joinSlot } from "../registry/slots";
import { currentSession } from "../session";
import { mainState, useMainStore } from "../store";
import { useSceneLayerStore } from "../viewport";
import { chunk, fromChunk, lazyDialog } from "../ui/lazy";
import { CanvasMarkers } from "./CanvasMarkers";
import { evaluateAs, featureScope, type ExprScope } from "../expr";
import {
  canvasScale,
  pixelToPlane,
  planeToWorld,
  readCanvasInputs,
  type Vec2,
  type Vec3,
} from "./canvasRules";
import { canvasState, useCanvasStore } from "./canvasStore";
import { decodeBlob } from "./picture";
import { placedImages, refreshPlacements } from "./placedCanvases";
import { watchFields } from "../base/watchFields";

function showPlaced(): void {
  useSceneLayerStore.getState().setCanvases(placedImages(canvasState(), mainState().document));
}

function refresh(): void {
  const { docId, document, revision } = mainState();
  const session = currentSession();
  if (!docId || !session) return;
  void refreshPlacements(docId, document, revision, {
    request: (method, params) => session.client.request(method, params),
    decode: decodeBlob,
    get: canvasState,
    warn: (message, error) => console.warn(message, error),
  });
}

function evaluated(text: string, scope: ExprScope, kind: "length" | "angle"): number | null {
  try {
    const value = evaluateAs(text, scope, kind);
    return Number.isFinite(value) ? value : null;
  } catch {
    return null;
  }
}

/** A canvas pixel in the world: through the open draft for the feature being edited, else its placement. */
function canvasPixelToWorld(featureId: string, pixel: Vec2): Vec3 | null {
  const { draft, placements } = canvasState();
  if (draft?.featureId === featureId && draft.frame) {
    const i = draft.inputs;
    const plane = pixelToPlane(
      { anchor: i.anchor, position: i.position, scale: draft.scale, rotation: draft.rotation, flip: i.flip },
      pixel,
    );
    return planeToWorld(draft.frame, plane);
  }
  const placed = placements[featureId];
  const feature = mainState().document?.features?.find((f) => f.id === featureId);
  if (!placed?.frame || !feature) return null;
  const i = readCanvasInputs(feature.inputs);
  const scope = featureScope(mainState().document ?? {}, featureId, feature.component ?? null);
  const scale = canvasScale(i, (text) => evaluated(text, scope, "length"));
  const radians = evaluated(i.rotation, scope, "angle") ?? 0;
  const plane = pixelToPlane(
    { anchor: i.anchor, position: i.position, scale, rotation: (radians * 180) / Math.PI, flip: i.flip },
    pixel,
  );
  return planeToWorld(placed.frame, plane);
}

// The dialog: a chunk loaded when a canvas is first placed or edited.
const CanvasDialog = lazyDialog(
  fromChunk(
    chunk("the canvas dialog", () => import("./CanvasDialog")),
    (m) => m.CanvasDialog,
  ),
);

let installed = false;

export function installCanvas(): () => void {
  if (installed) return () => {};
  installed = true;
  extendTestHook({ canvasStore: useCanvasStore, canvasPixelToWorld });
  const stops = [
    registerOwnDialog("canvas", CanvasDialog),
    joinSlot("viewportOverlays", CanvasMarkers),
    useCanvasStore.subscribe(showPlaced),
    watchFields(useMainStore, ["docId", "revision", "document"], (state, before) => {
      if (state.docId !== before.docId) canvasState().set({ placements: {} });
      refresh();
      showPlaced();
    }),
  ];
  return () => {
    installed = false;
    stops.forEach((stop) => stop());
  };
}
