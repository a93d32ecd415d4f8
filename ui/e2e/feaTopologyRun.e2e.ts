// A topology optimisation as it runs and after, in headless Chromium, in mock mode: jobs
// put into the simulation store through the test hook, their files served by
// routes of the harness. The result section of a solved optimisation with its
// design shown; the regions of a mesh preview; a running optimisation's monitor
// and live design. The mock answers no topology method: making a body says so.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { blockArrays } from "../src/fea/extract/blockFixture";
import { buildZarevora } from "../src/fea/resultFixtures";
import { ARTIFACTS, HOOK, pageSuite } from "./harness";
import { BACKEND, CANVAS, FEA, blockTriangles, openSolvedJob } from "./feaResultPage";

const suite = pageSuite([/status of 404/]);

/** The mock's document has no bodies to frame: the camera is put on the block. */
const frameBlock = (page: Page) =>
  page.evaluate(`(() => {
    const v = ${HOOK}.viewport;
    const t = v.rig.target;
    v.frameBox(t.clone().set(0, 0, 0), t.clone().set(100, 100, 100), false);
  })()`);
const N = 8;

/** A bracket-like density: solid along the bottom and up the left side, thin elsewhere. */
function density(nodes: Float32Array): Float32Array {
  const out = new Float32Array(nodes.length / 3);
  for (let v = 0; v < out.length; v++) {
    const [x, , z] = [nodes[3 * v], nodes[3 * v + 1], nodes[3 * v + 2]];
    out[v] = z < 25 || x < 25 || Math.abs(x - z) < 12 ? 1 : 0.02;
  }
  return out;
}

/** The block as a topology result (density field) or as a region preview mesh. */
function topologyBlock(kind: "result" | "regions"): ArrayBuffer {
  const a = blockArrays({ n: N });
  const tetCount = a.tets.length / 4;
  const base = {
    nodes: { dtype: "f32" as const, shape: [a.nodeCount, 3] as [number, number], data: a.nodes },
    tets: { dtype: "u32" as const, shape: [tetCount, 4] as [number, number], data: a.tets },
    tet_body: {
      dtype: "u32" as const,
      shape: [tetCount, 1] as [number, number],
      data: new Uint32Array(tetCount),
    },
    tris: { dtype: "u32" as const, shape: [a.tris.length / 3, 3] as [number, number], data: a.tris },
    tri_face: { dtype: "i32" as const, shape: [a.triFace.length, 1] as [number, number], data: a.triFace },
  };
  if (kind === "result")
    return buildZarevora({
      header: {
        analysis: "topology",
        fields: [{ name: "density", components: 1, label: "Density", unit: "" }],
      },
      arrays: { ...base, "field:density": { dtype: "f32", shape: [a.nodeCount, 1], data: density(a.nodes) } },
    });
  // Bottom face: loads preserved; the front a preserved body; the right an obstacle; the rest design space.
  const codeOfFace = [3, 0, 1, 0, 0, 5];
  const source = Float32Array.from(a.triFace, (f) => codeOfFace[f]);
  // Inner triangles: the plane z = 50 between the design space and the preserved band.
  const m = N + 1;
  const at = (i: number, j: number, k: number) => i + m * (j + m * k);
  const inner: number[] = [];
  for (let i = 0; i < N; i++)
    for (let j = 0; j < N; j++)
      inner.push(
        at(i, j, N / 2),
        at(i + 1, j, N / 2),
        at(i + 1, j + 1, N / 2),
        at(i, j, N / 2),
        at(i + 1, j + 1, N / 2),
        at(i, j + 1, N / 2),
      );
  return buildZarevora({
    header: {
      analysis: "topology",
      fields: [],
      topology_regions: {
        design_volume: 1e6,
        sources: {
          design: { elements: 2400, volume: 7.5e5 },
          preserved_body: { elements: 300, volume: 1e5 },
          preserved_loads: { elements: 288, volume: 1.2e5 },
          obstacle: { elements: 96, volume: 3e4 },
          frozen_solid: { elements: 12, volume: 4000 },
          outside: { elements: 0, volume: 0 },
        },
      },
    },
    arrays: {
      ...base,
      "tri:region_source": { dtype: "f32", shape: [source.length, 1], data: source },
      "tri:quality": {
        dtype: "f32",
        shape: [source.length, 1],
        data: source.map((_, t) => 0.4 + (t % 7) / 12),
      },
      "region:tris": { dtype: "u32", shape: [inner.length / 3, 3], data: inner },
      "region:source": {
        dtype: "u32",
        shape: [inner.length / 3, 1],
        data: new Array(inner.length / 3).fill(6),
      },
    },
  });
}

const study = {
  id: "s1",
  name: "Bracket topology",
  analysis: "topology",
  topology: { threshold: 0.4, settings: { max_iterations: 120 } },
};

const solved = {
  job_id: "j1",
  study_id: "s1",
  kind: "solve",
  status: "ok",
  analysis: "topology",
  result_file: "r.afr",
  started_at: 1,
  summary: {
    topology: {
      objective: { kind: "compliance", value: 812.3, unit: "N mm" },
      constraints: [
        {
          kind: "volume_fraction",
          label: "Volume fraction",
          value: 0.3,
          unit: "",
          limit: 0.3,
          satisfied: true,
        },
        { kind: "stress", label: "Stress", value: 212, unit: "MPa", limit: 200, satisfied: false },
      ],
      volume_fraction: 0.3,
      mass: 0.0421,
      iterations: 120,
      reason: "max_iterations",
      converged: false,
      result: "best_feasible",
      result_iteration: 112,
      timings: { total: 640 },
      load_cases: [{ id: "c1", name: "Lift", compliance: 812.3, max_von_mises: 212, max_displacement: 0.21 }],
      cavities: { count: 1, volume: 12.5, cavities: [{ centroid: [40, 50, 30], volume: 12.5 }] },
    },
  },
};

const open = (extra: { files?: Record<string, ArrayBuffer> } = {}) =>
  openSolvedJob(suite, { job: solved, n: N, height: 1000, result: topologyBlock("result"), study, ...extra });

describe("topology optimisation", () => {
  it("shows what the run reached, the design at the study's threshold, the refused body and the smooth conversion", async () => {
    const { run, page } = await open();
    const section = page.getByTestId("fea-topology-result");
    await section.getByText("812.3 N mm", { exact: true }).waitFor();
    await section.getByText("212 MPa (limit 200): not met").waitFor();
    await section.getByText("iteration 112, the best feasible").waitFor();
    await section.getByText(/^The design has 1 enclosed cavity, 12.5 mm³ at \(40, 50, 30\) mm/).waitFor();
    await section.getByText(/^Not converged within the iterations/).waitFor();
    await section.getByText("show the design").click();
    await run.until(`${FEA}.getState().design === 0.4 && ${FEA}.getState().deform === 0`, "the design shown");
    await run.until(
      `${HOOK}.feaResults.view.getState().design?.value.indices.length > 0`,
      "the design piece",
    );
    await section.getByText("Create body").click();
    await run.until(
      `${HOOK}.mainStore.getState().toasts.some((t) => t.text.startsWith("Create body: "))`,
      "the refusal",
    );
    await frameBlock(page);
    await page.screenshot({ path: ARTIFACTS + "/fea-topology-result.png" });
    await section.getByText("Convert to smooth body").click();
    await page.getByTestId("convert-panel").getByText("Convert to smooth body: Bracket topology").waitFor();
    expect(await page.evaluate(`JSON.stringify(${HOOK}.convertStore.getState().source)`)).toBe(
      JSON.stringify({
        kind: "topology",
        studyId: "s1",
        jobId: "j1",
        threshold: 0.4,
        name: "Bracket topology",
      }),
    );
    await page.evaluate(`${FEA}.getState().set({ view: "setup" })`);
    await run.until(
      `${FEA}.getState().design === null && ${FEA}.getState().deform === "auto"`,
      "the design hidden",
    );
  });

  it("colours a region preview by region or quality and lists the regions present", async () => {
    const mesh = {
      job_id: "m1",
      study_id: "s1",
      kind: "mesh",
      status: "ok",
      analysis: "topology",
      result_file: "m.afr",
      started_at: 2,
    };
    const { run, page } = await open({
      files: { [BACKEND + "/fea/result/m1/m.afr"]: topologyBlock("regions") },
    });
    await page.evaluate(
      `${FEA}.getState().set((s) => ({ jobs: { ...s.jobs, m1: ${JSON.stringify(mesh)} }, current: { s1: "m1" }, view: "mesh" }))`,
    );
    await run.until(
      `document.querySelector("${CANVAS}")?.dataset.fea === "mesh:m1:${blockTriangles(N)}"`,
      "the mesh",
    );
    const panel = page.getByTestId("fea-topology-regions");
    await panel.getByText("Preserved at loads / supports").waitFor();
    await panel.getByText("75.0 %").waitFor();
    await panel.getByText(/^Frozen elements share/).waitFor();
    expect(await panel.getByText("Outside the design space").count()).toBe(0);
    // The mock gives no pre-flight report: the one a backend would answer is put in its place.
    const report = {
      element_size: 12.5,
      element_size_measured: true,
      filter_radius: 31.25,
      elements_per_member: 2.5,
      extents: [100, 100, 100],
      radii_across: 3.2,
      dofs: 2187,
      seconds_per_iteration: 0.042,
      run_estimate_s: 600,
      max_iterations: 120,
      linear: { solver: "direct", reason: "small model" },
      warnings: [
        { code: "coarse", message: "Fewer than 3 elements per member: the members come out coarse." },
      ],
      hints: [{ code: "refine", message: "A mesh size of 8 mm gives 4 elements per member." }],
    };
    await page.evaluate(`${HOOK}.topologyStore.setState({ preflight: { m1: ${JSON.stringify(report)} } })`);
    await panel.getByText("42.0 ms, 10 min for 120 iterations").waitFor();
    await panel.getByText(/^Fewer than 3 elements per member/).waitFor();
    await frameBlock(page);
    await page.screenshot({ path: ARTIFACTS + "/fea-topology-regions.png" });
    await panel.getByText("Element quality").click();
    await run.until(`${FEA}.getState().meshColors === "quality"`, "quality colours");
    await page.evaluate(`new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)))`);
    await frameBlock(page);
    await page.screenshot({ path: ARTIFACTS + "/fea-topology-quality.png" });

    // The panel stands at the viewport's top left, beside the study dialog but under no other.
    expect(await panel.getAttribute("data-layout-key")).toBe("fea.topology.regions");
    const [box, viewport] = [await panel.boundingBox(), await page.getByTestId("viewport").boundingBox()];
    expect(box!.x - viewport!.x).toBeLessThan(viewport!.width / 4);
    expect(box!.y - viewport!.y).toBeLessThan(viewport!.height / 4);
    const tools = page.getByRole("toolbar", { name: "FEA tools" });
    await tools.getByRole("button", { name: "Study settings", exact: true }).click();
    const studyDialog = page.getByTestId("fea-study-dialog");
    await studyDialog.waitFor();
    expect(await panel.isVisible()).toBe(true);
    await studyDialog.getByRole("button", { name: "Cancel", exact: true }).click();
    await studyDialog.waitFor({ state: "detached" });
    await tools.getByRole("button", { name: "More mesh tools" }).click();
    await page
      .getByRole("menu", { name: "mesh tools" })
      .getByRole("menuitem", { name: /^Mesh Settings/ })
      .click();
    await page.getByTestId("fea-mesh-dialog").waitFor();
    await panel.waitFor({ state: "detached" });
  });

  it("follows a running optimisation with its monitor and the live design", async () => {
    const a = blockArrays({ n: N });
    const live = new Float32Array(a.nodeCount).map((_, v) =>
      a.nodes[3 * v + 2] < 40 || a.nodes[3 * v] > 70 ? 1 : 0,
    );
    const { run, page } = await open({
      files: {
        [BACKEND + "/fea/result/j2/mesh.afr"]: topologyBlock("result"),
        [BACKEND + "/fea/result/j2/density.live.f32"]: live.buffer,
      },
    });
    const history = Array.from({ length: 30 }, (_, i) => ({
      iteration: i + 1,
      objective: 2000 / (1 + i / 4),
      volume_fraction: 0.6 - (0.3 * i) / 29,
      change: 0.2 / (i + 1),
      penalty: 1 + Math.min(2, i / 10),
      beta: 1,
      constraints: [{ kind: "volume_fraction", label: "Volume fraction", g: 0.5 - i / 100 }],
      cases: [{ id: "c1", max_displacement: 0.1 + i / 200, max_von_mises: 120 + i }],
      timings: { total: 1.6, forward: 0.9, adjoint: 0.3, filter: 0.2, mma: 0.15, other: 0.05 },
    }));
    const running = {
      job_id: "j2",
      study_id: "s1",
      kind: "solve",
      status: "running",
      analysis: "topology",
      phase: "solve",
      started_at: 3,
      mesh: { nodes: a.nodeCount },
      topology: { setup: { design_elements: 3072, preserved_elements: 256, obstacle_elements: 0 }, history },
    };
    await page.evaluate(
      `${FEA}.getState().set((s) => ({ jobs: { ...s.jobs, j2: ${JSON.stringify(running)} }, current: { s1: "j2" }, runPanel: true, view: "setup" }))`,
    );
    const monitor = page.getByTestId("fea-topology-monitor");
    await monitor.getByText("30 of at most 120").waitFor();
    await monitor.getByText("3072 elements, 256 preserved").waitFor();
    await monitor.getByText("not met yet").waitFor();
    await run.until(`${HOOK}.liveDesign.getState().shown?.piece?.indices.length > 0`, "the live design");
    await run.until(
      `document.querySelector("${CANVAS}")?.dataset.fea === "live:j2:${blockTriangles(N)}"`,
      "the live mesh",
    );
    await frameBlock(page);
    await page.screenshot({ path: ARTIFACTS + "/fea-topology-live.png" });
  });
});
