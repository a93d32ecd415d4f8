// The print session against a scripted host: what it sends, what it selects,
// what it tells, and what the viewport gets; the overhang check on fake timers.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RpcError, type ApplyResult } from "../backend";
import { fieldOutcome } from "./fieldEdit";
import { PlateFeed } from "./printFeed";
import type { PrintHost, PrintViewport } from "./printHost";
import { OVERHANG_DELAY_MS, PrintSession } from "./printSession";
import { initialPrintState, printState } from "./printStore";
import { decodeTransform, encodeTransform, multiply, translation, worldToFrame } from "./transforms";
import { boxOf, type PrintBody } from "./plateModel";

function boxBody(
  id: string,
  min: number[],
  max: number[],
  extra: Partial<PrintBody["meta"]> = {},
): PrintBody {
  const positions: number[] = [];
  for (const x of [min[0], max[0]])
    for (const y of [min[1], max[1]]) for (const z of [min[2], max[2]]) positions.push(x, y, z);
  return { meta: { id, name: id.toUpperCase(), ...extra }, positions };
}

interface Scripted {
  host: PrintHost;
  requests: [string, Record<string, unknown>][];
  ops: Record<string, unknown>[];
  toasts: [string, string][];
  answer: Record<string, (params: Record<string, unknown>) => unknown>;
  result: (op: Record<string, unknown>) => ApplyResult;
  doc: { build_jobs?: unknown };
  bodies: PrintBody[];
}

function scripted(): Scripted {
  const s: Scripted = {
    requests: [],
    ops: [],
    toasts: [],
    answer: {},
    result: () => ({ ok: true, revision: 1 }),
    doc: {},
    bodies: [],
    host: undefined as unknown as PrintHost,
  };
  s.host = {
    async request(method, params) {
      s.requests.push([method, params]);
      const answer = s.answer[method];
      if (!answer) throw new Error("method " + method + " not found");
      return answer(params);
    },
    async apply(op) {
      s.ops.push(op);
      return s.result(op);
    },
    async refreshDoc() {},
    docId: () => "doc-1",
    document: () => s.doc,
    bodies: () => s.bodies,
    bodyShown: () => true,
    toast: (kind, text) => void s.toasts.push([kind, text]),
  };
  return s;
}

const job = (parts: unknown[], extra: Record<string, unknown> = {}) => [
  { id: "j1", name: "Build 1", family: "fff", plates: [{ id: "p1", name: "Plate 1", parts }], ...extra },
];

let s: Scripted;
let session: PrintSession;

beforeEach(() => {
  printState().set(initialPrintState());
  s = scripted();
  session = new PrintSession({ host: () => s.host });
});

describe("settings and profiles", () => {
  it("tells a failed schema and profile list once per connection", async () => {
    for (let visit = 0; visit < 2; visit++) {
      session.follow();
      await Promise.resolve();
      await session.loadSchema();
      await session.loadProfiles("fff");
    }
    expect(s.toasts).toEqual([
      ["error", "AM settings: method am.settings_schema not found"],
      ["error", "AM profiles: method am.profiles not found"],
    ]);
    session.reconnected();
    await session.loadSchema();
    expect(s.toasts).toHaveLength(3);
  });

  it("saves a cleared value as null against the version it read, then reads the list again", async () => {
    s.answer["am.profile_update"] = () => ({ profile: { id: "P" } });
    s.answer["am.profiles"] = () => ({ profiles: [] });
    printState().set({
      resolved: { "P@": { profile: { id: "P", kind: "process", name: "P", settings: {} }, values: {} } },
    });
    expect(
      await session.updateProfile({ id: "P", version: 4, family: "fff" }, "P", { k: 1, j: 2 }, { j: 3 }),
    ).toBe("P");
    expect(s.requests[0]).toEqual([
      "am.profile_update",
      { id: "P", name: "P", settings: { j: 3, k: null }, expected_version: 4 },
    ]);
    expect(s.requests[1]).toEqual(["am.profiles", { family: "fff" }]);
    expect(printState().resolved).toEqual({});
  });

  it("creates a job with the family's default profiles and selects it and its first plate", async () => {
    s.answer["am.profiles"] = () => ({
      profiles: [
        { id: "m-child", kind: "machine", name: "B", builtin: true, inherits: "m" },
        { id: "m", kind: "machine", name: "A", builtin: true },
        { id: "pla", kind: "material", name: "PLA" },
      ],
    });
    s.answer["am.job_create"] = () => ({ ok: true, report: { job_id: "j9", plate_ids: ["p9"] } });
    expect(await session.createJob("Build 1", "fff")).toBe("j9");
    expect(s.requests[1]).toEqual([
      "am.job_create",
      {
        doc_id: "doc-1",
        family: "fff",
        name: "Build 1",
        machine: { id: "m" },
        material: { id: "pla" },
        process: null,
      },
    ]);
    expect(printState()).toMatchObject({ jobId: "j9", plateId: "p9", partId: null });
  });

  it.each([
    [
      { ok: false, errors: [{ message: "no machine" }, { message: "no material" }] },
      "no machine\nno material",
    ],
    [{ ok: false }, "the change was rejected"],
  ])("tells a refused method: %j", async (answer, text) => {
    s.answer["am.profiles"] = () => ({ profiles: [] });
    s.answer["am.job_create"] = () => answer;
    expect(await session.createJob("Build 1", "fff")).toBeNull();
    expect(s.toasts).toEqual([["error", text]]);
    expect(printState().jobId).toBeNull();
  });
});

describe("refused part operations", () => {
  it.each([
    [() => ({ ok: false, revision: -1, errors: [{ code: "x", message: "no plate" }] }), "no plate"],
    [() => ({ ok: false, revision: -1 }), "the change was rejected"],
    [
      () => {
        throw new RpcError({ code: -32003, message: "the document is read-only" });
      },
      "the document is read-only",
    ],
    [
      () => {
        throw new RpcError({
          code: -32603,
          message: "failed",
          data: { errors: [{ message: "a" }, { message: "b" }] },
        });
      },
      "a\nb",
    ],
  ])("tells the backend's reason: %#", async (result, text) => {
    s.doc.build_jobs = job([]);
    s.bodies = [boxBody("a", [0, 0, 0], [40, 10, 10])];
    s.result = result as () => ApplyResult;
    await session.addSelected(["a"]);
    expect(s.toasts).toEqual([["error", text]]);
  });
});

describe("placing parts", () => {
  it("asks for a selection first", async () => {
    await session.addSelected([]);
    expect(s.toasts).toEqual([["info", "Select bodies first (in the model or the browser)"]]);
    expect(s.ops).toEqual([]);
  });

  it("adds the selected bodies in a row and selects the last new part", async () => {
    s.doc.build_jobs = job([]);
    s.bodies = [
      boxBody("a", [0, 0, 0], [40, 10, 10]),
      boxBody("b", [0, 0, 0], [20, 10, 10]),
      boxBody("s", [0, 0, 0], [1, 1, 1], { kind: "sketch" }),
    ];
    s.result = () => ({ ok: true, revision: 2, report: { part_ids: ["x", "y"] } });
    await session.addSelected(["a", "b", "s", "a"]);
    expect(s.ops).toEqual([
      {
        op: "am.part_add",
        job_id: "j1",
        plate_id: "p1",
        parts: [
          { body: "a", name: "A", transform: encodeTransform(translation(77.5, 105, 0)) },
          { body: "b", name: "B", transform: encodeTransform(translation(122.5, 105, 0)) },
        ],
      },
    ]);
    expect(printState().partId).toBe("y");
  });

  it("copies a part with the next free names, one part width and the spacing apart", async () => {
    s.doc.build_jobs = job([
      { id: "x", name: "Bracket (2)", body: "a", overrides: { infill: 20 } },
      { id: "y", name: "Bracket", body: "a", transform: encodeTransform(translation(100, 0, 0)) },
    ]);
    s.bodies = [boxBody("a", [0, 0, 0], [40, 10, 10])];
    printState().set({ jobId: "j1", plateId: "p1", partId: "x" });
    await session.copies(2);
    const [op] = s.ops as { parts: Record<string, unknown>[] }[];
    expect(op.parts).toEqual([
      {
        body: "a",
        name: "Bracket (3)",
        transform: encodeTransform(translation(45, 0, 0)),
        overrides: { infill: 20 },
      },
      {
        body: "a",
        name: "Bracket (4)",
        transform: encodeTransform(translation(90, 0, 0)),
        overrides: { infill: 20 },
      },
    ]);
  });

  it("refuses to move a part whose body is not shown", async () => {
    s.doc.build_jobs = job([{ id: "x", name: "Gone", body: "missing" }]);
    printState().set({ jobId: "j1", plateId: "p1", partId: "x" });
    await session.drop();
    expect(s.toasts).toEqual([["error", "Gone: its body is not shown in the model"]]);
    expect(s.ops).toEqual([]);
  });

  it("drops a mirrored part and stores its matrix", async () => {
    s.doc.build_jobs = job([{ id: "x", body: "a" }]);
    s.bodies = [boxBody("a", [0, 0, 5], [10, 10, 15])];
    printState().set({ jobId: "j1", plateId: "p1", partId: "x" });
    await session.mirror(2);
    const [op] = s.ops as { transform: { kind: string; matrix: number[] } }[];
    expect(op.transform.kind).toBe("matrix");
    expect(op.transform.matrix.slice(8, 12)).toEqual([0, 0, -1, 15]);
  });
});

describe("the plate in the viewport", () => {
  const fakeViewport = () => {
    const calls: unknown[][] = [];
    const viewport: PrintViewport = {
      setBodyMatrix: (...args) => void calls.push(["setBodyMatrix", ...args]),
      setGroundGrid: (on) => void calls.push(["setGroundGrid", on]),
      setBuildVolume: (volume) => void calls.push(["setBuildVolume", volume?.size ?? null]),
      fitBuildVolume: (animate) => void calls.push(["fitBuildVolume", animate]),
      project: () => ({ x: 0, y: 0 }),
      onRender: () => () => {},
      getCameraState: () => ({ direction: [0, 0, -1] }),
    };
    return { viewport, calls };
  };

  it("moves a body for its first part and draws a copy for the second; leaving takes both back", () => {
    s.doc.build_jobs = job([
      { id: "x", body: "a", transform: encodeTransform(translation(10, 0, 0)) },
      { id: "y", body: "a", transform: encodeTransform(translation(60, 0, 0)) },
    ]);
    s.bodies = [boxBody("a", [0, 0, 0], [40, 10, 10]), boxBody("b", [0, 0, 0], [1, 1, 1])];
    const layers = { setBuildVolume: vi.fn(), setCopies: vi.fn(), setPlateBodies: vi.fn() };
    const feed = new PlateFeed(layers);
    const { viewport, calls } = fakeViewport();
    feed.update(viewport, session.view(), 0);
    expect(calls).toEqual([
      ["setBodyMatrix", "a", translation(10, 0, 0)],
      ["setGroundGrid", false],
      ["setBuildVolume", [220, 220, 250]],
      ["fitBuildVolume", false],
    ]);
    expect(layers.setCopies).toHaveBeenLastCalledWith([{ bodyId: "a", matrix: translation(60, 0, 0) }]);
    expect(layers.setPlateBodies).toHaveBeenLastCalledWith(["a"]);
    expect(layers.setBuildVolume).toHaveBeenLastCalledWith({
      shape: "box",
      min: [0, 0, 0],
      size: [220, 220, 250],
      zones: [],
      reach: null,
    });
    calls.length = 0;
    feed.update(viewport, session.view(), 1);
    expect(calls).toEqual([
      ["setBuildVolume", [220, 220, 250]],
      ["fitBuildVolume", true],
    ]);
    calls.length = 0;
    feed.update(viewport, null, 1);
    expect(calls).toEqual([
      ["setBodyMatrix", "a", null],
      ["setGroundGrid", true],
    ]);
    expect(layers.setCopies).toHaveBeenLastCalledWith([]);
    expect(layers.setPlateBodies).toHaveBeenLastCalledWith(null);
  });
});

describe("overhangs", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("asks 250 ms after the last change, never while dragging, and merges the maps", async () => {
    session = new PrintSession({ host: () => s.host, timers: { setTimeout, clearTimeout } });
    const maps: unknown[] = [];
    session.onMap = (map) => void maps.push(map);
    s.doc.build_jobs = job([{ id: "x", body: "a", transform: encodeTransform(translation(5, 0, 0)) }]);
    s.bodies = [boxBody("a", [0, 0, 0], [1, 1, 1])];
    s.answer["inspect.overhang"] = () => ({
      ok: true,
      summary: "2 faces",
      map: { quantity: "overhang", bodies: [{ body: "a", positions: [], indices: [], values: [] }] },
    });
    printState().set({ overhangs: true });
    session.scheduleOverhangs();
    vi.advanceTimersByTime(200);
    session.scheduleOverhangs();
    vi.advanceTimersByTime(OVERHANG_DELAY_MS - 1);
    expect(s.requests).toEqual([]);
    printState().set({ draft: { partId: "x", matrix: translation(0, 0, 0) } });
    session.scheduleOverhangs();
    vi.advanceTimersByTime(1000);
    expect(s.requests).toEqual([]);
    printState().set({ draft: null });
    session.scheduleOverhangs();
    await vi.advanceTimersByTimeAsync(OVERHANG_DELAY_MS);
    expect(s.requests).toEqual([
      ["inspect.overhang", { doc_id: "doc-1", bodies: ["a"], direction: [0, 0, 1], map: true }],
    ]);
    expect(printState().overhangResults).toEqual({
      x: { ok: true, summary: "2 faces", map: expect.anything() },
    });
    expect(maps).toEqual([
      {
        quantity: "overhang",
        bodies: [{ body: "a", positions: [], indices: [], values: [], matrix: translation(5, 0, 0) }],
      },
    ]);
    session.stopOverhangs();
    expect(maps[1]).toBeNull();
    expect(printState().overhangResults).toEqual({});
  });
});

describe("a typed field", () => {
  it.each([
    ["enter", "12", "10", { commit: "12" }],
    ["blur", "12", "10", { commit: "12" }],
    ["enter", "10", "10", null],
    ["escape", "12", "10", { restore: "10" }],
  ] as const)("on %s with %s over %s", (event, draft, shown, outcome) => {
    expect(fieldOutcome(event, draft, shown)).toEqual(outcome);
  });
});

describe("orienting by a coordinate system", () => {
  it("applies the stored placement in the frame, centres the part and stores it with the frame", async () => {
    // A frame turned a quarter about Z at (100, 0, 0): its x axis is the world's y.
    const frame = { origin: [100, 0, 0], x: [0, 1, 0], y: [-1, 0, 0], z: [0, 0, 1] } as const;
    s.doc.build_jobs = job([{ id: "x", body: "a" }]);
    s.bodies = [
      boxBody("a", [100, 0, 0], [140, 10, 10]),
      { meta: { id: "c1/csys", csys: frame as never, kind: "construction" }, positions: [] },
    ];
    printState().set({ jobId: "j1", plateId: "p1", partId: "x" });
    await session.orientBy("c1");
    const [op] = s.ops as { transform: unknown; csys?: string }[];
    expect(op.csys).toBe("c1");
    const effective = multiply(decodeTransform(op.transform), worldToFrame(frame as never));
    const placed = boxOf(s.bodies.slice(0, 1), effective)!;
    expect(
      [placed.max[0] - placed.min[0], placed.max[1] - placed.min[1]].map((v) => Math.round(v * 1e6) / 1e6),
    ).toEqual([10, 40]);
    expect(
      [(placed.min[0] + placed.max[0]) / 2, (placed.min[1] + placed.max[1]) / 2, placed.min[2]].map(
        (v) => Math.round(v * 1e6) / 1e6 + 0,
      ),
    ).toEqual([110, 110, 0]);

    s.ops.length = 0;
    await session.orientBy(null);
    expect(s.ops[0]).toMatchObject({ clear_csys: true });
  });
});

describe("the job's profiles", () => {
  it("asks once for a profile the backend cannot give, until asked afresh or reconnected", async () => {
    s.doc.build_jobs = job([], { machine: { id: "m", version: 2 } });
    for (let visit = 0; visit < 3; visit++) {
      session.follow();
      await session.resolve("m", 2);
    }
    expect(s.requests.filter(([method]) => method === "am.profile_get")).toEqual([
      ["am.profile_get", { id: "m", version: 2 }],
    ]);
    s.answer["am.profile_get"] = () => ({
      profile: { id: "m", kind: "machine", name: "M", settings: {} },
      values: { build_volume: [100, 100, 100] },
    });
    session.reconnected();
    session.follow();
    await session.resolve("m", 2);
    expect(session.view().space.size).toEqual([100, 100, 100]);
  });
});
