// The 3D viewport in headless Chromium (WebGL2 through SwiftShader), in mock
// mode with the demonstration fixture: drawing, standard views, the history
// cap, the view cube, projection, resting anti-aliasing, screenshots, the
// theme, and a page that still works without WebGL.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { ARTIFACTS, drawAtRest, HOOK, type PageRun, pageSuite } from "./harness";

const CANVAS = "[data-testid=viewport] canvas";

const suite = pageSuite();

/** The page in mock mode at 1400 x 900, with the demonstration bodies shown. */
async function demo(): Promise<PageRun> {
  const run = await suite.open("/?mock=1");
  await run.page.setViewportSize({ width: 1400, height: 900 });
  await run.until(`${HOOK}?.viewport != null`, "the viewport");
  const webgl = await run.page.evaluate(`${HOOK}.viewport.renderer !== null`);
  // A test that needs WebGL and cannot get it fails with that reason.
  expect(webgl, "WebGL2 is not available in this browser").toBe(true);
  await run.page.evaluate(`${HOOK}.loadFixture("demo")`);
  await run.until(`document.querySelector("${CANVAS}")?.dataset.meshLoaded === "true"`, "the demo bodies");
  return run;
}

const data = (r: PageRun, key: string) =>
  r.page.evaluate(`document.querySelector("${CANVAS}").dataset.${key}`);
const camera = (r: PageRun) =>
  r.page.evaluate(
    `(() => { const v = ${HOOK}.viewport; v.rig.step(1e12); return v.getCameraState(); })()`,
  ) as Promise<{
    direction: number[];
    projection: string;
  }>;

/**
 * The contrast of a picture's ink to its ground (WCAG ratio): the ground is its commonest
 * colour, the ink the pixel that stands out most from it.
 */
function inkContrast(r: PageRun, png: Buffer): Promise<number> {
  return r.page.evaluate(`(async () => {
    const bytes = Uint8Array.from(atob("${png.toString("base64")}"), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext("2d");
    context.drawImage(bitmap, 0, 0);
    const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const linear = (c) => (c /= 255) <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    const luminance = (i) => 0.2126 * linear(data[i]) + 0.7152 * linear(data[i + 1]) + 0.0722 * linear(data[i + 2]);
    const counts = new Map();
    for (let i = 0; i < data.length; i += 4) {
      const key = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
      counts.set(key, [(counts.get(key)?.[0] ?? 0) + 1, i]);
    }
    const ground = luminance([...counts.values()].sort((a, b) => b[0] - a[0])[0][1]);
    let best = 1;
    for (let i = 0; i < data.length; i += 4) {
      const l = luminance(i);
      best = Math.max(best, (Math.max(l, ground) + 0.05) / (Math.min(l, ground) + 0.05));
    }
    return best;
  })()`) as Promise<number>;
}

/**
 * Decodes two PNGs in the page: the share of pixels that differ at all, and by more than 8 in a
 * channel. The outermost pixels are left out: a capture of the page may cut the canvas a part of
 * a pixel off.
 */
function pictureDifference(r: PageRun, a: Buffer, b: Buffer): Promise<{ any: number; large: number }> {
  return r.page.evaluate(`(async () => {
    const pixels = async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext("2d");
      context.drawImage(bitmap, 0, 0);
      return context.getImageData(0, 0, bitmap.width, bitmap.height);
    };
    const [a, b] = await Promise.all([pixels("${a.toString("base64")}"), pixels("${b.toString("base64")}")]);
    if (a.width !== b.width || a.height !== b.height) return { any: 1, large: 1 };
    let any = 0;
    let large = 0;
    for (let i = 0; i < a.data.length; i += 4) {
      const x = (i / 4) % a.width;
      const y = Math.floor(i / 4 / a.width);
      if (x === 0 || y === 0 || x === a.width - 1 || y === a.height - 1) continue;
      let most = 0;
      for (let k = 0; k < 3; k++) most = Math.max(most, Math.abs(a.data[i + k] - b.data[i + k]));
      if (most > 0) any++;
      if (most > 8) large++;
    }
    const count = a.data.length / 4;
    return { any: any / count, large: large / count };
  })()`) as Promise<{ any: number; large: number }>;
}

describe("the 3D viewport", () => {
  it("draws the demonstration bodies and frames", async () => {
    const r = await demo();
    expect(await r.page.evaluate(`${HOOK}.viewport.bodyIds().length`)).toBe(3);
    expect(await r.page.evaluate(`${HOOK}.viewport.triangleCount()`)).toBeGreaterThan(100);
    await r.until(`Number(document.querySelector("${CANVAS}").dataset.frames) > 0`, "a drawn frame");
  });

  it("looks down -Z from the top, keeps 50 view changes, and turns from the view cube", async () => {
    const r = await demo();
    await r.page.evaluate(`${HOOK}.viewport.setView("top")`);
    const top = await camera(r);
    expect(top.direction.map((v) => Math.round(v * 1e6) / 1e6)).toEqual([0, 0, 1]);
    await r.page.evaluate(
      `(() => { const v = ${HOOK}.viewport; for (let i = 0; i < 51; i++) v.setView(i % 2 ? "front" : "left"); })()`,
    );
    expect(await data(r, "viewHistory")).toBe("50");
    await r.page.evaluate(`${HOOK}.viewport.setView("iso")`);
    await r.page.evaluate(`${HOOK}.viewport.rig.step(1e12)`);
    const cell = (await r.page.evaluate(`${HOOK}.viewport.viewCubePoint("-y")`)) as { x: number; y: number };
    expect(cell).not.toBeNull();
    await r.page.mouse.click(cell.x, cell.y);
    const front = await camera(r);
    expect(front.direction.map((v) => Math.round(v * 1e6) / 1e6)).toEqual([0, -1, 0]);
  });

  it("switches to orthographic, accumulates anti-aliasing at rest, and gives a PNG", async () => {
    const r = await demo();
    const asked = await r.page.evaluate(`${HOOK}.session.server.requests.length`);
    await r.page.evaluate(`${HOOK}.viewport.setProjection("orthographic")`);
    expect(await data(r, "projection")).toBe("orthographic");
    // The new camera goes to the backend once it rests. Frames with ambient occlusion on a
    // software GPU hold the page for seconds each, on a loaded machine longer than a
    // request may wait: they start once that request has its answer.
    await r.until(
      `${HOOK}.session.server.requests.slice(${asked}).includes("selection.set") && ${HOOK}.session.client.pending.size === 0`,
      "the resting camera's sync answered",
    );
    await r.page.evaluate(`(() => {
      const v = ${HOOK}.viewport;
      v.setGraphics({ ...v.getGraphics(), ao: true, aaAtRest: true, aaFrames: 8 });
    })()`);
    await r.until(`document.querySelector("${CANVAS}").dataset.aa === "8"`, "eight accumulated frames");
    const png = (await r.page.evaluate(`(async () => {
      const blob = await ${HOOK}.viewport.screenshot();
      return [blob.type, Array.from(new Uint8Array(await blob.arrayBuffer()))];
    })()`)) as [string, number[]];
    expect(png[0]).toBe("image/png");
    expect(png[1].slice(1, 4)).toEqual([0x50, 0x4e, 0x47]);
  });

  it("follows the theme's background", async () => {
    const r = await demo();
    const before = await r.page.evaluate(`${HOOK}.viewport.themeColors().background`);
    await r.page.evaluate(`${HOOK}.mainStore.getState().toggleTheme()`);
    await r.until(
      `${HOOK}.viewport.themeColors().background !== ${JSON.stringify(before)}`,
      "a new background",
    );
    for (const theme of ["light", "dark"]) {
      const current = await r.page.evaluate(`document.documentElement.dataset.theme`);
      if (current !== theme) {
        const shown = await r.page.evaluate(`${HOOK}.viewport.themeColors().background`);
        await r.page.evaluate(`${HOOK}.mainStore.getState().toggleTheme()`);
        await r.until(
          `${HOOK}.viewport.themeColors().background !== ${JSON.stringify(shown)}`,
          `the ${theme} background`,
        );
      }
      await r.page.evaluate(`${HOOK}.viewport.setView("iso")`);
      await drawAtRest(r);
      writeFileSync(join(ARTIFACTS, `viewport-demo-${theme}.png`), await r.page.screenshot());
    }
  });

  it("fits all on Home and the selection on Shift+Home, but not while the focus is in a text field", async () => {
    const r = await demo();
    const zoomIn = r.page.getByRole("toolbar", { name: "View navigation" }).getByRole("button", {
      name: "Zoom in",
      exact: true,
    });
    const settled = () => r.until(`${HOOK}.viewport.rig.anim === null`, "the end of the view change");
    const distance = () => r.page.evaluate(`${HOOK}.viewport.getCameraState().distance`) as Promise<number>;
    const fitted = await distance();

    await zoomIn.click();
    await settled();
    await r.page.keyboard.press("Home");
    await settled();
    expect(await distance()).toBeCloseTo(fitted, 6);

    // Nothing selected: fitting the selection fits all.
    await zoomIn.click();
    await settled();
    await r.page.keyboard.press("Shift+Home");
    await settled();
    expect(await distance()).toBeCloseTo(fitted, 6);

    await zoomIn.click();
    await settled();
    const zoomed = await distance();
    await r.page.getByRole("searchbox", { name: "Filter the browser" }).focus();
    await r.page.keyboard.press("Home");
    await settled();
    expect(await distance()).toBeCloseTo(zoomed, 6);
  });

  it("labels the view cube's faces readably in both themes", async () => {
    const r = await suite.open("/?mock=1");
    await r.page.setViewportSize({ width: 1400, height: 900 });
    await r.until(`${HOOK}?.viewport != null`, "the viewport");
    for (const theme of ["dark", "light"]) {
      if ((await r.page.evaluate(`document.documentElement.dataset.theme`)) !== theme)
        await r.page.evaluate(`${HOOK}.mainStore.getState().toggleTheme()`);
      await r.until(`document.documentElement.dataset.theme === "${theme}"`, `the ${theme} theme`);
      await r.page.evaluate(`${HOOK}.viewport.setView("front")`);
      await drawAtRest(r);
      const at = (await r.page.evaluate(`${HOOK}.viewport.viewCubePoint("-y")`)) as { x: number; y: number };
      writeFileSync(
        join(ARTIFACTS, `view-cube-${theme}.png`),
        await r.page.screenshot({ clip: { x: at.x - 50, y: at.y - 50, width: 100, height: 100 } }),
      );
      // The label "FRONT" across the face's middle: its ink against the face, as drawn.
      const label = await r.page.screenshot({ clip: { x: at.x - 20, y: at.y - 8, width: 40, height: 16 } });
      expect(await inkContrast(r, label), theme).toBeGreaterThanOrEqual(4.5);
    }
  });

  it("works from the navigation bar: zoom, fit, previous view, projection and display style", async () => {
    const r = await demo();
    const bar = r.page.getByRole("toolbar", { name: "View navigation" });
    const button = (name: string) => bar.getByRole("button", { name, exact: true });
    const settled = () => r.until(`${HOOK}.viewport.rig.anim === null`, "the end of the view change");
    const distance = () => r.page.evaluate(`${HOOK}.viewport.getCameraState().distance`) as Promise<number>;
    const fitted = await distance();

    await button("Zoom in").click();
    await settled();
    expect(await distance()).toBeLessThan(fitted);
    await button("Fit all").click();
    await settled();
    expect(await distance()).toBeCloseTo(fitted, 6);

    const iso = (await camera(r)).direction;
    await r.page.evaluate(`${HOOK}.viewport.setView("top")`);
    await settled();
    await button("Previous view").click();
    await settled();
    expect((await camera(r)).direction.map((v, i) => v - iso[i]).every((d) => Math.abs(d) < 1e-9)).toBe(true);

    // The canvas's data and the buttons follow the stores on the page's next render: wait for them.
    const settles = { interval: 20 };
    await button("Orthographic").click();
    await expect.poll(() => data(r, "projection"), settles).toBe("orthographic");
    await expect.poll(() => button("Orthographic").getAttribute("aria-pressed"), settles).toBe("true");

    await button("Display style").click();
    await r.page.getByRole("menuitemradio", { name: "Wireframe" }).click();
    await expect.poll(() => data(r, "displayStyle"), settles).toBe("wireframe");
    await button("Hidden edges").click();
    await expect.poll(() => data(r, "hiddenEdges"), settles).toBe("true");
    await button("Display style").click();
    await r.page.getByRole("menuitemradio", { name: "Shaded", exact: true }).click();
    await expect.poll(() => data(r, "displayStyle"), settles).toBe("shaded");
    await expect.poll(() => button("Hidden edges").isDisabled(), settles).toBe(true);
  });

  it.each(["shaded", "shadedEdges", "wireframe"])(
    "draws %s frames without the canvas's samples while orbiting, and the view again with them once it rests",
    async (style) => {
      const r = await demo();
      await r.page.evaluate(`${HOOK}.sectionStore.getState().setDisplayStyle("${style}")`);
      await r.until(`document.querySelector("${CANVAS}").dataset.displayStyle === "${style}"`, "the style");
      // The closed bodies, once known, draw only their front faces while the view moves.
      await r.until(`${HOOK}.viewport.closedBodies().length === 3`, "the bodies known closed");
      // A drag's pointer moves, the last one drawn at once and read back before the browser
      // shows it: the picture of a frame drawn while the view turns.
      const moving = (await r.page.evaluate(`(() => {
        const v = ${HOOK}.viewport;
        const box = v.canvas.getBoundingClientRect();
        let x = box.left + box.width / 2;
        const y = box.top + box.height / 2;
        const pointer = (type, buttons) => v.canvas.dispatchEvent(new PointerEvent(type, {
          clientX: x, clientY: y, pointerId: 1, pointerType: "mouse", isPrimary: true, button: 0, buttons, bubbles: true,
        }));
        pointer("pointerdown", 1);
        for (let i = 0; i < 4; i++) { x += 3; pointer("pointermove", 1); }
        v.renderNow();
        const picture = v.canvas.toDataURL("image/png");
        pointer("pointerup", 0);
        return picture.slice(picture.indexOf(",") + 1);
      })()`)) as string;
      // Nothing asks for it: the view is drawn again by itself once it rests.
      await r.until(`${HOOK}.viewport.loop.showsInteraction === false`, "the frame at rest");
      // The page as shown, without the controls floating over the canvas: the pixels the canvas is
      // shown in, between its edges rounded to whole pixels (the bars above it may stand a
      // fraction of a pixel high).
      const box = (await r.page.locator(CANVAS).boundingBox())!;
      const [left, top] = [Math.round(box.x), Math.round(box.y)];
      const shown = await r.page.screenshot({
        clip: {
          x: left,
          y: top,
          width: Math.round(box.x + box.width) - left,
          height: Math.round(box.y + box.height) - top,
        },
        style: `[aria-label="View navigation"] { visibility: hidden !important; }`,
      });
      const rest = Buffer.from(
        (await r.page.evaluate(`(async () => {
          const blob = await ${HOOK}.viewport.screenshot();
          const bytes = new Uint8Array(await blob.arrayBuffer());
          let text = "";
          for (const b of bytes) text += String.fromCharCode(b);
          return btoa(text);
        })()`)) as string,
        "base64",
      );
      const movingPng = Buffer.from(moving, "base64");
      writeFileSync(join(ARTIFACTS, `viewport-${style}-orbiting.png`), movingPng);
      writeFileSync(join(ARTIFACTS, `viewport-${style}-at-rest.png`), rest);
      // What the page shows at rest is the picture drawn at rest, samples and all.
      expect((await pictureDifference(r, shown, rest)).large).toBe(0);
      // The moving picture differs from it only where the samples smooth outlines (and by the
      // pivot marker): the same bodies, in the same place and colours.
      const difference = await pictureDifference(r, movingPng, rest);
      expect(difference.any).toBeGreaterThan(0);
      expect(difference.large).toBeLessThan(0.03);
    },
  );

  it("shows the orbit pivot marker while a drag turns the view", async () => {
    const r = await demo();
    const box = (await r.page.locator(CANVAS).boundingBox())!;
    const marker = `${HOOK}.viewport.scene.getObjectByName("orbit-pivot").visible`;
    await r.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await r.page.mouse.down();
    await r.page.mouse.move(box.x + box.width / 2 + 40, box.y + box.height / 2 + 10, { steps: 4 });
    // The marker is placed as the next frame is drawn.
    await r.until(marker, "the marker while the drag turns the view");
    writeFileSync(join(ARTIFACTS, "viewport-orbit-pivot.png"), await r.page.screenshot());
    await r.page.mouse.up();
    await r.until(`!${marker}`, "the marker to go");
  });

  it("leaves the rest of the page working when WebGL cannot start", async () => {
    const run = await suite.open(
      "/?mock=1",
      undefined,
      `HTMLCanvasElement.prototype.getContext = function () { return null; };`,
    );
    await run.until(`document.querySelector(".viewport-unavailable") !== null`, "the viewport's notice");
    await run.until(`${HOOK}.tabs.getState().tabs.length === 1`, "a document tab");
    // three.js reports the failed context on the console; nothing else may.
    run.expectNoErrors([/WebGL/i]);
    run.errors.length = 0;
  });
});
