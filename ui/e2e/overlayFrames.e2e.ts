// The overlays of the workspaces follow the viewport's frames in the frame itself: when a side
// panel opens or closes, the frame that redraws the canvas at its new width already shows each
// overlay where that frame's camera puts it. One a frame behind shows its old place for a frame,
// and WebKitGTK, compositing, can leave that old picture on the screen (the sketch's own case is
// in sketchPassive.e2e.ts).
import { describe, expect, it } from "vitest";
import { firstFrameWithin, HOOK, type OverlayFrame, pageSuite, type PageRun } from "./harness";

// Mock mode asks for "/demo/mesh", which the test's static server does not have.
const suite = pageSuite([/status of 404/]);

/** A free route node's position, a joint's origin and a pattern instance: all here. */
const POINT = [20, 0, 0];

interface OverlayCase {
  name: string;
  /** Shows the overlay over the mock's document. */
  show(r: PageRun): Promise<void>;
  /** The overlay's mark for POINT. */
  mark: string;
}

const CASES: OverlayCase[] = [
  {
    name: "the handles of the selected route (Routing)",
    async show(r) {
      // The mock keeps no routes: the page is shown one as if the document held it.
      await r.page.evaluate(`(() => {
        const store = ${HOOK}.mainStore;
        const doc = store.getState().document;
        store.getState().set({ document: { ...doc, routes: [{
          id: "r-1", name: "Bus 1", kind: "busbar", spec: "CU10x40", size: "10x40",
          nodes: [
            { id: "n1", anchor: { kind: "cpoint", feature_id: "f-1" }, position: [0, 0, 0] },
            { id: "n2", position: ${JSON.stringify(POINT)} },
          ],
          segments: [{ id: "s1", a: "n1", b: "n2", path: "line" }],
        }] } });
      })()`);
      await r.page.getByRole("tab", { name: "Routing" }).click();
      await r.page.evaluate(`${HOOK}.routingStore.getState().set({ routeId: "r-1" })`);
    },
    mark: `.path-edit-handle[data-node="n2"]`,
  },
  {
    name: "the joint markers (Assembly)",
    async show(r) {
      await r.page.getByRole("tab", { name: "Assembly" }).click();
      await r.until(`${HOOK}.assemblyStore.getState().statusRevision >= 0`, "the status of a plain document");
      // The mock's documents have no joints: the stores are given one and its status.
      await r.page.evaluate(`(() => {
        const main = ${HOOK}.mainStore.getState();
        const origin = (occurrence) => ({
          occurrence_id: occurrence,
          geometry: { feature_id: "f1", role: "face:top", kind: "face" },
        });
        main.set({ document: { ...main.document, joints: [
          { id: "j1", name: "Rail", a: origin("o1"), b: origin("o2"), motion: { type: "slider", axis: "Z" } },
        ] } });
        ${HOOK}.assemblyStore.getState().set({ status: { revision: main.revision, joints: [
          { id: "j1", type: "slider", b: "o2", value: 12.5,
            frame: { origin: ${JSON.stringify(POINT)}, x: [1, 0, 0], y: [0, 1, 0], z: [0, 0, 1] } },
        ] } });
      })()`);
    },
    mark: `svg[data-assembly-overlay] [data-joint="j1"] .asm-dot`,
  },
  {
    name: "the instance markers of a pattern's dialog (Solid)",
    async show(r) {
      await r.page.evaluate(
        `${HOOK}.mainStore.getState().openDialog({ kind: "feature", mode: "create", featureType: "pattern_circular" })`,
      );
      await r.page.getByTestId("feature-dialog").waitFor();
      // The mock previews nothing: the page is given the preview's instances as a backend answers them.
      await r.page.evaluate(`(() => {
        const main = ${HOOK}.mainStore.getState();
        main.set({ preview: { ...main.preview, result: { ok: true, instances: [
          { index: 1, point: ${JSON.stringify(POINT)} },
        ] } } });
      })()`);
    },
    mark: `[data-testid="instance-markers"] > div`,
  },
];

/**
 * A page script: after every frame the viewport draws, notes in `window.__frames` the canvas's
 * width, its drawing buffer's width, and the centre of the overlay's mark as drawn and as the
 * camera of that frame projects POINT, in the page's pixels.
 */
const recordFrames = (mark: string) => `(() => {
  const { viewport } = ${HOOK};
  window.__frames = [];
  viewport.onRender(() => {
    const box = document.querySelector(${JSON.stringify(mark)}).getBoundingClientRect();
    const at = viewport.project(${JSON.stringify(POINT)});
    window.__frames.push({
      width: viewport.size().width,
      buffer: viewport.canvas.width,
      drawn: [box.x + box.width / 2, box.y + box.height / 2],
      expected: [at.x, at.y],
    });
  });
})()`;

describe("the overlays over the viewport", () => {
  for (const { name, show, mark } of CASES)
    it(`move ${name} in the very frame that redraws the canvas at its new width when a side panel opens or closes`, async () => {
      const r = await suite.openMockDocument({ width: 1400, height: 900 });
      await r.until(`${HOOK}.viewport != null`, "the viewport");
      await show(r);
      await r.until(`document.querySelector(${JSON.stringify(mark)}) !== null`, "the overlay's mark");
      await r.page.evaluate(recordFrames(mark));
      await r.page.evaluate(`${HOOK}.viewport.requestRender()`);
      await r.until("window.__frames.length > 0", "a frame drawn");
      const [before] = (await r.page.evaluate("window.__frames")) as OverlayFrame[];
      // At rest the mark stands on its point.
      before.drawn.forEach((v, i) => expect(Math.abs(v - before.expected[i])).toBeLessThan(1.5));

      // The Versions panel asks for no frame as it opens (the Notes panel's highlights ask for
      // one, and a redraw still pending from it can land in the next frame by chance): the frame
      // that draws the canvas at its new width is the first the overlays hear of.
      const toggle = r.page.getByRole("button", { name: "Versions", exact: true });

      await toggle.click();
      const narrow = await firstFrameWithin(
        r,
        before,
        1,
        before.width - 100,
        "a frame at the width the panel leaves",
      );
      // The point moved on the page with the narrower canvas: a mark left behind would show.
      expect(Math.abs(narrow.expected[0] - before.expected[0])).toBeGreaterThan(50);

      await r.page.evaluate("window.__frames = []");
      await toggle.click();
      await firstFrameWithin(
        r,
        before,
        before.width - 0.5,
        before.width + 0.5,
        "a frame at the whole width again",
      );
    });
});
