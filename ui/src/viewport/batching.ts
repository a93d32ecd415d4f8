/**
 * Instanced drawing of repeated bodies: like opaque model bodies share one
 * geometry and one draw, with frustum culling, a coarse level and no edges
 * when they are small on screen.
 */
import {
  Color,
  Frustum,
  Group,
  InstancedBufferAttribute,
  InstancedMesh,
  Matrix4,
  Mesh,
  Points,
  Sphere,
  Vector3,
  BufferGeometry,
  type ShaderMaterial,
  type MeshStandardMaterial,
  type OrthographicCamera,
  type PerspectiveCamera,
} from "three";
import { LineSegments2 } from "three/examples/jsm/lines/LineSegments2.js";
import type { LineMaterial } from "three/examples/jsm/lines/LineMaterial.js";
import type { BodyView } from "./bodyView";
import { rgbColor } from "./bodyView";
import { edgeMaterial } from "./edgeMaterials";
import { faceMaterial, type Shading } from "./materials";
import { edgePickMaterial, instancedFacePickMaterial, vertexPickMaterial } from "./pickMaterials";
import { givenIndex } from "./vertexOrder";
import type { LineSegmentsGeometry } from "three/examples/jsm/lines/LineSegmentsGeometry.js";

/** How a member was drawn in the last frame, which its pick drawing follows. */
interface Placement {
  view: BodyView;
  level: number;
  edges: boolean;
}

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
  /** The pick drawing, placed in the picking scene. */
  readonly pickRoot = new Group();
  private placed: Placement[] = [];
  private pickFaces: InstancedMesh<BufferGeometry, ShaderMaterial>[] = [];
  private pickCapacity = 0;
  private pickEdges: Mesh<LineSegmentsGeometry, ShaderMaterial>[] = [];
  private pickVertices: Points<BufferGeometry, ShaderMaterial>[] = [];

  constructor(
    readonly views: BodyView[],
    private readonly root: Group,
    private readonly shading: Shading,
    private readonly edgeColor: Color,
    pickScene?: Group | { add(object: Group): unknown },
  ) {
    this.key = batchKey(views[0]);
    this.pickRoot.name = `batch-pick:${this.key}`;
    pickScene?.add(this.pickRoot);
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
    this.placed = [];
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
      const edges = (this.wire || radius >= options.edgePx) && view.shared.levels[level].edges !== null;
      if (edges) this.placeEdges(edgeCount++, view, level, matrix, viewport);
      this.placed.push({ view, level, edges });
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
      line = new LineSegments2(geometry, edgeMaterial(this.edgeColor, 1.4, this.shading));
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

  /**
   * Fills the pick drawing from the last frame's placement: instanced faces
   * with each member's base id, and its edges (and on level 0 its vertices)
   * where the frame drew its edges. Members the test rejects are left out.
   */
  preparePick(resolution: { width: number; height: number }, accept?: (view: BodyView) => boolean) {
    const placed = accept ? this.placed.filter((p) => accept(p.view)) : this.placed;
    const levels = this.views[0].shared.levels;
    if (this.pickFaces.length !== levels.length || this.pickCapacity < placed.length) {
      this.pickCapacity = grownCapacity(Math.max(this.pickCapacity, 16), placed.length);
      for (const mesh of this.pickFaces) {
        mesh.removeFromParent();
        mesh.material.dispose();
        mesh.geometry.dispose();
        mesh.dispose();
      }
      this.pickFaces = levels.map((level, i) => {
        // The base ids ride on a per-instance attribute of a copy of the
        // positions and face ids; sharing the level's buffers would tie their
        // GPU lifetime to this copy's.
        const geometry = new BufferGeometry();
        const index = givenIndex(level.faces);
        if (index) geometry.setIndex(index);
        geometry.setAttribute("position", level.faces.getAttribute("position").clone());
        geometry.setAttribute("aFace", level.faces.getAttribute("aFace").clone());
        geometry.setAttribute("aBase", new InstancedBufferAttribute(new Uint32Array(this.pickCapacity), 1));
        const mesh = new InstancedMesh(geometry, instancedFacePickMaterial(), this.pickCapacity);
        mesh.frustumCulled = false;
        mesh.name = `batch-pick-faces:${i}`;
        this.pickRoot.add(mesh);
        return mesh;
      });
    }
    const counts = this.pickFaces.map(() => 0);
    let edgeCount = 0;
    let vertexCount = 0;
    for (const { view, level, edges } of placed) {
      const mesh = this.pickFaces[level];
      const slot = counts[level]++;
      const matrix = view.drawnMatrix();
      mesh.setMatrixAt(slot, matrix);
      (mesh.geometry.getAttribute("aBase").array as Uint32Array)[slot] = view.pickBase;
      if (!edges) continue;
      const { faces, edges: edgeTotal } = view.counts();
      const line = this.pickEdge(edgeCount++, levels[level].edges!);
      line.matrix.copy(matrix);
      line.matrixWorldNeedsUpdate = true;
      line.material.uniforms.base.value = view.pickBase;
      line.material.uniforms.offset.value = faces;
      line.material.uniforms.resolution.value.set(resolution.width, resolution.height);
      const vertices = view.shared.vertices;
      if (level !== 0 || !vertices) continue;
      const points = this.pickVertex(vertexCount++, vertices.geometry);
      points.matrix.copy(matrix);
      points.matrixWorldNeedsUpdate = true;
      points.material.uniforms.base.value = view.pickBase;
      points.material.uniforms.offset.value = faces + edgeTotal;
    }
    this.pickFaces.forEach((mesh, i) => {
      mesh.count = counts[i];
      mesh.instanceMatrix.needsUpdate = true;
      mesh.geometry.getAttribute("aBase").needsUpdate = true;
    });
    for (let i = edgeCount; i < this.pickEdges.length; i++) this.pickEdges[i].visible = false;
    for (let i = vertexCount; i < this.pickVertices.length; i++) this.pickVertices[i].visible = false;
  }

  private pickEdge(i: number, geometry: LineSegmentsGeometry) {
    let line = this.pickEdges[i];
    if (!line) {
      line = new Mesh(geometry, edgePickMaterial(7));
      line.matrixAutoUpdate = false;
      line.frustumCulled = false;
      this.pickEdges.push(line);
      this.pickRoot.add(line);
    }
    if (line.geometry !== geometry) line.geometry = geometry;
    line.visible = true;
    return line;
  }

  private pickVertex(i: number, geometry: BufferGeometry) {
    let points = this.pickVertices[i];
    if (!points) {
      points = new Points(geometry, vertexPickMaterial(11));
      points.matrixAutoUpdate = false;
      points.frustumCulled = false;
      this.pickVertices.push(points);
      this.pickRoot.add(points);
    }
    if (points.geometry !== geometry) points.geometry = geometry;
    points.visible = true;
    return points;
  }

  /** Triangles drawn this frame. */
  triangles(): number {
    // The index may hold the triangles in more than one order: the draw range is what is drawn.
    const drawn = (g: BufferGeometry) => Math.min(g.index?.count ?? 0, g.drawRange.count);
    return this.meshes.reduce((sum, mesh) => sum + (drawn(mesh.geometry) / 3) * mesh.count, 0);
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
    for (const mesh of this.pickFaces) {
      mesh.material.dispose();
      mesh.geometry.dispose();
      mesh.dispose();
    }
    for (const pick of [...this.pickEdges, ...this.pickVertices]) pick.material.dispose();
    this.pickRoot.removeFromParent();
    this.pickRoot.clear();
    this.meshes = [];
    this.edges = [];
    this.pickFaces = [];
    this.pickEdges = [];
    this.pickVertices = [];
    this.placed = [];
  }
}
