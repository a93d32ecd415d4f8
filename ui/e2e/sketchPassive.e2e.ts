// A finished sketch stays on screen against a backend that computes no geometry: with no mesh
// loaded the overlay draws the visible sketches' curves itself.
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import {
  ARTIFACTS,
  backendPort,
  drawAtRest,
  FakeBackendServer,
  firstFrameWithin,
  HOOK,
  type OverlayFrame,
  pageSuite,
  type PageRun,
} from "./harness";
import { MockPeerBackend } from "./mockBackend";
import { clickAt, FLOW_MS, LOAD_MS, OVERLAY, settled } from "./sketchPage";

const suite = pageSuite();
let backend: FakeBackendServer<MockPeerBackend> | null = null;

beforeEach(async () => {
  backend = await FakeBackendServer.start(backendPort(), new MockPeerBackend());
});

afterEach(async () => {
  await backend?.close();
  backend = null;
});

const PASSIVE_CURVES = `${OVERLAY}[data-mode=passive] .sk-passive .sk-curve`;

/** A rectangle sketched on XY and finished, at 1400 x 900 against the backend without geometry. */
async function finishedRectangle(): Promise<PageRun> {
  const r = await suite.open(
    "/",
    `${HOOK}?.mainStore.getState().document != null && ${HOOK}.viewport != null`,
    undefined,
    LOAD_MS,
  );
  await r.page.setViewportSize({ width: 1400, height: 900 });
  expect(await r.page.evaluate(`${HOOK}.mainStore.getState().capabilities.recompute`)).toBe(false);
  await r.page.getByRole("button", { name: "Create Sketch" }).first().click();
  await r.page.getByTestId("create-sketch").getByRole("button", { name: "XY", exact: true }).click();
  await r.until(`${HOOK}.sketch.getState().sketchId !== null`, "the new sketch");
  await r.until(`document.querySelector("${OVERLAY}")?.dataset.mmPerPx !== ""`, "the overlay drawn");

  await r.page.keyboard.press("r");
  await clickAt(r, 10, 10);
  await clickAt(r, 60, 40);
  await settled(r);
  await r.page.getByRole("button", { name: "Finish Sketch" }).click();
  await r.until(`${HOOK}.sketch.getState().sketchId === null`, "the sketch left");

  await r.until(`document.querySelectorAll("${PASSIVE_CURVES}").length === 4`, "the rectangle's four sides");
  return r;
}

/**
 * A page script: after every frame the viewport draws, notes in `window.__frames` the canvas's
 * size, its drawing buffer's width, and the box of the passive outline as the overlay draws it and
 * as the camera of that frame projects the sketch's lines, in the overlay's pixels.
 */
const RECORD_FRAMES = `(() => {
  const { viewport, sketchSession } = ${HOOK};
  window.__frames = [];
  const boxOf = (points) => {
    const xs = points.map((p) => p[0]), ys = points.map((p) => p[1]);
    return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)];
  };
  viewport.onRender(() => {
    const group = document.querySelector("${OVERLAY} .sk-passive");
    const id = group.dataset.sketch;
    const frame = sketchSession.frame(id);
    const entities = sketchSession.record(id).entities;
    const point = new Map(entities.filter((e) => e.type === "point").map((e) => [e.id, e]));
    const canvas = viewport.canvas.getBoundingClientRect();
    const ends = entities.filter((e) => e.type === "line").flatMap((e) => [point.get(e.start), point.get(e.end)]);
    const projected = ends.map((p) => {
      const at = viewport.project([0, 1, 2].map((i) => frame.origin[i] + p.x * frame.x[i] + p.y * frame.y[i]));
      return [at.x - canvas.left, at.y - canvas.top];
    });
    const drawn = [...group.querySelectorAll(".sk-curve")].flatMap((path) => {
      const b = path.getBBox();
      return [[b.x, b.y], [b.x + b.width, b.y + b.height]];
    });
    window.__frames.push({
      width: viewport.size().width,
      buffer: viewport.canvas.width,
      drawn: boxOf(drawn),
      expected: boxOf(projected),
    });
  });
})()`;

describe("a finished sketch without a mesh", () => {
  it(
    "draws the sketch's curves after Finish Sketch, and none while the sketch is hidden",
    async () => {
      const r = await finishedRectangle();
      // Drawn, not merely present: each side is long on screen and has a stroke of its own.
      const sides = (await r.page.evaluate(
        `[...document.querySelectorAll("${PASSIVE_CURVES}")].map((p) => {
          const style = getComputedStyle(p);
          return { length: p.getTotalLength(), stroke: style.stroke, width: parseFloat(style.strokeWidth) };
        })`,
      )) as { length: number; stroke: string; width: number }[];
      for (const side of sides) {
        expect(side.length).toBeGreaterThan(20);
        expect(side.stroke).not.toBe("none");
        expect(side.width).toBeGreaterThan(0);
      }
      // Away from the ribbon, so that no tooltip covers the picture.
      await r.page.mouse.move(700, 650);
      await drawAtRest(r);
      await r.page.screenshot({ path: join(ARTIFACTS, "sketch-finished-no-mesh.png") });

      // Hidden by the browser's eye, the document no longer shows it; shown again, it is back.
      await r.page.getByRole("button", { name: "Hide Sketch1" }).click();
      await r.until(`document.querySelectorAll("${PASSIVE_CURVES}").length === 0`, "the sketch hidden");
      await r.page.getByRole("button", { name: "Show Sketch1" }).click();
      await r.until(`document.querySelectorAll("${PASSIVE_CURVES}").length === 4`, "the sketch shown");
    },
    FLOW_MS,
  );

  it(
    "moves the outline in the very frame that redraws the canvas at its new size when a side panel opens or closes",
    async () => {
      const r = await finishedRectangle();
      await r.page.evaluate(RECORD_FRAMES);
      await r.page.evaluate(`${HOOK}.viewport.renderNow()`);
      const [before] = (await r.page.evaluate("window.__frames")) as OverlayFrame[];
      const toggle = r.page.getByRole("button", { name: "Notes (0 open)" });

      await toggle.click();
      const narrow = await firstFrameWithin(
        r,
        before,
        1,
        before.width - 100,
        "a frame at the width the notes panel leaves",
      );
      // Centred in a narrower canvas, the outline moved: an overlay left behind would show.
      expect(narrow.expected[0]).toBeLessThan(before.expected[0] - 100);

      await r.page.evaluate("window.__frames = []");
      await toggle.click();
      await firstFrameWithin(
        r,
        before,
        before.width - 0.5,
        before.width + 0.5,
        "a frame at the whole width again",
      );
    },
    FLOW_MS,
  );
});
