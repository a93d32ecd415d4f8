// The material browser against the scripted backend, which answers the library requests:
// details with values and sources, a library record that changed since the document copied it,
// the comparison, and editing a library material used by two documents.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, inject, it } from "vitest";
import type { Browser } from "playwright-core";
import {
  ARTIFACTS,
  backendPort,
  FakeBackendServer,
  HOOK,
  launchBrowser,
  openPage,
  type PageRun,
  StaticServer,
} from "./harness";

let browser: Browser;
let site: StaticServer;
let backend: FakeBackendServer | null = null;
let run: PageRun | null = null;

const value = (v: number, unit: string, source = "en") => ({ value: v, unit, source });
const STEEL = {
  id: "user:steel-s235jr",
  name: "Steel S235JR",
  category: ["metal", "steel", "structural"],
  designations: [
    { system: "EN", value: "S235JR" },
    { system: "EN_number", value: "1.0038" },
  ],
  sources: { en: { tag: "STD", standard: "EN 10025-2:2019", clause: "Table 7" } },
  physical: { density: value(7.85, "g/cm^3") },
  mechanical: {
    youngs_modulus: value(210000, "MPa"),
    poisson_ratio: value(0.3, "1"),
    yield_strength: { ...value(235, "MPa"), basis: "minimum" },
    tensile_strength: value(360, "MPa"),
  },
  stress_strain: [
    {
      kind: "engineering",
      source: "en",
      points: [
        [0, 0],
        [0.00112, 235],
        [0.2, 360],
      ],
    },
  ],
  appearance: { color: "#8a9099" },
};
const ALU = {
  id: "builtin:6061-t6",
  name: "Aluminium 6061-T6",
  category: ["metal", "aluminium"],
  sources: { ref: { tag: "REF", reference: "ASM Handbook" } },
  physical: { density: value(2.7, "g/cm^3", "ref") },
  mechanical: {
    youngs_modulus: value(68900, "MPa", "ref"),
    poisson_ratio: value(0.33, "1", "ref"),
    yield_strength: value(276, "MPa", "ref"),
  },
  appearance: { color: "#c9ced6" },
};
const row = (m: typeof STEEL | typeof ALU, scope: string, drift: string) => ({
  id: m.id,
  name: m.name,
  full_designation: m.name,
  scope,
  category: m.category,
  color: m.appearance.color,
  density: m.physical.density.value,
  values: Object.fromEntries(Object.entries(m.mechanical).map(([k, v]) => ["mechanical." + k, v.value])),
  fea: true,
  in_document: scope === "user",
  drift,
});

beforeAll(async () => {
  [browser, site] = await Promise.all([launchBrowser(), StaticServer.start(inject("pageDir"))]);
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
});

beforeEach(async () => {
  backend = await FakeBackendServer.start(backendPort());
  const scripted = backend.backend;
  scripted.addDoc("Bracket");
  const records = new Map<string, Record<string, unknown>>([
    [STEEL.id, STEEL],
    [ALU.id, ALU],
  ]);
  scripted.handlers.set("materials.list", () => ({
    materials: [row(STEEL, "user", "changed"), row(ALU, "builtin", "same")],
    user_library_problems: {},
  }));
  scripted.handlers.set("materials.get", (p) => ({
    material: records.get(String(p.id)),
    scope: String(p.id).split(":")[0],
    in_document: p.id === STEEL.id,
    drift: p.id === STEEL.id ? "changed" : "same",
    used_by: p.id === STEEL.id ? ["Extrude 1"] : [],
    fea: true,
  }));
  scripted.handlers.set("materials.usage", (p) => ({
    documents:
      p.id === STEEL.id
        ? [
            { doc_id: "doc-1", name: "Bracket", used_by: ["Extrude 1"], holds_copy: true },
            { doc_id: "doc-9", name: "Frame", used_by: ["Tube"], holds_copy: true },
          ]
        : [],
  }));
  scripted.handlers.set("materials.bodies", () => ({ bodies: {}, materials: {}, default: null }));
  scripted.handlers.set("materials.sync", () => ({ ok: true }));
  scripted.handlers.set("materials.update", (p) => {
    const material = p.material as { id: string };
    records.set(material.id, material);
    return { ok: true };
  });
});

afterEach(async () => {
  run?.expectNoErrors();
  await run?.close();
  await backend?.close();
  run = backend = null;
});

async function openBrowser(): Promise<PageRun> {
  const r = (run = await openPage(browser, site.url + "/"));
  await r.page.setViewportSize({ width: 1600, height: 900 });
  await r.until(`${HOOK}.mainStore.getState().document != null`, "the document");
  await r.page.evaluate(`${HOOK}.runCommand("tool.material_browser")`);
  await r.until(
    `document.querySelector('[data-testid="material-count"]')?.textContent === "2 material(s)"`,
    "the library's two rows",
  );
  return r;
}

const calls = (method: string) => backend!.backend.calls.filter((c) => c.method === method);

describe("material browser with libraries", () => {
  it("shows a material's values and sources, and takes the library's version of a changed copy", async () => {
    const r = await openBrowser();
    const dialog = r.page.getByRole("dialog", { name: "Materials" });
    await dialog.getByRole("list", { name: "Materials found" }).getByText("library changed").waitFor();
    await dialog.getByRole("listitem", { name: "Steel S235JR" }).click();
    const details = dialog.getByRole("article", { name: "Details of Steel S235JR" });
    await details.getByText("Steel S235JR · EN S235JR · EN number 1.0038").waitFor();
    await details.getByText("My library · metal / steel / structural · user:steel-s235jr").waitFor();
    const values = details.getByRole("table", { name: "Values" });
    await values.getByRole("row", { name: "Young's modulus E 210 GPa STD" }).waitFor();
    await values.getByRole("row", { name: "Yield strength Rₑ / R_p0.2 235 MPa min. STD" }).waitFor();
    await details.getByText("document Frame: 1 use(s) (holds a copy)").waitFor();
    await details
      .getByText("The library's record of this material changed since the document copied it.")
      .waitFor();
    await r.page.screenshot({ path: ARTIFACTS + "/materials-details.png" });
    await details.getByRole("button", { name: "Take the library's version" }).click();
    await expect
      .poll(() => calls("materials.sync").map((c) => c.params))
      .toEqual([{ doc_id: "doc-1", id: STEEL.id }]);
  });

  it("compares two materials, the larger value of a row marked", async () => {
    const r = await openBrowser();
    const dialog = r.page.getByRole("dialog", { name: "Materials" });
    await dialog.getByRole("checkbox", { name: "Compare Steel S235JR" }).check();
    await dialog.getByRole("checkbox", { name: "Compare Aluminium 6061-T6" }).check();
    await dialog.getByRole("radio", { name: "Compare (2)" }).click();
    const comparison = dialog.getByRole("region", { name: "Material comparison" });
    const density = comparison.getByRole("row", { name: /^Density/ });
    await density.waitFor();
    expect(await density.locator("[data-largest]").textContent()).toBe("7.85 g/cm³");
    await r.page.screenshot({ path: ARTIFACTS + "/materials-compare.png" });
  });

  it("saves an edited library material for all users: update, then a sync per holding document", async () => {
    const r = await openBrowser();
    const dialog = r.page.getByRole("dialog", { name: "Materials" });
    await dialog.getByRole("listitem", { name: "Steel S235JR" }).click();
    await dialog
      .getByRole("article", { name: "Details of Steel S235JR" })
      .getByRole("button", { name: "Edit", exact: true })
      .click();
    const editor = r.page.getByTestId("material-editor");
    await editor.getByText("Edit Steel S235JR").waitFor();
    const save = editor.getByRole("button", { name: "Save" });
    expect(await save.isDisabled()).toBe(true);
    await editor.getByRole("tab", { name: "Strength", exact: true }).click();
    const field = r.page.getByRole("textbox", { name: "Tensile strength R_m", exact: true });
    await field.fill("370");
    await field.press("Enter");
    await expect.poll(() => save.isEnabled()).toBe(true);
    await editor.getByText("Update all users (Extrude 1)").waitFor({ state: "attached" });
    await save.click();
    await editor.waitFor({ state: "detached" });
    const update = calls("materials.update");
    expect(update).toHaveLength(1);
    expect((update[0].params.material as typeof STEEL).mechanical.tensile_strength).toMatchObject({
      value: 370,
      unit: "MPa",
    });
    expect(calls("materials.sync").map((c) => c.params.doc_id)).toEqual(["doc-1", "doc-9"]);
  });

  it("forks a document copy under the id its choice shows, also when the plain id is taken", async () => {
    const scripted = backend!.backend;
    // Without write permission a library material in the document is edited as the document's copy.
    const hello = scripted.handlers.get("session.hello")!;
    scripted.handlers.set("session.hello", (p, b) => ({ ...(hello(p, b) as object), permission: "read" }));
    const docSteel = { ...row(STEEL, "doc", "same"), id: "doc:steel-s235jr", name: "Steel (own)" };
    scripted.handlers.set("materials.list", () => ({
      materials: [row(STEEL, "user", "same"), docSteel],
      user_library_problems: {},
    }));
    const r = await openBrowser();
    const dialog = r.page.getByRole("dialog", { name: "Materials" });
    await dialog.getByRole("listitem", { name: "Steel S235JR" }).click();
    await dialog
      .getByRole("article", { name: "Details of Steel S235JR" })
      .getByRole("button", { name: "Edit", exact: true })
      .click();
    const editor = r.page.getByTestId("material-editor");
    await editor.getByText("Saved as this document's copy (the library record stays as it is).").waitFor();
    await editor.getByRole("tab", { name: "Strength", exact: true }).click();
    const field = r.page.getByRole("textbox", { name: "Tensile strength R_m", exact: true });
    await field.fill("370");
    await field.press("Enter");
    const choice = editor.getByRole("combobox", { name: "When saving" });
    expect(await choice.locator("option").allTextContents()).toContain(
      "Fork: save as doc:steel-s235jr-2, the users keep the current values",
    );
    await choice.selectOption("fork");
    await editor.getByRole("button", { name: "Save" }).click();
    await editor.waitFor({ state: "detached" });
    const created = calls("op.apply").map((c) => c.params.op as { op: string; material?: { id: string } });
    expect(created.map((op) => op.op + " " + op.material?.id)).toEqual([
      "material.create doc:steel-s235jr-2",
    ]);
  });

  it("keeps answering when the list's rows carry fields of the wrong kind", async () => {
    const hostile = [
      { ...row(ALU, "builtin", "same"), id: "user:a", name: { toString: "x" } },
      { ...row(ALU, "builtin", "same"), id: "user:b", name: "Text category", category: "metal/odd" },
      { ...row(ALU, "builtin", "same"), id: "user:c", name: "Number aliases", aliases: 42 },
      { ...row(ALU, "builtin", "same"), id: "user:d", name: "Null designation", designations: [null] },
      { ...row(ALU, "builtin", "same"), id: "user:e", name: "Odd values", values: { x: "1" }, density: {} },
      { ...row(ALU, "builtin", "same"), id: "user:f", name: "Odd colour", color: ["#fff"], drift: 3 },
      { name: "No id" },
    ];
    backend!.backend.handlers.set("materials.list", () => ({
      materials: [row(STEEL, "user", "same"), ...hostile],
      user_library_problems: ["not", "a", "record"],
    }));
    const r = (run = await openPage(browser, site.url + "/"));
    await r.page.setViewportSize({ width: 1600, height: 900 });
    await r.until(`${HOOK}.mainStore.getState().document != null`, "the document");
    await r.page.evaluate(`${HOOK}.runCommand("tool.material_browser")`);
    await r.until(
      `document.querySelector('[data-testid="material-count"]')?.textContent === "7 material(s)"`,
      "every row with an id",
    );
    const dialog = r.page.getByRole("dialog", { name: "Materials" });
    const list = dialog.getByRole("list", { name: "Materials found" });
    await list.getByRole("listitem", { name: "Number aliases" }).waitFor();
    await list.getByRole("listitem", { name: "user:a" }).waitFor();
    await dialog.getByRole("searchbox", { name: "Search materials" }).fill("odd");
    await r.until(
      `document.querySelector('[data-testid="material-count"]')?.textContent === "3 material(s)"`,
      "the search over the odd rows",
    );
    await list.getByRole("listitem", { name: "Text category" }).waitFor();
    expect(await r.page.evaluate(`document.getElementById("root").childElementCount > 0`)).toBe(true);
  });
});
