// Codecs between viewport picks and the values that selection fields store:
// topology references, profiles, planes, axes, feature ids and raw picks. Each
// also turns stored values back into picks to highlight, and names them for
// the chips under the input.

import type { AxisRef, PlaneRef, ProfileRef, TopoRef } from "../schema";
import type { MeshIndex } from "./meshIndex";
import {
  isConstruction,
  isModelBody,
  isSketchBody,
  splitName,
  type BodyInfo,
  type PickKind,
  type PickRef,
} from "./types";

/** The name of a document feature by id; the id itself when there is none. */
export type FeatureNames = (featureId: string) => string;

export interface PickCodec<V> {
  fromRef(pick: PickRef, meta: BodyInfo): V | null;
  toRefs(value: V, index: MeshIndex): PickRef[];
  key(value: V): string;
  label(value: V, names: FeatureNames): string;
  acceptsBody?(meta: BodyInfo): boolean;
}

export const CHIP_LIMIT = 34;
export const CHIP_CUT = 31;
export const ELLIPSIS = "…";

/** Chip texts longer than the limit are cut and end in an ellipsis. */
export function chipText(text: string): string {
  return text.length > CHIP_LIMIT ? text.slice(0, CHIP_CUT) + ELLIPSIS : text;
}

const REGION = "region:";
const ENTITY = "entity:";

// ---- topology --------------------------------------------------------------

function topoName(ref: Pick<TopoRef, "feature_id" | "role">): string {
  const prefix = ref.feature_id + "/";
  return ref.role.startsWith(prefix) ? ref.role : prefix + ref.role;
}

function topoFromRef(pick: PickRef, meta: BodyInfo): TopoRef | null {
  if (isConstruction(meta, "point") || isConstruction(meta, "csys")) {
    return pick.kind === "vertex" && meta.feature_id
      ? { feature_id: meta.feature_id, role: "point", kind: "vertex" }
      : null;
  }
  if (isConstruction(meta)) return null;
  if (pick.kind === "body") {
    const slash = pick.bodyId.indexOf("/");
    return slash < 0
      ? { feature_id: meta.feature_id ?? pick.bodyId, role: pick.bodyId, kind: "body" }
      : { feature_id: pick.bodyId.slice(0, slash), role: pick.bodyId.slice(slash + 1), kind: "body" };
  }
  const { featureId, role } = splitName(pick.name, meta.feature_id);
  if (isSketchBody(meta)) {
    // Sketch points come as vertices; regions and curves as faces and edges.
    if (role.startsWith(REGION) && pick.kind === "face")
      return { feature_id: featureId, role, kind: "sketch_region" };
    if (role.startsWith(ENTITY)) return { feature_id: featureId, role, kind: "sketch_entity" };
    return null;
  }
  return { feature_id: featureId, role, kind: pick.kind };
}

function topoToRefs(ref: TopoRef, index: MeshIndex): PickRef[] {
  const name = topoName(ref);
  let kind: PickKind;
  if (ref.kind === "body") kind = "body";
  else if (ref.kind === "sketch_region") kind = "face";
  else if (ref.kind === "sketch_entity")
    kind = index.bodyOf("vertex", name) !== undefined ? "vertex" : "edge";
  else kind = ref.kind;
  const bodyId = index.bodyOf(kind, name);
  return bodyId === undefined ? [] : [{ bodyId, kind, name }];
}

const topoKey = (ref: TopoRef) => ref.feature_id + "/" + ref.role + ":" + ref.kind;
const topoLabel = (ref: TopoRef, names: FeatureNames) => chipText(names(ref.feature_id) + "." + ref.role);

export const topologyCodec: PickCodec<TopoRef> = {
  fromRef: topoFromRef,
  toRefs: topoToRefs,
  key: topoKey,
  label: topoLabel,
  acceptsBody: (meta) =>
    !isConstruction(meta) || meta.construction === "point" || meta.construction === "csys",
};

// ---- profiles --------------------------------------------------------------

export const SKETCH_BODY_SUFFIX = "/sketch";
const ALL_REGIONS = " (all regions)";

export const profileCodec: PickCodec<ProfileRef> = {
  fromRef(pick, meta) {
    if (!isSketchBody(meta) || !meta.feature_id) return null;
    if (pick.kind === "body") return { sketch_id: meta.feature_id, regions: [] };
    if (pick.kind !== "face") return null;
    const { role } = splitName(pick.name, meta.feature_id);
    return role.startsWith(REGION) ? { sketch_id: meta.feature_id, regions: [role] } : null;
  },
  toRefs(value, index) {
    const bodyId = value.sketch_id + SKETCH_BODY_SUFFIX;
    const body = index.meta.get(bodyId);
    if (!body) return [];
    const regions = value.regions ?? [];
    const faces = (body.faces ?? []).filter(
      (face) => regions.length === 0 || regions.includes(splitName(face.name, body.feature_id).role),
    );
    return faces.map((face) => ({ bodyId, kind: "face", name: face.name }));
  },
  key: (value) => value.sketch_id + ":" + (value.regions ?? []).join(","),
  label: (value, names) => {
    const regions = value.regions ?? [];
    return chipText(names(value.sketch_id) + (regions.length > 0 ? " " + regions.join(",") : ALL_REGIONS));
  },
};

/** One value per region; a whole-sketch value stays whole. */
export function splitProfiles(values: readonly ProfileRef[]): ProfileRef[] {
  return values.flatMap((value) => {
    const regions = value.regions ?? [];
    if (regions.length === 0) return [wholeSketch(value)];
    return regions.map((region) => ({ ...value, regions: [region] }));
  });
}

function wholeSketch(value: ProfileRef): ProfileRef {
  return {
    sketch_id: value.sketch_id,
    regions: [],
    ...(value.fill === "all" ? { fill: "all" as const } : {}),
  };
}

/** Values of one sketch joined, in first-seen order; a whole-sketch value wins over its regions. */
export function mergeProfiles(values: readonly ProfileRef[]): ProfileRef[] {
  const bySketch = new Map<string, ProfileRef>();
  for (const value of values) {
    const seen = bySketch.get(value.sketch_id);
    const regions = value.regions ?? [];
    if (seen === undefined) {
      bySketch.set(
        value.sketch_id,
        regions.length === 0 ? wholeSketch(value) : { ...value, regions: [...regions] },
      );
    } else if ((seen.regions ?? []).length === 0) {
      continue;
    } else if (regions.length === 0) {
      bySketch.set(value.sketch_id, wholeSketch(value));
    } else {
      const united = [...(seen.regions ?? [])];
      for (const region of regions) if (!united.includes(region)) united.push(region);
      bySketch.set(value.sketch_id, { ...seen, regions: united });
    }
  }
  return [...bySketch.values()];
}

// ---- planes and axes -------------------------------------------------------

export const planeCodec: PickCodec<PlaneRef> = {
  fromRef(pick, meta) {
    if (isConstruction(meta, "plane"))
      return meta.feature_id ? { kind: "feature", feature_id: meta.feature_id } : null;
    if (isConstruction(meta) || pick.kind !== "face") return null;
    const face = topoFromRef(pick, meta);
    return face ? { kind: "face", face } : null;
  },
  toRefs(value, index) {
    if (value.kind === "feature") {
      const name = value.feature_id + "/plane";
      const bodyId = index.bodyOf("face", name);
      return bodyId === undefined ? [] : [{ bodyId, kind: "face", name }];
    }
    return value.kind === "face" ? topoToRefs(value.face, index) : [];
  },
  key: (value) =>
    value.kind === "standard"
      ? "std:" + value.plane
      : value.kind === "feature"
        ? "f:" + value.feature_id
        : "face:" + topoKey(value.face),
  label: (value, names) =>
    value.kind === "standard"
      ? value.plane + " plane"
      : value.kind === "feature"
        ? chipText(names(value.feature_id))
        : topoLabel(value.face, names),
};

export const axisCodec: PickCodec<AxisRef> = {
  fromRef(pick, meta) {
    if (isConstruction(meta, "axis"))
      return meta.feature_id ? { kind: "feature", feature_id: meta.feature_id } : null;
    if (isConstruction(meta) || (pick.kind !== "edge" && pick.kind !== "face")) return null;
    const edge = topoFromRef(pick, meta);
    return edge ? { kind: "edge", edge } : null;
  },
  toRefs(value, index) {
    if (value.kind === "feature") {
      const name = value.feature_id + "/axis";
      const bodyId = index.bodyOf("edge", name);
      return bodyId === undefined ? [] : [{ bodyId, kind: "edge", name }];
    }
    return value.kind === "edge" ? topoToRefs(value.edge, index) : [];
  },
  key: (value) => JSON.stringify(value),
  label: (value, names) =>
    value.kind === "standard"
      ? value.axis + " axis"
      : value.kind === "feature"
        ? chipText(names(value.feature_id))
        : topoLabel(value.edge, names),
};

// ---- features and raw picks ------------------------------------------------

/** Feature ids picked through their bodies' faces; `candidate` keeps only ids the field may take. */
export function featureCodec(candidate: (id: string) => boolean = () => true): PickCodec<string> {
  return {
    fromRef(pick, meta) {
      if (!isModelBody(meta)) return null;
      const id =
        pick.kind === "body"
          ? (meta.feature_id ?? pick.bodyId)
          : splitName(pick.name, meta.feature_id).featureId;
      return id !== "" && candidate(id) ? id : null;
    },
    toRefs: (id, index) => index.facesOf(id),
    key: (id) => id,
    label: (id, names) => chipText(names(id)),
    acceptsBody: isModelBody,
  };
}

export const rawCodec: PickCodec<PickRef> = {
  fromRef: (pick) => pick,
  toRefs: (pick) => [pick],
  key: (pick) => pick.bodyId + "\0" + pick.kind + "\0" + pick.name,
  label: (pick) => chipText(pick.kind === "body" ? pick.bodyId : pick.name),
};
