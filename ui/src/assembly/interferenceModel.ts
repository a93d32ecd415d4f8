// The interference check: asked on "Check" only, its answer kept for the
// document revision it was computed on.
import { call, rpc } from "../backend";
import { create } from "zustand";
import type { AssemblyHost } from "./assemblyHost";
import type { InterferenceAnswer } from "./interferenceTexts";
import { errorText } from "../base/errors";

export interface InterferenceState {
  /** Top-level occurrences to check; none checks all. */
  occurrences: string[];
  withinParts: boolean;
  touching: boolean;
  answer: InterferenceAnswer | null;
  /** The document revision the answer belongs to. */
  answerRevision: number;
  error: string | null;
  busy: boolean;
  /** The pair whose bodies are highlighted; none highlights all. */
  selected: number | null;
}

export const initialInterference = (): InterferenceState => ({
  occurrences: [],
  withinParts: false,
  touching: false,
  answer: null,
  answerRevision: -1,
  error: null,
  busy: false,
  selected: null,
});

export const useInterferenceStore = create<
  InterferenceState & { set(update: Partial<InterferenceState>): void }
>()((set) => ({ ...initialInterference(), set: (update) => set(update) }));

const state = () => useInterferenceStore.getState();

export class InterferenceModel {
  private generation = 0;

  constructor(
    private readonly host: () => AssemblyHost | null,
    private readonly docId: () => string | null,
    private readonly revision: () => number,
  ) {}

  async check(): Promise<void> {
    const mine = ++this.generation;
    const revision = this.revision();
    const { occurrences, withinParts, touching } = state();
    state().set({ busy: true, error: null });
    try {
      const host = this.host();
      if (!host) throw new Error("not connected");
      const answer = (await call(host, rpc.assembly.interference, {
        doc_id: this.docId(),
        ...(occurrences.length > 0 ? { occurrences } : {}),
        within_parts: withinParts,
        touching,
      })) as unknown as InterferenceAnswer;
      if (mine !== this.generation) return;
      // An answer about a revision that has passed is dropped.
      if (revision !== this.revision()) state().set({ busy: false });
      else state().set({ answer, answerRevision: revision, busy: false, selected: null });
    } catch (error) {
      if (mine === this.generation) state().set({ error: errorText(error), busy: false });
    }
  }

  /** The document moved on: the answer no longer holds. */
  revisionChanged(revision: number): void {
    if (state().answer && state().answerRevision !== revision) state().set({ answer: null, selected: null });
  }

  reset(): void {
    this.generation++;
    state().set(initialInterference());
  }
}
