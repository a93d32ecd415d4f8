import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setFeaHost } from "../feaApi";
import { ScriptedHost } from "../scriptedHost";
import { createIsoBody, fieldContour } from "./derivedCalls";
import {
  buildPatch,
  contour,
  LEVEL_SET_START,
  LEVEL_SET_TEXTS,
  levelOf,
  levelSetLine,
  resolveFaces,
  toggleFace,
} from "./levelSet";

/** A surface of triangles on face 0 (and one on face 1), the field given per node. */
function mesh(nodes: number[][], tris: number[][], faces?: number[]) {
  return {
    nodes: nodes.flat(),
    tris: tris.flat(),
    triFace: faces ?? tris.map(() => 0),
  };
}

const single = mesh(
  [
    [0, 0, 0],
    [1, 0, 0],
    [0, 1, 0],
  ],
  [[0, 1, 2]],
);

/** Six triangles around a centre node 0, ring nodes 1..6. */
const fan = mesh(
  [
    [0, 0, 0],
    ...Array.from({ length: 6 }, (_, k) => [Math.cos((k * Math.PI) / 3), Math.sin((k * Math.PI) / 3), 0]),
  ],
  Array.from({ length: 6 }, (_, k) => [0, 1 + k, 1 + ((k + 1) % 6)]),
);

describe("level set on faces", () => {
  it.each([
    [[0, 1, 0], 0.5, "1 contour line(s), 0 closed; on the faces 0 .. 1 MPa"],
    [[0, 0.2, 0.3], 0.5, LEVEL_SET_TEXTS.allBelow],
    [[0, 0.2, 0.5], 0.5, LEVEL_SET_TEXTS.allBelow],
    [[0.6, 0.7, 0.8], 0.5, LEVEL_SET_TEXTS.allAbove],
  ])("corners %j at level %s: %s", (values, level, line) => {
    const patch = buildPatch(single, [0], (n) => values[n], 0);
    expect(levelSetLine(patch, level, "MPa")).toBe(line);
  });

  it("crosses a single triangle on its two changing edges", () => {
    const c = contour(
      buildPatch(single, [0], (n) => [0, 1, 0][n], 0),
      0.5,
    );
    expect(c.chains).toEqual([
      [
        [0.5, 0, 0],
        [0.5, 0.5, 0],
      ],
    ]);
    expect(c.segments).toHaveLength(6);
  });

  it("chains the segments of neighbouring triangles into one closed loop around a peak", () => {
    const patch = buildPatch(fan, [0], (n) => (n === 0 ? 1 : 0), 0);
    const c = contour(patch, 0.5);
    expect(c.chains).toHaveLength(1);
    expect(c.chains[0]).toHaveLength(6);
    expect(c.closed).toBe(1);
    expect(levelSetLine(patch, 0.5, "K")).toBe("1 contour line(s), 1 closed; on the faces 0 .. 1 K");
  });

  it("chains two triangles sharing a crossed edge into one open line", () => {
    const strip = mesh(
      [
        [0, 0, 0],
        [1, 0, 0],
        [0, 1, 0],
        [1, 1, 0],
      ],
      [
        [0, 1, 2],
        [1, 3, 2],
      ],
    );
    const c = contour(
      buildPatch(strip, [0], (n) => [0, 1, 0, 1][n], 0),
      0.5,
    );
    expect(c.chains).toHaveLength(1);
    expect(c.chains[0]).toHaveLength(3);
    expect(c.closed).toBe(0);
  });

  it("takes only the picked faces' triangles", () => {
    const two = mesh(
      [
        [0, 0, 0],
        [1, 0, 0],
        [0, 1, 0],
        [5, 5, 5],
      ],
      [
        [0, 1, 2],
        [1, 3, 2],
      ],
      [0, 1],
    );
    const patch = buildPatch(two, [1], (n) => n, 0);
    expect(patch.corners).toHaveLength(3);
    expect(patch.range).toEqual([1, 3]);
  });

  it("smooths halfway toward the neighbours' mean each pass, from the previous pass's values, up to 200 passes", () => {
    const raw = buildPatch(fan, [0], (n) => (n === 0 ? 6 : 0), 0);
    expect(raw.values[0]).toBe(6);
    const once = buildPatch(fan, [0], (n) => (n === 0 ? 6 : 0), 1);
    // Centre: 6 + 0.5 (0 − 6); a ring node: its neighbours are the centre and two ring nodes.
    expect(once.values[0]).toBe(3);
    expect(once.values[1]).toBeCloseTo(1);
    const capped = buildPatch(fan, [0], (n) => (n === 0 ? 6 : 0), 500);
    expect(Array.from(capped.values)).toEqual(
      Array.from(buildPatch(fan, [0], (n) => (n === 0 ? 6 : 0), 200).values),
    );
  });

  it("defaults the level to the middle of the range", () => expect(levelOf(LEVEL_SET_START, [2, 6])).toBe(4));

  it.each([
    [[1, 2], 2, [1]],
    [[1, 2], 3, [1, 2, 3]],
    [[1], -1, [1]],
  ])("a click on a triangle of face %j toggles face %i", (faces, face, expected) =>
    expect(toggleFace({ ...LEVEL_SET_START, faces }, face).faces).toEqual(expected),
  );

  const header = {
    bodies: [{ id: "ext/body[0]" }, { id: "body[1]@asm/inst2" }],
    faces: [
      { refs: [{ body: 0, index: 2 }] },
      { refs: [{ body: 1, index: 1 }] },
      { refs: [{ body: 0, index: 1 }] },
      { refs: [{ body: 0, index: 9 }] },
    ],
  };
  const bodies = [
    { id: "ext/body[0]", faces: [{ name: "?/lost" }, { name: "ext/top" }] },
    { id: "part/body[1]", occurrence_id: "asm/inst1", faces: [{ name: "cut/side" }] },
    { id: "part/body[1]", occurrence_id: "asm/inst2", faces: [{ name: "cut/end" }] },
  ];

  it("resolves picked faces through the header to the model's faces, an instance's with its occurrence", () => {
    const out = resolveFaces(header, [0, 1, 2, 3], bodies);
    expect(out.refs).toEqual([
      { kind: "face", feature_id: "ext", role: "top" },
      { kind: "face", feature_id: "cut", role: "end", occurrence: "asm/inst2" },
    ]);
    expect(out.severalBodies).toBe(true);
    expect(out.warnings).toEqual([LEVEL_SET_TEXTS.notInModel(2), LEVEL_SET_TEXTS.severalBodies]);
  });
});

describe("regions and bodies from a result", () => {
  let host: ScriptedHost;
  beforeEach(() => {
    host = new ScriptedHost();
    setFeaHost(host);
  });
  afterEach(() => setFeaHost(null));

  const request = {
    studyId: "s1",
    jobId: "j1",
    field: "von_mises",
    component: "magnitude",
    level: 100,
    faces: [{ kind: "face", feature_id: "ext", role: "top" }],
    smoothing: 3,
  };

  it.each([
    [true, "Field regions made (f7)"],
    [false, "Field regions baked again (f7)"],
  ])("splits faces (created %s) and toasts %s", async (created, toast) => {
    host.answer("fea.field_contour", {
      feature_id: "f7",
      created,
      regions: { above: [1], below: [2, 3] },
      warnings: [],
    });
    const answer = await fieldContour(request);
    expect(answer).toMatchObject({ featureId: "f7", above: [1], below: [2, 3] });
    expect(host.requests[0]).toMatchObject({
      method: "fea.field_contour",
      params: { doc_id: "doc-1", study_id: "s1", job_id: "j1", level: 100, smoothing: 3 },
      timeoutMs: 600_000,
    });
    expect(host.toasts).toEqual([["info", toast]]);
  });

  it("toasts a region error, from the answer or the call", async () => {
    host.answer("fea.field_contour", { error: "no face crosses" });
    expect(await fieldContour(request)).toBeNull();
    host.answer("fea.field_contour", new Error("boom"));
    expect(await fieldContour(request)).toBeNull();
    expect(host.toasts.map((t) => t[1])).toEqual([
      "Level set regions: no face crosses",
      "Level set regions: boom",
    ]);
  });

  it.each([
    ["surface", { kind: "surface" }, "Iso-surface body made (f9)"],
    ["volume", { kind: "volume", output: "faceted", level2: 200 }, "Level volume body made (f9)"],
  ] as const)("makes a %s body", async (kind, params, toast) => {
    host.answer("fea.iso_body", { feature_id: "f9", warnings: [{ code: "w", message: "thin" }] });
    const out = await createIsoBody({ ...request, kind, output: "faceted", level2: 200 });
    expect(out).toEqual({ featureId: "f9", warnings: [{ code: "w", message: "thin" }] });
    expect(host.requests[0].params).toEqual({
      doc_id: "doc-1",
      study_id: "s1",
      job_id: "j1",
      field: "von_mises",
      component: "magnitude",
      level: 100,
      ...params,
    });
    expect(host.toasts).toEqual([["info", toast]]);
  });

  it("names the body kind in an error", async () => {
    host.answer("fea.iso_body", new Error("empty"));
    expect(await createIsoBody({ ...request, kind: "volume" })).toBeNull();
    expect(host.toasts).toEqual([["error", "Level volume body: empty"]]);
  });
});
