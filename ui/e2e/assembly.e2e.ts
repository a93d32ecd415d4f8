// The Assembly workspace in mock mode, as a person sees it: the mock's
// documents have no components, so the status is never asked for, the tools
// that need a selection say so, the joint dialog opens empty and drag mode
// gives the canvas its grab cursor.
import { describe, expect, it } from "vitest";
import { ARTIFACTS, HOOK, pageSuite, RECORD_OPS, RECORD_REQUESTS, toastShown } from "./harness";

// Mock mode asks for "/demo/mesh", which the test's static server does not have.
const suite = pageSuite([/status of 404/]);

describe("the Assembly workspace in mock mode", () => {
  it("tools, the joint dialog and drag mode", async () => {
    const r = await suite.openMockDocument();
    const page = r.page;
    await page.evaluate(RECORD_REQUESTS);
    await page.getByRole("tab", { name: "Assembly" }).click();
    await r.until(`${HOOK}.assemblyStore.getState().statusRevision >= 0`, "the status of a plain document");
    const tools = page.getByRole("toolbar", { name: "Assembly tools" });

    await tools.getByRole("button", { name: "Ground", exact: true }).click();
    await r.until(toastShown("Select a component to ground or unground"), "the ground toast");
    // Rigid Group shares its button with Ground: it is chosen from the family's menu.
    await tools.getByRole("button", { name: "More ground tools" }).click();
    await page.getByRole("menuitem", { name: /^Rigid Group/ }).click();
    await r.until(toastShown("Select at least two components for a rigid group"), "the rigid group toast");
    await tools.getByRole("button", { name: "Animate Joint", exact: true }).click();
    await r.until(toastShown("Select a joint in the browser first"), "the animate toast");

    await tools.getByRole("button", { name: "Joint", exact: true }).click();
    const dialog = page.getByTestId("joint-dialog");
    await dialog.waitFor();
    await dialog.getByText("Joint", { exact: true }).first().waitFor();
    const type = dialog.getByRole("combobox", { name: "Type" });
    expect(await type.locator("option:checked").textContent()).toBe("Revolute");
    const axis = dialog.getByRole("combobox", { name: "Axis" });
    expect(await axis.locator("option:checked").textContent()).toBe("Z (normal / edge direction)");
    expect(await dialog.getByRole("button", { name: "OK" }).isDisabled()).toBe(true);
    // Origin A's picker is armed on opening.
    expect(await dialog.getByRole("button", { name: "Origin A" }).getAttribute("aria-pressed")).toBe("true");
    expect(await page.evaluate(`${HOOK}.frame.getState().jointDialogOpen`)).toBe(true);
    await page.screenshot({ path: ARTIFACTS + "/joint-dialog.png" });
    // Escape lets go of the armed picker first, then closes.
    const name = dialog.getByRole("textbox", { name: "Name" });
    await name.press("Escape");
    expect(await dialog.getByRole("button", { name: "Origin A" }).getAttribute("aria-pressed")).toBe("false");
    await name.press("Escape");
    await r.until(`${HOOK}.assemblyStore.getState().dialog === null`, "the dialog closed");
    // The same right after the ribbon's Joint opened it, the focus still on the ribbon.
    const jointTool = tools.getByRole("button", { name: "Joint", exact: true });
    await jointTool.click();
    await dialog.getByRole("button", { name: "Origin A", pressed: true }).waitFor();
    expect(await jointTool.evaluate((el) => el === document.activeElement)).toBe(true);
    await page.keyboard.press("Escape");
    await dialog.getByRole("button", { name: "Origin A", pressed: false }).waitFor();
    expect(await page.evaluate(`${HOOK}.assemblyStore.getState().dialog !== null`)).toBe(true);
    await page.keyboard.press("Escape");
    await r.until(`${HOOK}.assemblyStore.getState().dialog === null`, "the dialog closed from the ribbon");

    await tools.getByRole("button", { name: "Drag", exact: true }).click();
    await r.until(
      `document.querySelector("#viewport-region canvas")?.style.cursor === "grab"`,
      "the grab cursor",
    );
    expect(await tools.getByRole("button", { name: "Drag", exact: true }).getAttribute("aria-pressed")).toBe(
      "true",
    );
    // Leaving the workspace switches drag mode off.
    await page.getByRole("tab", { name: "Solid" }).click();
    await r.until(`${HOOK}.assemblyStore.getState().dragMode === false`, "drag mode off");
    expect(await page.evaluate(`document.querySelector("#viewport-region canvas").style.cursor`)).toBe("");

    const sent = (await page.evaluate("window.__sent")) as string[];
    expect(sent.filter((m) => m.startsWith("assembly."))).toEqual([]);
  });
});

const origin = (occurrence: string) => ({
  occurrence_id: occurrence,
  geometry: { feature_id: "f1", role: "face:top", kind: "face" },
});

/** Two stored joints and their status, given to the stores: the mock's documents have none. */
const GIVE_JOINTS = `(() => {
  const main = ${HOOK}.mainStore.getState();
  main.set({
    document: {
      ...main.document,
      joints: [
        { id: "j1", name: "Hinge", a: ${JSON.stringify(origin("o1"))}, b: ${JSON.stringify(origin("o2"))},
          motion: { type: "revolute", axis: "Z", min: "0 deg", max: "90 deg" } },
        { id: "j2", name: "Rail", a: ${JSON.stringify(origin("o1"))}, b: ${JSON.stringify(origin("o3"))},
          motion: { type: "slider", axis: "Z" } },
        { id: "j3", name: "Stop", a: ${JSON.stringify(origin("o1"))}, b: ${JSON.stringify(origin("o4"))},
          motion: { type: "rigid" }, suppressed: true },
      ],
    },
  });
  ${HOOK}.assemblyStore.getState().set({
    status: {
      revision: main.revision,
      joints: [
        { id: "j1", type: "revolute", b: "o2", value: Math.PI / 2, min: 0, max: Math.PI / 2, at_limit: true,
          frame: { origin: [0, 0, 0], x: [1, 0, 0], y: [0, 1, 0], z: [0, 0, 1] } },
        { id: "j2", type: "slider", b: "o3", value: 12.5, error: "the rail leaves its face",
          frame: { origin: [20, 0, 0], x: [1, 0, 0], y: [0, 1, 0], z: [0, 0, 1] } },
        { id: "j3", type: "rigid", b: "o4", frame: { origin: [0, 20, 0], x: [1, 0, 0], y: [0, 1, 0], z: [0, 0, 1] } },
      ],
    },
  });
})()`;

describe("the Joints folder in mock mode", () => {
  it("rows, the warning mark, the limit badge, the rename box and the joint menu", async () => {
    const r = await suite.openMockDocument();
    const page = r.page;
    await page.evaluate(RECORD_OPS);
    await page.evaluate(GIVE_JOINTS);
    const tree = page.getByRole("navigation", { name: "Browser" });
    const folder = tree.locator("[data-joints-folder]");
    const header = folder.getByRole("button", { name: /^Joints/ });
    await header.waitFor();
    // Closed at first; its mark counts the joint with a problem and lists it in its tooltip.
    expect(await header.getAttribute("aria-expanded")).toBe("false");
    expect(await folder.getByText("1 failed or over-constrained").count()).toBe(1);
    expect(await folder.locator("[title]").first().getAttribute("title")).toBe(
      "Rail: the rail leaves its face",
    );
    await header.click();
    const hinge = folder.locator('[data-joint-row="j1"]');
    expect(await hinge.innerText()).toContain("90.0°");
    expect(await hinge.getByText("limit", { exact: true }).count()).toBe(1);
    expect(await folder.locator('[data-joint-row="j2"]').getByText("limit", { exact: true }).count()).toBe(0);
    expect(await folder.locator('[data-joint-row="j2"]').innerText()).toContain("12.50 mm");

    // F2 opens the rename box under the row; Escape cancels and sends nothing.
    await hinge.getByRole("button", { name: "Hinge", exact: true }).press("F2");
    const box = page.getByRole("textbox", { name: "New name for Hinge" });
    await box.waitFor();
    await box.press("Escape");
    await r.until(`${HOOK}.assemblyStore.getState().renaming === null`, "the rename box closed");
    expect(await page.evaluate("window.__ops")).toEqual([]);

    // Shift+F10 opens the joint menu.
    await hinge.getByRole("button", { name: "Hinge", exact: true }).press("Shift+F10");
    const menu = page.getByRole("menu", { name: "Hinge actions" });
    await menu.waitFor();
    expect((await menu.getByRole("menuitem").allTextContents()).map((t) => t.trim())).toEqual([
      "Edit Joint…",
      "Rename",
      "Animate",
      "Suppress",
      "Delete",
    ]);
    await page.screenshot({ path: ARTIFACTS + "/joints-folder.png" });
    // Suppress sends the stored joint, changed, which the mock refuses.
    await menu.getByRole("menuitem", { name: "Suppress" }).click();
    await r.until(`window.__ops.length === 1`, "the suppress op");
    const [op] = (await page.evaluate("window.__ops")) as { op: string; joint: Record<string, unknown> }[];
    expect(op.op).toBe("joint.edit");
    expect(op.joint).toMatchObject({ id: "j1", name: "Hinge", suppressed: true });
    await r.until(
      `${HOOK}.mainStore.getState().toasts.some((t) => t.text.includes("joint.edit is not supported by the mock server"))`,
      "the mock's refusal",
    );
  });
});

describe("joint markers in mock mode", () => {
  it("one per joint that is not suppressed, with its classes and label", async () => {
    const r = await suite.openMockDocument();
    const page = r.page;
    await page.getByRole("tab", { name: "Assembly" }).click();
    await r.until(`${HOOK}.assemblyStore.getState().statusRevision >= 0`, "the status of a plain document");
    await page.evaluate(GIVE_JOINTS);
    const overlay = page.locator("svg[data-assembly-overlay]");
    await overlay.locator('[data-joint="j1"]').waitFor();
    expect(await overlay.locator("[data-joint]").count()).toBe(2);
    expect(await overlay.locator('[data-joint="j1"]').getAttribute("class")).toBe(
      "asm-joint t-revolute at-limit",
    );
    expect(await overlay.locator('[data-joint="j1"] text').textContent()).toBe("Hinge 90.0°");
    expect(await overlay.locator('[data-joint="j2"] text').textContent()).toBe("Rail 12.50 mm");
    // A click selects the joint; drag mode marks the overlay.
    await overlay.locator('[data-joint="j2"] .asm-dot').click();
    await r.until(`${HOOK}.assemblyStore.getState().selectedJoint === "j2"`, "the joint selected");
    expect(await overlay.locator('[data-joint="j2"]').getAttribute("class")).toContain("selected");
    await page
      .getByRole("toolbar", { name: "Assembly tools" })
      .getByRole("button", { name: "Drag", exact: true })
      .click();
    await r.until(
      `document.querySelector("svg[data-assembly-overlay]").classList.contains("drag")`,
      "drag mode",
    );
    await page.screenshot({ path: ARTIFACTS + "/joint-markers.png" });
  });

  it("Enter in a field of the joint dialog commits it", async () => {
    const r = await suite.openMockDocument();
    const page = r.page;
    await page.evaluate(RECORD_OPS);
    await page.getByRole("tab", { name: "Assembly" }).click();
    const tools = page.getByRole("toolbar", { name: "Assembly tools" });
    const dialog = page.getByTestId("joint-dialog");
    // The mock's documents have no components to pick on: the origins are put in the draft.
    const origin = (occurrence: string) =>
      `{ occurrenceId: "${occurrence}", bodyId: "${occurrence}-body", kind: "face", name: "f-${occurrence}/face.0" }`;
    for (const field of ["Name", "Min", "Value"]) {
      await page.evaluate("window.__ops.length = 0");
      await tools.getByRole("button", { name: "Joint", exact: true }).click();
      await dialog.getByRole("button", { name: "Origin A", pressed: true }).waitFor();
      await page.evaluate(`(() => {
        const store = ${HOOK}.assemblyStore;
        const dialog = store.getState().dialog;
        store.getState().set({ dialog: { ...dialog, draft: { ...dialog.draft, a: ${origin("o1")}, b: ${origin("o2")} } } });
      })()`);
      await dialog.getByRole("button", { name: "OK" }).and(page.locator(":enabled")).waitFor();
      const box = dialog.getByRole("textbox", { name: field, exact: true });
      await box.fill(field === "Name" ? "Hinge" : "10 deg");
      await box.press("Enter");
      await r.until(`window.__ops.length === 1`, "the joint sent from " + field);
      const [op] = (await page.evaluate("window.__ops")) as { op: string; joint: { a: unknown } }[];
      expect([field, op.op, op.joint.a]).toEqual([
        field,
        "joint.create",
        expect.objectContaining({ occurrence_id: "o1" }),
      ]);
      await r.until(`${HOOK}.assemblyStore.getState().dialog?.busy !== true`, "the answer");
      if (await page.evaluate(`${HOOK}.assemblyStore.getState().dialog !== null`)) {
        await dialog.getByRole("button", { name: "Cancel" }).click();
        await r.until(`${HOOK}.assemblyStore.getState().dialog === null`, "the dialog closed");
      }
    }
  });
});
