import { describe, expect, it } from "vitest";
import {
  agentChoices,
  applyOps,
  buildOps,
  bundleKey,
  sessionChoices,
  buttonPlace,
  composerPlace,
  opensOnKey,
  parsePath,
  previewFeature,
  selectionHeader,
  valueRows,
  writeAtPath,
  type FeatureLookup,
  type SelItem,
} from "./composerRules";

const features: FeatureLookup = {
  name: (id) => ({ f1: "Extrude1", s1: "Sketch1" })[id] ?? null,
  position: (id) => ({ f1: 3, s1: 1 })[id] ?? null,
};

describe("the selection's tag and name", () => {
  const face = (role: string): SelItem => ({ kind: "face", feature_id: "f1", role });
  it.each([
    [[], "nothing", "Nothing selected", null],
    [
      [face("a"), face("b"), { kind: "edge", feature_id: "f1", role: "e" }],
      "3 items",
      "2 faces, 1 edge",
      "Extrude1 (#3)",
    ],
    [
      [
        { kind: "vertex", feature_id: "f1", role: "v1" },
        { kind: "vertex", feature_id: "s1", role: "v2" },
      ],
      "2 items",
      "2 vertices",
      "2 features",
    ],
    [[face("side:top")], "face", "Extrude1 · side top (face)", "Extrude1 (#3)"],
    [[{ kind: "body", feature_id: "f1", role: "body" }], "body", "Extrude1 · body", "Extrude1 (#3)"],
    [[{ kind: "parameter", name: "width" }], "parameter", "parameter width", null],
    [[{ kind: "feature", feature_id: "f1" }], "feature", "Extrude1", "Extrude1 (#3)"],
    [
      [{ kind: "sketch_dimension", sketch_id: "s1", item_id: "d4" }],
      "sketch dimension",
      "Sketch1 · dimension d4",
      "Sketch1 (#1)",
    ],
    [[{ kind: "joint", id: "j2" }], "joint", "joint j2", null],
  ])("%j", (items, tag, name, feature) => {
    const h = selectionHeader(items as SelItem[], features);
    expect([h.tag, h.name, h.feature]).toEqual([tag, name, feature]);
  });

  it("the persistent name is the item's own, else its key path", () => {
    expect(selectionHeader([{ kind: "face", feature_id: "f1", role: "top" }], features).persistent).toBe(
      "f1/top",
    );
    expect(
      selectionHeader(
        [{ kind: "face", feature_id: "f1", role: "top", persistent_name: "Extrude1.top" }],
        features,
      ).persistent,
    ).toBe("Extrude1.top");
  });
});

const bundle = {
  features: [
    {
      id: "f1",
      name: "Extrude1",
      expressions: [
        { path: "distance", expression: "10 mm" },
        { path: "profile.offset", expression: "2 mm" },
      ],
      dimensions: [],
      parameters: [{ name: "width", expression: "40 mm", display: "40 mm" }],
    },
    {
      id: "s1",
      name: "Sketch1",
      expressions: [],
      dimensions: [
        {
          sketch_id: "s1",
          id: "d1",
          name: "d1",
          type: "distance",
          expression: "",
          display: "5 mm",
          driving: true,
          selected: false,
        },
        {
          sketch_id: "s1",
          id: "d2",
          name: "d2",
          type: "radius",
          expression: "r",
          display: "3 mm",
          driving: true,
          selected: true,
        },
        {
          sketch_id: "s1",
          id: "d3",
          name: "d3",
          type: "angle",
          expression: "9",
          display: "9°",
          driving: false,
          selected: true,
        },
      ],
      parameters: [{ name: "width", expression: "40 mm", display: "40 mm" }],
    },
  ],
};

describe("value rows", () => {
  const rows = valueRows(bundle);

  it("lists inputs, driving dimensions with the selected first, then parameters once", () => {
    expect(rows.map((r) => [r.id, r.label, r.group, r.expression])).toEqual([
      ["i:f1:distance", "distance", "Extrude1", "10 mm"],
      ["i:f1:profile.offset", "profile › offset", "Extrude1", "2 mm"],
      ["d:s1:d2", "d2 (radius)", "Sketch1", "r"],
      ["d:s1:d1", "d1 (distance)", "Sketch1", "5 mm"],
      ["p:width", "width", "Parameters", "40 mm"],
    ]);
  });

  it.each([
    [{ "i:f1:distance": "12 mm", "i:f1:profile.offset": "3 mm" }, "f1"],
    [{ "i:f1:distance": "12 mm", "p:width": "50 mm" }, null],
    [{ "i:f1:distance": " 10 mm " }, null],
    [{}, null],
  ])("previews %j", (edits, feature) => expect(previewFeature(rows, edits)).toBe(feature));

  it("builds parameters, dimensions, then one edit per feature", () => {
    const built = buildOps(
      rows,
      { "i:f1:profile.offset": "3 mm", "p:width": "50 mm", "d:s1:d1": "6 mm" },
      () => ({
        distance: "10 mm",
        profile: { offset: "2 mm" },
      }),
    );
    expect(built).toEqual({
      ok: true,
      ops: [
        { op: "param.set", name: "width", expression: "50 mm" },
        { op: "sketch.set_dimension", sketch_id: "s1", dimension_id: "d1", expression: "6 mm" },
        { op: "feature.edit", feature_id: "f1", inputs: { distance: "10 mm", profile: { offset: "3 mm" } } },
      ],
    });
  });
});

describe("paths in the feature inputs", () => {
  const inputs = { a: { b: [0, 1, { c: "old" }] } };
  it("parses dots and indices", () => expect(parsePath("a.b[2].c")).toEqual(["a", "b", 2, "c"]));

  it("writes into a copy", () => {
    const out = writeAtPath(inputs, "a.b[2].c", "new");
    expect(out).toEqual({ ok: true, inputs: { a: { b: [0, 1, { c: "new" }] } } });
    expect(inputs.a.b[2]).toEqual({ c: "old" });
  });

  it.each([
    "missing.x",
    "a.b[7]",
    "__proto__.x",
    "constructor",
    "a.prototype",
    "a.toString",
    "a..b",
    "a.b[x]",
  ])("refuses %s", (path) =>
    expect(writeAtPath(inputs, path, 1)).toEqual({
      ok: false,
      error: "no " + path + " in the feature inputs",
    }),
  );

  it("leaves the prototype alone", () => {
    writeAtPath({}, "__proto__.polluted", "yes");
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });
});

describe("applying", () => {
  it("stops at the first failure and tells how many went through", async () => {
    const ops = [{ op: "a" }, { op: "b" }, { op: "c" }];
    const seen: string[] = [];
    const r = await applyOps(
      ops,
      async (op) => {
        seen.push(op.op);
        if (op.op === "b") throw new Error("bad value");
      },
      (e) => (e as Error).message,
    );
    expect(seen).toEqual(["a", "b"]);
    expect(r).toEqual({ applied: 1, error: "1 of 3 changes applied (Ctrl+Z undoes them), then: bad value" });
  });

  it("a first failure is only its text", async () => {
    const r = await applyOps(
      [{ op: "a" }],
      async () => Promise.reject(new Error("no")),
      (e) => (e as Error).message,
    );
    expect(r.error).toBe("no");
  });
});

describe("the C key", () => {
  const base = {
    key: "c",
    shift: false,
    ctrl: false,
    meta: false,
    alt: false,
    inTextField: false,
    branchShown: false,
    dialogOpen: false,
    inSketch: false,
    composerOpen: false,
  };
  it.each([
    [{}, true],
    [{ inSketch: true }, false],
    [{ inSketch: true, shift: true, key: "C" }, true],
    [{ shift: true, key: "C" }, false],
    [{ ctrl: true }, false],
    [{ inTextField: true }, false],
    [{ branchShown: true }, false],
    [{ dialogOpen: true }, false],
    [{ composerOpen: true }, false],
    [{ key: "x" }, false],
  ])("%j", (over, opens) => expect(opensOnKey({ ...base, ...over })).toBe(opens));
});

describe("placement", () => {
  const view = { width: 1000, height: 600 };
  const size = { width: 360, height: 300 };
  it.each([
    [
      { x: 100, y: 200 },
      { left: 128, top: 140 },
    ],
    [
      { x: 900, y: 200 },
      { left: 512, top: 140 },
    ],
    [
      { x: 100, y: 20 },
      { left: 128, top: 8 },
    ],
    [
      { x: 100, y: 590 },
      { left: 128, top: 292 },
    ],
    [null, { left: 628, top: 12 }],
  ])("composer at %j", (point, place) => expect(composerPlace(point, view, size)).toEqual(place));

  it.each([
    [
      { x: 100, y: 100 },
      { left: 114, top: 66 },
    ],
    [
      { x: 995, y: 10 },
      { left: 968, top: 4 },
    ],
  ])("button at %j", (point, place) => expect(buttonPlace(point, view)).toEqual(place));
});

describe("choices", () => {
  it("lists open sessions newest first with their status in words", () => {
    expect(
      sessionChoices([
        { id: "a", title: "Fillet", status: "review", last_activity: 1 },
        { id: "b", title: "", status: "needs_you", last_activity: 2 },
        { id: "c", title: "Old", status: "done", last_activity: 3, archived: true },
      ]).map((c) => c.label),
    ).toEqual(["b (needs you)", "Fillet (review)"]);
  });

  it("lists connected agents with a session here first, then the most recently seen", () => {
    const agents = [
      { id: "seen-late", connected: true, last_seen: 9, sessions: [] },
      { id: "gone", connected: false, last_seen: 10, sessions: [] },
      {
        id: "here",
        client_name: "Codex",
        connected: true,
        last_seen: 1,
        sessions: [{ doc_id: "d", status: "needs_you" }],
      },
      { id: "seen-early", connected: true, last_seen: 2, sessions: [{ doc_id: "other", status: "running" }] },
    ];
    expect(agentChoices(agents, "d").map((c) => c.label)).toEqual([
      "here · Codex (needs you)",
      "seen-late (new on this document)",
      "seen-early (new on this document)",
    ]);
  });

  it("keys the captured context by the items less their source and fingerprint, and the revision", () => {
    const item = { kind: "face", feature_id: "f1", role: "top" };
    expect(bundleKey([{ ...item, source: "viewport", fingerprint: { a: 1 } }], 3)).toBe(
      bundleKey([{ ...item, source: "browser" }], 3),
    );
    expect(bundleKey([item], 3)).not.toBe(bundleKey([item], 4));
  });
});
