// Test fixtures: bodies of every kind (a model body, a sketch, a construction plane, axis
// and point) with their index, and picks on them.
import { indexOfBodies } from "./meshIndex";
import type { BodyInfo, PickRef } from "./types";

export const body = (id: string, feature: string, extra: Partial<BodyInfo> = {}): BodyInfo => ({
  id,
  feature_id: feature,
  faces: [],
  edges: [],
  vertices: [],
  ...extra,
});
export const named = (...names: string[]) =>
  names.map((name) => ({ name, tri_start: 0, tri_count: 0, pt_start: 0, pt_count: 0, index: 0 }));

export const MODEL = body("f1/body[0]", "f1", {
  faces: named("f1/side[0]"),
  edges: named("f1/edge[0]"),
  vertices: named("f1/v[0]"),
});
export const SKETCH = body("s1/sketch", "s1", {
  kind: "sketch",
  faces: named("s1/region:0", "s1/region:1"),
  edges: named("s1/entity:l1"),
  vertices: named("s1/entity:p1"),
});
export const PLANE = body("p1/body", "p1", {
  kind: "construction",
  construction: "plane",
  faces: named("p1/plane"),
});
export const AXIS = body("a1/body", "a1", {
  kind: "construction",
  construction: "axis",
  edges: named("a1/axis"),
  faces: named("a1/face"),
});
export const POINT = body("pt/body", "pt", {
  kind: "construction",
  construction: "point",
  vertices: named("pt/point"),
});
export const INDEX = indexOfBodies([MODEL, SKETCH, PLANE, AXIS, POINT]);

export const face = (b: BodyInfo, name: string): PickRef => ({ bodyId: b.id, kind: "face", name });
export const edge = (b: BodyInfo, name: string): PickRef => ({ bodyId: b.id, kind: "edge", name });
export const vertex = (b: BodyInfo, name: string): PickRef => ({ bodyId: b.id, kind: "vertex", name });
export const whole = (b: BodyInfo): PickRef => ({ bodyId: b.id, kind: "body", name: b.id });
