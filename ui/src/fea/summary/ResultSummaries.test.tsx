// @vitest-environment jsdom
// The result summaries as drawn for a job, and the level set panel on a small
// result: its switch, the line under the level, a region made and handed over.
import { act } from "react";
import type { Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mainState } from "../../store";
import { setFeaHost } from "../feaApi";
import { feaState, type JobRecord } from "../feaStore";
import type { FeaResult } from "../resultFile";
import { ScriptedHost } from "../scriptedHost";
import { IsoBodyPanel } from "./IsoBodyPanel";
import { LevelSetPanel } from "./LevelSetPanel";
import { ResultSummaries } from "./ResultSummaries";
import { mountRoot, unmountRoot } from "../../base/domTesting";

globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
} as unknown as typeof ResizeObserver;

let host: ScriptedHost;
let root: Root;
let container: HTMLElement;

beforeEach(() => {
  host = new ScriptedHost();
  setFeaHost(host);
  feaState().reset();
  ({ root, container } = mountRoot());
});

afterEach(() => {
  unmountRoot({ root, container });
  setFeaHost(null);
});

const job = (summary: Record<string, unknown>, extra: Record<string, unknown> = {}): JobRecord => ({
  job_id: "j1",
  study_id: "s1",
  kind: "solve",
  status: "done",
  summary,
  ...extra,
});
const text = () => container.textContent ?? "";
const button = (name: string) =>
  [...container.querySelectorAll("button")].find(
    (b) => b.textContent?.includes(name) || b.getAttribute("aria-label") === name,
  );

describe("result summaries", () => {
  it("shows the sections with data and their notices", () => {
    act(() =>
      root.render(
        <ResultSummaries
          job={job({
            buckling: { critical_load_factor: 0.8 },
            bolt_check: [
              {
                name: "B1",
                size: "M8",
                grade: "8.8",
                force: 100,
                ok: true,
                checks: [{ check: "opening", value: null }],
              },
            ],
            wear: { cycles: 10, passes: 1 },
            frames: [{ wear_pass: 1 }],
          })}
          result={null}
        />,
      ),
    );
    expect(text()).toContain("The loads exceed the lowest buckling load.");
    expect(text()).toContain("Bolt check (VDI 2230)");
    const cells = [...container.querySelectorAll("td")].map((c) => c.textContent);
    expect(cells.slice(2)).toEqual(["∞", "-", "∞", "∞", "∞"]);
    // One wear pass: no pass player.
    expect(text()).not.toContain("Pass");
    expect(text()).not.toContain("Reactions");
  });

  it("plays the wear passes through their frames every 125 ms", () => {
    vi.useFakeTimers();
    try {
      act(() =>
        root.render(
          <ResultSummaries
            job={job({
              wear: { cycles: 10, passes: 3 },
              frames: [{ wear_pass: 1 }, { wear_pass: 2 }, { wear_pass: 3 }],
            })}
            result={null}
          />,
        ),
      );
      act(() => button("Play the wear passes")!.click());
      act(() => vi.advanceTimersByTime(125));
      expect(feaState().frame).toBe(0);
      act(() => vi.advanceTimersByTime(250));
      expect(feaState().frame).toBe(2);
      act(() => vi.advanceTimersByTime(125));
      expect(feaState().frame).toBe(0);
    } finally {
      vi.useRealTimers();
    }
  });

  it("shows a mode's shape when it is chosen", () => {
    act(() =>
      root.render(
        <ResultSummaries
          job={job({
            modes: [
              { mode: 1, frequency: 10 },
              { mode: 2, frequency: 20 },
            ],
          })}
          result={null}
        />,
      ),
    );
    act(() => button("Mode 2: 20 Hz")!.click());
    expect(feaState()).toMatchObject({ field: "mode_2", animate: true });
  });

  it("offers the weld line force when the welds have lines", () => {
    act(() =>
      root.render(
        <ResultSummaries
          job={job({
            welds: [
              {
                name: "W",
                peak: { resultant: 5, normal: 2 },
                mean: { resultant: 1, normal: 1 },
                length: 3,
                lines: [{ points: [] }],
              },
            ],
          })}
          result={null}
        />,
      ),
    );
    expect(text()).toContain("peak 5 / mean 1 N/mm over 3 mm");
    const normal = [...container.querySelectorAll("[role=radio]")].find((r) => r.textContent === "Normal")!;
    act(() => (normal as HTMLElement).click());
    expect(feaState().weldForces).toBe("normal");
    expect(text()).toContain("peak 2 / mean 1 N/mm over 3 mm");
  });

  it("draws the load curve's caption and a CFD run's coefficients", () => {
    act(() =>
      root.render(
        <ResultSummaries
          job={job({
            curve: {
              rows: [
                { load_factor: 0, max_displacement: 0 },
                { load_factor: 1, max_displacement: 2 },
              ],
            },
          })}
          result={null}
        />,
      ),
    );
    expect(text()).toContain("Load factor (1) over largest displacement (mm)");
    act(() =>
      root.render(
        <ResultSummaries
          job={job({}, { analysis: "cfd" })}
          result={{ header: { arrays: {}, forces: { cd: 0.3, cl: 0.1 } } } as unknown as FeaResult}
        />,
      ),
    );
    expect(text()).toContain("C_d (drag)");
  });
});

/** Two triangles of face 0 with t = x over the unit square, and one triangle of face 1. */
const result = {
  header: {
    arrays: {},
    bodies: [{ id: "b1" }],
    faces: [{ refs: [{ body: 0, index: 1 }] }, { refs: [{ body: 0, index: 2 }] }],
  },
  nodes: new Float32Array([0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0]),
  tris: new Uint32Array([0, 1, 2, 1, 3, 2]),
  triFace: new Int32Array([0, 0]),
  fields: { t: { meta: { name: "t" }, data: new Float32Array([0, 1, 0, 1]), components: 1 } },
} as unknown as FeaResult;

describe("level set panel", () => {
  beforeEach(() =>
    mainState().set({
      workspace: "FEA",
      qovr: {
        version: 1,
        bodies: [{ meta: { id: "b1", faces: [{ name: "ext/top" }, { name: "ext/side" }] } }],
      } as never,
      document: { id: "doc-1", features: [{ id: "ext", name: "Extrude 1" }] } as never,
    }),
  );

  it("cuts the picked faces at the level and hands a region to a thicken feature", async () => {
    act(() =>
      root.render(
        <LevelSetPanel studyId="s1" jobId="j1" result={result} field="t" component="magnitude" unit="K" />,
      ),
    );
    act(() => (container.querySelector("[role=switch]") as HTMLElement).click());
    expect(feaState()).toMatchObject({ deform: 0, probeTool: "off", levelSet: { faces: [], picking: true } });
    act(() => feaState().set({ levelSet: { faces: [0], level: null, smoothing: 0, picking: true } }));
    expect(text()).toContain("Extrude 1 / top");
    expect(text()).toContain("1 contour line(s), 0 closed; on the faces 0 .. 1 K");

    host.answer("fea.field_contour", {
      feature_id: "f5",
      created: true,
      regions: { above: ["r1"], below: [] },
      warnings: [],
    });
    await act(async () => button("Create region")!.click());
    expect(host.requests[0].params).toMatchObject({
      field: "t",
      level: 0.5,
      faces: [{ kind: "face", feature_id: "ext", role: "top" }],
    });
    expect(text()).toContain("Regions made (feature f5): 1 face(s) above, 0 below the level.");
    expect((feaState().levelSet as { picking: boolean }).picking).toBe(false);
    act(() => button("Thicken / Push normal…")!.click());
    expect(mainState().workspace).toBe("Solid");
    expect(mainState().dialog).toEqual({
      kind: "feature",
      mode: "create",
      featureType: "thicken",
      inputs: { type: "thicken", faces: ["r1"], operation: "join" },
    });
  });
});

describe("iso body panel", () => {
  it("makes the shown level's surface body and tells the solid a level volume makes", async () => {
    host.answer("fea.iso_body", { feature_id: "f3", warnings: [] });
    act(() =>
      root.render(
        <IsoBodyPanel
          studyId="s1"
          jobId="j1"
          field="von_mises"
          component="magnitude"
          label="von Mises"
          unit="MPa"
          level={120}
          top={300}
        />,
      ),
    );
    expect(text()).toContain("the solid where von Mises ≥ 120 MPa");
    await act(async () => button("Iso-surface → surface body")!.click());
    expect(host.requests[0].params).toMatchObject({ kind: "surface", level: 120 });
    expect(text()).toContain("Body made (feature f3).");
    act(() => (container.querySelector("input[type=checkbox]") as HTMLElement).click());
    expect(text()).toContain("the solid where 120 ≤ von Mises ≤ 300 MPa");
    await act(async () => button("Level volume → body")!.click());
    expect(host.requests[1].params).toMatchObject({ kind: "volume", output: "smooth", level2: 300 });
  });
});
