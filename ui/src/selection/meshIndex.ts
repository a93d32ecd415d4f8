// Lookups over a decoded mesh set that codecs need to turn stored values back
// into picks. Built once per mesh set and cached by its identity.

import type { QovrMesh } from "../mesh/qovr";
import type { BodyInfo, PickKind, PickRef } from "./types";

export interface MeshIndex {
  meta: ReadonlyMap<string, BodyInfo>;
  /** The first body that has a face, edge or vertex of that name (for "body", the body of that id). */
  bodyOf(kind: PickKind, name: string): string | undefined;
  /** Face picks of model bodies whose face names belong to the feature. */
  facesOf(featureId: string): PickRef[];
}

const EMPTY: MeshIndex = { meta: new Map(), bodyOf: () => undefined, facesOf: () => [] };
const cache = new WeakMap<QovrMesh, MeshIndex>();

export function meshIndex(mesh: QovrMesh | null | undefined): MeshIndex {
  if (!mesh) return EMPTY;
  let index = cache.get(mesh);
  if (!index) cache.set(mesh, (index = buildIndex(mesh)));
  return index;
}

export function indexOfBodies(bodies: readonly BodyInfo[]): MeshIndex {
  const meta = new Map<string, BodyInfo>();
  const owners: Record<"face" | "edge" | "vertex", Map<string, string>> = {
    face: new Map(),
    edge: new Map(),
    vertex: new Map(),
  };
  for (const body of bodies) {
    if (meta.has(body.id)) continue;
    meta.set(body.id, body);
    for (const [kind, list] of [
      ["face", body.faces],
      ["edge", body.edges],
      ["vertex", body.vertices],
    ] as const) {
      for (const entity of list ?? [])
        if (!owners[kind].has(entity.name)) owners[kind].set(entity.name, body.id);
    }
  }
  return {
    meta,
    bodyOf: (kind, name) => (kind === "body" ? (meta.has(name) ? name : undefined) : owners[kind].get(name)),
    facesOf: (featureId) => {
      const prefix = featureId + "/";
      const out: PickRef[] = [];
      for (const body of meta.values()) {
        if (body.kind !== undefined && body.kind !== null) continue;
        for (const face of body.faces ?? [])
          if (face.name.startsWith(prefix)) out.push({ bodyId: body.id, kind: "face", name: face.name });
      }
      return out;
    },
  };
}

function buildIndex(mesh: QovrMesh): MeshIndex {
  return indexOfBodies(mesh.bodies.map((body) => body.meta));
}
