import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DesignRequest } from "../extract/messages";
import type { ResultPiece } from "../resultFile";
import { unitTetrahedron } from "../resultFixtures";
import { createLiveDesign, LIVE_GAP_MS, LIVE_TEXTS, type LiveShown } from "./liveDesign";

const ROOT = "http://backend.test/fea";
const JOB = "job/1";
const ENCODED = "job%2F1";

const piece = (n: number): ResultPiece => ({
  positions: new Float32Array([n, 0, 0, 0, n, 0, 0, 0, n]),
  values: new Float32Array(3),
  indices: new Uint32Array([0, 1, 2]),
});

const running = (iteration: number, nodes = 4) => ({
  job: {
    job_id: JOB,
    analysis: "topology",
    kind: "solve",
    status: "running",
    mesh: { nodes },
    topology: { history: Array.from({ length: iteration }, (_, i) => ({ iteration: i + 1 })) },
  },
  threshold: 0.5,
});

/** A scripted backend and worker: files by URL, design requests held until the test answers them. */
function setup() {
  const files = new Map<string, () => ArrayBuffer>();
  const fetched: string[] = [];
  const primed: string[] = [];
  const designs: { req: DesignRequest; at: number; answer: (p: ResultPiece) => void }[] = [];
  const shown: (LiveShown | null)[] = [];
  let density = 4;
  files.set(ROOT + "/result/" + ENCODED + "/mesh.afr", () => unitTetrahedron());
  files.set(
    ROOT + "/result/" + ENCODED + "/density.live.f32",
    () => new Float32Array(density).fill(0.7).buffer,
  );
  const live = createLiveDesign(
    {
      fetchBytes: async (url) => {
        fetched.push(url);
        const file = files.get(url);
        if (!file) throw new Error("HTTP 404");
        return file();
      },
      // The worker takes the bytes: the page's buffer is detached, as posting it does.
      prime: (url, bytes) => {
        primed.push(url);
        structuredClone(bytes, { transfer: [bytes] });
      },
      design: (req) => new Promise((answer) => designs.push({ req, at: Date.now(), answer })),
      root: () => ROOT,
      largeNodes: () => 1_000_000,
      now: () => Date.now(),
    },
    (s) => shown.push(s),
  );
  return {
    live,
    fetched,
    primed,
    designs,
    shown,
    setDensity: (n: number) => (density = n),
    last: () => shown[shown.length - 1] ?? null,
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("live design", () => {
  it("fetches the live mesh once, primes the worker with it and asks for a design with the density", async () => {
    const t = setup();
    t.live.update({ ...running(0) });
    await vi.advanceTimersByTimeAsync(0);
    expect(t.fetched).toEqual([]);
    t.live.update(running(1));
    await vi.advanceTimersByTimeAsync(0);
    t.live.update(running(1));
    await vi.advanceTimersByTimeAsync(0);
    expect(t.fetched.filter((u) => u.endsWith("mesh.afr"))).toEqual([
      ROOT + "/result/" + ENCODED + "/mesh.afr",
    ]);
    expect(t.primed).toEqual([ROOT + "/result/" + ENCODED + "/mesh.afr"]);
    expect(t.designs).toHaveLength(1);
    const req = t.designs[0].req;
    expect(req).toMatchObject({ source: { kind: "local" }, level: 0.5, field: null, disp: null, scale: 0 });
    expect([...req.density!]).toEqual([0.7, 0.7, 0.7, 0.7].map((v) => Math.fround(v)));
    t.designs[0].answer(piece(1));
    await vi.advanceTimersByTimeAsync(0);
    expect(t.last()?.piece?.positions[0]).toBe(1);
    expect(t.last()?.mesh.tets.length).toBe(0);
  });

  it("asks one design at a time, at least 500 ms after the previous start, for the newest iteration", async () => {
    const t = setup();
    t.live.update(running(1));
    await vi.advanceTimersByTimeAsync(0);
    expect(t.designs).toHaveLength(1);
    const first = t.designs[0].at;
    for (const i of [2, 3, 4]) {
      t.live.update(running(i));
      await vi.advanceTimersByTimeAsync(50);
    }
    expect(t.designs).toHaveLength(1);
    t.designs[0].answer(piece(1));
    await vi.advanceTimersByTimeAsync(0);
    await vi.advanceTimersByTimeAsync(first + LIVE_GAP_MS - 1 - Date.now());
    expect(t.designs).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(t.designs).toHaveLength(2);
    expect(t.designs[1].at - first).toBeGreaterThanOrEqual(LIVE_GAP_MS);
    // A changed threshold alone asks again, after the gap.
    t.designs[1].answer(piece(4));
    await vi.advanceTimersByTimeAsync(0);
    t.live.update({ ...running(4), threshold: 0.3 });
    await vi.advanceTimersByTimeAsync(LIVE_GAP_MS);
    expect(t.designs).toHaveLength(3);
    expect(t.designs[2].req.level).toBe(0.3);
    expect(t.designs[2].at - t.designs[1].at).toBeGreaterThanOrEqual(LIVE_GAP_MS);
  });

  it("keeps the previous design when the density does not have one value per node", async () => {
    const t = setup();
    t.live.update(running(1));
    await vi.advanceTimersByTimeAsync(0);
    t.designs[0].answer(piece(1));
    await vi.advanceTimersByTimeAsync(0);
    const before = t.last();
    t.setDensity(3);
    t.live.update(running(2));
    await vi.advanceTimersByTimeAsync(LIVE_GAP_MS);
    expect(t.fetched.filter((u) => u.endsWith("density.live.f32"))).toHaveLength(2);
    expect(t.designs).toHaveLength(1);
    expect(t.last()).toBe(before);
    expect(t.last()?.piece?.positions[0]).toBe(1);
  });

  it("logs a failed live mesh and tries again at a newer iteration; stopping clears the design", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const t = setup();
    const job = running(1);
    t.live.update({ ...job, job: { ...job.job, mesh: { nodes: 2_000_000 } } });
    await vi.advanceTimersByTimeAsync(0);
    expect(t.fetched).toEqual([ROOT + "/result/" + ENCODED + "/mesh.surface.afr"]);
    expect(warn).toHaveBeenCalledWith(LIVE_TEXTS.meshFailed, expect.any(Error));
    t.live.update(running(1));
    await vi.advanceTimersByTimeAsync(0);
    expect(t.fetched).toHaveLength(1);
    t.live.update(running(2));
    await vi.advanceTimersByTimeAsync(0);
    expect(t.fetched.at(-2)).toBe(ROOT + "/result/" + ENCODED + "/mesh.afr");
    expect(t.last()?.jobId).toBe(JOB);
    t.live.update(null);
    expect(t.last()).toBeNull();
    warn.mockRestore();
  });
});
