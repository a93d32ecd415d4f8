// Picking, selection sync and the view section cut in headless Chromium, in
// mock mode with the demonstration bodies: clicks and hover through the pick
// buffer, the selection reaching the mock backend, the cut with its caps, its
// bar and its drag handle, and batched copies picked with exact ids.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { ARTIFACTS, drawAtRest, HOOK, type PageRun, pageSuite } from "./harness";

const CANVAS = "[data-testid=viewport] canvas";

const suite = pageSuite();

interface Ref {
  bodyId: string;
  kind: string;
  name: string;
}
interface Point {
  x: number;
  y: number;
}
interface Cut {
  axis: string;
  offset: number;
  flip: boolean;
  base?: { origin: number[]; normal: number[]; label?: string };
}

/** The page in mock mode with a fixture shown from the top, the camera at rest. */
async function fixture(name = "demo", view = "top"): Promise<PageRun> {
  // A busy machine may take most of a minute to load the page and its WebGL.
  const run = await suite.open("/?mock=1", undefined, undefined, 60_000);
  await run.page.setViewportSize({ width: 1400, height: 900 });
  await run.until(`${HOOK}?.viewport != null`, "the viewport");
  expect(await run.page.evaluate(`${HOOK}.viewport.renderer !== null`), "WebGL2 is not available").toBe(true);
  await run.page.evaluate(`${HOOK}.loadFixture(${JSON.stringify(name)})`);
  await run.until(`document.querySelector("${CANVAS}")?.dataset.meshLoaded === "true"`, "the fixture");
  await run.page.evaluate(
    `(() => { const v = ${HOOK}.viewport; v.setView(${JSON.stringify(view)}); v.rig.step(1e12); })()`,
  );
  return run;
}

const screenPoint = (r: PageRun, ref: Ref) =>
  r.page.evaluate(`${HOOK}.viewport.screenPoint(${JSON.stringify(ref)})`) as Promise<Point>;
const selection = (r: PageRun) => r.page.evaluate(`${HOOK}.selection.getState().selection`) as Promise<Ref[]>;
const hover = (r: PageRun) => r.page.evaluate(`${HOOK}.selection.getState().hover`) as Promise<Ref | null>;
const docId = (r: PageRun) => r.page.evaluate(`${HOOK}.mainStore.getState().docId`) as Promise<string>;
const cut = async (r: PageRun) =>
  (await r.page.evaluate(
    `(() => { const s = ${HOOK}.sectionStore.getState(); return s.sections[${HOOK}.mainStore.getState().docId] ?? null; })()`,
  )) as Cut | null;
/** Canvas-local coordinates of a client point. */
const local = (r: PageRun, p: Point) =>
  r.page.evaluate(`(() => {
    const b = document.querySelector("${CANVAS}").getBoundingClientRect();
    return { x: ${p.x} - b.left, y: ${p.y} - b.top };
  })()`) as Promise<Point>;

/**
 * Stops the page's installed clock. It runs on from its install until paused and
 * cannot be paused in its past, so it is paused a little ahead of the time just
 * read, and read again when a loaded machine took longer than that between the two.
 */
async function pauseClock(r: PageRun): Promise<void> {
  for (let attempt = 1; ; attempt++) {
    const now = (await r.page.evaluate("Date.now()")) as number;
    try {
      await r.page.clock.pauseAt(now + 250);
      return;
    } catch (error) {
      if (attempt >= 20 || !String(error).includes("to the past")) throw error;
    }
  }
}

const BOX_TOP: Ref = { bodyId: "box", kind: "face", name: "top" };

describe("viewport picking and selection", () => {
  it("selects the box's top with a click, clears it with Ctrl-click, hovers, and tells the mock within a second", async () => {
    const r = await fixture();
    await r.page.evaluate(`(() => {
      const server = ${HOOK}.session.server;
      const dispatch = server.dispatch.bind(server);
      window.__sets = [];
      server.dispatch = (connection, method, params) => {
        if (method === "selection.set") window.__sets.push({ at: performance.now(), params });
        return dispatch(connection, method, params);
      };
    })()`);
    // The sync's clock starts when the click has selected: the pick's first
    // drawing (shader compiling on a software GPU) is not the sync's to answer
    // for, nor are frames of resting anti-aliasing that take the software GPU
    // a tenth of a second each.
    await r.page.evaluate(`(() => {
      const v = ${HOOK}.viewport;
      v.setGraphics({ ...v.getGraphics(), ao: false, aaAtRest: false });
    })()`);
    await r.page.evaluate(`${HOOK}.selection.subscribe((s, p) => {
      if (s.selection !== p.selection && s.selection.length > 0) window.__selected ??= performance.now();
    })`);
    // The page's timers run on a clock moved on by hand from the click: a
    // loaded machine that runs them late cannot stretch the second.
    await r.page.clock.install();
    await pauseClock(r);
    const at = await screenPoint(r, BOX_TOP);
    await r.page.mouse.click(at.x, at.y);
    expect(await selection(r)).toEqual([BOX_TOP]);
    await r.page.clock.runFor(1000);
    const sent = (await r.page.evaluate(`(() => {
      const s = window.__sets.find((s) => s.params.items.length > 0);
      return s ? { after: s.at - window.__selected, params: s.params } : null;
    })()`)) as {
      after: number;
      params: { doc_id: string; items: Record<string, unknown>[]; camera?: unknown };
    } | null;
    await r.page.clock.resume();
    expect(sent, "no selection.set with the pick within a second").not.toBeNull();
    expect(sent!.after).toBeLessThan(1000);
    expect(sent!.params.doc_id).toBe(await docId(r));
    expect(sent!.params.items[0]).toMatchObject({ kind: "face", body_id: "box", source: "viewport" });
    expect(sent!.params.camera).toBeTruthy();

    await r.page.keyboard.down("Control");
    await r.page.mouse.click(at.x, at.y);
    await r.page.keyboard.up("Control");
    expect(await selection(r)).toEqual([]);

    await r.page.mouse.move(at.x + 1, at.y);
    await r.until(`${HOOK}.selection.getState().hover?.name === "top"`, "the hovered top face");
    await r.page.mouse.move(2, 450);
    await r.until(`${HOOK}.selection.getState().hover === null`, "no hover");
    expect(await hover(r)).toBeNull();
  });

  it("picks the cylinder's top edge near it, and the face when edges are filtered out", async () => {
    const r = await fixture("demo", "iso");
    const edge: Ref = { bodyId: "cyl", kind: "edge", name: "top.side" };
    const at = await screenPoint(r, edge);
    // Two pixels inside the rim, towards the top face's label point: still
    // within the edge's 7-pixel pick band, and over the face.
    const face = await screenPoint(r, { bodyId: "cyl", kind: "face", name: "top" });
    const length = Math.hypot(face.x - at.x, face.y - at.y);
    const near = { x: at.x + (2 * (face.x - at.x)) / length, y: at.y + (2 * (face.y - at.y)) / length };
    await r.page.mouse.click(near.x, near.y);
    expect(await selection(r)).toEqual([edge]);
    await r.page.evaluate(`${HOOK}.selection.getState().setFilter({ edge: false })`);
    await r.page.mouse.click(near.x, near.y);
    expect(await selection(r)).toEqual([{ bodyId: "cyl", kind: "face", name: "top" }]);
  });

  it("picks each placed copy of a batched body by its own id, exact past 2^24", async () => {
    const r = await fixture("copies");
    await r.until(`${HOOK}.viewport.batchedBodies().length === 3`, "the copies drawn as one batch");
    const copy: Ref = { bodyId: "box-copy2", kind: "face", name: "top" };
    const at = await screenPoint(r, copy);
    await r.page.mouse.click(at.x, at.y);
    expect(await selection(r)).toEqual([copy]);
    // Move the copy's ids past 2^24, where float maths would lose the last bits.
    const base = 2 ** 24 + 7;
    const p = await local(r, at);
    const raw = (await r.page.evaluate(`(() => {
      const v = ${HOOK}.viewport;
      const i = v.pickRangeList().findIndex((range) => range.bodyId === "box-copy2");
      v.pickRangeList()[i].base = ${base};
      v.pickRangeList().slice(i + 1).forEach((range, k) => (range.base = ${base} + 1000 * (k + 1)));
      v.pickRangeList().forEach((range) => v.bodyView(range.bodyId).setPickBase(range.base));
      v.requestRender();
      return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() =>
        resolve({ raw: v.pickRaw(${p.x}, ${p.y}), face: v.bodyView("box-copy2").faceIndex.get("top") }))));
    })()`)) as { raw: { id: number; decoded: { kind: string; index: number } }; face: number };
    expect(raw.raw.id).toBe(base + raw.face);
    expect(raw.raw.decoded).toMatchObject({ kind: "face", index: raw.face });
  });
});

describe("the view section cut", () => {
  /** Turns the cut on from the navigation bar; the cut is a Z cut through the middle of the bodies. */
  async function cutOn(r: PageRun): Promise<Cut> {
    const bar = r.page.getByRole("toolbar", { name: "View navigation" });
    await bar.getByRole("button", { name: "Section cut", exact: true }).click();
    await r.until(`document.querySelector("${CANVAS}").dataset.section === "on"`, "the cut");
    return (await cut(r))!;
  }

  it("cuts at mid-height with caps, answers the cut height over the box, and takes a plane from a face", async () => {
    const r = await fixture("demo", "iso");
    const c = await cutOn(r);
    // The bracket and the cylinder stand 25 mm tall on z = 0.
    expect(c).toMatchObject({ axis: "z", flip: false });
    expect(c.offset).toBeCloseTo(12.5, 6);
    expect(await r.page.getByRole("group", { name: "Section cut" }).isVisible()).toBe(true);
    const capped = (await r.page.evaluate(`(() => {
      const v = ${HOOK}.viewport;
      return ["cyl", "bracket", "box"].map((id) => v.bodyView(id).group.getObjectByName("section-cap")?.visible ?? false);
    })()`)) as boolean[];
    // Each opaque body gets its cap; the stencil keeps it to where the cut opens the body.
    expect(capped).toEqual([true, true, true]);
    await drawAtRest(r);
    writeFileSync(join(ARTIFACTS, "viewport-section-caps.png"), await r.page.screenshot());

    // Through the box (10 mm tall), seen from the top: the surface is the cap.
    await r.page.evaluate(`(() => { const v = ${HOOK}.viewport; v.setView("top"); v.rig.step(1e12); })()`);
    const field = r.page.getByRole("spinbutton", { name: "Section offset value" });
    await field.fill("5");
    await field.press("Enter");
    expect((await cut(r))!.offset).toBe(5);
    await r.until(`${HOOK}.viewport.getSectionPlane()?.origin[2] === 5`, "the cut pushed to the viewport");
    const p = await local(r, await screenPoint(r, BOX_TOP));
    const point = (await r.page.evaluate(`${HOOK}.viewport.surfaceAt(${p.x}, ${p.y})?.toArray() ?? null`)) as
      number[] | null;
    expect(point).not.toBeNull();
    expect(point![2]).toBeCloseTo(5, 3);

    // The selected top face gives the plane, at offset 0 and facing up.
    await r.page.evaluate(`${HOOK}.selection.getState().setSelection([${JSON.stringify(BOX_TOP)}])`);
    await r.page.getByRole("combobox", { name: "Section axis" }).selectOption("plane");
    const plane = (await cut(r))!;
    expect(plane.axis).toBe("plane");
    expect(plane.offset).toBe(0);
    expect(plane.base!.normal.map((v) => Math.round(v * 1e6) / 1e6)).toEqual([0, 0, 1]);
    expect(plane.base!.origin[2]).toBeCloseTo(10, 6);
    expect(plane.base!.label).toBe("Box with hole: top");
  });

  it("restores the offset when Escape ends a handle drag", async () => {
    const r = await fixture("demo", "front");
    const before = (await cutOn(r)).offset;
    await r.until(`document.querySelector(".section-handle line.hit") !== null`, "the handle");
    // Looking from the front the arrow stands upright: a line without width, so take its ends.
    const start = (await r.page.evaluate(`(() => {
      const line = document.querySelector(".section-handle line.hit");
      const b = line.ownerSVGElement.getBoundingClientRect();
      const at = (name) => Number(line.getAttribute(name));
      return { x: b.left + (at("x1") + at("x2")) / 2, y: b.top + (at("y1") + at("y2")) / 2 };
    })()`)) as Point;
    await r.page.mouse.move(start.x, start.y);
    await r.page.mouse.down();
    await r.page.mouse.move(start.x, start.y - 40, { steps: 4 });
    await r.until(
      `(() => { const s = ${HOOK}.sectionStore.getState(); return s.sections[${HOOK}.mainStore.getState().docId].offset !== ${before}; })()`,
      "a moved cut",
    );
    expect(await r.page.locator(".section-handle text").textContent()).toMatch(/^-?\d+\.\d\d mm$/);
    await r.page.keyboard.press("Escape");
    expect((await cut(r))!.offset).toBe(before);
    await r.page.mouse.up();
    expect((await cut(r))!.offset).toBe(before);
  });
});
