/**
 * A simulation result in the viewport: the result surface coloured by a field
 * through a banded or smooth colour scale (a texture looked up by each
 * vertex's place in the range, so bands stay sharp), deformed and optionally
 * animated, with element edges; a coarse triangle list while the camera moves;
 * the mesh view's per-triangle colours; and the pieces drawn with it: the
 * section slice, the iso-surface or design, flow slices and streamlines, and
 * probes (weld lines and level sets have a layer of their own).
 */
import {
  BufferAttribute,
  BufferGeometry,
  ClampToEdgeWrapping,
  DataTexture,
  DoubleSide,
  Group,
  LineBasicMaterial,
  LineSegments,
  Mesh,
  MeshBasicMaterial,
  NearestFilter,
  Points,
  PointsMaterial,
  RGBAFormat,
  SRGBColorSpace,
  type Box3,
  type Camera,
  type Material,
  type Plane,
} from "three";
import type { Shading } from "../materials";
import { toneMappedMaterial } from "../materials";
import { pickSurface, type SurfaceHit } from "./feaSurfacePick";

export type Rgb3 = readonly [number, number, number];

export interface FeaColormap {
  lo: number;
  hi: number;
  /** Bands; 0 is smooth. */
  bands: number;
  /** Dark lines at the band borders. */
  lines: boolean;
  stops: readonly Rgb3[];
}

export interface FeaSurface {
  /** Changes when the surface changes: "result:" + job id for results. */
  key: string;
  nodes: Float32Array;
  tris: Uint32Array;
  field?: { data: Float32Array; components: number; component: number } | null;
  colormap?: FeaColormap | null;
  /** Three floats per triangle (the mesh view). */
  triColors?: Float32Array | null;
  disp: { data: Float32Array; components: number } | null;
  scale: number;
  animate: boolean;
  edges: boolean;
  edgeIndex?: Uint32Array | null;
  ghost: boolean;
  lod?: Uint32Array | null;
  bvh?: { bounds: Float32Array; child: Uint32Array; order: Uint32Array } | null;
  dispBox?: Float32Array | null;
}

/** Triangles with a colour per vertex or one colour. */
export interface FeaPieceView {
  positions: Float32Array;
  indices: Uint32Array;
  colors?: Float32Array | null;
  color?: Rgb3 | null;
  opacity?: number;
}

export interface FeaResultParts {
  surface?: FeaSurface | null;
  /** Inner triangles drawn ghosted over the surface (topology regions). */
  overlay?: FeaPieceView | null;
  iso?: FeaPieceView | null;
  slice?: FeaPieceView | null;
  flow?: {
    slice?: FeaPieceView | null;
    lines?: { positions: Float32Array; colors: Float32Array } | null;
  } | null;
  probes?: readonly (readonly number[])[];
}

const TEXELS = 1024;
/** The camera stood still this long: the full surface is drawn again. */
const SETTLE_MS = 150;
/** Animation frames of the deformation. */
const ANIMATE_MS = 40;

const clamp01 = (v: number) => Math.min(Math.max(v, 0), 1);

function stopAt(stops: readonly Rgb3[], u: number): Rgb3 {
  const x = clamp01(u) * (stops.length - 1);
  const i = Math.min(Math.floor(x), stops.length - 2);
  const f = x - i;
  return [0, 1, 2].map((c) => stops[i][c] + f * (stops[i + 1][c] - stops[i][c])) as unknown as Rgb3;
}

/** The colour scale as a strip of texels: band colours (with dark borders for isolines) or the smooth ramp. */
export function scaleTexels(map: FeaColormap): Uint8Array {
  const out = new Uint8Array(4 * TEXELS);
  for (let i = 0; i < TEXELS; i++) {
    const t = (i + 0.5) / TEXELS;
    const u =
      map.bands > 0 ? Math.min(Math.floor(t * map.bands), map.bands - 1) / Math.max(map.bands - 1, 1) : t;
    let c = stopAt(map.stops, u);
    if (map.lines && map.bands > 1) {
      const edge = t * map.bands;
      const near = Math.abs(edge - Math.round(edge)) * (TEXELS / map.bands);
      if (near < 1 && Math.round(edge) > 0 && Math.round(edge) < map.bands)
        c = [c[0] * 0.25, c[1] * 0.25, c[2] * 0.25];
    }
    out.set([Math.round(c[0] * 255), Math.round(c[1] * 255), Math.round(c[2] * 255), 255], 4 * i);
  }
  return out;
}

/** One value per node from a field's data: its component, or the length of the first three. */
export function nodeScalar(field: NonNullable<FeaSurface["field"]>, count: number): Float32Array {
  const { data, components, component } = field;
  const out = new Float32Array(count);
  for (let i = 0; i < count; i++) {
    if (components === 1) out[i] = data[i];
    else if (component < 0) {
      let sum = 0;
      for (let c = 0; c < Math.min(3, components); c++) sum += data[i * components + c] ** 2;
      out[i] = Math.sqrt(sum);
    } else out[i] = data[i * components + Math.min(component, components - 1)];
  }
  return out;
}

export class FeaResultLayer {
  readonly group = new Group();
  private surface: FeaSurface | null = null;
  private geometry: BufferGeometry | null = null;
  private mesh: Mesh | null = null;
  private edges: LineSegments | null = null;
  private texture: DataTexture | null = null;
  private textureKey = "";
  private uvKey: unknown[] = [];
  private parts: { object: Mesh | LineSegments | Points; material: Material }[] = [];
  private section: Plane | null = null;
  private phase = 0;
  private animation: ReturnType<typeof setInterval> | null = null;
  private coarse = false;
  private settle: ReturnType<typeof setTimeout> | null = null;
  private lastView = "";
  requestRender: () => void = () => {};

  constructor(private readonly shading: Shading | null) {
    this.group.name = "fea-result";
  }

  /** The canvas dataset value while a surface is drawn: its key and triangle count. */
  get label(): string | null {
    return this.surface ? this.surface.key + ":" + this.surface.tris.length / 3 : null;
  }

  set(parts: FeaResultParts | null): void {
    this.clearParts();
    this.setSurface(parts?.surface ?? null);
    if (!parts) return;
    if (parts.overlay) this.addPiece(parts.overlay, 0.3);
    if (parts.iso) this.addPiece(parts.iso);
    if (parts.slice) this.addPiece(parts.slice);
    if (parts.flow?.slice) this.addPiece(parts.flow.slice);
    if (parts.flow?.lines) this.addLines(parts.flow.lines.positions, parts.flow.lines.colors, null);
    if (parts.probes && parts.probes.length > 0) {
      const geometry = new BufferGeometry();
      geometry.setAttribute("position", new BufferAttribute(Float32Array.from(parts.probes.flat()), 3));
      const material = new PointsMaterial({
        color: 0x111111,
        size: 8,
        sizeAttenuation: false,
        depthTest: false,
      });
      const points = new Points(geometry, material);
      points.renderOrder = 990;
      this.addPart(points, material);
    }
  }

  private setSurface(surface: FeaSurface | null): void {
    const before = this.surface;
    this.surface = surface;
    if (!surface) {
      this.dropSurface();
      return;
    }
    // Per-triangle colours live in the geometry: new colours (the mesh view's regions or quality) build it anew.
    const sameMesh =
      before &&
      this.geometry &&
      before.nodes === surface.nodes &&
      before.tris === surface.tris &&
      before.triColors === surface.triColors;
    if (!sameMesh) {
      this.dropSurface();
      this.surface = surface;
      this.buildSurface(surface);
    }
    this.updatePositions();
    this.updateLook(surface);
    this.updateEdges(surface);
    this.updateAnimation(surface);
  }

  private buildSurface(surface: FeaSurface): void {
    const geometry = new BufferGeometry();
    if (surface.triColors) {
      // Flat colours per triangle: the corners are not shared.
      const count = surface.tris.length;
      geometry.setAttribute("position", new BufferAttribute(new Float32Array(3 * count), 3));
      const colors = new Float32Array(3 * count);
      for (let i = 0; i < count; i++)
        colors.set(surface.triColors.subarray(3 * Math.floor(i / 3), 3 * Math.floor(i / 3) + 3), 3 * i);
      geometry.setAttribute("color", new BufferAttribute(colors, 3));
    } else {
      geometry.setAttribute("position", new BufferAttribute(new Float32Array(surface.nodes.length), 3));
      geometry.setAttribute("uv", new BufferAttribute(new Float32Array((2 * surface.nodes.length) / 3), 2));
      geometry.setIndex(new BufferAttribute(surface.tris, 1));
    }
    this.geometry = geometry;
    const material = this.shading
      ? toneMappedMaterial(this.shading, {
          roughness: 1,
          metalness: 0,
          side: DoubleSide,
          vertexColors: !!surface.triColors,
          polygonOffset: true,
          polygonOffsetFactor: 1,
          polygonOffsetUnits: 1,
        })
      : new MeshBasicMaterial({ side: DoubleSide, vertexColors: !!surface.triColors });
    const mesh = new Mesh(geometry, material);
    mesh.name = "fea-surface";
    mesh.renderOrder = 40;
    this.mesh = mesh;
    this.group.add(mesh);
  }

  /** Positions of the drawn surface: nodes plus the scaled (and while animating, swung) displacement. */
  private updatePositions(): void {
    const surface = this.surface;
    const geometry = this.geometry;
    if (!surface || !geometry) return;
    const position = geometry.getAttribute("position") as BufferAttribute;
    const out = position.array as Float32Array;
    const { nodes, disp } = surface;
    const scale = surface.scale * (surface.animate ? Math.sin(this.phase) : 1);
    const moved = (v: number, c: number) =>
      nodes[3 * v + c] +
      (disp && scale !== 0 && c < disp.components ? scale * disp.data[v * disp.components + c] : 0);
    if (surface.triColors) {
      for (let i = 0; i < surface.tris.length; i++)
        for (let c = 0; c < 3; c++) out[3 * i + c] = moved(surface.tris[i], c);
    } else {
      const count = nodes.length / 3;
      for (let v = 0; v < count; v++) for (let c = 0; c < 3; c++) out[3 * v + c] = moved(v, c);
    }
    position.needsUpdate = true;
    geometry.computeVertexNormals();
    geometry.computeBoundingSphere();
    geometry.computeBoundingBox();
  }

  private updateLook(surface: FeaSurface): void {
    const mesh = this.mesh;
    const geometry = this.geometry;
    if (!mesh || !geometry) return;
    const material = mesh.material as MeshBasicMaterial;
    material.transparent = surface.ghost;
    material.opacity = surface.ghost ? 0.25 : 1;
    material.depthWrite = !surface.ghost;
    material.clippingPlanes = this.section && !surface.ghost ? [this.section] : null;
    if (surface.triColors || !surface.field || !surface.colormap) {
      if (!surface.triColors) material.color.setRGB(0.75, 0.75, 0.75);
      material.map = null;
      material.needsUpdate = true;
      return;
    }
    const map = surface.colormap;
    const key = JSON.stringify([map.bands, map.lines, map.stops]);
    if (key !== this.textureKey || !this.texture) {
      this.texture?.dispose();
      const texture = new DataTexture(scaleTexels(map), TEXELS, 1, RGBAFormat);
      texture.magFilter = NearestFilter;
      texture.minFilter = NearestFilter;
      texture.wrapS = ClampToEdgeWrapping;
      texture.wrapT = ClampToEdgeWrapping;
      texture.colorSpace = SRGBColorSpace;
      texture.needsUpdate = true;
      this.texture = texture;
      this.textureKey = key;
    }
    material.color.setRGB(1, 1, 1);
    if (material.map !== this.texture) {
      material.map = this.texture;
      material.needsUpdate = true;
    }
    const uvKey = [surface.field.data, surface.field.component, map.lo, map.hi, geometry];
    if (uvKey.some((k, i) => k !== this.uvKey[i])) {
      this.uvKey = uvKey;
      const count = surface.nodes.length / 3;
      const values = nodeScalar(surface.field, count);
      const uv = geometry.getAttribute("uv") as BufferAttribute;
      const out = uv.array as Float32Array;
      const span = map.hi - map.lo;
      // Texel centres: the lowest value sits in the first texel, the highest in the last.
      const margin = 0.5 / TEXELS;
      for (let v = 0; v < count; v++) {
        const t = span > 0 ? (values[v] - map.lo) / span : 0;
        out[2 * v] = margin + clamp01(Number.isFinite(t) ? t : 0) * (1 - 2 * margin);
        out[2 * v + 1] = 0.5;
      }
      uv.needsUpdate = true;
    }
  }

  private updateEdges(surface: FeaSurface): void {
    const wanted = surface.edges && surface.edgeIndex && !surface.triColors ? surface.edgeIndex : null;
    const current = this.edges?.geometry.getIndex()?.array ?? null;
    if (wanted === current) return;
    if (this.edges) {
      this.edges.geometry.dispose();
      (this.edges.material as Material).dispose();
      this.edges.removeFromParent();
      this.edges = null;
    }
    if (!wanted || !this.geometry) return;
    const geometry = new BufferGeometry();
    geometry.setAttribute("position", this.geometry.getAttribute("position"));
    geometry.setIndex(new BufferAttribute(wanted, 1));
    const edges = new LineSegments(
      geometry,
      new LineBasicMaterial({ color: 0x1f2937, transparent: true, opacity: 0.55 }),
    );
    edges.renderOrder = 45;
    this.edges = edges;
    this.group.add(edges);
  }

  private updateAnimation(surface: FeaSurface): void {
    const on = surface.animate && surface.scale !== 0 && !!surface.disp;
    if (on && !this.animation) {
      this.animation = setInterval(() => {
        this.phase = (this.phase + (2 * Math.PI * ANIMATE_MS) / 1500) % (2 * Math.PI);
        this.updatePositions();
        this.requestRender();
      }, ANIMATE_MS);
    } else if (!on && this.animation) {
      clearInterval(this.animation);
      this.animation = null;
      this.phase = Math.PI / 2;
      this.updatePositions();
    }
    if (!on) this.phase = Math.PI / 2;
  }

  /** Large surfaces draw their coarse list while the camera moves, the full one once it stands still. */
  follow(camera: Camera): void {
    const surface = this.surface;
    if (!surface?.lod || !this.geometry || surface.triColors) return;
    const view = camera.matrixWorld.elements.join(",") + camera.projectionMatrix.elements.join(",");
    if (view === this.lastView) return;
    const first = this.lastView === "";
    this.lastView = view;
    if (first) return;
    if (!this.coarse) {
      this.coarse = true;
      this.geometry.setIndex(new BufferAttribute(surface.lod, 1));
    }
    if (this.settle) clearTimeout(this.settle);
    this.settle = setTimeout(() => {
      this.settle = null;
      this.coarse = false;
      if (this.geometry && this.surface) this.geometry.setIndex(new BufferAttribute(this.surface.tris, 1));
      this.requestRender();
    }, SETTLE_MS);
  }

  private addPart(object: Mesh | LineSegments | Points, material: Material): void {
    material.clippingPlanes = null;
    this.parts.push({ object, material });
    this.group.add(object);
  }

  private addPiece(piece: FeaPieceView, opacity = piece.opacity ?? 1): void {
    if (piece.indices.length === 0) return;
    const geometry = new BufferGeometry();
    geometry.setAttribute("position", new BufferAttribute(piece.positions, 3));
    geometry.setIndex(new BufferAttribute(piece.indices, 1));
    if (piece.colors) geometry.setAttribute("color", new BufferAttribute(piece.colors, 3));
    geometry.computeVertexNormals();
    const c = piece.color ?? [0.8, 0.8, 0.8];
    const material = this.shading
      ? toneMappedMaterial(this.shading, {
          roughness: 1,
          metalness: 0,
          side: DoubleSide,
          vertexColors: !!piece.colors,
          transparent: opacity < 1,
          opacity,
          depthWrite: opacity >= 1,
        })
      : new MeshBasicMaterial({
          side: DoubleSide,
          vertexColors: !!piece.colors,
          transparent: opacity < 1,
          opacity,
        });
    if (!piece.colors) (material as MeshBasicMaterial).color.setRGB(c[0], c[1], c[2]);
    const mesh = new Mesh(geometry, material);
    mesh.renderOrder = 60;
    this.addPart(mesh, material);
  }

  private addLines(positions: Float32Array, colors: Float32Array | null, color: Rgb3 | null): void {
    if (positions.length === 0) return;
    const geometry = new BufferGeometry();
    geometry.setAttribute("position", new BufferAttribute(positions, 3));
    if (colors) geometry.setAttribute("color", new BufferAttribute(colors, 3));
    const material = new LineBasicMaterial({ vertexColors: !!colors, depthTest: true });
    if (color) material.color.setRGB(color[0], color[1], color[2]);
    const lines = new LineSegments(geometry, material);
    lines.renderOrder = 70;
    this.addPart(lines, material);
  }

  /** The drawn surface under a ray: its triangle, the point and the undeformed point. */
  pick(origin: readonly number[], direction: readonly number[]): SurfaceHit | null {
    const surface = this.surface;
    if (!surface || surface.triColors) return null;
    const scale = surface.scale * (surface.animate ? Math.sin(this.phase) : 1);
    return pickSurface(
      { ...surface, scale, disp: surface.disp },
      origin as [number, number, number],
      direction as [number, number, number],
    );
  }

  setSection(plane: Plane | null): void {
    this.section = plane;
    if (this.surface) this.updateLook(this.surface);
  }

  bounds(into: Box3): void {
    if (this.geometry?.boundingBox) into.union(this.geometry.boundingBox);
  }

  private clearParts(): void {
    for (const { object, material } of this.parts) {
      object.geometry.dispose();
      material.dispose();
      object.removeFromParent();
    }
    this.parts = [];
  }

  private dropSurface(): void {
    if (this.animation) clearInterval(this.animation);
    if (this.settle) clearTimeout(this.settle);
    this.animation = null;
    this.settle = null;
    this.coarse = false;
    this.lastView = "";
    if (this.edges) {
      this.edges.geometry.dispose();
      (this.edges.material as Material).dispose();
      this.edges.removeFromParent();
      this.edges = null;
    }
    if (this.mesh) {
      this.mesh.geometry.dispose();
      (this.mesh.material as Material).dispose();
      this.mesh.removeFromParent();
    }
    this.texture?.dispose();
    this.texture = null;
    this.textureKey = "";
    this.uvKey = [];
    this.mesh = null;
    this.geometry = null;
  }

  dispose(): void {
    this.clearParts();
    this.dropSurface();
    this.surface = null;
    this.group.removeFromParent();
  }
}
