import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mainState } from "../store";
import { setFeaHost } from "./feaApi";
import { feaState, initialFeaState, type JobRecord } from "./feaStore";
import { applyFix, cancelJob, showJobResult, solveStudy } from "./jobCalls";
import { startJobFeed, type NotificationSource } from "./jobFeed";
import { foldUpdates, jobShown, mergeMovedJobs, mergeStudyStatus, type JobEvent } from "./jobs";
import { unitTetrahedron } from "./resultFixtures";
import { cancelText, eventLine, loadBars, partialText, progressCaption } from "./runText";
import { ScriptedHost } from "./scriptedHost";

const job = (fields: Partial<JobRecord> = {}): JobRecord => ({
  job_id: "j1",
  study_id: "s1",
  kind: "solve",
  status: "running",
  seq: 1,
  started_at: 100,
  ...fields,
});

const iter = (seq: number, k: number, residual = 1 / (k + 1)): JobEvent => ({
  seq,
  type: "iter",
  k,
  residual,
});

function fold(events: JobEvent[], start = initialFeaState()) {
  return foldUpdates(
    start,
    events.map((event) => ({ job: job({ seq: event.seq }), event })),
  );
}

describe("folding jobs and events", () => {
  it("keeps a running job when a status answer with a lower seq arrives late", () => {
    const state = fold([{ seq: 5, type: "phase", phase: "solve" }]);
    const next = mergeStudyStatus({ ...state, status: {} }, "s1", {
      jobs: [job({ seq: 3, status: "queued" })],
    });
    expect(next.jobs.j1).toMatchObject({ status: "running", seq: 5 });
  });

  it("leaves 1,001 residuals of 2,001 rising iter events, the newest kept", () => {
    const events = Array.from({ length: 2001 }, (_, i) => iter(i + 1, i));
    const residuals = fold(events).jobs.j1.residuals as [number, number][];
    expect(residuals.length).toBe(1001);
    expect(residuals[residuals.length - 1][0]).toBe(2000);
    expect(residuals[0][0]).toBe(0);
  });

  it("restarts the residuals when a newer event's k falls back; the same seq again changes nothing", () => {
    const state = fold([iter(1, 1), iter(2, 2), iter(3, 3)]);
    expect(fold([iter(3, 1)], { ...initialFeaState(), ...state }).jobs.j1.residuals).toEqual([
      [1, 0.5],
      [2, 1 / 3],
      [3, 0.25],
    ]);
    expect(fold([iter(4, 1, 0.9)], { ...initialFeaState(), ...state }).jobs.j1.residuals).toEqual([[1, 0.9]]);
  });

  it("makes a job current that started with the current one, and not one that started before", () => {
    const state = foldUpdates(initialFeaState(), [{ job: job() }]);
    expect(foldUpdates(state, [{ job: job({ job_id: "j2", started_at: 100 }) }]).current.s1).toBe("j2");
    expect(foldUpdates(state, [{ job: job({ job_id: "j0", started_at: 99 }) }]).current.s1).toBe("j1");
  });

  it("merges out-of-order events by seq and keeps no heartbeat", () => {
    const state = fold([
      { seq: 2, type: "phase", phase: "mesh" },
      { seq: 4, type: "heartbeat" },
      { seq: 1, type: "phase", phase: "assemble" },
      { seq: 2, type: "phase", phase: "solve" },
    ]);
    expect(state.events.j1.map((e) => [e.seq, e.phase])).toEqual([
      [1, "assemble"],
      [2, "solve"],
    ]);
  });

  it("numbers increments from the job's count and takes Newton steps once", () => {
    const updates = [
      {
        job: job({ seq: 1, increment_count: 3 }),
        event: { seq: 1, type: "increment", t: 2, fraction: 0.5, status: "converged" },
      },
      { job: job({ seq: 2, increment_count: 3 }), event: { seq: 2, type: "step", residual: 0.1 } },
      { job: job({ seq: 2, increment_count: 3 }), event: { seq: 2, type: "step", residual: 0.1 } },
    ];
    const state = foldUpdates(initialFeaState(), updates);
    expect(state.jobs.j1.increments).toEqual([{ seq: 1, fraction: 0.5, status: "converged", n: 2 }]);
    expect((state.jobs.j1.iterations as unknown[]).length).toBe(1);
  });

  it("moves jobs in the order they started; the newest becomes current", () => {
    const moved = mergeMovedJobs(initialFeaState(), [
      job({ job_id: "late", started_at: 200 }),
      job({ job_id: "early", started_at: 50 }),
    ]);
    expect(moved.current.s1).toBe("late");
  });

  it("shows the current job with a result, else the newest one of the kind", () => {
    const jobs = {
      a: job({ job_id: "a", status: "ok", result_file: "a.afr", started_at: 1 }),
      b: job({ job_id: "b", status: "ok", result_file: "b.afr", started_at: 2 }),
      m: job({ job_id: "m", kind: "mesh", status: "ok", result_file: "m.afr", started_at: 3 }),
      r: job({ job_id: "r", status: "running", started_at: 4 }),
    };
    expect(jobShown({ jobs, current: { s1: "a" } }, "s1", "solve")?.job_id).toBe("a");
    expect(jobShown({ jobs, current: { s1: "r" } }, "s1", "solve")?.job_id).toBe("b");
    expect(jobShown({ jobs, current: { s1: "r" } }, "s1", "mesh")?.job_id).toBe("m");
  });
});

describe("run panel texts", () => {
  it.each([
    [{ kind: "superseded" }, "Cancelled: superseded by a newer run"],
    [{ kind: "external", message: "killed" }, "Cancelled from outside the app: killed"],
    [{ kind: "user", actor: "ana" }, "Cancelled by the user (ana)"],
    [{ kind: "assistant" }, "Cancelled by the assistant"],
    [{ kind: "app", message: "document closed" }, "Cancelled by the app: document closed"],
    [undefined, "Cancelled"],
  ])("cancelled by %j reads %s", (by, text) => {
    expect(cancelText(by)).toBe(text);
    expect(progressCaption(job({ status: "cancelled", cancelled_by: by }))).toBe(text);
  });

  it("captions the progress by status", () => {
    expect(progressCaption(job({ phase: "assemble" }))).toBe("Phase: assemble");
    expect(progressCaption(job({ status: "ok" }))).toBe("Done");
    expect(progressCaption(job({ status: "failed" }))).toBe("Failed");
  });

  it("writes event log lines", () => {
    expect(eventLine({ seq: 1, type: "iter", t: 1.234, k: 3, residual: 0.000123456 })).toBe(
      "1.23 s iter k=3 r=0.000123",
    );
    expect(eventLine({ seq: 2, type: "done", status: "ok" })).toBe("done ok");
  });

  it("draws a bar per load family with its cutbacks", () => {
    const [load, preload] = loadBars([
      { family: "load", from: 0, fraction: 0.25, status: "converged" },
      { family: "load", from: 0.25, fraction: 0.5, status: "cutback", reason: "max_iter" },
      { family: "load", from: 0.25, fraction: 0.375, status: "accepted" },
      { family: "preload", sequence: 2, from: 0, fraction: 1, status: "converged" },
    ]);
    expect(load.text).toBe("37.5%, 1 cutback");
    expect(load.cutbacks).toEqual([{ at: 0.5, reason: "the Newton iterations ran out" }]);
    expect(preload.label).toBe("Bolt preload 2");
  });

  it("reads a partial result from the summary and the last converged increment", () => {
    const partial = partialText(
      job({
        summary: { partial: { family: "load", reason: "diverging" } },
        increments: [{ family: "load", fraction: 0.62, increment: 7, status: "converged" }],
      }),
    );
    expect(partial).toBe("Partial: 62% of the load, increment 7 - the residual is growing (diverging)");
  });
});

class FakeClient implements NotificationSource {
  listeners = new Map<string, (params: unknown) => void>();
  on(method: string, listener: (params: unknown) => void) {
    this.listeners.set(method, listener);
    return () => this.listeners.delete(method);
  }
  send(method: string, params: unknown) {
    this.listeners.get(method)?.(params);
  }
}

describe("job notifications and calls", () => {
  let host: ScriptedHost;
  let client: FakeClient;
  let stop: () => void;

  beforeEach(() => {
    vi.useFakeTimers();
    feaState().reset();
    mainState().setBackendUrl("http://127.0.0.1:9");
    mainState().set({ docId: "doc-1" } as never);
    host = new ScriptedHost();
    host.answer("fea.study_status", { jobs: [] });
    host.answer("fea.status", (params: Record<string, unknown>) => feaState().jobs[params.job_id as string]);
    setFeaHost(host);
    client = new FakeClient();
    stop = startJobFeed(client);
  });

  afterEach(() => {
    stop();
    setFeaHost(null);
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  const send = (event: JobEvent, fields: Partial<JobRecord> = {}) =>
    client.send("fea.event", {
      doc_id: "doc-1",
      study_id: "s1",
      job: job({ seq: event.seq, branch: "main", ...fields }),
      event,
    });

  it("folds events in batches at most every 100 ms", () => {
    send({ seq: 1, type: "phase", phase: "mesh" });
    vi.advanceTimersByTime(0);
    expect(feaState().events.j1.length).toBe(1);
    send({ seq: 2, type: "phase", phase: "solve" });
    vi.advanceTimersByTime(99);
    expect(feaState().events.j1.length).toBe(1);
    vi.advanceTimersByTime(1);
    expect(feaState().events.j1.length).toBe(2);
  });

  it("ignores events of another branch or document", () => {
    send({ seq: 1, type: "phase", phase: "mesh" }, { branch: "b1" });
    client.send("fea.event", { doc_id: "other", job: job(), event: { seq: 2, type: "phase" } });
    vi.advanceTimersByTime(200);
    expect(feaState().jobs.j1).toBeUndefined();
  });

  it("flushes what was queued before done, in order, then loads the result", async () => {
    const fetched: string[] = [];
    vi.stubGlobal("fetch", async (url: string) => {
      fetched.push(url);
      const bytes = unitTetrahedron();
      return { ok: true, status: 200, arrayBuffer: async () => bytes } as unknown as Response;
    });
    send({ seq: 1, type: "phase", phase: "mesh" });
    vi.advanceTimersByTime(0);
    send({ seq: 2, type: "phase", phase: "solve" });
    send({ seq: 3, type: "iter", k: 1, residual: 0.1 });
    vi.advanceTimersByTime(50);
    expect(feaState().events.j1.map((e) => e.seq)).toEqual([1]);
    send({ seq: 4, type: "done", status: "ok" }, { status: "ok", result_file: "result.afr" });
    expect(feaState().events.j1.map((e) => e.seq)).toEqual([1, 2, 3, 4]);
    expect(feaState().results.get("j1")?.state).toBe("loading");
    await vi.waitFor(() => expect(host.count("fea.status")).toBe(1));
    expect(fetched).toEqual(["http://127.0.0.1:9/fea/result/j1/result.afr"]);
    expect(feaState().results.get("j1")?.state).toBe("ready");
    await vi.waitFor(() => expect(host.count("fea.study_status")).toBe(1));
  });

  it("drops queued events when the session ends", () => {
    send({ seq: 1, type: "phase", phase: "mesh" });
    stop();
    vi.advanceTimersByTime(200);
    expect(feaState().jobs.j1).toBeUndefined();
  });

  it("refreshes the active study's status after 300 ms of quiet in the FEA workspace", async () => {
    mainState().setWorkspace("FEA");
    feaState().set({ studyId: "s1" });
    client.send("doc.changed", { doc_id: "doc-1", revision: 2 });
    vi.advanceTimersByTime(200);
    client.send("recompute.done", { doc_id: "doc-1", revision: 2 });
    vi.advanceTimersByTime(299);
    expect(host.count("fea.study_status")).toBe(0);
    vi.advanceTimersByTime(1);
    expect(host.count("fea.study_status")).toBe(1);
  });

  it("solves, cancels and applies a fix through the backend", async () => {
    host.answer("fea.solve", job({ job_id: "j9", status: "queued" }));
    await solveStudy("s1");
    expect(host.requests.at(-1)).toMatchObject({
      method: "fea.solve",
      params: { doc_id: "doc-1", study_id: "s1" },
    });
    expect(feaState()).toMatchObject({ runPanel: true, current: { s1: "j9" } });

    host.answer("fea.cancel", new Error("too late"));
    await cancelJob("j9");
    expect(host.toasts.at(-1)).toEqual(["error", "Cancel: too late"]);

    host.answer("fea.apply_fix", {
      action: { label: "Robust profile", setting: "solver.steps" },
      job: job({ job_id: "j10", started_at: 200 }),
    });
    await applyFix(feaState().jobs.j9, "robust");
    expect(host.toasts.at(-1)).toEqual(["info", "Robust profile: solver.steps changed, solving again"]);
    expect(feaState().current.s1).toBe("j10");
  });

  it("says a backend without simulation does not offer solving", async () => {
    await solveStudy("s1");
    expect(host.toasts).toEqual([["error", "FEA: method fea.solve not found"]]);
  });

  it("opens a job's result from a link: its study, the results view, the FEA workspace", async () => {
    vi.stubGlobal("fetch", async () => {
      const bytes = unitTetrahedron();
      return { ok: true, status: 200, arrayBuffer: async () => bytes } as unknown as Response;
    });
    host.answer("fea.status", {
      ...job({ job_id: "j5", status: "ok", result_file: "r.afr" }),
      events: [{ seq: 1, type: "done" }],
    });
    feaState().openDialog({ kind: "solvers" });
    expect(await showJobResult("s1", "j5")).toBe(true);
    expect(feaState()).toMatchObject({ studyId: "s1", view: "results", dialog: null, current: { s1: "j5" } });
    expect(mainState().workspace).toBe("FEA");
    expect(feaState().results.get("j5")?.state).toBe("ready");
    expect(feaState().events.j5.length).toBe(1);
  });
});

describe("folding in batches", () => {
  /** A small generator with a seed, so a failing stream can be named. */
  function random(seed: number) {
    let s = seed >>> 0;
    return () => {
      s = (s * 1664525 + 1013904223) >>> 0;
      return s / 2 ** 32;
    };
  }

  /** A stream of two jobs' events: mostly rising, with repeats, late ones and `k` falling back. */
  function stream(seed: number, count: number) {
    const next = random(seed);
    const updates: { job: JobRecord; event?: JobEvent }[] = [];
    let seq = 0;
    let k = 0;
    for (let i = 0; i < count; i++) {
      const r = next();
      seq = r < 0.05 ? Math.max(1, seq - Math.floor(next() * 20)) : r < 0.08 ? seq : seq + 1;
      // Streams from seed 5 on never restart `k`, so their curves grow past the thinning.
      k = next() < (seed > 4 ? 0 : 0.02) ? 1 : k + 1;
      const job_id = next() < 0.8 ? "j1" : "j2";
      const kind = next();
      const event: JobEvent =
        kind < 0.5
          ? { seq, type: "iter", k, residual: next() }
          : kind < 0.7
            ? { seq, type: "step", residual: next(), change: next() }
            : kind < 0.8
              ? { seq, type: "increment", family: "load", fraction: next(), status: "converged" }
              : kind < 0.9
                ? { seq, type: "topology", iteration: i, objective: next() }
                : { seq, type: next() < 0.5 ? "heartbeat" : "phase", phase: "solve" };
      updates.push({
        job: { job_id, study_id: "s1", seq, status: "running", started_at: job_id === "j1" ? 1 : 2 },
        event,
      });
    }
    return updates;
  }

  it.each([1, 2, 3, 4, 5, 6, 7, 8])(
    "gives the same store in batches as event by event (stream %i)",
    (seed) => {
      const updates = stream(seed, 6_000);
      let one = { jobs: {}, current: {}, events: {} };
      for (const update of updates) one = foldUpdates(one, [update]);
      const next = random(seed + 100);
      let batched = { jobs: {}, current: {}, events: {} };
      for (let i = 0; i < updates.length;) {
        const size = 1 + Math.floor(next() * 400);
        batched = foldUpdates(batched, updates.slice(i, i + size));
        i += size;
      }
      expect(batched).toEqual(one);
    },
  );

  it("leaves the lists of the store it started from as they were", () => {
    const updates = stream(9, 3_000);
    const before = foldUpdates({ jobs: {}, current: {}, events: {} }, updates.slice(0, 1_000));
    const copy = structuredClone(before);
    foldUpdates(before, updates.slice(1_000));
    expect(before).toEqual(copy);
  });
});
