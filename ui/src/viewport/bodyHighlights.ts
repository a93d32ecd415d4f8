/**
 * What a body shows of the selection and the pointer: the state of each face, edge and vertex,
 * the face under the pointer and the body's own, and the overlay drawing the edge and vertex ones.
 */
import { BufferAttribute, BufferGeometry, Color, Points, type Object3D } from "three";
import { LineSegments2 } from "three/examples/jsm/lines/LineSegments2.js";
import { LineSegmentsGeometry } from "three/examples/jsm/lines/LineSegmentsGeometry.js";
import type { BodyMeta } from "../mesh/qovr";
import type { CacheEntry, GeometryLevel } from "./geometryCache";
import { edgeMaterial } from "./edgeMaterials";
import { pointSpriteMaterial } from "./materials";

export interface HighlightStates {
  faces: Map<number, number>;
  edges: Map<number, string>;
  vertices: Map<number, string>;
  hoverFace: number;
  body: number;
}

export function emptyStates(): HighlightStates {
  return { faces: new Map(), edges: new Map(), vertices: new Map(), hoverFace: -1, body: 0 };
}

export function statesEmpty(s: HighlightStates): boolean {
  return (
    s.faces.size === 0 && s.edges.size === 0 && s.vertices.size === 0 && s.hoverFace === -1 && s.body === 0
  );
}

/**
 * Whether the face shader draws any face of a body in wireframe, where it keeps only faces with a
 * state (the body's or their own) or the hover: without one the face pass is skipped, as shading
 * every sample of every face only to discard it was most of a wireframe frame.
 */
export function wireFacesShown(s: HighlightStates): boolean {
  if (s.body !== 0 || s.hoverFace >= 0) return true;
  for (const code of s.faces.values()) if (code !== 0) return true;
  return false;
}

/** Highlighted edges as wide lines and highlighted vertices as ringed dots. */
export function highlightOverlay(
  s: HighlightStates,
  level: GeometryLevel,
  vertices: CacheEntry["vertices"],
  meta: BodyMeta,
  resolution: { width: number; height: number },
  pixelRatio: number,
): Object3D[] {
  const out: Object3D[] = [];
  if (s.edges.size > 0 && level.edges) {
    const segments: number[] = [];
    const colors: number[] = [];
    for (let i = 0; i < level.edgeIndex.length; i++) {
      const css = s.edges.get(level.edgeIndex[i]);
      if (css === undefined) continue;
      for (let k = 0; k < 6; k++) segments.push(level.segments[i * 6 + k]);
      const c = new Color(css);
      colors.push(c.r, c.g, c.b, c.r, c.g, c.b);
    }
    if (segments.length) {
      const geometry = new LineSegmentsGeometry();
      geometry.setPositions(segments);
      geometry.setColors(colors);
      const material = edgeMaterial(new Color(1, 1, 1), 3.2);
      material.vertexColors = true;
      material.resolution.set(resolution.width, resolution.height);
      const line = new LineSegments2(geometry, material);
      line.name = "edge-highlight";
      line.renderOrder = 10;
      out.push(line);
    }
  }
  if (s.vertices.size > 0 && vertices) {
    const positions: number[] = [];
    const colors: number[] = [];
    const all = vertices.geometry.getAttribute("position");
    for (const [v, css] of s.vertices) {
      const point = meta.vertices[v]?.index;
      if (point === undefined || point >= all.count) continue;
      positions.push(all.getX(point), all.getY(point), all.getZ(point));
      const c = new Color(css);
      colors.push(c.r, c.g, c.b);
    }
    if (positions.length) {
      const geometry = new BufferGeometry();
      geometry.setAttribute("position", new BufferAttribute(new Float32Array(positions), 3));
      geometry.setAttribute("color", new BufferAttribute(new Float32Array(colors), 3));
      const points = new Points(geometry, pointSpriteMaterial(10 * pixelRatio));
      points.name = "vertex-highlight";
      points.renderOrder = 11;
      out.push(points);
    }
  }
  return out;
}
