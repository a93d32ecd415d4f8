// The run panel with the job feed behind it, for the run panel benchmark: the
// driver pushes notifications through `emit`; every flush is timed from the
// batch's fold to the panel's commit.
import { useLayoutEffect } from "react";
import { createRoot } from "react-dom/client";
import { realTimers } from "../src/fea/jobEvents";
import { startJobFeed } from "../src/fea/jobFeed";
import { feaState, useFeaStore } from "../src/fea/feaStore";
import { RunPanelHost } from "../src/fea/RunPanel";
import { mainState } from "../src/store/mainStore";

type Listener = (params: unknown) => void;
const listeners = new Map<string, Listener[]>();
const flushes: number[] = [];
const frames: number[] = [];
let flushStart: number | null = null;

function Committed() {
  const jobs = useFeaStore((s) => s.jobs);
  useLayoutEffect(() => {
    if (flushStart !== null) {
      const start = flushStart;
      flushes.push(performance.now() - start);
      // The frame after the commit: style and layout of what changed included.
      requestAnimationFrame(() => frames.push(performance.now() - start));
    }
    flushStart = null;
  }, [jobs]);
  return null;
}

mainState().set({
  docId: "doc-1",
  document: {
    id: "doc-1",
    name: "Doc",
    fea_studies: [{ id: "s1", name: "Bracket", analysis: "static" }],
  } as never,
});
feaState().set({ studyId: "s1", runPanel: true });
const host = document.createElement("div");
host.style.cssText = "position:relative;width:1200px;height:800px";
document.body.append(host);
createRoot(host).render(
  <>
    <RunPanelHost />
    <Committed />
  </>,
);
startJobFeed(
  {
    on(method, listener) {
      listeners.set(method, [...(listeners.get(method) ?? []), listener]);
      return () => undefined;
    },
  },
  {
    ...realTimers,
    setTimeout: (run, ms) =>
      setTimeout(() => {
        flushStart = performance.now();
        run();
      }, ms),
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  },
);

(window as unknown as { bench: unknown }).bench = {
  emit: (method: string, params: unknown) => listeners.get(method)?.forEach((l) => l(params)),
  flushes,
  frames,
};
