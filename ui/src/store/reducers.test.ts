import { describe, expect, it } from "vitest";
import type { QovrMesh } from "../mesh/qovr";
import type { Document } from "../schema";
import { type DocFields, initialDocFields, initialPreview, initialRecompute } from "./mainStore";
import {
  branchesLoaded,
  docChanged,
  docLoaded,
  meshLoaded,
  openBranches,
  recomputeDone,
  recomputeProgress,
  type ReducerState,
} from "./reducers";

const user = { kind: "user", id: "local" };

function doc(revision: number, extra: Partial<Document> = {}): Document {
  return {
    schema_version: 1,
    id: "d1",
    name: "Part",
    revision,
    features: [
      { id: "f1", name: "Sketch 1", inputs: { type: "sketch" }, created_by: user as never },
      {
        id: "f2",
        name: "Extrude 1",
        inputs: { type: "extrude" },
        created_by: user as never,
        status: { state: "ok" },
      },
    ],
    ...extra,
  };
}

function state(extra: Partial<ReducerState> = {}): ReducerState {
  return { ...initialDocFields("d1"), document: doc(5), revision: 5, ...extra };
}

function mesh(...ids: [string, string | null][]): QovrMesh {
  return { version: 1, bodies: ids.map(([id, feature_id]) => ({ meta: { id, feature_id } }) as never) };
}

describe("document loaded", () => {
  const components = {
    components: [
      { id: "c1", name: "Bracket" },
      { id: "c2", name: "Linked", source: "lib.talvo" },
    ],
    occurrences: [
      { id: "o1", component_id: "c1", name: "Bracket:1" },
      { id: "o2", component_id: "c1", name: "Bracket:2", parent_component: "c1" },
    ],
  } as Partial<Document>;

  it.each<[string, Partial<ReducerState>, string, Document, Partial<DocFields> | "unchanged"]>([
    ["an older answer for the same document", { revision: 8 }, "d1", doc(7), "unchanged"],
    [
      "statuses are the document's own, pending when absent",
      { revision: 5 },
      "d1",
      doc(6),
      { revision: 6, featureStatuses: { f1: { state: "pending" }, f2: { state: "ok" } } },
    ],
    [
      "live statuses of the same revision win",
      { statusRevision: 9, featureStatuses: { f2: { state: "error" }, gone: { state: "ok" } } },
      "d1",
      doc(9),
      { featureStatuses: { f1: { state: "pending" }, f2: { state: "error" } } },
    ],
    [
      "a newer revision replaces live statuses",
      { statusRevision: 9, featureStatuses: { f2: { state: "error" } } },
      "d1",
      doc(10),
      { featureStatuses: { f1: { state: "pending" }, f2: { state: "ok" } } },
    ],
    [
      "a missing revision counts as 0",
      { revision: -1 },
      "d1",
      doc(0, { revision: undefined }),
      { revision: 0 },
    ],
    [
      "the selection is kept while its feature exists",
      { selectedFeatureId: "f2" },
      "d1",
      doc(6),
      { selectedFeatureId: "f2" },
    ],
    [
      "the selection goes with its feature",
      { selectedFeatureId: "f9" },
      "d1",
      doc(6),
      { selectedFeatureId: null },
    ],
    [
      "an editable component and a resolving path are kept",
      { activeComponent: "c1", activePath: "o1/o2" },
      "d1",
      doc(6, components),
      { activeComponent: "c1", activePath: "o1/o2" },
    ],
    [
      "a linked component is left",
      { activeComponent: "c2", activePath: null },
      "d1",
      doc(6, components),
      { activeComponent: null, activePath: null },
    ],
    [
      "a path that no longer resolves is left",
      { activeComponent: "c1", activePath: "o2" },
      "d1",
      doc(6, components),
      { activeComponent: null, activePath: null },
    ],
    [
      "another document loads whatever its revision",
      { docId: "d0", revision: 40 },
      "d1",
      doc(2),
      { docId: "d1", revision: 2 },
    ],
  ])("%s", (_name, before, docId, document, expected) => {
    const out = docLoaded(state(before), docId, document);
    if (expected === "unchanged") expect(out).toEqual({});
    else expect(out).toMatchObject(expected);
  });
});

describe("doc.changed", () => {
  const n = { doc_id: "d1", branch: "main", revision: 6, actor: user, op_name: "feature.create" };

  it.each<[string, Partial<ReducerState>, object, Partial<ReducerState>]>([
    ["another document", {}, { doc_id: "d2", dirty_feature_ids: ["f1"] }, {}],
    ["another branch", {}, { branch: "b1", dirty_feature_ids: ["f1"] }, {}],
    ["an older revision", { revision: 7 }, { dirty_feature_ids: ["f1"] }, {}],
    [
      "dirty features become pending and recompute restarts",
      { featureStatuses: { f1: { state: "ok" }, f2: { state: "ok" } } },
      { dirty_feature_ids: ["f1"] },
      {
        featureStatuses: { f1: { state: "pending" }, f2: { state: "ok" } },
        recompute: { ...initialRecompute(), state: "pending", revision: 6 },
      },
    ],
    [
      "a status-only change does not restart recompute",
      {},
      { op_name: "feature.set_status", dirty_feature_ids: ["f1"] },
      { featureStatuses: { f1: { state: "pending" } } },
    ],
    ["no dirty features change nothing", {}, { dirty_feature_ids: [] }, {}],
    ["a new name shows at once", {}, { name: "Renamed" }, { document: { ...doc(5), name: "Renamed" } }],
    ["the same name changes nothing", {}, { name: "Part" }, {}],
  ])("%s", (_name, before, change, expected) => {
    expect(docChanged(state(before), { ...n, ...change })).toEqual(expected);
  });
});

describe("recompute notifications", () => {
  it.each<[string, Partial<ReducerState>, object, Partial<ReducerState>]>([
    [
      "a running feature is the current one",
      { recompute: { ...initialRecompute(), state: "pending", revision: 6 } },
      { revision: 6, feature_id: "f1", state: "running" },
      { recompute: { ...initialRecompute(), state: "running", revision: 6, current: "f1" } },
    ],
    [
      "a finished feature joins done once and takes its state",
      { recompute: { ...initialRecompute(), state: "running", revision: 6, done: ["f1"], current: "f1" } },
      { revision: 6, feature_id: "f1", state: "ok" },
      {
        recompute: { ...initialRecompute(), state: "running", revision: 6, done: ["f1"] },
        featureStatuses: { f1: { state: "ok" } },
      },
    ],
    [
      "a newer revision starts the done list again",
      { recompute: { ...initialRecompute(), state: "running", revision: 6, done: ["f1"] } },
      { revision: 7, feature_id: "f2", state: "error" },
      {
        recompute: { ...initialRecompute(), state: "running", revision: 7, done: ["f2"] },
        featureStatuses: { f2: { state: "error" } },
      },
    ],
    [
      "progress of an older revision is ignored",
      { recompute: { ...initialRecompute(), state: "running", revision: 7 } },
      { revision: 6, feature_id: "f2", state: "ok" },
      {},
    ],
    [
      "progress of another document is ignored",
      {},
      { doc_id: "d2", revision: 6, feature_id: "f2", state: "ok" },
      {},
    ],
  ])("progress: %s", (_name, before, n, expected) => {
    expect(recomputeProgress(state(before), { doc_id: "d1", ...n } as never)).toEqual(expected);
  });

  it("done merges statuses, counts errors and notes the revision", () => {
    const before = state({ featureStatuses: { f1: { state: "pending" }, f3: { state: "ok" } } });
    const out = recomputeDone(before, {
      doc_id: "d1",
      revision: 9,
      statuses: { f1: { state: "ok" }, f2: { state: "error" } },
      timings_ms: { f1: 3, f2: 4 },
    });
    expect(out).toEqual({
      featureStatuses: { f1: { state: "ok" }, f2: { state: "error" }, f3: { state: "ok" } },
      statusRevision: 9,
      recompute: {
        state: "done",
        revision: 9,
        done: ["f1", "f2"],
        current: null,
        timings: { f1: 3, f2: 4 },
        errorCount: 1,
      },
    });
  });

  it("done of an older revision is ignored", () => {
    const before = state({ recompute: { ...initialRecompute(), revision: 10 } });
    expect(recomputeDone(before, { doc_id: "d1", revision: 9, statuses: {} })).toEqual({});
  });
});

describe("branches", () => {
  it("keeps change sets of open branches only, new entries over old", () => {
    const before = state({ changeSets: { b1: "old", b2: "old", gone: "old" } });
    const branches = [
      { name: "main", status: "open" },
      { name: "b1", status: "open" },
      { name: "b2", status: "accepted" },
      { name: "b3", status: "open" },
    ];
    const out = branchesLoaded(before, branches, { b3: "new" });
    expect(out).toEqual({ branches, changeSets: { b1: "old", b3: "new" } });
    expect(openBranches({ branches }).map((b) => b.name)).toEqual(["b1", "b3"]);
  });
});

describe("mesh", () => {
  const held = mesh(["held", null]);
  const waiting = { preview: { ...initialPreview(), commitRevision: 12 }, heldQovr: held, meshRevision: 11 };

  it.each<[string, Partial<ReducerState>, object, Partial<ReducerState> | "applied"]>([
    ["another branch", {}, { branch: "b1", revision: 6 }, {}],
    ["another document", {}, { doc_id: "d2", revision: 6 }, {}],
    ["an older mesh", { meshRevision: 7 }, { revision: 6 }, {}],
    ["a missing branch counts as main", {}, { branch: undefined, revision: 6 }, "applied"],
    ["a mesh short of the commit keeps the preview", waiting, { revision: 11 }, "applied"],
    [
      "the committed mesh ends the hold",
      waiting,
      { revision: 12 },
      { preview: initialPreview(), heldQovr: null },
    ],
  ])("%s", (_name, before, header, expected) => {
    const frame = mesh(["b1", "f2"], ["b2", null]);
    const out = meshLoaded(
      state(before),
      { type: "mesh", doc_id: "d1", branch: "main", ...header } as never,
      frame,
    );
    if (expected === "applied" || "preview" in expected) {
      expect(out).toMatchObject({ qovr: frame, bodyFeatures: { b1: "f2", b2: "b2" } });
      if (expected !== "applied") expect(out).toMatchObject(expected);
      else expect(out.preview).toBeUndefined();
    } else {
      expect(out).toEqual(expected);
    }
  });
});
