// The Routing workspace in mock mode, as a person sees it: the mock applies
// connection points but answers no routing request and refuses every route op,
// so each tool says what it needs and each panel shows what it was told.
import { describe, expect, it } from "vitest";
import { ARTIFACTS, countOf, HOOK, pageSuite, RECORD_OPS, RECORD_REQUESTS, toastShown } from "./harness";

// Mock mode asks for "/demo/mesh", which the test's static server does not have.
const suite = pageSuite([/status of 404/]);

describe("the routing workspace in mock mode", () => {
  it("tools say what they need, the new-route dialog offers a C-point made through the session, the panels show the refusals", async () => {
    const r = await suite.openMockDocument();
    const page = r.page;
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
      "the route spec field left empty",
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

  it("a route in the document: its browser row and menu, its panel, the Edit Spec dialog leaving out a current of 0, drawing from its open end", async () => {
    const r = await suite.openMockDocument();
    const page = r.page;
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
    // A current that is not positive is simply not sent: with nothing else changed, OK closes.
    await spec.getByRole("button", { name: "OK", exact: true }).click();
    await spec.waitFor({ state: "detached" });
    expect(await page.evaluate(applied)).toBe(before);
    await page
      .getByTestId("routing-route")
      .getByRole("alert")
      .getByText("method routing.status not found")
      .waitFor();
    await page.screenshot({ path: ARTIFACTS + "/routing-route.png" });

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

  it("Edit Spec sends a load current only when it is positive, and never refuses one that is not", async () => {
    const r = await suite.openMockDocument();
    const page = r.page;
    // The ops the page sends, as sent.
    await page.evaluate(RECORD_OPS);
    await page.evaluate(`(() => {
      const store = ${HOOK}.mainStore;
      const doc = store.getState().document;
      store.getState().set({ document: { ...doc, routes: [{
        id: "r-1", name: "Bus 1", kind: "busbar", spec: "CU10x40", size: "10x40", current: 100,
        nodes: [{ id: "n1", position: [0, 0, 0] }, { id: "n2", position: [20, 0, 0] }],
        segments: [{ id: "s1", a: "n1", b: "n2", path: "line" }],
      }] } });
    })()`);
    await page.getByRole("tab", { name: "Routing" }).click();
    const row = page.locator('[data-route-row="r-1"]');
    const spec = page.getByTestId("routing-spec");
    const cases: [string, Record<string, string>, object[]][] = [
      ["0", {}, []],
      [
        "-3",
        { "Flatwise bend radius": "8 mm" },
        [{ op: "route.edit", route_id: "r-1", bend_radius: "8 mm" }],
      ],
      ["lots", {}, []],
      ["250", {}, [{ op: "route.edit", route_id: "r-1", current: 250 }]],
    ];
    for (const [current, others, ops] of cases) {
      await page.evaluate("window.__ops.length = 0");
      await row.getByText("Bus 1", { exact: true }).click({ button: "right" });
      await page.getByRole("menuitem", { name: "Edit Spec…" }).click();
      await spec.getByText("Edit Spec: Bus 1").waitFor();
      await spec.getByRole("textbox", { name: "Load current (A)" }).fill(current);
      for (const [label, text] of Object.entries(others))
        await spec.getByRole("textbox", { name: label }).fill(text);
      await spec.getByRole("button", { name: "OK", exact: true }).click();
      if (ops.length === 0) {
        // Nothing else changed: OK closes without sending anything.
        await spec.waitFor({ state: "detached" });
      } else {
        // The mock refuses every route op; the dialog stays open over the refusal.
        await r.until(
          `${HOOK}.mainStore.getState().toasts.some((t) => t.kind === "error" && t.text.includes("route.edit"))`,
          "the refused edit",
        );
        await page.evaluate(`${HOOK}.mainStore.getState().set({ toasts: [] })`);
        await spec.getByRole("button", { name: "Cancel" }).click();
        await spec.waitFor({ state: "detached" });
      }
      expect([current, await page.evaluate("window.__ops")]).toEqual([current, ops]);
    }
  });

  it("the constraints, wires and spools dialogs list their records, each with Edit and Remove", async () => {
    const r = await suite.openMockDocument();
    const page = r.page;
    await page.evaluate(`(() => {
      const store = ${HOOK}.mainStore;
      const doc = store.getState().document;
      store.getState().set({ document: { ...doc, routes: [{
        id: "r-1", name: "Loom", kind: "harness", spec: "W", size: "",
        nodes: [
          { id: "n1", name: "N1", anchor: { kind: "cpoint", feature_id: "f-1" }, position: [0, 0, 0] },
          { id: "n2", name: "N2", position: [20, 0, 0] },
        ],
        segments: [{ id: "s1", a: "n1", b: "n2", path: "line" }],
        constraints: [{ id: "k1", kind: "length", segment: "s1", value: "120 mm" }],
        wires: [{ id: "w1", name: "W1", from_node: "n1", from_pin: "3", to_node: "n2", od: "2 mm", color: "red" }],
        spools: [{ id: "sp1", name: "Spool A", segments: ["s1"] }],
      }] } });
    })()`);
    await page.getByRole("tab", { name: "Routing" }).click();
    const open = (kind: string) =>
      page.evaluate(`${HOOK}.routingStore.getState().set({ dialog: { kind: "${kind}", routeId: "r-1" } })`);
    const refused = (op: string) =>
      r.until(
        `${HOOK}.mainStore.getState().toasts.some((t) => t.kind === "error" && t.text.includes("${op}"))`,
        "the refused " + op,
      );

    await open("constraints");
    const constraints = page.getByTestId("routing-constraints");
    const constraintRow = constraints.getByRole("table", { name: "Constraints" }).getByRole("row");
    expect(await constraintRow.allInnerTexts()).toEqual([
      expect.stringMatching(/^Length of s1: 120 mm\s+Edit\s*Remove$/),
    ]);
    await constraintRow.getByRole("button", { name: "Edit" }).click();
    expect(await constraints.getByRole("textbox", { name: "Value" }).inputValue()).toBe("120 mm");
    await constraints.getByRole("button", { name: "Update" }).waitFor();
    await constraintRow.getByRole("button", { name: "Remove" }).click();
    await refused("route.delete_constraint");

    await open("wires");
    const wires = page.getByTestId("routing-wires");
    const wireTable = wires.getByRole("table", { name: "Wires" });
    expect(await wireTable.getByRole("columnheader").allInnerTexts()).toEqual(["Wire", "From", "To", ""]);
    const wireRow = wireTable.getByRole("row").nth(1);
    expect(await wireRow.getByRole("cell").allInnerTexts()).toEqual([
      "W1",
      "n1:3",
      "n2:-",
      expect.stringMatching(/^Edit\s*Remove$/),
    ]);
    await wireRow.getByRole("button", { name: "Edit" }).click();
    expect(await wires.getByRole("textbox", { name: "Colour" }).inputValue()).toBe("red");
    await wireRow.getByRole("button", { name: "Remove" }).click();
    await refused("route.delete_wire");

    await open("spools");
    const spools = page.getByTestId("routing-spools");
    const spoolRow = spools.getByRole("table", { name: "Spools" }).getByRole("row");
    await spoolRow.getByText("Spool A: s1").waitFor();
    await spoolRow.getByRole("button", { name: "Edit" }).click();
    expect(await spools.getByRole("textbox", { name: "Name" }).inputValue()).toBe("Spool A");
    await spoolRow.getByRole("button", { name: "Remove" }).click();
    await refused("route.delete_spool");
  });

  it("the drawings and tables as the backend would report them", async () => {
    const r = await suite.openMockDocument();
    const page = r.page;
    // The page's client answers the routing reports itself; the mock answers everything else.
    await page.evaluate(`(() => {
      const store = ${HOOK}.mainStore;
      const doc = store.getState().document;
      store.getState().set({ document: { ...doc, name: "Plant A", routes: [
        { id: "r-1", name: "Line 1", kind: "pipe", spec: "SCH40", size: "DN25", nodes: [], segments: [] },
        { id: "r-2", name: "Loom", kind: "harness", spec: "W", size: "", nodes: [], segments: [] },
      ] } });
      const answers = {
        "routing.status": { routes: [
          { route_id: "r-1", ok: false, length: 1234.5, size: { key: "DN25", od: 33.7, wall: 3.4 },
            items: [{ id: "i1", name: "E1", designation: "DN25 elbow 90", kind: "elbow", node: "n2", angle: 90 }],
            issues: [{ kind: "bend_radius", severity: "error", message: "bend radius below the minimum" }] },
          { route_id: "r-2", ok: true, issues: [{ kind: "open_end", severity: "warning", message: "an open end" }] },
        ] },
        "routing.check": { ok: false, errors: 1, warnings: 1, issues: [
          { route: "r-1", kind: "bend_radius", severity: "error", message: "bend radius below the minimum", value: 30, limit: 50.5, position: [0, 0, 0] },
          { route: "r-2", kind: "open_end", severity: "warning", message: "an open end" },
        ] },
        "routing.isometric": {
          legs: [
            { item: "p1", points: [[0, 0], [300, 0]], length: 300 },
            { item: "p2", points: [[300, 0], [300, 150]], length: 150 },
            { item: "p3", points: [[300, 150], [450, 60]], length: 175 },
            { item: "p4", points: [[450, 60], [450, 260]], length: 200 },
          ],
          balloons: [
            { item: "p1", at: [300, 0], designation: "DN25 elbow 90" },
            { item: "p2", at: [300, 150], designation: "DN25 elbow 90" },
            { item: "p3", at: [450, 60], designation: "DN25 elbow 45" },
            { item: "p4", at: [450, 260], designation: "DN25 flange" },
          ],
        },
        "routing.flatten": {
          segments: [
            { id: "s1", a: "n1", b: "n2", trunk: true, points: [[0, 0], [400, 0]], length: 400, diameter: 8.4, wires: ["w1", "w2"], sleeving: "braid" },
            { id: "s2", a: "n2", b: "n3", trunk: true, points: [[400, 0], [700, 0]], length: 300, diameter: 6.1, wires: ["w1"] },
            { id: "s3", a: "n2", b: "n4", points: [[400, 0], [480, -150]], length: 170, diameter: 3.2, wires: ["w2"] },
          ],
          nodes: { n1: [0, 0], n2: [400, 0], n3: [700, 0], n4: [480, -150] },
          breakouts: ["n2"],
          clips: [{ id: "c1", position: [200, 0] }],
          connectors: [
            { node: "n1", position: [0, 0], label: "X1", pins: [{ pin: "1", wires: ["w1"] }, { pin: "2", wires: ["w2"] }] },
            { node: "n3", position: [700, 0], label: "X2", pins: [{ pin: "1", wires: ["w1"] }] },
            { node: "n4", position: [480, -150], label: "X3", pins: [{ pin: "A", wires: ["w2"] }] },
          ],
          warnings: ["s3 is shorter than its bend allows"],
        },
      };
      const client = ${HOOK}.session.client;
      const request = client.request.bind(client);
      client.request = (method, ...rest) =>
        method in answers ? Promise.resolve(structuredClone(answers[method])) : request(method, ...rest);
    })()`);
    await page.getByRole("tab", { name: "Routing" }).click();
    const tools = page.getByRole("toolbar", { name: "Routing tools" });
    await page.locator('[data-route-row="r-1"] [data-route-badge]').getByText("1").waitFor();
    await page.locator('[data-route-row="r-2"] [data-route-badge]').getByText("1").waitFor();

    await tools.getByRole("button", { name: "Isometric", exact: true }).click();
    const iso = page.getByTestId("routing-iso");
    await iso.getByRole("img", { name: "Isometric" }).waitFor();
    expect(await iso.locator(".iso-length").allTextContents()).toEqual([
      "300 mm",
      "150 mm",
      "175 mm",
      "200 mm",
    ]);
    expect(await iso.getByRole("table", { name: "Items" }).locator("tbody tr").allTextContents()).toEqual([
      "12DN25 elbow 90",
      "21DN25 elbow 45",
      "31DN25 flange",
    ]);
    await page.screenshot({ path: ARTIFACTS + "/routing-isometric.png" });
    await tools.getByRole("button", { name: "Isometric", exact: true }).click();

    await tools.getByRole("button", { name: "Flatten Harness", exact: true }).click();
    const board = page.getByTestId("routing-nailboard");
    await board.getByRole("img", { name: "Nailboard" }).waitFor();
    expect(await board.locator(".nb-label").allTextContents()).toEqual(["X1", "X2", "X3"]);
    await board.getByText("s3 is shorter than its bend allows").waitFor();
    await page.screenshot({ path: ARTIFACTS + "/routing-nailboard.png" });
    await tools.getByRole("button", { name: "Flatten Harness", exact: true }).click();

    await tools.getByRole("button", { name: "Route Checks", exact: true }).click();
    const checks = page.getByTestId("routing-checks");
    await checks.getByText("1 errors, 1 warnings").waitFor();
    await checks.getByText("value 30.00, limit 50.50").waitFor();
    await checks.getByRole("option", { name: /bend radius below the minimum/ }).click();
    await r.until(`${HOOK}.routingStore.getState().routeId === "r-1"`, "the issue's route selected");
    const panel = page.getByTestId("routing-route");
    await panel.getByText("DN25 (Ø33.7 × 3.4)").waitFor();
    await panel.getByText("1234.5 mm").waitFor();
    await panel.getByText("1 error").waitFor();
    await page.screenshot({ path: ARTIFACTS + "/routing-checks.png" });
  });
});
