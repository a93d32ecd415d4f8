/**
 * The bodies one viewport shows: a BodyView per document body in the mesh's
 * order, their shared geometry, the instanced batches repeated bodies are
 * drawn in, the pick id ranges, and the preview and difference bodies laid
 * over them. How a body looks (hidden, dimmed, coloured, on top) is the scene
 * looks' to decide; a new view takes it from the BodyLook.
 */
import { Box3, Group, type Object3D, type Sphere } from "three";
import type { MeshBody, QovrMesh, Rgba } from "../mesh/qovr";
import { BodyView, DEFAULT_DISPLAY, type DisplayOptions, type ViewContext } from "./bodyView";
import { DEFAULT_EDGE_PX, DEFAULT_LOD_PX, InstancedBatch, batchGroups, drawsOwn } from "./batching";
import type { CameraRig } from "./cameraRig";
import type { ColorRole } from "./colors";
import { BodyGeometryCache } from "./geometryCache";
import { GRAPHICS_PRESETS } from "./graphicsSettings";
import { assignPickRanges, type PickRange } from "./pickIds";
import type { ViewportCanvas } from "./viewportCanvas";

export interface MeshCounts {
  reused: number;
  created: number;
  removed: number;
}

/** The per-body looks every view is made with, kept by the scene looks. */
export class BodyLook {
  display: DisplayOptions = { ...DEFAULT_DISPLAY };
  realistic = GRAPHICS_PRESETS.quality.realisticMaterials;
  readonly hidden = new Set<string>();
  dimmedAll = false;
  dimmedSet: Set<string> | null = null;
  readonly appearance = new Map<string, Rgba>();
  onTop = new Set<string>();

  dimmed(id: string): boolean {
    return this.dimmedAll || (this.dimmedSet?.has(id) ?? false);
  }
}

export class SceneBodies {
  /** The scene group the bodies drawn on their own, and the batches, hang in. */
  private readonly group = new Group();
  private readonly cache = new BodyGeometryCache();
  private views = new Map<string, BodyView>();
  private order: string[] = [];
  private batches = new Map<string, InstancedBatch>();
  private batchOf = new Map<string, string>();
  private pickRanges: PickRange[] = [];
  private previewViews = new Map<string, BodyView>();
  private previewRoles = new Map<string, string>();
  private diffViews = new Map<string, BodyView>();
  private batching = true;
  private lodPx = DEFAULT_LOD_PX;
  private edgePx = DEFAULT_EDGE_PX;

  constructor(
    private readonly scene: Object3D,
    private readonly pickScene: Object3D,
    private readonly ctx: ViewContext,
    private readonly look: BodyLook,
    private readonly canvas: ViewportCanvas,
  ) {
    scene.add(this.group);
    canvas.setData({ meshLoaded: "false", revision: "", preview: "off", diff: "off" });
  }

  // -- The document bodies -------------------------------------------------------

  /** Shows or hides every document body at once (a simulation result is drawn in their place). */
  setShown(shown: boolean) {
    this.group.visible = shown;
  }

  /** Replaces the document bodies; unchanged bodies keep their views and GPU data. */
  replace(mesh: QovrMesh, revision?: number): MeshCounts {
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
      created++;
    }
    for (const [id, view] of this.views)
      if (!incoming.has(id)) {
        this.removeView(view);
        this.views.delete(id);
        removed++;
      }
    this.order = next;
    this.pickRanges = assignPickRanges(this.order.map((id) => ({ id, ...this.views.get(id)!.counts() })));
    this.pickRanges.forEach((range) => this.views.get(range.bodyId)!.setPickBase(range.base));
    this.rebuildBatches();
    this.applyPreviewRoles();
    for (const view of this.all()) view.setResolution(this.canvas.width, this.canvas.height);
    this.canvas.setData({
      meshLoaded: String(this.order.length > 0),
      revision: revision === undefined ? "" : String(revision),
    });
    return { reused, created, removed };
  }

  private makeView(body: MeshBody): BodyView {
    const look = this.look;
    const id = body.meta.id;
    const view = new BodyView(body, this.cache.acquire(body), this.ctx);
    view.display = { ...look.display };
    view.realistic = look.realistic;
    view.visible = !look.hidden.has(id);
    view.group.visible = view.visible;
    view.onTop = look.onTop.has(id) && view.isDisplay;
    view.dimmed = look.dimmed(id);
    view.colorOverride = look.appearance.get(id) ?? null;
    return view;
  }

  private removeView(view: BodyView) {
    view.dispose();
    this.cache.release(view.shared);
  }

  /** Regroups like bodies into instanced batches and decides who draws alone. */
  rebuildBatches() {
    const views = this.bodies();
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
        batch = new InstancedBatch(
          members,
          this.group,
          this.ctx.shading,
          this.ctx.colors.edge,
          this.pickScene,
        );
        this.batches.set(key, batch);
      }
      for (const m of members) this.batchOf.set(m.id, key);
    }
    for (const view of views) this.place(view);
  }

  /** Draws a view on its own or hands it to its batch. */
  place(view: BodyView) {
    const own = drawsOwn(view, this.batchOf.has(view.id), this.look.dimmedAll);
    if (own) {
      view.ensureBuilt();
      if (!view.group.parent) this.group.add(view.group);
      if (!view.pickGroup.parent) this.pickScene.add(view.pickGroup);
    } else {
      view.group.removeFromParent();
      view.pickGroup.removeFromParent();
    }
  }

  setBatching(on: boolean) {
    this.batching = on;
    this.rebuildBatches();
  }

  setLodOptions(options: { lodPx?: number; edgePx?: number }) {
    this.lodPx = options.lodPx ?? this.lodPx;
    this.edgePx = options.edgePx ?? this.edgePx;
  }

  /** Gives each batch the members it draws this frame, at their levels of detail for this camera. */
  follow(camera: CameraRig["camera"]) {
    for (const [key, batch] of this.batches) {
      const members = batch.views.filter(
        (v) => v.visible && v.group.parent === null && this.batchOf.get(v.id) === key,
      );
      batch.update(
        members,
        camera,
        { width: this.canvas.width, height: this.canvas.height },
        { lodPx: this.lodPx, edgePx: this.edgePx },
      );
    }
  }

  // -- Previews and differences --------------------------------------------------

  /** Shows the preview bodies of the feature being edited. */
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
        view.visible = !this.look.hidden.has(body.meta.id);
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
    this.canvas.setData({ preview: mesh ? String(keep.size) : "off" });
  }

  /** A body the preview rebuilds shows as a ghost; one it removes is hidden. */
  private applyPreviewRoles() {
    for (const view of this.bodies()) {
      const role = this.previewRoles.get(view.id);
      const ghost = role === "result";
      if (view.ghost !== ghost) {
        view.setGhost(ghost);
        this.place(view);
      }
      view.setVisible(!this.look.hidden.has(view.id) && role !== "removed");
    }
  }

  /** Shows the branch-difference bodies. */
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
    this.canvas.setData({ diff: mesh ? [...keep.keys()].sort().join(",") || "none" : "off" });
  }

  /** Tool colours are kept by role, so a theme change re-colours them. */
  private setToolRole(view: BodyView, role: ColorRole) {
    view.toolSource = role;
    view.setPreviewTool(this.ctx.colors[role]);
  }

  previewBodies(): string[] {
    return [...this.previewViews.keys()];
  }
  diffBodies(): string[] {
    return [...this.diffViews.keys()];
  }

  // -- What the looks change -----------------------------------------------------

  /** Shows or hides a body and its previews as the hidden set and the preview's roles say. */
  applyVisibility(id: string) {
    const visible = !this.look.hidden.has(id);
    this.views.get(id)?.setVisible(visible && this.previewRoles.get(id) !== "removed");
    for (const [key, p] of this.previewViews) if (key.endsWith(`:${id}`)) p.setVisible(visible);
  }

  setColor(id: string, color: Rgba | null) {
    this.views.get(id)?.setColor(color);
    this.rebuildBatches();
  }

  /** Applies the dimming of every body and batch. */
  applyDimming() {
    for (const view of this.bodies()) {
      view.setDimmed(this.look.dimmed(view.id));
      this.place(view);
    }
    for (const batch of this.batches.values()) batch.setDimmed(this.look.dimmedAll);
  }

  applyOnTop() {
    for (const view of this.bodies()) {
      view.setOnTop(this.look.onTop.has(view.id));
      this.place(view);
    }
  }

  applyDisplay() {
    for (const view of this.all()) view.setDisplay(this.look.display);
    for (const batch of this.batches.values()) batch.wire = this.look.display.style === "wireframe";
  }

  applyRealistic() {
    for (const view of this.all()) view.setRealistic(this.look.realistic);
    this.rebuildBatches();
  }

  /** Re-colours tool bodies and edges after a theme change. */
  refreshTheme() {
    for (const view of this.all()) {
      if (view.toolSource) view.setPreviewTool(this.ctx.colors[view.toolSource as ColorRole]);
      view.refreshTheme();
    }
    for (const batch of this.batches.values()) batch.wireShade = this.ctx.wireShade;
  }

  // -- Queries --------------------------------------------------------------------

  /** The document bodies' views, in mesh order. */
  bodies(): BodyView[] {
    return this.order.map((id) => this.views.get(id)!);
  }

  /** Every view: the document bodies, then the previews, then the differences. */
  all(): BodyView[] {
    return [...this.bodies(), ...this.previewViews.values(), ...this.diffViews.values()];
  }

  view(id: string): BodyView | undefined {
    return this.views.get(id);
  }

  /** The document bodies' views by id. */
  get byId(): ReadonlyMap<string, BodyView> {
    return this.views;
  }

  get count(): number {
    return this.order.length;
  }

  bodyIds(): string[] {
    return [...this.order];
  }

  /** The box of the document bodies as the mesh places them. */
  box(): Box3 {
    const box = new Box3();
    for (const view of this.bodies()) if (!view.box.isEmpty()) box.union(view.box);
    return box;
  }

  /** The box of the visible bodies, moved by their transient placements. */
  visibleBox(): Box3 {
    const box = new Box3();
    for (const view of this.bodies()) {
      if (!view.visible || view.box.isEmpty()) continue;
      const b = view.box.clone();
      if (view.extraMatrix) b.applyMatrix4(view.extraMatrix);
      box.union(b);
    }
    return box;
  }

  /** What is drawn beyond the document bodies' own boxes: previews, differences, moved bodies. */
  drawnBox(): Box3 {
    const box = new Box3();
    for (const view of [...this.previewViews.values(), ...this.diffViews.values()])
      if (view.visible && !view.box.isEmpty()) box.union(view.box);
    for (const id of this.order) {
      const view = this.views.get(id)!;
      if (view.extraMatrix && !view.box.isEmpty()) box.union(view.box.clone().applyMatrix4(view.extraMatrix));
    }
    return box;
  }

  /** The bounding sphere of a body moved by its transient placement. */
  movedSphere(view: BodyView): Sphere {
    const sphere = view.boundingSphere.clone();
    if (view.extraMatrix) sphere.applyMatrix4(view.extraMatrix);
    return sphere;
  }

  triangleCount(): number {
    let n = 0;
    for (const view of this.bodies()) n += (view.local.indices.length / 3) | 0;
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

  /** The batches, for the picking drawing. */
  batchList(): Iterable<InstancedBatch> {
    return this.batches.values();
  }

  dispose() {
    for (const view of this.all()) this.removeView(view);
    for (const batch of this.batches.values()) batch.dispose();
    this.views.clear();
    this.previewViews.clear();
    this.diffViews.clear();
    this.batches.clear();
  }
}
