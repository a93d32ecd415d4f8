import { afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Sprite } from "three";
import { decodeQovr, encodeQovr } from "../mesh/qovr";
import { demoBodies } from "../mesh/demoBodies";
import { NAVIGATION_COMMANDS, newSectionCut } from "./navigationRecords";
import { isEnabled, registerCommands, runCommand } from "../registry/commands";
import { useSelectionStore } from "../selection";
import { mainState } from "../store";
import { ViewportController } from "./controller";
import { setCurrentViewport } from "./current";
import { provideNavigation } from "./navigationCommands";
import { PIVOT_MARKER_PX } from "./pivotMarker";
import { useSectionStore } from "./sectionStore";
import { fakeHost, manualFrames } from "./testing";

const rounded = (v: number[]) => v.map((x) => Math.round(x * 1e6) / 1e6 + 0);

function demo() {
  const { host, pointer } = fakeHost();
  const frames = manualFrames();
  const c = new ViewportController(host, { createRenderer: () => null, ...frames, now: () => 0 });
  c.setMesh(decodeQovr(encodeQovr(demoBodies())));
  return { c, frames, pointer };
}

/** Runs a command and waits for its action, which the registry runs on a later tick. */
async function run(id: string) {
  expect(runCommand(id), id + " ran").toBe(true);
  await Promise.resolve();
  await Promise.resolve();
}

describe("navigation bar commands", () => {
  let stop = () => {};
  beforeAll(() => registerCommands(NAVIGATION_COMMANDS));
  afterEach(() => {
    stop();
    setCurrentViewport(null);
    useSelectionStore.getState().clear();
  });

  function provided() {
    const made = demo();
    setCurrentViewport(made.c);
    stop = provideNavigation(made.c);
    return made;
  }

  it("stays disabled without a viewport, and enables history and look-at as the view and selection allow", () => {
    expect(isEnabled("view.fit")).toBe(false);
    const { c } = provided();
    expect(isEnabled("view.fit")).toBe(true);
    c.previousView();
    expect(isEnabled("view.previous")).toBe(false);
    c.setView("front");
    expect(isEnabled("view.previous")).toBe(true);
    expect(isEnabled("view.lookAt")).toBe(false);
    useSelectionStore.getState().select({ bodyId: "box", kind: "face", name: "top" });
    expect(isEnabled("view.lookAt")).toBe(true);
    useSelectionStore.getState().select({ bodyId: "box", kind: "edge", name: "x" }, "add");
    expect(isEnabled("view.lookAt")).toBe(false);
  });

  it("zooms by steps of 0.7 about the surface at the centre, goes back, and switches the projection", async () => {
    const { c } = provided();
    c.rig.step(1e12);
    const start = c.rig.distance;
    await run("view.zoomIn");
    c.rig.step(1e12);
    // The first step also moves the target onto the surface under the centre.
    const near = c.rig.distance;
    expect(near).toBeLessThan(start);
    await run("view.zoomOut");
    c.rig.step(1e12);
    expect(c.rig.distance / near).toBeCloseTo(1 / 0.7, 9);
    await run("view.previous");
    c.rig.step(1e12);
    expect(c.rig.distance / near).toBeCloseTo(1, 9);
    await run("view.orthographic");
    expect(c.getProjection()).toBe("orthographic");
  });

  it("turns square onto one planar face, and refuses curved faces and larger selections", async () => {
    const { c } = provided();
    useSelectionStore.getState().select({ bodyId: "cyl", kind: "face", name: "side" });
    expect(c.lookAtSelection(false, useSelectionStore.getState().selection)).toBe(false);
    expect(c.lookAtSelection(false, [])).toBe(false);
    useSelectionStore.getState().select({ bodyId: "box", kind: "face", name: "front" });
    await run("view.lookAt");
    c.rig.step(1e12);
    expect(rounded(c.getCameraState().direction)).toEqual([0, -1, 0]);
    expect(rounded(c.getCameraState().up)).toEqual([0, 0, 1]);
  });

  it("toggles a Z cut through the middle of what is shown, and switches style and hidden edges", async () => {
    const { c } = provided();
    mainState().set({ docId: "d1" });
    const bounds = c.sectionBounds()!;
    await run("view.sectionCut");
    expect(useSectionStore.getState().sections.d1).toEqual({
      axis: "z",
      offset: (bounds.lo[2] + bounds.hi[2]) / 2,
      flip: false,
    });
    await run("view.sectionCut");
    expect(useSectionStore.getState().sections.d1).toBeNull();
    expect(newSectionCut(null).offset).toBe(0);

    await run("view.style.shaded");
    expect(useSectionStore.getState().displayStyle).toBe("shaded");
    expect(isEnabled("view.hiddenEdges")).toBe(false);
    await run("view.style.wireframe");
    await run("view.hiddenEdges");
    expect(useSectionStore.getState()).toMatchObject({ displayStyle: "wireframe", hiddenEdges: true });
    mainState().set({ docId: null });
  });
});

describe("orbit pivot marker", () => {
  it("shows at the pivot, 14 px tall, while an orbit drag lasts", () => {
    const { c, frames, pointer } = demo();
    const marker = c.scene.getObjectByName("orbit-pivot") as Sprite;
    const centre = c.project(c.rig.target);
    pointer("pointerdown", centre.x, centre.y);
    pointer("pointermove", centre.x + 20, centre.y);
    frames.flush();
    const pivot = c.orbitPivot()!;
    expect(pivot).not.toBeNull();
    expect([marker.visible, marker.renderOrder]).toEqual([true, 1000]);
    expect(marker.position.toArray()).toEqual(pivot);
    const p11 = c.rig.camera.projectionMatrix.elements[5];
    expect((marker.scale.y * p11 * c.size().height) / 2).toBeCloseTo(PIVOT_MARKER_PX, 9);
    pointer("pointerup", centre.x + 20, centre.y);
    frames.flush();
    expect([c.orbitPivot(), marker.visible]).toEqual([null, false]);
  });
});
