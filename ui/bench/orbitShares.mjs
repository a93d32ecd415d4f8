/**
 * Where the shaded orbit step's time goes: the step of floors.mjs timed with the pieces of the
 * viewport's face drawing taken away one at a time (both sides of each face, the reflections,
 * the shader's analysis and face-state code, the ground grid; the edges are the shaded-with-edges
 * row over the shaded one) and all at once, beside the plain three.js floor. Each piece's share is the time
 * it saves over the whole step. The pieces are taken away in the page, as a measure only: what
 * is drawn then is not the viewport's look.
 * Run after a build: npm run build:page && node bench/orbitShares.mjs
 * (PAGE_DIST measures another build; ROUNDS and FRAMES set the work).
 */
import {
  bundle,
  launchChromium,
  loadText,
  median,
  openMockPage,
  serveDist,
  viewportReady,
} from "./harness.mjs";
import { orbitFrameMs, showSynthetic } from "./orbitStep.mjs";

const ROUNDS = Number(process.env.ROUNDS ?? 3);
const FRAMES = Number(process.env.FRAMES ?? 5);
const VIEWPORT = { width: 1400, height: 900 };
const STYLES = ["shaded", "shadedEdges"];
const CASES = {
  "the viewport as it is": {},
  "one side of each face": { sides: true },
  "no reflections": { reflections: true },
  "no analysis or face-state code": { shader: true },
  "no ground grid": { grid: true },
  "all three taken away": { sides: true, reflections: true, shader: true },
  "all three and the grid": { sides: true, reflections: true, shader: true, grid: true },
};

const floorCode = await bundle("./viewportFloor.entry.ts", {}, { name: "viewportFloor" });
const server = await serveDist();
const browser = await launchChromium();
const rounds = [];
try {
  const page = await openMockPage(browser, server, { viewport: VIEWPORT, ready: viewportReady });
  const canvas = await showSynthetic(page);
  const floor = await browser.newPage({ viewport: VIEWPORT });
  await floor.setContent('<!doctype html><html><body style="margin:0"></body></html>');
  await floor.addScriptTag({ content: floorCode });
  await floor.evaluate(({ width, height }) => {
    window.floor = window.viewportFloor.start(width, height, "plain");
  }, canvas);
  for (let r = 0; r < ROUNDS; r++) {
    const round = { load: loadText(), floor: 0, times: {} };
    for (const [name, off] of Object.entries(CASES)) {
      await takeAway(page, off);
      for (const style of STYLES) round.times[`${name}|${style}`] = await orbitFrameMs(page, style, FRAMES);
    }
    await takeAway(page, {});
    round.floor = await floor.evaluate((frames) => {
      const times = Array.from({ length: frames }, () => window.floor.orbitFrameMs());
      return times.sort((a, b) => a - b)[frames >> 1];
    }, FRAMES);
    rounds.push(round);
    console.log(`round ${r + 1} of ${ROUNDS} done, load average ${round.load}`);
  }
  const floorMs = median(rounds.map((r) => r.floor));
  console.log(`load average at each round: ${rounds.map((r) => r.load).join(" | ")}`);
  console.log(`plain three.js floor: ${floorMs.toFixed(1)} ms (${canvas.triangles} triangles)`);
  for (const style of STYLES) {
    const whole = median(rounds.map((r) => r.times[`the viewport as it is|${style}`]));
    console.log(`\n${style}`);
    for (const name of Object.keys(CASES)) {
      const ms = median(rounds.map((r) => r.times[`${name}|${style}`]));
      const ratio = median(rounds.map((r) => r.times[`${name}|${style}`] / r.floor));
      const share = ((whole - ms) / whole) * 100;
      console.log(
        `  ${name.padEnd(34)} ${ms.toFixed(1).padStart(7)} ms ${ratio.toFixed(2).padStart(5)}x floor` +
          (name === "the viewport as it is" ? "" : `  saves ${share.toFixed(0)} %`),
      );
    }
  }
} finally {
  await browser.close();
  server.close();
}

/** Takes the pieces named in off away from every face material of the page's scene, and puts back the others. */
function takeAway(page, off) {
  return page.evaluate((off) => {
    const scene = window.__kelda.viewport.scene;
    const saved = (window.__orbitPieces ??= { environment: scene.environment, materials: new Map() });
    scene.environment = off.reflections ? null : saved.environment;
    const grid = scene.getObjectByName("ground-grid");
    saved.grid ??= grid.visible;
    grid.visible = off.grid ? false : saved.grid;
    scene.traverse((object) => {
      const material = object.material;
      if (!material?.userData?.kelda) return;
      if (!saved.materials.has(material))
        saved.materials.set(material, {
          side: material.side,
          onBeforeRender: material.onBeforeRender,
          onBeforeCompile: material.onBeforeCompile,
          customProgramCacheKey: material.customProgramCacheKey,
        });
      const own = saved.materials.get(material);
      // The material may choose its side before each draw: the front side is set after it.
      material.onBeforeRender = (...args) => {
        own.onBeforeRender.apply(material, args);
        if (off.sides && material.side !== 0) {
          material.side = 0;
          material.needsUpdate = true;
        }
      };
      material.side = off.sides ? 0 : own.side;
      material.onBeforeCompile = off.shader ? () => {} : own.onBeforeCompile;
      material.customProgramCacheKey = off.shader ? () => "plain-face" : own.customProgramCacheKey;
      material.needsUpdate = true;
    });
  }, off);
}
