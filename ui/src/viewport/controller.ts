/**
 * The ViewportController: one per 3D viewport. It owns the renderer, the
 * scene, the camera rig and the input of one host element, shows the decoded
 * bodies, and draws with occlusion and resting anti-aliasing. The renderer
 * comes from a factory, so everything but drawing runs without WebGL.
 */
import {
  Box3,
  Color,
  DirectionalLight,
  Group,
  HemisphereLight,
  Matrix4,
  Mesh,
  NoToneMapping,
  PlaneGeometry,
  PMREMGenerator,
  Ray,
  Scene,
  Sphere,
  Vector2,
  Vector3,
  type Plane,
  type Texture,
  WebGLRenderer,
  WebGLRenderTarget,
} from "three";
import { RoomEnvironment } from "three/examples/jsm/environments/RoomEnvironment.js";
import type { MeshBody, QovrMesh, Rgba } from "../mesh/qovr";
import { BodyView, DEFAULT_DISPLAY, type DisplayOptions, type ViewContext } from "./bodyView";
import {
  CameraRig,
  ViewHistory,
  STANDARD_VIEWS,
  defaultUp,
  orientationFrom,
  type CameraState,
  type Projection,
  type StandardView,
} from "./cameraRig";
import {
  COLOR_ROLES,
  CUBE_VARIABLES,
  defaultColors,
  hexOf,
  resolveCssColors,
  wireShade,
  type ColorRole,
  type ViewportColors,
} from "./colors";
import { BodyGeometryCache } from "./geometryCache";
import { DEFAULT_EDGE_PX, DEFAULT_LOD_PX, InstancedBatch, batchGroups, drawsOwn } from "./batching";
import { GRAPHICS_PRESETS, isSoftwareRendererName, type GraphicsSettings } from "./graphicsSettings";
import { buildStates, stateSignature, type HighlightSet, type PickRef } from "./highlights";
import {
  DEFAULT_NAVIGATION,
  DRAG_THRESHOLD_PX,
  TouchGestures,
  WheelGrouper,
  dragAction,
  wheelFactor,
  type DragAction,
  type NavigationOptions,
} from "./input";
import { Shading, TONE_MAP_INDEX, gridMaterial } from "./materials";
import { RenderPasses, jitter } from "./passes";
import {
  assignPickRanges,
  decodePickId,
  nearestHits,
  pickWindowSize,
  resolvePick,
  windowIds,
  type KindFilter,
  type PickRange,
} from "./pickIds";
import { edgeLabelPoint, faceAreaNormal, faceLabelPoint } from "./entityGeometry";
import {
  faceAreaPlane,
  resolveFiltered,
  surfaceAlongRay,
  type PickFilter,
  type SelectionMode,
} from "./pickFilter";
import { bodyRayHits } from "./rayHits";
import { ViewportPicking, type PickSelection } from "./picking";

const DEFAULT_KINDS: KindFilter = { face: true, edge: true, vertex: true, body: false };
import { clippingPlane, type SectionPlane } from "./sectionStore";
import { SceneLayers } from "./layers/sceneLayers";
import type { ColorMap } from "./layers/colorMap";
import type { BuildVolume } from "./layers/buildVolume";
import type { PlateCopy } from "./layers/plateCopies";
import type { PlacedImage } from "./layers/canvasLayer";
import { ViewCube } from "./viewCube";
import { PivotMarker } from "./pivotMarker";

/** Takes clicks while a form input is armed: the pick, the mode and, for a face, the surface point. */
export type PickHandler = (
  pick: PickRef | null,
  mode: SelectionMode,
  point: [number, number, number] | null,
) => void;

export type RendererFactory = (canvas: HTMLCanvasElement) => WebGLRenderer | null;

export interface ControllerOptions {
  navigation?: Partial<NavigationOptions>;
  /** Makes the renderer; null runs the controller without drawing. */
  createRenderer?: RendererFactory;
  now?: () => number;
  requestFrame?: (cb: () => void) => number;
  cancelFrame?: (id: number) => void;
}

export interface SetMeshOptions {
  fit?: boolean;
  revision?: number;
}

export interface CameraInfo {
  projection: Projection;
  position: [number, number, number];
  target: [number, number, number];
  direction: [number, number, number];
  up: [number, number, number];
  distance: number;
  fov: number;
}

/** Projects many points with one camera update (see `screenProjector`). */
export interface ScreenProjector {
  /** The canvas's size in CSS pixels. */
  width: number;
  height: number;
  /** A world point in canvas pixels; `behind` when it lies behind the camera. */
  project(point: readonly number[]): { x: number; y: number; behind: boolean };
  /** The direction from a world point towards the camera (not normalised). */
  toCamera(point: readonly number[]): [number, number, number];
}

export interface FpsResult {
  fps: number;
  frames: number;
  avgFrameMs: number;
  maxFrameMs: number;
  triangles: number;
}

type Press = {
  pointer: number;
  button: number;
  start: Vector2;
  last: Vector2;
  action: DragAction;
  dragging: boolean;
  cube: boolean;
  shift: boolean;
  toggle: boolean;
};

const AA_WAIT_MS = 120;
const AA_SLICE_MS = 8;
const HOME_BLOCKING_ROLES = [
  "slider",
  "listbox",
  "grid",
  "treegrid",
  "tree",
  "menu",
  "tablist",
  "dialog",
  "alertdialog",
];

/** The renderer: anti-aliased, with a stencil buffer, the drawing buffer not preserved. */
export function webglRenderer(canvas: HTMLCanvasElement): WebGLRenderer {
  return new WebGLRenderer({ canvas, antialias: true, stencil: true, preserveDrawingBuffer: false });
}

function isEditable(element: Element | null): boolean {
  if (!element) return false;
  const tag = element.tagName;
  return (
    tag === "INPUT" ||
    tag === "TEXTAREA" ||
    tag === "SELECT" ||
    (element as HTMLElement).isContentEditable === true
  );
}

export class ViewportController {
  readonly canvas: HTMLCanvasElement;
  readonly renderer: WebGLRenderer | null;
  readonly scene = new Scene();
  readonly pickScene = new Scene();
  readonly rig = new CameraRig();
  readonly history = new ViewHistory();
  readonly cube = new ViewCube();
  readonly navigation: NavigationOptions;
  readonly shading = new Shading();
  colors: ViewportColors = defaultColors();
  private ctx: ViewContext;
  private readonly cache = new BodyGeometryCache();
  private views = new Map<string, BodyView>();
  private order: string[] = [];
  private batches = new Map<string, InstancedBatch>();
  private batchOf = new Map<string, string>();
  private pickRanges: PickRange[] = [];
  private pickTarget: WebGLRenderTarget | null = null;
  private bodies = new Group();
  private previewViews = new Map<string, BodyView>();
  private previewRoles = new Map<string, string>();
  private diffViews = new Map<string, BodyView>();
  private readonly layers: SceneLayers;
  private grid: Mesh;
  private headlight = new DirectionalLight(0xffffff, 1.4);
  private passes: RenderPasses | null = null;
  private environment: WebGLRenderTarget | null = null;
  private environmentSize = 0;
  private environmentTimer: ReturnType<typeof setTimeout> | null = null;
  private settings: GraphicsSettings = { ...GRAPHICS_PRESETS.quality };
  private display: DisplayOptions = { ...DEFAULT_DISPLAY };
  private sectionPlane: Plane | null = null;
  private section: SectionPlane | null = null;
  private sectionCaps = true;
  private hidden = new Set<string>();
  private dimmedAll = false;
  private dimmedSet: Set<string> | null = null;
  private appearance = new Map<string, Rgba>();
  private onTopIds = new Set<string>();
  private permanent: PickRef[] = [];
  private highlightSets: HighlightSet[] = [];
  private selection: PickRef[] = [];
  private hover: PickRef | null = null;
  private signatures = new Map<string, string>();
  private batching = true;
  private lodPx = DEFAULT_LOD_PX;
  private edgePx = DEFAULT_EDGE_PX;
  private shown = false;
  private refit = false;
  private groundGrid = true;
  private frameId: number | null = null;
  private aaId: number | null = null;
  private continuous = false;
  private frames = 0;
  private drawCalls = 0;
  private lastMove = -Infinity;
  private press: Press | null = null;
  private pivot: Vector3 | null = null;
  private pivotMarker: PivotMarker;
  private wheel = new WheelGrouper();
  private wheelAnchor: Vector3 | null = null;
  private touch = new TouchGestures();
  private resizeObserver: ResizeObserver | null = null;
  private listeners = new Set<() => void>();
  private removers: (() => void)[] = [];
  private width = 1;
  private height = 1;
  private disposed = false;
  private readonly now: () => number;
  private readonly requestFrame: (cb: () => void) => number;
  private readonly cancelFrame: (id: number) => void;
  /** Set while a tool (the sketcher) owns left clicks. */
  toolActive = false;
  /** Picking hooks, filled by the selection layer. */
  onClick: ((x: number, y: number, modifiers: { shift: boolean; toggle: boolean }) => void) | null = null;
  /** The selection's kinds, used when no form filter is set. */
  private selectionKinds: KindFilter = { ...DEFAULT_KINDS };
  private pickFilter: PickFilter | null = null;
  private pickHandler: PickHandler | null = null;
  onHover: ((x: number, y: number) => void) | null = null;
  onClearHover: (() => void) | null = null;
  onEscape: (() => void) | null = null;
  /** Answers the selection's box for fitting and orbit pivots. */
  selectionBox: (() => Box3 | null) | null = null;

  constructor(
    readonly host: HTMLElement,
    options: ControllerOptions = {},
  ) {
    this.navigation = { ...DEFAULT_NAVIGATION, ...options.navigation };
    this.now = options.now ?? (() => performance.now());
    this.requestFrame = options.requestFrame ?? ((cb) => requestAnimationFrame(cb));
    this.cancelFrame = options.cancelFrame ?? ((id) => cancelAnimationFrame(id));
    const doc = host.ownerDocument;
    this.canvas = doc.createElement("canvas");
    this.canvas.tabIndex = 0;
    this.canvas.style.cssText = "display:block;width:100%;height:100%;outline:none;touch-action:none";
    this.canvas.className = "viewport-canvas";
    host.appendChild(this.canvas);
    this.renderer = (options.createRenderer ?? webglRenderer)(this.canvas);
    this.ctx = { shading: this.shading, colors: this.colors, wireShade: 1, pixelRatio: this.pixelRatio() };

    this.scene.add(this.bodies);
    this.scene.add(new HemisphereLight(0xffffff, 0x3a4048, 0.4));
    this.scene.add(this.headlight, this.headlight.target);
    this.grid = new Mesh(new PlaneGeometry(1, 1), gridMaterial(this.colors.grid));
    this.grid.name = "ground-grid";
    this.grid.renderOrder = 100;
    this.grid.visible = false;
    this.scene.add(this.grid);
    this.pivotMarker = new PivotMarker(this.colors.emphasis);
    this.scene.add(this.pivotMarker.sprite);
    this.layers = new SceneLayers(this.scene, this.shading, this.colors, {
      isHidden: (id) => this.hidden.has(id),
      copySource: (id) => {
        const view = this.views.get(id);
        return view
          ? { faces: view.shared.levels[0].faces, baseMatrix: view.baseMatrix, color: view.color }
          : null;
      },
    });

    const renderer = this.renderer;
    if (renderer) {
      renderer.localClippingEnabled = true;
      renderer.autoClear = false;
      renderer.toneMapping = NoToneMapping;
      this.passes = new RenderPasses(renderer, 1, 1);
      this.shading.uniforms.kAoMap.value = this.passes.blurred.texture;
    }
    this.setData({
      meshLoaded: "false",
      revision: "",
      preview: "off",
      diff: "off",
      colormap: "off",
      buildVolume: "off",
      copies: "0",
      fea: "off",
      analysis: "off",
      onTop: "",
      section: "off",
      displayStyle: this.display.style,
      hiddenEdges: String(this.display.hiddenEdges),
      viewHistory: "0",
      projection: this.rig.projection,
      frames: "0",
      aa: "0",
    });
    this.applyGraphicsData();
    this.installInput();
    this.observeSize();
    this.refreshTheme();
  }

  // -- Small helpers ---------------------------------------------------------

  private setData(values: Record<string, string>) {
    for (const [k, v] of Object.entries(values)) this.canvas.dataset[k] = v;
  }

  private pixelRatio(): number {
    const device = typeof window === "undefined" ? 1 : window.devicePixelRatio || 1;
    const limited = this.settings?.maxPixelRatio > 0 ? Math.min(device, this.settings.maxPixelRatio) : device;
    return Math.max(0.5, limited * (this.settings?.resolutionScale ?? 1));
  }

  private allViews(): BodyView[] {
    return [
      ...this.order.map((id) => this.views.get(id)!),
      ...this.previewViews.values(),
      ...this.diffViews.values(),
    ];
  }

  // -- Mesh ------------------------------------------------------------------

  /** Replaces the document bodies; unchanged bodies keep their views and GPU data. */
  setMesh(
    mesh: QovrMesh,
    options: SetMeshOptions = {},
  ): { reused: number; created: number; removed: number } {
    let reused = 0;
    let created = 0;
    let removed = 0;
    const incoming = new Set<string>();
    const next: string[] = [];
    for (const body of mesh.bodies) {
      const id = body.meta.id;
      if (incoming.has(id)) continue;
      incoming.add(id);
      next.push(id);
      const old = this.views.get(id);
      if (old && old.body.hash === body.hash) {
        reused++;
        continue;
      }
      if (old) this.removeView(old);
      this.views.set(id, this.makeView(body));
      this.signatures.delete(id);
      created++;
    }
    for (const [id, view] of this.views)
      if (!incoming.has(id)) {
        this.removeView(view);
        this.views.delete(id);
        this.signatures.delete(id);
        removed++;
      }
    this.order = next;
    this.pickRanges = assignPickRanges(this.order.map((id) => ({ id, ...this.views.get(id)!.counts() })));
    this.pickRanges.forEach((range) => this.views.get(range.bodyId)!.setPickBase(range.base));
    this.rebuildBatches();
    this.updateSceneBounds();
    this.applyPreviewRoles();
    this.applySection();
    for (const view of this.allViews()) view.setResolution(this.width, this.height);
    this.applyStates();
    this.layers.copies.refresh();
    this.setData(this.layers.data());

    const fit = options.fit ?? (!this.shown && !this.dimmedAll);
    if (fit || this.refit) {
      this.fit(false);
      this.refit = false;
    }
    if (this.order.length > 0) this.shown = true;
    this.setData({
      meshLoaded: String(this.order.length > 0),
      revision: options.revision === undefined ? "" : String(options.revision),
    });
    this.requestRender();
    return { reused, created, removed };
  }

  refitOnNextMesh() {
    this.refit = true;
    this.shown = false;
  }

  private makeView(body: MeshBody): BodyView {
    const view = new BodyView(body, this.cache.acquire(body), this.ctx);
    view.display = { ...this.display };
    view.realistic = this.settings.realisticMaterials;
    view.visible = !this.hidden.has(body.meta.id);
    view.group.visible = view.visible;
    view.onTop = this.onTopIds.has(body.meta.id) && view.isDisplay;
    view.dimmed = this.dimmedAll || (this.dimmedSet?.has(body.meta.id) ?? false);
    view.colorOverride = this.appearance.get(body.meta.id) ?? null;
    return view;
  }

  private removeView(view: BodyView) {
    view.dispose();
    this.cache.release(view.shared);
  }

  /** Regroups like bodies into instanced batches and decides who draws alone. */
  private rebuildBatches() {
    const views = this.order.map((id) => this.views.get(id)!);
    const groups = this.batching ? batchGroups(views) : new Map<string, BodyView[]>();
    for (const [key, batch] of this.batches)
      if (!groups.has(key)) {
        batch.dispose();
        this.batches.delete(key);
      }
    this.batchOf.clear();
    for (const [key, members] of groups) {
      let batch = this.batches.get(key);
      if (!batch) {
        batch = new InstancedBatch(members, this.bodies, this.shading, this.colors.edge, this.pickScene);
        this.batches.set(key, batch);
      }
      for (const m of members) this.batchOf.set(m.id, key);
    }
    for (const view of views) this.placeView(view);
  }

  /** Draws a view on its own or hands it to its batch. */
  private placeView(view: BodyView) {
    const own = drawsOwn(view, this.batchOf.has(view.id), this.dimmedAll);
    if (own) {
      view.ensureBuilt();
      if (!view.group.parent) this.bodies.add(view.group);
      if (!view.pickGroup.parent) this.pickScene.add(view.pickGroup);
    } else {
      view.group.removeFromParent();
      view.pickGroup.removeFromParent();
    }
  }

  private updateSceneBounds() {
    const box = new Box3();
    for (const id of this.order) {
      const view = this.views.get(id)!;
      if (!view.box.isEmpty()) box.union(view.box);
    }
    if (box.isEmpty()) {
      this.grid.visible = false;
      return;
    }
    const sphere = box.getBoundingSphere(new Sphere());
    const r = Math.max(sphere.radius, 0.001);
    this.rig.sceneCenter.copy(sphere.center);
    this.rig.sceneRadius = r;
    const cell = Math.pow(10, Math.floor(Math.log10(Math.max(r / 4, 0.001))));
    const z = box.min.z - 0.001 * r;
    this.rig.groundZ = z;
    this.grid.position.set(sphere.center.x, sphere.center.y, z);
    this.grid.scale.set(8 * r, 8 * r, 1);
    const u = (this.grid.material as unknown as { uniforms: Record<string, { value: unknown }> }).uniforms;
    u.cell.value = cell;
    (u.centre.value as Vector2).set(sphere.center.x, sphere.center.y);
    u.fade.value = 4 * r;
    this.grid.visible = this.groundGrid;
  }

  /** The box of the visible bodies, moved by their transient placements. */
  visibleBox(): Box3 {
    const box = new Box3();
    for (const id of this.order) {
      const view = this.views.get(id)!;
      if (!view.visible || view.box.isEmpty()) continue;
      const b = view.box.clone();
      if (view.extraMatrix) b.applyMatrix4(view.extraMatrix);
      box.union(b);
    }
    return box;
  }

  // -- Previews and differences ------------------------------------------------

  setPreview(mesh: QovrMesh | null) {
    const keep = new Map<string, BodyView>();
    this.previewRoles.clear();
    for (const body of mesh?.bodies ?? []) {
      const role = body.meta.preview ?? "result";
      if (role !== "tool") this.previewRoles.set(body.meta.id, role);
      if (role === "removed") continue;
      const key = `${role}:${body.meta.id}`;
      let view = this.previewViews.get(key);
      if (!view || view.body.hash !== body.hash) {
        view = this.makeView(body);
        view.visible = !this.hidden.has(body.meta.id);
        view.ensureBuilt();
        if (role === "tool")
          this.setToolRole(
            view,
            body.meta.operation === "cut"
              ? "previewCut"
              : body.meta.operation === "intersect"
                ? "previewIntersect"
                : "previewNew",
          );
        view.setVisible(view.visible);
      }
      keep.set(key, view);
      if (!view.group.parent) this.scene.add(view.group);
    }
    for (const [key, view] of this.previewViews) if (!keep.has(key)) this.removeView(view);
    this.previewViews = keep;
    this.applyPreviewRoles();
    this.applySection();
    this.setData({ preview: mesh ? String(keep.size) : "off" });
    this.requestRender();
  }

  private applyPreviewRoles() {
    for (const id of this.order) {
      const view = this.views.get(id)!;
      const role = this.previewRoles.get(id);
      const ghost = role === "result";
      if (view.ghost !== ghost) {
        view.setGhost(ghost);
        this.placeView(view);
      }
      view.setVisible(!this.hidden.has(id) && role !== "removed");
    }
  }

  setDiff(mesh: QovrMesh | null) {
    const keep = new Map<string, BodyView>();
    for (const body of mesh?.bodies ?? []) {
      const id = body.meta.id;
      let view = this.diffViews.get(id);
      if (!view || view.body.hash !== body.hash) {
        view = this.makeView(body);
        view.ensureBuilt();
        this.setToolRole(view, body.meta.diff === "removed" ? "diffRemoved" : "diffAdded");
      }
      keep.set(id, view);
      if (!view.group.parent) this.scene.add(view.group);
    }
    for (const [id, view] of this.diffViews) if (!keep.has(id)) this.removeView(view);
    this.diffViews = keep;
    this.applySection();
    this.setData({ diff: mesh ? [...keep.keys()].sort().join(",") || "none" : "off" });
    this.requestRender();
  }

  /** Tool colours are kept by role, so a theme change re-colours them. */
  private setToolRole(view: BodyView, role: ColorRole) {
    view.toolSource = role;
    view.setPreviewTool(this.colors[role]);
  }

  previewBodies(): string[] {
    return [...this.previewViews.keys()];
  }
  diffBodies(): string[] {
    return [...this.diffViews.keys()];
  }

  // -- Scene layers ------------------------------------------------------------

  /** Per-vertex colour maps of inspection results over the bodies. */
  setColorMap(map: ColorMap | null) {
    this.layers.colorMap.set(map);
    this.setData(this.layers.data());
    this.requestRender();
  }
  getColorMap(): ColorMap | null {
    return this.layers.colorMap.current;
  }
  colorMapColors(bodyId: string): string[] | null {
    return this.layers.colorMap.colors(bodyId);
  }

  /** The printer's build volume. */
  setBuildVolume(volume: BuildVolume | null) {
    this.layers.buildVolume.set(volume);
    this.setData(this.layers.data());
    this.requestRender();
  }
  fitBuildVolume(animate = true) {
    const box = this.layers.buildVolume.box();
    if (box) this.frameBox(box.min, box.max, animate);
  }

  /** Extra placed copies of bodies (print plates). */
  setCopies(copies: readonly PlateCopy[]) {
    this.layers.copies.set(copies);
    this.setData(this.layers.data());
    this.requestRender();
  }

  /** Reference images placed in the model. */
  setCanvases(images: readonly PlacedImage[]) {
    this.layers.canvases.set(images);
    this.requestRender();
  }
  canvasIds(): string[] {
    return this.layers.canvases.ids();
  }

  // -- Per-body switches -------------------------------------------------------

  setVisibility(id: string, visible: boolean) {
    if (visible) this.hidden.delete(id);
    else this.hidden.add(id);
    const view = this.views.get(id);
    if (view) view.setVisible(visible && this.previewRoles.get(id) !== "removed");
    for (const [key, p] of this.previewViews) if (key.endsWith(`:${id}`)) p.setVisible(visible);
    this.layers.colorMap.refreshVisibility();
    this.requestRender();
  }

  setAppearance(id: string, color: Rgba | null) {
    if (color) this.appearance.set(id, color);
    else this.appearance.delete(id);
    this.views.get(id)?.setColor(color);
    this.rebuildBatches();
    this.layers.copies.refresh();
    this.requestRender();
  }

  setBodyMatrix(id: string, matrix: number[] | null) {
    const view = this.views.get(id);
    if (!view) return;
    view.setExtraMatrix(matrix ? new Matrix4().fromArray(matrix).transpose() : null);
    this.requestRender();
  }

  setOnTop(ids: readonly string[]) {
    this.onTopIds = new Set(ids);
    for (const id of this.order) {
      const view = this.views.get(id)!;
      view.setOnTop(this.onTopIds.has(id));
      this.placeView(view);
    }
    this.setData({ onTop: [...this.onTopIds].sort().join(",") });
    this.requestRender();
  }

  setDimmed(on: boolean) {
    this.dimmedAll = on;
    this.applyDimming();
  }

  setDimmedBodies(ids: ReadonlySet<string> | readonly string[] | null) {
    this.dimmedSet = ids ? new Set(ids) : null;
    this.applyDimming();
  }

  private applyDimming() {
    for (const id of this.order) {
      const view = this.views.get(id)!;
      view.setDimmed(this.dimmedAll || (this.dimmedSet?.has(id) ?? false));
      this.placeView(view);
    }
    for (const batch of this.batches.values()) batch.setDimmed(this.dimmedAll);
    this.requestRender();
  }

  setGroundGrid(on: boolean) {
    this.groundGrid = on;
    this.grid.visible = on && this.order.length > 0;
    this.requestRender();
  }

  setBatching(on: boolean) {
    this.batching = on;
    this.rebuildBatches();
    this.requestRender();
  }

  setLodOptions(options: { lodPx?: number; edgePx?: number }) {
    this.lodPx = options.lodPx ?? this.lodPx;
    this.edgePx = options.edgePx ?? this.edgePx;
    this.requestRender();
  }

  // -- Highlights ----------------------------------------------------------------

  /** Permanent highlights: pick references, or bare entity names found in any body. */
  highlight(items: readonly (PickRef | string)[]) {
    const refs: PickRef[] = [];
    for (const item of items) {
      if (typeof item !== "string") {
        refs.push(item);
        continue;
      }
      for (const id of this.order) {
        const view = this.views.get(id)!;
        if (view.faceIndex.has(item)) refs.push({ bodyId: id, kind: "face", name: item });
        else if (view.edgeIndex.has(item)) refs.push({ bodyId: id, kind: "edge", name: item });
        else if (view.vertexIndex.has(item)) refs.push({ bodyId: id, kind: "vertex", name: item });
      }
    }
    this.permanent = refs;
    this.applyStates();
  }

  setHighlightSets(sets: readonly HighlightSet[]) {
    this.highlightSets = [...sets];
    this.applyStates();
  }

  getHighlightSets(): HighlightSet[] {
    return [...this.highlightSets];
  }

  /** The selection and the hovered entity, from the selection store. */
  setSelectionState(selection: readonly PickRef[], hover: PickRef | null) {
    this.selection = [...selection];
    this.hover = hover;
    this.applyStates();
  }

  private applyStates() {
    const c = this.colors;
    const states = buildStates(
      this.views,
      { permanent: this.permanent, selection: this.selection, sets: this.highlightSets, hover: this.hover },
      {
        hover: hexOf(c.hover),
        selected: hexOf(c.selected),
        highlight: hexOf(c.highlight),
        tool: hexOf(c.tool),
        toolDim: hexOf(c.toolDim),
        emphasis: hexOf(c.emphasis),
      },
    );
    const empty = stateSignature({
      faces: new Map(),
      edges: new Map(),
      vertices: new Map(),
      hoverFace: -1,
      body: 0,
    });
    for (const id of this.order) {
      const view = this.views.get(id)!;
      const s = states.get(id);
      const signature = s ? stateSignature(s) : empty;
      if ((this.signatures.get(id) ?? empty) === signature) continue;
      this.signatures.set(id, signature);
      view.states = s ?? { faces: new Map(), edges: new Map(), vertices: new Map(), hoverFace: -1, body: 0 };
      this.placeView(view);
      view.setStates(view.states);
    }
    this.requestRender();
  }

  // -- Display and section ---------------------------------------------------------

  setDisplay(display: DisplayOptions) {
    this.display = { ...display };
    for (const view of this.allViews()) view.setDisplay(this.display);
    for (const batch of this.batches.values()) batch.wire = display.style === "wireframe";
    this.setData({ displayStyle: display.style, hiddenEdges: String(display.hiddenEdges) });
    this.requestRender();
  }

  getDisplay(): DisplayOptions {
    return { ...this.display };
  }

  setSectionPlane(section: { origin: Vector3 | number[]; normal: Vector3 | number[] } | null) {
    this.section = section
      ? {
          origin: Array.isArray(section.origin)
            ? new Vector3().fromArray(section.origin)
            : section.origin.clone(),
          normal: Array.isArray(section.normal)
            ? new Vector3().fromArray(section.normal)
            : section.normal.clone(),
        }
      : null;
    this.sectionPlane = this.section ? clippingPlane(this.section) : null;
    this.applySection();
    for (const id of this.order) this.placeView(this.views.get(id)!);
    this.setData({ section: this.sectionPlane ? "on" : "off" });
    this.requestRender();
  }

  getSectionPlane(): SectionPlane | null {
    return this.section ? { origin: this.section.origin.clone(), normal: this.section.normal.clone() } : null;
  }

  setSectionCaps(on: boolean) {
    this.sectionCaps = on;
    this.applySection();
    this.requestRender();
  }

  private applySection() {
    const capSize = 4 * this.rig.sceneRadius;
    this.allViews().forEach((view, order) =>
      view.setSection(this.sectionPlane, order, capSize, this.sectionCaps),
    );
    this.layers.setSection(this.sectionPlane);
  }

  sectionBounds(): { lo: [number, number, number]; hi: [number, number, number] } | null {
    const box = this.visibleBox();
    return box.isEmpty() ? null : { lo: box.min.toArray(), hi: box.max.toArray() };
  }

  // -- Queries ---------------------------------------------------------------------

  bodyIds(): string[] {
    return [...this.order];
  }
  bodyMeta(id: string) {
    return this.views.get(id)?.body.meta;
  }
  bodyView(id: string): BodyView | undefined {
    return this.views.get(id);
  }
  bodyVisible(id: string): boolean {
    return this.views.get(id)?.visible ?? false;
  }
  hiddenBodies(): string[] {
    return [...this.hidden];
  }
  triangleCount(): number {
    let n = 0;
    for (const id of this.order) n += (this.views.get(id)!.local.indices.length / 3) | 0;
    return n;
  }
  instancingStats() {
    return {
      batches: this.batches.size,
      batched: this.batchOf.size,
      cacheEntries: this.cache.size,
      own: this.order.filter((id) => this.views.get(id)!.group.parent !== null).length,
    };
  }
  batchedBodies(): string[] {
    return this.order.filter((id) => this.batchOf.has(id) && this.views.get(id)!.group.parent === null);
  }
  pickRangeList(): readonly PickRange[] {
    return this.pickRanges;
  }
  feaInfo() {
    return null;
  }

  // -- Camera ----------------------------------------------------------------------

  private nowMs() {
    return this.now();
  }

  private changeView(to: CameraState, animate: boolean) {
    this.history.push(this.rig.snapshot());
    this.setData({ viewHistory: String(this.history.length) });
    this.rig.animateTo(to, animate ? this.navigation.animateMs : 0, this.nowMs());
    this.lastMove = this.nowMs();
    this.requestRender();
  }

  fit(animate = true) {
    const box = this.visibleBox();
    if (box.isEmpty()) return;
    this.changeView(this.rig.fitBoxState(box.min, box.max, this.rig.snapshot().quat), animate);
  }

  fitSelection(animate = true, box: Box3 | null = this.selectionBox?.() ?? null) {
    if (!box || box.isEmpty()) return this.fit(animate);
    const grown = this.grownSelectionBox(box);
    this.changeView(this.rig.fitBoxState(grown.min, grown.max, this.rig.snapshot().quat), animate);
  }

  /** A selection too small to frame (a vertex, a tiny edge) grows to 0.001 of the scene. */
  private grownSelectionBox(box: Box3): Box3 {
    const grown = box.clone();
    const size = grown.getSize(new Vector3());
    const small = 0.001 * this.rig.sceneRadius;
    if (Math.max(size.x, size.y, size.z) < small) grown.expandByScalar(small / 2);
    return grown;
  }

  /**
   * Turns the view square onto the one selected face when it is planar and
   * frames the selection; answers whether it applied.
   */
  lookAtSelection(animate = true, selection: readonly PickRef[] = []): boolean {
    const ref = selection.length === 1 && selection[0].kind === "face" ? selection[0] : null;
    const normal = ref ? this.planarFaceNormal(ref) : null;
    if (!normal) return false;
    const quat = orientationFrom(normal, defaultUp(normal));
    const box = this.selectionBox?.() ?? null;
    const frame = box && !box.isEmpty() ? this.grownSelectionBox(box) : this.visibleBox();
    if (frame.isEmpty()) this.changeView({ ...this.rig.snapshot(), quat }, animate);
    else this.changeView(this.rig.fitBoxState(frame.min, frame.max, quat), animate);
    return true;
  }

  /** The world normal of a planar face, weighted by area; null for any other entity. */
  private planarFaceNormal(ref: PickRef): Vector3 | null {
    const view = this.views.get(ref.bodyId);
    const index = view?.faceIndex.get(ref.name);
    if (!view || index === undefined || !view.isPlanarFace(index)) return null;
    const normal = faceAreaNormal(view.local, view.local.meta.faces[index]);
    return normal ? new Vector3(...normal).transformDirection(view.drawnMatrix()) : null;
  }

  frameBox(min: Vector3, max: Vector3, animate = true) {
    this.changeView(this.rig.fitBoxState(min, max, this.rig.snapshot().quat), animate);
  }

  setView(name: StandardView) {
    const view = STANDARD_VIEWS[name];
    if (view) this.lookFrom(view.direction, view.up, true);
  }

  lookFrom(direction: Vector3, up: Vector3 = defaultUp(direction), animate = true) {
    const quat = orientationFrom(direction, up);
    const box = this.visibleBox();
    let to: CameraState;
    if (this.navigation.fitOnViewChange && !box.isEmpty()) to = this.rig.fitBoxState(box.min, box.max, quat);
    else to = { ...this.rig.snapshot(), quat };
    this.changeView(to, animate);
  }

  lookAtPlane(origin: Vector3, normal: Vector3, up: Vector3, size: number, animate = true) {
    const quat = orientationFrom(normal, up);
    if (this.order.length === 0) {
      this.rig.sceneCenter.copy(origin);
      this.rig.sceneRadius = Math.max(size, 0.001);
    } else this.rig.sceneRadius = Math.max(this.rig.sceneRadius, size);
    this.changeView(this.rig.fitSphereState(origin, size, 1.05, quat), animate);
  }

  zoomStep(factor: number, animate = true) {
    const anchor = this.surfaceAt(this.width / 2, this.height / 2);
    this.changeView(this.rig.zoomState(factor, { x: 0, y: 0 }, anchor ?? undefined), animate);
  }

  zoomStepAt(x: number, y: number, factor: number, animate = true) {
    const anchor = this.surfaceAt(x, y);
    this.changeView(this.rig.zoomState(factor, this.ndc(x, y), anchor ?? undefined), animate);
  }

  toggleProjection() {
    this.setProjection(this.rig.projection === "perspective" ? "orthographic" : "perspective");
  }

  setProjection(projection: Projection) {
    this.rig.projection = projection;
    this.setData({ projection });
    this.requestRender();
  }

  getProjection(): Projection {
    return this.rig.projection;
  }

  previousView() {
    const state = this.history.pop();
    this.setData({ viewHistory: String(this.history.length) });
    if (!state) return;
    this.rig.animateTo(state, this.navigation.animateMs, this.nowMs());
    this.requestRender();
  }

  viewHistoryLength(): number {
    return this.history.length;
  }

  getCameraState(): CameraInfo {
    this.rig.update();
    const r = this.rig;
    return {
      projection: r.projection,
      position: r.position().toArray(),
      target: r.target.toArray(),
      direction: r.back().toArray(),
      up: r.up().toArray(),
      distance: r.distance,
      fov: r.fov,
    };
  }

  setCamera(c: { eye: number[]; target: number[]; up: number[]; fov?: number; projection?: Projection }) {
    const eye = new Vector3().fromArray(c.eye);
    const target = new Vector3().fromArray(c.target);
    if (eye.distanceTo(target) < 1e-9) return;
    this.rig.stopAnimation();
    this.rig.quat.copy(orientationFrom(eye.clone().sub(target), new Vector3().fromArray(c.up)));
    this.rig.target.copy(target);
    this.rig.distance = eye.distanceTo(target);
    if (c.fov !== undefined) this.rig.fov = c.fov;
    if (c.projection) this.setProjection(c.projection);
    this.requestRender();
  }

  /** Normalised device coordinates of a point in canvas (CSS) pixels. */
  private ndc(x: number, y: number) {
    return { x: (x / Math.max(this.width, 1)) * 2 - 1, y: -((y / Math.max(this.height, 1)) * 2 - 1) };
  }

  private clientToCanvas(clientX: number, clientY: number) {
    const r = this.canvas.getBoundingClientRect();
    return { x: clientX - r.left, y: clientY - r.top };
  }

  rayAt(clientX: number, clientY: number) {
    const p = this.clientToCanvas(clientX, clientY);
    const n = this.ndc(p.x, p.y);
    return this.rig.rayAtNdc(n.x, n.y);
  }

  project(point: Vector3 | number[]): { x: number; y: number } {
    this.rig.update();
    const v = Array.isArray(point) ? new Vector3().fromArray(point) : point.clone();
    v.project(this.rig.camera);
    const r = this.canvas.getBoundingClientRect();
    return { x: r.left + ((v.x + 1) / 2) * this.width, y: r.top + ((1 - v.y) / 2) * this.height };
  }

  /**
   * One camera update and one matrix for many points, in canvas pixels: for
   * overlays that follow every frame (`project` measures the canvas per point).
   */
  screenProjector(): ScreenProjector {
    this.rig.update();
    const camera = this.rig.camera;
    const m = new Matrix4().multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse).elements;
    const { width, height } = this;
    const eye = this.rig.position();
    const back = this.rig.back();
    const perspective = this.rig.projection === "perspective";
    return {
      width,
      height,
      project: ([x, y, z]) => {
        const w = m[3] * x + m[7] * y + m[11] * z + m[15];
        const nx = (m[0] * x + m[4] * y + m[8] * z + m[12]) / w;
        const ny = (m[1] * x + m[5] * y + m[9] * z + m[13]) / w;
        return { x: ((nx + 1) / 2) * width, y: ((1 - ny) / 2) * height, behind: w <= 0 };
      },
      toCamera: ([x, y, z]) => (perspective ? [eye.x - x, eye.y - y, eye.z - z] : [back.x, back.y, back.z]),
    };
  }

  inFront(point: Vector3 | number[]): boolean {
    this.rig.update();
    const v = Array.isArray(point) ? new Vector3().fromArray(point) : point.clone();
    return v.sub(this.rig.position()).dot(this.rig.back().negate()) > 0;
  }

  viewCubePoint(key: string): { x: number; y: number } | null {
    this.cube.follow(this.rig.quat);
    const p = this.cube.pointOf(key, this.width);
    if (!p) return null;
    const r = this.canvas.getBoundingClientRect();
    return { x: r.left + p.x, y: r.top + p.y };
  }

  orbitPivot(): [number, number, number] | null {
    return this.pivot ? this.pivot.toArray() : null;
  }

  size() {
    return { width: this.width, height: this.height };
  }

  /**
   * The model surface under a canvas point: the body named by the centre
   * pixel's id, hit by the pointer's ray. With a section, hits on the cut-away
   * side are skipped, and with caps the cut itself is the surface.
   */
  surfaceAt(x: number, y: number): Vector3 | null {
    const { decoded } = this.pickRaw(x, y);
    const view = decoded ? this.views.get(this.pickRanges[decoded.body].bodyId) : undefined;
    if (!view) return null;
    const ray = this.pointerRay(x, y);
    const hits = bodyRayHits(view.local, view.drawnMatrix(), ray);
    const section = this.section;
    if (!section || !this.sectionPlane) return hits[0]?.point.clone() ?? null;
    const n = section.normal.clone().normalize();
    const sideDistance = (point: Vector3) => n.dot(section.origin) - n.dot(point);
    const denom = n.dot(ray.direction);
    const crossing = Math.abs(denom) > 1e-15 ? n.dot(section.origin.clone().sub(ray.origin)) / denom : null;
    const distance = surfaceAlongRay(
      hits.map((h) => ({ distance: h.distance, sideDistance: sideDistance(h.point) })),
      { capped: this.sectionCaps, planeDistance: crossing, tolerance: 1e-9 * this.rig.sceneRadius },
    );
    return distance === null ? null : ray.at(distance, new Vector3());
  }

  /** The pointer's ray; an orthographic ray starts far behind the view so nothing lies behind it. */
  private pointerRay(x: number, y: number): Ray {
    const n = this.ndc(x, y);
    const ray = this.rig.rayAtNdc(n.x, n.y);
    if (this.rig.projection !== "perspective") ray.origin.addScaledVector(ray.direction, -100_000);
    return ray;
  }

  /** The nearest ray hit on the visible bodies, optionally one body or those passing a test. */
  hitPoint(
    clientX: number,
    clientY: number,
    bodyId?: string,
    test?: (bodyId: string) => boolean,
  ): { bodyId: string; point: Vector3 } | null {
    const p = this.clientToCanvas(clientX, clientY);
    return this.hitAt(p.x, p.y, bodyId, test);
  }

  private hitAt(
    x: number,
    y: number,
    bodyId?: string,
    test?: (bodyId: string) => boolean,
  ): { bodyId: string; point: Vector3 } | null {
    const ray = this.pointerRay(x, y);
    let best: { bodyId: string; point: Vector3; distance: number } | null = null;
    for (const id of this.order) {
      const view = this.views.get(id)!;
      if (!view.visible || (bodyId !== undefined && id !== bodyId) || (test && !test(id))) continue;
      const sphere = view.boundingSphere.clone();
      if (view.extraMatrix) sphere.applyMatrix4(view.extraMatrix);
      if (!sphere.isEmpty() && !ray.intersectsSphere(sphere)) continue;
      const hit = bodyRayHits(view.local, view.drawnMatrix(), ray)[0];
      if (hit && (!best || hit.distance < best.distance)) best = { bodyId: id, ...hit };
    }
    return best && { bodyId: best.bodyId, point: best.point };
  }

  /** A planar face's area-weighted centroid and normal, in world space; null otherwise. */
  facePlane(ref: PickRef): { origin: Vector3; normal: Vector3 } | null {
    const view = ref.kind === "face" ? this.views.get(ref.bodyId) : undefined;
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

  faceNormal(ref: PickRef): { origin: Vector3; normal: Vector3 } | null {
    return this.facePlane(ref);
  }

  // -- Picking ----------------------------------------------------------------------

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
    if (!renderer || this.order.length === 0) return { ids: new Uint32Array(size * size), size };
    const s = (size - 1) / 2;
    const buffer = renderer.getDrawingBufferSize(new Vector2());
    const ratio = buffer.x / Math.max(this.width, 1);
    const cx = Math.round(x * ratio);
    const cy = Math.round(y * ratio);
    this.rig.update();
    const camera = this.rig.camera;
    camera.setViewOffset(buffer.x, buffer.y, cx - s, cy - s, size, size);
    for (const view of this.allViews()) view.setPickResolution(size, size);
    for (const batch of this.batches.values()) batch.preparePick({ width: size, height: size }, accept);
    if (!this.pickTarget) this.pickTarget = new WebGLRenderTarget(size, size, { depthBuffer: true });
    this.pickTarget.setSize(size, size);
    const previousTarget = renderer.getRenderTarget();
    const previousClear = renderer.getClearColor(new Color());
    const previousAlpha = renderer.getClearAlpha();
    renderer.setRenderTarget(this.pickTarget);
    renderer.setClearColor(0x000000, 0);
    renderer.clear(true, true, true);
    this.pickScene.updateMatrixWorld();
    renderer.render(this.pickScene, camera);
    const pixels = new Uint8Array(size * size * 4);
    renderer.readRenderTargetPixels(this.pickTarget, 0, 0, size, size, pixels);
    renderer.setRenderTarget(previousTarget);
    renderer.setClearColor(previousClear, previousAlpha);
    camera.clearViewOffset();
    for (const view of this.allViews()) view.setPickResolution(this.width, this.height);
    return { ids: windowIds(pixels, size), size };
  }

  /**
   * The entity under a canvas point. Without a form filter: vertex, then edge,
   * then face, then body, as the selection's kinds allow. With one, bodies it
   * rejects are left out of the drawing and only the nearest hit of each kind
   * is offered to it.
   */
  pick(x: number, y: number, radius = 5): PickRef | null {
    const filter = this.pickFilter;
    if (!filter) {
      const { ids, size } = this.pickWindow(x, y, radius);
      const hit = resolvePick(nearestHits(ids, size, this.pickRanges), this.selectionKinds);
      return hit ? (this.describeHit(hit)?.ref ?? null) : null;
    }
    const left = this.order.filter((id) => !filter.bodies(this.views.get(id)!.local.meta));
    const parked = left.map((id) => this.views.get(id)!.pickGroup).filter((g) => g.visible);
    for (const group of parked) group.visible = false;
    try {
      const { ids, size } = this.pickWindow(x, y, radius, (view) => filter.bodies(view.local.meta));
      return resolveFiltered(nearestHits(ids, size, this.pickRanges), filter, (hit) => this.describeHit(hit));
    } finally {
      for (const group of parked) group.visible = true;
    }
  }

  private describeHit(hit: { body: number; kind: PickRef["kind"]; index: number }) {
    const bodyId = this.pickRanges[hit.body].bodyId;
    const view = this.views.get(bodyId);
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

  /** A form input's filter; setting one clears the hover. */
  setPickFilter(filter: PickFilter | null) {
    this.pickFilter = filter;
    this.onClearHover?.();
    this.setData({ pickFilter: filter ? filter.kinds.join(",") : "" });
  }

  setPickHandler(handler: PickHandler | null) {
    this.pickHandler = handler;
  }

  getPickHandler(): PickHandler | null {
    return this.pickHandler;
  }

  /** Feeds hover and clicks to a selection; returns the detach. */
  attachSelection(selection: PickSelection): () => void {
    const picking = new ViewportPicking(
      {
        pick: (x, y) => this.pick(x, y),
        getPickHandler: () => this.pickHandler,
        surfaceOn: (x, y, bodyId) => this.hitAt(x, y, bodyId)?.point.toArray() ?? null,
      },
      selection,
      this.requestFrame,
      this.cancelFrame,
    );
    this.onHover = (x, y) => picking.hover(x, y);
    this.onClearHover = () => picking.clearHover();
    this.onClick = (x, y, m) => picking.click(x, y, { ctrl: m.toggle, shift: m.shift });
    return () => {
      picking.dispose();
      this.onHover = this.onClearHover = this.onClick = null;
    };
  }

  /** The centre pixel's id and what it decodes to. */
  pickRaw(x: number, y: number) {
    const { ids, size } = this.pickWindow(x, y, 0);
    const id = ids[((size - 1) / 2) * size + (size - 1) / 2];
    return { id, decoded: decodePickId(this.pickRanges, id) };
  }

  /** Where an entity's label sits on screen, in client pixels; null when unknown. */
  screenPoint(ref: PickRef): { x: number; y: number } | null {
    const view = this.views.get(ref.bodyId);
    if (!view) return null;
    let local: [number, number, number] | null = null;
    if (ref.kind === "body") {
      const c = view.boundingSphere.center.clone();
      if (view.extraMatrix) c.applyMatrix4(view.extraMatrix);
      return this.project(c);
    }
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
    if (!local) return null;
    return this.project(new Vector3(...local).applyMatrix4(view.drawnMatrix()));
  }

  // -- Graphics ---------------------------------------------------------------------

  setGraphics(settings: GraphicsSettings) {
    const before = this.settings;
    this.settings = { ...settings };
    this.shading.uniforms.kToneMap.value = TONE_MAP_INDEX[settings.toneMapping];
    if (this.renderer) this.renderer.toneMappingExposure = settings.exposure;
    this.scene.environmentIntensity = settings.realisticMaterials ? 0.75 : 0.55;
    if (before.realisticMaterials !== settings.realisticMaterials) {
      for (const view of this.allViews()) view.setRealistic(settings.realisticMaterials);
      this.rebuildBatches();
    }
    if (settings.envSize < this.environmentSize) this.buildEnvironment(settings.envSize);
    if (!settings.ao || settings.aoIntensity <= 0) this.shading.uniforms.kAoOn.value = false;
    if (
      before.maxPixelRatio !== settings.maxPixelRatio ||
      before.resolutionScale !== settings.resolutionScale
    )
      this.resize();
    this.applyGraphicsData();
    this.requestRender();
  }

  getGraphics(): GraphicsSettings {
    return { ...this.settings };
  }

  private applyGraphicsData() {
    const s = this.settings;
    const parts = [
      s.ao ? "ao" : "",
      s.aaAtRest ? "aa" : "",
      s.toneMapping,
      s.realisticMaterials ? "realistic" : "",
    ];
    this.setData({ graphics: parts.filter(Boolean).join(" ") });
  }

  gpuRenderer(): string {
    const gl = this.renderer?.getContext();
    if (!gl) return "";
    const info = gl.getExtension("WEBGL_debug_renderer_info");
    return String(
      (info && gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) || gl.getParameter(gl.RENDERER) || "",
    );
  }

  softwareRenderer(): boolean {
    return isSoftwareRendererName(this.gpuRenderer());
  }

  /** Reads the theme's colour variables and re-colours everything. */
  refreshTheme() {
    const root = this.host.ownerDocument?.documentElement;
    if (root && typeof getComputedStyle === "function") {
      const names = Object.values(COLOR_ROLES).map(([v]) => v);
      const resolved = resolveCssColors([...names, ...Object.values(CUBE_VARIABLES)], this.host);
      for (const [role, [variable]] of Object.entries(COLOR_ROLES)) {
        const c = resolved.get(variable);
        if (c) this.colors[role as ColorRole].copy(c);
      }
      const cube = Object.values(CUBE_VARIABLES).map((v) => resolved.get(v));
      if (cube.every(Boolean)) {
        const [face, text, edge, hover, x, y, z] = cube as Color[];
        this.cube.applyTheme({ face, text, edge, hover, axes: [x, y, z] });
      }
    }
    this.renderer?.setClearColor(this.colors.background, 1);
    this.ctx.wireShade = wireShade(this.colors.background);
    this.shading.setColors(this.colors);
    const gridUniforms = (this.grid.material as unknown as { uniforms: { color: { value: Color } } })
      .uniforms;
    gridUniforms.color.value.copy(this.colors.grid);
    this.pivotMarker.setColor(this.colors.emphasis);
    for (const view of this.allViews()) {
      if (view.toolSource) view.setPreviewTool(this.colors[view.toolSource as ColorRole]);
      view.refreshTheme();
    }
    this.layers.refreshTheme(this.colors);
    for (const batch of this.batches.values()) batch.wireShade = this.ctx.wireShade;
    this.signatures.clear();
    this.applyStates();
    this.requestRender();
  }

  themeColors(): Record<string, string> {
    return Object.fromEntries(Object.entries(this.colors).map(([k, c]) => [k, hexOf(c)]));
  }

  // -- Render loop ---------------------------------------------------------------------

  onRender(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  requestRender() {
    if (this.disposed) return;
    this.stopAccumulation();
    if (this.frameId !== null) return;
    this.frameId = this.requestFrame(() => {
      this.frameId = null;
      this.drawFrame();
    });
  }

  renderNow() {
    if (this.frameId !== null) {
      this.cancelFrame(this.frameId);
      this.frameId = null;
    }
    this.drawFrame();
  }

  /** Draw calls of the last frame. */
  drawCallCount(): number {
    return this.drawCalls;
  }

  accumulatedFrames(): number {
    return this.passes?.samples ?? 0;
  }

  private stopAccumulation() {
    if (this.aaId !== null) {
      this.cancelFrame(this.aaId);
      this.aaId = null;
    }
  }

  private occlusionOn() {
    return this.settings.ao && this.settings.aoIntensity > 0 && !!this.passes;
  }

  private prepare() {
    const animating = this.rig.step(this.nowMs());
    if (animating) this.lastMove = this.nowMs();
    this.rig.aspect = this.width / Math.max(this.height, 1);
    this.rig.drawnSphere = this.drawnSphere();
    this.rig.update();
    const camera = this.rig.camera;
    const r = this.rig;
    this.headlight.position
      .copy(r.position())
      .addScaledVector(r.up(), 0.6 * r.distance)
      .addScaledVector(r.right(), -0.3 * r.distance);
    this.headlight.target.position.copy(r.target);
    this.headlight.target.updateMatrixWorld();
    this.pivotMarker.place(this.pivot, camera, this.height);
    if (this.renderer && !this.environment) this.buildEnvironment(64);
    for (const [key, batch] of this.batches) {
      const members = batch.views.filter(
        (v) => v.visible && v.group.parent === null && this.batchOf.get(v.id) === key,
      );
      batch.update(
        members,
        camera,
        { width: this.width, height: this.height },
        { lodPx: this.lodPx, edgePx: this.edgePx },
      );
    }
    return animating;
  }

  private drawnSphere(): Sphere | null {
    const box = new Box3();
    for (const view of [...this.previewViews.values(), ...this.diffViews.values()])
      if (view.visible && !view.box.isEmpty()) box.union(view.box);
    for (const id of this.order) {
      const view = this.views.get(id)!;
      if (view.extraMatrix && !view.box.isEmpty()) box.union(view.box.clone().applyMatrix4(view.extraMatrix));
    }
    this.layers.bounds(box);
    return box.isEmpty() ? null : box.getBoundingSphere(new Sphere());
  }

  private aoRadius() {
    return Math.min(0.05 * this.rig.sceneRadius, 0.1 * this.rig.halfHeight());
  }

  private drawOcclusion(frame: number) {
    const passes = this.passes;
    if (!passes || !this.occlusionOn()) {
      this.shading.uniforms.kAoOn.value = false;
      return;
    }
    this.shading.uniforms.kAoOn.value = false;
    passes.drawOcclusion(this.scene, this.rig.camera, {
      radius: this.aoRadius(),
      intensity: this.settings.aoIntensity,
      frame,
      section: this.sectionPlane,
    });
    const size = this.renderer!.getDrawingBufferSize(new Vector2());
    this.shading.uniforms.kAoTexel.value.set(1 / size.x, 1 / size.y);
    this.shading.uniforms.kAoOn.value = true;
  }

  private drawFrame() {
    if (this.disposed) return;
    const animating = this.prepare();
    const renderer = this.renderer;
    if (renderer) {
      this.drawOcclusion(0);
      renderer.setRenderTarget(null);
      renderer.setClearColor(this.colors.background, 1);
      renderer.clear(true, true, true);
      renderer.render(this.scene, this.rig.camera);
      this.drawCalls = renderer.info.render.calls;
      this.cube.follow(this.rig.quat);
      this.cube.draw(renderer, this.width, this.height);
    }
    this.frames++;
    this.setData({ frames: String(this.frames), aa: "0" });
    for (const listener of [...this.listeners]) listener();
    if (this.passes) this.passes.samples = 0;
    if (animating || this.continuous) {
      this.requestRender();
      return;
    }
    this.scheduleAccumulation();
    this.scheduleEnvironmentUpgrade();
  }

  private scheduleAccumulation() {
    if (!this.settings.aaAtRest || !this.passes || !this.renderer || this.continuous) return;
    const step = () => {
      this.aaId = null;
      if (this.frameId !== null || this.rig.anim || this.disposed) return;
      if (this.nowMs() - this.lastMove < AA_WAIT_MS) {
        this.aaId = this.requestFrame(step);
        return;
      }
      const deadline = this.nowMs() + AA_SLICE_MS;
      while (this.passes!.samples < this.settings.aaFrames && this.nowMs() < deadline)
        this.accumulateSample();
      if (this.passes!.samples >= 4) this.presentAccumulation();
      if (this.passes!.samples < this.settings.aaFrames) this.aaId = this.requestFrame(step);
    };
    this.aaId = this.requestFrame(step);
  }

  private accumulateSample() {
    const passes = this.passes!;
    const renderer = this.renderer!;
    const n = passes.samples;
    const size = renderer.getDrawingBufferSize(new Vector2());
    const [jx, jy] = jitter(n);
    const camera = this.rig.camera;
    this.rig.update();
    camera.setViewOffset(size.x, size.y, jx, jy, size.x, size.y);
    this.drawOcclusion(n);
    renderer.setRenderTarget(passes.frame);
    renderer.setClearColor(this.colors.background, 1);
    renderer.clear(true, true, true);
    renderer.render(this.scene, camera);
    camera.clearViewOffset();
    passes.accumulate();
    renderer.setRenderTarget(null);
  }

  private presentAccumulation() {
    const renderer = this.renderer!;
    this.passes!.present();
    this.cube.draw(renderer, this.width, this.height);
    this.setData({ aa: String(this.passes!.samples) });
  }

  /** Accumulates every remaining sample at once and shows them. */
  convergeNow() {
    if (!this.passes || !this.renderer || !this.settings.aaAtRest) return;
    this.stopAccumulation();
    this.rig.update();
    while (this.passes.samples < this.settings.aaFrames) this.accumulateSample();
    this.presentAccumulation();
  }

  private buildEnvironment(size: number) {
    const renderer = this.renderer;
    if (!renderer) return;
    const generator = new PMREMGenerator(renderer);
    const room = new RoomEnvironment();
    const target = generator.fromScene(room, 0.04, 0.1, 100, { size });
    room.dispose?.();
    generator.dispose();
    this.environment?.dispose();
    this.environment = target;
    this.environmentSize = size;
    this.scene.environment = target.texture as Texture;
  }

  private scheduleEnvironmentUpgrade() {
    if (!this.renderer || this.environmentSize >= this.settings.envSize || this.environmentTimer) return;
    this.environmentTimer = setTimeout(() => {
      this.environmentTimer = null;
      if (this.disposed) return;
      this.buildEnvironment(this.settings.envSize);
      this.requestRender();
    }, 0);
  }

  async screenshot(): Promise<Blob> {
    if ((this.passes?.samples ?? 0) === 0 || this.frameId !== null) this.renderNow();
    this.convergeNow();
    return new Promise((resolve, reject) =>
      this.canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error("toBlob failed"))), "image/png"),
    );
  }

  measureFps(duration = 3000, orbit = true): Promise<FpsResult> {
    return new Promise((resolve) => {
      this.continuous = true;
      this.stopAccumulation();
      const start = this.nowMs();
      let last = start;
      let frames = 0;
      let max = 0;
      const tick = () => {
        const now = this.nowMs();
        if (frames > 0) max = Math.max(max, now - last);
        last = now;
        if (now - start >= duration) {
          this.continuous = false;
          const intervals = Math.max(frames - 1, 0);
          const elapsed = Math.max(now - start, 1);
          resolve({
            fps: (intervals * 1000) / elapsed,
            frames,
            avgFrameMs: intervals ? elapsed / intervals : 0,
            maxFrameMs: max,
            triangles: this.triangleCount(),
          });
          this.requestRender();
          return;
        }
        if (orbit) this.rig.orbit(0.01, 0);
        this.lastMove = now;
        this.drawFrame();
        frames++;
        this.requestFrame(tick);
      };
      this.requestFrame(tick);
    });
  }

  // -- Size --------------------------------------------------------------------------

  private observeSize() {
    if (typeof ResizeObserver === "undefined") return this.resize();
    this.resizeObserver = new ResizeObserver(() => this.resize());
    this.resizeObserver.observe(this.host);
    this.resize();
  }

  resize() {
    const width = Math.max(1, this.host.clientWidth);
    const height = Math.max(1, this.host.clientHeight);
    this.width = width;
    this.height = height;
    const ratio = this.pixelRatio();
    this.ctx.pixelRatio = ratio;
    const renderer = this.renderer;
    if (renderer) {
      renderer.setPixelRatio(ratio);
      renderer.setSize(width, height, false);
      const size = renderer.getDrawingBufferSize(new Vector2());
      this.passes?.setSize(size.x, size.y);
    }
    for (const view of this.allViews()) {
      view.setResolution(width, height);
      view.setPickResolution(width, height);
    }
    this.rig.aspect = width / height;
    if (renderer) this.renderNow();
  }

  // -- Input --------------------------------------------------------------------------

  private listen<K extends keyof HTMLElementEventMap>(
    target: HTMLElement | Window,
    type: K,
    handler: (e: HTMLElementEventMap[K]) => void,
    options?: AddEventListenerOptions,
  ) {
    target.addEventListener(type, handler as EventListener, options);
    this.removers.push(() => target.removeEventListener(type, handler as EventListener, options));
  }

  private installInput() {
    const c = this.canvas;
    this.listen(c, "pointerdown", (e) => this.pointerDown(e));
    this.listen(c, "pointermove", (e) => this.pointerMove(e));
    this.listen(c, "pointerup", (e) => this.pointerUp(e));
    this.listen(c, "pointercancel", (e) => this.pointerCancel(e));
    this.listen(c, "pointerleave", () => {
      if (this.cube.setHovered(null)) this.requestRender();
      this.onClearHover?.();
    });
    this.listen(c, "wheel", (e) => this.wheelEvent(e), { passive: false });
    this.listen(c, "dblclick", (e) => this.doubleClick(e));
    this.listen(c, "contextmenu", (e) => {
      if (this.navigation.rightDrag !== "none") e.preventDefault();
    });
    if (typeof window !== "undefined") this.listen(window, "keydown", (e) => this.keyDown(e));
  }

  private pointerDown(e: PointerEvent) {
    if (e.pointerType === "touch") return this.touchDown(e);
    this.canvas.focus({ preventScroll: true });
    const p = this.clientToCanvas(e.clientX, e.clientY);
    const cube = e.button === 0 && this.cube.hit(p.x, p.y, this.width) !== null;
    const action: DragAction = cube
      ? "orbit"
      : dragAction(this.navigation, e.button, { shift: e.shiftKey, alt: e.altKey }, this.toolActive);
    if (e.button === 1) e.preventDefault();
    this.canvas.setPointerCapture?.(e.pointerId);
    this.rig.stopAnimation();
    this.press = {
      pointer: e.pointerId,
      button: e.button,
      start: new Vector2(p.x, p.y),
      last: new Vector2(p.x, p.y),
      action,
      dragging: false,
      cube,
      shift: e.shiftKey,
      toggle: e.ctrlKey || e.metaKey,
    };
  }

  private pointerMove(e: PointerEvent) {
    if (e.pointerType === "touch") return this.touchMove(e);
    const p = this.clientToCanvas(e.clientX, e.clientY);
    const press = this.press;
    if (!press) {
      const key = this.cube.hit(p.x, p.y, this.width);
      if (this.cube.setHovered(key)) this.requestRender();
      this.canvas.style.cursor = key ? "pointer" : "";
      if (key) this.onClearHover?.();
      else this.onHover?.(p.x, p.y);
      return;
    }
    if (!press.dragging) {
      if (press.action === "none" || press.start.distanceTo(new Vector2(p.x, p.y)) <= DRAG_THRESHOLD_PX)
        return;
      press.dragging = true;
      this.onClearHover?.();
      this.history.push(this.rig.snapshot());
      this.setData({ viewHistory: String(this.history.length) });
      if (press.action === "orbit")
        this.pivot = press.cube ? null : this.choosePivot(press.start.x, press.start.y);
    }
    const dx = p.x - press.last.x;
    const dy = p.y - press.last.y;
    press.last.set(p.x, p.y);
    if (press.action === "orbit")
      this.rig.orbit(
        -dx * this.navigation.orbitSpeed,
        -dy * this.navigation.orbitSpeed,
        this.pivot ?? undefined,
      );
    else if (press.action === "pan") this.rig.pan(dx, dy, this.height);
    this.lastMove = this.nowMs();
    this.requestRender();
  }

  /** The orbit pivot: the surface under the press, else the selection's centre, else the target. */
  private choosePivot(x: number, y: number): Vector3 {
    const surface = this.surfaceAt(x, y);
    const box = this.selectionBox?.();
    const pivot = surface ?? (box && !box.isEmpty() ? box.getCenter(new Vector3()) : this.rig.target.clone());
    this.rig.anchorDepth(pivot);
    return pivot;
  }

  private pointerUp(e: PointerEvent) {
    if (e.pointerType === "touch") return this.touchUp(e);
    const press = this.press;
    this.press = null;
    this.endPivot();
    if (!press || press.dragging || press.button !== 0) return;
    const p = this.clientToCanvas(e.clientX, e.clientY);
    if (press.cube) {
      const key = this.cube.hit(p.x, p.y, this.width);
      const cell = key ? this.cube.cells.find((c) => c.key === key) : undefined;
      if (cell) this.lookFrom(cell.direction.clone());
      return;
    }
    this.onClick?.(p.x, p.y, { shift: press.shift, toggle: press.toggle });
  }

  private pointerCancel(e: PointerEvent) {
    if (e.pointerType === "touch") this.touchCancel(e);
    this.press = null;
    this.endPivot();
  }

  /** The drag that turned about the pivot is over; the marker goes with it. */
  private endPivot() {
    if (!this.pivot) return;
    this.pivot = null;
    this.requestRender();
  }

  private wheelEvent(e: WheelEvent) {
    e.preventDefault();
    this.rig.stopAnimation();
    const p = this.clientToCanvas(e.clientX, e.clientY);
    if (this.wheel.next(p.x, p.y, e.timeStamp)) {
      this.history.push(this.rig.snapshot());
      this.setData({ viewHistory: String(this.history.length) });
      this.wheelAnchor = this.surfaceAt(p.x, p.y);
    }
    const factor = wheelFactor(e.deltaY, e.deltaMode, this.height, this.navigation.zoomSpeed);
    this.rig.apply(this.rig.zoomState(factor, this.ndc(p.x, p.y), this.wheelAnchor ?? undefined));
    this.lastMove = this.nowMs();
    this.requestRender();
  }

  private doubleClick(e: MouseEvent) {
    const p = this.clientToCanvas(e.clientX, e.clientY);
    if (this.cube.hit(p.x, p.y, this.width)) return;
    if (!this.surfaceAt(p.x, p.y)) this.fit(true);
  }

  private keyDown(e: KeyboardEvent) {
    if (e.defaultPrevented) return;
    const active = this.host.ownerDocument.activeElement;
    if (e.key === "Escape") {
      if (!isEditable(active)) this.onEscape?.();
      return;
    }
    if (e.key !== "Home" || e.ctrlKey || e.metaKey || e.altKey) return;
    if (!this.shown || isEditable(active) || this.canvas.offsetParent === null) return;
    for (let el: Element | null = active; el; el = el.parentElement)
      if (HOME_BLOCKING_ROLES.includes(el.getAttribute("role") ?? "")) return;
    e.preventDefault();
    if (e.shiftKey) this.fitSelection(true);
    else this.fit(true);
  }

  // Touch: one finger orbits (or works the cube), two pan and zoom.
  private touchDown(e: PointerEvent) {
    const p = this.clientToCanvas(e.clientX, e.clientY);
    this.canvas.setPointerCapture?.(e.pointerId);
    for (const ev of this.touch.down(e.pointerId, p.x, p.y, this.nowMs())) {
      if (ev.type === "pinch-start") {
        this.onClearHover?.();
        this.history.push(this.rig.snapshot());
        this.pivot = null;
        this.wheelAnchor = this.surfaceAt(ev.x, ev.y);
      }
    }
  }

  private touchMove(e: PointerEvent) {
    const p = this.clientToCanvas(e.clientX, e.clientY);
    for (const ev of this.touch.move(e.pointerId, p.x, p.y)) {
      if (ev.type === "drag-start") {
        this.onClearHover?.();
        this.history.push(this.rig.snapshot());
        this.pivot = this.toolActive ? null : this.choosePivot(ev.x, ev.y);
      } else if (ev.type === "drag" && !this.toolActive) {
        this.rig.orbit(
          -ev.dx * this.navigation.orbitSpeed,
          -ev.dy * this.navigation.orbitSpeed,
          this.pivot ?? undefined,
        );
      } else if (ev.type === "pinch") {
        this.rig.pan(ev.dx, ev.dy, this.height);
        this.rig.apply(this.rig.zoomState(1 / ev.scale, this.ndc(ev.x, ev.y), this.wheelAnchor ?? undefined));
      }
      this.lastMove = this.nowMs();
      this.requestRender();
    }
  }

  private touchUp(e: PointerEvent) {
    for (const ev of this.touch.up(e.pointerId, this.nowMs())) {
      if (ev.type === "tap") {
        const key = this.cube.hit(ev.x, ev.y, this.width);
        const cell = key ? this.cube.cells.find((c) => c.key === key) : undefined;
        if (cell) this.lookFrom(cell.direction.clone());
        else this.onClick?.(ev.x, ev.y, { shift: false, toggle: false });
      } else if (ev.type === "double-tap") {
        const anchor = this.surfaceAt(ev.x, ev.y);
        if (!anchor) this.fit(true);
        else this.changeView(this.rig.zoomState(0.5, this.ndc(ev.x, ev.y), anchor), true);
      }
    }
    this.endPivot();
  }

  private touchCancel(e: PointerEvent) {
    this.touch.cancel(e.pointerId);
    this.endPivot();
  }

  // -- Lifetime ------------------------------------------------------------------------

  dispose() {
    if (this.disposed) return;
    this.disposed = true;
    if (this.frameId !== null) this.cancelFrame(this.frameId);
    this.stopAccumulation();
    if (this.environmentTimer) clearTimeout(this.environmentTimer);
    this.resizeObserver?.disconnect();
    for (const remove of this.removers) remove();
    for (const view of this.allViews()) this.removeView(view);
    for (const batch of this.batches.values()) batch.dispose();
    this.views.clear();
    this.previewViews.clear();
    this.diffViews.clear();
    this.batches.clear();
    this.layers.dispose();
    this.grid.geometry.dispose();
    (this.grid.material as unknown as { dispose(): void }).dispose();
    this.cube.dispose();
    this.pivotMarker.dispose();
    this.passes?.dispose();
    this.pickTarget?.dispose();
    this.environment?.dispose();
    if (this.renderer) {
      this.renderer.dispose();
      this.renderer.forceContextLoss();
    }
    this.canvas.remove();
  }
}
