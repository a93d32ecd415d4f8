// The results view in headless Chromium, in mock mode, with the built
// extraction worker: a solved job put into the simulation store through the
// test hook, its result file served by a route of the harness (the mock has
// no simulation), drawn as the result surface; priming, a section, frames
// played, and the worker's failures.
import { describe, expect, it } from "vitest";
import { ARTIFACTS, HOOK, pageSuite } from "./harness";
import { FILE_URL, FEA, blockTriangles, openSolvedJob } from "./feaResultPage";

const suite = pageSuite([/status of 404/]);
const N = 8;
const TRIANGLES = blockTriangles(N);
const RESULTS = `${HOOK}.feaResults`;

const job = {
  job_id: "j1",
  study_id: "s1",
  kind: "solve",
  status: "ok",
  analysis: "static",
  result_file: "r.afr",
  started_at: 1,
  summary: {
    frames: [
      { increment: 1, load_factor: 0.5 },
      { increment: 2, load_factor: 0.75 },
      { increment: 3, load_factor: 1 },
    ],
  },
};

const openResults = () => openSolvedJob(suite, { job, n: N, height: 900 });

describe("FEA results", () => {
  it("draws a solved job's result and its section through the worker", async () => {
    const { run, page } = await openResults();
    const panel = page.getByTestId("fea-results-panel");
    await panel.getByRole("combobox", { name: "Field" }).waitFor();
    // The file went to the worker: the page keeps a surface copy without tetrahedra.
    expect(
      await page.evaluate(
        `(() => { const r = ${FEA}.getState().results.get("j1").result; return [r.tets.length, r.nodes.length]; })()`,
      ),
    ).toEqual([0, 3 * (N + 1) ** 3]);
    // Undeformed, so the cut lies in the plane itself.
    await page.evaluate(`${FEA}.getState().set({ deform: 0 })`);
    await page.evaluate(
      `${HOOK}.sectionStore.getState().setSection(${HOOK}.mainStore.getState().docId, { axis: "z", offset: 50, flip: false })`,
    );
    await run.until(`${RESULTS}.view.getState().section?.value.indices.length > 0`, "the section piece");
    // The section of the linear field t = x + 2y + 3z at z = 50 carries its exact values.
    const exact = await page.evaluate(`(() => {
      const p = ${RESULTS}.view.getState().section.value;
      let worst = 0;
      for (let v = 0; v < p.values.length; v++) {
        const x = p.positions[3 * v], y = p.positions[3 * v + 1], z = p.positions[3 * v + 2];
        worst = Math.max(worst, Math.abs(p.values[v] - (x + 2 * y + 3 * z)), Math.abs(z - 50));
      }
      return worst;
    })()`);
    expect(exact).toBeLessThan(1e-3);
    await page.evaluate(`${FEA}.getState().set({ iso: 0.5, edges: true })`);
    await run.until(`${RESULTS}.view.getState().iso?.value.indices.length > 0`, "the iso-surface");
    await run.until(`${RESULTS}.view.getState().edges?.index.length > 0`, "the element edges");
    // The mock's document has no bodies to frame: the camera is put on the block.
    await page.evaluate(`(() => {
      const v = ${HOOK}.viewport;
      const t = v.rig.target;
      v.frameBox(t.clone().set(0, 0, 0), t.clone().set(100, 100, 100), false);
    })()`);
    await run.until(`${HOOK}.viewport.canvas.dataset.fea === "result:j1:${TRIANGLES}"`, "the framed result");
    await page.screenshot({ path: ARTIFACTS + "/fea-results.png" });
  });

  it("hands the primed bytes over and keeps reading the surface copy", async () => {
    const { page } = await openResults();
    const after = await page.evaluate(`(async () => {
      const bytes = await (await fetch(${JSON.stringify(FILE_URL)})).arrayBuffer();
      const before = bytes.byteLength;
      ${RESULTS}.extract.prime("http://results.test/other.afr", bytes);
      const nodes = ${FEA}.getState().results.get("j1").result.nodes;
      return [before > 0, bytes.byteLength, nodes.length > 0 && Number.isFinite(nodes[nodes.length - 1])];
    })()`);
    expect(after).toEqual([true, 0, true]);
  });

  it("names the panel after the study; it gives way to a contact dialog and stays beside the solver back-ends", async () => {
    const { page } = await openResults();
    const panel = page.getByTestId("fea-results-panel");
    await panel.getByRole("heading", { name: "Results: Bracket", exact: true }).waitFor();
    const tools = page.getByRole("toolbar", { name: "FEA tools" });
    await tools.getByRole("button", { name: "New contact pair", exact: true }).click();
    const contact = page.getByTestId("fea-contact-dialog");
    await contact.waitFor();
    await panel.waitFor({ state: "detached" });
    await contact.getByRole("button", { name: "Cancel", exact: true }).click();
    await panel.waitFor();
    await tools.getByRole("button", { name: "Solver Backends", exact: true }).click();
    await page.getByTestId("fea-solvers-dialog").waitFor();
    expect(await panel.isVisible()).toBe(true);
  });

  it("plays three frames 0, 1, 2, 0", async () => {
    const { run, page } = await openResults();
    await page.evaluate(`(() => {
      window.__frames = [];
      ${FEA}.subscribe((s, b) => { if (s.frame !== b.frame) window.__frames.push(s.frame); });
    })()`);
    // The results panel restarts its frames when it mounts, which on a busy machine may come after
    // the surface is drawn and stop a play started before it: each stop before three steps starts
    // the frames again from the first.
    await run.until(
      `(() => {
        if (window.__frames.length >= 4) return true;
        const s = ${FEA}.getState();
        if (!s.playing) {
          s.set({ frame: null });
          window.__frames = [];
          s.set({ frame: 0, playing: true });
        }
        return false;
      })()`,
      "three frame steps",
    );
    await page.evaluate(`${FEA}.getState().set({ playing: false })`);
    const frames = (await page.evaluate(`window.__frames`)) as number[];
    expect(frames.slice(0, 4)).toEqual([0, 1, 2, 0]);
  });

  it("answers pending requests of a failed worker and starts a fresh one; a section's worker error is toasted", async () => {
    const { run, page } = await openResults();
    const failed = await page.evaluate(`(async () => {
      const client = ${RESULTS}.extract;
      const pending = client.edges(new Uint32Array([0, 1, 2]), 3).then(() => "answered", (e) => String(e));
      client.workers.get("extract").onerror(new ErrorEvent("error", { message: "" }));
      const first = await pending;
      const next = await client.edges(new Uint32Array([0, 1, 2]), 3);
      return [first, Array.from(next)];
    })()`);
    expect(failed).toEqual(["Error: extraction worker failed", [0, 1, 0, 2, 1, 2]]);
    // A worker that answers a section with its error text "x".
    await page.evaluate(`(() => {
      const client = ${RESULTS}.extract;
      const real = client.workers.get("extract");
      const fake = {
        onmessage: null, onerror: null,
        postMessage(message) {
          if (message.type === "piece") setTimeout(() => fake.onmessage({ data: { id: message.id, error: "x" } }), 0);
          else real.postMessage(message, []);
        },
        terminate() { real.terminate(); },
      };
      fake.onmessage = real.onmessage;
      client.workers.set("extract", fake);
      ${HOOK}.sectionStore.getState().setSection(${HOOK}.mainStore.getState().docId, { axis: "x", offset: 30, flip: false });
    })()`);
    await run.until(
      `${HOOK}.mainStore.getState().toasts.some((t) => t.kind === "error" && t.text === "Section: Error: x")`,
      "the section's toast",
    );
  });
});
