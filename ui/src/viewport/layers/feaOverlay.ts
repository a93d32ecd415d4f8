/**
 * What the result summaries draw over a result: the weld line forces (the
 * lines, their offset lines and the segments between, coloured on the result
 * scale) and a level set's picked faces, drawn translucently, with its contour
 * lines.
 */
import {
  BufferGeometry,
  Color,
  DoubleSide,
  Float32BufferAttribute,
  Group,
  LineBasicMaterial,
  LineSegments,
  Mesh,
  MeshBasicMaterial,
  type Box3,
  type Material,
} from "three";
import type { ViewportColors } from "../colors";

export interface FeaOverlay {
  /** Segment ends, x y z each, with each end's place (0 .. 1) on the result scale. */
  weld: { segments: Float32Array; values: Float32Array } | null;
  /** The level set's faces: triangle corners, x y z each. */
  patch: Float32Array;
  /** The level set's contour: segment ends, x y z each. */
  contour: Float32Array;
}

const scale = (colors: ViewportColors) => [colors.fea0, colors.fea1, colors.fea2, colors.fea3, colors.fea4];

/** The colour of t (0 .. 1) on the result scale, unbanded. */
export function scaleColor(stops: readonly Color[], t: number, into = new Color()): Color {
  const x = Math.min(1, Math.max(0, Number.isFinite(t) ? t : 0)) * (stops.length - 1);
  const i = Math.min(stops.length - 2, Math.floor(x));
  return into.copy(stops[i]).lerp(stops[i + 1], x - i);
}

export class FeaOverlayLayer {
  readonly group = new Group();
  private overlay: FeaOverlay | null = null;
  private materials: Material[] = [];
  private geometries: BufferGeometry[] = [];

  constructor(private colors: ViewportColors) {
    this.group.name = "fea-overlay";
    this.group.renderOrder = 920;
  }

  /** The canvas dataset value: "weld:" segments, "patch:" triangles, "contour:" segments; "off" with nothing. */
  get label(): string {
    const o = this.overlay;
    if (!o) return "off";
    return (
      "weld:" +
      (o.weld ? o.weld.segments.length / 6 : 0) +
      " patch:" +
      o.patch.length / 9 +
      " contour:" +
      o.contour.length / 6
    );
  }

  set(overlay: FeaOverlay | null) {
    this.clear();
    this.overlay = overlay;
    if (!overlay) return;
    if (overlay.weld && overlay.weld.segments.length > 0) {
      const stops = scale(this.colors);
      const colors = new Float32Array(overlay.weld.values.length * 3);
      const c = new Color();
      overlay.weld.values.forEach((t, i) => scaleColor(stops, t, c).toArray(colors, 3 * i));
      const g = this.geometry(overlay.weld.segments);
      g.setAttribute("color", new Float32BufferAttribute(colors, 3));
      this.group.add(
        new LineSegments(g, this.material(new LineBasicMaterial({ vertexColors: true, depthTest: false }))),
      );
    }
    if (overlay.patch.length > 0) {
      const mesh = new Mesh(
        this.geometry(overlay.patch),
        this.material(
          new MeshBasicMaterial({
            color: this.colors.feaContact,
            transparent: true,
            opacity: 0.3,
            side: DoubleSide,
            depthWrite: false,
            polygonOffset: true,
            polygonOffsetFactor: -3,
            polygonOffsetUnits: -3,
          }),
        ),
      );
      mesh.renderOrder = 920;
      this.group.add(mesh);
    }
    if (overlay.contour.length > 0)
      this.group.add(
        new LineSegments(
          this.geometry(overlay.contour),
          this.material(new LineBasicMaterial({ color: this.colors.feaMesh, depthTest: false })),
        ),
      );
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

  bounds(into: Box3) {
    if (this.group.children.length > 0) into.expandByObject(this.group);
  }

  setColors(colors: ViewportColors) {
    this.colors = colors;
    if (this.overlay) this.set(this.overlay);
  }

  private clear() {
    this.group.clear();
    for (const m of this.materials) m.dispose();
    for (const g of this.geometries) g.dispose();
    this.materials = [];
    this.geometries = [];
  }

  dispose() {
    this.clear();
    this.overlay = null;
    this.group.removeFromParent();
  }
}
