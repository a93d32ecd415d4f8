import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { initialDraft, readJob, type JobRow } from "./optimiseRules";
import {
  clearRegion,
  followRun,
  initialOptimiseState,
  optimiseState,
  resetRun,
  setDraft,
  setOptimiseBackend,
  startRun,
  startShapeDraft,
  useOptimiseStore,
} from "./optimiseStore";
import { shapeRegion } from "./rangeRules";
import { motionSummary, shapePreviewOp } from "./shapePreview";
import { applyReview, clearShapePreview, discardReview, previewRow, reviewRow, setLive } from "./shapeReview";
import { scripted } from "./testing";

// A region of three cage vertices; rows report one offset per vertex in the region's order.
const region = shapeRegion("form1", [7, 2, 5], []);
const still: [number, number, number][] = [
  [0, 0, 0],
  [0, 0, 0],
  [0, 0, 0],
];
const shapeRow = (index: number, offsets = still, extra: Partial<JobRow> = {}): JobRow => ({
  index,
  ok: true,
  objective: 10 - index,
  shape: { offsets, max_move: Math.max(...offsets.flat().map(Math.abs)) },
  ...extra,
});
const moved = (index: number): JobRow =>
  shapeRow(index, [
    [0, 0, 0],
    [0.5, 0, -0.25],
    [0, 1, 0],
  ]);

const showShapeJob = (status: string, rows: JobRow[], best: number | null) =>
  useOptimiseStore.setState({
    draft: { ...initialDraft(), shape: region },
    job: readJob({
      job_id: "j1",
      status,
      method: "free-shape",
      rows,
      best: best === null ? null : rows[best],
      shape: { vertices: 3, variables: 3, radius: 13, max_move: 6.3, symmetry: "none" },
    }),
  });

const formPreview = (vertices: number[], offsets: number[][]) => ({
  via: "form",
  featureId: "form1",
  op: { op: "form.move_vertices", feature_id: "form1", vertices, offsets },
});

beforeEach(() => useOptimiseStore.setState(initialOptimiseState()));
afterEach(() => setOptimiseBackend(null));

describe("a shape row's preview", () => {
  it("sends only the region's vertices that moved, and nothing when none did", () => {
    expect(shapePreviewOp("form1", region.vertices, moved(1))).toEqual(
      formPreview(
        [5, 7],
        [
          [0.5, 0, -0.25],
          [0, 1, 0],
        ],
      ).op,
    );
    expect(shapePreviewOp("form1", region.vertices, shapeRow(0))).toBe(null);
    // Offsets that do not fit the region show nothing rather than moving the wrong vertices.
    expect(shapePreviewOp("form1", [2, 5], moved(1))).toBe(null);
    expect(shapePreviewOp("form1", region.vertices, { index: 1, shape: { offsets: [1, 2, 3] } })).toBe(null);
  });

  it("follows a live run row by row and shows the best once it is done", async () => {
    const best = moved(2);
    const fake = scripted({
      "optimize.status": () => ({ job_id: "j1", status: "done", method: "free-shape", rows: [best], best }),
    });
    setOptimiseBackend(fake.backend);
    showShapeJob("running", [], null);
    const stop = followRun();
    fake.notify("optimize.progress", { job_id: "j1", row: shapeRow(0), best: 0 });
    fake.notify("optimize.progress", { job_id: "j1", row: { index: 1, ok: false, error: "mesh" }, best: 0 });
    fake.notify("optimize.progress", { job_id: "j1", row: moved(2), best: 2 });
    expect(fake.previews).toEqual([
      null,
      formPreview(
        [5, 7],
        [
          [0.5, 0, -0.25],
          [0, 1, 0],
        ],
      ),
    ]);
    fake.notify("optimize.done", { job_id: "j1" });
    await expect.poll(() => fake.previews.length).toBe(3);
    expect(fake.previews[2]).toEqual(fake.previews[1]);
    stop();
  });

  it("stops following the rows when live is off, and clears what it showed", () => {
    const fake = scripted({});
    setOptimiseBackend(fake.backend);
    showShapeJob("running", [], null);
    const stop = followRun();
    setLive(false);
    fake.notify("optimize.progress", { job_id: "j1", row: moved(1), best: 1 });
    expect(fake.previews).toEqual([null]);
    stop();
  });

  it("previews the selected row on request and clears it again", () => {
    const fake = scripted({});
    setOptimiseBackend(fake.backend);
    showShapeJob("done", [shapeRow(0), moved(1), { index: 2, ok: false }], 1);
    previewRow();
    useOptimiseStore.setState({ selected: 2 });
    previewRow();
    clearShapePreview();
    expect(fake.previews).toEqual([
      formPreview(
        [5, 7],
        [
          [0.5, 0, -0.25],
          [0, 1, 0],
        ],
      ),
      null,
    ]);
  });

  it.each([
    ["Reset", resetRun],
    ["Clear region", clearRegion],
    ["A new region", () => void startShapeDraft("form2", [1], [])],
  ])("%s takes the shape's preview and review away", (_, clear) => {
    const fake = scripted({});
    setOptimiseBackend(fake.backend);
    showShapeJob("done", [shapeRow(0), moved(1)], 1);
    useOptimiseStore.setState({ review: { jobId: "j1", row: 1, branch: "opt-1" } });
    clear();
    expect(fake.previews).toEqual([null]);
    expect(optimiseState()).toMatchObject({ job: null, review: null });
  });
});

describe("reviewing a shape row", () => {
  const reviewing = () => {
    const fake = scripted({ "optimize.apply": (p) => ({ row: p.row ?? 2, branch: "opt-" + (p.row ?? 2) }) });
    setOptimiseBackend(fake.backend);
    showShapeJob("done", [shapeRow(0), moved(1), moved(2), { index: 3, ok: false }], 2);
    return fake;
  };

  it("puts the best row on a branch and shows its differences", async () => {
    const fake = reviewing();
    await reviewRow();
    expect(fake.calls).toEqual([["optimize.apply", { job_id: "j1", review: true }]]);
    expect(fake.previews).toEqual([null]);
    expect(fake.branches).toEqual(["view opt-2 · Optimised shape (row 2)"]);
    expect(fake.toasts).toEqual(["Row 2 is on opt-2: review the change, then apply or discard it"]);
    expect(optimiseState().review).toEqual({ jobId: "j1", row: 2, branch: "opt-2" });
  });

  it("reviews the selected row by its index", async () => {
    const fake = reviewing();
    useOptimiseStore.setState({ selected: 1 });
    await reviewRow();
    expect(fake.calls).toEqual([["optimize.apply", { job_id: "j1", review: true, row: 1 }]]);
    expect(optimiseState().review).toEqual({ jobId: "j1", row: 1, branch: "opt-1" });
  });

  it.each([
    ["the start row", { selected: 0 }],
    ["a failed row", { selected: 3 }],
  ])("does not review %s", async (_, patch) => {
    const fake = reviewing();
    useOptimiseStore.setState(patch);
    await reviewRow();
    expect(fake.calls).toEqual([]);
  });

  it("does not review while the run goes on", async () => {
    const fake = reviewing();
    showShapeJob("running", [shapeRow(0), moved(1)], 1);
    await reviewRow();
    expect(fake.calls).toEqual([]);
  });

  it.each([
    ["Apply", applyReview, "accept opt-2"],
    ["Discard", discardReview, "reject opt-2"],
  ])("%s closes the branch view and ends the review", async (_, decide, decision) => {
    const fake = reviewing();
    await reviewRow();
    await decide();
    expect(fake.branches.slice(1)).toEqual(["close", decision]);
    expect(optimiseState().review).toBe(null);
  });

  it("keeps the review when main refuses the branch, so it can still be discarded", async () => {
    const fake = reviewing();
    fake.decisions.accept = false;
    await reviewRow();
    await applyReview();
    expect(optimiseState().review).toEqual({ jobId: "j1", row: 2, branch: "opt-2" });
    await discardReview();
    expect(fake.branches.slice(1)).toEqual(["close", "accept opt-2", "close", "reject opt-2"]);
    expect(optimiseState().review).toBe(null);
  });

  it("shows a refused review in the backend's words and opens no branch", async () => {
    const fake = scripted({});
    setOptimiseBackend(fake.backend);
    showShapeJob("done", [shapeRow(0), moved(1)], 1);
    await reviewRow();
    expect(optimiseState()).toMatchObject({ error: "Method not found: optimize.apply", review: null });
    expect(fake.branches).toEqual([]);
  });

  it("is cleared by a new run", async () => {
    const fake = reviewing();
    await reviewRow();
    fake.backend.document()!.fea_studies = [{ id: "s1", name: "Load", analysis: "static" }];
    setDraft((d) => ({
      ...d,
      targets: [{ metric: "compliance", goal: "min", value: "", density: "", study: "s1" }],
    }));
    await startRun();
    expect(fake.calls.at(-1)?.[0]).toBe("optimize.start");
    expect(optimiseState().review).toBe(null);
  });
});

describe("a row's motion summary", () => {
  it.each<[string, Record<string, unknown>, string]>([
    ["motion alone", { max_move: 1.23456789 }, "moved up to 1.2346 mm"],
    [
      "every limit",
      { max_move: 2, area_kept: 0.41234, min_wall: 1.98765, clearance: 0.5, design_space: 0.12345 },
      "moved up to 2 mm · area kept 0.412 · thinnest wall 1.99 mm · clearance 0.5 mm · inside the design space by 0.123 mm",
    ],
    ["limits not reported", { max_move: 0.5, clearance: null }, "moved up to 0.5 mm"],
  ])("%s", (_, shape, text) => {
    expect(motionSummary({ index: 4, shape })).toBe(text);
  });
});
