import { describe, expect, it, vi } from "vitest";
import type { BodyMeta } from "../mesh/qovr";
import { featureTypeRecord, type Document } from "../schema";
import { bodyRole, bodyRows } from "./bodyRows";
import { emptyDocState, isOpen, withFilter, withOpen } from "./browserStore";
import { CoalescedRequest } from "./dependencies";
import { browserTree, folderKey, occurrenceKey, revealKeys, treeKeys, type LevelNode } from "./treeRows";

const meta = (id: string, extra: Partial<BodyMeta> = {}): BodyMeta =>
  ({
    id,
    name: "",
    feature_id: null,
    color: [1, 1, 1, 1],
    faces: [],
    edges: [],
    vertices: [],
    ...extra,
  }) as BodyMeta;
const feature = (id: string, type: string, component?: string) =>
  ({ id, name: id, inputs: { type }, created_by: { kind: "user", id: "u" }, component }) as never;

const doc: Document = {
  schema_version: 1,
  id: "d",
  name: "Gearbox",
  rollback_index: 3,
  features: [
    feature("Sketch1", "sketch"),
    feature("Extrude1", "extrude"),
    feature("Plane1", "construction_plane"),
    feature("Fillet1", "fillet"),
    feature("Arm sketch", "sketch", "A"),
  ],
  components: [
    { id: "A", name: "Arm" },
    { id: "L", name: "Bolt", source: { path: "/parts/bolt.talvo" } },
  ],
  occurrences: [
    { id: "o1", component_id: "A", name: "Arm:1" },
    { id: "o2", component_id: "L", name: "Bolt:1", parent_component: "A" },
  ],
};

const metas = [
  meta("b1", { name: "Housing", feature_id: "Extrude1" }),
  meta("b2", { name: "Skin", feature_id: "Extrude1", body_kind: "surface" }),
  meta("s1", { kind: "sketch", feature_id: "Sketch1" }),
  meta("p1", { preview: "result", feature_id: "Fillet1" }),
  meta("shank@o1/o2", { name: "Shank (o1/o2)", feature_id: "f9", occurrence_id: "o1/o2" }),
  meta("b1@o1", { name: "Housing copy", feature_id: "Extrude1", occurrence_id: "o1" }),
  meta("sheet", {
    name: "",
    feature_id: "Extrude1",
    sheet_metal: { thickness: 1, bend_radius: 1, flat: true },
  }),
];

const produces = (type: string) => featureTypeRecord(type)?.produces;
const rows = bodyRows(metas, doc);
const tree = (filter = "") => browserTree({ doc, bodies: rows, filter, produces });
const labels = (node: LevelNode) => node.sections.map((s) => s.label + ":" + s.rows.length);

describe("body rows", () => {
  it("derive one row per model body with its source and creating feature", () => {
    expect(rows.map((r) => r.id)).toEqual(["b1", "b2", "shank@o1/o2", "b1@o1", "sheet"]);
    expect(rows[0]).toMatchObject({ name: "Housing", featureId: "Extrude1", sourceId: "b1", surface: false });
    expect(rows[1]).toMatchObject({ surface: true });
    // A linked occurrence's body belongs to another file: no feature, the name without its occurrence.
    expect(rows[2]).toMatchObject({
      featureId: null,
      sourceId: "shank",
      sourceName: "Shank",
      occurrenceId: "o1/o2",
    });
    // A copy inside an occurrence of this document's component is named after its source body.
    expect(rows[3]).toMatchObject({ featureId: "Extrude1", sourceId: "b1", sourceName: "Housing" });
    expect(rows[4]).toMatchObject({ name: "sheet", sheetMetal: { flat: true, component: null } });
  });

  it("give the role inside the creating feature", () => {
    expect(bodyRole({ featureId: "Extrude1", sourceId: "Extrude1/body0" })).toBe("body0");
    expect(bodyRole({ featureId: "Extrude1", sourceId: "b1" })).toBe("b1");
  });
});

describe("browser tree", () => {
  it("groups the root's features by what they produce, bodies through their bodies", () => {
    const { root } = tree();
    expect(root.name).toBe("Gearbox");
    expect(labels(root)).toEqual(["Bodies:2", "Surface Bodies:1", "Sketches:1", "Construction:1"]);
    expect(root.sections.find((s) => s.label === "Construction")!.rows[0]).toMatchObject({ inactive: false });
    expect(root.children.map((c) => c.name)).toEqual(["Arm:1"]);
    const arm = root.children[0];
    expect(labels(arm)).toEqual(["Bodies:1", "Sketches:1"]);
    // A linked component shows its bodies but none of its features.
    expect(arm.children[0]).toMatchObject({ name: "Bolt:1", linked: true });
    expect(labels(arm.children[0])).toEqual(["Bodies:1"]);
  });

  it("dims features after the rollback position", () => {
    const other = browserTree({ doc: { ...doc, rollback_index: 1 }, bodies: rows, filter: "", produces });
    const planes = other.root.sections.find((s) => s.label === "Construction")!;
    expect(planes.rows[0]).toMatchObject({ inactive: true });
  });

  it.each([
    ["zzz", true, []],
    ["  SHANK ", false, ["Arm:1", "Bolt:1"]],
    ["arm", false, ["Arm:1"]],
    ["bolt", false, ["Arm:1", "Bolt:1"]],
  ])("filters %j: no matches %s, occurrence chain %j", (filter, none, chain) => {
    const t = tree(filter);
    expect(t.noMatches).toBe(none);
    const names: string[] = [];
    for (let node = t.root.children[0]; node; node = node.children[0]) names.push(node.name);
    expect(names).toEqual(chain);
  });

  it("keeps only matching rows while filtering, and hides unrelated sections", () => {
    const t = tree("shank");
    expect(labels(t.root)).toEqual([]);
    expect(labels(t.root.children[0])).toEqual([]);
    expect(labels(t.root.children[0].children[0])).toEqual(["Bodies:1"]);
  });

  it("reveals a feature through its occurrences and folder", () => {
    expect(revealKeys(tree(), "Arm sketch")).toEqual([occurrenceKey("o1"), folderKey("o1", "Sketches")]);
    expect(revealKeys(tree(), "Extrude1")).toEqual([folderKey(null, "Bodies")]);
    expect(treeKeys(tree("shank").root)).toContain(occurrenceKey("o1/o2"));
  });
});

describe("folder state", () => {
  it("opens folders automatically while filtering and restores the previous state when cleared", () => {
    const key = occurrenceKey("o1");
    let state = withOpen(emptyDocState(), key, false);
    state = withFilter(state, "shank");
    expect(isOpen(state, key, false)).toBe(true);
    state = withOpen(state, key, false);
    expect(isOpen(state, key, true)).toBe(false);
    state = withFilter(state, "  ");
    expect(isOpen(state, key, true)).toBe(false);
    expect(state.filterOpen).toEqual({});
    expect(isOpen(state, "folder:Origin", false)).toBe(false);
  });
});

describe("dependency requests", () => {
  it("keep one request in flight and ask once more after changes made during it", async () => {
    const answers: number[] = [];
    const pending: ((n: number) => void)[] = [];
    const fetch = vi.fn(() => new Promise<number>((resolve) => pending.push(resolve)));
    const request = new CoalescedRequest(fetch, (n) => answers.push(n), -1);
    request.ask();
    request.ask();
    request.ask();
    expect(fetch).toHaveBeenCalledTimes(1);
    pending.shift()!(1);
    await vi.waitFor(() => expect(fetch).toHaveBeenCalledTimes(2));
    // The stale first answer is not shown; the second is.
    pending.shift()!(2);
    await vi.waitFor(() => expect(answers).toEqual([2]));
  });

  it("answer the empty value on failure", async () => {
    const answers: unknown[] = [];
    new CoalescedRequest(
      () => Promise.reject(new Error("x")),
      (v) => answers.push(v),
      {},
    ).ask();
    await vi.waitFor(() => expect(answers).toEqual([{}]));
  });
});
