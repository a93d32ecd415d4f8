// Dimensions and items in the sketch overlay, in mock mode, used as a person would: a drawn
// dimension's label shows and a click selects it, its right-click menu promotes it to a
// parameter, a double click opens its value box, Delete removes a selected dimension or
// constraint, a right click on geometry opens the element menu while a right drag still navigates.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { ARTIFACTS, HOOK, type PageRun, pageSuite } from "./harness";
import {
  at,
  clickAt,
  FLOW_MS,
  liveSketch as live,
  newSketch as openSketch,
  OVERLAY,
  settled,
} from "./sketchPage";

const suite = pageSuite();

const newSketch = () => openSketch(suite);

/** Adds dimensions as the dimension tool's value box would, one undo step each. */
function addDimensions(r: PageRun, dimensions: Record<string, unknown>[]): Promise<unknown> {
  return r.page.evaluate(`(async () => {
    const { sketch, sketchSession } = ${HOOK};
    const sketch_id = sketch.getState().sketchId;
    for (const dimension of ${JSON.stringify(dimensions)})
      await sketchSession.runOps([{ op: "sketch.add_dimension", sketch_id, dimension }]);
  })()`);
}

const label = (r: PageRun, name: string) =>
  r.page.locator(`${OVERLAY} .sk-dim-label[aria-label^="Dimension ${name}: "]`);

describe("dimensions and items in the sketch overlay", () => {
  it(
    "shows drawn dimensions, selects by click, promotes by Vary..., edits, deletes, and keeps right drags for navigation",
    async () => {
      const r = await newSketch();
      // Two lines and a circle, dimensioned: the first line's length, the diameter and the angle driven.
      await r.page.keyboard.press("l");
      await clickAt(r, -20.3, -10.2);
      await clickAt(r, 30.4, -10.2);
      // Escape ends the chain; the line tool stays for the next one.
      await r.page.keyboard.press("Escape");
      await clickAt(r, 35.2, 0.3);
      await clickAt(r, 50.3, 20.4);
      await r.page.keyboard.press("Escape");
      await r.page.keyboard.press("c");
      await clickAt(r, 10.1, 20.2);
      await clickAt(r, 22.3, 20.2);
      await r.page.keyboard.press("Escape");
      await settled(r);
      const s = await live(r);
      const [line, slanted] = s.entities.filter((e) => e.type === "line");
      const circle = s.entities.find((e) => e.type === "circle")!;
      await addDimensions(r, [
        { type: "distance", a: line.id, name: "len", expression: "50 mm" },
        { type: "diameter", curve: circle.id, name: "dia", driving: false },
        { type: "angle", a: line.id, b: slanted.id, name: "ang", driving: false },
      ]);

      // The labels show in the overlay as SVG text: the length as typed, the driven one in parentheses.
      await label(r, "len").waitFor();
      expect(await label(r, "len").getAttribute("aria-label")).toBe("Dimension len: 50 mm");
      expect(await label(r, "len").locator("text").textContent()).toBe("50 mm");
      expect(await label(r, "dia").locator("text").textContent()).toMatch(/^\(⌀[\d.]+ mm\)$/);
      expect(await label(r, "ang").locator("text").textContent()).toMatch(/^\([\d.]+°\)$/);
      expect(await r.page.locator(`${OVERLAY} .sk-dim.driven`).count()).toBe(2);
      expect(await r.page.locator(`${OVERLAY} .sk-dim .arrow`).count()).toBe(6);
      writeFileSync(join(ARTIFACTS, "sketch-dimensions.png"), await r.page.screenshot());

      // A click on a label selects the dimension alone.
      await label(r, "len").click();
      const len = (await live(r)).dimensions!.find((d) => d.name === "len")!;
      expect(await r.page.evaluate(`${HOOK}.sketch.getState().selectedItems`)).toEqual([len.id]);
      await r.page.locator(`${OVERLAY} .sk-dim.selected[data-dimension="${len.id}"]`).waitFor();

      // Right click on the label: its menu; "Vary..." makes it a parameter the dimension reads.
      await label(r, "len").click({ button: "right" });
      const menu = r.page.getByRole("menu", { name: "Sketch dimension" });
      await menu.getByRole("menuitem", { name: "Delete dimension" }).waitFor();
      await menu.getByRole("menuitem", { name: "Vary... (promote to parameter)" }).click();
      await r.until(
        `(${HOOK}.mainStore.getState().document.parameters ?? []).some((p) => p.name === "len_v" && p.expression === "50 mm")`,
        "the parameter len_v",
      );
      await r.until(
        `${HOOK}.sketchSession.liveSketch().dimensions.some((d) => d.name === "len" && d.expression === "len_v")`,
        "the dimension reading the parameter",
      );
      await r.until(
        `document.querySelector('${OVERLAY} .sk-dim-label[aria-label="Dimension len: fx: 50 mm"]') !== null`,
        "the label marked as computed",
      );
      expect(await menu.count()).toBe(0);

      // A double click on the label opens its value box in place of the label; Escape closes it.
      await label(r, "len").dblclick();
      const box = r.page.getByRole("group", { name: "Dimension value" });
      expect(await box.getByRole("textbox", { name: "Dimension expression" }).inputValue()).toBe("len_v");
      expect(await label(r, "len").count()).toBe(0);
      await r.page.keyboard.press("Escape");
      await label(r, "len").waitFor();
      expect(await box.count()).toBe(0);

      // A driven dimension offers no menu; Delete removes the selected one.
      await label(r, "dia").click({ button: "right" });
      const dia = (await live(r)).dimensions!.find((d) => d.name === "dia")!;
      expect(await r.page.evaluate(`${HOOK}.sketch.getState().selectedItems`)).toEqual([dia.id]);
      expect(await r.page.evaluate(`${HOOK}.sketch.getState().menu`)).toBeNull();
      await r.page.keyboard.press("Delete");
      await r.until(
        `${HOOK}.sketchSession.liveSketch().dimensions.length === 2`,
        "the driven dimension deleted",
      );
      await r.until(`document.querySelectorAll("${OVERLAY} .sk-dim").length === 2`, "its drawing gone");

      // A click on the line's "H" glyph selects the constraint alone; Delete removes it.
      const horizontal = r.page.locator(`${OVERLAY} .sk-glyph[data-type="horizontal"] [role=button]`);
      await horizontal.click();
      const constraint = await r.page.evaluate(
        `${HOOK}.sketchSession.liveSketch().constraints.find((c) => c.type === "horizontal").id`,
      );
      expect(await r.page.evaluate(`${HOOK}.sketch.getState().selectedItems`)).toEqual([constraint]);
      await r.page.keyboard.press("Delete");
      await r.until(
        `!${HOOK}.sketchSession.liveSketch().constraints.some((c) => c.type === "horizontal")`,
        "the horizontal constraint deleted",
      );
      expect((await live(r)).dimensions).toHaveLength(2);

      // A right click on the line selects it and opens the element menu; Escape closes it.
      const onLine = await at(r, 0, -10.2);
      await r.page.mouse.click(onLine.x, onLine.y, { button: "right" });
      const element = r.page.getByRole("menu", { name: "Sketch element" });
      await element.getByRole("menuitem", { name: "Make reference geometry (X)" }).waitFor();
      expect(await r.page.evaluate(`${HOOK}.sketch.getState().selection`)).toEqual([line.id]);
      await r.page.keyboard.press("Escape");
      await r.until(`${HOOK}.sketch.getState().menu === null`, "the element menu closed");

      // With right drags set to pan, a right drag over the sketch pans and opens no menu.
      await r.page.evaluate(`${HOOK}.viewport.navigation.rightDrag = "pan"`);
      const before = (await r.page.evaluate(`${HOOK}.viewport.getCameraState().target`)) as number[];
      await r.page.mouse.move(onLine.x, onLine.y);
      await r.page.mouse.down({ button: "right" });
      await r.page.mouse.move(onLine.x + 120, onLine.y + 60, { steps: 6 });
      await r.page.mouse.up({ button: "right" });
      const after = (await r.page.evaluate(
        `(() => { ${HOOK}.viewport.rig.step(1e12); return ${HOOK}.viewport.getCameraState().target; })()`,
      )) as number[];
      expect(Math.hypot(...after.map((v, i) => v - before[i]))).toBeGreaterThan(1);
      expect(await r.page.evaluate(`${HOOK}.sketch.getState().menu`)).toBeNull();
      expect(await element.count()).toBe(0);
    },
    FLOW_MS,
  );
});
