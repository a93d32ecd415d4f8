/**
 * Colour maps of inspection results: each map body is its own small mesh with
 * one colour per vertex, laid over the model (pulled towards the camera by a
 * polygon offset) and cut by the view section like the bodies.
 */
import {
  BufferAttribute,
  BufferGeometry,
  Color,
  DoubleSide,
  Group,
  Matrix4,
  Mesh,
  type Box3,
  type Plane,
} from "three";
import type { ViewportColors } from "../colors";
import type { Shading } from "../materials";
import { toneMappedMaterial } from "../materials";
import { unionBox } from "./bounds";

/** Where a thresholds map counts a value as fine; a missing limit is no limit. */
export interface MapThresholds {
  low?: number | null;
  high?: number | null;
}

/**
 * One body of a map. `values` holds one entry per vertex: a number for a
 * thresholds map, a class name for a classes map, null where nothing was measured.
 */
export interface ColorMapBody {
  body: string;
  positions: ArrayLike<number>;
  indices: ArrayLike<number>;
  values: ArrayLike<number | string | null>;
  /** This body's own limits; the map's apply when absent. */
  thresholds?: MapThresholds | null;
  /** Placement, 16 numbers in row-major order. */
  matrix?: readonly number[] | null;
}

export interface ColorMap {
  quantity?: string;
  unit?: string;
  thresholds?: MapThresholds | null;
  bodies: ColorMapBody[];
}

export type MapRole = "low" | "ok" | "high" | "none";

/** What each class of a classes map means. */
const CLASS_ROLES: Record<string, MapRole> = {
  core: "ok",
  cavity: "ok",
  draft: "high",
  undercut: "low",
  ok: "ok",
  close: "high",
  interference: "low",
};

export interface MapPalette {
  low: Color;
  ok: Color;
  high: Color;
  none: Color;
}

export function mapPalette(colors: ViewportColors): MapPalette {
  return { low: colors.mapLow, ok: colors.mapOk, high: colors.mapHigh, none: colors.mapNone };
}

/** What a class of a classes map means; unknown classes have no meaning. */
export function classRole(value: string): MapRole {
  return Object.hasOwn(CLASS_ROLES, value) ? CLASS_ROLES[value] : "none";
}

/**
 * Where a map value sits: the role whose colour it takes and how far (`w`, 0 to 1)
 * from ok towards it. Past a limit the mix starts half way and reaches the limit's
 * colour a quarter of the limit further on.
 */
export function mapValueMix(
  value: number | string | null | undefined,
  thresholds: MapThresholds | null | undefined,
): { role: MapRole; w: number } {
  if (typeof value === "string") return { role: classRole(value), w: 1 };
  if (value === null || value === undefined || !Number.isFinite(value)) return { role: "none", w: 1 };
  const low = thresholds?.low;
  const high = thresholds?.high;
  if (typeof low === "number" && value < low)
    return { role: "low", w: 0.5 + 0.5 * Math.min(1, (low - value) / Math.max(0.25 * low, 1e-9)) };
  if (typeof high === "number" && value > high)
    return { role: "high", w: 0.5 + 0.5 * Math.min(1, (value - high) / Math.max(0.25 * high, 1e-9)) };
  return { role: "ok", w: 0 };
}

/** The colour of one map value. */
export function mapValueColor(
  value: number | string | null | undefined,
  thresholds: MapThresholds | null | undefined,
  palette: MapPalette,
): Color {
  const { role, w } = mapValueMix(value, thresholds);
  if (role === "none" || role === "ok" || w >= 1) return palette[role].clone();
  return palette.ok.clone().lerp(palette[role], w);
}

/** Three floats a vertex, the colours of one map body. */
export function mapBodyColors(map: ColorMap, body: ColorMapBody, palette: MapPalette): Float32Array {
  const count = Math.floor(body.positions.length / 3);
  const thresholds = body.thresholds ?? map.thresholds;
  const out = new Float32Array(count * 3);
  for (let i = 0; i < count; i++) {
    const c = mapValueColor(i < body.values.length ? body.values[i] : null, thresholds, palette);
    out[i * 3] = c.r;
    out[i * 3 + 1] = c.g;
    out[i * 3 + 2] = c.b;
  }
  return out;
}

export class ColorMapLayer {
  readonly group = new Group();
  private map: ColorMap | null = null;
  private meshes: Mesh[] = [];
  private section: Plane | null = null;

  constructor(
    private readonly shading: Shading,
    private palette: MapPalette,
    private isHidden: (bodyId: string) => boolean,
  ) {
    this.group.name = "color-maps";
  }

  get current(): ColorMap | null {
    return this.map;
  }

  /** The dataset text: quantity, ":", the number of map bodies; "off" without a map. */
  get label(): string {
    return this.map ? `${this.map.quantity ?? "map"}:${this.map.bodies.length}` : "off";
  }

  set(map: ColorMap | null) {
    this.clear();
    this.map = map;
    for (const body of map?.bodies ?? []) {
      const geometry = new BufferGeometry();
      geometry.setAttribute("position", new BufferAttribute(Float32Array.from(body.positions), 3));
      const count = Math.floor(body.positions.length / 3);
      const indices = Array.from(body.indices).filter((i) => i < count);
      geometry.setIndex(indices.slice(0, indices.length - (indices.length % 3)));
      geometry.computeVertexNormals();
      geometry.setAttribute("color", new BufferAttribute(mapBodyColors(map!, body, this.palette), 3));
      geometry.computeBoundingSphere();
      geometry.computeBoundingBox();
      const material = toneMappedMaterial(this.shading, {
        vertexColors: true,
        roughness: 1,
        metalness: 0,
        side: DoubleSide,
        polygonOffset: true,
        polygonOffsetFactor: -2,
        polygonOffsetUnits: -4,
      });
      material.clippingPlanes = this.section ? [this.section] : null;
      const mesh = new Mesh(geometry, material);
      mesh.name = `map:${body.body}`;
      mesh.userData.bodyId = body.body;
      mesh.renderOrder = 50;
      if (body.matrix && body.matrix.length === 16) {
        mesh.matrixAutoUpdate = false;
        mesh.matrix.copy(new Matrix4().fromArray(body.matrix as number[]).transpose());
        mesh.matrixWorldNeedsUpdate = true;
      }
      mesh.visible = !this.isHidden(body.body);
      this.meshes.push(mesh);
      this.group.add(mesh);
    }
  }

  /** The per-vertex colours of a body's map as hex texts, or null without one. */
  colors(bodyId: string): string[] | null {
    const mesh = this.meshes.find((m) => m.userData.bodyId === bodyId);
    if (!mesh) return null;
    const a = mesh.geometry.getAttribute("color");
    const out: string[] = [];
    const c = new Color();
    for (let i = 0; i < a.count; i++)
      out.push("#" + c.setRGB(a.getX(i), a.getY(i), a.getZ(i)).getHexString());
    return out;
  }

  /** Shows the maps of the bodies that are not hidden. */
  refreshVisibility() {
    for (const mesh of this.meshes) mesh.visible = !this.isHidden(mesh.userData.bodyId as string);
  }

  setSection(plane: Plane | null) {
    this.section = plane;
    for (const mesh of this.meshes)
      (mesh.material as { clippingPlanes: Plane[] | null }).clippingPlanes = plane ? [plane] : null;
  }

  setPalette(palette: MapPalette) {
    this.palette = palette;
    if (this.map) this.set(this.map);
  }

  bounds(into: Box3) {
    for (const mesh of this.meshes) if (mesh.visible) unionBox(into, mesh);
  }

  private clear() {
    for (const mesh of this.meshes) {
      mesh.geometry.dispose();
      (mesh.material as { dispose(): void }).dispose();
      mesh.removeFromParent();
    }
    this.meshes = [];
  }

  dispose() {
    this.clear();
    this.map = null;
    this.group.removeFromParent();
  }
}
