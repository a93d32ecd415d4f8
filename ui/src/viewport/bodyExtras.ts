/**
 * The drawing objects a body adds beside its faces and edges: cosmetic thread helices, the dots of
 * form cages, points and curves, and a coordinate system's coloured triad.
 */
import {
  BufferAttribute,
  BufferGeometry,
  Color,
  Group,
  Line,
  LineBasicMaterial,
  Points,
  Vector3,
} from "three";
import { LineSegments2 } from "three/examples/jsm/lines/LineSegments2.js";
import { LineSegmentsGeometry } from "three/examples/jsm/lines/LineSegmentsGeometry.js";
import type { BodyMeta, QovrBody } from "../mesh/qovr";
import type { CacheEntry, GeometryLevel } from "./geometryCache";
import { edgeMaterial } from "./edgeMaterials";
import { pointSpriteMaterial } from "./materials";

/** A helix per cosmetically threaded face, or null when no thread draws anything. */
export function buildThreads(local: QovrBody, color: Color): Group | null {
  const group = new Group();
  group.name = "cosmetic-threads";
  local.meta.faces.forEach((face, f) => {
    const t = face.thread as Record<string, unknown> | undefined;
    if (!t || t.modelled) return;
    const points = threadHelix(t, faceExtent(local, f, t));
    if (!points) return;
    const geometry = new BufferGeometry();
    geometry.setAttribute("position", new BufferAttribute(points, 3));
    const line = new Line(geometry, new LineBasicMaterial({ color, transparent: true, opacity: 0.7 }));
    line.name = `thread:${face.name}`;
    group.add(line);
  });
  return group.children.length === 0 ? null : group;
}

/** A face's lowest and highest extent along a thread's axis. */
function faceExtent(local: QovrBody, f: number, thread: Record<string, unknown>): [number, number] {
  const origin = vec3(thread.origin);
  const axis = vec3(thread.direction).normalize();
  const face = local.meta.faces[f];
  let lo = Infinity;
  let hi = -Infinity;
  const p = new Vector3();
  const idx = local.indices;
  for (let i = face.tri_start * 3; i < Math.min(idx.length, (face.tri_start + face.tri_count) * 3); i++) {
    p.fromArray(local.positions, idx[i] * 3);
    const t = p.sub(origin).dot(axis);
    lo = Math.min(lo, t);
    hi = Math.max(hi, t);
  }
  return [lo, hi];
}

/** The dots of a form cage, a construction point, a route path or a curve; null for anything else. */
export function buildCagePoints(
  meta: BodyMeta,
  vertices: CacheEntry["vertices"],
  color: () => Color,
  pixelRatio: number,
): Points | null {
  const wants =
    meta.kind === "form_cage" ||
    meta.construction === "cpoint" ||
    meta.construction === "route_path" ||
    meta.curve === true;
  if (!wants || !vertices) return null;
  const count = vertices.geometry.getAttribute("position").count;
  const geometry = new BufferGeometry();
  geometry.setAttribute("position", vertices.geometry.getAttribute("position"));
  geometry.setAttribute("color", new BufferAttribute(repeatColor(color(), count), 3));
  const points = new Points(geometry, pointSpriteMaterial(6 * pixelRatio));
  points.name = "cage-points";
  points.renderOrder = 6;
  return points;
}

/** A coordinate system's axes in red, green and blue, drawn over everything. */
export function buildTriad(local: QovrBody, level: GeometryLevel): LineSegments2 | null {
  const colors: Record<string, [number, number, number]> = {
    x: [0.93, 0.27, 0.27],
    y: [0.3, 0.8, 0.35],
    z: [0.3, 0.55, 1],
  };
  const segments: number[] = [];
  const segmentColors: number[] = [];
  local.meta.edges.forEach((edge, e) => {
    const axis = edge.name.slice(-2);
    const rgb = axis[0] === "." ? colors[axis[1]] : undefined;
    if (!rgb) return;
    for (let s = 0; s < level.edgeIndex.length; s++) {
      if (level.edgeIndex[s] !== e) continue;
      for (let k = 0; k < 6; k++) segments.push(level.segments[s * 6 + k]);
      segmentColors.push(...rgb, ...rgb);
    }
  });
  if (segments.length === 0) return null;
  const geometry = new LineSegmentsGeometry();
  geometry.setPositions(segments);
  geometry.setColors(segmentColors);
  const material = edgeMaterial(new Color(1, 1, 1), 2.5);
  material.vertexColors = true;
  material.depthTest = false;
  const triad = new LineSegments2(geometry, material);
  triad.name = "csys-triad";
  triad.renderOrder = 7;
  return triad;
}

function repeatColor(c: Color, count: number): Float32Array {
  const out = new Float32Array(count * 3);
  for (let i = 0; i < count; i++) out.set([c.r, c.g, c.b], i * 3);
  return out;
}

function vec3(value: unknown): Vector3 {
  return Array.isArray(value) && value.length === 3 && value.every((v) => typeof v === "number")
    ? new Vector3(value[0], value[1], value[2])
    : new Vector3();
}

/** Samples of a cosmetic thread's helix, or null when it draws nothing. */
export function threadHelix(thread: Record<string, unknown>, extent: [number, number]): Float32Array | null {
  const pitch = Number(thread.pitch);
  if (!(pitch > 0)) return null;
  const origin = vec3(thread.origin);
  const axis = vec3(thread.direction);
  if (axis.lengthSq() === 0) return null;
  axis.normalize();
  const external = thread.kind === "external" || thread.type === "external" || thread.external === true;
  const diameter = Number(external ? thread.major_diameter : thread.minor_diameter);
  if (!(diameter > 0)) return null;
  const radius = (diameter / 2) * (external ? 1.012 : 0.988);
  const length = Number(thread.length);
  const start = Math.max(0, extent[0]);
  const end = Math.min(Number.isFinite(length) && length > 0 ? length : extent[1], extent[1]);
  if (!(end > start)) return null;
  const turns = (end - start) / pitch;
  const count = Math.min(6000, Math.max(2, Math.ceil(turns * 24) + 1));
  const reference = Math.abs(axis.z) > 0.9 ? new Vector3(1, 0, 0) : new Vector3(0, 0, 1);
  const u = reference.clone().cross(axis).normalize();
  const v = axis.clone().cross(u);
  const sign = thread.hand === "left" ? -1 : 1;
  const out = new Float32Array(count * 3);
  const p = new Vector3();
  for (let i = 0; i < count; i++) {
    const t = start + ((end - start) * i) / (count - 1);
    const angle = (sign * 2 * Math.PI * t) / pitch;
    p.copy(origin)
      .addScaledVector(axis, t)
      .addScaledVector(u, radius * Math.cos(angle))
      .addScaledVector(v, radius * Math.sin(angle));
    p.toArray(out, i * 3);
  }
  return out;
}
