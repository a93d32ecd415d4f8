// The Optimise panel with a Pareto run streaming in, for the optimisation benchmark: the
// driver merges `optimize.progress` rows through `emit`; each is timed from the merge to the
// panel's commit with its style and layout done, and to the next frame.
import { useLayoutEffect } from "react";
import { createRoot } from "react-dom/client";
import { OptimisePanel } from "../src/optimise/OptimisePanel";
import { progressed, setOptimiseBackend, useOptimiseStore } from "../src/optimise/optimiseStore";
import { mainState } from "../src/store/mainStore";

const merges: number[] = [];
const frames: number[] = [];
let mergeStart: number | null = null;

function Committed() {
  const job = useOptimiseStore((s) => s.job);
  useLayoutEffect(() => {
    if (mergeStart === null) return;
    const start = mergeStart;
    mergeStart = null;
    // Style and layout of what the commit changed, as the frame would do them.
    void document.body.offsetHeight;
    merges.push(performance.now() - start);
    requestAnimationFrame(() => frames.push(performance.now() - start));
  }, [job]);
  return null;
}

const document_ = {
  schema_version: 1,
  id: "doc-1",
  parameters: [
    { name: "t", expression: "2 mm", unit: "mm", value: 2 },
    { name: "r", expression: "1 mm", unit: "mm", value: 1 },
  ],
} as never;
mainState().set({ docId: "doc-1", document: document_, capabilities: { recompute: true } });
setOptimiseBackend({
  docId: () => "doc-1",
  document: () => document_,
  recompute: () => true,
  request: () => new Promise(() => undefined),
  on: () => () => undefined,
  toast: () => undefined,
  preview: () => undefined,
  previewForm: () => undefined,
  viewBranch: () => undefined,
  closeBranchView: () => undefined,
  acceptBranch: async () => false,
  rejectBranch: async () => false,
});
useOptimiseStore.setState({
  job: {
    job_id: "j1",
    status: "running",
    method: "surrogate",
    rows: [],
    variables: ["t", "r"],
    columns: ["mass", "compliance"],
    units: { mass: "g", compliance: "N·mm" },
    problem: {
      pareto: true,
      targets: [
        { metric: { kind: "mass" }, goal: "min" },
        { metric: { kind: "compliance" }, goal: "min" },
      ],
    },
  },
});
const host = document.createElement("div");
host.style.cssText = "position:relative;display:flex;width:1200px;height:900px";
document.body.append(host);
createRoot(host).render(
  <>
    <OptimisePanel />
    <Committed />
  </>,
);

(window as unknown as { bench: unknown }).bench = {
  emit: (params: unknown) => {
    mergeStart = performance.now();
    progressed(params);
  },
  merges,
  frames,
};
