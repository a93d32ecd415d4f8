import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_UNITS, type ExprScope } from "../expr";
import { setAtPath } from "../forms";
import { type OpError } from "../schema";
import { opsSchema } from "../schema/opsSchema";
import {
  attemptNames,
  buildOp,
  createInputs,
  editInputs,
  limitText,
  markersOf,
  newFeatureId,
  previewKind,
  problemBox,
  problemLine,
  problemTitle,
  revealedSketches,
  routeErrors,
  shownErrors,
  toggleMarker,
  type DialogFeature,
  type FeatureDialogRequest,
} from "./logic";
import { FeatureDialogModel, type ApplyAnswer, type DialogHost, type DialogSession } from "./dialogModel";

const scope: ExprScope = { units: { ...DEFAULT_UNITS }, lookup: () => undefined };
const PROFILE = { sketch_id: "s1", regions: ["region:0"] };
const bytes = () => (b: Uint8Array) => b.fill(0xab);

function fakeSession(canPreview = true) {
  const session = {
    canPreview,
    previews: [] as [Record<string, unknown>, string][],
    stale: 0,
    cleared: 0,
    committed: [] as number[],
    applied: [] as Record<string, unknown>[],
    answer: (): Promise<ApplyAnswer> =>
      Promise.resolve({ ok: true, revision: 7, op: { feature_id: "f-abababab" } }),
    preview(op: Record<string, unknown>, method: string) {
      session.previews.push([op, method]);
      return Promise.resolve(null);
    },
    stalePreview: () => void session.stale++,
    clearPreview: () => void session.cleared++,
    apply(op: Record<string, unknown>) {
      session.applied.push(op);
      return session.answer();
    },
    commitPreview: (revision: number) => void session.committed.push(revision),
  };
  return session;
}

function fakeHost(armed = false) {
  const host = {
    armed: armed ? "x" : (null as string | null),
    closed: 0,
    selected: [] as string[],
    revealed: [] as string[][],
    highlightsCleared: 0,
    selectFeature: (id: string) => void host.selected.push(id),
    close: () => void host.closed++,
    reveal: (ids: string[]) => void host.revealed.push(ids),
    arm: (id: string) => void (host.armed = id),
    disarm: () => {
      const was = host.armed !== null;
      host.armed = null;
      return was;
    },
    clearHighlights: () => void host.highlightsCleared++,
  };
  return host;
}

const FEATURES: DialogFeature[] = [
  { id: "s1", name: "Sketch 1", inputs: { type: "sketch", plane: { kind: "standard", plane: "XY" } } },
  {
    id: "e1",
    name: "Extrude 1",
    inputs: {
      type: "extrude",
      profiles: [PROFILE],
      operation: "new",
      extent: { kind: "distance", distance: "5 mm" },
    },
  },
];

function model(request: FeatureDialogRequest, session = fakeSession(), host = fakeHost()) {
  const m = new FeatureDialogModel(
    { schema: opsSchema, doc: { features: FEATURES }, request, scope },
    session as DialogSession,
    host as DialogHost,
    bytes(),
  );
  return { m, session, host };
}

const createExtrude: FeatureDialogRequest = { kind: "feature", mode: "create", featureType: "extrude" };

describe("opening", () => {
  it.each([
    [{ kind: "feature", mode: "create", featureType: "warp_drive" } as const, "Unknown feature warp_drive."],
    [{ kind: "feature", mode: "edit", featureId: "nope" } as const, "Unknown feature nope."],
  ])("%j shows only the unknown-feature text", (request, text) => {
    const { m } = model(request);
    expect(m.setup).toEqual({ ok: false, title: "Feature", text });
  });

  it("creates with a fresh id and the catalogue title, and arms the first selection field", () => {
    const { m, host } = model(createExtrude);
    m.open();
    expect(m.setup).toMatchObject({
      ok: true,
      title: "Extrude",
      layoutKey: "feature.extrude",
      featureId: "f-abababab",
    });
    expect(host.armed).toBe("form:inputs.profiles");
  });

  it("edits a copy of the feature's inputs under its name and arms nothing", () => {
    const { m, host } = model({ kind: "feature", mode: "edit", featureId: "e1" });
    m.open();
    expect(m.setup).toMatchObject({ ok: true, title: "Edit Extrude 1", featureId: "e1" });
    expect(m.getState().inputs).toEqual(FEATURES[1].inputs);
    expect(m.getState().inputs).not.toBe(FEATURES[1].inputs);
    expect(host.armed).toBeNull();
    expect(host.revealed.at(-1)).toEqual(["s1"]);
  });

  it("lays a request's inputs over the defaults and starts a form loft from its recipe", () => {
    expect(
      createInputs(opsSchema.$defs.ExtrudeInputs, opsSchema.$defs, { profiles: [PROFILE] }),
    ).toMatchObject({
      profiles: [PROFILE],
      extent: { kind: "distance", distance: "10 mm" },
    });
    const form = { id: "f", name: "Form 1", inputs: { type: "form", loft: { recipe: { kind: "loft" } } } };
    expect(editInputs(form).primitive).toEqual({ kind: "loft" });
    expect(previewKind(editInputs(form))).toBe("form");
    expect(previewKind({ type: "form", primitive: { kind: "box" } })).toBe("feature");
  });

  it("makes feature ids of 8 lowercase hexadecimal digits", () => {
    expect(newFeatureId()).toMatch(/^f-[0-9a-f]{8}$/);
  });

  it("reveals the sketches and construction features the inputs name, sorted", () => {
    const features = [
      ...FEATURES,
      { id: "p1", name: "Plane", inputs: { type: "construction_plane" } },
      { id: "a0", name: "3D", inputs: { type: "sketch3d" } },
    ];
    expect(
      revealedSketches(
        [
          { profiles: [{ sketch_id: "s1" }] },
          { plane: { kind: "feature", feature_id: "p1" }, x: { sketch_id: "a0" }, y: { feature_id: "e1" } },
        ],
        features,
      ),
    ).toEqual(["a0", "p1", "s1"]);
  });
});

describe("buildOp", () => {
  const create = { mode: "create" as const, featureId: "f-1", inputs: { type: "x" } };
  const edit = { mode: "edit" as const, featureId: "e1", inputs: { type: "x" }, originalName: "Extrude 1" };
  it.each([
    ["a preview never carries a name", false, { ...create, name: "Mine" }, undefined],
    ["a creation without a name", true, { ...create, name: "   " }, undefined],
    ["a creation with a name, trimmed", true, { ...create, name: "  Mine " }, "Mine"],
    ["an edit that kept its name", true, { ...edit, name: "Extrude 1" }, undefined],
    ["an edit that emptied its name", true, { ...edit, name: "" }, undefined],
    ["an edit that renamed", true, { ...edit, name: "Boss" }, "Boss"],
  ])("%s", (_, forApply, source, name) => {
    const op = buildOp(forApply, source);
    expect(op.op).toBe(source.mode === "edit" ? "feature.edit" : "feature.create");
    expect(op.feature_id).toBe(source.featureId);
    expect(op.name).toBe(name);
  });
});

describe("previews", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const valid = (distance: string) => ({
    type: "extrude",
    profiles: [PROFILE],
    operation: "new",
    extent: { kind: "distance", distance },
  });

  it("previews 150 ms after the last change; a change in between cancels the first", () => {
    const { m, session } = model(createExtrude);
    m.open();
    expect(session.stale).toBe(1);
    m.setInputs(valid("1 mm"));
    vi.advanceTimersByTime(100);
    m.setInputs(valid("2 mm"));
    expect(m.getState().queued).toBe(true);
    vi.advanceTimersByTime(149);
    expect(session.previews).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(session.previews).toEqual([
      [{ op: "feature.create", feature_id: "f-abababab", inputs: valid("2 mm") }, "feature"],
    ]);
    expect(m.getState().queued).toBe(false);
  });

  it("previews other inputs at once without taking them, and nothing when previews are off", async () => {
    const { m, session } = model({ kind: "feature", mode: "create", featureType: "sketch3d" });
    m.open();
    const before = m.getState().inputs;
    const dragged = {
      type: "sketch3d",
      points: [],
      curves: [],
      constraints: [],
      drag: { point: "p1", to: [1, 2, 3] },
    };
    await m.previewWith(dragged);
    expect(session.previews).toEqual([
      [{ op: "feature.create", feature_id: "f-abababab", inputs: dragged }, "feature"],
    ]);
    expect(m.getState().inputs).toBe(before);

    const off = model({ kind: "feature", mode: "create", featureType: "sketch3d" }, fakeSession(false));
    await off.m.previewWith(dragged);
    expect(off.session.previews).toEqual([]);
  });

  it("an unchanged value asks for nothing", () => {
    const { m, session } = model(createExtrude);
    m.setInputs(valid("1 mm"));
    vi.advanceTimersByTime(200);
    m.setInputs(valid("1 mm"));
    vi.advanceTimersByTime(200);
    expect(session.previews).toHaveLength(1);
  });

  it("an invalid value marks the preview stale and sends nothing", () => {
    const { m, session } = model(createExtrude);
    m.setInputs(valid("1 mm"));
    m.setInputs(valid("1 mm +"));
    vi.advanceTimersByTime(500);
    expect(session.previews).toHaveLength(0);
    expect(session.stale).toBe(1);
    expect(m.getState().badExpressions).toEqual([
      { path: ["inputs", "extent", "distance"], message: "unexpected end of expression" },
    ]);
  });

  it("does nothing when the session cannot preview", () => {
    const { m, session } = model(createExtrude, fakeSession(false));
    m.setInputs(valid("1 mm"));
    vi.advanceTimersByTime(500);
    expect(session.previews).toHaveLength(0);
    expect(session.stale).toBe(0);
  });

  it("closing before the debounce ends sends nothing and clears the preview", () => {
    const { m, session, host } = model(createExtrude);
    m.setInputs(valid("1 mm"));
    m.dispose();
    vi.advanceTimersByTime(500);
    expect(session.previews).toHaveLength(0);
    expect(session.cleared).toBe(1);
    expect(host.highlightsCleared).toBe(1);
    expect(host.revealed.at(-1)).toEqual([]);
  });
});

describe("applying and closing", () => {
  it("sends nothing while local validation fails and shows the findings", async () => {
    const { m, session } = model(createExtrude);
    await m.apply();
    expect(session.applied).toHaveLength(0);
    expect(m.getState().errors).toEqual([
      { code: "invalid_input", message: "select at least one", path: ["inputs", "profiles"] },
    ]);
    m.setInputs({ ...m.getState().inputs, profiles: [PROFILE] });
    expect(m.getState().errors).toEqual([]);
  });

  it("reports every local problem at once: an empty selection and an expression that fails", async () => {
    const { m, session } = model(createExtrude);
    const inputs = m.getState().inputs as { extent: Record<string, unknown> };
    m.setInputs({ ...inputs, extent: { ...inputs.extent, distance: "10 mm +" } });
    await m.apply();
    expect(session.applied).toHaveLength(0);
    expect(m.getState().errors).toEqual([
      { code: "invalid_input", message: "select at least one", path: ["inputs", "profiles"] },
      {
        code: "invalid_input",
        message: "unexpected end of expression",
        path: ["inputs", "extent", "distance"],
      },
    ]);
  });

  it("applies, selects the new feature, commits the preview at the revision and closes", async () => {
    const { m, session, host } = model(createExtrude);
    m.setInputs({ ...m.getState().inputs, profiles: [PROFILE] });
    m.setName(" Boss ");
    await m.apply();
    expect(session.applied[0]).toMatchObject({ op: "feature.create", name: "Boss" });
    expect(host.selected).toEqual(["f-abababab"]);
    expect(session.committed).toEqual([7]);
    expect(host.closed).toBe(1);
    m.dispose();
    expect(session.cleared).toBe(0);
  });

  it("keeps the dialog open with the backend's errors, or one error 'rejected'", async () => {
    const { m, session, host } = model({ kind: "feature", mode: "edit", featureId: "e1" });
    const error: OpError = {
      code: "invalid_value",
      message: "too deep",
      path: ["inputs", "extent", "distance"],
    };
    session.answer = () => Promise.resolve({ ok: false, revision: 3, errors: [error] });
    await m.apply();
    expect(m.getState().errors).toEqual([error]);
    session.answer = () => Promise.resolve({ ok: false, revision: 3 });
    await m.apply();
    expect(m.getState().errors).toEqual([{ code: "invalid_input", message: "rejected" }]);
    session.answer = () => Promise.reject(new Error("connection lost: gone"));
    await m.apply();
    expect(m.getState().errors).toEqual([{ code: "invalid_input", message: "connection lost: gone" }]);
    expect(m.getState().busy).toBe(false);
    expect(host.closed).toBe(0);
    expect(session.applied[0].name).toBeUndefined();
  });

  it("neither Cancel nor Escape closes while OK's apply runs", async () => {
    const { m, session, host } = model(createExtrude);
    m.setInputs({ ...m.getState().inputs, profiles: [PROFILE] });
    let finish: (answer: ApplyAnswer) => void = () => {};
    session.answer = () => new Promise((resolve) => (finish = resolve));
    const applying = m.apply();
    expect(m.getState().busy).toBe(true);
    expect(m.cancel()).toBe(false);
    m.escape();
    expect(host.closed).toBe(0);
    finish({ ok: true, revision: 2, op: { feature_id: "f-abababab" } });
    await applying;
    expect(host.closed).toBe(1);
  });

  it("Escape first disarms an armed input, then closes", () => {
    const { m, host } = model(createExtrude);
    m.open();
    expect(host.armed).not.toBeNull();
    m.escape();
    expect(host.armed).toBeNull();
    expect(host.closed).toBe(0);
    m.escape();
    expect(host.closed).toBe(1);
  });
});

describe("errors", () => {
  const fields = [["inputs"], ["inputs", "profiles"], ["inputs", "extent"], ["inputs", "extent", "distance"]];

  it("shows the dialog's own errors first, else the settled preview's", () => {
    const own: OpError[] = [{ code: "invalid_input", message: "mine" }];
    const preview = { errors: [{ code: "invalid_value" as const, message: "theirs" }] };
    expect(shownErrors(own, preview, false).map((e) => e.message)).toEqual(["mine"]);
    expect(shownErrors([], preview, false).map((e) => e.message)).toEqual(["theirs"]);
    expect(shownErrors([], preview, true)).toEqual([]);
  });

  it("routes errors to the name row, the drawn fields, or the box below the form", () => {
    const errors: OpError[] = [
      { code: "invalid_value", message: "deep", path: ["inputs", "extent", "distance"] },
      { code: "invalid_value", message: "root", path: [] },
      { code: "duplicate_name", message: "taken", path: ["name"] },
      { code: "invalid_value", message: "whole", path: ["inputs"] },
      { code: "invalid_value", message: "hidden", path: ["inputs", "skip", 0] },
    ];
    const { byField, unmatched } = routeErrors(errors, fields);
    expect(byField["inputs.extent.distance"].map((e) => e.message)).toEqual(["deep"]);
    expect(byField.name.map((e) => e.message)).toEqual(["taken"]);
    expect(unmatched.map((e) => e.message)).toEqual(["root", "whole", "hidden"]);
  });
});

describe("the problems box", () => {
  const fillet: OpError = {
    code: "invalid_value",
    message: "fillet failed",
    details: {
      problems: [
        {
          ref: { feature_id: "e1", role: "edge[3]", kind: "edge" },
          reason: "radius_too_large",
          limit: 2.5,
          limit_input: ["radius"],
          message: "too big",
        },
        {
          ref: { feature_id: "e1", role: "face[1]", kind: "face" },
          reason: "draft_failed",
          limit: Math.PI / 12,
          limit_input: null,
        },
        { ref: { kind: "face" }, reason: "something_new", limit: null },
      ],
      attempts: ["rolling ball: failed", "chordal"],
    },
  };

  it("reads problems and attempts from the errors' details", () => {
    const box = problemBox([fillet, { code: "invalid_value", message: "plain" }])!;
    expect(box.problems.map(problemLine)).toEqual([
      "edge: radius too large, max 2.5 mm",
      "face: draft failed, max 15 deg",
      "face: something_new",
    ]);
    expect(problemTitle(box.problems[0])).toBe("e1/edge[3]: too big");
    expect(attemptNames(box.attempts)).toEqual(["rolling ball", "chordal"]);
    expect(problemBox([{ code: "invalid_value", message: "plain" }])).toBeNull();
  });

  it("writes limits in the field's display unit, trailing zeros dropped", () => {
    expect(limitText({ reason: "radius_too_large", limit: 1.23456 })).toBe("1.2346 mm");
    expect(limitText({ reason: "draft_failed", limit: 0.5 })).toBe("28.648 deg");
    expect(limitText({ reason: "offset_failed", limit: null })).toBeNull();
  });

  it('"Use 2.5 mm" writes the limit text into the input it names', () => {
    const problem = problemBox([fillet])!.problems[0];
    const { m } = model({ kind: "feature", mode: "create", featureType: "fillet" });
    m.setAt(["inputs", ...problem.limitInput!], limitText(problem));
    expect(m.getState().inputs.radius).toBe("2.5 mm");
    expect(setAtPath({}, ["__proto__", "x"], 1)).toEqual({});
  });
});

describe("instance markers", () => {
  const preview = { instances: [0, 1, 2].map((index) => ({ index, point: [index, 0, 0] })) };

  it("marks skipped instances pressed and names them by what a click does", () => {
    const set = markersOf({ type: "pattern_circular", skip: [1] }, preview)!;
    expect(set.key).toBe("skip");
    expect(set.markers.map((m) => [m.pressed, m.label, m.tooltip])).toEqual([
      [false, "Skip instance 0", "Instance 0: click to skip"],
      [true, "Restore instance 1", "Instance 1 (skipped): click to restore"],
      [false, "Skip instance 2", "Instance 2: click to skip"],
    ]);
  });

  it("prefers removed pieces and toggles indices in ascending order", () => {
    const set = markersOf({ remove: [2], skip: [] }, preview)!;
    expect(set.key).toBe("remove");
    expect(set.markers[2]).toMatchObject({
      label: "Keep piece 2",
      tooltip: "Piece 2 (removed): click to keep",
    });
    expect(toggleMarker({ skip: [2] }, "skip", 0)).toEqual({ skip: [0, 2] });
    expect(toggleMarker({ skip: [0, 2] }, "skip", 2)).toEqual({ skip: [0] });
    expect(markersOf({ skip: [] }, { instances: [] })).toBeNull();
    expect(markersOf({}, preview)).toBeNull();
  });
});
