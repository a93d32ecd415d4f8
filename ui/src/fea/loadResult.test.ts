import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { memoryStorage } from "../base/testing";
import { mainState } from "../store";
import { feaState, type JobRecord } from "./feaStore";
import { feaRoot, largeNodes, loadResult, RESULTS_KEEP } from "./loadResult";
import { cfdGrid, surfaceOnly, unitTetrahedron } from "./resultFixtures";

const BACKEND = "http://127.0.0.1:9/";
const ROOT = "http://127.0.0.1:9/fea";

class FakeExtractClient {
  primed: { url: string; bytes: ArrayBuffer }[] = [];
  prime(url: string, bytes: ArrayBuffer) {
    this.primed.push({ url, bytes });
  }
}

let files: Map<string, ArrayBuffer | number>;
let fetched: string[];
let served: ArrayBuffer[];

beforeEach(() => {
  feaState().reset();
  mainState().setBackendUrl(BACKEND);
  files = new Map();
  fetched = [];
  served = [];
  vi.stubGlobal(
    "fetch",
    vi.fn(async (url: string) => {
      fetched.push(url);
      const file = files.get(url);
      if (file === undefined || typeof file === "number")
        return new Response(null, { status: (file as number) ?? 404 });
      served.push(file);
      return { ok: true, status: 200, arrayBuffer: async () => file } as unknown as Response;
    }),
  );
});

afterEach(() => {
  vi.unstubAllGlobals();
  mainState().setBackendUrl(null);
});

const job = (fields: Partial<JobRecord> = {}): JobRecord => ({
  job_id: "j1",
  study_id: "s1",
  kind: "solve",
  analysis: "static",
  status: "ok",
  result_file: "result.afr",
  ...fields,
});

const state = (id: string) => feaState().results.get(id);

describe("the simulation root and the large-model limit", () => {
  it.each([
    ["http://127.0.0.1:9/", "http://127.0.0.1:9/fea"],
    ["http://127.0.0.1:9//", "http://127.0.0.1:9/fea"],
    ["http://127.0.0.1:9", "http://127.0.0.1:9/fea"],
    [null, null],
  ])("root of %s is %s", (url, root) => {
    expect(feaRoot(url)).toBe(root);
  });

  it.each([
    [{}, 1_000_000],
    [{ "kelda.fea.largeNodes": "500000" }, 500_000],
    [{ "kelda.fea.largeNodes": "-3" }, 1_000_000],
    [{ "kelda.fea.largeNodes": "many" }, 1_000_000],
  ])("with %j results above %i nodes load as surfaces", (stored, limit) => {
    expect(largeNodes(memoryStorage(stored))).toBe(limit);
  });
});

describe("loading a job's result", () => {
  const large = memoryStorage({ "kelda.fea.largeNodes": "500000" });

  it("downloads the surface-only variant of a large static job and extracts on the backend", async () => {
    files.set(ROOT + "/result/j1/result.surface.afr", surfaceOnly());
    const client = new FakeExtractClient();
    await loadResult(job({ mesh: { nodes: 600_000 } }), client, large);
    expect(fetched).toEqual([ROOT + "/result/j1/result.surface.afr"]);
    expect(state("j1")).toMatchObject({
      state: "ready",
      source: { kind: "sidecar", url: ROOT + "/extract/j1/result.afr" },
    });
    expect(client.primed).toEqual([]);
  });

  it("downloads a large CFD job's full file and primes the worker with a copy", async () => {
    files.set(ROOT + "/result/j1/result.afr", cfdGrid());
    const client = new FakeExtractClient();
    await loadResult(job({ analysis: "cfd", summary: { mesh: { nodes: 600_000 } } }), client, large);
    expect(fetched).toEqual([ROOT + "/result/j1/result.afr"]);
    expect(client.primed.map((p) => p.url)).toEqual([ROOT + "/result/j1/result.afr"]);
    expect(client.primed[0].bytes).not.toBe(served[0]);
    expect(state("j1")).toMatchObject({
      state: "ready",
      source: { kind: "local", url: ROOT + "/result/j1/result.afr" },
    });
    expect(feaState().field).toBe("cp");
  });

  it("keeps a surface copy of a full solve file and hands the bytes to the worker", async () => {
    files.set(ROOT + "/result/j1/result.afr", unitTetrahedron());
    const client = new FakeExtractClient();
    await loadResult(job(), client);
    expect(client.primed[0].bytes).toBe(served[0]);
    const loaded = state("j1");
    if (loaded?.state !== "ready") throw new Error("not loaded");
    expect(loaded.result.tets.length).toBe(0);
    expect(loaded.result.nodes.buffer).not.toBe(served[0]);
    expect(feaState().field).toBe("von_mises");
  });

  it("primes nothing for a mesh job", async () => {
    files.set(ROOT + "/result/j1/mesh.afr", unitTetrahedron());
    const client = new FakeExtractClient();
    await loadResult(job({ kind: "mesh", result_file: "mesh.afr" }), client);
    expect(client.primed).toEqual([]);
    expect(state("j1")?.state).toBe("ready");
  });

  it("stores a 404 as the job's error and tries again when shown again", async () => {
    const client = new FakeExtractClient();
    await loadResult(job(), client);
    expect(state("j1")).toEqual({ state: "error", message: "Error: HTTP 404" });
    files.set(ROOT + "/result/j1/result.afr", unitTetrahedron());
    await loadResult(job(), client);
    expect(fetched.length).toBe(2);
    expect(state("j1")?.state).toBe("ready");
  });

  it("leaves a loading or loaded job alone", async () => {
    files.set(ROOT + "/result/j1/result.afr", unitTetrahedron());
    const client = new FakeExtractClient();
    await Promise.all([loadResult(job(), client), loadResult(job(), client)]);
    await loadResult(job(), client);
    expect(fetched.length).toBe(1);
  });

  it("drops the oldest result when a fifth loads", async () => {
    const client = new FakeExtractClient();
    for (let i = 1; i <= RESULTS_KEEP + 1; i++) {
      files.set(ROOT + "/result/j" + i + "/result.afr", unitTetrahedron());
      await loadResult(job({ job_id: "j" + i }), client);
    }
    expect([...feaState().results.keys()]).toEqual(["j2", "j3", "j4", "j5"]);
  });

  it("shows mode 1 of a modal result", async () => {
    files.set(
      ROOT + "/result/j1/result.afr",
      unitTetrahedron({
        header: {
          analysis: "modal",
          fields: [
            { name: "mode_2", components: 3 },
            { name: "mode_1", components: 3 },
          ],
        },
        arrays: {
          "field:mode_1": { dtype: "f32", shape: [4, 3], data: new Array(12).fill(1) },
          "field:mode_2": { dtype: "f32", shape: [4, 3], data: new Array(12).fill(2) },
        },
      }),
    );
    feaState().set({ field: "von_mises", frame: 3, playing: true });
    await loadResult(job({ analysis: "modal" }), new FakeExtractClient());
    expect(feaState()).toMatchObject({ field: "mode_1", frame: null, playing: false });
  });

  it("encodes the job id and file name as path segments", async () => {
    await loadResult(job({ job_id: "a/b", result_file: "r?x.afr" }), new FakeExtractClient());
    expect(fetched).toEqual([ROOT + "/result/a%2Fb/r%3Fx.afr"]);
  });

  it("fails without a backend URL, and skips a job without a result file", async () => {
    mainState().setBackendUrl(null);
    await loadResult(job(), new FakeExtractClient());
    expect(state("j1")).toEqual({ state: "error", message: "Error: no backend URL" });
    await loadResult(job({ job_id: "j2", result_file: undefined }), new FakeExtractClient());
    expect(state("j2")).toBeUndefined();
  });

  it("stores a broken file's reader message", async () => {
    files.set(ROOT + "/result/j1/result.afr", new Uint8Array(15).buffer);
    await loadResult(job(), new FakeExtractClient());
    expect(state("j1")).toEqual({ state: "error", message: "Error: not an kelda-fea result file" });
  });
});
