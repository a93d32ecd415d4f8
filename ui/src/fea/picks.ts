// The one codec of the simulation's pick inputs: faces, edges and vertices as
// topology references, with the occurrence of a picked instance; whole bodies
// are not taken.

import type { TopoRef } from "../schema";
import { topologyCodec, type PickCodec } from "../selection";

const occurrenceOf = (meta: object): string | null => {
  const occurrence = (meta as { occurrence_id?: unknown }).occurrence_id;
  return typeof occurrence === "string" && occurrence !== "" ? occurrence : null;
};

export const feaTopoCodec: PickCodec<TopoRef> = {
  fromRef(pick, meta) {
    if (pick.kind === "body") return null;
    const ref = topologyCodec.fromRef(pick, meta);
    if (!ref || ref.kind === "body") return null;
    const occurrence = occurrenceOf(meta);
    return occurrence ? { ...ref, occurrence } : ref;
  },
  toRefs: (value, index) => topologyCodec.toRefs(value, index),
  key: (value) => topologyCodec.key(value) + "@" + (value.occurrence ?? ""),
  label: (value, names) => {
    const plain = topologyCodec.label(value, names);
    if (!value.occurrence) return plain;
    return plain + " @" + value.occurrence.slice(value.occurrence.lastIndexOf("/") + 1);
  },
  acceptsBody: (meta) => topologyCodec.acceptsBody?.(meta) ?? true,
};
