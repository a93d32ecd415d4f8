/**
 * The ViewportController: one per 3D viewport, the one object that owns the
 * renderer, the scenes and the camera rig of one host element. It wires the
 * parts that do the work: the bodies shown (`SceneBodies`), how they look
 * (`SceneLooks`), what lies under a point (`ScenePicker`), camera moves
 * (`CameraActions`), the canvas input (`ViewportInput`) and the frames
 * (`RenderLoop`). What the page asks of it comes in roles (./roles): a feature
 * takes the one it needs (picking, the camera, a layer, the looks) rather than
 * the whole viewport. The renderer comes from a factory, so everything but
 * drawing runs without WebGL.
 */
import { Scene, Sphere, WebGLRenderer } from "three";
import type { ViewContext } from "./bodyView";
import { CameraActions } from "./cameraActions";
import { CameraRig, type ViewHistory } from "./cameraRig";
import { defaultColors, hexOf, readTheme, wireShade, type ViewportColors } from "./colors";
import { inBrowserCallback } from "./frameFollow";
import { GroundGrid } from "./groundGrid";
import { DEFAULT_NAVIGATION, type NavigationOptions } from "./input";
import { SceneLayers } from "./layers/sceneLayers";
import { Shading } from "./materials";
import { PivotMarker } from "./pivotMarker";
import { RenderLoop, type FrameTiming } from "./renderLoop";
import { type BodiesRole, bodiesRole } from "./roles/bodiesRole";
import { type CameraRole, cameraRole } from "./roles/cameraRole";
import { type FramesRole, framesRole } from "./roles/framesRole";
import { type LayersRole, layersRole } from "./roles/layersRole";
import { type LooksRole, looksRole } from "./roles/looksRole";
import { type InputRole, type PickRole, pickRole } from "./roles/pickRole";
import { BodyLook, SceneBodies } from "./sceneBodies";
import { SceneLooks } from "./sceneLooks";
import { ScenePicker } from "./scenePicker";
import { ViewCube } from "./viewCube";
import { ViewportCanvas, type DevicePixels } from "./viewportCanvas";
import { ViewportInput } from "./viewportInput";

export type { CameraInfo, ScreenProjector } from "./cameraActions";
export type { FpsResult } from "./renderLoop";
export type { PickHandler } from "./picking";
export type { Analysis } from "./materials";
export type { SetMeshOptions } from "./roles/bodiesRole";

export type RendererFactory = (canvas: HTMLCanvasElement) => WebGLRenderer | null;

export interface ControllerOptions {
  navigation?: Partial<NavigationOptions>;
  /** Makes the renderer; null runs the controller without drawing. */
  createRenderer?: RendererFactory;
  now?: () => number;
  requestFrame?: (cb: () => void) => number;
  cancelFrame?: (id: number) => void;
}

/** The renderer: anti-aliased, with a stencil buffer, the drawing buffer not preserved. */
export function webglRenderer(canvas: HTMLCanvasElement): WebGLRenderer {
  return new WebGLRenderer({ canvas, antialias: true, stencil: true, preserveDrawingBuffer: false });
}

// The role objects, made in the constructor from the parts, fill these members.
// eslint-disable-next-line @typescript-eslint/no-unsafe-declaration-merging
export interface ViewportController
  extends BodiesRole, LayersRole, LooksRole, CameraRole, PickRole, FramesRole, InputRole {}

// eslint-disable-next-line @typescript-eslint/no-unsafe-declaration-merging
export class ViewportController {
  readonly canvas: HTMLCanvasElement;
  readonly renderer: WebGLRenderer | null;
  readonly scene = new Scene();
  readonly pickScene = new Scene();
  readonly rig = new CameraRig();
  readonly cube = new ViewCube();
  readonly navigation: NavigationOptions;
  readonly shading = new Shading();
  readonly colors: ViewportColors = defaultColors();
  readonly history: ViewHistory;
  private readonly timing: FrameTiming;
  private readonly view: ViewportCanvas;
  private readonly ctx: ViewContext;
  private readonly loop: RenderLoop;
  private readonly bodies: SceneBodies;
  private readonly grid: GroundGrid;
  private readonly pivotMarker: PivotMarker;
  private readonly layers: SceneLayers;
  private readonly looks: SceneLooks;
  private readonly picker: ScenePicker;
  private readonly camera: CameraActions;
  private readonly input: ViewportInput;
  private resizeObserver: ResizeObserver | null = null;
  private disposed = false;

  constructor(
    readonly host: HTMLElement,
    options: ControllerOptions = {},
  ) {
    this.navigation = { ...DEFAULT_NAVIGATION, ...options.navigation };
    const requestFrame = options.requestFrame ?? ((cb) => requestAnimationFrame(cb));
    this.timing = {
      now: options.now ?? (() => performance.now()),
      // The frames drawn here are the browser's callbacks: the overlays following them draw at once.
      requestFrame: (cb) => requestFrame(() => inBrowserCallback(cb)),
      cancelFrame: options.cancelFrame ?? ((id) => cancelAnimationFrame(id)),
    };
    this.canvas = host.ownerDocument.createElement("canvas");
    this.canvas.tabIndex = 0;
    this.canvas.style.cssText = "display:block;width:100%;height:100%;outline:none;touch-action:none";
    this.canvas.className = "viewport-canvas";
    host.appendChild(this.canvas);
    this.renderer = (options.createRenderer ?? webglRenderer)(this.canvas);
    const view = (this.view = new ViewportCanvas(this.canvas));

    this.loop = new RenderLoop(
      this.renderer,
      this.scene,
      this.rig,
      this.cube,
      this.shading,
      this.colors,
      view,
      {
        drawnSphere: () => this.drawnSphere(),
        follow: (camera) => {
          this.pivotMarker.place(this.input.orbitPivot(), camera, view.height);
          this.bodies.follow(camera);
          this.layers.fea.follow(camera, view.height);
          this.layers.fea.result.follow(camera);
        },
        sectionPlane: () => this.looks.cut?.plane ?? null,
        triangleCount: () => this.bodies.triangleCount(),
      },
      this.timing,
    );
    this.ctx = {
      shading: this.shading,
      colors: this.colors,
      wireShade: 1,
      pixelRatio: this.loop.pixelRatio(),
    };
    const look = new BodyLook();
    this.bodies = new SceneBodies(this.scene, this.pickScene, this.ctx, look, view);
    this.grid = new GroundGrid(this.scene, this.colors.grid);
    this.pivotMarker = new PivotMarker(this.colors.emphasis);
    this.scene.add(this.pivotMarker.sprite);
    this.layers = new SceneLayers(this.scene, this.shading, this.colors, {
      isHidden: (id) => look.hidden.has(id),
      copySource: (id) => {
        const body = this.bodies.view(id);
        return body
          ? { faces: body.shared.levels[0].faces, baseMatrix: body.baseMatrix, color: body.color }
          : null;
      },
    });
    const requestRender = () => this.loop.requestRender();
    this.layers.fea.result.requestRender = requestRender;
    this.looks = new SceneLooks(
      look,
      this.bodies,
      this.layers,
      this.grid,
      this.rig,
      this.colors,
      view,
      requestRender,
    );
    this.picker = new ScenePicker(
      this.renderer,
      this.pickScene,
      this.rig,
      view,
      this.ctx,
      this.bodies,
      this.looks,
    );
    this.camera = new CameraActions(
      this.rig,
      this.navigation,
      view,
      this.cube,
      this.bodies,
      this.picker,
      this.loop,
    );
    this.history = this.camera.history;
    // A shown result surface stands in for the bodies it hides: fitting frames it.
    this.camera.provideFitBox((into) => this.layers.fea.result.bounds(into));
    this.input = new ViewportInput(
      view,
      this.rig,
      this.cube,
      this.navigation,
      this.camera,
      this.picker,
      this.loop,
    );

    // The layers' dataset keys; no analysis shading is shown.
    view.setData({ ...this.layers.data(), analysis: "off" });
    const parts = {
      view,
      ctx: this.ctx,
      timing: this.timing,
      loop: this.loop,
      bodies: this.bodies,
      layers: this.layers,
      looks: this.looks,
      picker: this.picker,
      camera: this.camera,
      rig: this.rig,
      input: this.input,
      shading: this.shading,
      canvas: this.canvas,
      resize: () => this.resize(),
    };
    Object.assign(
      this,
      bodiesRole(parts),
      layersRole(parts),
      looksRole(parts),
      cameraRole(parts),
      pickRole(parts),
      framesRole(parts),
    );
    this.observeSize();
    this.refreshTheme();
  }

  /** What is drawn beyond the document bodies' boxes, for the camera's depth range. */
  private drawnSphere() {
    const box = this.bodies.drawnBox();
    this.layers.bounds(box);
    return box.isEmpty() ? null : box.getBoundingSphere(new Sphere());
  }

  /** Set while a tool (the sketcher) owns left clicks. */
  get toolActive(): boolean {
    return this.input.toolActive;
  }
  set toolActive(on: boolean) {
    this.input.toolActive = on;
  }

  // -- Theme ------------------------------------------------------------------------

  /** Reads the theme's colour variables and re-colours everything. */
  refreshTheme() {
    const root = this.host.ownerDocument?.documentElement;
    if (root && typeof getComputedStyle === "function") {
      const cube = readTheme(this.host, this.colors);
      if (cube) this.cube.applyTheme(cube);
    }
    this.renderer?.setClearColor(this.colors.background, 1);
    this.ctx.wireShade = wireShade(this.colors.background);
    this.shading.setColors(this.colors);
    this.grid.setColor(this.colors.grid);
    this.pivotMarker.setColor(this.colors.emphasis);
    this.bodies.refreshTheme();
    this.layers.refreshTheme(this.colors);
    this.looks.restate();
    this.loop.requestRender();
  }

  themeColors(): Record<string, string> {
    return Object.fromEntries(Object.entries(this.colors).map(([k, c]) => [k, hexOf(c)]));
  }

  // -- Size and lifetime ----------------------------------------------------------------

  private observeSize() {
    if (typeof ResizeObserver === "undefined") return this.resize();
    this.resizeObserver = new ResizeObserver(([entry]) => {
      const shown = entry?.devicePixelContentBoxSize?.[0];
      inBrowserCallback(() => this.resize(shown && { width: shown.inlineSize, height: shown.blockSize }));
    });
    try {
      // The device pixels the host is shown in, which change also when it only moves by a fraction.
      this.resizeObserver.observe(this.host, { box: "device-pixel-content-box" });
    } catch {
      this.resizeObserver.observe(this.host);
    }
    this.resize();
  }

  resize(shown?: DevicePixels) {
    const ratio = this.loop.pixelRatio();
    const { width, height } = this.view.measure(this.host, ratio, shown);
    this.ctx.pixelRatio = ratio;
    this.loop.setSize(width, height, ratio);
    for (const body of this.bodies.all()) {
      body.setResolution(width, height);
      body.setPickResolution(width, height);
    }
    this.rig.aspect = width / height;
    if (this.renderer) this.loop.renderNow();
  }

  dispose() {
    if (this.disposed) return;
    this.disposed = true;
    this.loop.dispose();
    this.resizeObserver?.disconnect();
    this.input.dispose();
    this.bodies.dispose();
    this.layers.dispose();
    this.grid.dispose();
    this.cube.dispose();
    this.pivotMarker.dispose();
    this.picker.dispose();
    if (this.renderer) {
      this.renderer.dispose();
      this.renderer.forceContextLoss();
    }
    this.canvas.remove();
  }
}
