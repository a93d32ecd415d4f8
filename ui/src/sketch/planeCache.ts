// Plane frames of sketches the page cannot derive alone (construction planes, faces, sketches
// in components), fetched from the backend once per document revision.

import { RPC_CODES, RpcError } from "../backend";
import type { PlaneFrame } from "./frames";

export type PlaneKey = { docId: string; branch: string; sketchId: string };

/** Asks the backend for a sketch's plane: the frame, or null when it has none. */
export type PlaneFetch = (key: PlaneKey) => Promise<PlaneFrame | null>;

const sameFrame = (a: PlaneFrame | null, b: PlaneFrame | null) => JSON.stringify(a) === JSON.stringify(b);

export class PlaneCache {
  private readonly entries = new Map<string, { revision: number; frame: PlaneFrame | null }>();
  private readonly inFlight = new Set<string>();
  /** Set once the backend says it offers no `sketch.plane`: then nothing is asked again. */
  private unsupported = false;

  constructor(
    private readonly fetch: PlaneFetch,
    private readonly changed: (key: PlaneKey, frame: PlaneFrame) => void,
  ) {}

  /**
   * The cached frame (undefined when none was ever fetched); a missing or stale entry starts
   * one fetch for the key, whose answer calls `changed` when the frame moved.
   */
  get(key: PlaneKey, revision: number, canFetch = true): PlaneFrame | null | undefined {
    const id = key.docId + "\n" + key.branch + "\n" + key.sketchId;
    const entry = this.entries.get(id);
    if ((!entry || entry.revision !== revision) && canFetch && !this.unsupported && !this.inFlight.has(id)) {
      this.inFlight.add(id);
      this.fetch(key)
        .then(
          (frame) => {
            const before = this.entries.get(id)?.frame ?? null;
            if (frame) {
              this.entries.set(id, { revision, frame });
              if (!sameFrame(before, frame)) this.changed(key, frame);
            } else this.entries.set(id, { revision, frame: before });
          },
          (error: unknown) => {
            if (error instanceof RpcError && error.code === RPC_CODES.methodNotFound) this.unsupported = true;
            else console.warn("sketch.plane failed", error);
            this.entries.set(id, { revision, frame: this.entries.get(id)?.frame ?? null });
          },
        )
        .finally(() => this.inFlight.delete(id));
    }
    return entry?.frame ?? undefined;
  }

  clear(): void {
    this.entries.clear();
  }
}
