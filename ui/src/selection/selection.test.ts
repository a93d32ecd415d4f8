import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  axisCodec,
  bodyMetaFor,
  chipText,
  deactivateActiveInput,
  featureCodec,
  highlightSets,
  initialRegistry,
  initialSelection,
  installSelectionBridge,
  installSelectionFeed,
  mergeProfiles,
  pickFilter,
  planeCodec,
  profileCodec,
  rawCodec,
  receivePick,
  registryState,
  routeClick,
  selectionState,
  splitProfiles,
  topologyCodec,
  useInputRegistry,
  useSelectionStore,
  type BodyInfo,
  type PickCodec,
  type PickRef,
  type PickSurface,
} from ".";
import { AXIS, edge, face, INDEX, MODEL, PLANE, POINT, SKETCH, vertex, whole } from "./testing";

describe("codecs over targets and body kinds", () => {
  const cases: [string, PickCodec<unknown>, BodyInfo, PickRef, unknown][] = [
    [
      "topology: a model face",
      topologyCodec as PickCodec<unknown>,
      MODEL,
      face(MODEL, "f1/side[0]"),
      { feature_id: "f1", role: "side[0]", kind: "face" },
    ],
    [
      "topology: a model edge",
      topologyCodec as PickCodec<unknown>,
      MODEL,
      edge(MODEL, "f1/edge[0]"),
      { feature_id: "f1", role: "edge[0]", kind: "edge" },
    ],
    [
      "topology: a model body",
      topologyCodec as PickCodec<unknown>,
      MODEL,
      whole(MODEL),
      { feature_id: "f1", role: "body[0]", kind: "body" },
    ],
    [
      "topology: a sketch region",
      topologyCodec as PickCodec<unknown>,
      SKETCH,
      face(SKETCH, "s1/region:0"),
      { feature_id: "s1", role: "region:0", kind: "sketch_region" },
    ],
    [
      "topology: a sketch curve",
      topologyCodec as PickCodec<unknown>,
      SKETCH,
      edge(SKETCH, "s1/entity:l1"),
      { feature_id: "s1", role: "entity:l1", kind: "sketch_entity" },
    ],
    [
      "topology: a sketch point",
      topologyCodec as PickCodec<unknown>,
      SKETCH,
      vertex(SKETCH, "s1/entity:p1"),
      { feature_id: "s1", role: "entity:p1", kind: "sketch_entity" },
    ],
    [
      "topology: a construction point",
      topologyCodec as PickCodec<unknown>,
      POINT,
      vertex(POINT, "pt/point"),
      { feature_id: "pt", role: "point", kind: "vertex" },
    ],
    [
      "topology: a face of a construction axis",
      topologyCodec as PickCodec<unknown>,
      AXIS,
      face(AXIS, "a1/face"),
      null,
    ],
    [
      "topology: a construction plane",
      topologyCodec as PickCodec<unknown>,
      PLANE,
      face(PLANE, "p1/plane"),
      null,
    ],
    [
      "profile: a region",
      profileCodec as PickCodec<unknown>,
      SKETCH,
      face(SKETCH, "s1/region:1"),
      { sketch_id: "s1", regions: ["region:1"] },
    ],
    [
      "profile: a whole sketch",
      profileCodec as PickCodec<unknown>,
      SKETCH,
      whole(SKETCH),
      { sketch_id: "s1", regions: [] },
    ],
    [
      "profile: a sketch curve",
      profileCodec as PickCodec<unknown>,
      SKETCH,
      edge(SKETCH, "s1/entity:l1"),
      null,
    ],
    ["profile: a model face", profileCodec as PickCodec<unknown>, MODEL, face(MODEL, "f1/side[0]"), null],
    [
      "plane: a construction plane",
      planeCodec as PickCodec<unknown>,
      PLANE,
      face(PLANE, "p1/plane"),
      { kind: "feature", feature_id: "p1" },
    ],
    [
      "plane: a model face",
      planeCodec as PickCodec<unknown>,
      MODEL,
      face(MODEL, "f1/side[0]"),
      { kind: "face", face: { feature_id: "f1", role: "side[0]", kind: "face" } },
    ],
    ["plane: a construction axis", planeCodec as PickCodec<unknown>, AXIS, face(AXIS, "a1/face"), null],
    ["plane: a model edge", planeCodec as PickCodec<unknown>, MODEL, edge(MODEL, "f1/edge[0]"), null],
    [
      "axis: a construction axis",
      axisCodec as PickCodec<unknown>,
      AXIS,
      edge(AXIS, "a1/axis"),
      { kind: "feature", feature_id: "a1" },
    ],
    [
      "axis: a model edge",
      axisCodec as PickCodec<unknown>,
      MODEL,
      edge(MODEL, "f1/edge[0]"),
      { kind: "edge", edge: { feature_id: "f1", role: "edge[0]", kind: "edge" } },
    ],
    ["axis: a construction plane", axisCodec as PickCodec<unknown>, PLANE, face(PLANE, "p1/plane"), null],
    ["feature: a model face", featureCodec() as PickCodec<unknown>, MODEL, face(MODEL, "f1/side[0]"), "f1"],
    ["feature: a model body", featureCodec() as PickCodec<unknown>, MODEL, whole(MODEL), "f1"],
    [
      "feature: a sketch region",
      featureCodec() as PickCodec<unknown>,
      SKETCH,
      face(SKETCH, "s1/region:0"),
      null,
    ],
    [
      "feature: not a candidate",
      featureCodec((id) => id !== "f1") as PickCodec<unknown>,
      MODEL,
      face(MODEL, "f1/side[0]"),
      null,
    ],
    ["raw: anything", rawCodec as PickCodec<unknown>, AXIS, face(AXIS, "a1/face"), face(AXIS, "a1/face")],
  ];

  it.each(cases)("%s", (_, codec, meta, pick, expected) => {
    const value = codec.fromRef(pick, meta);
    expect(value).toEqual(expected);
    if (value !== null && pick.kind !== "body") expect(codec.toRefs(value, INDEX)).toContainEqual(pick);
  });

  it("turns values back into picks of displayed bodies only", () => {
    expect(topologyCodec.toRefs({ feature_id: "f1", role: "body[0]", kind: "body" }, INDEX)).toEqual([
      whole(MODEL),
    ]);
    expect(topologyCodec.toRefs({ feature_id: "f1", role: "f1/side[0]", kind: "face" }, INDEX)).toEqual([
      face(MODEL, "f1/side[0]"),
    ]);
    expect(topologyCodec.toRefs({ feature_id: "gone", role: "x", kind: "face" }, INDEX)).toEqual([]);
    expect(profileCodec.toRefs({ sketch_id: "s1", regions: [] }, INDEX)).toHaveLength(2);
    expect(planeCodec.toRefs({ kind: "standard", plane: "XY" }, INDEX)).toEqual([]);
    expect(featureCodec().toRefs("f1", INDEX)).toEqual([face(MODEL, "f1/side[0]")]);
  });

  it("keys and labels values", () => {
    const names = (id: string) => ({ f1: "Extrude 1", s1: "Sketch 1", p1: "Plane 1" })[id] ?? id;
    expect(topologyCodec.key({ feature_id: "f1", role: "side[0]", kind: "face" })).toBe("f1/side[0]:face");
    expect(topologyCodec.label({ feature_id: "f1", role: "side[0]", kind: "face" }, names)).toBe(
      "Extrude 1.side[0]",
    );
    expect(profileCodec.label({ sketch_id: "s1", regions: ["region:0", "region:2"] }, names)).toBe(
      "Sketch 1 region:0,region:2",
    );
    expect(profileCodec.label({ sketch_id: "s1", regions: [] }, names)).toBe("Sketch 1 (all regions)");
    expect(planeCodec.key({ kind: "standard", plane: "XZ" })).toBe("std:XZ");
    expect(planeCodec.label({ kind: "standard", plane: "XZ" }, names)).toBe("XZ plane");
    expect(planeCodec.label({ kind: "feature", feature_id: "p1" }, names)).toBe("Plane 1");
    expect(axisCodec.label({ kind: "standard", axis: "Z" }, names)).toBe("Z axis");
    expect(rawCodec.label(whole(MODEL), names)).toBe("f1/body[0]");
  });

  it("cuts chip labels longer than 34 characters to 31 and an ellipsis", () => {
    expect(chipText("x".repeat(34))).toBe("x".repeat(34));
    expect(chipText("x".repeat(35))).toBe("x".repeat(31) + "…");
    const role = "side[" + "9".repeat(40) + "]";
    expect(topologyCodec.label({ feature_id: "f1", role, kind: "face" }, () => "Extrude 1")).toHaveLength(32);
  });

  it("admits bodies by codec", () => {
    expect(topologyCodec.acceptsBody!(AXIS)).toBe(false);
    expect(topologyCodec.acceptsBody!(POINT)).toBe(true);
    expect(featureCodec().acceptsBody!(SKETCH)).toBe(false);
  });
});

describe("pick filters", () => {
  it("unites the targets' kinds in a fixed order", () => {
    expect(pickFilter(["body", "face", "point"]).kinds).toEqual(["vertex", "face", "body"]);
    expect(pickFilter(["nonsense"]).kinds).toEqual([]);
  });

  it.each([
    ["profile", SKETCH, face(SKETCH, "s1/region:0"), {}, true],
    ["profile", MODEL, face(MODEL, "f1/side[0]"), {}, false],
    ["face", SKETCH, face(SKETCH, "s1/region:0"), {}, false],
    ["plane", MODEL, face(MODEL, "f1/side[0]"), {}, false],
    ["plane", MODEL, face(MODEL, "f1/side[0]"), { planar: true }, true],
    ["plane", PLANE, face(PLANE, "p1/plane"), {}, true],
    ["axis", AXIS, edge(AXIS, "a1/axis"), {}, true],
    ["axis", MODEL, edge(MODEL, "f1/edge[0]"), { linear: true }, true],
    ["point", POINT, vertex(POINT, "pt/point"), {}, true],
    ["path", SKETCH, edge(SKETCH, "s1/entity:l1"), {}, true],
    ["cylinder", MODEL, face(MODEL, "f1/side[0]"), {}, false],
    ["body", MODEL, face(MODEL, "f1/side[0]"), {}, false],
  ])("%s on %j accepts %j with %j: %s", (target, meta, pick, facts, accepted) => {
    expect(pickFilter([target]).accept(pick, meta, facts)).toBe(accepted);
  });

  it("narrows the bodies with an extra filter", () => {
    const filter = pickFilter(["face"], (meta) => meta.id !== MODEL.id);
    expect(filter.bodies(MODEL)).toBe(false);
    expect(filter.accept(face(MODEL, "f1/side[0]"), MODEL)).toBe(false);
  });
});

describe("profiles", () => {
  it("merges regions of a sketch and lets a whole sketch win", () => {
    expect(
      mergeProfiles([
        { sketch_id: "s1", regions: ["region:0"] },
        { sketch_id: "s2", regions: ["region:0"] },
        { sketch_id: "s1", regions: ["region:1", "region:0"] },
      ]),
    ).toEqual([
      { sketch_id: "s1", regions: ["region:0", "region:1"] },
      { sketch_id: "s2", regions: ["region:0"] },
    ]);
    expect(
      mergeProfiles([
        { sketch_id: "s1", regions: ["region:0"] },
        { sketch_id: "s1", regions: [] },
      ]),
    ).toEqual([{ sketch_id: "s1", regions: [] }]);
    expect(
      mergeProfiles([
        { sketch_id: "s1", regions: [], fill: "all" },
        { sketch_id: "s1", regions: ["r"] },
      ]),
    ).toEqual([{ sketch_id: "s1", regions: [], fill: "all" }]);
  });

  it("splits values per region", () => {
    expect(
      splitProfiles([
        { sketch_id: "s1", regions: ["a", "b"] },
        { sketch_id: "s2", fill: "all" },
      ]),
    ).toEqual([
      { sketch_id: "s1", regions: ["a"] },
      { sketch_id: "s1", regions: ["b"] },
      { sketch_id: "s2", regions: [], fill: "all" },
    ]);
  });
});

describe("selection inputs", () => {
  const topoRules = { codec: topologyCodec as PickCodec<unknown>, multiple: true };
  const faces = ["a", "b", "c"].map((r) => face(MODEL, "f1/" + r));

  it("a single input takes the value and disarms", () => {
    expect(receivePick({ ...topoRules, multiple: false }, [], faces[0], MODEL, [1, 2, 3])).toEqual({
      kind: "change",
      values: [{ feature_id: "f1", role: "a", kind: "face" }],
      point: [1, 2, 3],
      disarm: true,
    });
  });

  it("a multiple input appends, and a second pick of a value removes it unless toggling is off", () => {
    const one = receivePick(topoRules, [], faces[0], MODEL, null);
    expect(one.kind === "change" && one.values).toHaveLength(1);
    const values = one.kind === "change" ? one.values : [];
    expect(receivePick(topoRules, values, faces[0], MODEL, null)).toMatchObject({ values: [] });
    expect(receivePick({ ...topoRules, toggle: false }, values, faces[0], MODEL, null)).toEqual({
      kind: "ignored",
    });
    expect(receivePick(topoRules, [], whole(AXIS), AXIS, null)).toEqual({ kind: "ignored" });
  });

  it("takes a pick's body from the document when it is not displayed", () => {
    const feature = (id: string) => (id === "sk" ? { id, inputs: { type: "sketch" } } : undefined);
    expect(bodyMetaFor("sk", INDEX, feature)).toEqual({ id: "sk", feature_id: "sk", kind: "sketch" });
    expect(bodyMetaFor(MODEL.id, INDEX, feature)).toBe(MODEL);
  });
});

describe("stores", () => {
  beforeEach(() => {
    useSelectionStore.setState(initialSelection());
    useInputRegistry.setState(initialRegistry());
  });

  it("selects with replace, add and toggle; an empty pick clears only on replace", () => {
    const s = selectionState;
    s().select(faces()[0]);
    s().select(faces()[1], "add");
    s().select(faces()[1], "add");
    expect(s().selection).toHaveLength(2);
    s().select(faces()[0], "toggle");
    expect(s().selection).toEqual([faces()[1]]);
    s().select(null, "add");
    expect(s().selection).toHaveLength(1);
    s().select(null);
    expect(s().selection).toEqual([]);
  });

  it("routes clicks by modifier into the selection when nothing is armed", () => {
    routeClick(null, faces()[0], {});
    routeClick(null, faces()[1], { shift: true });
    routeClick(null, faces()[0], { ctrl: true });
    expect(selectionState().selection).toEqual([faces()[1]]);
    routeClick(null, null, { shift: true });
    expect(selectionState().selection).toHaveLength(1);
    routeClick(null, null, {});
    expect(selectionState().selection).toEqual([]);
    const handler = vi.fn();
    routeClick(handler, faces()[0], { ctrl: true }, [1, 2, 3]);
    expect(handler).toHaveBeenCalledWith(faces()[0], "toggle", [1, 2, 3]);
  });

  it("keeps the hover unchanged for an equal pick", () => {
    selectionState().setHover(faces()[0]);
    const before = useSelectionStore.getState();
    selectionState().setHover({ ...faces()[0] });
    expect(useSelectionStore.getState()).toBe(before);
  });

  it("arms registered inputs only, and disarms on unregister and on Escape", () => {
    const r = registryState;
    r().register(entry("a", [faces()[0]]));
    r().activate("nope");
    expect(r().active).toBeNull();
    r().activate("a");
    r().setEmphasis([faces()[1]]);
    r().unregister("a");
    expect(r().active).toBeNull();
    expect(r().emphasis).toEqual([]);
    r().register(entry("b", []));
    r().activate("b");
    expect(deactivateActiveInput()).toBe(true);
    expect(deactivateActiveInput()).toBe(false);
  });

  it("layers highlights: other inputs dim, the armed one, extras, then the emphasis", () => {
    const r = registryState;
    r().register(entry("a", [faces()[0]]));
    r().register(entry("b", [faces()[1]]));
    r().activate("b");
    r().setExtra("feature-problems", [{ refs: [faces()[2]], style: "highlight" }]);
    r().setEmphasis([faces()[1]]);
    expect(highlightSets(r()).map((l) => l.style)).toEqual(["tool-dim", "tool", "highlight", "emphasis"]);
    r().setExtra("feature-problems", []);
    expect(r().extra).toEqual({});
  });

  function faces() {
    return ["a", "b", "c"].map((r) => face(MODEL, "f1/" + r));
  }
  function entry(id: string, refs: PickRef[], onPick = vi.fn(), single = false) {
    return { id, kinds: ["body"], refs, onPick, single };
  }
});

describe("the viewport bridge", () => {
  beforeEach(() => {
    useSelectionStore.setState(initialSelection());
    useInputRegistry.setState(initialRegistry());
  });

  function surface() {
    const s = {
      filter: null as unknown,
      handler: null as unknown,
      sets: [] as unknown[],
      canvas: { dataset: {} as Record<string, string | undefined> },
      setPickFilter: (f: unknown) => void (s.filter = f),
      setPickHandler: (h: unknown) => void (s.handler = h),
      setHighlightSets: (sets: unknown[]) => void (s.sets = sets),
    };
    return s;
  }

  it("gives the armed input's filter and handler to the viewport and takes them back on removal", () => {
    const view = surface();
    const remove = installSelectionBridge(view as unknown as PickSurface);
    const onPick = vi.fn();
    registryState().register({ id: "form:inputs.edges", kinds: ["edge"], refs: [], onPick });
    expect(view.filter).toBeNull();
    registryState().activate("form:inputs.edges");
    expect((view.filter as { kinds: string[] }).kinds).toEqual(["edge"]);
    expect(view.canvas.dataset.activeInput).toBe("form:inputs.edges");
    (view.handler as (p: PickRef, m: string, x: null) => void)(edge(MODEL, "f1/edge[0]"), "replace", null);
    expect(onPick).toHaveBeenCalledTimes(1);
    remove();
    expect(view.filter).toBeNull();
    expect(view.handler).toBeNull();
    expect(view.canvas.dataset.activeInput).toBe("");
  });

  it("a tree selection fills the armed field and leaves the selection empty", () => {
    const remove = installSelectionFeed();
    const onPick = vi.fn();
    registryState().register({ id: "form:inputs.bodies", kinds: ["body"], refs: [], onPick });
    registryState().activate("form:inputs.bodies");
    selectionState().setSelection([whole(MODEL)]);
    expect(onPick).toHaveBeenCalledWith(whole(MODEL), "add", null);
    expect(selectionState().selection).toEqual([]);
    remove();
  });

  it("delivers only the last of several picks to a single-pick input", () => {
    const remove = installSelectionFeed();
    const onPick = vi.fn();
    registryState().register({ id: "one", kinds: ["face"], refs: [], onPick, single: true });
    registryState().activate("one");
    selectionState().setSelection([face(MODEL, "f1/a"), face(MODEL, "f1/b")]);
    expect(onPick).toHaveBeenCalledTimes(1);
    expect(onPick).toHaveBeenCalledWith(face(MODEL, "f1/b"), "add", null);
    remove();
  });

  it("leaves the selection alone while nothing is armed", () => {
    const remove = installSelectionFeed();
    selectionState().setSelection([whole(MODEL)]);
    expect(selectionState().selection).toEqual([whole(MODEL)]);
    remove();
  });
});
