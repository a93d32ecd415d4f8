// What the Flat Pattern panel's buttons do: Unfold opens the feature dialog for
// a `sheet_unfold` from the stationary face; Export DXF asks for the flat again
// with its DXF and saves the bytes, one export at a time.

import { rpc } from "../backend";
import { errorText } from "../base/errors";
import { fromBase64 } from "../files/bytes";
import { FILTERS, saveFile } from "../files/exchange";
import { currentSession, sessionCall } from "../session";
import { mainState } from "../store";
import {
  dxfFileName,
  flatRequest,
  FLAT_TEXTS,
  FLAT_TIMEOUT_MS,
  readFlat,
  unfoldFace,
  type FlatAnswer,
  type SheetBody,
} from "./flatPattern";

export function unfoldFlat(body: SheetBody, face: string | null, flat: FlatAnswer): void {
  const session = currentSession();
  const state = mainState();
  if (body.component !== state.activeComponent) session?.activate(body.component);
  const stationary = unfoldFace(face ?? flat.stationary_face ?? "");
  state.openDialog({
    kind: "feature",
    mode: "create",
    featureType: "sheet_unfold",
    ...(stationary ? { inputs: { face: stationary } } : {}),
  });
}

let exporting = false;

/** Saves the body's flat as DXF; a failure is a toast and nothing is written. */
export async function exportFlatDxf(body: SheetBody, face: string | null): Promise<void> {
  const session = currentSession();
  const { docId, document } = mainState();
  if (exporting || !session || !docId) return;
  exporting = true;
  try {
    const raw = await sessionCall(
      rpc.sheet_metal.flat_pattern,
      flatRequest(docId, body.id, face, true),
      FLAT_TIMEOUT_MS,
    );
    const flat = readFlat(raw);
    if (!flat.dxf) throw new Error("the backend sent no DXF");
    const bytes = fromBase64(flat.dxf);
    const name = dxfFileName(flat.filename, document?.name ?? null, body.id);
    await saveFile(name, bytes, FLAT_TEXTS.dxfMime, [FILTERS.dxf]);
  } catch (error) {
    mainState().toast("error", FLAT_TEXTS.exportDxf + ": " + errorText(error));
  } finally {
    exporting = false;
  }
}
