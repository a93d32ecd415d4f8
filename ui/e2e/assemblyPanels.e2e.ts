// The Assembly workspace's panels in mock mode, as a person sees them: the mock
// answers none of their requests, so each panel shows the mock's refusal.
import { describe, expect, it } from "vitest";
import { ARTIFACTS, HOOK, pageSuite } from "./harness";

// Mock mode asks for "/demo/mesh", which the test's static server does not have.
const suite = pageSuite([/status of 404/]);

/** Records the method of every request the page sends, in `window.__sent`. */
const RECORD_REQUESTS = `(() => {
  const client = ${HOOK}.session.client;
  const request = client.request.bind(client);
  window.__sent = [];
  client.request = (method, ...rest) => {
    window.__sent.push(method);
    return request(method, ...rest);
  };
})()`;

const countOf = (method: string) => `window.__sent.filter((m) => m === ${JSON.stringify(method)}).length`;
const panelOpen = (panel: string | null) =>
  `${HOOK}.assemblyPanelStore.getState().panel === ${JSON.stringify(panel)}`;

describe("the assembly panels in mock mode", () => {
  it("the bill of materials and the interference check, one at a time", async () => {
    const r = await suite.open("/?mock=1");
    const page = r.page;
    await page.setViewportSize({ width: 1600, height: 1000 });
    await r.until(`${HOOK}.mainStore.getState().document != null`, "the document");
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
});
