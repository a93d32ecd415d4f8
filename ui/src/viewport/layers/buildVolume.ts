/**
 * The printer's build volume: its outline, a faint floor with grid lines,
 * the keep-out zones on the floor and the dashed rectangle every extruder
 * reaches. The shapes are computed by plain functions; the layer only turns
 * them into lines and patches.
 */
import {
  BufferGeometry,
  CircleGeometry,
  Color,
  DoubleSide,
  Float32BufferAttribute,
  Group,
  LineBasicMaterial,
  LineDashedMaterial,
  LineSegments,
  Mesh,
  MeshBasicMaterial,
  PlaneGeometry,
  Box3,
  Vector3,
  type Material,
} from "three";
import type { ViewportColors } from "../colors";

export type Rect = [number, number, number, number];

export interface BuildVolume {
  shape: "box" | "cylinder";
  min: [number, number, number];
  size: [number, number, number];
  zones?: Rect[];
  reach?: Rect | null;
}

const CIRCLE_SEGMENTS = 96;
const FLOOR_DROP = 0.05;
const ZONE_LIFT = 0.02;
const ZONE_OUTLINE_LIFT = 0.03;
const REACH_LIFT = 0.04;
/** Grid lines sit just above the floor so the floor never covers them. */
const GRID_DROP = 0.04;

/** Flat segment lists (six numbers a segment) and the floor's shape. */
export interface BuildVolumeShapes {
  outline: number[];
  floor:
    | { kind: "rect"; rect: Rect; z: number }
    | { kind: "disc"; centre: [number, number]; radius: number; z: number };
  step: number;
  grid: number[];
  zones: { rect: Rect; z: number; outline: number[] }[];
  reach: number[] | null;
}

/** Grid spacing: a power of ten near a quarter of the larger bed side, at least 10 mm. */
export function gridStep(width: number, depth: number): number {
  const larger = Math.max(width, depth);
  return Math.max(10, larger > 0 ? Math.pow(10, Math.floor(Math.log10(larger / 4))) : 10);
}

function rectSegments(r: Rect, z: number, out: number[]) {
  const [x0, y0, x1, y1] = r;
  out.push(x0, y0, z, x1, y0, z, x1, y0, z, x1, y1, z, x1, y1, z, x0, y1, z, x0, y1, z, x0, y0, z);
}

function circleSegments(cx: number, cy: number, radius: number, z: number, out: number[]) {
  for (let i = 0; i < CIRCLE_SEGMENTS; i++) {
    const a = (2 * Math.PI * i) / CIRCLE_SEGMENTS;
    const b = (2 * Math.PI * (i + 1)) / CIRCLE_SEGMENTS;
    out.push(cx + radius * Math.cos(a), cy + radius * Math.sin(a), z);
    out.push(cx + radius * Math.cos(b), cy + radius * Math.sin(b), z);
  }
}

/** Grid line positions: multiples of the step strictly inside [lo, hi]. */
function gridPositions(lo: number, hi: number, step: number): number[] {
  const out: number[] = [];
  for (let k = Math.floor(lo / step) + 1; k * step < hi - 1e-9; k++)
    if (k * step > lo + 1e-9) out.push(k * step);
  return out;
}

export function buildVolumeShapes(v: BuildVolume): BuildVolumeShapes {
  const [x, y, z] = v.min;
  const [w, d, h] = v.size;
  const bed: Rect = [x, y, x + w, y + d];
  const top = z + h;
  const outline: number[] = [];
  const grid: number[] = [];
  const step = gridStep(w, d);
  const gz = z - GRID_DROP;
  let floor: BuildVolumeShapes["floor"];
  if (v.shape === "cylinder") {
    const cx = x + w / 2;
    const cy = y + d / 2;
    const radius = w / 2;
    circleSegments(cx, cy, radius, z, outline);
    circleSegments(cx, cy, radius, top, outline);
    for (const [dx, dy] of [
      [1, 0],
      [0, 1],
      [-1, 0],
      [0, -1],
    ])
      outline.push(cx + radius * dx, cy + radius * dy, z, cx + radius * dx, cy + radius * dy, top);
    floor = { kind: "disc", centre: [cx, cy], radius, z: z - FLOOR_DROP };
    // Each line is the chord of the disc at its offset from the centre.
    for (const gx of gridPositions(cx - radius, cx + radius, step)) {
      const half = Math.sqrt(Math.max(0, radius * radius - (gx - cx) ** 2));
      grid.push(gx, cy - half, gz, gx, cy + half, gz);
    }
    for (const gy of gridPositions(cy - radius, cy + radius, step)) {
      const half = Math.sqrt(Math.max(0, radius * radius - (gy - cy) ** 2));
      grid.push(cx - half, gy, gz, cx + half, gy, gz);
    }
  } else {
    rectSegments(bed, z, outline);
    rectSegments(bed, top, outline);
    for (const [px, py] of [
      [bed[0], bed[1]],
      [bed[2], bed[1]],
      [bed[2], bed[3]],
      [bed[0], bed[3]],
    ])
      outline.push(px, py, z, px, py, top);
    floor = { kind: "rect", rect: bed, z: z - FLOOR_DROP };
    for (const gx of gridPositions(bed[0], bed[2], step)) grid.push(gx, bed[1], gz, gx, bed[3], gz);
    for (const gy of gridPositions(bed[1], bed[3], step)) grid.push(bed[0], gy, gz, bed[2], gy, gz);
  }
  const zones = (v.zones ?? []).map((zone) => {
    const rect: Rect = [
      Math.min(zone[0], zone[2]),
      Math.min(zone[1], zone[3]),
      Math.max(zone[0], zone[2]),
      Math.max(zone[1], zone[3]),
    ];
    const line: number[] = [];
    rectSegments(rect, z + ZONE_OUTLINE_LIFT, line);
    return { rect, z: z + ZONE_LIFT, outline: line };
  });
  let reach: number[] | null = null;
  const r = v.reach;
  if (r && r[2] > r[0] && r[3] > r[1]) {
    reach = [];
    rectSegments(r, z + REACH_LIFT, reach);
  }
  return { outline, floor, step, grid, zones, reach };
}

function lines(positions: number[], material: Material, name: string): LineSegments {
  const geometry = new BufferGeometry();
  geometry.setAttribute("position", new Float32BufferAttribute(positions, 3));
  const object = new LineSegments(geometry, material);
  object.name = name;
  return object;
}

function faint(color: Color, opacity: number): MeshBasicMaterial {
  return new MeshBasicMaterial({
    color,
    transparent: true,
    opacity,
    depthWrite: false,
    side: DoubleSide,
    toneMapped: false,
  });
}

function lineMaterial(color: Color, opacity: number): LineBasicMaterial {
  return new LineBasicMaterial({ color, transparent: true, opacity, toneMapped: false });
}

export class BuildVolumeLayer {
  readonly group = new Group();
  private volume: BuildVolume | null = null;

  constructor(private colors: ViewportColors) {
    this.group.name = "build-volume";
  }

  get current(): BuildVolume | null {
    return this.volume;
  }

  /** The dataset text: shape, ":", the size joined by "x"; "off" without a volume. */
  get label(): string {
    return this.volume ? `${this.volume.shape}:${this.volume.size.join("x")}` : "off";
  }

  set(volume: BuildVolume | null) {
    this.clear();
    this.volume = volume;
    if (!volume) return;
    const s = buildVolumeShapes(volume);
    const c = this.colors;
    this.group.add(lines(s.outline, lineMaterial(c.grid, 0.9), "build-volume-outline"));
    let floor: Mesh;
    if (s.floor.kind === "disc") {
      floor = new Mesh(new CircleGeometry(s.floor.radius, CIRCLE_SEGMENTS), faint(c.grid, 0.12));
      floor.position.set(s.floor.centre[0], s.floor.centre[1], s.floor.z);
    } else floor = patch(s.floor.rect, s.floor.z, faint(c.grid, 0.12));
    floor.name = "build-volume-floor";
    floor.renderOrder = -1;
    this.group.add(floor);
    if (s.grid.length) this.group.add(lines(s.grid, lineMaterial(c.grid, 0.25), "build-volume-grid"));
    s.zones.forEach((zone, i) => {
      const p = patch(zone.rect, zone.z, faint(c.previewCut, 0.3));
      p.name = `keep-out:${i}`;
      this.group.add(p, lines(zone.outline, lineMaterial(c.previewCut, 0.9), `keep-out-outline:${i}`));
    });
    if (s.reach) {
      const dashed = lines(
        s.reach,
        new LineDashedMaterial({
          color: c.selected,
          dashSize: 4,
          gapSize: 3,
          transparent: true,
          opacity: 0.9,
          toneMapped: false,
        }),
        "build-volume-reach",
      );
      dashed.computeLineDistances();
      this.group.add(dashed);
    }
  }

  /** The volume's box, for framing it and for the camera's clipping planes. */
  box(): Box3 | null {
    const v = this.volume;
    if (!v) return null;
    const min = new Vector3(...v.min);
    return new Box3(min, min.clone().add(new Vector3(...v.size)));
  }

  bounds(into: Box3) {
    const box = this.box();
    if (box) into.union(box);
  }

  setColors(colors: ViewportColors) {
    this.colors = colors;
    if (this.volume) this.set(this.volume);
  }

  private clear() {
    for (const child of [...this.group.children]) {
      const object = child as Mesh;
      object.geometry.dispose();
      (object.material as Material).dispose();
      this.group.remove(child);
    }
  }

  dispose() {
    this.clear();
    this.volume = null;
    this.group.removeFromParent();
  }
}

function patch(rect: Rect, z: number, material: Material): Mesh {
  const mesh = new Mesh(new PlaneGeometry(rect[2] - rect[0], rect[3] - rect[1]), material);
  mesh.position.set((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2, z);
  return mesh;
}
