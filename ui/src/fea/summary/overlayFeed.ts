// Keeps the viewport's drawing over a result in step with the page: the weld
// line forces of the shown solve job for the chosen kind, and a level set's
// picked faces with its contour lines.

import { asList, asRecord } from "../../base/json";
import { mainState, useMainStore } from "../../store";
import { useSceneLayerStore, type FeaOverlay } from "../../viewport";
import { feaState, useFeaStore } from "../feaStore";
import { buildPatch, contour, levelOf, nodeScalar, patchTriangles } from "./levelSet";
import { levelSetOf } from "./levelSetRules";
import type { WeldKind } from "./sections";
import { weldLineDrawing } from "./weldLines";
import { watchFields } from "../../base/watchFields";

/** The diagonal of the box of a result's nodes. */
function diagonal(nodes: ArrayLike<number>): number {
  const lo = [Infinity, Infinity, Infinity];
  const hi = [-Infinity, -Infinity, -Infinity];
  for (let i = 0; i + 2 < nodes.length; i += 3)
    for (let k = 0; k < 3; k++) {
      lo[k] = Math.min(lo[k], nodes[i + k]);
      hi[k] = Math.max(hi[k], nodes[i + k]);
    }
  return lo[0] <= hi[0] ? Math.hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]) : 0;
}

/** What is drawn over the shown result now; null outside the results view or with nothing to draw. */
export function currentOverlay(): FeaOverlay | null {
  const fea = feaState();
  if (mainState().workspace !== "FEA" || fea.view !== "results" || fea.studyId === null) return null;
  const jobId = fea.current[fea.studyId];
  const loaded = jobId ? fea.results.get(jobId) : undefined;
  if (!jobId || loaded?.state !== "ready") return null;
  const result = loaded.result;
  const welds = asList(asRecord(fea.jobs[jobId]?.summary).welds);
  const lines = weldLineDrawing(welds, fea.weldForces as WeldKind, diagonal(result.nodes));
  const weld = lines.segments.length > 0 ? { segments: lines.segments, values: lines.values } : null;
  let patch: Float32Array = new Float32Array(0);
  let cut: Float32Array = new Float32Array(0);
  const set = levelSetOf(fea);
  const field = fea.field ?? Object.keys(result.fields)[0];
  const scalar = set && field ? nodeScalar(result, field, fea.component) : null;
  if (set && scalar) {
    const p = buildPatch(result, set.faces, scalar, set.smoothing);
    const level = levelOf(set, p.range);
    patch = patchTriangles(p);
    if (level !== null) cut = contour(p, level).segments;
  }
  return weld || patch.length > 0 ? { weld, patch, contour: cut } : null;
}

/** Follows the stores; the returned function stops and clears the drawing. */
export function startOverlayFeed(): () => void {
  let queued = false;
  const refresh = () => {
    if (queued) return;
    queued = true;
    queueMicrotask(() => {
      queued = false;
      useSceneLayerStore.getState().setFeaOverlay(currentOverlay());
    });
  };
  const stops = [
    watchFields(useMainStore, ["workspace"], refresh),
    watchFields(
      useFeaStore,
      ["view", "studyId", "current", "results", "jobs", "weldForces", "levelSet", "field", "component"],
      refresh,
    ),
  ];
  return () => {
    stops.forEach((stop) => stop());
    useSceneLayerStore.getState().setFeaOverlay(null);
  };
}
