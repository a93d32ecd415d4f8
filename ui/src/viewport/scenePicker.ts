/**
 * What lies under a point of one viewport: the picking scene drawn into a
 * small window round the point and read back as entity ids, the entity a
 * hover or click resolves to under the selection's kinds or an armed input's
 * filter, and the model surface along the pointer's ray, the section cut
 * respected. Also where an entity's label point and a planar face's plane lie.
 */
import { Color, Ray, Vector2, Vector3, WebGLRenderTarget, type Scene, type WebGLRenderer } from "three";
import type { BodyView, ViewContext } from "./bodyView";
import type { CameraRig } from "./cameraRig";
import { edgeLabelPoint, edgePoints, faceAreaNormal, faceLabelPoint, faceNormalSum } from "./entityGeometry";
import type { PickRef } from "./highlights";
import { faceAreaPlane, resolveFiltered, surfaceAlongRay, type PickFilter } from "./pickFilter";
import {
  decodePickId,
  nearestHits,
  pickWindowSize,
  resolvePick,
  windowIds,
  type KindFilter,
} from "./pickIds";
import { ViewportPicking, type PickHandler, type PickSelection } from "./picking";
import { bodyRayHits } from "./rayHits";
import type { SceneBodies } from "./sceneBodies";
import type { SceneLooks } from "./sceneLooks";
import type { ViewportCanvas } from "./viewportCanvas";

const DEFAULT_KINDS: KindFilter = { face: true, edge: true, vertex: true, body: false };

export class ScenePicker {
  /** The selection's kinds, used when no form filter is set. */
  private selectionKinds: KindFilter = { ...DEFAULT_KINDS };
  private filter: PickFilter | null = null;
  private handler: PickHandler | null = null;
  private target: WebGLRenderTarget | null = null;

  constructor(
    private readonly renderer: WebGLRenderer | null,
    private readonly pickScene: Scene,
    private readonly rig: CameraRig,
    private readonly canvas: ViewportCanvas,
    private readonly ctx: ViewContext,
    private readonly bodies: SceneBodies,
    private readonly looks: SceneLooks,
  ) {}

  // -- The pick window ---------------------------------------------------------------

  /**
   * The ids under a window around a canvas point, row 0 at the top. Batched
   * bodies are picked as the last frame drew them; `accept` leaves bodies out.
   */
  pickWindow(
    x: number,
    y: number,
    radius = 5,
    accept?: (view: BodyView) => boolean,
  ): { ids: Uint32Array; size: number } {
    const size = pickWindowSize(radius, this.ctx.pixelRatio);
    const renderer = this.renderer;
    if (!renderer || this.bodies.count === 0) return { ids: new Uint32Array(size * size), size };
    const s = (size - 1) / 2;
    const buffer = renderer.getDrawingBufferSize(new Vector2());
    const ratio = buffer.x / Math.max(this.canvas.width, 1);
    const cx = Math.round(x * ratio);
    const cy = Math.round(y * ratio);
    this.rig.update();
    const camera = this.rig.camera;
    camera.setViewOffset(buffer.x, buffer.y, cx - s, cy - s, size, size);
    for (const view of this.bodies.all()) view.setPickResolution(size, size);
    for (const batch of this.bodies.batchList()) batch.preparePick({ width: size, height: size }, accept);
    if (!this.target) this.target = new WebGLRenderTarget(size, size, { depthBuffer: true });
    this.target.setSize(size, size);
    const previousTarget = renderer.getRenderTarget();
    const previousClear = renderer.getClearColor(new Color());
    const previousAlpha = renderer.getClearAlpha();
    renderer.setRenderTarget(this.target);
    renderer.setClearColor(0x000000, 0);
    renderer.clear(true, true, true);
    this.pickScene.updateMatrixWorld();
    renderer.render(this.pickScene, camera);
    const pixels = new Uint8Array(size * size * 4);
    renderer.readRenderTargetPixels(this.target, 0, 0, size, size, pixels);
    renderer.setRenderTarget(previousTarget);
    renderer.setClearColor(previousClear, previousAlpha);
    camera.clearViewOffset();
    for (const view of this.bodies.all()) view.setPickResolution(this.canvas.width, this.canvas.height);
    return { ids: windowIds(pixels, size), size };
  }

  /** The centre pixel's id and what it decodes to. */
  pickRaw(x: number, y: number) {
    const { ids, size } = this.pickWindow(x, y, 0);
    const id = ids[((size - 1) / 2) * size + (size - 1) / 2];
    return { id, decoded: decodePickId(this.bodies.pickRangeList(), id) };
  }

  // -- Entities ----------------------------------------------------------------------

  /**
   * The entity under a canvas point. Without a form filter: vertex, then edge,
   * then face, then body, as the selection's kinds allow. With one, bodies it
   * rejects are left out of the drawing and only the nearest hit of each kind
   * is offered to it.
   */
  pick(x: number, y: number, radius = 5): PickRef | null {
    const filter = this.filter;
    const ranges = this.bodies.pickRangeList();
    if (!filter) {
      const { ids, size } = this.pickWindow(x, y, radius);
      const hit = resolvePick(nearestHits(ids, size, ranges), this.selectionKinds);
      return hit ? (this.describeHit(hit)?.ref ?? null) : null;
    }
    const left = this.bodies.bodies().filter((view) => !filter.bodies(view.local.meta));
    const parked = left.map((view) => view.pickGroup).filter((g) => g.visible);
    for (const group of parked) group.visible = false;
    try {
      const { ids, size } = this.pickWindow(x, y, radius, (view) => filter.bodies(view.local.meta));
      return resolveFiltered(nearestHits(ids, size, ranges), filter, (hit) => this.describeHit(hit));
    } finally {
      for (const group of parked) group.visible = true;
    }
  }

  private describeHit(hit: { body: number; kind: PickRef["kind"]; index: number }) {
    const bodyId = this.bodies.pickRangeList()[hit.body].bodyId;
    const view = this.bodies.view(bodyId);
    if (!view) return null;
    const meta = view.local.meta;
    const facts = {
      planar: hit.kind === "face" && view.isPlanarFace(hit.index),
      linear: hit.kind === "edge" && view.isLinearEdge(hit.index),
      cylindrical:
        hit.kind === "face" && !view.isPlanarFace(hit.index) && !!view.isCylindricalFace(hit.index),
    };
    if (hit.kind === "body") return { ref: { bodyId, kind: "body" as const, name: bodyId }, meta, facts };
    const name = view.nameOf(hit.kind, hit.index);
    return name ? { ref: { bodyId, kind: hit.kind, name }, meta, facts } : null;
  }

  /** Which kinds a plain click may select. */
  setSelectionKinds(kinds: KindFilter) {
    this.selectionKinds = { ...kinds };
  }

  /** A form input's filter. */
  setPickFilter(filter: PickFilter | null) {
    this.filter = filter;
    this.canvas.setData({ pickFilter: filter ? filter.kinds.join(",") : "" });
  }

  setPickHandler(handler: PickHandler | null) {
    this.handler = handler;
  }

  getPickHandler(): PickHandler | null {
    return this.handler;
  }

  /** Hover and click for a selection, resolved here and handed to the armed input's handler when one is set. */
  picking(
    selection: PickSelection,
    requestFrame: (cb: () => void) => number,
    cancelFrame: (id: number) => void,
  ): ViewportPicking {
    return new ViewportPicking(
      {
        pick: (x, y) => this.pick(x, y),
        getPickHandler: () => this.handler,
        surfaceOn: (x, y, bodyId) => this.hitAt(x, y, bodyId)?.point.toArray() ?? null,
      },
      selection,
      requestFrame,
      cancelFrame,
    );
  }

  // -- The surface along the pointer's ray ---------------------------------------------

  /**
   * The model surface under a canvas point: the body named by the centre
   * pixel's id, hit by the pointer's ray. With a section, hits on the cut-away
   * side are skipped, and with caps the cut itself is the surface.
   */
  surfaceAt(x: number, y: number): Vector3 | null {
    const { decoded } = this.pickRaw(x, y);
    const view = decoded ? this.bodies.view(this.bodies.pickRangeList()[decoded.body].bodyId) : undefined;
    if (!view) return null;
    const ray = this.pointerRay(x, y);
    const hits = bodyRayHits(view.local, view.drawnMatrix(), ray);
    const cut = this.looks.cut;
    if (!cut) return hits[0]?.point.clone() ?? null;
    const section = cut.at;
    const n = section.normal.clone().normalize();
    const sideDistance = (point: Vector3) => n.dot(section.origin) - n.dot(point);
    const denom = n.dot(ray.direction);
    const crossing = Math.abs(denom) > 1e-15 ? n.dot(section.origin.clone().sub(ray.origin)) / denom : null;
    const distance = surfaceAlongRay(
      hits.map((h) => ({ distance: h.distance, sideDistance: sideDistance(h.point) })),
      { capped: cut.capped, planeDistance: crossing, tolerance: 1e-9 * this.rig.sceneRadius },
    );
    return distance === null ? null : ray.at(distance, new Vector3());
  }

  /** The pointer's ray; an orthographic ray starts far behind the view so nothing lies behind it. */
  private pointerRay(x: number, y: number): Ray {
    const n = this.canvas.ndc(x, y);
    const ray = this.rig.rayAtNdc(n.x, n.y);
    if (this.rig.projection !== "perspective") ray.origin.addScaledVector(ray.direction, -100_000);
    return ray;
  }

  /** The nearest ray hit at a canvas point on the visible bodies, optionally one body or those passing a test. */
  hitAt(
    x: number,
    y: number,
    bodyId?: string,
    test?: (bodyId: string) => boolean,
  ): { bodyId: string; point: Vector3 } | null {
    const ray = this.pointerRay(x, y);
    let best: { bodyId: string; point: Vector3; distance: number } | null = null;
    for (const view of this.bodies.bodies()) {
      const id = view.id;
      if (!view.visible || (bodyId !== undefined && id !== bodyId) || (test && !test(id))) continue;
      const sphere = this.bodies.movedSphere(view);
      if (!sphere.isEmpty() && !ray.intersectsSphere(sphere)) continue;
      const hit = bodyRayHits(view.local, view.drawnMatrix(), ray)[0];
      if (hit && (!best || hit.distance < best.distance)) best = { bodyId: id, ...hit };
    }
    return best && { bodyId: best.bodyId, point: best.point };
  }

  // -- Where entities lie ----------------------------------------------------------------

  /** The world point an entity's label sits at; null when unknown. */
  labelPoint(ref: PickRef): Vector3 | null {
    const view = this.bodies.view(ref.bodyId);
    if (!view) return null;
    if (ref.kind === "body") return this.bodies.movedSphere(view).center;
    let local: [number, number, number] | null = null;
    const meta = view.local.meta;
    if (ref.kind === "face") {
      const face = meta.faces[view.faceIndex.get(ref.name) ?? -1];
      local = face ? faceLabelPoint(view.local, face) : null;
    } else if (ref.kind === "edge") {
      const edge = meta.edges[view.edgeIndex.get(ref.name) ?? -1];
      local = edge ? edgeLabelPoint(view.local, edge) : null;
    } else {
      const vertex = meta.vertices[view.vertexIndex.get(ref.name) ?? -1];
      if (vertex) {
        const p = view.local.vertexPoints;
        local = [p[vertex.index * 3], p[vertex.index * 3 + 1], p[vertex.index * 3 + 2]];
      }
    }
    return local && new Vector3(...local).applyMatrix4(view.drawnMatrix());
  }

  /** An edge's polyline or a vertex's point, in world space; null for other entities or when unknown. */
  entityPoints(ref: PickRef): Vector3[] | null {
    const view = this.bodies.view(ref.bodyId);
    if (!view || (ref.kind !== "edge" && ref.kind !== "vertex")) return null;
    const matrix = view.drawnMatrix();
    const meta = view.local.meta;
    if (ref.kind === "edge") {
      const edge = meta.edges[view.edgeIndex.get(ref.name) ?? -1];
      return edge ? edgePoints(view.local, edge).map((p) => new Vector3(...p).applyMatrix4(matrix)) : null;
    }
    const point = this.labelPoint(ref);
    return point ? [point] : null;
  }

  /** The unit sum of a face's vertex normals, in world space; null otherwise. */
  faceNormalSum(ref: PickRef): Vector3 | null {
    const view = ref.kind === "face" ? this.bodies.view(ref.bodyId) : undefined;
    const index = view?.faceIndex.get(ref.name);
    if (!view || index === undefined) return null;
    const normal = faceNormalSum(view.local, view.local.meta.faces[index]);
    return normal ? new Vector3(...normal).transformDirection(view.drawnMatrix()) : null;
  }

  /** A planar face's area-weighted centroid and normal, in world space; null otherwise. */
  facePlane(ref: PickRef): { origin: Vector3; normal: Vector3 } | null {
    const view = ref.kind === "face" ? this.bodies.view(ref.bodyId) : undefined;
    const index = view?.faceIndex.get(ref.name);
    if (!view || index === undefined || !view.isPlanarFace(index)) return null;
    const plane = faceAreaPlane(view.local, view.local.meta.faces[index]);
    if (!plane) return null;
    const matrix = view.drawnMatrix();
    return {
      origin: new Vector3(...plane.origin).applyMatrix4(matrix),
      normal: new Vector3(...plane.normal).transformDirection(matrix),
    };
  }

  /** The world normal of a planar face, weighted by area; null for any other entity. */
  planarFaceNormal(ref: PickRef): Vector3 | null {
    const view = this.bodies.view(ref.bodyId);
    const index = view?.faceIndex.get(ref.name);
    if (!view || index === undefined || !view.isPlanarFace(index)) return null;
    const normal = faceAreaNormal(view.local, view.local.meta.faces[index]);
    return normal ? new Vector3(...normal).transformDirection(view.drawnMatrix()) : null;
  }

  dispose() {
    this.target?.dispose();
  }
}
