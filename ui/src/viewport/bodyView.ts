/**
 * One body on screen: its drawing objects (built only when the body must be
 * drawn on its own), its look (display style, dimming, ghosting, tool colour,
 * on-top), its highlight states and its section cut with a filled cap.
 */
import {
  AlwaysStencilFunc,
  BackSide,
  BufferGeometry,
  Color,
  DecrementWrapStencilOp,
  FrontSide,
  Group,
  IncrementWrapStencilOp,
  Line,
  Matrix4,
  Mesh,
  MeshBasicMaterial,
  NotEqualStencilFunc,
  Plane,
  PlaneGeometry,
  Points,
  Quaternion,
  ReplaceStencilOp,
  Sphere,
  Vector3,
  type Box3,
  type Side,
  type StencilOp,
  type ShaderMaterial,
  type Material,
} from "three";
import { LineSegments2 } from "three/examples/jsm/lines/LineSegments2.js";
import { LineSegmentsGeometry } from "three/examples/jsm/lines/LineSegmentsGeometry.js";
import type { LineMaterial } from "three/examples/jsm/lines/LineMaterial.js";
import { DEFAULT_COLOR, type MeshBody, type QovrBody, type Rgba } from "../mesh/qovr";
import type { ViewportColors } from "./colors";
import { isLinearEdge, isPlanarFace, cylindricalFace, type Cylinder } from "./entityGeometry";
import type { CacheEntry } from "./geometryCache";
import { localBody } from "./geometryCache";
import { hatchTexture } from "./hatch";
import { buildCagePoints, buildThreads, buildTriad } from "./bodyExtras";
import {
  emptyStates,
  highlightOverlay,
  statesEmpty,
  wireFacesShown,
  type HighlightStates,
} from "./bodyHighlights";
import { edgePickMaterial, facePickMaterial, vertexPickMaterial } from "./pickMaterials";
import { edgeMaterial, hiddenEdgeMaterial } from "./edgeMaterials";
import { FaceStates, Shading, faceMaterial, toneMappedMaterial } from "./materials";

export { threadHelix } from "./bodyExtras";
export { emptyStates, statesEmpty, wireFacesShown, type HighlightStates } from "./bodyHighlights";

export type DisplayStyle = "shaded" | "shadedEdges" | "wireframe";
export interface DisplayOptions {
  style: DisplayStyle;
  hiddenEdges: boolean;
}
export const DEFAULT_DISPLAY: Readonly<DisplayOptions> = Object.freeze({
  style: "shadedEdges",
  hiddenEdges: false,
});

/** What every view reads from its controller. */
export interface ViewContext {
  shading: Shading;
  colors: ViewportColors;
  wireShade: number;
  pixelRatio: number;
}

export interface SectionSetting {
  plane: Plane;
  order: number;
  capSize: number;
  caps: boolean;
}

interface Built {
  faces: Mesh;
  faceStates: FaceStates;
  edges: LineSegments2 | null;
  hidden: Mesh<LineSegmentsGeometry, ShaderMaterial> | null;
  depth: Mesh;
  threads: Group | null;
  cagePoints: Points | null;
  triad: LineSegments2 | null;
  stencilBack: Mesh;
  stencilFront: Mesh;
  cap: Mesh;
  pickFaces: Mesh<BufferGeometry, ShaderMaterial>;
  pickEdges: Mesh<LineSegmentsGeometry, ShaderMaterial> | null;
  pickVertices: Points<BufferGeometry, ShaderMaterial> | null;
  overlayKey: string;
}

const DISPLAY_FACE_ORDER = 5;
const AO_LAYER = 3;

export class BodyView {
  readonly body: MeshBody;
  readonly shared: CacheEntry;
  readonly local: QovrBody;
  readonly group = new Group();
  readonly pickGroup = new Group();
  readonly content = new Group();
  readonly overlay = new Group();
  readonly faceIndex = new Map<string, number>();
  readonly edgeIndex = new Map<string, number>();
  readonly vertexIndex = new Map<string, number>();
  readonly baseMatrix = new Matrix4();
  extraMatrix: Matrix4 | null = null;
  readonly boundingSphere = new Sphere();
  readonly box: Box3;
  states: HighlightStates = emptyStates();
  colorOverride: Rgba | null = null;
  dimmed = false;
  ghost = false;
  onTop = false;
  visible = true;
  toolColor: Color | null = null;
  toolSource: string | null = null;
  display: DisplayOptions = { ...DEFAULT_DISPLAY };
  realistic = true;
  section: SectionSetting | null = null;
  resolution = { width: 1, height: 1 };
  pickResolution = { width: 1, height: 1 };
  pickBase = 0;
  private planar = new Map<number, boolean>();
  private cylinders = new Map<number, Cylinder | null>();
  b: Built | null = null;

  constructor(
    body: MeshBody,
    shared: CacheEntry,
    private readonly ctx: ViewContext,
  ) {
    this.body = body;
    this.shared = shared;
    this.local = localBody(body);
    const meta = body.meta;
    this.group.name = `body:${meta.id}`;
    this.group.userData.bodyId = meta.id;
    this.pickGroup.userData.bodyId = meta.id;
    this.group.add(this.content);
    this.content.add(this.overlay);
    meta.faces.forEach((f, i) => this.faceIndex.set(f.name, i));
    meta.edges.forEach((e, i) => this.edgeIndex.set(e.name, i));
    meta.vertices.forEach((v, i) => this.vertexIndex.set(v.name, i));
    if ("instance" in body && body.instance) this.baseMatrix.fromArray(body.instance.matrix).transpose();
    this.boundingSphere.copy(shared.sphere);
    if (!shared.sphere.isEmpty()) this.boundingSphere.applyMatrix4(this.baseMatrix);
    this.box = shared.box.clone();
    if (!shared.box.isEmpty()) this.box.applyMatrix4(this.baseMatrix);
    this.applyMatrix();
  }

  // -- Queries ---------------------------------------------------------------

  get id(): string {
    return this.body.meta.id;
  }
  get built(): boolean {
    return this.b !== null;
  }
  /** Sketches, construction geometry and form cages: drawn plainly, whatever the style. */
  get isDisplay(): boolean {
    const kind = this.body.meta.kind;
    return kind !== undefined && kind !== "mesh";
  }
  get color(): Rgba {
    return this.colorOverride ?? this.body.meta.color ?? DEFAULT_COLOR;
  }
  get batchable(): boolean {
    return !this.isDisplay && this.color[3] >= 1;
  }
  /** Views that a shared batch cannot draw. */
  get needsOwnDraw(): boolean {
    return (
      !statesEmpty(this.states) ||
      this.ghost ||
      this.onTop ||
      this.toolColor !== null ||
      this.section !== null
    );
  }
  get drawn(): boolean {
    return this.visible && this.group.parent !== null;
  }
  counts() {
    const m = this.body.meta;
    return { faces: m.faces.length, edges: m.edges.length, vertices: m.vertices.length };
  }
  nameOf(kind: "face" | "edge" | "vertex", index: number): string | undefined {
    const m = this.body.meta;
    return (kind === "face" ? m.faces : kind === "edge" ? m.edges : m.vertices)[index]?.name;
  }
  isPlanarFace(index: number): boolean {
    const face = this.local.meta.faces[index];
    if (!face) return false;
    if (!this.planar.has(index)) this.planar.set(index, isPlanarFace(this.local, face));
    return this.planar.get(index)!;
  }
  isCylindricalFace(index: number): Cylinder | null {
    const face = this.local.meta.faces[index];
    if (!face) return null;
    if (!this.cylinders.has(index)) this.cylinders.set(index, cylindricalFace(this.local, face));
    return this.cylinders.get(index)!;
  }
  isLinearEdge(index: number): boolean {
    const edge = this.local.meta.edges[index];
    return edge ? isLinearEdge(this.local, edge) : false;
  }
  /** The matrix the body is drawn with: the transient placement times the instance matrix. */
  drawnMatrix(): Matrix4 {
    return this.extraMatrix ? this.extraMatrix.clone().multiply(this.baseMatrix) : this.baseMatrix.clone();
  }

  // -- Building --------------------------------------------------------------

  ensureBuilt() {
    if (this.b) return;
    const level = this.shared.levels[0];
    const meta = this.body.meta;
    const display = this.isDisplay;
    const faceStates = new FaceStates(meta.faces.length);
    const material = faceMaterial(this.ctx.shading, faceStates);
    faceStates.uniforms.kTakesAnalysis.value = meta.kind === undefined;
    const faces = new Mesh(level.faces, material);
    faces.name = "faces";
    this.content.add(faces);

    let edges: LineSegments2 | null = null;
    let hidden: Mesh<LineSegmentsGeometry, ShaderMaterial> | null = null;
    if (level.edges) {
      edges = new LineSegments2(level.edges, edgeMaterial(this.ctx.colors.edge, 1.4, this.ctx.shading));
      edges.name = "edges";
      this.content.add(edges);
      hidden = new Mesh(level.edges, hiddenEdgeMaterial(this.ctx.colors.edge, this.ctx.shading));
      hidden.name = "hidden-edges";
      hidden.renderOrder = 1;
      hidden.frustumCulled = false;
      this.content.add(hidden);
    }

    const depth = new Mesh(level.faces, new MeshBasicMaterial({ colorWrite: false, side: FrontSide }));
    depth.name = "depth";
    depth.renderOrder = -1;
    depth.visible = false;
    this.content.add(depth);

    const threads = display ? null : buildThreads(this.local, this.ctx.colors.edge);
    if (threads) this.content.add(threads);
    const cagePoints = buildCagePoints(
      meta,
      this.shared.vertices,
      () => (meta.kind === "form_cage" ? this.ctx.colors.edge : rgbColor(this.color)),
      this.ctx.pixelRatio,
    );
    if (cagePoints) this.content.add(cagePoints);
    const triad = meta.construction === "csys" ? buildTriad(this.local, level) : null;
    if (triad) this.content.add(triad);

    // The section's stencil pair: back faces count up, front faces down, so
    // the stencil is non-zero exactly where the cut opens the solid.
    const stencil = (side: Side, op: StencilOp) =>
      new MeshBasicMaterial({
        side,
        colorWrite: false,
        depthTest: false,
        depthWrite: false,
        stencilWrite: true,
        stencilFunc: AlwaysStencilFunc,
        stencilZPass: op,
        stencilZFail: op,
        stencilFail: op,
      });
    const stencilBack = new Mesh(level.faces, stencil(BackSide, IncrementWrapStencilOp));
    const stencilFront = new Mesh(level.faces, stencil(FrontSide, DecrementWrapStencilOp));
    stencilBack.name = "section-stencil-back";
    stencilFront.name = "section-stencil-front";
    const cap = new Mesh(
      new PlaneGeometry(1, 1),
      toneMappedMaterial(this.ctx.shading, {
        roughness: 0.8,
        metalness: 0,
        side: FrontSide,
        stencilWrite: true,
        stencilRef: 0,
        stencilFunc: NotEqualStencilFunc,
        stencilFail: ReplaceStencilOp,
        stencilZFail: ReplaceStencilOp,
        stencilZPass: ReplaceStencilOp,
      }),
    );
    cap.name = "section-cap";
    for (const m of [stencilBack, stencilFront, cap]) {
      m.visible = false;
      m.frustumCulled = false;
    }
    // The cap lies in world space on the cut plane, so it sits beside the content.
    this.content.add(stencilBack, stencilFront);
    this.group.add(cap);

    // Pick meshes: the same geometry, drawn with ids instead of colours.
    const pickFaces = new Mesh(level.faces, facePickMaterial(display));
    pickFaces.name = "pick-faces";
    this.pickGroup.add(pickFaces);
    let pickEdges: Built["pickEdges"] = null;
    if (level.edges) {
      pickEdges = new Mesh(level.edges, edgePickMaterial(7));
      pickEdges.name = "pick-edges";
      pickEdges.frustumCulled = false;
      this.pickGroup.add(pickEdges);
    }
    let pickVertices: Built["pickVertices"] = null;
    if (this.shared.vertices) {
      pickVertices = new Points(this.shared.vertices.geometry, vertexPickMaterial(11));
      pickVertices.name = "pick-vertices";
      this.pickGroup.add(pickVertices);
    }

    this.b = {
      faces,
      faceStates,
      edges,
      hidden,
      depth,
      threads,
      cagePoints,
      triad,
      stencilBack,
      stencilFront,
      cap,
      pickFaces,
      pickEdges,
      pickVertices,
      overlayKey: "",
    };
    this.setPickBase(this.pickBase);
    this.setPickResolution(this.pickResolution.width, this.pickResolution.height);
    if (display) {
      material.polygonOffset = true;
      material.polygonOffsetFactor = -1;
      material.polygonOffsetUnits = -2;
      faces.renderOrder = DISPLAY_FACE_ORDER;
    } else {
      material.polygonOffset = true;
      material.polygonOffsetFactor = 1;
      material.polygonOffsetUnits = 2;
    }
    this.setResolution(this.resolution.width, this.resolution.height);
    this.applyAll();
    this.applyStates(true);
  }

  // -- Look ------------------------------------------------------------------

  private applyAll() {
    this.applyColor();
    this.applyLook();
    this.applyOnTop();
    this.applySection();
    this.group.visible = this.visible;
  }

  setColor(color: Rgba | null) {
    this.colorOverride = color;
    this.applyColor();
    this.applyLook();
  }
  setRealistic(on: boolean) {
    this.realistic = on;
  }
  setDimmed(on: boolean) {
    this.dimmed = on;
    this.applyLook();
  }
  setGhost(on: boolean) {
    this.ghost = on;
    this.applyLook();
  }
  setPreviewTool(color: Color | null) {
    this.toolColor = color?.clone() ?? null;
    this.applyColor();
    this.applyLook();
  }
  setDisplay(display: DisplayOptions) {
    this.display = { ...display };
    this.applyColor();
    this.applyLook();
    this.applySection();
  }
  setOnTop(on: boolean) {
    this.onTop = on && this.isDisplay;
    this.applyOnTop();
  }
  setVisible(on: boolean) {
    this.visible = on;
    this.group.visible = on;
    this.pickGroup.visible = on;
  }
  setExtraMatrix(matrix: Matrix4 | null) {
    this.extraMatrix = matrix?.clone() ?? null;
    this.applyMatrix();
  }
  setPickBase(base: number) {
    this.pickBase = base;
    const b = this.b;
    if (!b) return;
    const { faces, edges } = this.counts();
    b.pickFaces.material.uniforms.base.value = base;
    if (b.pickEdges) {
      b.pickEdges.material.uniforms.base.value = base;
      b.pickEdges.material.uniforms.offset.value = faces;
    }
    if (b.pickVertices) {
      b.pickVertices.material.uniforms.base.value = base;
      b.pickVertices.material.uniforms.offset.value = faces + edges;
    }
  }
  setResolution(width: number, height: number) {
    this.resolution = { width, height };
    const b = this.b;
    if (!b) return;
    for (const line of [b.edges, b.triad])
      (line?.material as LineMaterial | undefined)?.resolution.set(width, height);
    b.hidden?.material.uniforms.resolution.value.set(width, height);
  }
  setPickResolution(width: number, height: number) {
    this.pickResolution = { width, height };
    this.b?.pickEdges?.material.uniforms.resolution.value.set(width, height);
  }
  setSection(plane: Plane | null, order = 0, capSize = 0, caps = true) {
    this.section = plane ? { plane, order, capSize, caps } : null;
    this.applySection();
  }
  refreshTheme() {
    this.applyColor();
    this.applyLook();
  }

  private applyMatrix() {
    this.content.matrixAutoUpdate = false;
    this.content.matrix.copy(this.drawnMatrix());
    this.content.matrixWorldNeedsUpdate = true;
    this.pickGroup.matrixAutoUpdate = false;
    this.pickGroup.matrix.copy(this.content.matrix);
    this.pickGroup.matrixWorldNeedsUpdate = true;
  }

  private wire(): boolean {
    return !this.isDisplay && !this.toolColor && this.display.style === "wireframe";
  }

  private style(): DisplayOptions {
    return this.isDisplay || this.toolColor ? DEFAULT_DISPLAY : this.display;
  }

  private applyColor() {
    const b = this.b;
    if (!b) return;
    const material = b.faces.material as MeshBasicMaterial;
    const base = this.toolColor ?? rgbColor(this.color);
    material.color.copy(base);
    const edge = this.edgeColor();
    (b.edges?.material as LineMaterial | undefined)?.color.copy(edge);
    b.hidden?.material.uniforms.diffuse.value.copy(this.wire() ? edge : this.ctx.colors.edge);
    const capMaterial = b.cap.material as MeshBasicMaterial;
    capMaterial.color.copy(rgbColor(this.color)).multiplyScalar(0.8);
    material.needsUpdate = false;
  }

  /** The edge colour rules: wireframe, tool colour, curve, else the theme's edge colour. */
  edgeColor(): Color {
    if (this.wire()) return rgbColor(this.color).multiplyScalar(this.ctx.wireShade);
    if (this.toolColor) return this.toolColor.clone().multiplyScalar(0.6);
    if (this.body.meta.curve) return rgbColor(this.color);
    return this.ctx.colors.edge.clone();
  }

  /** Face and edge opacity for the current look. */
  opacities(): { face: number; edge: number } {
    let face = this.color[3];
    let edge = 1;
    if (this.toolColor) {
      face = 0.38;
      edge = 0.8;
    }
    if (this.ghost) {
      face = Math.min(face, 0.12);
      edge = Math.min(edge, 0.25);
    }
    if (this.dimmed) {
      face = Math.min(face, 0.18);
      edge = Math.min(edge, 0.35);
    }
    return { face, edge };
  }

  private applyLook() {
    const b = this.b;
    if (!b) return;
    const { face, edge } = this.opacities();
    const display = this.style();
    const wire = this.wire();
    const material = b.faces.material as MeshBasicMaterial;
    const own = material.userData.kelda as { kWire: { value: boolean }; kTakesAnalysis: { value: boolean } };
    material.opacity = face;
    const opaque = face >= 1;
    material.transparent = !opaque || wire;
    const writesDepth = opaque && !this.isDisplay;
    material.depthWrite = writesDepth && !wire;
    own.kWire.value = wire;
    own.kTakesAnalysis.value = this.body.meta.kind === undefined && !this.toolColor;
    if (this.toolColor) {
      material.polygonOffsetFactor = -2;
      material.polygonOffsetUnits = -4;
      b.faces.renderOrder = 6;
    } else if (this.isDisplay) {
      material.polygonOffsetFactor = -1;
      material.polygonOffsetUnits = -2;
      b.faces.renderOrder = this.onTop ? 8 : DISPLAY_FACE_ORDER;
    } else {
      material.polygonOffsetFactor = 1;
      material.polygonOffsetUnits = 2;
      b.faces.renderOrder = 0;
    }
    b.faces.visible = !wire || wireFacesShown(this.states);
    b.depth.visible = wire && display.hiddenEdges && writesDepth;
    const onAo = writesDepth && !wire && !this.toolColor;
    if (onAo) b.faces.layers.enable(AO_LAYER);
    else b.faces.layers.disable(AO_LAYER);

    const edgesShown = display.style !== "shaded";
    if (b.edges) {
      b.edges.visible = edgesShown;
      const m = b.edges.material as LineMaterial;
      m.opacity = edge;
      m.transparent = edge < 1;
    }
    if (b.hidden) {
      b.hidden.visible = edgesShown && display.hiddenEdges;
      b.hidden.material.uniforms.opacity.value = 0.55 * edge;
    }
    if (b.threads) b.threads.visible = edgesShown;
  }

  private applyOnTop() {
    const b = this.b;
    if (!b) return;
    const faces = b.faces.material as Material;
    faces.depthTest = !this.onTop;
    b.faces.renderOrder = this.toolColor ? 6 : this.onTop ? 8 : this.isDisplay ? DISPLAY_FACE_ORDER : 0;
    if (b.edges) {
      (b.edges.material as Material).depthTest = !this.onTop;
      b.edges.renderOrder = this.onTop ? 9 : 0;
    }
  }

  private applySection() {
    const b = this.b;
    if (!b) return;
    const s = this.section;
    const planes = s ? [s.plane] : null;
    const clipped: (Material | undefined)[] = [
      b.faces.material as Material,
      b.edges?.material as Material | undefined,
      b.hidden?.material as Material | undefined,
      b.depth.material as Material,
      b.stencilBack.material as Material,
      b.stencilFront.material as Material,
      b.cagePoints?.material as Material | undefined,
      b.triad?.material as Material | undefined,
      b.pickFaces.material,
      b.pickEdges?.material,
      b.pickVertices?.material,
    ];
    for (const m of clipped) if (m) m.clippingPlanes = planes;
    for (const child of [...this.overlay.children, ...(b.threads?.children ?? [])]) {
      const m = (child as Mesh).material as Material | undefined;
      if (m) m.clippingPlanes = planes;
    }
    const capped = !!s && s.caps && this.opacities().face >= 1 && this.style().style !== "wireframe";
    b.stencilBack.visible = b.stencilFront.visible = b.cap.visible = capped;
    if (!s || !capped) return;
    b.stencilBack.renderOrder = b.stencilFront.renderOrder = 2 * s.order + 1;
    b.cap.renderOrder = 2 * s.order + 2;
    // The cap: a square in the plane, centred where the body's sphere centre projects.
    const centre = this.boundingSphere.center.clone();
    if (this.extraMatrix) centre.applyMatrix4(this.extraMatrix);
    const normal = s.plane.normal.clone().negate();
    const onPlane = s.plane.projectPoint(centre, new Vector3());
    b.cap.position.copy(onPlane);
    b.cap.quaternion.copy(new Quaternion().setFromUnitVectors(new Vector3(0, 0, 1), normal));
    b.cap.scale.set(s.capSize, s.capSize, 1);
    const material = b.cap.material as MeshBasicMaterial;
    const radius = Math.max(this.boundingSphere.radius, 1e-9);
    if (!material.map) material.map = hatchTexture(s.order % 2 === 1);
    const repeat = Math.max(80, (3 * s.capSize) / radius);
    material.map.repeat.set(repeat, repeat);
    material.map.rotation = s.order % 2 === 1 ? Math.PI / 2 : 0;
    material.needsUpdate = true;
  }

  // -- Highlight states ------------------------------------------------------

  setStates(states: HighlightStates) {
    this.states = states;
    this.applyStates(false);
  }

  private applyStates(force: boolean) {
    const b = this.b;
    if (!b) return;
    const s = this.states;
    b.faceStates.fill(s.faces);
    b.faceStates.uniforms.kBodyState.value = s.body;
    b.faceStates.uniforms.kHoverFace.value = s.hoverFace;
    b.faces.visible = !this.wire() || wireFacesShown(s);
    const key = JSON.stringify([[...s.edges], [...s.vertices]]);
    if (key === b.overlayKey && !force) return;
    b.overlayKey = key;
    this.rebuildOverlay();
  }

  /** Highlighted edges as wide lines and highlighted vertices as ringed dots. */
  private rebuildOverlay() {
    for (const child of [...this.overlay.children]) {
      this.overlay.remove(child);
      const m = child as Mesh;
      if (m.geometry && !this.isSharedGeometry(m.geometry)) m.geometry.dispose();
      (m.material as Material | undefined)?.dispose();
    }
    const parts = highlightOverlay(
      this.states,
      this.shared.levels[0],
      this.shared.vertices,
      this.body.meta,
      this.resolution,
      this.ctx.pixelRatio,
    );
    for (const part of parts) this.overlay.add(part);
    if (this.section) this.applySection();
  }

  private isSharedGeometry(g: BufferGeometry): boolean {
    return (
      this.shared.levels.some((l) => l.faces === g || l.edges === g) || this.shared.vertices?.geometry === g
    );
  }

  // -- Lifetime --------------------------------------------------------------

  dispose() {
    this.group.removeFromParent();
    this.pickGroup.removeFromParent();
    const b = this.b;
    if (!b) return;
    for (const object of [
      b.faces,
      b.edges,
      b.hidden,
      b.depth,
      b.stencilBack,
      b.stencilFront,
      b.cap,
      b.cagePoints,
      b.triad,
    ])
      if (object) disposeMaterial(object.material as Material | Material[]);
    b.cap.geometry.dispose();
    b.cagePoints?.geometry.dispose();
    b.triad?.geometry.dispose();
    b.threads?.traverse((o) => {
      const line = o as Line;
      if (line.isLine) {
        line.geometry.dispose();
        disposeMaterial(line.material);
      }
    });
    for (const child of this.overlay.children) {
      const m = child as Mesh;
      m.geometry?.dispose();
      disposeMaterial(m.material as Material);
    }
    b.faceStates.dispose();
    this.b = null;
  }
}

function disposeMaterial(material: Material | Material[]) {
  for (const m of Array.isArray(material) ? material : [material]) {
    (m as MeshBasicMaterial).map?.dispose();
    m.dispose();
  }
}

export function rgbColor(rgba: readonly number[]): Color {
  return new Color().setRGB(rgba[0], rgba[1], rgba[2], "srgb");
}
