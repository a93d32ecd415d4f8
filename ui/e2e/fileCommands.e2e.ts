// The File menu's view export and imports and the ribbon's Mesh to B-rep, done
// as a person does them: the view is saved as a PNG named after the document,
// Mesh to B-rep asks for a mesh file and opens its dialog on it, and an import
// the development backend refuses says why.
import { readFileSync } from "node:fs";
import { afterEach, describe, expect, it } from "vitest";
import { DevServer } from "../../backend/dev-server/src/devServer";
import { backendPort, FakeBackendServer, hasDocument, HOOK, pageSuite, toastShown } from "./harness";
import { MockPeerBackend } from "./mockBackend";

// Mock mode asks for "/demo/mesh", which the test's static server does not have.
const suite = pageSuite([/status of 404/]);
let backend: FakeBackendServer<MockPeerBackend> | null = null;

afterEach(async () => {
  await backend?.close();
  backend = null;
});

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const SHOWS_VIEWPORT = `${HOOK}?.mainStore.getState().document != null && ${HOOK}.viewport != null`;

describe("File > Export View as PNG", () => {
  it("saves what the viewport shows as <document name>-view.png", async () => {
    const run = await suite.open("/?mock=1", SHOWS_VIEWPORT);
    const name = (await run.page.evaluate(`${HOOK}.mainStore.getState().document.name`)) as string;
    await run.page.getByRole("button", { name: "File", exact: true }).click();
    const download = run.page.waitForEvent("download");
    await run.page.getByRole("menuitem", { name: "Export View as PNG" }).click();
    const file = await download;
    expect(file.suggestedFilename()).toBe(name.replace(/\.[^.]*$/, "") + "-view.png");
    const bytes = readFileSync((await file.path())!);
    expect([...bytes.subarray(0, 8)]).toEqual(PNG_SIGNATURE);
    await run.until(toastShown("Exported " + file.suggestedFilename()), "the export's toast");
  });

  it("offers a name every file system takes for a document named with a dot, tabs and 300 characters", async () => {
    const run = await suite.open("/?mock=1", SHOWS_VIEWPORT);
    const shown = (await run.page.evaluate(`${HOOK}.mainStore.getState().document.name`)) as string;
    const name = ".hidden\tplan:\t" + "é".repeat(300) + ".talvo";
    await run.page.getByRole("button", { name: shown, exact: true }).click();
    const field = run.page.getByRole("textbox", { name: "Document name" });
    await field.fill(name);
    await field.press("Enter");
    await run.until(`${HOOK}.mainStore.getState().document.name === ${JSON.stringify(name)}`, "the new name");
    await run.page.getByRole("button", { name: "File", exact: true }).click();
    const download = run.page.waitForEvent("download");
    await run.page.getByRole("menuitem", { name: "Export View as PNG" }).click();
    // No leading dot, a blank for each run of tabs and colons, and cut between two characters
    // to 255 bytes of UTF-8 with its suffix.
    const offered = "hidden plan " + "é".repeat(117) + "-view.png";
    expect(Buffer.byteLength(offered)).toBe(255);
    await run.until(toastShown("Exported " + offered), "the export's toast");
    expect((await download).suggestedFilename()).toBe(offered);
  });
});

/** The development backend: the mock server's documents with uploads, and no import but its own file. */
async function openWithDevBackend() {
  backend = await FakeBackendServer.start(backendPort(), new MockPeerBackend(new DevServer()));
  const run = await suite.open("/", hasDocument);
  await run.page.setViewportSize({ width: 1600, height: 900 });
  return run;
}

describe("the ribbon's Mesh to B-rep", () => {
  it("asks for a mesh file, uploads it and opens the feature dialog on it", async () => {
    const run = await openWithDevBackend();
    const toolbar = run.page.getByRole("toolbar", { name: "Solid tools" });
    await toolbar.getByRole("button", { name: "All Insert tools", exact: true }).click();
    const chooser = run.page.waitForEvent("filechooser");
    await run.page.getByRole("menuitem", { name: "Mesh to B-rep" }).click();
    const asked = await chooser;
    expect(await asked.element().getAttribute("accept")).toBe(".stl,.obj,.3mf");
    const stl =
      "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid t\n";
    await asked.setFiles({ name: "scan.stl", mimeType: "model/stl", buffer: Buffer.from(stl) });
    const dialogOrToast = `${HOOK}.mainStore.getState().dialog?.featureType === "mesh_to_brep" || ${HOOK}.mainStore.getState().toasts.length > 0`;
    await run.until(dialogOrToast, "the dialog");
    expect(await run.page.evaluate(`${HOOK}.mainStore.getState().toasts.map((t) => t.text)`)).toEqual([]);
    const dialog = (await run.page.evaluate(`${HOOK}.mainStore.getState().dialog`)) as {
      mode: string;
      inputs: { file: { filename: string; size: number; sha256: string } };
    };
    expect(dialog.mode).toBe("create");
    expect(dialog.inputs.file).toMatchObject({ filename: "scan.stl", size: stl.length });
    expect(dialog.inputs.file.sha256).toMatch(/^[0-9a-f]{64}$/);
  });
});

describe("File > Import STEP against the development backend", () => {
  it("shows the backend's refusal", async () => {
    const run = await openWithDevBackend();
    await run.page.getByRole("button", { name: "File", exact: true }).click();
    const chooser = run.page.waitForEvent("filechooser");
    await run.page.getByRole("menuitem", { name: "Import STEP…" }).click();
    const asked = await chooser;
    const step = "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;\n";
    await asked.setFiles({ name: "bracket.step", mimeType: "application/step", buffer: Buffer.from(step) });
    await run.until(
      toastShown(
        'Importing bracket.step failed: import kind "step" is not supported by the development backend',
      ),
      "the refusal",
    );
  });
});
