import type { Document } from "../schema";

export const UNTITLED = "Untitled";

/** A new, empty document. */
export function newDocument(id: string, name: string = UNTITLED): Document {
  return {
    schema_version: 1,
    id,
    name,
    units: { length: "mm", angle: "deg" },
    parameters: [],
    features: [],
    sketches: [],
    components: [],
    occurrences: [],
    joints: [],
    rollback_index: null,
    revision: 0,
  };
}
