// The open sketch's solve status: asked of the backend once per document revision, one request
// at a time, and built from the sketch's stored solve when the backend cannot say.

import { RPC_CODES, RpcError } from "../backend";
import { currentSession } from "../session";
import { mainState } from "../store";
import type { SketchSource } from "./sketchSource";
import { sketchState, type SolveStatusRecord } from "./store";

export class StatusRefresh {
  private revision = -1;
  private busy = false;

  constructor(private readonly source: SketchSource) {}

  /** A sketch was entered: its status is asked for whatever the revision. */
  reset(): void {
    this.revision = -1;
  }

  /** Asks the backend for the open sketch's solve status, once per document revision. */
  async refresh(): Promise<void> {
    const s = sketchState();
    const session = currentSession();
    const docId = mainState().docId;
    if (s.sketchId === null || s.readOnly || !session || !docId || this.busy) return;
    const revision = mainState().revision;
    if (revision === this.revision) return;
    const sketchId = s.sketchId;
    this.busy = true;
    this.revision = revision;
    let status: SolveStatusRecord;
    try {
      status = (await session.api.sketchSolveStatus(docId, sketchId)) as SolveStatusRecord;
    } catch (error) {
      if (!(error instanceof RpcError && error.code === RPC_CODES.unavailable))
        console.warn("sketch.solve_status failed", error);
      const solve = this.source.record(sketchId)?.solve;
      status = {
        status: solve?.state ?? "unsolved",
        kind: solve?.state ?? "unsolved",
        dof: solve?.dof ?? null,
        conflicting: solve?.conflicting ?? [],
        redundant: [],
        unsupported: {},
        message: solve?.message ?? "",
      };
    } finally {
      this.busy = false;
    }
    if (sketchState().sketchId === sketchId) sketchState().set({ status });
    if (mainState().revision !== revision) void this.refresh();
  }
}
