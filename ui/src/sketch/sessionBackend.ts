// What the sketch session asks of the backend session: the edit queue's backend, the drag
// controller's host, and the filter that drops constraints which would over-constrain.

import { RPC_CODES, RpcError } from "../backend";
import { currentSession } from "../session";
import { mainState } from "../store";
import type { DragHost, DragParams, DragReply } from "./drag";
import type { EditBackend, EditPipeline } from "./edits";
import type { ToolPlan } from "./plan";
import type { SketchConstraint } from "./sketchRecord";
import type { SketchSource } from "./sketchSource";
import { sketchState } from "./store";

const unavailable = () => new RpcError({ code: RPC_CODES.unavailable, message: "no backend session" });

/** Edits go to the backend session while an editable sketch is open in a document. */
export function editBackend(): EditBackend {
  return {
    apply: (op) => {
      const session = currentSession();
      if (!session) return Promise.reject(new Error("no backend session"));
      return session.apply(op);
    },
    undo: () => currentSession()?.undo() ?? Promise.resolve(null),
    redo: () => currentSession()?.redo() ?? Promise.resolve(null),
    reload: () => currentSession()?.refreshDoc() ?? Promise.resolve(),
    toast: (kind, text) => mainState().toast(kind, text),
    editable: () =>
      sketchState().sketchId !== null &&
      sketchState().readOnly === null &&
      currentSession() !== null &&
      mainState().docId !== null,
  };
}

/** The indices of the plan's constraints the backend would keep. */
export async function filterConstraints(sketchId: string, plan: ToolPlan): Promise<number[]> {
  const session = currentSession();
  const docId = mainState().docId;
  if (!session || !docId) throw unavailable();
  const answer = (await session.api.sketchFilterConstraints({
    doc_id: docId,
    sketch_id: sketchId,
    constraints: plan.constraints,
    entities: plan.entities,
  })) as { accepted?: number[] };
  return answer.accepted ?? [];
}

/** The drag controller's way to the backend, the sketch as last loaded and the store. */
export function dragHost(
  source: SketchSource,
  pipeline: EditPipeline,
  timings: () => { roundTrips: readonly number[]; solverTimes: readonly number[] },
): DragHost {
  const api = () => {
    const session = currentSession();
    if (!session) throw unavailable();
    return session.api;
  };
  const record = () => source.record();
  return {
    drag: async (params: DragParams) => (await api().sketchDrag(params)) as DragReply,
    dragEnd: async (params: DragParams) => ((await api().sketchDragEnd(params)) ?? {}) as { edits?: number },
    reload: () => currentSession()?.refreshDoc() ?? Promise.resolve(),
    view: () => source.baseView(),
    constraints: () => record()?.constraints ?? [],
    ids: () => {
      const r = record();
      return [...(r?.entities ?? []), ...(r?.constraints ?? []), ...(r?.dimensions ?? [])].map((x) => x.id);
    },
    conflicting: () => record()?.solve?.conflicting ?? [],
    filter: (constraints: SketchConstraint[]) =>
      filterConstraints(sketchState().sketchId ?? "", { entities: [], constraints }),
    runOps: (ops) => pipeline.runOps(ops, false),
    pushUndoGroup: (count) => pipeline.pushUndoGroup(count),
    showDrag: (answer) => {
      const { roundTrips, solverTimes } = timings();
      sketchState().set({ drag: answer, dragStats: { samples: [...roundTrips], solveMs: [...solverTimes] } });
    },
    toast: (kind, text) => mainState().toast(kind, text),
    requestFrame: (callback) => requestAnimationFrame(callback),
    cancelFrame: (handle) => cancelAnimationFrame(handle),
    now: () => performance.now(),
  };
}
