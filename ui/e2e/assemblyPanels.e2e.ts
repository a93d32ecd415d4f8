// The Assembly workspace's panels in mock mode, as a person sees them: the mock
// answers none of their requests, so each panel shows the mock's refusal.
import { describe, expect, it } from "vitest";
import { ARTIFACTS, countOf, HOOK, pageSuite, RECORD_REQUESTS } from "./harness";

// Mock mode asks for "/demo/mesh", which the test's static server does not have.
const suite = pageSuite([/status of 404/]);

const panelOpen = (panel: string | null) =>
  `${HOOK}.assemblyPanelStore.getState().panel === ${JSON.stringify(panel)}`;

describe("the assembly panels in mock mode", () => {
  it("the bill of materials and the interference check, one at a time", async () => {
    const r = await suite.openMockDocument();
    const page = r.page;
    await page.evaluate(RECORD_REQUESTS);
    await page.getByRole("tab", { name: "Assembly" }).click();
    const tools = page.getByRole("toolbar", { name: "Assembly tools" });
    const bomTool = tools.getByRole("button", { name: "BOM", exact: true });

    await bomTool.click();
    const bom = page.getByTestId("assembly-panel-bom");
    await bom.waitFor();
    for (const text of ["Quantities", "Structured", "Single level", "Masses", "Raw stock"])
      await bom.getByText(text, { exact: true }).waitFor();
    await bom.getByRole("alert").getByText("method component.bom not found").waitFor();
    expect(await bomTool.getAttribute("aria-pressed")).toBe("true");
    await page.screenshot({ path: ARTIFACTS + "/assembly-bom.png" });

    // Two switch changes within the delay send one request.
    await r.until(`${HOOK}.bomStore.getState().live.busy === false`, "the first answer");
    const before = (await page.evaluate(countOf("component.bom"))) as number;
    await page.evaluate(`(() => {
      const box = [...document.querySelectorAll('[data-testid="assembly-panel-bom"] label')]
        .find((l) => l.textContent === "Masses").querySelector("input");
      box.click();
      box.click();
    })()`);
    await r.until(`${countOf("component.bom")} > ${before}`, "the request after the switches");
    await r.until(`${HOOK}.bomStore.getState().live.busy === false`, "its answer");
    expect(await page.evaluate(countOf("component.bom"))).toBe(before + 1);

    // Another panel's tool replaces it; its own tool closes it.
    const interferenceTool = tools.getByRole("button", { name: "Interference", exact: true });
    await interferenceTool.click();
    const interference = page.getByTestId("assembly-panel-interference");
    await interference.waitFor();
    await r.until(panelOpen("interference"), "the interference panel");
    expect(await bom.count()).toBe(0);
    expect(await page.evaluate(countOf("assembly.interference"))).toBe(0);
    // Its component picker covers all components while empty, and is not armed at once.
    await interference
      .getByRole("group", { name: "components (none: all)" })
      .getByText("all", { exact: true })
      .waitFor();
    await r.until(
      `Object.keys(${HOOK}.inputRegistry.getState().inputs).some((id) => id.startsWith("assembly-components"))`,
      "the picker registered",
    );
    expect(await page.evaluate(`${HOOK}.inputRegistry.getState().active`)).toBeNull();
    await interference.getByRole("button", { name: "Check" }).click();
    await interference.getByRole("alert").getByText("method assembly.interference not found").waitFor();
    expect(await page.evaluate(countOf("assembly.interference"))).toBe(1);
    await page.screenshot({ path: ARTIFACTS + "/assembly-interference.png" });
    await interferenceTool.click();
    await r.until(panelOpen(null), "the panel closed by its tool");

    // Escape closes the open panel when no pick input is armed.
    await bomTool.click();
    await bom.waitFor();
    await bom.getByRole("radio", { name: "Structured" }).press("Escape");
    await r.until(panelOpen(null), "the panel closed by Escape");

    // A new contact set: its defaults, and OK refused by the mock as an error toast with the panel still open.
    await tools.getByRole("button", { name: "Contact Set", exact: true }).click();
    const contact = page.getByTestId("assembly-panel-contact");
    await contact.waitFor();
    expect(
      await contact.getByRole("combobox", { name: "Detection" }).locator("option:checked").textContent(),
    ).toBe("Auto");
    expect(
      await contact.getByRole("combobox", { name: "On contact" }).locator("option:checked").textContent(),
    ).toBe("Stop at contact");
    await contact.getByRole("alert").getByText("method assembly.contacts not found").waitFor();
    await contact.getByRole("button", { name: "OK" }).click();
    await r.until(
      `${HOOK}.mainStore.getState().toasts.some((t) => t.kind === "error" && t.text.includes("not supported by the mock server"))`,
      "the refusal toast",
    );
    await page.screenshot({ path: ARTIFACTS + "/assembly-contact.png" });
    expect(await page.evaluate(panelOpen("contact"))).toBe(true);

    // A saved set appears in the tree's folder, and its row opens it for editing.
    await page.evaluate(`(() => {
      const main = ${HOOK}.mainStore.getState();
      main.set({ document: { ...main.document, contact_sets: [
        { id: "cs1", name: "Stops", occurrences: [], enabled: false, method: "exact", action: "report" },
      ] } });
    })()`);
    const folder = page.locator('[data-record-folder="Contact Sets"]');
    await folder.getByRole("button", { name: /Contact Sets/ }).click();
    await folder.getByRole("button", { name: "Stops", exact: true }).click();
    await r.until(`${HOOK}.assemblyPanelStore.getState().editing === "cs1"`, "the set opened for editing");
    await r.until(
      `document.querySelector('[data-testid="assembly-panel-contact"] select[aria-label="Detection"]')?.value === "exact"`,
      "the stored detection",
    );
    expect(await contact.getByRole("textbox", { name: "Name" }).inputValue()).toBe("Stops");
  });

  it("the motion panels: exploded views, patterns, mirrors, links, studies and storyboards", async () => {
    const r = await suite.openMockDocument();
    const page = r.page;
    await page.evaluate(RECORD_REQUESTS);
    await page.getByRole("tab", { name: "Assembly" }).click();
    const tools = page.getByRole("toolbar", { name: "Assembly tools" });
    const tool = (name: string) => tools.getByRole("button", { name, exact: true });
    /** Presses a tool, from its family's menu when another member shows on the family's button. */
    const press = async (name: string, family: string) => {
      if ((await tool(name).count()) > 0) await tool(name).click();
      else {
        await tools.getByRole("button", { name: "More " + family + " tools" }).click();
        await page.getByRole("menuitem", { name: new RegExp("^" + name) }).click();
      }
    };
    /** Resolves after a timer set now, later than any live request timer the last action set. */
    const pastDelay = (ms: number) => page.evaluate(`new Promise((resolve) => setTimeout(resolve, ${ms}))`);
    const value = (panel: string, label: string) =>
      page
        .getByTestId("assembly-panel-" + panel)
        .getByLabel(label, { exact: true })
        .inputValue();

    // Exploded view: a new step moves 20 mm up about Z, and asks no poses while it moves nothing.
    await tool("Exploded View").click();
    const explode = page.getByTestId("assembly-panel-explode");
    await explode.waitFor();
    expect(await tool("Exploded View").getAttribute("aria-pressed")).toBe("true");
    await explode.getByRole("button", { name: "Add step" }).click();
    await explode.getByRole("button", { name: "Remove step 1" }).waitFor();
    expect([
      await value("explode", "Move x"),
      await value("explode", "Move y"),
      await value("explode", "Move z"),
    ]).toEqual(["0", "0", "20"]);
    expect([
      await value("explode", "Rot. axis x"),
      await value("explode", "Rot. axis y"),
      await value("explode", "Rot. axis z"),
    ]).toEqual(["0", "0", "1"]);
    await explode.getByRole("slider", { name: "Explode" }).fill("0.4");
    await explode.getByText("40 %").waitFor();
    await pastDelay(240);
    expect(await page.evaluate(countOf("exploded_view.poses"))).toBe(0);
    await explode.getByRole("button", { name: "Auto explode" }).click();
    await r.until(
      `${HOOK}.mainStore.getState().toasts.some((t) => t.text === "Auto explode: method exploded_view.auto not found")`,
      "the auto explode refusal",
    );
    await page.screenshot({ path: ARTIFACTS + "/assembly-explode.png" });

    // Pattern: its defaults, OK held back without components; the armed picker takes the first Escape.
    await tool("Pattern").click();
    const pattern = page.getByTestId("assembly-panel-pattern");
    await pattern.waitFor();
    expect(await explode.count()).toBe(0);
    expect(await value("pattern", "Count")).toBe("3");
    expect(await value("pattern", "Spacing")).toBe("20 mm");
    await pattern.getByText("= 20 mm").waitFor();
    expect(await pattern.getByRole("button", { name: "OK" }).isDisabled()).toBe(true);
    await pattern.getByRole("combobox", { name: "Type" }).selectOption("circular");
    expect(await value("pattern", "Angle")).toBe("360 deg");
    await r.until(`${HOOK}.inputRegistry.getState().active !== null`, "the armed component picker");
    await page.screenshot({ path: ARTIFACTS + "/assembly-pattern.png" });
    await pattern.getByLabel("Count", { exact: true }).press("Escape");
    await r.until(`${HOOK}.inputRegistry.getState().active === null`, "the picker let go");
    expect(await page.evaluate(panelOpen("pattern"))).toBe(true);
    await pattern.getByLabel("Count", { exact: true }).press("Escape");
    await r.until(panelOpen(null), "the pattern closed by the second Escape");
    expect(await page.evaluate(countOf("assembly.placement_preview"))).toBe(0);

    // Mirror and motion link defaults.
    await press("Mirror", "pattern");
    const mirror = page.getByTestId("assembly-panel-mirror");
    await mirror.waitFor();
    expect(
      await mirror.getByRole("combobox", { name: "Result" }).locator("option:checked").textContent(),
    ).toBe("Instance (symmetric part)");
    await tool("Motion Link").click();
    const link = page.getByTestId("assembly-panel-link");
    await link.waitFor();
    expect(await link.getByRole("combobox", { name: "Kind" }).locator("option").allTextContents()).toEqual([
      "Gear",
      "Rack & pinion",
      "Screw",
      "Cam",
    ]);
    expect(await value("link", "Ratio")).toBe("1");
    await page.screenshot({ path: ARTIFACTS + "/assembly-link.png" });
    await tool("Motion Link").click();
    await r.until(panelOpen(null), "the link closed by its tool");

    // A new motion study without drivers runs nothing and cannot be saved.
    await tool("Motion Study").click();
    const study = page.getByTestId("assembly-panel-study");
    await study.waitFor();
    await study.getByText("for joint reactions (export, FEA loads from motion)").waitFor();
    expect(
      await study.getByRole("combobox", { name: "Gravity" }).locator("option:checked").textContent(),
    ).toBe("No gravity");
    expect(await study.getByRole("button", { name: "Save" }).isDisabled()).toBe(true);
    await pastDelay(600);
    expect(await page.evaluate(countOf("motion.run"))).toBe(0);
    await page.screenshot({ path: ARTIFACTS + "/assembly-study.png" });

    // A storyboard takes a camera key from the viewport; its save is refused by the mock and the panel stays.
    await press("Storyboard", "motion study");
    const board = page.getByTestId("assembly-panel-storyboard");
    await board.waitFor();
    await board.getByRole("button", { name: "Camera key at 0.00 s" }).click();
    await board.getByText("0.00 s · 35°").waitFor();
    await board.getByRole("button", { name: "Save" }).click();
    await r.until(
      `${HOOK}.mainStore.getState().toasts.some((t) => t.kind === "error" && t.text.includes("not supported by the mock server"))`,
      "the refused save",
    );
    expect(await page.evaluate(panelOpen("storyboard"))).toBe(true);
    await page.screenshot({ path: ARTIFACTS + "/assembly-storyboard.png" });

    // Saved records in the tree's folders open their panel for editing.
    await page.evaluate(`(() => {
      const main = ${HOOK}.mainStore.getState();
      main.set({ document: { ...main.document,
        exploded_views: [{ id: "ev1", name: "Apart", steps: [{ id: "s1", occurrences: [], translation: [0, 0, 40] }], trails: true }],
        motion_studies: [{ id: "ms1", name: "Swing", duration: 3, frames: 25, drivers: [], contact: true, gravity: [0, 0, -9800], inertia: true }],
      } });
    })()`);
    const views = page.locator('[data-record-folder="Exploded Views"]');
    await views.getByRole("button", { name: /Exploded Views/ }).click();
    await views.getByText("1 steps").waitFor();
    await views.getByRole("button", { name: "Apart", exact: true }).click();
    await r.until(panelOpen("explode"), "the view opened");
    await r.until(`${HOOK}.assemblyPanelStore.getState().editing === "ev1"`, "the view edited");
    expect(await value("explode", "Move z")).toBe("40");
    const studies = page.locator('[data-record-folder="Motion Studies"]');
    await studies.getByRole("button", { name: /Motion Studies/ }).click();
    await studies.getByText("3 s").waitFor();
    await studies.getByRole("button", { name: "Swing", exact: true }).click();
    await r.until(panelOpen("study"), "the study opened");
    await r.until(
      `document.querySelector('[data-testid="assembly-panel-study"] select[aria-label="Gravity"]')?.selectedOptions[0]?.textContent === "Custom gravity"`,
      "the stored gravity that matches no choice",
    );
    expect(await value("study", "Frames")).toBe("25");
    await page.screenshot({ path: ARTIFACTS + "/assembly-records.png" });
  });
});
