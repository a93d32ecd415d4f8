// The Routing workspace in mock mode, as a person sees it: the mock applies
// connection points but answers no routing request and refuses every route op,
// so each tool says what it needs and each panel shows what it was told.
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
const toastShown = (text: string) =>
  `${HOOK}.mainStore.getState().toasts.some((t) => t.text === ${JSON.stringify(text)})`;

describe("the routing workspace in mock mode", () => {
  it("tools say what they need, the new-route dialog offers a C-point made through the session, the panels show the refusals", async () => {
    const r = await suite.open("/?mock=1");
    const page = r.page;
    await page.setViewportSize({ width: 1600, height: 1000 });
    await r.until(`${HOOK}.mainStore.getState().document != null`, "the document");
    await page.evaluate(RECORD_REQUESTS);
    await page.getByRole("tab", { name: "Routing" }).click();
    const tools = page.getByRole("toolbar", { name: "Routing tools" });
    const tool = (name: string) => tools.getByRole("button", { name, exact: true });

    await tool("Draw Path").click();
    await r.until(
      toastShown("Select a route first (browser or viewport) to draw its path"),
      "the draw-path toast",
    );

    // No C-point yet: the dialog says how to make one.
    await tool("New Route").click();
    const dialog = page.getByTestId("routing-new");
    await dialog
      .getByText(
        "No connection point takes a tube yet: Add C-point on a component first, or pick a route node.",
      )
      .waitFor();
    await r.until(`${countOf("routing.specs")} === 1`, "the specs asked for");
    await page.screenshot({ path: ARTIFACTS + "/routing-new-empty.png" });
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });

    await page.evaluate(`(async () => {
      const session = ${HOOK}.session;
      await session.apply({ op: "feature.create", feature_id: "p1", name: "Point 1", inputs: { type: "construction_point" } });
      await session.apply({
        op: "feature.create",
        feature_id: "cp1",
        name: "Inlet",
        inputs: { type: "connection_point", anchor: { feature_id: "p1", role: "point", kind: "vertex" } },
      });
    })()`);
    await r.until(
      `${HOOK}.mainStore.getState().document?.features?.some((f) => f.inputs.type === "connection_point")`,
      "the C-point in the document",
    );

    // Reopened, the dialog asks for the specs again (the failed answer was not kept) and lists the C-point.
    await tool("New Route").click();
    await dialog.waitFor();
    await r.until(`${countOf("routing.specs")} === 2`, "the specs asked for again");
    const fromList = dialog.getByRole("combobox", { name: "Start: C-point from the list…" });
    expect(await fromList.locator("option").allTextContents()).toEqual(["C-point from the list…", "Inlet"]);
    await r.until(
      `document.querySelector('[data-testid="routing-new"] select[aria-label="Spec"]')?.value === ""`,
      "the spec left empty",
    );
    await fromList.selectOption({ label: "Inlet" });
    expect(await dialog.getByRole("button", { name: "OK", exact: true }).isDisabled()).toBe(true);
    expect(await page.evaluate(`${HOOK}.inputRegistry.getState().active`)).toBe("routing:start");
    await page.screenshot({ path: ARTIFACTS + "/routing-new-cpoint.png" });
    await dialog.getByRole("button", { name: "Cancel" }).click();

    await tool("Isometric").click();
    await page
      .getByTestId("routing-iso")
      .getByText("The document has no pipe, tube, busbar or duct route.")
      .waitFor();
    await tool("Flatten Harness").click();
    await page
      .getByTestId("routing-nailboard")
      .getByText("The document has no harness or cable route.")
      .waitFor();
    await tool("Route Checks").click();
    await page
      .getByTestId("routing-checks")
      .getByRole("alert")
      .getByText("method routing.check not found")
      .waitFor();
    expect(await tool("Route Checks").getAttribute("aria-pressed")).toBe("true");
    await page.screenshot({ path: ARTIFACTS + "/routing-panels.png" });

    // Its tool closes a panel again.
    await tool("Isometric").click();
    await page.getByTestId("routing-iso").waitFor({ state: "detached" });
    expect(await page.evaluate(`${HOOK}.routingStore.getState().isoOpen`)).toBe(false);
  });

  it("a route in the document: its browser row and menu, its panel, the spec dialog refusing a current of 0, drawing from its open end", async () => {
    const r = await suite.open("/?mock=1");
    const page = r.page;
    await page.setViewportSize({ width: 1600, height: 1000 });
    await r.until(`${HOOK}.mainStore.getState().document != null`, "the document");
    await page.evaluate(RECORD_REQUESTS);
    // The mock keeps no routes: the page is shown one as if the document held it.
    await page.evaluate(`(() => {
      const store = ${HOOK}.mainStore;
      const doc = store.getState().document;
      store.getState().set({ document: { ...doc, routes: [{
        id: "r-1", name: "<b>Bus 1</b>", kind: "busbar", spec: "CU10x40", size: "10x40",
        nodes: [
          { id: "n1", anchor: { kind: "cpoint", feature_id: "f-1" }, position: [0, 0, 0] },
          { id: "n2", position: [20, 0, 0] },
        ],
        segments: [{ id: "s1", a: "n1", b: "n2", path: "line" }],
      }] } });
    })()`);
    await page.getByRole("tab", { name: "Routing" }).click();
    const row = page.locator('[data-route-row="r-1"]');
    await row.getByText("<b>Bus 1</b>", { exact: true }).waitFor();
    await row.getByRole("button", { name: "Expand <b>Bus 1</b>" }).click();
    await row.getByText("s1: n1 → n2 (line)").waitFor();

    await row.getByText("<b>Bus 1</b>", { exact: true }).click({ button: "right" });
    await page.getByRole("menuitem", { name: "Edit Spec…" }).click();
    const spec = page.getByTestId("routing-spec");
    await spec.getByText("Edit Spec: <b>Bus 1</b>").waitFor();
    await spec.getByRole("textbox", { name: "Load current (A)" }).fill("0");
    const applied = countOf("op.apply");
    const before = (await page.evaluate(applied)) as number;
    await spec.getByRole("button", { name: "OK", exact: true }).click();
    await spec.getByText("The load current must be above 0 A").waitFor();
    expect(await page.evaluate(applied)).toBe(before);
    await page
      .getByTestId("routing-route")
      .getByRole("alert")
      .getByText("method routing.status not found")
      .waitFor();
    await page.screenshot({ path: ARTIFACTS + "/routing-route.png" });
    await spec.getByRole("button", { name: "Cancel" }).click();

    // The free node's handle drags in the plane facing the camera; the mock refuses the move.
    const handle = page.locator('.path-edit-handle[data-node="n2"]');
    const box = (await handle.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + 60, box.y + 40, { steps: 4 });
    await r.until(`${HOOK}.routingStore.getState().dragNode?.nodeId === "n2"`, "the node dragged");
    await page.locator(".path-edit-rubber").first().waitFor();
    expect(await handle.getAttribute("class")).toBe("path-edit-handle active");
    await page.screenshot({ path: ARTIFACTS + "/routing-drag.png" });
    await page.mouse.up();
    await r.until(
      `${HOOK}.mainStore.getState().toasts.some((t) => t.kind === "error" && t.text.includes("route.move_node"))`,
      "the refused move told",
    );
    expect(await page.evaluate(`${HOOK}.routingStore.getState().dragNode`)).toBeNull();

    await page
      .getByRole("toolbar", { name: "Routing tools" })
      .getByRole("button", { name: "Draw Path", exact: true })
      .click();
    const draw = page.getByTestId("routing-draw");
    await draw
      .getByText(
        "From node n2: click a C-point (ends the path), a route node, a face or empty space. Escape ends.",
      )
      .waitFor();
    expect(await page.evaluate(`${HOOK}.inputRegistry.getState().active`)).toBe("routing:draw");
    await page.screenshot({ path: ARTIFACTS + "/routing-draw.png" });
    await page.locator("canvas").first().hover();
    await page.keyboard.press("Escape");
    await draw.waitFor({ state: "detached" });
    expect(await page.evaluate(`${HOOK}.routingStore.getState().draw`)).toBeNull();
  });
});
