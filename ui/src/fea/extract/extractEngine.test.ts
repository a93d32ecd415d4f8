import { describe, expect, it, vi } from "vitest";
import { buildZarevora, unitTetrahedron } from "../resultFixtures";
import { ExtractClient, NOTHING, type WorkerLike } from "./extractClient";
import { backendPieceUrl, ExtractEngine } from "./extractEngine";
import type { ExtractAnswer, ExtractRequest, PieceRequest } from "./messages";
import { EXTRACT_TEXTS } from "./scalars";

const URL_A = "http://backend/fea/result/j1/r.afr";
const URL_B = "http://backend/fea/result/j2/r.afr";

/** The unit tetrahedron with t = z as the field "t". */
const zFile = () =>
  unitTetrahedron({
    header: {
      fields: [
        { name: "t", components: 1 },
        { name: "displacement", components: 3 },
      ],
    },
    arrays: { "field:t": { dtype: "f32", shape: [4, 1], data: [0, 0, 0, 1] } },
  });

type FetchAnswer = { status: number; body?: ArrayBuffer | string };

/** An engine whose fetch answers from a table (or waits on a gate), posting into a list. */
function harness(files: Record<string, FetchAnswer | (() => Promise<FetchAnswer>)> = {}) {
  const posted: ExtractAnswer[] = [];
  const fetched: string[] = [];
  const fetch = vi.fn(async (url: string) => {
    fetched.push(url);
    const key = Object.keys(files).find((k) => url.startsWith(k));
    const entry = key === undefined ? { status: 404 } : files[key];
    const answer = typeof entry === "function" ? await entry() : entry;
    return new Response(answer.status === 204 ? null : (answer.body ?? ""), { status: answer.status });
  });
  const engine = new ExtractEngine({
    post: (answer) => posted.push(answer),
    fetch,
    pause: () => new Promise((resolve) => setTimeout(resolve, 0)),
    clientId: "c1",
    now: () => 0,
  });
  return { engine, posted, fetched };
}

const iso = (url: string, level: number, kind: "local" | "sidecar" = "local"): PieceRequest => ({
  what: "iso",
  source: { kind, url },
  field: "t",
  component: 0,
  disp: null,
  scale: 1,
  level,
});

const run = (engine: ExtractEngine, request: ExtractRequest) => engine.receive(request);

describe("extraction engine", () => {
  it("answers an iso from a primed file and the older of two iso requests stale", async () => {
    const { engine, posted, fetched } = harness();
    engine.prime(URL_A, zFile());
    await Promise.all([
      run(engine, { id: 1, type: "piece", req: iso(URL_A, 0.5) }),
      run(engine, { id: 2, type: "piece", req: iso(URL_A, 0.25) }),
    ]);
    expect(fetched).toEqual([]);
    expect(posted.find((a) => a.id === 1)).toEqual({ id: 1, stale: true });
    const second = posted.find((a) => a.id === 2) as { piece: { values: Float32Array } };
    expect([...second.piece.values]).toEqual([0.25, 0.25, 0.25]);
  });

  it.each([
    {
      name: "densities of the wrong length",
      request: {
        id: 1,
        type: "design",
        req: {
          source: { kind: "local", url: URL_A },
          level: 0.5,
          field: null,
          component: 0,
          disp: null,
          scale: 0,
          density: new Float32Array(3),
        },
      },
      error: EXTRACT_TEXTS.densities,
    },
    {
      name: "disp before any surface",
      request: { id: 1, type: "disp", surface: 7, data: new Float32Array(12), components: 3 },
      error: EXTRACT_TEXTS.bvhGone,
    },
    {
      name: "an unknown field",
      request: { id: 1, type: "piece", req: { ...iso(URL_A, 0), field: "nope" } },
      error: "no field nope",
    },
    {
      name: "a flow on a result without grid",
      request: {
        id: 1,
        type: "flow",
        req: { what: "slice", url: URL_A, axis: 0, t: 0.5, quantity: "speed" },
      },
      error: EXTRACT_TEXTS.noFlow,
    },
  ] as { name: string; request: ExtractRequest; error: string }[])(
    "refuses $name",
    async ({ request, error }) => {
      const { engine, posted } = harness();
      engine.prime(URL_A, zFile());
      await run(engine, request);
      expect(posted).toEqual([{ id: 1, error }]);
    },
  );

  it("answers a design as the marched density and the clipped surface, winding kept", async () => {
    const { engine, posted } = harness();
    engine.prime(URL_A, zFile());
    await run(engine, {
      id: 1,
      type: "design",
      req: {
        source: { kind: "local", url: URL_A },
        level: 0.5,
        field: null,
        component: 0,
        disp: null,
        scale: 0,
        density: Float32Array.from([0, 0, 0, 1]),
      },
    });
    const { piece } = posted[0] as { piece: { indices: Uint32Array; positions: Float32Array } };
    // One marched triangle, and the three surface triangles touching the top corner clipped to it.
    expect(piece.indices.length / 3).toBe(4);
  });

  it("keeps the surface's structure for displacement boxes", async () => {
    const { engine, posted } = harness();
    const nodes = Float32Array.from([0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1]);
    const tris = Uint32Array.from([0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3]);
    await run(engine, {
      id: 5,
      type: "surface",
      nodes,
      tris,
      triFace: Int32Array.from([0, 1, 2, 3]),
      lod: true,
    });
    const surface = posted[0] as { surface: { id: number; bvh: { child: Uint32Array }; lod: unknown } };
    expect(surface.surface.id).toBe(5);
    expect([...surface.surface.bvh.child]).toEqual([0, 4]);
    expect(surface.surface.lod).not.toBeNull();
    await run(engine, {
      id: 6,
      type: "disp",
      surface: 5,
      data: Float32Array.from([0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0, -1]),
      components: 3,
    });
    expect([...(posted[1] as { dispBox: Float32Array }).dispBox]).toEqual([0, 0, -1, 0, 0, 2]);
  });

  it("loads the newer address when one is asked while another loads, and retries a failed load", async () => {
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    let failB = true;
    const { engine, posted, fetched } = harness({
      [URL_A]: async () => {
        await gate;
        return { status: 200, body: zFile() };
      },
      [URL_B]: async () => (failB ? { status: 503 } : { status: 200, body: zFile() }),
    });
    const first = run(engine, { id: 1, type: "piece", req: iso(URL_A, 0.5) });
    const second = run(engine, { id: 2, type: "edges", tris: new Uint32Array(0), nodes: 0 });
    const third = run(engine, {
      id: 3,
      type: "piece",
      req: { ...iso(URL_B, 0.5), what: "slice", normal: [0, 0, 1] },
    });
    await Promise.all([second, third]);
    expect(posted.find((a) => a.id === 3)).toEqual({ id: 3, error: "HTTP 503" });
    failB = false;
    await run(engine, {
      id: 4,
      type: "piece",
      req: { ...iso(URL_B, 0.5), what: "slice", normal: [0, 0, 1] },
    });
    expect(fetched).toEqual([URL_A, URL_B, URL_B]);
    expect("piece" in posted.find((a) => a.id === 4)!).toBe(true);
    release();
    await first;
    expect("piece" in posted.find((a) => a.id === 1)!).toBe(true);
  });

  it.each([
    { status: 204, answer: { id: 1, stale: true } },
    { status: 500, body: "x", answer: { id: 1, error: "HTTP 500: x" } },
  ])("reads a backend answer of $status", async ({ status, body, answer }) => {
    const { engine, posted } = harness({ "http://backend/fea/extract/j1/r.afr": { status, body } });
    await run(engine, {
      id: 1,
      type: "piece",
      req: iso("http://backend/fea/extract/j1/r.afr", 0.5, "sidecar"),
    });
    expect(posted).toEqual([answer]);
  });

  it("decodes a backend piece", async () => {
    const piece = buildZarevora({
      arrays: {
        positions: { dtype: "f32", data: [0, 0, 0, 1, 0, 0, 0, 1, 0] },
        values: { dtype: "f32", data: [1, 2, 3] },
        indices: { dtype: "u32", data: [0, 1, 2] },
      },
    });
    const { engine, posted } = harness({ "http://backend/x": { status: 200, body: piece } });
    await run(engine, { id: 1, type: "piece", req: iso("http://backend/x", 0.5, "sidecar") });
    expect([...(posted[0] as { piece: { values: Float32Array } }).piece.values]).toEqual([1, 2, 3]);
  });

  it("builds the backend's address with the request as query parameters", () => {
    const url = backendPieceUrl(
      {
        ...iso("http://b/fea/extract/j/r.afr", 0.5, "sidecar"),
        what: "slice",
        field: "von_mises@2",
        disp: "displacement@2",
        origin: [0, 0, 1.5],
        normal: [0, 0, 1],
      },
      "c1",
      9,
    );
    const query = new URL(url).searchParams;
    expect(Object.fromEntries(query)).toEqual({
      what: "slice",
      field: "von_mises@2",
      component: "0",
      scale: "1",
      client: "c1",
      seq: "9",
      disp: "displacement@2",
      origin: "0,0,1.5",
      normal: "0,0,1",
      level: "0.5",
    });
  });
});

/** A worker that runs an engine in this thread, failing on demand. */
class LocalWorker implements WorkerLike {
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  terminated = false;
  failNext = false;
  readonly engine = new ExtractEngine({
    post: (answer) => queueMicrotask(() => this.onmessage?.({ data: answer } as MessageEvent)),
    fetch: () => Promise.resolve(new Response(null, { status: 404 })),
    pause: () => new Promise((resolve) => setTimeout(resolve, 0)),
    clientId: "c",
    now: () => 0,
  });
  postMessage(message: unknown) {
    if (this.failNext) {
      this.failNext = false;
      queueMicrotask(() => this.onerror?.({ message: "", preventDefault() {} } as ErrorEvent));
      return;
    }
    void this.engine.receive(message as ExtractRequest);
  }
  terminate() {
    this.terminated = true;
  }
}

describe("extraction client", () => {
  function client() {
    const made: LocalWorker[] = [];
    const extract = new ExtractClient(() => {
      const worker = new LocalWorker();
      made.push(worker);
      return worker;
    });
    return { extract, made };
  }

  it("answers the first of two iso requests in a row with nothing", async () => {
    const { extract } = client();
    const bytes = zFile();
    extract.prime(URL_A, bytes);
    const first = extract.piece(iso(URL_A, 0.5));
    const second = extract.piece(iso(URL_A, 0.75));
    expect(await first).toBe(NOTHING);
    const piece = await second;
    expect(piece !== NOTHING && [...piece.values]).toEqual([0.75, 0.75, 0.75]);
  });

  it("raises a worker's error text and keeps both workers apart", async () => {
    const { extract, made } = client();
    await expect(extract.disp(1, new Float32Array(3), 3)).rejects.toThrow(EXTRACT_TEXTS.bvhGone);
    expect(await extract.edges(Uint32Array.from([0, 1, 2]), 3)).toEqual(Uint32Array.from([0, 1, 0, 2, 1, 2]));
    expect(made.length).toBe(2);
  });

  it("rejects the pending requests of a failed worker and starts a fresh one for the next", async () => {
    const { extract, made } = client();
    await extract.edges(Uint32Array.from([0, 1, 2]), 3);
    made[0].failNext = true;
    await expect(extract.edges(Uint32Array.from([0, 1, 2]), 3)).rejects.toThrow(EXTRACT_TEXTS.workerFailed);
    expect(made[0].terminated).toBe(true);
    expect(await extract.edges(Uint32Array.from([0, 1, 2]), 3)).toEqual(Uint32Array.from([0, 1, 0, 2, 1, 2]));
    expect(made.length).toBe(2);
  });
});
