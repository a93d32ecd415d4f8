// The model's bodies as shown: the document mesh, a feature's preview and a version diff
// in, and what is drawn of them out.
import type { Box3 } from "three";
import type { QovrMesh } from "../../mesh/qovr";
import type { BodyView } from "../bodyView";
import type { PickRange } from "../pickIds";
import type { MeshCounts, SceneBodies } from "../sceneBodies";
import type { ControllerParts } from "./parts";

export interface SetMeshOptions {
  fit?: boolean;
  revision?: number;
}

export interface BodiesRole {
  /** Replaces the document bodies; unchanged bodies keep their views and GPU data. */
  setMesh(mesh: QovrMesh, options?: SetMeshOptions): MeshCounts;
  refitOnNextMesh(): void;
  /** The box of the visible bodies, moved by their transient placements. */
  visibleBox(): Box3;
  setPreview(mesh: QovrMesh | null): void;
  setDiff(mesh: QovrMesh | null): void;
  previewBodies(): string[];
  diffBodies(): string[];
  setBatching(on: boolean): void;
  setLodOptions(options: { lodPx?: number; edgePx?: number }): void;
  bodyIds(): string[];
  bodyMeta(id: string): BodyView["body"]["meta"] | undefined;
  bodyView(id: string): BodyView | undefined;
  bodyVisible(id: string): boolean;
  /** The bodies known to bound solids, which frames drawn while the view moves draw from the front only. */
  closedBodies(): string[];
  triangleCount(): number;
  instancingStats(): ReturnType<SceneBodies["instancingStats"]>;
  batchedBodies(): string[];
  pickRangeList(): readonly PickRange[];
}

export function bodiesRole({ bodies, looks, layers, view, camera, loop }: ControllerParts): BodiesRole {
  return {
    setMesh(mesh, options = {}) {
      const counts = bodies.replace(mesh, options.revision);
      looks.meshReplaced();
      layers.copies.refresh();
      view.setData(layers.data());
      camera.meshShown(options.fit, looks.allDimmed);
      loop.requestRender();
      return counts;
    },
    refitOnNextMesh: () => camera.refitOnNextMesh(),
    visibleBox: () => bodies.visibleBox(),
    setPreview(mesh) {
      bodies.setPreview(mesh);
      looks.applySection();
      loop.requestRender();
    },
    setDiff(mesh) {
      bodies.setDiff(mesh);
      looks.applySection();
      loop.requestRender();
    },
    previewBodies: () => bodies.previewBodies(),
    diffBodies: () => bodies.diffBodies(),
    setBatching(on) {
      bodies.setBatching(on);
      loop.requestRender();
    },
    setLodOptions(options) {
      bodies.setLodOptions(options);
      loop.requestRender();
    },
    bodyIds: () => bodies.bodyIds(),
    bodyMeta: (id) => bodies.view(id)?.body.meta,
    bodyView: (id) => bodies.view(id),
    bodyVisible: (id) => bodies.view(id)?.visible ?? false,
    closedBodies: () =>
      bodies.bodyIds().filter((id) => bodies.view(id)?.shared.levels[0].faces.userData.closed === true),
    triangleCount: () => bodies.triangleCount(),
    instancingStats: () => bodies.instancingStats(),
    batchedBodies: () => bodies.batchedBodies(),
    pickRangeList: () => bodies.pickRangeList(),
  };
}
