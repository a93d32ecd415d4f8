// The embedded schema is a chunk of its own: the first screen reads only the type and op
// records (titles, ribbon places, dialog hooks), so the definitions are built once asked for.
// The session asks as its start-up begins and shows no document before they came.

import type { OpsSchema } from "./opsSchema";

let loaded: OpsSchema | null = null;
let pending: Promise<OpsSchema> | null = null;

/** The schema once it has loaded, else null. */
export function loadedOpsSchema(): OpsSchema | null {
  return loaded;
}

/** Loads the schema (once; again after a failure) and answers it. */
export function loadOpsSchema(): Promise<OpsSchema> {
  if (loaded !== null) return Promise.resolve(loaded);
  pending ??= import("./opsSchema").then(
    (module) => {
      loaded = module.opsSchema;
      pending = null;
      return loaded;
    },
    (error: unknown) => {
      pending = null;
      throw error;
    },
  );
  return pending;
}
