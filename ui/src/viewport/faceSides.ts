/**
 * Which side of a body's faces a frame must draw. Faces are drawn from both
 * sides, as a cut, an open sheet or an eye inside a body shows their backs.
 * A closed body wound outwards (closedSurface), opaque, depth-tested and cut
 * by no plane, lying wholly beyond the camera's near plane, shows only faces
 * turned to the eye: every back face lies behind a front face of the same
 * body, so drawing front faces only gives the same picture for half the work,
 * but for samples on the outline, where a face seen edge on and the back face
 * behind it come to the same depth and the back face may win. Frames drawn
 * while the view moves take it (Shading.movingFrame).
 */
import {
  Matrix4,
  Sphere,
  Vector3,
  type BufferGeometry,
  type Camera,
  type InstancedMesh,
  type Material,
  type Object3D,
} from "three";

const corner = new Vector3();
const instance = new Matrix4();
const placed = new Matrix4();
const sphere = new Sphere();

/** Marks the faces geometry as bounding a solid wound outwards (or not): read by frontFacesSuffice. */
export function markClosed(geometry: BufferGeometry, closed: boolean) {
  geometry.userData.closed = closed;
}

/**
 * Whether drawing object's front faces only shows what drawing both sides would, for camera. It
 * reads object.modelViewMatrix, which the renderer sets for this camera before the material's
 * onBeforeRender; clipped tells whether the renderer clips everything drawn.
 */
export function frontFacesSuffice(
  object: Object3D,
  geometry: BufferGeometry,
  material: Material,
  camera: Camera,
  clipped = false,
): boolean {
  if (geometry.userData.closed !== true || clipped) return false;
  if (material.transparent || !material.depthTest || !material.depthWrite) return false;
  if ((material.clippingPlanes?.length ?? 0) > 0) return false;
  const near = (camera as Camera & { near?: number }).near;
  if (near === undefined) return false;
  const view = (object as Object3D & { modelViewMatrix: Matrix4 }).modelViewMatrix;
  const mesh = object as InstancedMesh;
  if (!mesh.isInstancedMesh) return boxBeyond(geometry, view, near);
  // Each placed copy: turned the same way (a mirrored copy would turn its faces' winding, which
  // the renderer does not follow per copy) and beyond the near plane.
  if (!geometry.boundingSphere) geometry.computeBoundingSphere();
  const local = geometry.boundingSphere!;
  for (let i = 0; i < mesh.count; i++) {
    mesh.getMatrixAt(i, instance);
    if (instance.determinant() <= 0) return false;
    placed.multiplyMatrices(view, instance);
    sphere.copy(local).applyMatrix4(placed);
    if (-sphere.center.z - sphere.radius <= near) return false;
  }
  return true;
}

/**
 * Whether the geometry's box, placed by object, lies wholly beyond camera's near plane. It reads
 * object.modelViewMatrix, which the renderer sets for this camera before the material's
 * onBeforeRender.
 */
export function beyondNearPlane(object: Object3D, geometry: BufferGeometry, camera: Camera): boolean {
  const near = (camera as Camera & { near?: number }).near;
  if (near === undefined) return false;
  return boxBeyond(geometry, (object as Object3D & { modelViewMatrix: Matrix4 }).modelViewMatrix, near);
}

/** Whether every corner of the geometry's box lies beyond the near plane, in the view's space. */
function boxBeyond(geometry: BufferGeometry, view: Matrix4, near: number): boolean {
  if (!geometry.boundingBox) geometry.computeBoundingBox();
  const box = geometry.boundingBox!;
  if (box.isEmpty()) return false;
  for (let i = 0; i < 8; i++) {
    corner.set(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z);
    corner.applyMatrix4(view);
    if (!(-corner.z > near)) return false;
  }
  return true;
}
