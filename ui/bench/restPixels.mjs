/**
 * The view at rest of two builds compared pixel by pixel: a speed change to the viewport's
 * drawing must leave what a still view shows unchanged. Each case (a fixture, a display style, a
 * view, and a section cut, analysis shading, highlight states, hidden edges or the quality
 * settings) is drawn at rest in both builds in the same headless Chromium, and the pixels that
 * differ are counted; the two pictures of a case that differs are written to OUT for a look.
 * Run after a build: npm run build:page && BEFORE=<an earlier build's dist> node bench/restPixels.mjs
 * (PAGE_DIST is the build after; CASES=<a regular expression> picks cases by name; SAVE=all writes
 * the pictures of every case).
 */
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { launchChromium, openMockPage, serveDist, viewportReady } from "./harness.mjs";

const BEFORE = process.env.BEFORE;
if (!BEFORE) throw new Error("BEFORE names the dist folder of the build to compare with");
const OUT = process.env.OUT ?? "/tmp";
const PICK = new RegExp(process.env.CASES ?? ".");
const VIEWPORT = { width: 1000, height: 700 };

const fixtures = ["demo", "copies", "synthetic"];
const variations = {
  plain: {},
  "section x": { section: "x" },
  "section y, caps off": { section: "y", caps: false },
  draft: { analysis: "draft" },
  zebra: { analysis: "zebra" },
  "selected and hovered faces": { states: true },
  "quality settings": { quality: true },
  "ghosted and dimmed": { look: true },
  "hidden edges": { hiddenEdges: true },
};
const views = ["iso", "top", "close", "inside"];
const cases = [];
for (const fixture of fixtures)
  for (const style of ["shaded", "shadedEdges", "wireframe"])
    for (const [variation, setup] of Object.entries(variations))
      for (const view of views) {
        // The large fixture's pictures take long: its plain views and a cut are enough.
        if (fixture === "synthetic" && (view !== "iso" || !["plain", "section x"].includes(variation)))
          continue;
        if (view !== "iso" && style === "wireframe") continue;
        const name = `${fixture}, ${style}, ${variation}, ${view}`;
        if (PICK.test(name)) cases.push({ name, fixture, style, view, ...setup });
      }

const servers = [await serveDist({}, BEFORE), await serveDist()];
const browser = await launchChromium();
browser.on?.("disconnected", () => {});
let differing = 0;
try {
  const pages = [];
  for (const server of servers)
    pages.push(await openMockPage(browser, server, { viewport: VIEWPORT, ready: viewportReady }));
  for (const c of cases) {
    const [before, after] = await Promise.all(pages.map((page) => restPicture(page, c)));
    const { count, max } = compare(before.pixels, after.pixels);
    console.log(`${c.name.padEnd(64)} ${count === 0 ? "identical" : `${count} pixels differ (max ${max})`}`);
    if (count > 0) differing++;
    if (count > 0 || process.env.SAVE === "all") {
      const file = c.name.replace(/[^a-z0-9]+/gi, "-");
      writeFileSync(join(OUT, `${file}-before.png`), before.png);
      writeFileSync(join(OUT, `${file}-after.png`), after.png);
    }
  }
} finally {
  await browser.close();
  for (const server of servers) server.close();
}
console.log(`${cases.length} cases, ${differing} differ`);
process.exitCode = differing > 0 ? 1 : 0;

function compare(a, b) {
  let count = 0;
  let max = 0;
  for (let i = 0; i < a.length; i += 4) {
    let d = 0;
    for (let k = 0; k < 4; k++) d = Math.max(d, Math.abs(a[i + k] - b[i + k]));
    if (d > 0) count++;
    max = Math.max(max, d);
  }
  return { count: a.length === b.length ? count : a.length / 4, max };
}

/** The case drawn at rest in page: its PNG and its RGBA pixels. */
async function restPicture(page, c) {
  const { png, pixels } = await page.evaluate(async (c) => {
    const hook = window.__kelda;
    const v = hook.viewport;
    const shown = hook.__restFixture;
    if (shown !== c.fixture) {
      await hook.loadFixture(c.fixture);
      const deadline = performance.now() + 120_000;
      while (v.bodyIds().length === 0 || (c.fixture === "synthetic" && v.bodyIds().length !== 16)) {
        if (performance.now() > deadline) throw new Error(`the ${c.fixture} fixture never showed`);
        await new Promise((r) => setTimeout(r, 20));
      }
      hook.__restFixture = c.fixture;
      hook.__restGraphics ??= v.getGraphics();
    }
    const ids = v.bodyIds();
    hook.sectionStore.getState().setDisplayStyle(c.style);
    hook.sectionStore.getState().setCaps(c.caps ?? true);
    hook.sectionStore.getState().setHiddenEdges(c.hiddenEdges ?? false);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    v.setGraphics(
      c.quality ? { ...hook.__restGraphics, ao: true, aaAtRest: true, aaFrames: 8 } : hook.__restGraphics,
    );
    v.setAnalysis(c.analysis ? { mode: c.analysis, direction: [0.3, -0.2, 0.9] } : null);
    v.setDimmedBodies(c.look ? [ids[0]] : null);
    v.setAppearance(ids[ids.length - 1], c.look ? [0.8, 0.3, 0.2, 0.4] : null);
    const face = v.bodyMeta(ids[0])?.faces?.[0]?.name;
    const other = v.bodyMeta(ids[0])?.faces?.[1]?.name;
    v.setSelectionState(
      c.states && face ? [{ bodyId: ids[0], kind: "face", name: face }] : [],
      c.states && other ? { bodyId: ids[0], kind: "face", name: other } : null,
    );
    v.fit(false);
    if (c.view === "top") v.setView("top");
    v.rig.step(1e12);
    const box = v.visibleBox();
    const centre = [0, 1, 2].map((i) => (box.min.getComponent(i) + box.max.getComponent(i)) / 2);
    const size = box.max.distanceTo(box.min);
    if (c.view === "close")
      // The eye just outside the box's corner, close enough that the near plane may cut a body.
      v.setCamera({
        eye: [box.max.x + 0.02 * size, box.min.y - 0.02 * size, box.max.z + 0.02 * size],
        target: centre,
        up: [0, 0, 1],
      });
    if (c.view === "inside") {
      // The eye within a body, where its inside faces show.
      const body = v.bodyView(ids[Math.min(1, ids.length - 1)])?.box ?? box;
      const eye = [0, 1, 2].map((i) => 0.7 * body.min.getComponent(i) + 0.3 * body.max.getComponent(i));
      v.setCamera({ eye, target: [centre[0] + 1, centre[1] + 2, centre[2] + 3], up: [0, 0, 1] });
    }
    const bounds = box.isEmpty() ? null : { lo: box.min.toArray(), hi: box.max.toArray() };
    v.setSectionPlane(
      c.section && bounds
        ? {
            origin: centre,
            normal: c.section === "x" ? [1, 0, 0] : [0, 1, 0],
          }
        : null,
    );
    v.rig.step(1e12);
    const blob = await v.screenshot();
    const bitmap = await createImageBitmap(blob);
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext("2d");
    context.drawImage(bitmap, 0, 0);
    const raw = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const encode = (bytes) =>
      new Promise((resolve) => {
        const reader = new FileReader();
        reader.onload = () => resolve(String(reader.result).split(",")[1]);
        reader.readAsDataURL(new Blob([bytes]));
      });
    return { png: await encode(await blob.arrayBuffer()), pixels: await encode(raw) };
  }, c);
  return { png: Buffer.from(png, "base64"), pixels: Buffer.from(pixels, "base64") };
}
