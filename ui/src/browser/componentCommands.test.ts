import { afterEach, describe, expect, it } from "vitest";
import type { Document } from "../schema";
import { type BackendSession, setCurrentSession } from "../session";
import { initialDocFields, mainState } from "../store";
import { featureMenuIds } from "./featureMenu";
import {
  activateLevel,
  componentMenuIds,
  componentMenuTitle,
  hiddenPaths,
  targetFacts,
} from "./componentCommands";

const doc = {
  schema_version: 1,
  id: "d",
  components: [
    { id: "A", name: "Arm" },
    { id: "L", name: "Bolt", source: { path: "/bolt.talvo" } },
  ],
  occurrences: [
    { id: "o1", component_id: "A", name: "Arm:1" },
    { id: "o2", component_id: "L", name: "Bolt:1", parent_component: "A", visible: false },
  ],
  hidden_occurrences: ["o1"],
} as Document;

const ids = (component: string | null, path: string | null) =>
  componentMenuIds(targetFacts(doc, { component, path })).map((id) => id.replace("component.", ""));

describe("component menu", () => {
  it.each([
    [
      "the root",
      null,
      null,
      ["activate", "new", "insert", "insertCopy", "configurations", "renameDocument", "showAll"],
    ],
    [
      "an occurrence of an assembly",
      "A",
      "o1",
      [
        "activate",
        "new",
        "insert",
        "insertCopy",
        "externalise",
        "properties",
        "material",
        "configurations",
        "saveLibrary",
        "newInstance",
        "copy",
        "rename",
        "visibility",
        "isolate",
        "flexible",
        "showAll",
        "-",
        "delete",
      ],
    ],
    [
      "a linked occurrence",
      "L",
      "o1/o2",
      [
        "activate",
        "new",
        "insert",
        "insertCopy",
        "editLinked",
        "breakLink",
        "lightweight",
        "properties",
        "material",
        "newInstance",
        "copy",
        "rename",
        "visibility",
        "isolate",
        "showAll",
        "-",
        "delete",
      ],
    ],
    [
      "an unplaced component",
      "A",
      null,
      ["activate", "new", "insert", "insertCopy", "externalise", "configurations", "saveLibrary", "showAll"],
    ],
  ] as const)("for %s", (_, component, path, expected) => {
    expect(ids(component, path)).toEqual(expected);
  });

  it("is titled by the occurrence's name, or the document's for the root", () => {
    expect(componentMenuTitle(targetFacts(doc, { component: "A", path: "o1" }), "Untitled")).toBe(
      "Arm:1 component actions",
    );
    expect(componentMenuTitle(targetFacts(doc, { component: null, path: null }), "Untitled")).toBe(
      "Untitled component actions",
    );
  });

  it("shows all hidden occurrences by their paths", () => {
    expect(hiddenPaths(doc)).toEqual(["o1", "o1/o2"]);
  });
});

describe("feature menu", () => {
  const short = (type: string) => featureMenuIds(type).map((id) => id.replace("featureMenu.", ""));
  it.each([
    [
      "extrude",
      ["edit", "rename", "comment", "material", "materialOfSelection", "suppress", "rollback", "-", "delete"],
    ],
    ["sketch", ["edit", "rename", "comment", "suppress", "rollback", "-", "delete"]],
    ["construction_plane", ["edit", "rename", "comment", "suppress", "rollback", "-", "delete"]],
    [
      "import_mesh",
      [
        "edit",
        "rename",
        "comment",
        "material",
        "materialOfSelection",
        "suppress",
        "rollback",
        "meshTools",
        "toSmooth",
        "toBrep",
        "-",
        "delete",
      ],
    ],
  ] as const)("for %s", (type, expected) => {
    expect(short(type)).toEqual(expected);
  });
});

describe("activating a level", () => {
  afterEach(() => setCurrentSession(null));

  it("edits a component in place, but refuses a linked one with a note", () => {
    const activated: unknown[][] = [];
    setCurrentSession({
      activate: (...args: unknown[]) => activated.push(args),
    } as unknown as BackendSession);
    mainState().set({ ...initialDocFields("d"), document: doc, toasts: [] });
    activateLevel("o1");
    activateLevel("o1/o2");
    activateLevel(null, "L");
    activateLevel(null);
    expect(activated).toEqual([["A", "o1"], [null]]);
    expect(mainState().toasts.map((t) => [t.kind, t.text])).toEqual([
      ["info", "Bolt is linked: open its file to edit it (Edit linked)"],
      ["info", "Bolt is linked: open its file to edit it (Edit linked)"],
    ]);
  });
});
