// The plate as the page follows it once the Print workspace is shown or the document has a build
// job (install.tsx): the session, the plate kept in step with the document and the selection,
// the overhang check, and a reconnection's fresh start.
import { extendTestHook } from "../registry/testHook";
import { selectionState, useSelectionStore } from "../selection";
import { useMainStore } from "../store";
import { useSceneLayerStore } from "../viewport";
import { faceNormalSum } from "./partActions";
import { printSession } from "./printSession";
import { printState, usePrintStore } from "./printStore";
import { inPrint, partOfBody, syncPrint } from "./printSync";
import { watchFields } from "../base/watchFields";

export { printSession };

/** Lay-flat's pick: the picked face's part lies down on it and the mode ends. */
export function layFlatPick(bodyId: string, face: string): Promise<unknown> | undefined {
  const partId = partOfBody(bodyId);
  printState().set({ layFlat: false });
  if (!partId) return;
  const body = printSession()
    .view()
    .bodies.find((b) => b.meta.id === bodyId) as
    | {
        positions: ArrayLike<number>;
        indices: ArrayLike<number>;
        meta: { faces?: { name: string; tri_start: number; tri_count: number }[] };
      }
    | undefined;
  const range = body?.meta.faces?.find((f) => f.name === face);
  printState().set({ partId });
  if (!body || !range) return;
  return printSession().layFlat(
    faceNormalSum(body.positions, body.indices, range.tri_start, range.tri_count),
  );
}

/** A body picked in the viewport selects the part that owns it. */
function selectPartOfPick(): void {
  if (!inPrint()) return;
  const body = selectionState().selection.find((ref) => ref.kind === "body" || ref.kind === "face");
  const partId = body ? partOfBody(body.bodyId) : null;
  if (partId && partId !== printState().partId) printState().set({ partId });
}

export function startPrintFollow(): () => void {
  const session = printSession();
  session.onMap = (map) => useSceneLayerStore.getState().setColorMap(map);
  const stops = [
    watchFields(useMainStore, ["connection"], (s, was) => {
      if (s.connection === "open" && was.connection !== "idle") session.reconnected();
    }),
    watchFields(useMainStore, ["workspace", "document", "qovr", "heldQovr", "mesh", "hidden"], (s, was) => {
      syncPrint();
      if (s.workspace !== was.workspace && was.workspace === "Print" && printState().overhangs)
        session.stopOverhangs();
    }),
    usePrintStore.subscribe((s, was) => {
      if (s.overhangs !== was.overhangs) {
        if (s.overhangs) session.scheduleOverhangs();
        else session.stopOverhangs();
      }
      syncPrint();
    }),
    watchFields(useSelectionStore, ["selection"], () => selectPartOfPick()),
  ];
  syncPrint();
  // A pick made while the plate loaded selects its part now.
  selectPartOfPick();
  extendTestHook({ printSession: session });
  return () => {
    stops.forEach((stop) => stop());
    session.onMap = null;
  };
}
