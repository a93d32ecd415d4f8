import { beforeEach, describe, expect, it } from "vitest";
import { assignMaterial, driftBadge, saveMaterial, type MaterialBackend, type SaveRequest } from "./actions";
import { CURVE_TEXTS, bilinearCurve, neoHookeFromENu } from "./curves";
import { canSave, editorIssues, issueSummary, tabErrorCounts, tabLabel, EDITOR_TABS } from "./editorModel";
import { exportFileName, exportMaterials, previewImport, runImport, type ImportPreview } from "./exchange";
import { edit, HISTORY_STEPS, redo, startHistory, undo } from "./history";
import { materialState, resetMaterialStore } from "./materialStore";
import {
  headerSignature,
  loadMappings,
  loadPrefs,
  MAPPINGS_KEY,
  PREFS_KEY,
  rememberMapping,
  saveMappings,
} from "./prefs";
import { visibleRows, type ListQuery } from "./search";
import type { MaterialTarget, Op } from "./targets";
import type { Material, MaterialRow } from "./types";
import { newMaterial } from "./ids";
import { setTypedValue } from "./values";

/** A backend scripted per method: an answer, a function of the params, or an Error to throw. */
type Script = Record<string, unknown>;

class FakeBackend implements MaterialBackend {
  requests: [string, Record<string, unknown>][] = [];
  ops: Op[] = [];
  toasts: [string, string][] = [];
  failOps = new Set<number>();

  constructor(
    private readonly script: Script = {},
    private readonly doc: string | null = "d1",
  ) {}

  async request<T>(method: string, params: Record<string, unknown>): Promise<T> {
    this.requests.push([method, params]);
    if (!Object.hasOwn(this.script, method)) throw new Error("method " + method + " not found");
    const answer = this.script[method];
    if (answer instanceof Error) throw answer;
    return (typeof answer === "function" ? answer(params) : answer) as T;
  }

  async run(op: Op): Promise<boolean> {
    this.ops.push(op);
    if (this.failOps.has(this.ops.length)) {
      this.toasts.push(["error", "refused"]);
      return false;
    }
    return true;
  }

  toast(kind: "info" | "error", text: string): void {
    this.toasts.push([kind, text]);
  }

  docId() {
    return this.doc;
  }

  canWrite() {
    return true;
  }
}

class MemoryStorage {
  items = new Map<string, string>();
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, value);
  }
}

let storage: MemoryStorage;
beforeEach(() => {
  storage = new MemoryStorage();
  resetMaterialStore(storage);
});

const row = (id: string, extra: Partial<MaterialRow> = {}): MaterialRow => ({
  id,
  name: id,
  scope: id.startsWith("doc:") ? "doc" : id.startsWith("user:") ? "user" : "builtin",
  ...extra,
});

describe("the list as shown", () => {
  const rows = [
    row("builtin:s235", {
      name: "Steel S235JR",
      category: ["metal", "steel"],
      fea: true,
      values: { "mechanical.yield_strength": 235 },
    }),
    row("builtin:6061", {
      name: "Aluminium 6061-T6",
      category: ["metal", "aluminium"],
      fea: true,
      values: { "mechanical.yield_strength": 276 },
    }),
    row("user:pa6", { name: "Nylon PA6", category: ["polymer"], aliases: ["nylon 6"] }),
    row("doc:wood", { name: "Oak", category: ["wood"], fea: true }),
    row("user:used", { name: "Used in the document", in_document: true }),
  ];
  const query = (change: Partial<ListQuery>): ListQuery => ({
    scope: "all",
    pick: { kind: "all" },
    search: "",
    filters: [],
    favourites: [],
    recent: [],
    feaOnly: false,
    ...change,
  });
  const ids = (change: Partial<ListQuery>) => visibleRows(rows, query(change)).map((r) => r.id);

  it.each<[string, Partial<ListQuery>, string[]]>([
    ["everything", {}, ["builtin:s235", "builtin:6061", "user:pa6", "doc:wood", "user:used"]],
    ["built-in", { scope: "builtin" }, ["builtin:s235", "builtin:6061"]],
    ["my library", { scope: "user" }, ["user:pa6", "user:used"]],
    ["this document, with the library materials it uses", { scope: "doc" }, ["doc:wood", "user:used"]],
    ["a search", { search: "nylon" }, ["user:pa6"]],
    ["a category", { pick: { kind: "category", key: "metal" } }, ["builtin:s235", "builtin:6061"]],
    ["a category's prefix only", { pick: { kind: "category", key: "met" } }, []],
    ["favourites", { pick: { kind: "favourites" }, favourites: ["doc:wood"] }, ["doc:wood"]],
    [
      "recent, newest first",
      { pick: { kind: "recent" }, recent: ["builtin:6061", "builtin:s235"] },
      ["builtin:6061", "builtin:s235"],
    ],
    [
      "a property filter",
      { filters: [{ path: "mechanical.yield_strength", min: 250, max: null }] },
      ["builtin:6061"],
    ],
    ["a study target", { feaOnly: true, scope: "doc" }, ["doc:wood"]],
  ])("%s", (_, change, expected) => {
    expect(ids(change)).toEqual(expected);
  });

  it("shows drift badges", () => {
    expect([
      driftBadge({ drift: "changed" }),
      driftBadge({ drift: "missing" }),
      driftBadge({ drift: "same" }),
    ]).toEqual(["library changed", "not in library", null]);
  });
});

describe("the store", () => {
  it("refuses a fifth compare tick", () => {
    const state = materialState();
    expect(["a", "b", "c", "d"].map((id) => state.toggleCompare(id))).toEqual([true, true, true, true]);
    expect(materialState().toggleCompare("e")).toBe(false);
    expect(materialState().compare).toEqual(["a", "b", "c", "d"]);
    expect(materialState().toggleCompare("b")).toBe(true);
    expect(materialState().toggleCompare("e")).toBe(true);
  });

  it("keeps preferences in storage and reads unreadable storage as empty", () => {
    materialState().toggleFavourite("builtin:s235");
    materialState().setUnit("mechanical.youngs_modulus", "ksi");
    materialState().setUnit("__proto__", "GPa");
    for (let i = 0; i < 10; i++) materialState().recordRecent("m" + i);
    const read = loadPrefs(storage);
    expect(read.favourites).toEqual(["builtin:s235"]);
    expect(read.units.get("mechanical.youngs_modulus")).toBe("ksi");
    expect(read.units.get("__proto__")).toBe("GPa");
    expect(read.recent).toEqual(["m9", "m8", "m7", "m6", "m5", "m4", "m3", "m2"]);
    storage.setItem(PREFS_KEY, "{not json");
    expect(loadPrefs(storage).favourites).toEqual([]);
    storage.setItem(PREFS_KEY, JSON.stringify({ favourites: ["a", 3, null], units: ["x"] }));
    expect(loadPrefs(storage)).toMatchObject({ favourites: ["a"], units: new Map() });
  });
});

describe("assignMaterial", () => {
  const bodies = (n: number): MaterialTarget => ({
    kind: "bodies",
    bodies: Array.from({ length: n }, (_, i) => ({
      id: "f1/body[" + i + "]",
      featureId: "f1",
      name: "Body" + i,
    })),
  });
  const study: MaterialTarget = {
    kind: "fea",
    studyId: "s1",
    bodies: [
      { id: "a", name: "A" },
      { id: "b", name: "B" },
      { id: "c", name: "C" },
    ],
    orientation: (id) => (id === "b" ? { orientation: { axis1: [0, 1, 0] } } : { orientation: null }),
  };

  it("says there is nothing to assign to without bodies", async () => {
    const backend = new FakeBackend();
    expect(await assignMaterial(backend, bodies(0), "builtin:s235")).toBe(false);
    expect(backend.toasts).toEqual([["info", "Nothing to assign to: no bodies"]]);
    expect(backend.ops).toEqual([]);
  });

  it("sends one study op per orientation group, in order, and records the material", async () => {
    const backend = new FakeBackend();
    expect(await assignMaterial(backend, study, "builtin:s235")).toBe(true);
    expect(backend.ops).toEqual([
      {
        op: "fea.material_assign",
        study_id: "s1",
        bodies: ["a", "c"],
        material: "builtin:s235",
        orientation: null,
      },
      {
        op: "fea.material_assign",
        study_id: "s1",
        bodies: ["b"],
        material: "builtin:s235",
        orientation: { axis1: [0, 1, 0] },
      },
    ]);
    expect(materialState().recent).toEqual(["builtin:s235"]);
  });

  it("stops at the first failure and records nothing", async () => {
    const backend = new FakeBackend();
    backend.failOps.add(1);
    expect(await assignMaterial(backend, study, "builtin:s235")).toBe(false);
    expect(backend.ops).toHaveLength(1);
    expect(materialState().recent).toEqual([]);
  });

  it.each<[MaterialTarget, string | null, Op[]]>([
    [bodies(1), null, [{ op: "feature.set_material", feature_id: "f1", body: "f1/body[0]", material: null }]],
    [
      { kind: "feature", featureId: "f2", name: "Extrude1" },
      "doc:oak",
      [{ op: "feature.set_material", feature_id: "f2", material: "doc:oak" }],
    ],
    [
      { kind: "configuration", configurationId: "c1", featureId: "f2", label: "Long / Extrude1" },
      "doc:oak",
      [{ op: "configuration.edit", configuration_id: "c1", materials: { f2: "doc:oak" } }],
    ],
  ])("builds the ops for %j", async (target, id, ops) => {
    const backend = new FakeBackend();
    await assignMaterial(backend, target, id);
    expect(backend.ops).toEqual(ops);
  });
});

describe("saving", () => {
  const steel: Material = { ...newMaterial("user:steel", "Steel"), name: "Steel" };
  const request = (change: Partial<SaveRequest>): SaveRequest => ({
    draft: setTypedValue(steel, "physical.density", 7.85),
    original: steel,
    scope: "user",
    mode: "update",
    documentCopy: false,
    taken: ["user:steel"],
    ...change,
  });

  it("updates a library material, then syncs every document holding a copy", async () => {
    const backend = new FakeBackend({
      "materials.update": {},
      "materials.usage": {
        documents: [
          { doc_id: "d1", name: "Bracket", holds_copy: true },
          { doc_id: "d2", name: "Frame", holds_copy: false },
          { doc_id: "d3", name: "Plate", holds_copy: true },
        ],
      },
      "materials.sync": {},
    });
    const version = materialState().libraryVersion;
    expect(await saveMaterial(backend, request({}))).toBe("user:steel");
    expect(backend.requests.map(([m, p]) => m + " " + (p.doc_id ?? p.id ?? ""))).toEqual([
      "materials.update ",
      "materials.usage user:steel",
      "materials.sync d1",
      "materials.sync d3",
    ]);
    expect(materialState().libraryVersion).toBe(version + 1);
    expect(materialState().focus).toBe("user:steel");
  });

  it.each<[string, Partial<SaveRequest>, string, string]>([
    [
      "a new document material",
      { original: null, scope: "doc", draft: { ...steel, name: "Steel S235JR" } },
      "op material.create",
      "doc:steel-s235jr",
    ],
    [
      "a new library material",
      { original: null, draft: { ...steel, name: "Steel" } },
      "request materials.create",
      "user:steel-2",
    ],
    ["a document copy edited for all", { documentCopy: true }, "op material.update", "user:steel"],
    ["a fork of a document copy", { documentCopy: true, mode: "fork" }, "op material.create", "doc:steel"],
    ["a fork of a library material", { mode: "fork" }, "request materials.create", "user:steel-2"],
    [
      "a fork of a document copy whose id the document has",
      { documentCopy: true, mode: "fork", taken: ["user:steel", "doc:steel"] },
      "op material.create",
      "doc:steel-2",
    ],
    [
      "a fork under the id the editor offered",
      { documentCopy: true, mode: "fork", forkAs: "doc:steel-7" },
      "op material.create",
      "doc:steel-7",
    ],
  ])("saves %s", async (_, change, road, id) => {
    const backend = new FakeBackend({ "materials.create": {} });
    expect(await saveMaterial(backend, request(change))).toBe(id);
    const sent = [...backend.ops.map((o) => "op " + o.op), ...backend.requests.map(([m]) => "request " + m)];
    expect(sent).toEqual([road]);
    const material = (backend.ops[0]?.material ?? backend.requests[0]?.[1].material) as Material;
    expect(material.id).toBe(id);
  });

  it("shows a failure and keeps the focus", async () => {
    const backend = new FakeBackend({ "materials.update": new Error("the library is read-only") });
    materialState().setFocus("user:steel");
    expect(await saveMaterial(backend, request({}))).toBeNull();
    expect(backend.toasts).toEqual([["error", "Materials: the library is read-only"]]);
  });
});

describe("import mappings", () => {
  const table = (header: string[], mapping: unknown): ImportPreview => ({
    format: "csv",
    items: [],
    table: {
      sheets: [{ name: "Sheet1", rows: [header, ["S235", "7.85"]] }],
      mapping: mapping as never,
      fields: [],
    },
  });

  it("previews a known header with its remembered mapping at once", async () => {
    const remembered = {
      columns: [
        { column: 0, field: "name" },
        { column: 1, field: "physical.density", unit: "g/cm^3" },
      ],
    };
    saveMappings(storage, new Map([[headerSignature([" Name ", "Density  g/cm3"]), remembered]]));
    const backend = new FakeBackend({
      "materials.import_preview": (p: Record<string, unknown>) =>
        table(["name", "density g/cm3"], p.mapping ?? { columns: [] }),
    });
    const preview = await previewImport(
      backend,
      { data: "", filename: "a.csv", into: "doc", unitSystem: "mm-t-s", mapping: null },
      storage,
    );
    expect(backend.requests.map(([, p]) => p.mapping)).toEqual([null, remembered]);
    expect(preview?.table?.mapping).toEqual(remembered);
  });

  it("keeps thirty mappings, the newest last, with any header as a plain key", () => {
    let mappings = new Map<string, unknown>();
    for (let i = 0; i < 31; i++) mappings = rememberMapping(mappings, "h" + i, i);
    mappings = rememberMapping(mappings, "__proto__", "odd");
    saveMappings(storage, mappings);
    const read = loadMappings(storage);
    expect(read.size).toBe(30);
    expect([...read.keys()][0]).toBe("h2");
    expect(read.get("__proto__")).toBe("odd");
    expect(JSON.parse(storage.getItem(MAPPINGS_KEY) as string)).toHaveProperty("__proto__", "odd");
  });

  it("remembers the mapping of a successful import and counts the results", async () => {
    const mapping = { columns: [{ column: 0, field: "name" }] };
    const backend = new FakeBackend({
      "materials.import": { created: ["user:a", "user:b"], replaced: 1, skipped: [] },
    });
    const preview = table(["Name"], mapping);
    expect(await runImport(backend, "user", [], preview, storage)).toBe(true);
    expect(backend.toasts).toEqual([["info", "Materials: 2 imported, 1 replaced"]]);
    expect(loadMappings(storage).get("name")).toEqual(mapping);
    expect(materialState().focus).toBe("user:a");
  });
});

describe("export", () => {
  it.each([
    ["steel.fcmat", "steel.fcmat"],
    ["../../.config/autostart/x.desktop", "x.desktop"],
    ["C:\\temp\\pack.zip", "pack.zip"],
    ["..", "materials"],
    [undefined, "materials"],
  ])("suggests only the base name of %j", (name, base) => {
    expect(exportFileName(name)).toBe(base);
  });

  it("writes the decoded bytes and says where", async () => {
    const backend = new FakeBackend({
      "materials.export": { filename: "/etc/x.json", data: "AQI=", mime: "application/json" },
    });
    const saved: [string, number[]][] = [];
    const path = await exportMaterials(
      backend,
      "talvo",
      "SI",
      { scope: "user" },
      () => new Uint8Array([1, 2]),
      async (name, bytes) => {
        saved.push([name, [...bytes]]);
        return "/home/me/" + name;
      },
    );
    expect(path).toBe("/home/me/x.json");
    expect(saved).toEqual([["x.json", [1, 2]]]);
    expect(backend.requests[0][1]).toMatchObject({
      format: "talvo",
      unit_system: "SI",
      scope: "user",
      doc_id: "d1",
    });
    expect(backend.toasts).toEqual([["info", "Exported to /home/me/x.json"]]);
  });
});

describe("the editor", () => {
  it("undoes up to a hundred steps and redoes them", () => {
    let history = startHistory(0);
    for (let i = 1; i <= 120; i++) history = edit(history, i);
    let steps = 0;
    while (history.past.length > 0) {
      history = undo(history);
      steps += 1;
    }
    expect(steps).toBe(HISTORY_STEPS);
    expect(history.present).toBe(20);
    history = redo(redo(history));
    expect(history.present).toBe(22);
    expect(edit(history, 5).future).toEqual([]);
  });

  it("counts errors per tab and sums them up under the tabs", () => {
    const m = setTypedValue(newMaterial("doc:new-material", "New material"), "mechanical.poisson_ratio", 0.5);
    const issues = editorIssues({ ...m, appearance: { color: "#12345" } });
    const counts = tabErrorCounts(issues);
    expect(EDITOR_TABS.map((t) => tabLabel(t, counts)).filter((l) => /\(\d+\)$/.test(l))).toEqual([
      "Mechanical (1)",
      "Appearance & process (1)",
    ]);
    expect(issueSummary(issues)).toBe(
      "2 problem(s) to fix before saving: Poisson's ratio must be below 0.5 (and above -1)",
    );
    expect(issueSummary(editorIssues(newMaterial("doc:x", "X")))).toBe(
      "1 warning(s): FEA needs Young's modulus and Poisson's ratio",
    );
  });

  it.each([
    [{ issues: [], saving: false, isNew: false, changed: false }, false],
    [{ issues: [], saving: false, isNew: false, changed: true }, true],
    [{ issues: [], saving: false, isNew: true, changed: false }, true],
    [{ issues: [], saving: true, isNew: true, changed: true }, false],
    [
      {
        issues: [{ path: "name", level: "error" as const, message: "x" }],
        saving: false,
        isNew: true,
        changed: true,
      },
      false,
    ],
  ])("save allowed for %j: %s", (state, expected) => {
    expect(canSave(state)).toBe(expected);
  });

  it.each<[number | undefined, number | undefined, unknown]>([
    [3, 0.49, { c10: 0.5034, d1: 0.04 }],
    [3, 0.5, { error: CURVE_TEXTS.poisson }],
    [3, 0.7, { error: CURVE_TEXTS.poisson }],
    [3, -1, { error: CURVE_TEXTS.poisson }],
    [undefined, 0.3, { error: CURVE_TEXTS.needEAndNu }],
  ])("neo-Hooke from E %d and ν %d", (e, nu, expected) => {
    expect(neoHookeFromENu(e, nu)).toEqual(expected);
  });

  it.each<[number | undefined, number | undefined, number, [number, number][] | null]>([
    [
      200_000,
      200,
      2000,
      [
        [0, 0],
        [0.001, 200],
        [0.2, 598],
      ],
    ],
    [200_000, undefined, 2000, null],
    [200_000, 200, 200_000, null],
  ])("bilinear curve from E %d, yield %d, tangent %d", (e, y, t, expected) => {
    const curve = bilinearCurve(e, y, t);
    if (expected === null) expect(curve).toBeNull();
    else curve?.forEach((p, i) => expect(p[1]).toBeCloseTo(expected[i][1], 9));
  });
});
