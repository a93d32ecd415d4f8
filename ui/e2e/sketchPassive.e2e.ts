// A finished sketch stays on screen against a backend that computes no geometry: with no mesh
// loaded the overlay draws the visible sketches' curves itself.
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { ARTIFACTS, backendPort, drawAtRest, FakeBackendServer, HOOK, pageSuite } from "./harness";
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

describe("a finished sketch without a mesh", () => {
  it(
    "draws the sketch's curves after Finish Sketch, and none while the sketch is hidden",
    async () => {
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

      await r.until(
        `document.querySelectorAll("${PASSIVE_CURVES}").length === 4`,
        "the rectangle's four sides",
      );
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
});
