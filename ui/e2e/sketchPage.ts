// A sketch in mock mode for the browser tests: a new sketch on XY from the ribbon, where sketch
// points are on the page, and waits on the sketch's state.
import { HOOK, type PageRun, type PageSuite } from "./harness";

export const OVERLAY = "svg.sketch-overlay";
/** Page loads take long while other builds load the machine: wait for them with room to spare. */
export const LOAD_MS = 60_000;
/** A whole flow on one page, on a machine that may be busy. */
export const FLOW_MS = 180_000;

export type Vec2 = [number, number];

export type SketchRecord = {
  entities: { id: string; type: string; start?: string; end?: string; x?: number; y?: number }[];
  constraints: { id: string; type: string; a?: string; b?: string }[];
  dimensions?: { id: string; type: string; name?: string; driving?: boolean; expression?: string | null }[];
};

export const liveSketch = (r: PageRun) =>
  r.page.evaluate(`${HOOK}.sketchSession.liveSketch()`) as Promise<SketchRecord>;

/** Where a sketch point is on the page, with the camera at rest. */
export async function at(r: PageRun, u: number, v: number): Promise<{ x: number; y: number }> {
  return (await r.page.evaluate(`(() => {
    const { viewport, sketchSession } = ${HOOK};
    viewport.rig.step(1e12);
    const f = sketchSession.frame();
    const w = [0, 1, 2].map((i) => f.origin[i] + ${u} * f.x[i] + ${v} * f.y[i]);
    return viewport.project(w);
  })()`)) as { x: number; y: number };
}

export async function clickAt(r: PageRun, u: number, v: number): Promise<void> {
  const p = await at(r, u, v);
  await r.page.mouse.click(p.x, p.y);
}

/**
 * The first of the sketch points whose pixel shows the bare canvas (no glyph, label or panel
 * over it), so that a click there reaches the sketch.
 */
export async function openSpot(r: PageRun, candidates: readonly Vec2[]): Promise<Vec2> {
  for (const c of candidates) {
    const p = await at(r, c[0], c[1]);
    const bare = await r.page.evaluate(
      `document.elementFromPoint(${p.x}, ${p.y}) === ${HOOK}.viewport.canvas`,
    );
    if (bare) return c;
  }
  throw new Error("no open spot among " + JSON.stringify(candidates));
}

/** Mock mode at 1400 x 900, in a new sketch on XY made from the ribbon and the Create Sketch panel. */
export async function newSketch(suite: PageSuite): Promise<PageRun> {
  const r = await suite.open(
    "/?mock=1",
    `${HOOK}?.mainStore.getState().document != null && ${HOOK}.viewport != null`,
    undefined,
    LOAD_MS,
  );
  await r.page.setViewportSize({ width: 1400, height: 900 });
  await r.page.getByRole("button", { name: "Create Sketch" }).first().click();
  await r.page.getByTestId("create-sketch").getByRole("button", { name: "XY", exact: true }).click();
  await r.until(`${HOOK}.sketch.getState().sketchId !== null`, "the new sketch");
  await r.until(`document.querySelector("${OVERLAY}")?.dataset.mmPerPx !== ""`, "the overlay drawn");
  return r;
}

/** Waits until every plan drawn so far reached the backend and came back. */
export const settled = (r: PageRun) =>
  r.until(`${HOOK}.sketch.getState().pending.length === 0`, "every plan confirmed by the backend");
