// The 3D sketch in mock mode, used as a person would: open the 3D Sketch dialog from the ribbon,
// add points with the button and with the line tool in the viewport (clicking a handle, then
// empty space on the XY plane), make a line, a fix and a distance from selected points, OK; then
// edit the feature from the browser tree, delete a point and see its lines and constraints go.
import { describe, expect, it } from "vitest";
import { ARTIFACTS, HOOK, type PageRun, pageSuite } from "./harness";

const OVERLAY = "[data-testid=sketch3d-overlay]";
const CANVAS = "[data-testid=viewport] canvas";
const LOAD_MS = 60_000;
/** A whole flow on one page, on a machine that may be busy. */
const FLOW_MS = 180_000;

const suite = pageSuite();

type Inputs = {
  points: { id: string; x: number; y: number; z: number }[];
  curves: { type: string; id: string; start?: string; end?: string }[];
  constraints: { type: string; id: string; [k: string]: unknown }[];
};

const feature = (r: PageRun) =>
  r.page.evaluate(
    `${HOOK}.mainStore.getState().document.features.find((f) => f.inputs.type === "sketch3d") ?? null`,
  ) as Promise<{ id: string; name: string; inputs: Inputs } | null>;

/** Where a world point is on the page, with the camera at rest. */
const onPage = (r: PageRun, w: number[]) =>
  r.page.evaluate(
    `(() => { const v = ${HOOK}.viewport; v.rig.step(1e12); return v.project(${JSON.stringify(w)}); })()`,
  ) as Promise<{ x: number; y: number }>;

describe("the 3D sketch in mock mode", () => {
  it(
    "creates a 3D sketch from the dialog and the viewport, then deletes a point with its users",
    async () => {
      const r = await suite.open(
        "/?mock=1",
        `${HOOK}?.mainStore.getState().document != null && ${HOOK}.viewport != null`,
        undefined,
        LOAD_MS,
      );
      await r.page.setViewportSize({ width: 1400, height: 900 });
      const toolbar = r.page.getByRole("toolbar", { name: "Solid tools" });
      await toolbar.getByRole("button", { name: "More sketch tools" }).click();
      await r.page
        .getByRole("menu", { name: "sketch tools" })
        .getByRole("menuitem", { name: "3D Sketch" })
        .click();
      const dialog = r.page.getByTestId("feature-dialog");
      await dialog.getByRole("region", { name: "3D sketch" }).waitFor();
      expect(await dialog.textContent()).toContain("No points yet: pick model points or add one.");

      // Two points by the button: at the origin, then 10 mm along x.
      const addPoint = dialog.getByRole("button", { name: "Add point", exact: true });
      await addPoint.click();
      await addPoint.click();
      await r.until(`document.querySelectorAll("${OVERLAY} .sketch3d-handle").length === 2`, "two handles");

      // The line tool on the XY plane: press p2's handle, then empty space 20 mm further along y.
      await dialog.getByRole("radio", { name: "XY", exact: true }).click();
      await dialog.getByRole("radio", { name: "Line", exact: true }).click();
      expect(await dialog.textContent()).toContain(
        "Click to draw lines (each continues from the last point); Escape ends the line.",
      );
      await r.until(`${HOOK}.inputRegistry.getState().active === "sketch3d:draw"`, "the drawing input armed");
      const p2 = await onPage(r, [10, 0, 0]);
      await r.page.mouse.click(p2.x, p2.y);
      await r.until(`document.querySelector("${OVERLAY}").dataset.chain === "p2"`, "the chain at p2");
      const there = await onPage(r, [10, 20, 0]);
      await r.page.mouse.move(there.x, there.y);
      await r.page.mouse.click(there.x, there.y);
      await r.until(
        `document.querySelectorAll("${OVERLAY} .sketch3d-handle").length === 3`,
        "the third handle",
      );
      expect(await r.page.locator(`${OVERLAY} .sketch3d-handle.chained`).count()).toBe(1);
      // Escape ends the line, a second one turns the tool off and leaves the dialog open.
      await r.page.keyboard.press("Escape");
      await r.until(`document.querySelector("${OVERLAY}").dataset.chain === ""`, "the chain ended");
      await r.page.keyboard.press("Escape");
      await r.until(`document.querySelector("${OVERLAY}").dataset.tool === ""`, "the tool off");
      expect(await dialog.isVisible()).toBe(true);

      // From the selected points: a line p1-p2 and a distance; then a fix on p1.
      // A point's row: its check box, labelled by its id and selection order.
      const check = (id: string) =>
        dialog.locator("label").filter({ hasText: new RegExp("^" + id + "( \\(\\d\\))?$") });
      await check("p1").click();
      await check("p2").click();
      await dialog.getByRole("button", { name: "Distance", exact: true }).click();
      await dialog.getByRole("button", { name: "Line", exact: true }).click();
      await check("p1").click();
      await dialog.getByRole("button", { name: "Fix", exact: true }).click();
      await r.page.screenshot({ path: ARTIFACTS + "/sketch3d-dialog.png" });

      await dialog.getByRole("button", { name: "OK", exact: true }).click();
      await r.until(`${HOOK}.mainStore.getState().dialog === null`, "the dialog closed after OK");
      await r.until(
        `${HOOK}.mainStore.getState().document.features.some((f) => f.inputs.type === "sketch3d")`,
        "the 3D sketch in the document",
      );
      const made = (await feature(r))!;
      expect(made.inputs.points).toEqual([
        { id: "p1", x: 0, y: 0, z: 0 },
        { id: "p2", x: 10, y: 0, z: 0 },
        { id: "p3", x: 10, y: 20, z: 0 },
      ]);
      expect(made.inputs.curves).toEqual([
        { type: "line", id: "l1", start: "p2", end: "p3" },
        { type: "line", id: "l2", start: "p1", end: "p2" },
      ]);
      expect(made.inputs.constraints).toEqual([
        { type: "distance", id: "k1", a: "p1", b: "p2", value: "10 mm" },
        { type: "fix", id: "k2", point: "p1" },
      ]);

      // Edit it again from the browser tree: deleting p2 takes both lines and the distance.
      await r.page.getByRole("button", { name: made.name, exact: true }).first().dblclick();
      await dialog.getByRole("region", { name: "3D sketch" }).waitFor();
      await r.until(
        `document.querySelectorAll("${OVERLAY} .sketch3d-handle").length === 3`,
        "the handles again",
      );
      // A click on a handle selects its point.
      const handle = await onPage(r, [10, 0, 0]);
      await r.page.mouse.click(handle.x, handle.y);
      await r.until(
        `document.querySelector("${OVERLAY} [data-point=p2] .sketch3d-handle.selected") !== null`,
        "p2 selected",
      );
      expect(await r.page.locator(`${OVERLAY} .sketch3d-axis`).count()).toBeGreaterThan(0);
      await dialog.getByRole("button", { name: "Delete selected", exact: true }).click();
      await r.until(
        `document.querySelectorAll("${OVERLAY} .sketch3d-handle").length === 2`,
        "two handles left",
      );
      // p3 selected shows its arrows; dragging the x arrow moves it along x only.
      const p3 = await onPage(r, [10, 20, 0]);
      await r.page.mouse.click(p3.x, p3.y);
      const tip = r.page.locator(`${OVERLAY} .sketch3d-axis.axis-x circle`);
      await tip.waitFor();
      const box = (await tip.boundingBox())!;
      const from = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      const to = { x: from.x + (from.x - p3.x) * 0.5, y: from.y + (from.y - p3.y) * 0.5 };
      await r.page.mouse.move(from.x, from.y);
      await r.page.mouse.down();
      await r.page.mouse.move(to.x, to.y, { steps: 5 });
      await r.until(`document.querySelector("${OVERLAY} .sketch3d-handle.active") !== null`, "p3 dragged");
      await r.page.mouse.up();
      // The release takes the drag into the inputs as the handle stops being dragged.
      await r.until(`document.querySelector("${OVERLAY} .sketch3d-handle.active") === null`, "p3 released");
      await r.page.screenshot({ path: ARTIFACTS + "/sketch3d-edit.png" });
      await dialog.getByRole("button", { name: "OK", exact: true }).click();
      await r.until(`${HOOK}.mainStore.getState().dialog === null`, "the edit applied");
      await r.until(
        `${HOOK}.mainStore.getState().document.features.find((f) => f.inputs.type === "sketch3d").inputs.points.length === 2`,
        "the edited 3D sketch",
      );
      const edited = (await feature(r))!;
      expect(edited.id).toBe(made.id);
      expect(edited.inputs.points.map((p) => p.id)).toEqual(["p1", "p3"]);
      const moved = edited.inputs.points[1];
      expect(moved.x).toBeGreaterThan(10);
      expect([moved.y, moved.z]).toEqual([20, 0]);
      expect(edited.inputs.curves).toEqual([]);
      expect(edited.inputs.constraints).toEqual([{ type: "fix", id: "k2", point: "p1" }]);
    },
    FLOW_MS,
  );

  it(
    "places points on a model vertex (fixed onto it) and on a face (kept on it)",
    async () => {
      const r = await suite.open(
        "/?mock=1",
        `${HOOK}?.mainStore.getState().document != null && ${HOOK}.viewport != null`,
        undefined,
        LOAD_MS,
      );
      await r.page.setViewportSize({ width: 1400, height: 900 });
      // The fixture's box names its feature Extrude1: the mock document gets a feature of that id,
      // so that a reference to the box's faces holds when the 3D sketch is applied.
      await r.page.evaluate(`(() => {
        const hook = ${HOOK};
        hook.session.server.apply(hook.mainStore.getState().docId, {
          op: "feature.create",
          feature_id: "Extrude1",
          name: "Extrude1",
          inputs: { type: "sketch", plane: { kind: "standard", plane: "XY" } },
        }, "user:local");
      })()`);
      await r.until(`${HOOK}.mainStore.getState().document?.features?.length === 1`, "the stand-in feature");
      await r.page.evaluate(`${HOOK}.loadFixture("demo")`);
      await r.until(`document.querySelector("${CANVAS}")?.dataset.meshLoaded === "true"`, "the fixture");
      await r.page.evaluate(`(() => { const v = ${HOOK}.viewport; v.setView("top"); v.rig.step(1e12); })()`);
      await r.page.evaluate(
        `${HOOK}.mainStore.getState().openDialog({ kind: "feature", mode: "create", featureType: "sketch3d" })`,
      );
      const dialog = r.page.getByTestId("feature-dialog");
      await dialog.getByRole("region", { name: "3D sketch" }).waitFor();

      // The box's corner at (20, 15, 10): a point fixed onto it.
      await dialog.getByRole("button", { name: "Place a point on a model point", exact: true }).click();
      await r.until(`${HOOK}.inputRegistry.getState().active === "sketch3d:place"`, "the place input armed");
      const corner = (await r.page.evaluate(
        `${HOOK}.viewport.screenPoint({ bodyId: "box", kind: "vertex", name: "right.back.top" })`,
      )) as { x: number; y: number };
      await r.page.mouse.click(corner.x, corner.y);
      await r.until(
        `document.querySelectorAll("${OVERLAY} .sketch3d-handle").length === 1`,
        "the corner point",
      );

      // The point tool on the box's top face, away from the hole.
      await dialog.getByRole("radio", { name: "Point", exact: true }).click();
      await r.until(`${HOOK}.inputRegistry.getState().active === "sketch3d:draw"`, "the drawing input armed");
      const onTop = await onPage(r, [12, -8, 10]);
      await r.page.mouse.click(onTop.x, onTop.y);
      await r.until(
        `document.querySelectorAll("${OVERLAY} .sketch3d-handle").length === 2`,
        "the face point",
      );
      await r.page.screenshot({ path: ARTIFACTS + "/sketch3d-model.png" });

      await dialog.getByRole("button", { name: "OK", exact: true }).click();
      await r.until(
        `${HOOK}.mainStore.getState().document.features.some((f) => f.inputs.type === "sketch3d")`,
        "the 3D sketch in the document",
      );
      const { inputs } = (await feature(r))!;
      const near = (v: number[], w: number[]) => v.forEach((x, i) => expect(x).toBeCloseTo(w[i], 3));
      expect(inputs.points.map((p) => p.id)).toEqual(["p1", "p2"]);
      near([inputs.points[0].x, inputs.points[0].y, inputs.points[0].z], [20, 15, 10]);
      near([inputs.points[1].x, inputs.points[1].y, inputs.points[1].z], [12, -8, 10]);
      const [fix, onSurface] = inputs.constraints as unknown as {
        type: string;
        point: string;
        to?: number[];
        surface?: { kind: string; face: unknown; position: number[] };
      }[];
      expect(fix).toMatchObject({ type: "fix", id: "k1", point: "p1" });
      near(fix.to!, [20, 15, 10]);
      expect(onSurface).toMatchObject({
        type: "on_surface",
        id: "k2",
        point: "p2",
        surface: { kind: "face", face: { feature_id: "Extrude1", role: "top", kind: "face" } },
      });
      near(onSurface.surface!.position, [12, -8, 10]);
    },
    FLOW_MS,
  );
});
