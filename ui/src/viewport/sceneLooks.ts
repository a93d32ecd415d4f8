/**
 * How the bodies of one viewport look: which are hidden, dimmed, recoloured,
 * moved or drawn on top, whether the ground grid shows, the highlight states
 * (permanent highlights, tool sets, the selection and the hover), the display
 * style, and the view-only section cut with its caps.
 */
import { Matrix4, Plane, Vector3 } from "three";
import type { Rgba } from "../mesh/qovr";
import { emptyStates, type BodyView, type DisplayOptions } from "./bodyView";
import type { CameraRig } from "./cameraRig";
import { hexOf, type ViewportColors } from "./colors";
import type { GroundGrid } from "./groundGrid";
import { buildStates, stateSignature, type HighlightSet, type PickRef } from "./highlights";
import type { SceneLayers } from "./layers/sceneLayers";
import type { BodyLook, SceneBodies } from "./sceneBodies";
import type { SectionPlane } from "./sectionStore";
import type { ViewportCanvas } from "./viewportCanvas";

const EMPTY_SIGNATURE = stateSignature(emptyStates());

/** The section as drawing and picking work with it. */
export interface DrawnSection {
  origin: Vector3;
  normal: Vector3;
}

/** The clipping plane keeping the side opposite the normal: normal -n, constant n·origin. */
export function clippingPlane(section: DrawnSection): Plane | null {
  if (section.normal.length() < 1e-12) return null;
  const n = section.normal.clone().normalize();
  return new Plane(n.clone().negate(), n.dot(section.origin));
}

export class SceneLooks {
  private section: DrawnSection | null = null;
  private sectionPlane: Plane | null = null;
  private sectionCaps = true;
  private permanent: PickRef[] = [];
  private highlightSets: HighlightSet[] = [];
  private selection: PickRef[] = [];
  private hover: PickRef | null = null;
  /** The highlight states each view was last given, so unchanged bodies are left alone. */
  private signatures = new WeakMap<BodyView, string>();

  constructor(
    private readonly look: BodyLook,
    private readonly bodies: SceneBodies,
    private readonly layers: SceneLayers,
    private readonly grid: GroundGrid,
    private readonly rig: CameraRig,
    private readonly colors: ViewportColors,
    private readonly canvas: ViewportCanvas,
    private readonly requestRender: () => void,
  ) {
    canvas.setData({
      onTop: "",
      section: "off",
      displayStyle: look.display.style,
      hiddenEdges: String(look.display.hiddenEdges),
    });
  }

  /** After the document bodies changed: the ground, the section and the highlight states follow. */
  meshReplaced() {
    this.fitGround();
    this.applySection();
    this.applyStates();
  }

  // -- Per-body switches ---------------------------------------------------------

  setVisibility(id: string, visible: boolean) {
    if (visible) this.look.hidden.delete(id);
    else this.look.hidden.add(id);
    this.bodies.applyVisibility(id);
    this.layers.colorMap.refreshVisibility();
    this.requestRender();
  }

  hiddenBodies(): string[] {
    return [...this.look.hidden];
  }

  setAppearance(id: string, color: Rgba | null) {
    if (color) this.look.appearance.set(id, color);
    else this.look.appearance.delete(id);
    this.bodies.setColor(id, color);
    this.layers.copies.refresh();
    this.requestRender();
  }

  setBodyMatrix(id: string, matrix: number[] | null) {
    const view = this.bodies.view(id);
    if (!view) return;
    view.setExtraMatrix(matrix ? new Matrix4().fromArray(matrix).transpose() : null);
    this.requestRender();
  }

  setOnTop(ids: readonly string[]) {
    this.look.onTop = new Set(ids);
    this.bodies.applyOnTop();
    this.canvas.setData({ onTop: [...this.look.onTop].sort().join(",") });
    this.requestRender();
  }

  /** Whether every body is dimmed (behind the sketcher). */
  get allDimmed(): boolean {
    return this.look.dimmedAll;
  }

  setDimmed(on: boolean) {
    this.look.dimmedAll = on;
    this.bodies.applyDimming();
    this.requestRender();
  }

  setDimmedBodies(ids: ReadonlySet<string> | readonly string[] | null) {
    this.look.dimmedSet = ids ? new Set(ids) : null;
    this.bodies.applyDimming();
    this.requestRender();
  }

  setGroundGrid(on: boolean) {
    this.grid.setOn(on, this.bodies.count > 0);
    this.requestRender();
  }

  /** Lays the ground grid under the document bodies, and the rig's scene sphere round them. */
  private fitGround() {
    this.grid.fit(this.bodies.box(), this.rig);
  }

  setRealistic(on: boolean) {
    this.look.realistic = on;
    this.bodies.applyRealistic();
  }

  // -- Highlights ------------------------------------------------------------------

  /** Permanent highlights: pick references, or bare entity names found in any body. */
  highlight(items: readonly (PickRef | string)[]) {
    const refs: PickRef[] = [];
    for (const item of items) {
      if (typeof item !== "string") {
        refs.push(item);
        continue;
      }
      for (const view of this.bodies.bodies()) {
        const bodyId = view.id;
        if (view.faceIndex.has(item)) refs.push({ bodyId, kind: "face", name: item });
        else if (view.edgeIndex.has(item)) refs.push({ bodyId, kind: "edge", name: item });
        else if (view.vertexIndex.has(item)) refs.push({ bodyId, kind: "vertex", name: item });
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

  /** Gives each body whose highlight states changed its new states. */
  applyStates() {
    const c = this.colors;
    const states = buildStates(
      this.bodies.byId,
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
    for (const view of this.bodies.bodies()) {
      const s = states.get(view.id);
      const signature = s ? stateSignature(s) : EMPTY_SIGNATURE;
      if ((this.signatures.get(view) ?? EMPTY_SIGNATURE) === signature) continue;
      this.signatures.set(view, signature);
      view.states = s ?? emptyStates();
      this.bodies.place(view);
      view.setStates(view.states);
    }
    this.requestRender();
  }

  /** Gives every body its states again, in colours a theme change has replaced. */
  restate() {
    this.signatures = new WeakMap();
    this.applyStates();
  }

  // -- Display and section ---------------------------------------------------------

  setDisplay(display: DisplayOptions) {
    this.look.display = { ...display };
    this.bodies.applyDisplay();
    this.canvas.setData({ displayStyle: display.style, hiddenEdges: String(display.hiddenEdges) });
    this.requestRender();
  }

  getDisplay(): DisplayOptions {
    return { ...this.look.display };
  }

  setSectionPlane(
    section: { origin: Vector3 | readonly number[]; normal: Vector3 | readonly number[] } | null,
  ) {
    this.section = section
      ? {
          origin: section.origin instanceof Vector3 ? section.origin.clone() : new Vector3(...section.origin),
          normal: section.normal instanceof Vector3 ? section.normal.clone() : new Vector3(...section.normal),
        }
      : null;
    this.sectionPlane = this.section ? clippingPlane(this.section) : null;
    this.applySection();
    for (const view of this.bodies.bodies()) this.bodies.place(view);
    this.canvas.setData({ section: this.sectionPlane ? "on" : "off" });
    this.requestRender();
  }

  getSectionPlane(): SectionPlane | null {
    return this.section
      ? { origin: this.section.origin.toArray(), normal: this.section.normal.toArray() }
      : null;
  }

  setSectionCaps(on: boolean) {
    this.sectionCaps = on;
    this.applySection();
    this.requestRender();
  }

  /** Cuts every view and the colour maps at the section, caps sized to the scene. */
  applySection() {
    const capSize = 4 * this.rig.sceneRadius;
    this.bodies
      .all()
      .forEach((view, order) => view.setSection(this.sectionPlane, order, capSize, this.sectionCaps));
    this.layers.setSection(this.sectionPlane);
  }

  sectionBounds(): { lo: [number, number, number]; hi: [number, number, number] } | null {
    const box = this.bodies.visibleBox();
    return box.isEmpty() ? null : { lo: box.min.toArray(), hi: box.max.toArray() };
  }

  /** The cut as drawing and picking see it: the plane clipped at (null when none cuts), where, and whether capped. */
  get cut(): { plane: Plane; at: DrawnSection; capped: boolean } | null {
    return this.sectionPlane && this.section
      ? { plane: this.sectionPlane, at: this.section, capped: this.sectionCaps }
      : null;
  }
}
