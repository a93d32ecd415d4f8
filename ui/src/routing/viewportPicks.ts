// What the routing tools read of the viewport: the points of picked entities
// in the shown mesh, the ray through a canvas position, and the camera's
// direction. Plain functions over the controller and the main store's mesh.

import type { Vec3 } from "../base/vec3";
import type { MeshBody } from "../mesh/qovr";
import type { PickRef } from "../selection";
import { mainState } from "../store";
import type { ProjectionRole } from "../viewport";
import { edgeLabelPoint, edgePoints, faceLabelPoint } from "../viewport/entityGeometry";
import type { DrawPick } from "./routingActions";
import type { Ray3 } from "./routeModel";

function bodyOf(bodyId: string): MeshBody | undefined {
  return mainState().qovr?.bodies.find((b) => b.meta.id === bodyId);
}

export function vertexPoint(bodyId: string, name: string): Vec3 | null {
  const body = bodyOf(bodyId);
  const vertex = body?.meta.vertices.find((v) => v.name === name);
  if (!body || !vertex) return null;
  const p = body.vertexPoints;
  const i = vertex.index * 3;
  return i + 2 < p.length ? [p[i], p[i + 1], p[i + 2]] : null;
}

export function edgePointsOf(bodyId: string, name: string): Vec3[] {
  const body = bodyOf(bodyId);
  const edge = body?.meta.edges.find((e) => e.name === name);
  return body && edge ? edgePoints(body, edge) : [];
}

/** A picked vertex's point, a face's inscribed-circle centre of its largest triangle, an edge's middle. */
export function pickPoint(pick: Pick<PickRef, "bodyId" | "kind" | "name">): Vec3 | null {
  if (pick.kind === "vertex") return vertexPoint(pick.bodyId, pick.name);
  const body = bodyOf(pick.bodyId);
  if (!body) return null;
  if (pick.kind === "face") {
    const face = body.meta.faces.find((f) => f.name === pick.name);
    return face ? faceLabelPoint(body, face) : null;
  }
  if (pick.kind === "edge") {
    const edge = body.meta.edges.find((e) => e.name === pick.name);
    return edge ? edgeLabelPoint(body, edge) : null;
  }
  return null;
}

/** A pick with what its body says about it: C-point, route path, owning feature and occurrence. */
export function drawPickOf(pick: PickRef): DrawPick {
  const meta = bodyOf(pick.bodyId)?.meta;
  const occurrence = meta?.cpoint?.occurrence;
  return {
    ...pick,
    construction: meta?.construction,
    featureId: meta?.feature_id ?? null,
    occurrence: typeof occurrence === "string" ? occurrence : (meta?.occurrence_id ?? null),
    routeId: meta?.route_id ?? meta?.route?.route_id ?? null,
  };
}

export function rayAt(viewport: ProjectionRole, clientX: number, clientY: number): Ray3 {
  const ray = viewport.rayAt(clientX, clientY);
  return { origin: ray.origin.toArray(), direction: ray.direction.toArray() };
}

export const cameraDirection = (viewport: ProjectionRole): Vec3 => viewport.getCameraState().direction;
