// The viewport's scene layers in headless Chromium, in mock mode with the
// demonstration fixture: a build volume with a keep-out zone and the reach
// of the extruders, a colour map over one body, a plate copy and a reference
// image, fed through the scene layer store; a screenshot for the eye; and the
// feature preview fed from the main store.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, inject, it } from "vitest";
import type { Browser } from "playwright-core";
import { drawAtRest, HOOK, launchBrowser, openPage, type PageRun, StaticServer } from "./harness";

const ARTIFACTS =
  process.env.TALVO_ARTIFACTS ?? fileURLToPath(new URL("../../build/artifacts/page", import.meta.url));
const CANVAS = "[data-testid=viewport] canvas";

let browser: Browser;
let site: StaticServer;

beforeAll(async () => {
  [browser, site] = await Promise.all([launchBrowser(), StaticServer.start(inject("pageDir"))]);
  mkdirSync(ARTIFACTS, { recursive: true });
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
});

const data = (r: PageRun, key: string) =>
  r.page.evaluate(`document.querySelector("${CANVAS}").dataset.${key}`);

/** Pixels of the drawn frame that are clearly red: the dark theme's map-high colour under the lights. */
const redPixels = (r: PageRun) =>
  r.page.evaluate(`(async () => {
    const blob = await ${HOOK}.viewport.screenshot();
    const bitmap = await createImageBitmap(blob);
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = c.getContext("2d");
    g.drawImage(bitmap, 0, 0);
    const d = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] > 150 && d[i + 1] < 110 && d[i + 2] < 110) n++;
    return n;
  })()`) as Promise<number>;

describe("scene layers", () => {
  it("shows a build volume, a colour map, a plate copy and a reference image", async () => {
    const r = await openPage(browser, site.url + "/?mock=1");
    try {
      await r.page.setViewportSize({ width: 1400, height: 900 });
      await r.until(`${HOOK}?.viewport != null && ${HOOK}?.sceneLayers != null`, "the viewport");
      expect(await r.page.evaluate(`${HOOK}.viewport.renderer !== null`), "WebGL2 is not available").toBe(
        true,
      );
      await r.page.evaluate(`${HOOK}.loadFixture("demo")`);
      await r.until(`document.querySelector("${CANVAS}")?.dataset.meshLoaded === "true"`, "the demo bodies");
      const before = await redPixels(r);

      await r.page.evaluate(`(() => {
        const v = ${HOOK}.viewport;
        const layers = ${HOOK}.sceneLayers.getState();
        const [lo, hi] = [v.sectionBounds().lo, v.sectionBounds().hi];
        const [first, second] = v.bodyIds();
        layers.setBuildVolume({
          shape: "box",
          min: [lo[0] - 40, lo[1] - 40, lo[2]],
          size: [hi[0] - lo[0] + 160, hi[1] - lo[1] + 80, hi[2] - lo[2] + 40],
          zones: [[lo[0] - 40, lo[1] - 40, lo[0] - 10, lo[1] - 10]],
          reach: [lo[0] - 20, lo[1] - 30, hi[0] + 100, hi[1] + 30],
        });
        // Height above the bed, measured at each vertex of the first body.
        const body = v.bodyView(first).local;
        const heights = [];
        for (let i = 2; i < body.positions.length; i += 3) heights.push(body.positions[i] - lo[2]);
        const top = Math.max(...heights);
        layers.setColorMap({
          quantity: "height",
          unit: "mm",
          thresholds: { low: 0.45 * top, high: 0.8 * top },
          bodies: [{ body: first, positions: Array.from(body.positions), indices: Array.from(body.indices), values: heights }],
        });
        layers.setCopies([{ bodyId: second, matrix: [1, 0, 0, 100, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1] }]);
        // A striped picture standing behind the bodies.
        const picture = document.createElement("canvas");
        picture.width = 256;
        picture.height = 128;
        const g = picture.getContext("2d");
        for (let x = 0; x < 256; x += 32) {
          g.fillStyle = (x / 32) % 2 ? "#f5d142" : "#3050c8";
          g.fillRect(x, 0, 32, 128);
        }
        g.fillStyle = "#ffffff";
        g.font = "bold 40px sans-serif";
        g.fillText("REF", 90, 80);
        const y = hi[1] + 30;
        layers.setCanvases([{
          id: "ref",
          image: picture,
          corners: [[lo[0], y, hi[2] + 20], [hi[0] + 60, y, hi[2] + 20], [hi[0] + 60, y, lo[2]], [lo[0], y, lo[2]]],
          opacity: 0.8,
        }]);
        // As the print workspace shows a plate: no ground grid, the volume framed.
        v.setGroundGrid(false);
        v.setView("iso");
        v.rig.step(1e12);
      })()`);
      // The store reaches the controller on the panel's next render.
      await r.until(`document.querySelector("${CANVAS}").dataset.copies === "1"`, "the layers");
      await r.page.evaluate(`${HOOK}.viewport.fitBuildVolume(false)`);

      expect(await data(r, "buildVolume")).toMatch(/^box:\d/);
      expect(await data(r, "colormap")).toBe("height:1");
      expect(await data(r, "copies")).toBe("1");
      expect(await r.page.evaluate(`${HOOK}.viewport.canvasIds()`)).toEqual(["ref"]);
      const colours = (await r.page.evaluate(
        `${HOOK}.viewport.colorMapColors(${HOOK}.viewport.bodyIds()[0])`,
      )) as string[];
      expect(new Set(colours).size).toBeGreaterThanOrEqual(2);
      const withMap = await redPixels(r);
      // The box's top turns red; a few hundred pixels at least on a 1400 x 900 view.
      expect(withMap).toBeGreaterThan(before + 500);
      await drawAtRest(r);
      writeFileSync(join(ARTIFACTS, "viewport-scene-layers.png"), await r.page.screenshot());

      await r.page.evaluate(`(() => {
        const layers = ${HOOK}.sceneLayers.getState();
        layers.setColorMap(null);
        layers.setBuildVolume(null);
        layers.setCopies([]);
        layers.setCanvases([]);
      })()`);
      expect(await data(r, "colormap")).toBe("off");
      expect(await data(r, "buildVolume")).toBe("off");
      expect(await data(r, "copies")).toBe("0");
      expect(await redPixels(r)).toBeLessThan(withMap);

      // The feature preview comes from the main store: a cut tool over the box, then nothing.
      const preview = (mesh: string) =>
        r.page.evaluate(`(() => {
          const store = ${HOOK}.mainStore;
          const box = ${HOOK}.viewport.bodyView("box").body;
          const mesh = ${mesh};
          store.setState({ preview: { ...store.getState().preview, mesh } });
        })()`);
      await preview(
        `{ version: 1, bodies: [{ ...box, meta: { ...box.meta, preview: "tool", operation: "cut" } }] }`,
      );
      await r.until(`document.querySelector("${CANVAS}").dataset.preview === "1"`, "the tool preview");
      await preview("null");
      await r.until(`document.querySelector("${CANVAS}").dataset.preview === "off"`, "no preview");
      r.expectNoErrors();
    } finally {
      await r.close();
    }
  });
});
