// What the motion panels share: the page they work on (backend, document,
// toasts, the placement preview), and for the panels of saved records (exploded
// views, motion studies, storyboards) the chooser of the document's records,
// the draft edited, its live request, Save and Delete.
import { call, type Method, type PanelParams } from "../backend";
import { create, type StoreApi, type UseBoundStore } from "zustand";
import type { Document } from "../schema";
import type { AssemblyHost } from "./assemblyHost";
import { idleLive, LiveRequest, type LiveState } from "./liveRequest";
import type { Mat4 } from "./matrix";

type Rec = Record<string, unknown>;

export interface PanelDeps {
  host: () => AssemblyHost | null;
  docId: () => string | null;
  doc: () => Document | null;
  toast: (kind: "error" | "info", text: string) => void;
  /** Shows occurrence matrices as the placement preview; null clears it. */
  showMatrices: (matrices: Record<string, Mat4> | null, values?: Record<string, number>) => void;
}

/** Asks the backend, or fails plainly when no session is there. */
export async function ask<A>(deps: PanelDeps, m: Method<string, PanelParams, A>, params: Rec): Promise<A> {
  const host = deps.host();
  if (!host) throw new Error("not connected");
  return call(host, m, { doc_id: deps.docId(), ...params });
}

/** A matrices record of an answer: the entries that are 16 finite numbers. */
export function matricesOf(value: unknown): Record<string, Mat4> {
  const out: Record<string, Mat4> = {};
  if (typeof value !== "object" || value === null) return out;
  for (const [path, m] of Object.entries(value as Rec))
    if (Array.isArray(m) && m.length === 16 && m.every((n) => typeof n === "number" && Number.isFinite(n)))
      out[path] = m as Mat4;
  return out;
}

/** One saved kind of record: where the document keeps it and its operations. */
export interface SavedKind<D> {
  list: "exploded_views" | "motion_studies" | "storyboards";
  /** The operations' prefix, e.g. "motion_study". */
  prefix: string;
  /** The record's key in the create and edit payloads. */
  field: string;
  /** The id's key in the delete payload. */
  idField: string;
  fresh(): D;
  from(stored: Rec): D;
  record(draft: D): Rec;
}

export interface RecordPanelState<D, A> {
  draft: D;
  /** The chosen record's id; "" is a new one. */
  chosen: string;
  live: LiveState<A>;
  saving: boolean;
}

export abstract class RecordPanelModel<D extends { id: string }, A, X extends object = object> {
  readonly use: UseBoundStore<StoreApi<RecordPanelState<D, A> & X>>;
  readonly live: LiveRequest<A>;

  constructor(
    protected readonly deps: PanelDeps,
    protected readonly kind: SavedKind<D>,
    delayMs: number,
    extra: X,
  ) {
    this.use = create<RecordPanelState<D, A> & X>()(() => ({
      draft: kind.fresh(),
      chosen: "",
      live: idleLive<A>(),
      saving: false,
      ...extra,
    }));
    this.live = new LiveRequest<A>(delayMs, (live) => {
      this.set({ live } as Partial<RecordPanelState<D, A> & X>);
      this.published(live);
    });
  }

  state(): RecordPanelState<D, A> & X {
    return this.use.getState();
  }

  protected set(update: Partial<RecordPanelState<D, A> & X>): void {
    this.use.setState(update);
  }

  /** The request the draft asks for now, or null when its inputs do not allow one. */
  protected abstract request(draft: D): (() => Promise<A>) | null;

  /** A new answer, error or cleared result was published. */
  protected published(_live: LiveState<A>): void {}

  /** The stored records of the kind. */
  records(): Rec[] {
    return ((this.deps.doc()?.[this.kind.list] ?? []) as Rec[]).filter((r) => typeof r === "object" && r);
  }

  /** Chooses a stored record (its id), or a new one ("" or an id no longer there). */
  choose(id: string | null): void {
    const stored = id ? this.records().find((r) => r.id === id) : undefined;
    this.live.clear();
    this.set({
      draft: stored ? this.kind.from(stored) : this.kind.fresh(),
      chosen: stored ? String(stored.id) : "",
      saving: false,
    } as Partial<RecordPanelState<D, A> & X>);
    this.refresh();
  }

  change(update: Partial<D>): void {
    this.set({ draft: { ...this.state().draft, ...update } } as Partial<RecordPanelState<D, A> & X>);
    this.refresh();
  }

  /** Asks again for the draft (it or the document changed); disabled inputs clear the result. */
  refresh(): void {
    const send = this.request(this.state().draft);
    if (send) this.live.schedule(send);
    else this.live.clear();
  }

  canSave(): boolean {
    return !this.state().saving;
  }

  /** Creates a new record or edits the chosen one; after creating, the document's last record is chosen. */
  async save(): Promise<boolean> {
    const host = this.deps.host();
    if (!host || !this.canSave()) return false;
    const { draft, chosen } = this.state();
    const fresh = chosen === "";
    const record = this.kind.record({ ...draft, id: fresh ? "" : chosen });
    this.set({ saving: true } as Partial<RecordPanelState<D, A> & X>);
    let ok: boolean;
    try {
      ok = await host.run({
        op: this.kind.prefix + (fresh ? ".create" : ".edit"),
        [this.kind.field]: record,
      });
    } finally {
      this.set({ saving: false } as Partial<RecordPanelState<D, A> & X>);
    }
    if (ok && fresh) {
      const last = this.records().at(-1);
      if (last && typeof last.id === "string") {
        this.set({ chosen: last.id, draft: { ...this.state().draft, id: last.id } } as Partial<
          RecordPanelState<D, A> & X
        >);
      }
    }
    return ok;
  }

  /** Deletes the chosen record and goes on with a new one. */
  async remove(): Promise<boolean> {
    const host = this.deps.host();
    const chosen = this.state().chosen;
    if (!host || chosen === "") return false;
    const ok = await host.run({ op: this.kind.prefix + ".delete", [this.kind.idField]: chosen });
    if (ok) this.choose(null);
    return ok;
  }

  stop(): void {
    this.live.clear();
    this.deps.showMatrices(null);
  }
}
