/**
 * The viewport's orbit step as the floors and the orbit's shares time it: the synthetic fixture
 * shown fitted, and a drag's pointer moves each drawn at once up to the drawn pixels.
 */

/** Shows the synthetic fixture fitted; answers the canvas's size and the triangles drawn. */
export async function showSynthetic(page) {
  await page.evaluate(() => window.__kelda.loadFixture("synthetic"));
  await page.waitForFunction(() => window.__kelda.viewport.bodyIds().length === 16, undefined, {
    timeout: 120_000,
  });
  // Whether each body is closed is found in the background a while after it is shown; until then
  // its faces are drawn from both sides, so the steps measured would cost more than a user's.
  await page.waitForFunction(
    () => {
      let open = 0;
      let faces = 0;
      window.__kelda.viewport.scene.traverse((object) => {
        const geometry = object.isMesh ? object.geometry : null;
        if (!geometry?.index || !geometry.getAttribute("aFace")) return;
        faces++;
        if (geometry.userData.closed === undefined) open++;
      });
      return faces > 0 && open === 0;
    },
    undefined,
    { timeout: 120_000 },
  );
  return page.evaluate(async () => {
    const v = window.__kelda.viewport;
    v.fit(false);
    v.rig.step(1e12);
    const fps = await v.measureFps(1, false);
    return { width: v.canvas.clientWidth, height: v.canvas.clientHeight, triangles: fps.triangles };
  });
}

/**
 * The median time of FRAMES orbit steps drawn in one display style, each up to its drawn pixels (the median of frames).
 * A step is what a drag's pointer move does (the canvas's own handler turns the view and marks
 * it moving), with the frame drawn at once rather than at the next animation frame.
 */
export function orbitFrameMs(page, style, frames) {
  return page.evaluate(
    async ({ style, frames }) => {
      const { viewport, sectionStore } = window.__kelda;
      sectionStore.getState().setDisplayStyle(style);
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      const gl = viewport.renderer.getContext();
      const canvas = viewport.canvas;
      const box = canvas.getBoundingClientRect();
      let x = box.left + box.width / 2;
      const y = box.top + box.height / 2;
      const pointer = (type, buttons) =>
        canvas.dispatchEvent(
          new PointerEvent(type, {
            clientX: x,
            clientY: y,
            pointerId: 1,
            pointerType: "mouse",
            isPrimary: true,
            button: 0,
            buttons,
            bubbles: true,
          }),
        );
      const drawn = () => {
        viewport.renderNow();
        gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
      };
      pointer("pointerdown", 1);
      // Past the drag threshold: the drag starts and picks its pivot.
      x += 6;
      pointer("pointermove", 1);
      drawn();
      const step = () => {
        const begin = performance.now();
        // 1.25 px at the default orbit speed turns the view by 0.01 rad, as the floor's step does.
        x += 1.25;
        pointer("pointermove", 1);
        drawn();
        return performance.now() - begin;
      };
      step();
      const times = Array.from({ length: frames }, step);
      pointer("pointerup", 0);
      return times.sort((a, b) => a - b)[frames >> 1];
    },
    { style, frames },
  );
}
