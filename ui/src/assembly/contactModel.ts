// A contact set being defined: its record, checked live at the current pose
// while it changes, and created or edited on OK.
import { call, rpc } from "../backend";
import { create } from "zustand";
import type { AssemblyHost } from "./assemblyHost";
import { idleLive, LiveRequest, type LiveState } from "./liveRequest";

export const CONTACT_DELAY_MS = 120;

export const CONTACT_METHODS = [
  { value: "auto", label: "Auto" },
  { value: "mesh", label: "Fast (mesh)" },
  { value: "exact", label: "Exact" },
] as const;

export const CONTACT_ACTIONS = [
  { value: "stop", label: "Stop at contact" },
  { value: "report", label: "Report contacts" },
] as const;

export interface ContactSet {
  id: string;
  name: string;
  /** Occurrence paths; none means all. */
  occurrences: string[];
  enabled: boolean;
  method: "auto" | "mesh" | "exact";
  action: "stop" | "report";
}

export interface ContactPair {
  a: string;
  b: string;
  volume?: number | null;
}

export interface ContactAnswer {
  contacts: ContactPair[];
}

export const freshContactSet = (): ContactSet => ({
  id: "",
  name: "",
  occurrences: [],
  enabled: true,
  method: "auto",
  action: "stop",
});

/** A stored record with the defaults of what it leaves out. */
export function contactSetFrom(stored: Record<string, unknown>): ContactSet {
  const fresh = freshContactSet();
  return {
    id: typeof stored.id === "string" ? stored.id : "",
    name: typeof stored.name === "string" ? stored.name : "",
    occurrences: Array.isArray(stored.occurrences)
      ? stored.occurrences.filter((o) => typeof o === "string")
      : [],
    enabled: stored.enabled !== false,
    method: CONTACT_METHODS.some((m) => m.value === stored.method)
      ? (stored.method as ContactSet["method"])
      : fresh.method,
    action: CONTACT_ACTIONS.some((a) => a.value === stored.action)
      ? (stored.action as ContactSet["action"])
      : fresh.action,
  };
}

export function contactSummary(live: LiveState<ContactAnswer>): string {
  if (!live.result) return live.busy ? "…" : "";
  const count = live.result.contacts.length;
  return count > 0
    ? count + " overlapping pair(s) now (ignored as press fits)"
    : "No contact at the current pose";
}

export function contactLine(pair: ContactPair, label: (path: string) => string): string {
  return (
    label(pair.a) +
    " ↔ " +
    label(pair.b) +
    (typeof pair.volume === "number" ? ": " + pair.volume.toFixed(2) + " mm³" : "")
  );
}

export interface ContactState {
  draft: ContactSet;
  /** The stored set edited, or null for a new one. */
  editing: string | null;
  live: LiveState<ContactAnswer>;
  saving: boolean;
}

export const useContactStore = create<ContactState & { set(update: Partial<ContactState>): void }>()(
  (set) => ({
    draft: freshContactSet(),
    editing: null,
    live: idleLive(),
    saving: false,
    set: (update) => set(update),
  }),
);

const state = () => useContactStore.getState();

export class ContactModel {
  readonly live: LiveRequest<ContactAnswer>;

  constructor(
    private readonly host: () => AssemblyHost | null,
    private readonly docId: () => string | null,
  ) {
    this.live = new LiveRequest<ContactAnswer>(CONTACT_DELAY_MS, (live) => state().set({ live }));
  }

  /** Starts on a stored set, or a new one. */
  start(stored: Record<string, unknown> | null): void {
    this.live.clear();
    state().set({
      draft: stored ? contactSetFrom(stored) : freshContactSet(),
      editing: stored ? contactSetFrom(stored).id : null,
      saving: false,
    });
    this.check();
  }

  change(update: Partial<ContactSet>): void {
    state().set({ draft: { ...state().draft, ...update } });
    this.check();
  }

  /** The set's overlaps at the current pose (the document changed, or the set). */
  check(): void {
    const draft = state().draft;
    this.live.schedule(async () => {
      const host = this.host();
      if (!host) throw new Error("not connected");
      return (await call(host, rpc.assembly.contacts, {
        doc_id: this.docId(),
        contact_set: draft,
      })) as unknown as ContactAnswer;
    });
  }

  /** Creates or edits; answers whether it took (a failure is the session's toast). */
  async commit(): Promise<boolean> {
    const host = this.host();
    if (!host || state().saving) return false;
    const { draft, editing } = state();
    const record = { ...draft, name: draft.name.trim() };
    state().set({ saving: true });
    try {
      return await host.run(
        editing === null
          ? { op: "contact_set.create", contact_set: record }
          : { op: "contact_set.edit", contact_set: { ...record, id: editing } },
      );
    } finally {
      state().set({ saving: false });
    }
  }

  stop(): void {
    this.live.clear();
  }
}
