import { afterEach, beforeEach, describe, expect, it } from "vitest";
import {
  applyRow,
  cancelRun,
  followRun,
  initialOptimiseState,
  optimiseState,
  setDraft,
  setOptimiseBackend,
  startRun,
  startShapeDraft,
  useOptimiseStore,
} from "./optimiseStore";
import { scripted } from "./testing";

const validDraft = () =>
  setDraft((d) => ({
    ...d,
    variables: [{ key: "t", lower: "1", upper: "3", steps: "" }],
    targets: [{ metric: "mass", goal: "min", value: "", density: "" }],
  }));

beforeEach(() => useOptimiseStore.setState(initialOptimiseState()));
afterEach(() => setOptimiseBackend(null));

describe("a run", () => {
  it("shows the first problem and sends nothing", async () => {
    const fake = scripted({});
    setOptimiseBackend(fake.backend);
    await startRun();
    expect(optimiseState().error).toBe("Add a variable.");
    expect(fake.calls).toEqual([]);
  });

  it("shows a refused start in its own words", async () => {
    const fake = scripted({});
    setOptimiseBackend(fake.backend);
    validDraft();
    await startRun();
    expect(fake.calls.map(([m]) => m)).toEqual(["optimize.start"]);
    expect(optimiseState()).toMatchObject({
      error: "Method not found: optimize.start",
      starting: false,
      job: null,
    });
  });

  it("merges rows streamed for the shown job only and refreshes when done", async () => {
    const fake = scripted({
      "optimize.start": () => ({ job_id: "j1", status: "running", method: "auto" }),
      "optimize.status": () => ({
        job_id: "j1",
        status: "done",
        method: "auto",
        converged: true,
        rows: [{ index: 0, ok: true, objective: 3 }],
      }),
    });
    setOptimiseBackend(fake.backend);
    const stop = followRun();
    validDraft();
    await startRun();
    fake.notify("optimize.progress", { job_id: "j1", row: { index: 1, ok: true }, best: 1 });
    fake.notify("optimize.progress", { job_id: "other", row: { index: 5, ok: true }, best: 5 });
    expect(optimiseState().job?.evaluations).toBe(2);
    expect(optimiseState().job?.best?.index).toBe(1);
    fake.notify("optimize.done", { job_id: "j1" });
    await expect.poll(() => optimiseState().job?.status).toBe("done");
    expect(optimiseState().job?.converged).toBe(true);
    stop();
    expect(fake.listening("optimize.progress")).toBe(0);
  });

  it("keeps the rows received when the status after done fails, taking the notice's fields", async () => {
    const fake = scripted({ "optimize.start": () => ({ job_id: "j1", status: "running" }) });
    setOptimiseBackend(fake.backend);
    const stop = followRun();
    validDraft();
    await startRun();
    fake.notify("optimize.progress", { job_id: "j1", row: { index: 0, ok: true }, best: 0 });
    fake.notify("optimize.done", { job_id: "j1", status: "done", message: "budget spent" });
    await expect.poll(() => optimiseState().job?.status).toBe("done");
    expect(optimiseState().job?.rows[0]?.index).toBe(0);
    expect(optimiseState().job?.message).toBe("budget spent");
    stop();
  });

  it("shows a run that ended while the panel was closed once it opens again", async () => {
    let status = "running";
    const fake = scripted({
      "optimize.start": () => ({ job_id: "j1", status: "running" }),
      "optimize.status": () => ({ job_id: "j1", status, rows: [] }),
    });
    setOptimiseBackend(fake.backend);
    const stop = followRun();
    validDraft();
    await startRun();
    stop();
    status = "done";
    fake.notify("optimize.done", { job_id: "j1" });
    expect(optimiseState().job?.status).toBe("running");
    const again = followRun();
    await expect.poll(() => optimiseState().job?.status).toBe("done");
    again();
  });

  it("cancels, then asks for the status", async () => {
    const fake = scripted({
      "optimize.start": () => ({ job_id: "j1", status: "running" }),
      "optimize.cancel": () => null,
      "optimize.status": () => ({ job_id: "j1", status: "cancelled" }),
    });
    setOptimiseBackend(fake.backend);
    validDraft();
    await startRun();
    await cancelRun();
    expect(fake.calls.map(([m]) => m)).toEqual(["optimize.start", "optimize.cancel", "optimize.status"]);
    expect(optimiseState().job?.status).toBe("cancelled");
  });

  it("applies the selected row and toasts the values", async () => {
    const fake = scripted({
      "optimize.start": () => ({ job_id: "j1", status: "done", rows: [{ index: 0 }, { index: 1 }] }),
      "optimize.apply": () => ({ values: { t: 2.5, r: 1.2345678 } }),
    });
    setOptimiseBackend(fake.backend);
    validDraft();
    await startRun();
    useOptimiseStore.setState({ selected: 1 });
    await applyRow();
    expect(fake.calls.at(-1)).toEqual(["optimize.apply", { job_id: "j1", row: 1 }]);
    expect(fake.toasts).toEqual(["Applied t = 2.5, r = 1.23457"]);
  });
});

describe("a free-shape draft", () => {
  it("optimises the first static study's safety factor and keeps the form's current volume", async () => {
    const fake = scripted({ "optimize.evaluate": () => ({ metrics: { volume: 1234.56789 } }) });
    const doc = fake.backend.document()!;
    doc.fea_studies = [{ id: "s1", name: "Load", analysis: "static" }];
    setOptimiseBackend(fake.backend);
    await startShapeDraft("form1", [5, 2, 5], []);
    expect(fake.calls).toEqual([
      ["optimize.evaluate", { doc_id: "d1", metrics: [{ kind: "volume", bodies: ["form1"] }] }],
    ]);
    const { draft } = optimiseState();
    expect(draft.targets).toEqual([
      { metric: "sf_pnorm", goal: "max", value: "", density: "", study: "s1" },
      { metric: "volume", goal: "at_most", value: "1234.5679", density: "", bodies: ["form1"] },
    ]);
    expect(draft.shape).toMatchObject({ featureId: "form1", vertices: [2, 5], radius: "13", maxMove: "6.3" });
  });
});
