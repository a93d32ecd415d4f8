// Over the viewport in the results view: probe labels floating above their
// points (following the camera), and the clicks that place point probes and
// the path probe's ends on the result surface, or pick a level set's faces.

import { useEffect, useRef } from "react";
import { useMainStore } from "../../store";
import { useCurrentViewport } from "../../viewport";
import { feaState, useFeaStore } from "../feaStore";
import { levelSetClick, levelSetOf } from "../summary/levelSetRules";
import { fmt } from "./colorScale";
import { withProbe } from "./probes";
import { probePath } from "./resultCalls";
import { currentShown } from "./resultsFeed";

/** A click: pressed and let go within a few pixels, primary button. */
const CLICK_PX = 4;

/** A primary click on the result surface with a probe tool on, or while a level set picks faces. */
export function probeClick(hit: { tri: number; point: number[]; base: number[] } | null): void {
  const state = feaState();
  const shown = currentShown(state);
  if (!hit || !shown) return;
  // While a level set picks faces, a click toggles the model face of the hit triangle.
  const picked = levelSetClick(state, shown.result.triFace[hit.tri] ?? -1);
  if (picked) return state.set(picked);
  const levelSet = state.levelSet as { picking?: boolean } | null;
  if (levelSet?.picking || state.probeTool === "off") return;
  if (state.probeTool === "point") {
    state.set({ probes: withProbe(state.probes, shown, hit) });
    return;
  }
  if (shown.cfd) return;
  if (state.pathStart === null) {
    state.set({ pathStart: hit.base, path: null });
    return;
  }
  const start = state.pathStart;
  state.set({ pathStart: null });
  if (state.studyId !== null) void probePath(state.studyId, shown.name, start, hit.base);
}

export function ResultsOverlay() {
  const viewport = useCurrentViewport();
  const workspace = useMainStore((s) => s.workspace);
  const view = useFeaStore((s) => s.view);
  const tool = useFeaStore((s) => s.probeTool);
  const picking = useFeaStore((s) => levelSetOf(s)?.picking === true);
  const probes = useFeaStore((s) => s.probes);
  const unit = useFeaStore((s) => currentShown(s)?.unit ?? "");
  const labels = useRef<(HTMLSpanElement | null)[]>([]);
  const active = workspace === "FEA" && view === "results";

  useEffect(() => {
    if (!viewport || !active || (tool === "off" && !picking)) return;
    const canvas = viewport.canvas;
    let down: { x: number; y: number } | null = null;
    const press = (e: PointerEvent) => {
      down = e.button === 0 ? { x: e.clientX, y: e.clientY } : null;
    };
    const release = (e: PointerEvent) => {
      if (!down || e.button !== 0) return;
      const moved = Math.hypot(e.clientX - down.x, e.clientY - down.y);
      down = null;
      if (moved <= CLICK_PX) probeClick(viewport.feaPick(e.clientX, e.clientY));
    };
    canvas.addEventListener("pointerdown", press);
    canvas.addEventListener("pointerup", release);
    return () => {
      canvas.removeEventListener("pointerdown", press);
      canvas.removeEventListener("pointerup", release);
    };
  }, [viewport, active, tool, picking]);

  useEffect(() => {
    if (!viewport || !active || probes.length === 0) return;
    const place = () => {
      const host = viewport.canvas.getBoundingClientRect();
      probes.forEach((probe, i) => {
        const label = labels.current[i];
        if (!label) return;
        const at = viewport.project(probe.point);
        label.style.left = at.x - host.left + "px";
        label.style.top = at.y - host.top + "px";
      });
    };
    place();
    return viewport.onRender(place);
  }, [viewport, active, probes]);

  if (!active || probes.length === 0) return null;
  return (
    <div className="pointer-events-none absolute inset-0 z-10 overflow-hidden" data-testid="fea-probe-labels">
      {probes.map((probe, i) => (
        <span
          key={probe.id}
          ref={(el) => {
            labels.current[i] = el;
          }}
          className="zorvi-caption absolute -translate-x-1/2 -translate-y-[calc(100%+6px)] rounded-mark bg-card px-1 tabular-nums shadow-control"
        >
          {fmt(probe.value)} {unit}
        </span>
      ))}
    </div>
  );
}
