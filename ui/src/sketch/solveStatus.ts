// The open sketch's solve status: asked of the backend once per document revision, built from
// the sketch's stored solve when the backend cannot say, and the texts of the status panel.

import { RPC_CODES, RpcError } from "../backend/errors";
import { constraintLabel } from "./constraintRules";
import { operandIds, type SketchRecord } from "./model";

export type SolveStatusRecord = {
  doc_id: string;
  sketch_id: string;
  branch: string;
  revision: number | string | null;
  status: string;
  kind: string;
  dof: number | null;
  entities: Record<string, { dof: number; free: boolean; state: string }>;
  conflicting: string[];
  redundant: string[];
  unsupported: Record<string, string>;
  message: string;
};

export const STATUS_TEXTS = {
  title: "Sketch status",
  readOnly: "Read-only: drawn by the assistant on its branch",
  conflicts: "Conflicts",
  redundantList: "Redundant (consistent, can be deleted)",
  redundantTip: "Redundant: consistent with the others, the sketch still builds; it can be deleted",
  redundant: (description: string) => "Redundant: " + description,
  ignored: (ids: readonly string[]) => "Ignored by the solver: " + ids.join(", "),
  conflicting: "Conflicting constraints",
} as const;

const KIND_TEXT: Readonly<Record<string, string>> = {
  well_constrained: "Fully constrained",
  fully_constrained: "Fully constrained",
  under_constrained: "Under constrained",
  over_constrained: "Redundant constraints",
  conflicting: STATUS_TEXTS.conflicting,
  failed: "Solve failed",
  unsolved: "Not solved",
};

/** The status record made from the sketch's stored solve, when the backend cannot answer. */
export function storedStatus(
  ids: { docId: string; sketchId: string; branch: string; revision: number | string | null },
  sketch: SketchRecord | null,
): SolveStatusRecord {
  const solve = sketch?.solve;
  const state = solve?.state ?? "unsolved";
  return {
    doc_id: ids.docId,
    sketch_id: ids.sketchId,
    branch: ids.branch,
    revision: ids.revision,
    status: state,
    kind: state,
    dof: typeof solve?.dof === "number" ? solve.dof : null,
    entities: {},
    conflicting: [...(solve?.conflicting ?? [])],
    redundant: [],
    unsupported: {},
    message: solve?.message ?? "",
  };
}

/** The state line: conflicts first, then the kind (else the stored state, else "unsolved"). */
export function stateText(status: SolveStatusRecord | null, storedState?: string): string {
  if (status && status.conflicting.length > 0) return STATUS_TEXTS.conflicting;
  const kind = status?.kind || storedState || "unsolved";
  return KIND_TEXT[kind] ?? kind;
}

export type BadgeTone = "danger" | "warning" | "success" | "neutral";

export function statusBadge(status: SolveStatusRecord | null): { text: string; tone: BadgeTone } {
  const dof = status?.dof;
  const text = "DOF " + (typeof dof === "number" ? String(dof) : "?");
  if (status && status.conflicting.length > 0) return { text, tone: "danger" };
  if (status && status.redundant.length > 0) return { text, tone: "warning" };
  if (dof === 0) return { text, tone: "success" };
  return { text, tone: "neutral" };
}

/** A conflicting or redundant item as the panel lists it. */
export function describeItem(sketch: SketchRecord | null, id: string): string {
  const constraint = sketch?.constraints?.find((c) => c.id === id);
  if (constraint) return constraintLabel(constraint.type) + " (" + operandIds(constraint).join(", ") + ")";
  const d = sketch?.dimensions?.find((x) => x.id === id);
  if (d) return "Dimension " + (d.name || d.id) + (d.expression ? " = " + d.expression : "");
  return id;
}

/** The Auto Dimension line: the count of suggestions and the DOF no dimension type can take. */
export function suggestionsText(count: number, remaining: number): string {
  const base = count + " suggested dimension" + (count === 1 ? "" : "s");
  return remaining > 0 ? base + " (" + remaining + " DOF left: no dimension type)" : base;
}

export interface StatusSource {
  /** The open sketch's identity and revision, or null when no editable sketch is open. */
  current(): { docId: string; sketchId: string; branch: string; revision: number | string | null } | null;
  fetch(docId: string, sketchId: string): Promise<SolveStatusRecord>;
  sketch(): SketchRecord | null;
  store(status: SolveStatusRecord): void;
}

/**
 * Keeps the status of the open sketch: one request at a time, only for a revision not asked
 * about yet, asked again when the revision moved during a request.
 */
export class StatusRefresher {
  private asked: string | null = null;
  private running: Promise<void> | null = null;

  constructor(private readonly source: StatusSource) {}

  refresh(): Promise<void> {
    if (this.running) return this.running;
    const ids = this.source.current();
    if (!ids) return Promise.resolve();
    const key = JSON.stringify([ids.docId, ids.sketchId, ids.branch, ids.revision]);
    if (key === this.asked) return Promise.resolve();
    this.asked = key;
    this.running = this.run(ids).finally(() => {
      this.running = null;
    });
    return this.running.then(() => this.refresh());
  }

  /** Forgets the revision asked about, so the next refresh asks again (a sketch was entered). */
  reset(): void {
    this.asked = null;
  }

  private async run(ids: NonNullable<ReturnType<StatusSource["current"]>>): Promise<void> {
    let status: SolveStatusRecord;
    try {
      status = await this.source.fetch(ids.docId, ids.sketchId);
    } catch (error) {
      if (!(error instanceof RpcError && error.code === RPC_CODES.unavailable)) {
        console.warn("sketch.solve_status failed", error);
      }
      status = storedStatus(ids, this.source.sketch());
    }
    const now = this.source.current();
    if (now && now.docId === ids.docId && now.sketchId === ids.sketchId) this.source.store(status);
  }
}

/** Toggling a listed conflict or redundancy: it alone is highlighted (or no longer) and it is selected. */
export function toggleListed(
  highlight: readonly string[],
  id: string,
): { highlight: string[]; selectedItems: string[] } {
  const alone = highlight.length === 1 && highlight[0] === id;
  return { highlight: alone ? [] : [id], selectedItems: [id] };
}
