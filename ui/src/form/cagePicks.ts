// The cage pick inputs of the form and freeform panels: "Cage elements" picks
// vertices, edges and faces of the open feature's cage body into the store's
// selection; the loop tool's "Edge loop edge" takes one cage edge at a time.

import { useEffect, useRef } from "react";
import { registryState, type PickMode, type PickRef, pickKey } from "../selection";
import { cageBodyId, elementLabel, parseCageName } from "./cage";
import { formState, useFormStore } from "./formStore";

export const CAGE_INPUT = "form:cage";
export const LOOP_INPUT = "form:loop";

export const CAGE_TEXTS = {
  cage: "Cage elements",
  cageAsk: "cage vertices, edges or faces",
  loop: "Edge loop edge",
  loopAsk: "a cage edge",
} as const;

/** The selection after a click: a plain or Shift click adds (or, when picked, keeps), Ctrl toggles. */
export function pickedWith(selection: readonly PickRef[], pick: PickRef, mode: PickMode): PickRef[] {
  const key = pickKey(pick);
  const has = selection.some((p) => pickKey(p) === key);
  if (mode === "toggle") return has ? selection.filter((p) => pickKey(p) !== key) : [...selection, pick];
  return has ? [...selection] : [...selection, pick];
}

export function pickName(pick: PickRef): string {
  const parsed = parseCageName(pick.name);
  return parsed ? elementLabel(parsed.element) : pick.name;
}

/** Registers the cage input while the panel is shown; the loop tool swaps it for the edge input. */
export function useCagePicks(featureId: string, onLoopEdge: (edge: [number, number]) => void): void {
  const tool = useFormStore((s) => s.tool);
  const selection = useFormStore((s) => s.selection);
  const loopEdge = useRef(onLoopEdge);
  useEffect(() => {
    loopEdge.current = onLoopEdge;
  });
  useEffect(() => {
    const body = cageBodyId(featureId);
    const registry = registryState();
    const loop = tool === "loop";
    const id = loop ? LOOP_INPUT : CAGE_INPUT;
    registry.register({
      id,
      kinds: [loop ? "cage_edge" : "cage"],
      refs: [],
      acceptsBody: (meta) => meta.id === body,
      onPick: (pick, mode) => {
        if (pick === null) return;
        const parsed = parseCageName(pick.name);
        if (!parsed || parsed.featureId !== featureId) return;
        if (loop) {
          if (parsed.element.kind === "edge") loopEdge.current(parsed.element.pair);
          return;
        }
        formState().setSelection(pickedWith(formState().selection, pick, mode));
      },
    });
    registry.activate(id);
    return () => registryState().unregister(id);
  }, [featureId, tool]);
  useEffect(() => {
    if (tool === "select") registryState().update(CAGE_INPUT, { refs: selection });
  }, [selection, tool]);
}
