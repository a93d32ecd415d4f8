import { beforeEach, describe, expect, it } from "vitest";
import { FEATURE_TYPE_RECORDS } from "../schema";
import { assembleRibbon, currentCommand, familyKey, menuHint, MORE_PANEL } from "./assemble";
import { LAST_USED_KEY, readLastUsed, useLastUsedStore } from "./lastUsed";
import { modellingPlaces, RIBBON_CATALOGUE } from "./catalogue";
import { extraTools, MODEL_TOOLS, MODELLING_WORKSPACES, offeredTypes } from "./offered";

const catalogue = FEATURE_TYPE_RECORDS.map((r) => r.type);
const solidTools = (types = catalogue) => {
  const offered = offeredTypes("Solid", types);
  return [...offered, ...extraTools("Solid", offered), ...MODEL_TOOLS];
};
const families = (panels: ReturnType<typeof assembleRibbon>) =>
  Object.fromEntries(panels.map((p) => [p.label, p.families.map((f) => f.name + ":" + f.ids.join(","))]));

describe("ribbon assembly", () => {
  it("keeps the catalogue's order and only the commands the tool map holds", () => {
    const panels = assembleRibbon("Solid", solidTools(catalogue.filter((t) => t !== "thread")));
    const create = families(panels).Create;
    expect(create).toContain("hole:hole");
    expect(panels.map((p) => p.label)).toEqual(
      expect.arrayContaining(["Create", "Modify", "Construct", "Model"]),
    );
    expect(families(panels).Model).toEqual([
      "parameters:parameters,configurations,optimize",
      "materials:material_browser",
    ]);
    expect(panels.find((p) => p.label === "Model")!.ariaLabel).toBe("Modify parameters");
  });

  it("shows a tool that no panel lists under More, one family each", () => {
    const panels = assembleRibbon("Solid", ["extrude", "make_gear_train"]);
    expect(panels.at(-1)).toMatchObject({
      label: MORE_PANEL,
      families: [{ name: "make gear train", ids: ["make_gear_train"], key: "Solid/make gear train" }],
    });
  });

  it("holds only Create Sketch and Model in the Sketch workspace", () => {
    const offered = offeredTypes("Sketch", catalogue);
    expect(offered).toEqual(["sketch"]);
    const panels = assembleRibbon("Sketch", [...offered, ...extraTools("Sketch", offered), ...MODEL_TOOLS]);
    expect(families(panels)).toEqual({
      Create: ["sketch:sketch"],
      Model: ["parameters:parameters,configurations,optimize", "materials:material_browser"],
    });
  });

  it("shows a panel with a slot even when none of its families is held", () => {
    expect(assembleRibbon("Solid", ["extrude"], new Set(["Annotate"])).map((p) => p.label)).toEqual([
      "Create",
      "Annotate",
    ]);
  });

  it.each([
    ["Surface", ["patch", "thicken", "construction_plane", "sketch"], ["extrude", "sheet_flange"]],
    ["Sheet Metal", ["sheet_flange", "extrude", "hole", "sketch"], ["fillet", "patch"]],
    ["Solid", ["extrude", "fillet", "import_step"], ["patch", "sheet_flange", "form", "plugin"]],
  ] as const)("offers in %s the right feature types", (workspace, present, absent) => {
    const offered = offeredTypes(workspace, catalogue);
    for (const t of present) expect(offered).toContain(t);
    for (const t of absent) expect(offered).not.toContain(t);
  });

  it("adds the library, plug-in, flat pattern and annotation tools where they belong", () => {
    expect(extraTools("Solid", ["import_step"])).toEqual([
      "standard_parts",
      "plugins",
      "pmi_annotation",
      "pmi_show",
    ]);
    expect(extraTools("Sheet Metal", offeredTypes("Sheet Metal", catalogue))).toEqual(["flat_pattern"]);
  });
});

describe("places of the modelling workspaces' tools", () => {
  it.each(MODELLING_WORKSPACES)(
    "in %s fill each family from 0 without gaps, in a family of the layout",
    (w) => {
      const layout = new Set(
        RIBBON_CATALOGUE[w].flatMap((p) => p.families.map((f) => p.label + "/" + f.name)),
      );
      for (const [place, tools] of modellingPlaces(w)) {
        expect(layout.has(place), place).toBe(true);
        expect(
          tools.map(([position]) => position).sort((a, b) => a - b),
          place,
        ).toEqual(tools.map((_, i) => i));
      }
    },
  );
});

describe("family keys", () => {
  it("never share a remembered choice between the sketch editor and Solid, nor between FEA's bolts", () => {
    expect(familyKey("Sketch Edit", "Modify", "fillet")).not.toBe(familyKey("Solid", "Modify", "fillet"));
    expect(familyKey("Sketch Edit", "Modify", "mirror")).toBe("Sketch Edit/mirror");
    expect(familyKey("FEA", "Connectors", "bolt")).not.toBe(familyKey("FEA", "Loads", "bolt"));
    expect(familyKey("Solid", "Modify", "fillet")).toBe("Solid/fillet");
  });
});

describe("current command", () => {
  const ids = ["fillet", "chamfer", "rule_fillet"];
  it.each([
    [[], undefined, "fillet"],
    [[], "chamfer", "chamfer"],
    [[], "gone", "fillet"],
    [["rule_fillet"], "chamfer", "rule_fillet"],
  ])("with toggles on %j and %j remembered is %s", (on, remembered, current) => {
    expect(currentCommand(ids, (id) => (on as string[]).includes(id), remembered)).toBe(current);
  });

  it("shows a hint's first sentence in menus unless it repeats the label", () => {
    expect(menuHint("Mesh the study. Then show it.", "Generate Mesh", undefined)).toBe("Mesh the study.");
    expect(menuHint("Parameters", "Parameters", undefined)).toBeNull();
    expect(menuHint("Undo (Ctrl+Z)", "Undo", "Ctrl+Z")).toBeNull();
  });
});

describe("remembered choice", () => {
  const storage = (text: string | null, fail = false) => ({
    getItem: () => {
      if (fail) throw new Error("denied");
      return text;
    },
    setItem: () => undefined,
  });

  it.each([
    ['{"Solid/fillet":"chamfer","Solid/hole":7,"x":null}', { "Solid/fillet": "chamfer" }],
    ["[1,2]", {}],
    ["not json", {}],
    [null, {}],
  ])("repairs %j", (text, record) => {
    expect(readLastUsed(storage(text))).toEqual(record);
  });

  it("reads nothing from storage that throws", () => {
    expect(readLastUsed(storage("{}", true))).toEqual({});
  });

  describe("in local storage", () => {
    beforeEach(() => {
      const data = new Map<string, string>();
      globalThis.localStorage = {
        getItem: (k: string) => data.get(k) ?? null,
        setItem: (k: string, v: string) => void data.set(k, v),
      } as Storage;
      useLastUsedStore.getState().reload();
    });

    it("survives a reload", () => {
      useLastUsedStore.getState().rememberTool("Solid/fillet", "chamfer");
      expect(JSON.parse(localStorage.getItem(LAST_USED_KEY)!)).toEqual({ "Solid/fillet": "chamfer" });
      useLastUsedStore.setState({ lastUsed: {} });
      useLastUsedStore.getState().reload();
      expect(useLastUsedStore.getState().lastUsed).toEqual({ "Solid/fillet": "chamfer" });
    });
  });
});
