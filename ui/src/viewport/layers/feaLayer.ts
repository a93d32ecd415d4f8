/**
 * The simulation setup's markers over the model: the faces, edges and points
 * each condition acts on, tinted by its role, and glyphs (arrows, anchors,
 * rollers, dots, double arrows) that keep their size on screen at any zoom
 * unless they are given in model units. A marker can be emphasised (selected,
 * or edited) while the others are dimmed.
 */
import {
  BufferGeometry,
  Color,
  ConeGeometry,
  CylinderGeometry,
  DoubleSide,
  Float32BufferAttribute,
  Group,
  LineBasicMaterial,
  LineSegments,
  Mesh,
  MeshBasicMaterial,
  Points,
  PointsMaterial,
  Quaternion,
  SphereGeometry,
  Vector3,
  type Box3,
  type Camera,
  type Material,
  type Object3D,
} from "three";
import type { ViewportColors } from "../colors";
import type { Shading } from "../materials";
import { FeaResultLayer, type FeaResultParts } from "./feaResultLayer";

export type FeaRole = "support" | "load" | "thermal" | "contact" | "axis1" | "axis2" | "axis3";
export type FeaGlyphShape = "arrow" | "anchor" | "roller" | "dot" | "double";
type V3 = readonly [number, number, number] | readonly number[];

export interface FeaGlyph {
  shape: FeaGlyphShape;
  role: FeaRole;
  at: V3;
  dir: V3;
  size: number;
  tail?: boolean;
  world?: boolean;
  /** An arrow that starts at the point instead of ending there. */
  from?: boolean;
}

export interface FeaLayerMarker {
  id: string;
  role: FeaRole;
  fill: { triangles: Float32Array; lines: Float32Array; points: Float32Array };
  glyphs: readonly FeaGlyph[];
}

/** Material axes of one body: arrows coloured by axis and the line of a cylindrical axis. */
export interface FeaAxesMarker extends FeaLayerMarker {
  /** Drawn emphasised: the axes being edited. */
  emphasised: boolean;
}

/**
 * What the layer shows: the markers, the one emphasised, and whether the others
 * are dimmed; or a result with its surface and pieces.
 */
export interface FeaScene extends FeaResultParts {
  markers: readonly FeaLayerMarker[];
  emphasis: string | null;
  dim: boolean;
  axes?: readonly FeaAxesMarker[];
}

const FILL_OPACITY = 0.35;
const DIM_OPACITY = 0.12;
const UP = new Vector3(0, 1, 0);

/** Unit glyph parts, shared by every glyph: a shaft and head along +Y, a dot, a foot. */
const PARTS = {
  shaft: new CylinderGeometry(0.035, 0.035, 0.7, 8).translate(0, -0.35, 0),
  head: new ConeGeometry(0.11, 0.3, 12).translate(0, -0.15, 0).rotateX(Math.PI),
  tail: new CylinderGeometry(0.06, 0.06, 0.12, 8).translate(0, -0.94, 0),
  dot: new SphereGeometry(0.5, 12, 8),
  anchorCone: new ConeGeometry(0.35, 0.55, 4).translate(0, -0.28, 0).rotateX(Math.PI),
  foot: new CylinderGeometry(0.45, 0.45, 0.06, 16).translate(0, -0.6, 0),
  roller: new SphereGeometry(0.2, 10, 8).translate(0, -0.2, 0),
};

function roleColor(colors: ViewportColors, role: FeaRole): Color {
  switch (role) {
    case "support":
      return colors.feaSupport;
    case "thermal":
      return colors.feaThermal;
    case "contact":
      return colors.feaContact;
    case "axis1":
      return colors.feaAxis1;
    case "axis2":
      return colors.feaAxis2;
    case "axis3":
      return colors.feaAxis3;
    default:
      return colors.feaLoad;
  }
}

/** A glyph as parts around its point, pointing along +Y of its own frame (the tip at the point). */
function glyphParts(shape: FeaGlyphShape, tail: boolean): BufferGeometry[] {
  switch (shape) {
    case "arrow":
      return tail ? [PARTS.shaft, PARTS.head, PARTS.tail] : [PARTS.shaft, PARTS.head];
    case "double":
      return [PARTS.shaft, PARTS.head];
    case "anchor":
      return [PARTS.anchorCone, PARTS.foot];
    case "roller":
      return [PARTS.anchorCone, PARTS.roller];
    default:
      return [PARTS.dot];
  }
}

interface Placed {
  object: Object3D;
  size: number;
  world: boolean;
}

export class FeaLayer {
  readonly group = new Group();
  private placed: Placed[] = [];
  private materials: Material[] = [];
  private geometries: BufferGeometry[] = [];
  private glyphs = 0;
  private markerCount = 0;
  private axesGlyphs = 0;
  private scene: FeaScene | null = null;
  /** The result surface and its pieces, in a group of their own beside the markers. */
  readonly result: FeaResultLayer;

  constructor(
    private colors: ViewportColors,
    shading: Shading | null = null,
  ) {
    this.result = new FeaResultLayer(shading);
    this.group.name = "fea-markers";
    this.group.renderOrder = 900;
  }

  /**
   * The canvas dataset value: a result's surface key and triangle count, else
   * "glyphs:" and the glyph count, or "off" with nothing shown.
   */
  get label(): string {
    return this.scene === null ? "off" : (this.result.label ?? "glyphs:" + this.glyphs);
  }

  info(): { markers: number; glyphs: number; axes: number } | null {
    return this.scene === null
      ? null
      : { markers: this.markerCount, glyphs: this.glyphs, axes: this.axesGlyphs };
  }

  set(scene: FeaScene | null) {
    this.clear();
    this.scene = scene;
    this.result.set(scene);
    if (!scene) return;
    this.markerCount = scene.markers.length;
    for (const marker of scene.markers) {
      const faded = scene.dim && scene.emphasis !== marker.id;
      const strong = scene.emphasis === marker.id;
      const color = roleColor(this.colors, marker.role);
      this.addFill(marker, color, faded, strong);
      for (const glyph of marker.glyphs) this.addGlyph(glyph, roleColor(this.colors, glyph.role), faded);
    }
    const axes = scene.axes ?? [];
    const editing = axes.some((a) => a.emphasised);
    for (const marker of axes) {
      const faded = editing && !marker.emphasised;
      this.addFill(marker, this.colors.feaMesh, faded, marker.emphasised);
      for (const glyph of marker.glyphs) {
        const size = marker.emphasised ? glyph.size * 1.25 : glyph.size;
        this.addGlyph({ ...glyph, size }, roleColor(this.colors, glyph.role), faded);
        this.glyphs--;
        this.axesGlyphs++;
      }
    }
  }

  private material<M extends Material>(m: M): M {
    this.materials.push(m);
    return m;
  }

  private geometry(array: Float32Array): BufferGeometry {
    const g = new BufferGeometry();
    g.setAttribute("position", new Float32BufferAttribute(array, 3));
    this.geometries.push(g);
    return g;
  }

  private addFill(marker: FeaLayerMarker, color: Color, faded: boolean, strong: boolean) {
    const opacity = faded ? DIM_OPACITY : strong ? 0.6 : FILL_OPACITY;
    const { triangles, lines, points } = marker.fill;
    if (triangles.length > 0) {
      const mesh = new Mesh(
        this.geometry(triangles),
        this.material(
          new MeshBasicMaterial({
            color,
            transparent: true,
            opacity,
            side: DoubleSide,
            depthWrite: false,
            polygonOffset: true,
            polygonOffsetFactor: -2,
            polygonOffsetUnits: -2,
          }),
        ),
      );
      mesh.renderOrder = 900;
      this.group.add(mesh);
    }
    if (lines.length > 0)
      this.group.add(
        new LineSegments(
          this.geometry(lines),
          this.material(
            new LineBasicMaterial({ color, transparent: true, opacity: faded ? 0.25 : 1, depthTest: false }),
          ),
        ),
      );
    if (points.length > 0)
      this.group.add(
        new Points(
          this.geometry(points),
          this.material(
            new PointsMaterial({
              color,
              size: 7,
              sizeAttenuation: false,
              transparent: true,
              opacity: faded ? 0.25 : 1,
              depthTest: false,
            }),
          ),
        ),
      );
  }

  private addGlyph(glyph: FeaGlyph, color: Color, faded: boolean) {
    const material = this.material(
      new MeshBasicMaterial({ color, transparent: faded, opacity: faded ? 0.3 : 1, depthTest: false }),
    );
    const holder = new Group();
    holder.position.set(glyph.at[0], glyph.at[1], glyph.at[2]);
    const dir = new Vector3(glyph.dir[0], glyph.dir[1], glyph.dir[2]);
    if (dir.lengthSq() > 1e-24) {
      // Arrows end at the point: their tip is at the origin of their frame, the body behind it.
      holder.quaternion.copy(new Quaternion().setFromUnitVectors(UP, dir.normalize().negate()));
    }
    for (const part of glyphParts(glyph.shape, glyph.tail === true)) {
      const mesh = new Mesh(part, material);
      mesh.renderOrder = 950;
      // An arrow from the point: the shaft leaves the point, the head sits at its far end.
      if (glyph.from === true && part === PARTS.head) mesh.position.set(0, -1, 0);
      holder.add(mesh);
    }
    if (glyph.shape === "double") {
      const back = new Group();
      back.rotation.z = Math.PI;
      for (const part of [PARTS.shaft, PARTS.head]) back.add(new Mesh(part, material));
      holder.add(back);
    }
    this.group.add(holder);
    this.placed.push({ object: holder, size: glyph.size, world: glyph.world === true });
    this.glyphs++;
  }

  /** Screen-sized glyphs keep their pixel size for this camera and viewport height. */
  follow(camera: Camera, height: number) {
    if (this.placed.length === 0) return;
    const p11 = camera.projectionMatrix.elements[5];
    const perspective = (camera as { isPerspectiveCamera?: boolean }).isPerspectiveCamera === true;
    const pixel = 2 / (p11 * Math.max(height, 1));
    const eye = new Vector3().setFromMatrixPosition(camera.matrixWorld);
    const forward = new Vector3(0, 0, -1).transformDirection(camera.matrixWorld);
    const offset = new Vector3();
    for (const { object, size, world } of this.placed) {
      if (world) {
        object.scale.setScalar(size);
        continue;
      }
      const depth = perspective ? Math.max(offset.subVectors(object.position, eye).dot(forward), 1e-6) : 1;
      object.scale.setScalar(size * pixel * depth);
    }
  }

  /** Grows a box by the marked geometry (glyphs keep no extent of their own). */
  bounds(into: Box3) {
    for (const { object } of this.placed) into.expandByPoint(object.position);
    this.result.bounds(into);
  }

  setColors(colors: ViewportColors) {
    this.colors = colors;
    if (this.scene) this.set(this.scene);
  }

  private clear() {
    this.group.clear();
    for (const m of this.materials) m.dispose();
    for (const g of this.geometries) g.dispose();
    this.materials = [];
    this.geometries = [];
    this.placed = [];
    this.glyphs = 0;
    this.markerCount = 0;
    this.axesGlyphs = 0;
  }

  dispose() {
    this.clear();
    this.result.dispose();
    this.scene = null;
    this.group.removeFromParent();
  }
}
