// The sketcher in mock mode, used as a person would: Create Sketch on XY, a rectangle by two
// clicks (one Ctrl+Z takes all of it back), a line chain that closes on its first point,
// glyphs for the implied constraints, mouse navigation over the overlay, Finish Sketch.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { ARTIFACTS, HOOK, type PageRun, pageSuite } from "./harness";
import { at, clickAt, FLOW_MS, newSketch, OVERLAY, settled } from "./sketchPage";

const suite = pageSuite();

type Sketch = {
  entities: { id: string; type: string; start?: string; end?: string }[];
  constraints: { id: string; type: string; a?: string; b?: string }[];
};

const sketch = (r: PageRun) => r.page.evaluate(`${HOOK}.sketchSession.liveSketch()`) as Promise<Sketch>;

const camera = (r: PageRun) =>
  r.page.evaluate(
    `(() => { const v = ${HOOK}.viewport; v.rig.step(1e12); return v.getCameraState(); })()`,
  ) as Promise<{ direction: number[]; projection: string; distance: number; target: number[] }>;

describe("the sketcher in mock mode", () => {
  // One page for the whole flow: opening a page costs most of the time on a loaded machine.
  it(
    "creates a sketch on XY, draws, undoes, navigates and finishes as a person would",
    async () => {
      const r = await newSketch(suite);
      const inside = await camera(r);
      expect(inside.projection).toBe("orthographic");
      expect(inside.direction.map((v) => Math.round(v * 1e6) / 1e6)).toEqual([0, 0, 1]);
      expect(await r.page.evaluate(`${HOOK}.mainStore.getState().workspace`)).toBe("Sketch");
      await r.page.getByRole("toolbar", { name: "Sketch tools" }).waitFor();
      const id = await r.page.evaluate(`${HOOK}.sketch.getState().sketchId`);
      await r.until(
        `${HOOK}.mainStore.getState().document.features.some((f) => f.id === ${JSON.stringify(id)} && f.inputs.type === "sketch")`,
        "the sketch feature in the timeline",
      );

      // A rectangle by two clicks: four lines on four shared corners, two horizontal, two vertical.
      await r.page.keyboard.press("r");
      expect(await r.page.evaluate(`${HOOK}.sketch.getState().tool`)).toBe("rect2");
      await clickAt(r, 12.3, 9.1);
      await clickAt(r, 47.7, 33.4);
      await settled(r);
      const s = await sketch(r);
      const lines = s.entities.filter((e) => e.type === "line");
      expect(lines).toHaveLength(4);
      expect(s.entities.filter((e) => e.type === "point")).toHaveLength(4);
      const uses = new Map<string, number>();
      for (const l of lines) for (const p of [l.start!, l.end!]) uses.set(p, (uses.get(p) ?? 0) + 1);
      expect([...uses.values()]).toEqual([2, 2, 2, 2]);
      expect(s.constraints.map((c) => c.type).sort()).toEqual([
        "horizontal",
        "horizontal",
        "vertical",
        "vertical",
      ]);
      await r.until(
        `document.querySelectorAll("${OVERLAY} .sk-glyph:not(.preview)").length === 4`,
        "four glyphs",
      );
      // Four corners free in x and y, less the four constraints.
      await r.until(
        `document.querySelector("[data-testid=sketch-dof]")?.textContent === "DOF 4"`,
        "four degrees of freedom shown",
      );

      // One Ctrl+Z takes the whole rectangle back.
      await r.page.keyboard.press("Control+z");
      await r.until(`${HOOK}.sketchSession.liveSketch().entities.length === 0`, "the whole rectangle undone");
      expect((await sketch(r)).constraints).toHaveLength(0);

      // A line chain that closes on its first point ends there.
      await r.page.keyboard.press("l");
      await clickAt(r, 10.3, 10.2);
      await clickAt(r, 50.4, 12.7);
      await clickAt(r, 30.6, 40.9);
      await clickAt(r, 10.3, 10.2);
      await settled(r);
      const chain = await sketch(r);
      const segments = chain.entities.filter((e) => e.type === "line");
      expect(segments).toHaveLength(3);
      expect(chain.constraints).toContainEqual(
        expect.objectContaining({ type: "coincident", a: segments[0].start, b: segments[2].end }),
      );
      expect(await r.page.evaluate(`${HOOK}.sketchSession.creationTool().active`)).toBe(false);
      expect(await r.page.evaluate(`${HOOK}.sketch.getState().prompt`)).toBe("Pick the start point");

      // The wheel zooms and the middle button pans over the overlay, drawing nothing.
      const before = await camera(r);
      const scale = await r.page.locator(OVERLAY).getAttribute("data-mm-per-px");
      const centre = await at(r, 0, 0);
      await r.page.mouse.move(centre.x - 60, centre.y + 60);
      await r.page.mouse.wheel(0, -300);
      await r.until(`${HOOK}.viewport.getCameraState().distance < ${before.distance * 0.95}`, "a zoom in");
      await r.until(
        `document.querySelector("${OVERLAY}").dataset.mmPerPx !== ${JSON.stringify(scale)}`,
        "the overlay following the zoom",
      );
      const zoomed = await camera(r);
      await r.page.mouse.down({ button: "middle" });
      await r.page.mouse.move(centre.x + 20, centre.y + 90, { steps: 5 });
      await r.page.mouse.up({ button: "middle" });
      const panned = await camera(r);
      expect(Math.hypot(...panned.target.map((v, i) => v - zoomed.target[i]))).toBeGreaterThan(1e-6);
      expect((await sketch(r)).entities).toHaveLength(segments.length + 4);

      // Finish Sketch gives the workspace and the projection back.
      await r.page.getByRole("button", { name: "Finish Sketch" }).click();
      await r.until(`${HOOK}.sketch.getState().sketchId === null`, "the sketch left");
      expect((await camera(r)).projection).toBe("perspective");
      expect(await r.page.evaluate(`${HOOK}.mainStore.getState().workspace`)).toBe("Solid");
      expect(await r.page.locator(OVERLAY).getAttribute("data-mode")).toBe("passive");
    },
    FLOW_MS,
  );

  it(
    "selects by click and by box, and drags a free point with the solve status following",
    async () => {
      const r = await newSketch(suite);
      await r.page.evaluate(`${HOOK}.sketchSession.setGridSnap(false)`);
      // Sizes in overlay pixels, so the pick tolerance means the same at any zoom.
      const mm = Number(await r.page.locator(OVERLAY).getAttribute("data-mm-per-px"));
      const u = 4 * mm;
      const page = (x: number, y: number) => at(r, x * u, y * u);
      const toSelect = async () => {
        while ((await r.page.evaluate(`${HOOK}.sketch.getState().tool`)) !== "select")
          await r.page.keyboard.press("Escape");
      };
      await r.page.keyboard.press("l");
      await clickAt(r, 10 * u, 10 * u);
      await clickAt(r, 40 * u, 20 * u);
      await toSelect();
      await settled(r);
      const line = (await sketch(r)).entities.find((e) => e.type === "line")!;
      await r.until(
        `document.querySelector("[data-testid=sketch-dof]")?.textContent === "DOF 4"`,
        "an unconstrained line's four degrees of freedom",
      );

      // A press on the free end selects it; dragging it moves it live and for good.
      const from = await page(40, 20);
      const to = await page(30, 35);
      await r.page.mouse.move(from.x, from.y);
      await r.page.mouse.down();
      expect(await r.page.evaluate(`${HOOK}.sketch.getState().selection`)).toEqual([line.end]);
      await r.page.mouse.move(to.x, to.y, { steps: 8 });
      await r.until(`${HOOK}.sketch.getState().dragStats.samples.length > 0`, "a drag answer shown");
      await r.page.mouse.up();
      const near = (x: number, y: number) =>
        `(() => { const p = ${HOOK}.sketchSession.liveSketch().entities.find((e) => e.id === ${JSON.stringify(line.end)});
          return Math.hypot(p.x - ${x * u}, p.y - ${y * u}) < ${2 * mm}; })()`;
      await r.until(near(30, 35), "the dragged point where it was dropped");
      await r.until(`${HOOK}.sketch.getState().drag === null`, "the drag over");
      await r.until(
        `document.querySelector("[data-testid=sketch-dof]")?.textContent === "DOF 4"`,
        "the solve status after the drag",
      );
      // The status panel times the drag.
      await r.until(
        `/drag \\d+x: p50 [\\d.]+ ms, p95 [\\d.]+ ms/.test(document.querySelector("[data-testid=sketch-status]")?.textContent ?? "")`,
        "the drag timing in the status panel",
      );
      // The drag is one undo step.
      await r.page.keyboard.press("Control+z");
      await r.until(near(40, 20), "the drag undone");
      await r.page.keyboard.press("Control+y");
      await r.until(near(30, 35), "the drag redone");

      // A window box (left to right) selects what it covers.
      const box = async (a: { x: number; y: number }, b: { x: number; y: number }, previewed = true) => {
        await r.page.mouse.move(a.x, a.y);
        await r.page.mouse.down();
        await r.page.mouse.move(b.x, b.y, { steps: 6 });
        await r.page.locator(`${OVERLAY} [data-testid=sketch-box]`).waitFor();
        // While dragged, the box shows its hits.
        if (previewed) await r.page.locator(`${OVERLAY} .box-preview`).first().waitFor();
        await r.page.mouse.up();
        await r.until(`${HOOK}.sketch.getState().box === null`, "the box released");
        return ((await r.page.evaluate(`${HOOK}.sketch.getState().selection`)) as string[]).sort();
      };
      expect(await box(await page(4, 45), await page(45, 4))).toEqual(
        [line.start!, line.end!, line.id].sort(),
      );
      // A crossing box (right to left) over the middle of the line selects the line alone.
      expect(await box(await page(28, 20), await page(14, 26))).toEqual([line.id]);
      // A window box over the same part selects nothing.
      expect(await box(await page(14, 20), await page(28, 26), false)).toEqual([]);
    },
    FLOW_MS,
  );

  it(
    "adds constraints by picks and from the selection, and refuses picks that cannot take one",
    async () => {
      const r = await newSketch(suite);
      await r.page.evaluate(`${HOOK}.sketchSession.setGridSnap(false)`);
      const mm = Number(await r.page.locator(OVERLAY).getAttribute("data-mm-per-px"));
      const u = 4 * mm;
      const state = (expr: string) => r.page.evaluate(`${HOOK}.sketch.getState().${expr}`);
      const choose = (tool: string) =>
        r.page.evaluate(`${HOOK}.sketchSession.chooseTool(${JSON.stringify(tool)})`);
      const point = (s: Sketch, id: string) =>
        s.entities.find((e) => e.id === id) as unknown as { x: number; y: number };
      await r.page.keyboard.press("l");
      await clickAt(r, 10 * u, 10 * u);
      await clickAt(r, 40 * u, 20 * u);
      await r.page.keyboard.press("Escape");
      await clickAt(r, 50 * u, 10 * u);
      await clickAt(r, 60 * u, 40 * u);
      await r.page.keyboard.press("Escape");
      await settled(r);
      const [first, second] = (await sketch(r)).entities.filter((e) => e.type === "line");

      // Horizontal by one pick: added at once, the tool stays for the next pick.
      await choose("constraint:horizontal");
      expect(await state("prompt")).not.toBe("");
      await clickAt(r, 25 * u, 15 * u);
      await r.until(
        `${HOOK}.sketchSession.liveSketch().constraints.some((c) => c.type === "horizontal" && c.a === ${JSON.stringify(first.id)})`,
        "the horizontal constraint",
      );
      const level = await sketch(r);
      expect(point(level, first.start!).y).toBeCloseTo(point(level, first.end!).y, 6);
      expect(await state("tool")).toBe("constraint:horizontal");
      expect(await state("picks")).toEqual([]);

      // Parallel refuses a point and starts over.
      await choose("constraint:parallel");
      await clickAt(r, 60 * u, 40 * u);
      await r.until(
        `${HOOK}.mainStore.getState().toasts.some((t) => t.kind === "info" && t.text.includes("needs lines"))`,
        "the refusal",
      );
      expect(await state("picks")).toEqual([]);

      // With the second line selected, choosing Vertical adds it without a click and returns to select.
      await choose("select");
      await clickAt(r, 55 * u, 25 * u);
      expect(await state("selection")).toEqual([second.id]);
      await choose("constraint:vertical");
      expect(await state("tool")).toBe("select");
      expect(await state("selection")).toEqual([]);
      const vertical = `${HOOK}.sketchSession.liveSketch().constraints.some((c) => c.type === "vertical" && c.a === ${JSON.stringify(second.id)})`;
      await r.until(vertical, "the vertical constraint");
      // One undo step takes it back.
      await r.page.keyboard.press("Control+z");
      await r.until(`!${vertical}`, "the vertical constraint undone");
      expect((await sketch(r)).constraints.map((c) => c.type)).toEqual(["horizontal"]);
    },
    FLOW_MS,
  );

  it(
    "shows a sketch with a few entities and their glyphs (screenshot)",
    async () => {
      const r = await newSketch(suite);
      await r.page.keyboard.press("r");
      await clickAt(r, -40.2, -20.3);
      await clickAt(r, 20.4, 25.6);
      await r.page.keyboard.press("c");
      await clickAt(r, 45.3, 10.1);
      await clickAt(r, 58.2, 10.1);
      await r.page.keyboard.press("l");
      await clickAt(r, 20.4, 25.6);
      await clickAt(r, 45.3, 40.2);
      await r.page.keyboard.press("Escape");
      await settled(r);
      // A text entity, as the text tool would add it, is an SVG text node.
      await r.page.evaluate(`(() => {
      const hook = ${HOOK};
      const sketch_id = hook.sketch.getState().sketchId;
      const apply = (entity) =>
        hook.session.server.apply(hook.mainStore.getState().docId, { op: "sketch.add_entity", sketch_id, entity }, "user:local");
      apply({ id: "tp", type: "point", x: -38, y: -35 });
      apply({ id: "t1", type: "text", text: "<b>Talvo</b>", size: "6 mm", angle: "0 deg", position: "tp", path: null, reverse: false, font: "" });
      return hook.session.refreshDoc();
    })()`);
      await r.until(`document.querySelector("${OVERLAY} text.sk-text") !== null`, "the text entity");
      expect(await r.page.locator(`${OVERLAY} text.sk-text`).textContent()).toBe("<b>Talvo</b>");
      expect(await r.page.locator(`${OVERLAY} text.sk-text b`).count()).toBe(0);
      const p = await at(r, 0, 30);
      await r.page.mouse.move(p.x, p.y);
      await r.until(
        `document.querySelectorAll("${OVERLAY} .sk-glyph").length >= 5 && document.querySelectorAll("${OVERLAY} .sk-curve").length >= 6`,
        "the glyphs and curves of the sketch",
      );
      writeFileSync(join(ARTIFACTS, "sketch-overlay.png"), await r.page.screenshot());
    },
    FLOW_MS,
  );
});
