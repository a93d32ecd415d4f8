/**
 * The render loop of one viewport: a frame drawn on request (at most one per
 * animation frame, more while the camera animates), ambient occlusion before
 * each frame, jittered frames accumulated while the view rests, the lights
 * and the reflection environment, the graphics settings that steer them, and
 * the frame-rate measurement.
 *
 * Frames drawn while the camera moves leave the canvas's multisampling to the
 * frames at rest: they draw into a single-sampled target copied to the canvas,
 * and once the view rests it is drawn again straight to the canvas. A software
 * renderer spends most of a frame on the samples, and a moving picture has no
 * use for them.
 */
import {
  DirectionalLight,
  HemisphereLight,
  NoToneMapping,
  PMREMGenerator,
  Vector2,
  WebGLRenderTarget,
  type Material,
  type Plane,
  type Scene,
  type Sphere,
  type Texture,
  type WebGLRenderer,
} from "three";
import { RoomEnvironment } from "three/examples/jsm/environments/RoomEnvironment.js";
import { afterStartup } from "../registry/startup";
import type { CameraRig } from "./cameraRig";
import type { ViewportColors } from "./colors";
import { GRAPHICS_PRESETS, isSoftwareRendererName, type GraphicsSettings } from "./graphicsSettings";
import { TONE_MAP_INDEX, type Shading } from "./materials";
import { RenderPasses, jitter } from "./passes";
import type { ViewCube } from "./viewCube";
import { restoreGivenOrders } from "./vertexOrder";
import type { ViewportCanvas } from "./viewportCanvas";

export interface FpsResult {
  fps: number;
  frames: number;
  avgFrameMs: number;
  maxFrameMs: number;
  triangles: number;
}

export interface FrameTiming {
  now: () => number;
  requestFrame: (cb: () => void) => number;
  cancelFrame: (id: number) => void;
}

/** What the loop asks of the scene it draws. */
export interface DrawnScene {
  /** What is drawn beyond the document bodies, for the camera's depth range; null when nothing. */
  drawnSphere(): Sphere | null;
  /** Places what follows the camera, before each frame. */
  follow(camera: CameraRig["camera"]): void;
  /** The section plane occlusion clips at. */
  sectionPlane(): Plane | null;
  triangleCount(): number;
}

const AA_WAIT_MS = 120;
const AA_SLICE_MS = 8;

/** Whether a frame is drawn while the camera moves: it animates, the frame rate is measured, or it moved lately. */
export function isInteractionFrame(motion: {
  animating: boolean;
  continuous: boolean;
  sinceMoveMs: number;
}): boolean {
  return motion.animating || motion.continuous || motion.sinceMoveMs < AA_WAIT_MS;
}

export class RenderLoop {
  private settings: GraphicsSettings = { ...GRAPHICS_PRESETS.quality };
  private readonly passes: RenderPasses | null = null;
  private readonly headlight = new DirectionalLight(0xffffff, 1.4);
  private environment: WebGLRenderTarget | null = null;
  private environmentSize = 0;
  private cancelUpgrade: (() => void) | null = null;
  private cancelWarming: (() => void) | null = null;
  private warmed = false;
  private frameId: number | null = null;
  private aaId: number | null = null;
  /** Set while the frame rate is measured: every frame draws the next. */
  private continuous = false;
  private frames = 0;
  private drawCalls = 0;
  private lastMove = -Infinity;
  /** The canvas holds a frame drawn while moving, which the view at rest replaces. */
  private showsInteraction = false;
  private listeners = new Set<() => void>();
  private disposed = false;

  constructor(
    private readonly renderer: WebGLRenderer | null,
    private readonly scene: Scene,
    private readonly rig: CameraRig,
    private readonly cube: ViewCube,
    private readonly shading: Shading,
    private readonly colors: ViewportColors,
    private readonly canvas: ViewportCanvas,
    private readonly drawn: DrawnScene,
    private readonly timing: FrameTiming,
  ) {
    scene.add(new HemisphereLight(0xffffff, 0x3a4048, 0.4));
    scene.add(this.headlight, this.headlight.target);
    if (renderer) {
      renderer.localClippingEnabled = true;
      renderer.autoClear = false;
      renderer.toneMapping = NoToneMapping;
      this.passes = new RenderPasses(renderer, 1, 1);
      this.shading.uniforms.kAoMap.value = this.passes.blurred.texture;
    }
    canvas.setData({ frames: "0", aa: "0" });
    this.applyGraphicsData();
  }

  // -- Graphics settings ------------------------------------------------------------

  /** Applies a whole settings record; answers the one it replaced. */
  setGraphics(settings: GraphicsSettings): GraphicsSettings {
    const before = this.settings;
    this.settings = { ...settings };
    this.shading.uniforms.kToneMap.value = TONE_MAP_INDEX[settings.toneMapping];
    if (this.renderer) this.renderer.toneMappingExposure = settings.exposure;
    this.scene.environmentIntensity = settings.realisticMaterials ? 0.75 : 0.55;
    if (settings.envSize < this.environmentSize) this.buildEnvironment(settings.envSize);
    if (!settings.ao || settings.aoIntensity <= 0) this.shading.uniforms.kAoOn.value = false;
    this.applyGraphicsData();
    return before;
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
    this.canvas.setData({ graphics: parts.filter(Boolean).join(" ") });
  }

  /** Device pixels per CSS pixel as the settings limit and scale them, at least 0.5. */
  pixelRatio(): number {
    const device = typeof window === "undefined" ? 1 : window.devicePixelRatio || 1;
    const s = this.settings;
    const limited = s.maxPixelRatio > 0 ? Math.min(device, s.maxPixelRatio) : device;
    return Math.max(0.5, limited * s.resolutionScale);
  }

  /** Sizes the drawing buffer and the passes' targets to the canvas. */
  setSize(width: number, height: number, ratio: number) {
    const renderer = this.renderer;
    if (!renderer) return;
    renderer.setPixelRatio(ratio);
    renderer.setSize(width, height, false);
    const size = renderer.getDrawingBufferSize(new Vector2());
    this.passes?.setSize(size.x, size.y);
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

  // -- Frames ---------------------------------------------------------------------------

  onRender(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  requestRender() {
    if (this.disposed) return;
    this.stopAccumulation();
    if (this.frameId !== null) return;
    this.frameId = this.timing.requestFrame(() => {
      this.frameId = null;
      this.drawFrame();
    });
  }

  renderNow() {
    if (this.frameId !== null) {
      this.timing.cancelFrame(this.frameId);
      this.frameId = null;
    }
    this.drawFrame();
  }

  now(): number {
    return this.timing.now();
  }

  /** The view moved just now; anti-aliasing waits until it rests. */
  moved() {
    this.lastMove = this.timing.now();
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
      this.timing.cancelFrame(this.aaId);
      this.aaId = null;
    }
  }

  private occlusionOn() {
    return this.settings.ao && this.settings.aoIntensity > 0 && !!this.passes;
  }

  private prepare() {
    const animating = this.rig.step(this.timing.now());
    if (animating) this.moved();
    this.rig.aspect = this.canvas.width / Math.max(this.canvas.height, 1);
    this.rig.drawnSphere = this.drawn.drawnSphere();
    this.rig.update();
    const r = this.rig;
    this.headlight.position
      .copy(r.position())
      .addScaledVector(r.up(), 0.6 * r.distance)
      .addScaledVector(r.right(), -0.3 * r.distance);
    this.headlight.target.position.copy(r.target);
    this.headlight.target.updateMatrixWorld();
    // Made once something that reflects it is drawn: the empty view of the start does without it.
    if (this.renderer && !this.environment && (this.rig.drawnSphere || this.drawn.triangleCount() > 0))
      this.buildEnvironment(64);
    this.drawn.follow(r.camera);
    return animating;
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
      section: this.drawn.sectionPlane(),
    });
    const size = this.renderer!.getDrawingBufferSize(new Vector2());
    this.shading.uniforms.kAoTexel.value.set(1 / size.x, 1 / size.y);
    this.shading.uniforms.kAoOn.value = true;
  }

  /** Draws a frame; one asked for at rest is drawn as the view at rest, whatever the camera did. */
  private drawFrame(atRest = false) {
    if (this.disposed) return;
    const animating = this.prepare();
    const interaction =
      !atRest &&
      !!this.passes &&
      isInteractionFrame({
        animating,
        continuous: this.continuous,
        sinceMoveMs: this.timing.now() - this.lastMove,
      });
    const renderer = this.renderer;
    if (renderer) {
      this.drawOcclusion(0);
      this.drawScene(interaction ? this.passes!.moving : null, this.rig.camera);
      this.drawCalls = renderer.info.render.calls;
      if (interaction) this.passes!.showMoving();
      this.cube.follow(this.rig.quat);
      this.cube.draw(renderer, this.canvas.width, this.canvas.height);
    }
    this.showsInteraction = interaction;
    this.frames++;
    this.canvas.setData({ frames: String(this.frames), aa: "0" });
    for (const listener of [...this.listeners]) listener();
    if (this.passes) this.passes.samples = 0;
    if (animating || this.continuous) {
      this.requestRender();
      return;
    }
    this.scheduleRest();
    this.scheduleEnvironmentUpgrade();
    this.scheduleWarming();
  }

  /** Clears target (the canvas when null) to the background and draws the scene into it. */
  private drawScene(target: WebGLRenderTarget | null, camera: CameraRig["camera"]) {
    const renderer = this.renderer!;
    this.shading.movingFrame = target !== null && target === this.passes?.moving;
    renderer.setRenderTarget(target);
    renderer.setClearColor(this.colors.background, 1);
    renderer.clear(true, true, true);
    renderer.render(this.scene, camera);
    restoreGivenOrders();
    this.shading.movingFrame = false;
  }

  // -- Anti-aliasing at rest ------------------------------------------------------------

  /**
   * Once the camera has rested for a while: a frame drawn while moving is
   * drawn again at rest, and then (when asked) samples are accumulated in
   * slices, so the view at rest looks the same however it was reached.
   */
  private scheduleRest() {
    const accumulate = this.settings.aaAtRest && !!this.passes && !!this.renderer;
    if ((!accumulate && !this.showsInteraction) || this.continuous) return;
    const { now, requestFrame } = this.timing;
    const step = () => {
      this.aaId = null;
      if (this.frameId !== null || this.rig.anim || this.disposed) return;
      if (now() - this.lastMove < AA_WAIT_MS) {
        this.aaId = requestFrame(step);
        return;
      }
      if (this.showsInteraction) {
        this.drawFrame(true);
        return;
      }
      if (!accumulate) return;
      const deadline = now() + AA_SLICE_MS;
      while (this.passes!.samples < this.settings.aaFrames && now() < deadline) this.accumulateSample();
      if (this.passes!.samples >= 4) this.presentAccumulation();
      if (this.passes!.samples < this.settings.aaFrames) this.aaId = requestFrame(step);
    };
    this.aaId = requestFrame(step);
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
    this.drawScene(passes.frame, camera);
    camera.clearViewOffset();
    passes.accumulate();
    renderer.setRenderTarget(null);
  }

  private presentAccumulation() {
    const renderer = this.renderer!;
    this.passes!.present();
    this.cube.draw(renderer, this.canvas.width, this.canvas.height);
    this.canvas.setData({ aa: String(this.passes!.samples) });
  }

  /** Accumulates every remaining sample at once and shows them. */
  convergeNow() {
    if (!this.passes || !this.renderer || !this.settings.aaAtRest) return;
    this.stopAccumulation();
    this.rig.update();
    while (this.passes.samples < this.settings.aaFrames) this.accumulateSample();
    this.presentAccumulation();
  }

  // -- The reflection environment ------------------------------------------------------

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

  /**
   * A small environment comes first; the one the settings ask for follows once the view rests
   * and the page's start-up has ended (its answers and documents come first).
   */
  private scheduleEnvironmentUpgrade() {
    if (
      !this.renderer ||
      !this.environment ||
      this.environmentSize >= this.settings.envSize ||
      this.cancelUpgrade
    )
      return;
    this.cancelUpgrade = afterStartup(() => {
      this.cancelUpgrade = null;
      if (this.disposed) return;
      this.buildEnvironment(this.settings.envSize);
      this.requestRender();
    });
  }

  // -- Programs made ahead --------------------------------------------------------------

  /**
   * Face programs carry the highlight code only while a face or body has a state, so the first
   * hover or selection would wait for its program to be made (a software renderer takes a good
   * part of a second); edges draw with a program of their own while the view moves, which the
   * first drag would wait for. Once the page's start-up has ended and bodies are shown, those
   * programs are handed to the driver, which may make them beside the page; faces and edges keep
   * drawing with their own.
   */
  private scheduleWarming() {
    if (!this.renderer || this.warmed || this.cancelWarming || this.drawn.triangleCount() === 0) return;
    this.cancelWarming = afterStartup(() => {
      this.cancelWarming = null;
      if (this.disposed || this.warmed) return;
      this.warmed = true;
      const renderer = this.renderer!;
      this.shading.warmStates = true;
      try {
        void renderer.compileAsync(this.scene, this.rig.camera).catch(() => undefined);
      } finally {
        this.shading.warmStates = false;
      }
      // The compile made the new programs the materials' current ones: back to their own.
      this.scene.traverse((object) => {
        const material = (object as { material?: Material }).material;
        if (
          material &&
          !Array.isArray(material) &&
          (material.userData.kelda || material.userData.edgeVariant)
        )
          material.needsUpdate = true;
      });
    });
  }

  // -- Pictures and measurement ----------------------------------------------------------

  async screenshot(): Promise<Blob> {
    if ((this.passes?.samples ?? 0) === 0 || this.frameId !== null || this.showsInteraction) {
      if (this.frameId !== null) this.timing.cancelFrame(this.frameId);
      this.frameId = null;
      this.drawFrame(true);
    }
    this.convergeNow();
    return new Promise((resolve, reject) =>
      this.canvas.element.toBlob(
        (blob) => (blob ? resolve(blob) : reject(new Error("toBlob failed"))),
        "image/png",
      ),
    );
  }

  measureFps(duration = 3000, orbit = true): Promise<FpsResult> {
    const { now, requestFrame } = this.timing;
    return new Promise((resolve) => {
      this.continuous = true;
      this.stopAccumulation();
      const start = now();
      let last = start;
      let frames = 0;
      let max = 0;
      const tick = () => {
        const time = now();
        if (frames > 0) max = Math.max(max, time - last);
        last = time;
        if (time - start >= duration) {
          this.continuous = false;
          const intervals = Math.max(frames - 1, 0);
          const elapsed = Math.max(time - start, 1);
          resolve({
            fps: (intervals * 1000) / elapsed,
            frames,
            avgFrameMs: intervals ? elapsed / intervals : 0,
            maxFrameMs: max,
            triangles: this.drawn.triangleCount(),
          });
          this.requestRender();
          return;
        }
        if (orbit) this.rig.orbit(0.01, 0);
        this.lastMove = time;
        this.drawFrame();
        frames++;
        requestFrame(tick);
      };
      requestFrame(tick);
    });
  }

  dispose() {
    if (this.disposed) return;
    this.disposed = true;
    if (this.frameId !== null) this.timing.cancelFrame(this.frameId);
    this.stopAccumulation();
    this.cancelUpgrade?.();
    this.cancelWarming?.();
    this.passes?.dispose();
    this.environment?.dispose();
  }
}
