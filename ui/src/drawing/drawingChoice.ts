// Which drawing of the document the sheet shows, and whether it has a parts list: read by the
// ribbon's rules and the page's feeds before the sheet's own code has loaded.
import { mainState, shownDocument } from "../store";
import type { Drawing } from "./drawingModel";
import { drawingState } from "./drawingStore";

export function drawingsOf(): Drawing[] {
  return (shownDocument(mainState())?.drawings ?? []) as unknown as Drawing[];
}

export function chosenDrawing(): Drawing | null {
  const id = drawingState().drawingId;
  return drawingsOf().find((d) => d.id === id) ?? null;
}

/** The chosen drawing stays while it exists, else the first one is chosen (or none). */
export function keepChoice(): void {
  const drawings = drawingsOf();
  const id = drawingState().drawingId;
  if (id !== null && drawings.some((d) => d.id === id)) return;
  drawingState().set({ drawingId: drawings[0]?.id ?? null, selection: null });
}

export const partsListOn = (): boolean => {
  const list = chosenDrawing()?.parts_list;
  return list !== undefined && list !== null && list !== false;
};
