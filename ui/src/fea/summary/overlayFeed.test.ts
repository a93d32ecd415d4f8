import { beforeEach, describe, expect, it } from "vitest";
import { mainState } from "../../store";
import { feaState } from "../feaStore";
import type { FeaResult } from "../resultFile";
import { currentOverlay } from "./overlayFeed";

const result = {
  header: { arrays: {} },
  nodes: new Float32Array([0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0]),
  tris: new Uint32Array([0, 1, 2, 1, 3, 2]),
  triFace: new Int32Array([0, 1]),
  fields: { t: { meta: { name: "t" }, data: new Float32Array([0, 1, 0, 1]), components: 1 } },
} as unknown as FeaResult;

const welds = [
  {
    name: "W",
    lines: [
      {
        points: [
          [0, 0, 0],
          [1, 0, 0],
        ],
        up: [0, 0, 1],
        resultant: [1, 2],
      },
    ],
  },
];

beforeEach(() => {
  feaState().reset();
  mainState().set({ workspace: "FEA" });
  feaState().set({
    view: "results",
    studyId: "s1",
    current: { s1: "j1" },
    jobs: { j1: { job_id: "j1", summary: { welds } } },
    results: new Map([["j1", { state: "ready", result, source: { kind: "local", url: "" } }]]),
  });
});

describe("drawing over the shown result", () => {
  it("draws the weld lines of the chosen kind, and nothing when off", () => {
    const overlay = currentOverlay()!;
    // Two offset segments, the line and the offset line.
    expect(overlay.weld!.segments).toHaveLength(4 * 6);
    expect(Array.from(overlay.weld!.values)).toEqual([0.5, 0.5, 1, 1, 0.5, 1, 0.5, 1]);
    feaState().set({ weldForces: "off" });
    expect(currentOverlay()).toBeNull();
  });

  it("draws a level set's picked faces and their contour at the middle of the range", () => {
    feaState().set({ weldForces: "off", levelSet: { faces: [0], level: null, smoothing: 0, picking: true } });
    const overlay = currentOverlay()!;
    expect(overlay.patch).toHaveLength(9);
    expect(Array.from(overlay.contour)).toEqual([0.5, 0, 0, 0.5, 0.5, 0]);
  });

  it.each([
    ["outside the results view", { view: "setup" as const }],
    ["while the result loads", { results: new Map([["j1", { state: "loading" as const }]]) }],
  ])("draws nothing %s", (_, change) => {
    feaState().set(change);
    expect(currentOverlay()).toBeNull();
  });
});
