// Feeds the scene layers of a controller from the page's stores: the feature
// preview from the main store, everything else from the scene layer store.
import { useEffect } from "react";
import { useMainStore } from "../../store";
import type { ViewportController } from "../controller";
import { useSceneLayerStore } from "./layerStore";

export function useLayerFeed(controller: ViewportController | null) {
  const preview = useMainStore((s) => s.preview.mesh);
  const diff = useSceneLayerStore((s) => s.diff);
  const colorMap = useSceneLayerStore((s) => s.colorMap);
  const buildVolume = useSceneLayerStore((s) => s.buildVolume);
  const copies = useSceneLayerStore((s) => s.copies);
  const canvases = useSceneLayerStore((s) => s.canvases);
  const analysis = useSceneLayerStore((s) => s.analysis);
  const fea = useSceneLayerStore((s) => s.fea);
  const feaOverlay = useSceneLayerStore((s) => s.feaOverlay);

  useEffect(() => controller?.setPreview(preview), [controller, preview]);
  useEffect(() => controller?.setDiff(diff), [controller, diff]);
  useEffect(() => controller?.setColorMap(colorMap), [controller, colorMap]);
  useEffect(() => controller?.setBuildVolume(buildVolume), [controller, buildVolume]);
  useEffect(() => controller?.setCopies(copies), [controller, copies]);
  useEffect(() => controller?.setCanvases(canvases), [controller, canvases]);
  useEffect(() => controller?.setAnalysis(analysis), [controller, analysis]);
  useEffect(() => controller?.setFea(fea), [controller, fea]);
  useEffect(() => controller?.setFeaOverlay(feaOverlay), [controller, feaOverlay]);
}
