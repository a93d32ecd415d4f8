import { describe, expect, it } from "vitest";
import { Vector3 } from "three";
import { CameraRig, ViewHistory, STANDARD_VIEWS, orientationFrom, defaultUp } from "./cameraRig";

function rigAt(radius: number, view: keyof typeof STANDARD_VIEWS = "iso") {
  const rig = new CameraRig();
  rig.sceneRadius = radius;
  rig.sceneCenter.set(0, 0, 0);
  rig.aspect = 1.5;
  rig.quat.copy(orientationFrom(STANDARD_VIEWS[view].direction, STANDARD_VIEWS[view].up));
  const fit = rig.fitSphereState(new Vector3(), radius);
  rig.apply(fit);
  rig.update();
  return rig;
}

describe("camera rig", () => {
  it("turns each standard view so it looks along minus its direction with its up", () => {
    for (const [name, { direction, up }] of Object.entries(STANDARD_VIEWS)) {
      const rig = rigAt(10, name as keyof typeof STANDARD_VIEWS);
      expect(rig.back().distanceTo(direction), name).toBeLessThan(1e-9);
      expect(rig.up().dot(up), name).toBeGreaterThan(0.7);
    }
    expect(defaultUp(new Vector3(0, 0, 1)).toArray()).toEqual([0, 1, 0]);
    expect(defaultUp(new Vector3(0, 0.001, -1)).toArray()).toEqual([0, -1, 0]);
    expect(defaultUp(new Vector3(1, 0, 1)).toArray()).toEqual([0, 0, 1]);
  });

  it.each([1e-4, 1, 100, 1e5, 1e7])("keeps the model between the clipping planes at scale %f", (radius) => {
    for (const view of ["iso", "top", "front"] as const) {
      const rig = rigAt(radius, view);
      const p = rig.perspective;
      const toCentre = rig.sceneCenter.clone().sub(rig.position()).dot(rig.back().negate());
      expect(p.near).toBeGreaterThanOrEqual(1e-6);
      expect(p.near).toBeLessThanOrEqual(rig.distance / 50 + 1e-12);
      expect(p.near).toBeLessThan(toCentre - radius);
      expect(p.far).toBeGreaterThan(toCentre + radius);
      const o = rig.orthographic;
      expect(o.near).toBeLessThan(-rig.distance);
      expect(o.far).toBeGreaterThan(rig.distance + radius);
    }
  });

  it("keeps near at most distance / 50 looking straight down at the grid", () => {
    const rig = rigAt(50, "top");
    rig.groundZ = -50;
    rig.update();
    expect(rig.perspective.near).toBeLessThanOrEqual(rig.distance / 50);
    expect(rig.gridNearestDepth()).toBeCloseTo(rig.distance + 50, 6);
  });

  it("zooms towards the pointer and stops at the distance limits", () => {
    const rig = rigAt(100, "front");
    const before = rig.position();
    const zoomed = rig.zoomState(0.5, { x: 0.5, y: 0 });
    expect(zoomed.distance).toBeCloseTo(rig.distance * 0.5);
    // The point under the pointer stays under the pointer: the target moved towards it.
    expect(zoomed.target.x).toBeGreaterThan(0);
    expect(rig.position().distanceTo(before)).toBe(0);
    expect(rig.zoomState(1e-12, { x: 0, y: 0 }).distance).toBeCloseTo(1e-4, 12);
    expect(rig.zoomState(1e12, { x: 0, y: 0 }).distance).toBeCloseTo(100 * 100, 6);
  });

  it("anchors a surface point without moving the camera and keeps the minimum distance", () => {
    const rig = rigAt(100, "front");
    const eye = rig.position();
    rig.anchorDepth(new Vector3(0, -30, 0));
    expect(rig.position().distanceTo(eye)).toBeLessThan(1e-9);
    const d = rig.distance;
    rig.anchorDepth(eye.clone().addScaledVector(rig.back(), 1)); // behind the camera
    expect(rig.distance).toBe(d);
  });

  it("fits a box with its margin and a sphere through the narrower field of view", () => {
    const rig = rigAt(10, "front");
    rig.projection = "orthographic";
    const fit = rig.fitBoxState(new Vector3(-10, -10, -5), new Vector3(10, 10, 5));
    const tanV = Math.tan((17.5 * Math.PI) / 180);
    expect(fit.distance).toBeCloseTo(Math.max((10 * 1.08) / tanV / 1.5, (5 * 1.08) / tanV), 9);
    expect(fit.target.toArray()).toEqual([0, 0, 0]);
    rig.aspect = 0.5;
    const sphere = rig.fitSphereState(new Vector3(), 10);
    const hfov = 2 * Math.atan(tanV * 0.5);
    expect(sphere.distance).toBeCloseTo((10 / Math.sin(hfov / 2)) * 1.15, 9);
  });

  it("orbits about a pivot, which stays where it is on screen", () => {
    const rig = rigAt(100, "front");
    const pivot = new Vector3(20, 0, 0);
    const relBefore = pivot.clone().sub(rig.position());
    const depthBefore = relBefore.dot(rig.back());
    rig.orbit(0.3, 0.2, pivot);
    const relAfter = pivot.clone().sub(rig.position());
    expect(relAfter.length()).toBeCloseTo(relBefore.length(), 9);
    expect(relAfter.dot(rig.back())).toBeCloseTo(depthBefore, 9);
    // Up keeps no roll: right stays horizontal.
    expect(Math.abs(rig.right().z)).toBeLessThan(1e-12);
  });

  it("animates with eased steps and ends exactly on the target state", () => {
    const rig = rigAt(100, "front");
    const to = rig.fitSphereState(new Vector3(10, 0, 0), 50, 1.15, orientationFrom(new Vector3(0, 0, 1)));
    rig.animateTo(to, 350, 1000);
    expect(rig.snapshot().distance).toBe(to.distance);
    expect(rig.step(1175)).toBe(true);
    expect(rig.step(1350)).toBe(false);
    expect(rig.target.toArray()).toEqual([10, 0, 0]);
    expect(rig.anim).toBeNull();
  });
});

describe("view history", () => {
  it("drops equal neighbours and keeps the newest 50", () => {
    const rig = rigAt(10);
    const history = new ViewHistory();
    history.push(rig.snapshot());
    history.push(rig.snapshot());
    expect(history.length).toBe(1);
    for (let i = 0; i < 51; i++) {
      rig.distance = 10 + i;
      history.push(rig.snapshot());
    }
    expect(history.length).toBe(50);
    expect(history.pop()!.distance).toBe(60);
  });
});
