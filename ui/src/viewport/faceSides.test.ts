import { describe, expect, it } from "vitest";
import {
  BoxGeometry,
  InstancedMesh,
  Matrix4,
  Mesh,
  MeshStandardMaterial,
  OrthographicCamera,
  PerspectiveCamera,
  Plane,
  Vector3,
  type Camera,
} from "three";
import { frontFacesSuffice, markClosed } from "./faceSides";

/** A closed 2 mm cube at the origin seen by camera from eye, the view matrix set as the renderer sets it. */
function scene(o: { eye?: number[]; closed?: boolean; camera?: Camera } = {}) {
  const geometry = new BoxGeometry(2, 2, 2);
  if (o.closed !== false) markClosed(geometry, true);
  const material = new MeshStandardMaterial();
  const mesh = new Mesh(geometry, material);
  const camera = o.camera ?? new PerspectiveCamera(35, 1.5, 0.1, 1000);
  camera.position.fromArray(o.eye ?? [10, -10, 8]);
  camera.lookAt(0, 0, 0);
  camera.updateMatrixWorld();
  mesh.updateMatrixWorld();
  const view = () => mesh.modelViewMatrix.multiplyMatrices(camera.matrixWorldInverse, mesh.matrixWorld);
  view();
  return { geometry, material, mesh, camera, view };
}

describe("front faces only", () => {
  it.each([
    ["a closed body in front of the camera", {}, true],
    ["a body not known closed", { closed: false }, false],
    ["the eye inside the body", { eye: [0.2, 0.1, 0.3] }, false],
    ["the near plane cutting the body", { eye: [0, 0, 1.05] }, false],
    ["the eye just beyond the near plane's reach", { eye: [0, 0, 1.2] }, true],
    [
      "orthographic, the body beyond the near plane",
      { camera: new OrthographicCamera(-5, 5, 5, -5, 0.1, 100) },
      true,
    ],
    [
      "orthographic, the near plane through the body",
      { eye: [0, 0, 1.05], camera: new OrthographicCamera(-5, 5, 5, -5, 0.1, 100) },
      false,
    ],
  ])("%s: %s", (_, o, expected) => {
    const s = scene(o);
    expect(frontFacesSuffice(s.mesh, s.geometry, s.material, s.camera)).toBe(expected);
  });

  it.each([
    ["translucent", (m: MeshStandardMaterial) => (m.transparent = true)],
    ["drawn over everything", (m: MeshStandardMaterial) => (m.depthTest = false)],
    ["writing no depth", (m: MeshStandardMaterial) => (m.depthWrite = false)],
    [
      "cut by a section plane",
      (m: MeshStandardMaterial) => (m.clippingPlanes = [new Plane(new Vector3(1, 0, 0), 0)]),
    ],
  ])("keeps both sides when the faces are %s", (_, change) => {
    const s = scene();
    change(s.material);
    expect(frontFacesSuffice(s.mesh, s.geometry, s.material, s.camera)).toBe(false);
  });

  it("keeps both sides while the renderer clips everything", () => {
    const s = scene();
    expect(frontFacesSuffice(s.mesh, s.geometry, s.material, s.camera, true)).toBe(false);
  });

  it("follows a body placed away from where the camera looks", () => {
    const s = scene({ eye: [20, 0, 0] });
    s.mesh.position.set(19.5, 0, 0);
    s.mesh.updateMatrixWorld();
    s.view();
    expect(frontFacesSuffice(s.mesh, s.geometry, s.material, s.camera)).toBe(false);
  });

  it("takes every placed copy of a batch: turned alike and beyond the near plane", () => {
    const s = scene();
    const batch = new InstancedMesh(s.geometry, s.material, 3);
    const place = (i: number, matrix: Matrix4) => batch.setMatrixAt(i, matrix);
    place(0, new Matrix4());
    place(1, new Matrix4().makeTranslation(0, 4, 0));
    place(2, new Matrix4().makeTranslation(4, 0, 0));
    batch.updateMatrixWorld();
    const suffice = () => {
      batch.modelViewMatrix.multiplyMatrices(s.camera.matrixWorldInverse, batch.matrixWorld);
      return frontFacesSuffice(batch, s.geometry, s.material, s.camera);
    };
    expect(suffice()).toBe(true);
    place(2, new Matrix4().makeScale(-1, 1, 1));
    expect(suffice(), "a mirrored copy").toBe(false);
    place(2, new Matrix4().makeTranslation(10, -10, 8));
    expect(suffice(), "a copy around the eye").toBe(false);
    batch.count = 2;
    expect(suffice(), "that copy not drawn").toBe(true);
  });
});
