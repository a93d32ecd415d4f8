// The plane picker in mock mode, used as a person would: after Create Sketch a click on a
// plane's label makes the sketch on that plane, even where a nearer plane's quad lies over it.
import { describe, expect, it } from "vitest";
import { HOOK, pageSuite } from "./harness";
import { LOAD_MS, OVERLAY } from "./sketchPage";

const suite = pageSuite();

const labelCentre = (plane: string) => `(() => {
  const label = [...document.querySelectorAll("${OVERLAY} text")].find((t) => t.textContent === "${plane}");
  const r = label.getBoundingClientRect();
  return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
})()`;

describe("the plane picker", () => {
  it(
    'a click on the label "XY" makes the sketch on XY, and every label is above the quads',
    async () => {
      const r = await suite.open(
        "/?mock=1",
        `${HOOK}?.mainStore.getState().document != null && ${HOOK}.viewport != null`,
        undefined,
        LOAD_MS,
      );
      await r.page.setViewportSize({ width: 1400, height: 900 });
      await r.page.getByRole("button", { name: "Create Sketch" }).first().click();
      await r.until(
        `document.querySelector("${OVERLAY}")?.dataset.mode === "plane-pick"`,
        "the plane picker",
      );
      await r.page.evaluate(`${HOOK}.viewport.rig.step(1e12)`);
      // What a click at each label's centre reaches: the label of that plane.
      for (const plane of ["XY", "XZ", "YZ"]) {
        const at = (await r.page.evaluate(labelCentre(plane))) as { x: number; y: number };
        const hit = await r.page.evaluate(
          `(() => {
            const hit = document.elementFromPoint(${at.x}, ${at.y});
            return hit?.closest("[data-plane]")?.dataset.plane ?? hit?.textContent ?? null;
          })()`,
        );
        expect(hit, "what lies over the label " + plane).toBe(plane);
      }
      const at = (await r.page.evaluate(labelCentre("XY"))) as { x: number; y: number };
      await r.page.mouse.click(at.x, at.y);
      await r.until(`${HOOK}.sketch.getState().sketchId !== null`, "the new sketch");
      const normal = (await r.page.evaluate(`${HOOK}.sketchSession.frame().normal`)) as number[];
      expect(normal.map((v) => Math.abs(Math.round(v)))).toEqual([0, 0, 1]);
    },
    LOAD_MS * 2,
  );
});
