/**
 * Instanced drawing of repeated bodies: like opaque model bodies share one
 * geometry and one draw, with frustum culling, a coarse level and no edges
 * when they are small on screen.
 */
import {
  Color,
  Frustum,
  InstancedBufferAttribute,
  InstancedMesh,
  Matrix4,
  Sphere,
  Vector3,
  type Group,
  type MeshStandardMaterial,
  type OrthographicCamera,
  type PerspectiveCamera,
} from "three";
import { LineSegments2 } from "three/examples/jsm/lines/LineSegments2.js";
import type { LineMaterial } from "three/examples/jsm/lines/LineMaterial.js";
import type { BodyView } from "./bodyView";
import { rgbColor } from "./bodyView";
import { edgeMaterial, faceMaterial, type Shading } from "./materials";

export const DEFAULT_LOD_PX = 28;
export const DEFAULT_EDGE_PX = 10;
const AO_LAYER = 3;

export interface Finish {
  metalness: number;
  roughness: number;
}
export const DEFAULT_FINISH: Readonly<Finish> = Object.freeze({ metalness: 0.05, roughness: 0.55 });

/** The batch key of a view: its shared geometry and its finish. */
export function batchKey(view: Pick<BodyView, "shared">, finish: Finish = DEFAULT_FINISH): string {
  return `${view.shared.key}|${finish.metalness}|${finish.roughness}`;
}

/** Groups of two or more like batchable views, by batch key. */
export function batchGroups<V extends Pick<BodyView, "shared" | "batchable">>(
  views: readonly V[],
): Map<string, V[]> {
  const groups = new Map<string, V[]>();
  for (const view of views) {
    if (!view.batchable) continue;
    const key = batchKey(view);
    const list = groups.get(key) ?? [];
    list.push(view);
    groups.set(key, list);
  }
  for (const [key, list] of groups) if (list.length < 2) groups.delete(key);
  return groups;
}

/** Whether a view must draw itself rather than through its batch. */
export function drawsOwn(
  view: Pick<BodyView, "needsOwnDraw" | "dimmed">,
  inBatch: boolean,
  controllerDimmed: boolean,
): boolean {
  return !inBatch || view.needsOwnDraw || (view.dimmed && !controllerDimmed);
}

/** A member's radius in pixels on screen. */
export function projectedRadius(
  radius: number,
  centre: Vector3,
  camera: PerspectiveCamera | OrthographicCamera,
  viewportHeight: number,
): number {
  const p11 = camera.projectionMatrix.elements[5];
  if ((camera as PerspectiveCamera).isPerspectiveCamera) {
    const view = centre.clone().applyMatrix4(camera.matrixWorldInverse);
    const depth = Math.max(-view.z, 1e-12);
    return radius / ((2 * depth) / (p11 * viewportHeight));
  }
  return radius / (2 / (p11 * viewportHeight));
}

export interface BatchOptions {
  lodPx: number;
  edgePx: number;
}

/** Instance buffers grow to max(needed, twice the capacity) from 16. */
export function grownCapacity(capacity: number, needed: number): number {
  return needed <= capacity ? capacity : Math.max(needed, capacity * 2);
}

export class InstancedBatch {
  readonly key: string;
  members: BodyView[] = [];
  private meshes: InstancedMesh[] = [];
  private capacity = 16;
  private edges: LineSegments2[] = [];
  private dimmed = false;
  wire = false;
  wireShade = 1;

  constructor(
    readonly views: BodyView[],
    private readonly root: Group,
    private readonly shading: Shading,
    private readonly edgeColor: Color,
  ) {
    this.key = batchKey(views[0]);
    this.buildMeshes();
  }

  private buildMeshes() {
    for (const mesh of this.meshes) {
      mesh.removeFromParent();
      mesh.dispose();
    }
    this.meshes = this.views[0].shared.levels.map((level, i) => {
      const material = faceMaterial(this.shading, null, true);
      material.polygonOffset = true;
      material.polygonOffsetFactor = 1;
      material.polygonOffsetUnits = 2;
      const mesh = new InstancedMesh(level.faces, material, this.capacity);
      mesh.instanceColor = new InstancedBufferAttribute(new Float32Array(this.capacity * 3), 3);
      mesh.frustumCulled = false;
      mesh.count = 0;
      mesh.name = `batch:${this.key}:${i}`;
      this.root.add(mesh);
      return mesh;
    });
  }

  setDimmed(on: boolean) {
    this.dimmed = on;
  }

  /** Fills the instance data for this frame's members. */
  update(
    members: BodyView[],
    camera: PerspectiveCamera | OrthographicCamera,
    viewport: { width: number; height: number },
    options: BatchOptions,
  ) {
    this.members = members;
    const needed = members.length;
    if (grownCapacity(this.capacity, needed) !== this.capacity) {
      this.capacity = grownCapacity(this.capacity, needed);
      this.buildMeshes();
    }
    const frustum = new Frustum().setFromProjectionMatrix(
      new Matrix4().multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse),
    );
    const counts = this.meshes.map(() => 0);
    const matrix = new Matrix4();
    const sphere = new Sphere();
    let edgeCount = 0;
    for (const view of members) {
      sphere.copy(view.boundingSphere);
      if (view.extraMatrix) sphere.applyMatrix4(view.extraMatrix);
      if (!frustum.intersectsSphere(sphere)) continue;
      const radius = projectedRadius(sphere.radius, sphere.center, camera, viewport.height);
      const level = this.meshes.length > 1 && radius < options.lodPx ? 1 : 0;
      const mesh = this.meshes[level];
      const slot = counts[level]++;
      matrix.copy(view.drawnMatrix());
      mesh.setMatrixAt(slot, matrix);
      mesh.setColorAt(slot, rgbColor(view.color));
      if ((this.wire || radius >= options.edgePx) && view.shared.levels[level].edges)
        this.placeEdges(edgeCount++, view, level, matrix, viewport);
    }
    this.meshes.forEach((mesh, i) => {
      mesh.count = counts[i];
      mesh.instanceMatrix.clearUpdateRanges();
      mesh.instanceMatrix.addUpdateRange(0, counts[i] * 16);
      mesh.instanceMatrix.needsUpdate = true;
      if (mesh.instanceColor) {
        mesh.instanceColor.clearUpdateRanges();
        mesh.instanceColor.addUpdateRange(0, counts[i] * 3);
        mesh.instanceColor.needsUpdate = true;
      }
      const material = mesh.material as MeshStandardMaterial;
      material.opacity = this.dimmed ? 0.18 : 1;
      material.transparent = this.dimmed || this.wire;
      material.depthWrite = !this.dimmed;
      material.colorWrite = !this.wire;
      mesh.renderOrder = this.wire ? -1 : 0;
      if (!this.wire && !this.dimmed) mesh.layers.enable(AO_LAYER);
      else mesh.layers.disable(AO_LAYER);
    });
    for (let i = edgeCount; i < this.edges.length; i++) this.edges[i].visible = false;
  }

  private placeEdges(
    i: number,
    view: BodyView,
    level: number,
    matrix: Matrix4,
    viewport: { width: number; height: number },
  ) {
    const geometry = view.shared.levels[level].edges!;
    let line = this.edges[i];
    if (!line) {
      line = new LineSegments2(geometry, edgeMaterial(this.edgeColor, 1.4));
      line.matrixAutoUpdate = false;
      line.frustumCulled = false;
      this.edges.push(line);
      this.root.add(line);
    }
    if (line.geometry !== geometry) line.geometry = geometry;
    line.visible = true;
    line.matrix.copy(matrix);
    line.matrixWorldNeedsUpdate = true;
    const material = line.material as LineMaterial;
    material.resolution.set(viewport.width, viewport.height);
    material.color.copy(this.wire ? rgbColor(view.color).multiplyScalar(this.wireShade) : this.edgeColor);
    material.opacity = this.dimmed ? 0.35 : 1;
    material.transparent = this.dimmed;
  }

  /** Triangles drawn this frame. */
  triangles(): number {
    return this.meshes.reduce((sum, mesh) => sum + ((mesh.geometry.index?.count ?? 0) / 3) * mesh.count, 0);
  }

  dispose() {
    for (const mesh of this.meshes) {
      mesh.removeFromParent();
      (mesh.material as MeshStandardMaterial).dispose();
      mesh.dispose();
    }
    for (const line of this.edges) {
      line.removeFromParent();
      (line.material as LineMaterial).dispose();
    }
    this.meshes = [];
    this.edges = [];
  }
}
