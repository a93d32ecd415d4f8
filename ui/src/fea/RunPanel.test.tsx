// @vitest-environment jsdom
// The run panel as drawn for a job: its title, status, phases, facts, cancel
// reason, fixes, convergence and CFD monitors and the event log; Cancel asks
// the backend while the job runs.
import { act } from "react";
import type { Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { mainState } from "../store";
import { setFeaHost } from "./feaApi";
import { feaState, type JobRecord } from "./feaStore";
import { RunPanel, RunPanelHost } from "./RunPanel";
import { ScriptedHost } from "./scriptedHost";
import { mountRoot, unmountRoot } from "../base/domTesting";

globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;

let host: ScriptedHost;
let root: Root;
let container: HTMLElement;

beforeEach(() => {
  host = new ScriptedHost().answer("fea.status", (p: unknown) => ({
    job_id: (p as { job_id: string }).job_id,
  }));
  setFeaHost(host);
  feaState().reset();
  mainState().set({
    docId: "doc-1",
    document: {
      id: "doc-1",
      name: "Doc",
      fea_studies: [
        { id: "s1", name: "Bracket", analysis: "static" },
        { id: "c1", name: "Wing", analysis: "cfd", cfd: { residual_drop: 4 } },
      ],
    } as never,
  });
  ({ root, container } = mountRoot());
});

afterEach(() => {
  unmountRoot({ root, container });
  setFeaHost(null);
});

const panel = () => container.querySelector('[data-testid="fea-run-panel"]') as HTMLElement;
const text = () => panel().textContent ?? "";

function show(job: JobRecord, events: Record<string, unknown>[] = []) {
  feaState().set({ jobs: { [job.job_id]: job }, events: { [job.job_id]: events } });
  act(() => root.render(<RunPanel job={job} />));
}

describe("the run panel", () => {
  it("tables a finished run's mesh convergence passes as the results do", () => {
    show({
      job_id: "j3",
      study_id: "s1",
      kind: "solve",
      status: "ok",
      warnings: [],
      summary: {
        convergence: {
          converged: true,
          passes: [
            { pass: 1, elements: 1000, value: 100, quantity: "von_mises", unit: "MPa" },
            { pass: 2, elements: 4000, value: 101, change: 1, error: 0.5 },
          ],
        },
      },
    });
    const cells = [...panel().querySelectorAll("th, td")].map((c) => c.textContent);
    expect(cells).toEqual([
      "Pass",
      "Elements",
      "Peak von Mises (MPa)",
      "Change",
      "Error",
      "1",
      "1000",
      "100",
      "-",
      "-",
      "2",
      "4000",
      "101",
      "1 %",
      "0.5 %",
    ]);
  });

  it("shows a running solve with its phase, facts, residual chart and Cancel", async () => {
    show(
      {
        job_id: "j1",
        study_id: "s1",
        kind: "solve",
        status: "running",
        phase: "assemble",
        progress: 0.4,
        backend: { variant: "openmp" },
        mesh: { nodes: 1200, elements: 5000, quality: { min: 0.213, mean: 0.7 } },
        residuals: [
          [1, 1],
          [2, 0.1],
          [3, 0.01],
        ],
        tol: 1e-6,
        warnings: [{ code: "w", message: "a thin wall" }],
      },
      [
        { seq: 1, type: "phase", phase: "mesh", t: 0.5 },
        { seq: 2, type: "iter", k: 1, residual: 1 },
      ],
    );
    expect(panel().dataset.mode).toBe("running");
    expect(text()).toContain("Solve: Bracket");
    expect(text()).toContain("Phase: assemble");
    expect(text()).toContain("openmp");
    expect(text()).toContain("1200 nodes, 5000 elements");
    expect(text()).toContain("0.21 / 0.70");
    expect(text()).toContain("a thin wall");
    expect(text()).toContain("Event log (2)");
    const phases = [...panel().querySelectorAll("[data-state]")].map((li) => [
      li.textContent,
      (li as HTMLElement).dataset.state,
    ]);
    expect(phases).toEqual([
      ["mesh", "done"],
      ["assemble", "current"],
      ["solve", "todo"],
      ["write", "todo"],
    ]);
    expect(panel().querySelector('[aria-label="Residual"]')).not.toBeNull();
    const cancel = [...panel().querySelectorAll("button")].find((b) => b.textContent === "Cancel");
    expect(cancel).toBeDefined();
    host.answer("fea.cancel", { job_id: "j1", status: "cancelled", seq: 9, cancelled_by: { kind: "user" } });
    await act(async () => {
      cancel!.click();
      await host.requested("fea.cancel", 1);
    });
  });

  it.each([
    [{ kind: "superseded" }, "Cancelled: superseded by a newer run"],
    [{ kind: "user", actor: "ann" }, "Cancelled by the user (ann)"],
    [{ kind: "external", message: "killed" }, "Cancelled from outside the app: killed"],
  ])("says why a job was cancelled: %j", (cancelledBy, said) => {
    show({ job_id: "j2", study_id: "s1", kind: "mesh", status: "cancelled", cancelled_by: cancelledBy });
    expect(text()).toContain("Mesh: Bracket");
    expect(text()).toContain(said);
    expect([...panel().querySelectorAll("button")].some((b) => b.textContent === "Cancel")).toBe(false);
  });

  it("shows a partial result's diagnosis with its fix and the load bars", () => {
    show({
      job_id: "j3",
      study_id: "s1",
      kind: "solve",
      status: "failed",
      error: { code: "diverged", message: "the solve diverged" },
      increments: [
        { family: "load", from: 0, fraction: 0.5, status: "converged", increment: 1 },
        { family: "load", from: 0.5, fraction: 0.75, status: "cutback", reason: "max_iter", increment: 2 },
      ],
      diagnosis: {
        message: "Newton did not converge",
        partial: { family: "load", fraction: 0.5, increment: 1, reason: "max_iter" },
        actions: [
          { id: "more", label: "More iterations", setting: "solver.newton.max_iterations", from: 20, to: 50 },
        ],
      },
    });
    expect(text()).toContain("Partial: 50% of the load, increment 1 - the Newton iterations ran out");
    expect(text()).toContain("solver.newton.max_iterations: 20 → 50");
    expect(text()).toContain("Load: 50.0%, 1 cutback");
    expect(text()).toContain("the solve diverged");
    expect([...panel().querySelectorAll("button")].some((b) => b.textContent === "More iterations")).toBe(
      true,
    );
  });

  it("measures a CFD run's residual drop against the study's target", () => {
    show({
      job_id: "j4",
      study_id: "c1",
      kind: "solve",
      analysis: "cfd",
      status: "running",
      phase: "solve",
      cfd: {
        domain: { stream_length: 2, frontal_area: 0.5 },
        history: [
          { seq: 1, iteration: 1, residuals: { PRESSURE: -1 }, cd: 0.3 },
          { seq: 2, iteration: 2, residuals: { PRESSURE: -3.5 }, cd: 0.31 },
        ],
      },
    });
    expect(text()).toContain("2.5 of 4 orders");
    expect(text()).toContain("2 m along the stream, frontal area 0.5 m²");
    expect(text()).toContain("Solve: Wing");
  });

  it("follows the active study's current job while the store asks for it", () => {
    feaState().set({
      studyId: "s1",
      jobs: { j5: { job_id: "j5", study_id: "s1", kind: "mesh", status: "ok" } },
      current: { s1: "j5" },
    });
    act(() => root.render(<RunPanelHost />));
    expect(panel()).toBeNull();
    act(() => feaState().set({ runPanel: true }));
    expect(panel().dataset.mode).toBe("ok");
    expect(text()).toContain("Done");
  });
});
