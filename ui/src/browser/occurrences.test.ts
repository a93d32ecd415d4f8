import { afterEach, describe, expect, it, vi } from "vitest";
import type { BodyMeta } from "../mesh/qovr";
import { installSelectionFeed, useInputRegistry, selectionState } from "../selection";
import { type Document, featureTypeRecord } from "../schema";
import { mainState, resetMainStore } from "../store";
import { bodyRows } from "./bodyRows";
import { browserTree } from "./treeRows";
import { CTX_TITLE, failedComponents, occurrenceBadges, occurrenceTitle, outsideActive } from "./occurrences";
import { selectBody, selectedOccurrences, selectFeatureRow } from "./viewportSelection";

const doc: Document = {
  schema_version: 1,
  id: "d",
  features: [
    { id: "F1", name: "Base", inputs: { type: "extrude" }, component: "A" },
    { id: "F2", name: "Slot", inputs: { type: "extrude" } },
  ] as never,
  components: [
    { id: "A", name: "Arm", in_context: true, lightweight: true },
    { id: "L", name: "Bolt", source: { path: "/parts/bolt.talvo", revision: 7 } },
    { id: "U", name: "Spare" },
  ],
  occurrences: [
    { id: "o1", component_id: "A", name: "Arm:1", grounded: true, rigid_group: "g1" },
    { id: "o2", component_id: "A", name: "Arm:2", flexible: true, parameters: { len: 40, angle: "30 deg" } },
    { id: "o3", component_id: "L", name: "Bolt:1", parent_component: "A", configuration: "m8" },
  ],
  configurations: [],
};

const occurrence = (id: string) => doc.occurrences!.find((o) => o.id === id)!;
const component = (id: string) => doc.components!.find((c) => c.id === id)!;
const texts = (id: string, extra: Partial<Parameters<typeof occurrenceBadges>[0]> = {}) =>
  occurrenceBadges({
    doc,
    occurrence: occurrence(id),
    component: component(occurrence(id).component_id),
    failed: false,
    ...extra,
  }).map((b) => b.text);

describe("occurrence badges", () => {
  it.each([
    ["o1", {}, ["⏚", "ctx", "lw", "⛓"]],
    ["o2", { failed: true, dof: 2 }, ["!", "2 DOF", "ctx", "flex", "ovr", "lw"]],
    ["o3", {}, ["link", "m8"]],
    ["o3", { linkedConfigurations: { L: { m8: "M8 x 40" } } }, ["link", "M8 x 40"]],
  ] as const)("%s %j shows %j in order", (id, extra, expected) => {
    expect(texts(id, extra)).toEqual(expected);
  });

  it("title what they stand for", () => {
    const badges = occurrenceBadges({
      doc,
      occurrence: occurrence("o2"),
      component: component("A"),
      failed: false,
      dependencies: [
        { feature_id: "F2", name: "Slot", component: null, reasons: ["reference"] },
        { feature_id: "F9", name: "Rib", component: "L", reasons: ["claim"] },
      ],
    });
    const title = (kind: string) => badges.find((b) => b.kind === kind)?.title;
    expect(title("ovr")).toBe("overridden: len = 40, angle = 30 deg");
    expect(title("ctx")).toBe(
      CTX_TITLE +
        "\ndepends on steps outside its timeline: Slot (root), Rib (Bolt, claimed)\nclick to go to them",
    );
    expect(
      occurrenceBadges({ doc, occurrence: occurrence("o3"), component: component("L"), failed: false })[0]
        .title,
    ).toBe("linked: /parts/bolt.talvo @7");
  });

  it("name the component, part or assembly, and its instances", () => {
    expect(occurrenceTitle(doc, occurrence("o1"), component("A"))).toBe("Arm (assembly), 2 instances");
    expect(occurrenceTitle(doc, occurrence("o3"), component("L"))).toBe("Bolt (part)");
  });

  it("mark the components with failed features and dim what lies outside the active one", () => {
    expect([
      ...failedComponents(doc.features, { F1: { state: "upstream_error" }, F2: { state: "error" } }),
    ]).toEqual(["A"]);
    expect(outsideActive("o1/o3", "o1", "A")).toBe(false);
    expect(outsideActive("o2", "o1", "A")).toBe(true);
    expect(outsideActive("o2", null, null)).toBe(false);
  });
});

describe("unplaced components", () => {
  const produces = (type: string) => featureTypeRecord(type)?.produces;
  it("list components without an occurrence, filtered by name", () => {
    expect(browserTree({ doc, bodies: [], filter: "", produces }).unplaced.map((c) => c.name)).toEqual([
      "Spare",
    ]);
    const filtered = browserTree({ doc, bodies: [], filter: "spa", produces });
    expect(filtered.unplaced.map((c) => c.name)).toEqual(["Spare"]);
    expect(filtered.noMatches).toBe(false);
  });
});

describe("clicks in the tree and the timeline", () => {
  const meta = (id: string, feature: string, occurrence?: string) =>
    ({
      id,
      name: id,
      feature_id: feature,
      color: [1, 1, 1, 1],
      faces: [],
      edges: [],
      vertices: [],
      occurrence_id: occurrence,
    }) as BodyMeta;
  const metas = [meta("F2/body0", "F2"), meta("F1/body0@o1", "F1", "o1")];
  let stop: (() => void) | null = null;

  afterEach(() => {
    stop?.();
    stop = null;
    resetMainStore();
    selectionState().clear();
    useInputRegistry.setState({ inputs: {}, active: null });
  });

  function armInput() {
    const onPick = vi.fn();
    useInputRegistry.getState().register({ id: "bodies", kinds: ["body"], refs: [], onPick });
    useInputRegistry.getState().activate("bodies");
    stop = installSelectionFeed();
    return onPick;
  }

  it("feed a body row's body to the armed input", () => {
    const onPick = armInput();
    mainState().selectFeature("F2");
    selectBody("F2/body0");
    expect(onPick).toHaveBeenCalledWith({ bodyId: "F2/body0", kind: "body", name: "F2/body0" }, "add", null);
    expect(mainState().selectedFeatureId).toBeNull();
    expect(selectionState().selection).toEqual([]);
  });

  it("feed a feature's bodies only while a feature dialog is open", () => {
    const onPick = armInput();
    mainState().set({ qovr: { version: 1, bodies: metas.map((m) => ({ meta: m })) } as never });
    selectFeatureRow("F2");
    expect(onPick).not.toHaveBeenCalled();
    mainState().openDialog({ kind: "feature", mode: "create", featureType: "fillet" });
    selectFeatureRow("F2");
    expect(onPick).toHaveBeenCalledWith({ bodyId: "F2/body0", kind: "body", name: "F2/body0" }, "add", null);
    expect(mainState().selectedFeatureId).toBe("F2");
  });

  it("mark the occurrences of the selected bodies", () => {
    const picks = [{ bodyId: "F1/body0@o1", kind: "face" as const, name: "F1/face1" }];
    expect([...selectedOccurrences(picks, metas)]).toEqual(["o1"]);
    expect(bodyRows(metas, doc).map((r) => r.occurrenceId)).toEqual([null, "o1"]);
  });
});
