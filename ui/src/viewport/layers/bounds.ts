import { Box3, type Object3D } from "three";

/** Grows a box by an object's world box; objects without geometry add nothing. */
export function unionBox(into: Box3, object: Object3D) {
  object.updateWorldMatrix(true, true);
  const box = new Box3().setFromObject(object, false);
  if (!box.isEmpty()) into.union(box);
}
