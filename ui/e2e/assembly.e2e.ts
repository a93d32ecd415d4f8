// The Assembly workspace in mock mode, as a person sees it: the mock's
// documents have no components, so the status is never asked for, the tools
// that need a selection say so, the joint dialog opens empty and drag mode
// gives the canvas its grab cursor.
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

const toastShown = (text: string) =>
  `${HOOK}.mainStore.getState().toasts.some((t) => t.text === ${JSON.stringify(text)})`;

describe("the Assembly workspace in mock mode", () => {
  it("tools, the joint dialog and drag mode", async () => {
    const r = await suite.open("/?mock=1");
    const page = r.page;
    await page.setViewportSize({ width: 1600, height: 1000 });
    await r.until(`${HOOK}.mainStore.getState().document != null`, "the document");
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
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await r.until(`${HOOK}.assemblyStore.getState().dialog === null`, "the dialog closed");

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
