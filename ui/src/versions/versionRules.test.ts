import { describe, expect, it } from "vitest";
import type { Conflict, Document } from "../schema";
import {
  changeSetDescription,
  choicesOf,
  describeKey,
  diffFigures,
  freeName,
  historyRows,
  historyText,
  mergeBlockers,
  modelChangeLines,
  paramCell,
  paramChanges,
  queueLabel,
  resolutionsOf,
  sideValue,
  VERSION_TEXTS,
  versionAge,
} from "./versionRules";

const doc: Document = {
  schema_version: 1,
  id: "d",
  parameters: [{ name: "h", expression: "10 mm" } as never, { name: "t", expression: "2 mm" } as never],
  features: [{ id: "sk1", name: "Sketch1", inputs: { type: "sketch" } } as never],
  components: [{ id: "c1", name: "Arm" }],
};

describe("names, ages and texts", () => {
  it("offers v2 between v1 and v3, and the first free variant", () => {
    expect(freeName("v", ["v1", "v3"])).toBe("v2");
    expect(freeName("variant-", [])).toBe("variant-1");
  });

  it("says what a save and a restore did", () => {
    expect(VERSION_TEXTS.saved("v2", 7)).toBe("Saved version v2 (rev 7)");
    expect(VERSION_TEXTS.restored("rev 12")).toBe("Restored rev 12 (undo brings the previous state back)");
    expect(VERSION_TEXTS.merged("agent/a3", "main", 0)).toBe("Merged agent/a3 into main");
    expect(VERSION_TEXTS.merged("b", "main", 2)).toBe("Merged b into main (2 resolved)");
    expect(VERSION_TEXTS.conflicts(1)).toBe(
      "1 object was changed on both sides. Choose what the merged design keeps.",
    );
  });

  const now = Date.parse("2025-03-10T12:00:00Z");
  it.each([
    ["2025-03-10T11:59:30Z", "just now"],
    ["2025-03-10T11:50:00Z", "10 min ago"],
    ["2025-03-10T09:00:00Z", "3 h ago"],
    ["not a time", "not a time"],
  ])("ages %s as %s", (created, want) => expect(versionAge(created, now)).toBe(want));

  it("writes the history's entries and keeps the 40 newest ops of people and agents", () => {
    expect(historyText({ seq: 1, kind: "op", restored: { revision: 12 } })).toBe("Restored rev 12");
    expect(historyText({ seq: 1, kind: "op", restored: { version: "v1" } })).toBe("Restored v1");
    expect(historyText({ seq: 1, kind: "op", op: { op: "merge.resolve", key: ["parameter", "w"] } })).toBe(
      "Merge resolution parameter / w",
    );
    const entries = Array.from({ length: 50 }, (_, i) => ({
      seq: i,
      kind: i % 10 === 0 ? "undo" : "op",
      actor: { kind: i === 49 ? ("system" as const) : ("user" as const), id: "u" },
    }));
    const rows = historyRows(entries);
    expect(rows).toHaveLength(40);
    expect(rows[0].seq).toBe(48);
  });
});

const conflict = (key: (string | number)[], values: unknown, extra: Partial<Conflict> = {}): Conflict =>
  ({ kind: "edit_edit", message: "m", key, values, resolvable: ["target", "custom"], ...extra }) as Conflict;

describe("the merge dialog", () => {
  it.each([
    [["parameter", "w"], "Parameter w"],
    [["parameter", "c1", "w"], "Parameter Arm.w"],
    [["feature", "sk1"], "Feature Sketch1"],
    [["sketch_dimension", "sk1", "d3"], "Dimension d3 of Sketch1"],
    [["component", "c1"], "Component Arm"],
    [["occurrence", "o1"], "Occurrence o1"],
    [["joint", "j1"], "Joint j1"],
    [["other", "x"], "other / x"],
  ])("describes %j as %s", (key, want) => expect(describeKey(conflict(key, {}), doc)).toBe(want));

  it("names a sketch item by the target's value first", () => {
    const c = conflict(["sketch_dimension", "sk1", "d3"], {
      target: { name: "Width" },
      branch: { name: "W" },
    });
    expect(describeKey(c, doc)).toBe("Dimension Width of Sketch1");
  });

  it.each([
    ["absent", undefined, null, "deleted"],
    ["an expression", { expression: "7 mm", value: 7 }, null, "7 mm"],
    [
      "keys that differ from the base",
      { a: 1, b: 2, c: 3, d: 4 },
      { a: 0, b: 0, c: 0, d: 0 },
      "changed a, b, c…",
    ],
    ["two keys", { a: 1, b: 2 }, { a: 0, b: 0 }, "changed a, b"],
    [
      "a long value cut at 57",
      { long: "x".repeat(80) },
      null,
      JSON.stringify({ long: "x".repeat(80) }).slice(0, 57) + "…",
    ],
    ["a value of exactly 60", "y".repeat(58), null, JSON.stringify("y".repeat(58))],
  ])("shows a side that is %s", (_name, value, base, want) => expect(sideValue(value, base)).toBe(want));

  it("blocks a custom choice without a value and lists other conflicts' messages", () => {
    const conflicts = [
      conflict(["parameter", "w"], {}),
      { kind: "replay_failed", message: "op 4 does not apply" } as Conflict,
    ];
    expect(mergeBlockers(conflicts, { "parameter/w": { take: "custom", expression: " " } })).toEqual([
      "parameter/w: enter a value",
      "op 4 does not apply",
    ]);
    expect(mergeBlockers([conflicts[0]], { "parameter/w": { take: "custom", expression: "7 mm" } })).toEqual(
      [],
    );
  });

  it("resolves each edit-edit conflict, the branch's side by default", () => {
    const conflicts = [conflict(["parameter", "w"], {}), conflict(["feature", "f"], {})];
    expect(resolutionsOf(conflicts, { "parameter/w": { take: "custom", expression: "7 mm" } })).toEqual([
      { key: ["parameter", "w"], take: "custom", value: { expression: "7 mm" } },
      { key: ["feature", "f"], take: "branch" },
    ]);
    expect(choicesOf(conflicts[0])).toEqual(["branch", "target", "custom"]);
    expect(choicesOf(conflicts[1])).toEqual(["branch", "target"]);
    expect(choicesOf(conflict(["parameter", "w"], {}, { resolvable: [] as never }))).toEqual(["branch"]);
  });
});

describe("change sets", () => {
  it("works out parameter changes from ops", () => {
    const rows = paramChanges(
      [
        { op: "param.create", name: "w", expression: "40 mm" },
        { op: "param.set", name: "h", expression: "12 mm" },
        { op: "param.set", name: "t", value: 3 },
        { op: "param.delete", name: "t" },
      ],
      doc,
    );
    expect(rows).toEqual([
      { name: "h", kind: "changed", before: { expression: "10 mm" }, after: { expression: "12 mm" } },
      { name: "w", kind: "added", before: null, after: { expression: "40 mm" } },
      { name: "t", kind: "removed", before: { expression: "2 mm" }, after: null },
    ]);
  });

  it.each([
    [{ expression: "40 mm", value: 40 }, "40 mm"],
    [{ expression: "h * 2", value: 24 }, "h * 2 (24.0000)"],
    [{ expression: "h * 2" }, "h * 2"],
    [null, "—"],
  ])("shows the value %j as %s", (side, want) => expect(paramCell(side, false)).toBe(want));

  it("writes model change lines", () => {
    const changes = Array.from({ length: 8 }, (_, i) => ({
      path: ["inputs", "profiles", i],
      before: i,
      after: { big: "z".repeat(60) },
    }));
    const lines = modelChangeLines({
      features: [
        {
          kind: "changed",
          id: "f1",
          name: "Extrude1",
          type: "extrude",
          component: "Arm",
          old_name: "Ex",
          changes,
        },
        { kind: "added", id: "f2", type: "fillet", changes: [{ path: [], before: null, after: true }] },
      ],
      sketches: [{ name: "Sketch1", changed: 3, dimensions: 1 }],
      joints: [{ kind: "added", name: "J1" }],
    });
    expect(lines[0]).toBe("Changed Extrude1 · Extrude in Arm (was Ex)");
    expect(lines[1]).toBe(
      "inputs.profiles[0]: 0 → " + JSON.stringify({ big: "z".repeat(60) }).slice(0, 45) + "…",
    );
    expect(lines[7]).toBe("… 2 more");
    expect(lines[8]).toBe("Added f2 · Fillet");
    expect(lines[9]).toBe("value: — → true");
    expect(lines[10]).toBe("Sketch Sketch1: 3 items changed (1 dimension)");
    expect(lines[11]).toBe("added J1");
  });

  it("describes a card and a queue entry", () => {
    expect(changeSetDescription(3, [{ actor: { kind: "agent", id: "a1" } }], null)).toBe(
      "from rev 3 · 1 op · agent:a1",
    );
    expect(
      queueLabel({
        doc_id: "d",
        doc_name: "D",
        branch: "b",
        op_count: 2,
        session: null,
        actors: ["agent:a1", "user:u"],
        behind: false,
      }),
    ).toBe("a1, user:u · 2 ops");
  });

  it("writes the diff's figures", () => {
    expect(
      diffFigures({ added_volume: 1234.4, removed_volume: 0.5, faces: { changed: 3, added: 1, removed: 0 } }),
    ).toEqual([
      { label: "Added volume", value: "1234 mm³" },
      { label: "Removed volume", value: "0.500 mm³" },
      { label: "Changed faces", value: "3 changed · 1 added · 0 removed" },
    ]);
  });
});
