// The joint status of the shown document (main, or a viewed branch): asked
// with `assembly.status`, one request at a time (a call during one asks for
// one more pass), kept only while the document and branch are the same and
// never replaced by an older revision.

import { call, rpc } from "../backend";
import { errorText } from "../base/errors";
import { assistantState } from "../assistant/assistantStore";
import { mainState } from "../store";
import type { AssemblyHost } from "./assemblyHost";
import { assemblyState } from "./assemblyStore";
import { readStatus } from "./jointTexts";

/** The branch or version the panels show read-only, if any. */
export const viewedBranch = () => assistantState().branchView;

export class StatusRefresh {
  private running: Promise<void> | null = null;
  private again = false;

  constructor(private readonly host: () => AssemblyHost | null) {}

  refresh(): Promise<void> {
    if (this.running) {
      this.again = true;
      return this.running;
    }
    this.running = (async () => {
      do {
        this.again = false;
        await this.once();
      } while (this.again);
    })().finally(() => {
      this.running = null;
    });
    return this.running;
  }

  private async once(): Promise<void> {
    const host = this.host();
    const docId = mainState().docId;
    const viewed = viewedBranch();
    const doc = viewed ? viewed.doc : mainState().document;
    if (!host || docId === null || !doc) return;
    if ((doc.occurrences ?? []).length === 0) {
      assemblyState().set({ status: null, statusRevision: doc.revision ?? 0, statusError: null });
      return;
    }
    const branch = viewed?.branch ?? null;
    try {
      const answer = readStatus(
        await call(host, rpc.assembly.status, { doc_id: docId, ...(branch !== null ? { branch } : {}) }),
      );
      if (!answer || mainState().docId !== docId || (viewedBranch()?.branch ?? null) !== branch) return;
      if (answer.revision < assemblyState().statusRevision) return;
      assemblyState().set({ status: answer, statusRevision: answer.revision, statusError: null });
    } catch (error) {
      assemblyState().set({ statusError: errorText(error) });
    }
  }
}
