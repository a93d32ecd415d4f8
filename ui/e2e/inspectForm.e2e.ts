// The Inspect and Form workspaces in headless Chromium, in mock mode with the
// demonstration bodies: the thirteen tools' toggles, the measure tool's panel,
// overlay and centre snap, the requests each tool sends and the mock's
// refusals as a person sees them, the section cut handed back on closing,
// draft shading, and the Form ribbon's first steps.
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { ARTIFACTS, HOOK, type PageRun, pageSuite } from "./harness";

const CANVAS = "[data-testid=viewport] canvas";
// Mock mode asks for "/demo/mesh", which the test's static server does not have; the mock refuses every
// inspect request, which the page logs as a failed request.
const suite = pageSuite([/status of 404/, /not found/]);

interface Sent {
  method: string;
  params: Record<string, unknown>;
}

const TITLES = [
  "Measure",
  "Minimum Distance",
  "Mass Properties",
  "Interference",
  "Section Analysis",
  "Draft Analysis",
  "Zebra",
  "Curvature Comb",
  "Wall Thickness",
  "Undercut",
  "Overhang",
  "Clearance",
  "Mesh Tools",
];

/** The page in mock mode with the demo bodies in the Inspect workspace, its inspect requests recorded. */
async function inspectPage(view = "iso"): Promise<PageRun> {
  const run = await suite.open("/?mock=1", undefined, undefined, 60_000);
  await run.page.setViewportSize({ width: 1400, height: 900 });
  await run.until(
    `${HOOK}?.viewport != null && ${HOOK}.mainStore.getState().document != null`,
    "the viewport",
  );
  await run.page.evaluate(`${HOOK}.loadFixture("demo")`);
  await run.until(`document.querySelector("${CANVAS}")?.dataset.meshLoaded === "true"`, "the fixture");
  await run.page.evaluate(
    `(() => { const v = ${HOOK}.viewport; v.setView(${JSON.stringify(view)}); v.rig.step(1e12); })()`,
  );
  await run.page.evaluate(`(() => {
    const server = ${HOOK}.session.server;
    const dispatch = server.dispatch.bind(server);
    window.__sent = [];
    server.dispatch = (connection, method, params) => {
      if (/^(inspect|mesh_tools|form|freeform)\\./.test(method)) window.__sent.push({ method, params });
      return dispatch(connection, method, params);
    };
  })()`);
  await run.page.evaluate(`${HOOK}.mainStore.getState().setWorkspace("Inspect")`);
  return run;
}

const sent = (r: PageRun) => r.page.evaluate(`window.__sent`) as Promise<Sent[]>;
const toolbar = (r: PageRun, workspace: string) =>
  r.page.getByRole("toolbar", { name: workspace + " tools" });
const panel = (r: PageRun, title: string) => r.page.getByRole("dialog", { name: title, exact: true });

async function openTool(r: PageRun, title: string) {
  await toolbar(r, "Inspect").getByRole("button", { name: title, exact: true }).click();
  await panel(r, title).waitFor();
}

describe("Inspect workspace", () => {
  it("shows the thirteen tools; Measure offers the circle's centre alone and measures that point", async () => {
    const r = await inspectPage();
    for (const title of TITLES)
      await toolbar(r, "Inspect").getByRole("button", { name: title, exact: true }).waitFor();

    await openTool(r, "Measure");
    const measure = panel(r, "Measure");
    await measure.getByText("Nothing picked").waitFor();
    await measure.getByText(/^Click one element for its properties, two for distance and angle\./).waitFor();
    await r.until(`document.querySelector("svg.inspect-overlay") !== null`, "the inspect overlay");

    const rim = (await r.page.evaluate(
      `${HOOK}.viewport.screenPoint({ bodyId: "cyl", kind: "edge", name: "top.side" })`,
    )) as { x: number; y: number };
    await r.page.mouse.move(rim.x, rim.y);
    await r.until(`${HOOK}.inspectStore.getState().overlay.snaps.length > 0`, "the rim's snaps");
    const snaps = (await r.page.evaluate(`${HOOK}.inspectStore.getState().overlay.snaps`)) as {
      kind: string;
      point: number[];
    }[];
    expect(snaps.map((s) => s.kind)).toEqual(["center"]);
    // The controller projects to client coordinates.
    const centre = (await r.page.evaluate(`${HOOK}.viewport.project(${JSON.stringify(snaps[0].point)})`)) as {
      x: number;
      y: number;
    };
    await r.page.mouse.move(centre.x, centre.y);
    await r.until(
      `${HOOK}.inspectStore.getState().overlay.activeSnap?.kind === "center"`,
      "the active centre snap",
    );
    await r.until(
      `document.querySelector("svg.inspect-overlay .snap.center.active text") !== null`,
      "its label",
    );
    await r.page.mouse.click(centre.x, centre.y);
    await r.until(`window.__sent.some((s) => s.method === "inspect.measure")`, "the measure request");
    const request = (await sent(r)).find((s) => s.method === "inspect.measure")!;
    expect(request.params.a).toEqual({ point: snaps[0].point });
    expect(request.params.b).toBeUndefined();
    await measure.getByText("method inspect.measure not found").waitFor();
    const shot = join(ARTIFACTS, "inspect-measure.png");
    await r.page.screenshot({ path: shot });
  });

  it("asks for mass properties, says there is no mesh, checks wall thickness with a map and shades draft", async () => {
    const r = await inspectPage();
    await openTool(r, "Mass Properties");
    await panel(r, "Mass Properties").getByText("method inspect.mass not found").waitFor();
    expect((await sent(r)).some((s) => s.method === "inspect.mass")).toBe(true);

    await openTool(r, "Mesh Tools");
    await panel(r, "Mesh Tools")
      .getByText("No mesh in the document: File, Import Mesh adds a mesh reference (STL, OBJ, 3MF).")
      .waitFor();

    await openTool(r, "Wall Thickness");
    await r.until(`window.__sent.some((s) => s.method === "inspect.wall_thickness")`, "the wall check");
    const wall = (await sent(r)).find((s) => s.method === "inspect.wall_thickness")!;
    expect(wall.params.map).toBe(true);
    await panel(r, "Wall Thickness").getByText("method inspect.wall_thickness not found").waitFor();

    const analysis = `document.querySelector("${CANVAS}").dataset.analysis`;
    expect(await r.page.evaluate(analysis)).toBe("off");
    await openTool(r, "Draft Analysis");
    await r.until(`${analysis} === "draft"`, "draft shading");
    await panel(r, "Draft Analysis").getByRole("button", { name: "Close" }).click();
    await r.until(`${analysis} === "off"`, "the shading removed");
  });

  it("cuts at the middle of the Z extent, asks once, and gives the view section back on closing", async () => {
    const r = await inspectPage();
    await r.page.evaluate(`(() => {
      const docId = ${HOOK}.mainStore.getState().docId;
      ${HOOK}.sectionStore.getState().setSection(docId, { axis: "x", offset: 3, flip: false });
    })()`);
    const plane = `${HOOK}.viewport.getSectionPlane()`;
    await r.until(`${plane}?.normal[0] === 1`, "the view section");
    const before = await r.page.evaluate(plane);
    const bounds = (await r.page.evaluate(`${HOOK}.viewport.sectionBounds()`)) as {
      lo: number[];
      hi: number[];
    };

    await openTool(r, "Section Analysis");
    await panel(r, "Section Analysis").getByText("method inspect.section not found").waitFor();
    const sections = (await sent(r)).filter((s) => s.method === "inspect.section");
    expect(sections).toHaveLength(1);
    const middle = (bounds.lo[2] + bounds.hi[2]) / 2;
    expect(sections[0].params.normal).toEqual([0, 0, 1]);
    expect((sections[0].params.origin as number[])[2]).toBeCloseTo(middle, 6);
    const cut = (await r.page.evaluate(plane)) as { origin: number[]; normal: number[] };
    expect(cut.normal).toEqual([0, 0, 1]);
    expect(cut.origin[2]).toBeCloseTo(middle, 6);

    await panel(r, "Section Analysis").getByRole("button", { name: "Close" }).click();
    await r.until(`${plane}?.normal[0] === 1`, "the view section back");
    expect(await r.page.evaluate(plane)).toEqual(before);
  });
});

describe("Form workspace", () => {
  it("asks for a form first, and Box opens the feature dialog creating a box form", async () => {
    const r = await inspectPage();
    await r.page.evaluate(`${HOOK}.mainStore.getState().setWorkspace("Form")`);
    await toolbar(r, "Form").getByRole("button", { name: "Edit Form", exact: true }).click();
    await r.until(
      `${HOOK}.mainStore.getState().toasts.some((t) => t.text === "Create a form first (Box, Cylinder, Sphere or Plane)")`,
      "the create-first notice",
    );
    await r.page.getByText("Create a form first (Box, Cylinder, Sphere or Plane)").waitFor();
    await toolbar(r, "Form").getByRole("button", { name: "Box", exact: true }).click();
    await r.until(`${HOOK}.mainStore.getState().dialog?.featureType === "form"`, "the form dialog");
    expect(await r.page.evaluate(`${HOOK}.mainStore.getState().dialog`)).toMatchObject({
      kind: "feature",
      mode: "create",
      featureType: "form",
      inputs: { primitive: { kind: "box" } },
    });
    await r.page.getByRole("dialog", { name: /Form/ }).first().waitFor();

    // The mock creates the feature; editing it shows the panel, asks for the status, and Escape
    // disarms the cage input before it leaves.
    await r.page.getByRole("button", { name: "OK", exact: true }).click();
    await r.until(
      `${HOOK}.mainStore.getState().document.features.some((f) => f.inputs.type === "form")`,
      "the new form",
    );
    const name = (await r.page.evaluate(
      `${HOOK}.mainStore.getState().document.features.find((f) => f.inputs.type === "form").name`,
    )) as string;
    await toolbar(r, "Form").getByRole("button", { name: "Edit Form", exact: true }).click();
    const panelTitle = "Edit Form";
    await r.page
      .getByRole("dialog", { name: panelTitle, exact: true })
      .getByText("Edit Form: " + name)
      .waitFor();
    await r.until(`window.__sent.some((s) => s.method === "form.status")`, "the status request");
    await r.until(`${HOOK}.inputRegistry.getState().active === "form:cage"`, "the cage input armed");
    expect(
      await toolbar(r, "Form").getByRole("button", { name: "Edit Form", exact: true }).isDisabled(),
    ).toBe(true);
    await r.page.screenshot({ path: join(ARTIFACTS, "form-panel.png") });
    await r.page.keyboard.press("Escape");
    await r.until(`${HOOK}.inputRegistry.getState().active === null`, "the cage input disarmed");
    expect(await r.page.evaluate(`${HOOK}.formStore.getState().featureId`)).not.toBeNull();
    await r.page.keyboard.press("Escape");
    await r.until(`${HOOK}.formStore.getState().featureId === null`, "leaving the form");
    await r.page.getByRole("dialog", { name: panelTitle, exact: true }).waitFor({ state: "detached" });
  });
});
