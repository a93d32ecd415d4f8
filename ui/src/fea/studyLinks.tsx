// Opening study links: the workspace switches to FEA, the study becomes active
// and the dialog that holds the setting opens, focused on it.

import { mainState } from "../store";
import { feaState } from "./feaStore";
import { resolveStudyLink, type LinkResolution } from "./links";
import { storedStudies } from "./study";

let nonce = 0;

/** A link against the open document's studies. */
export function resolveLink(text: string): LinkResolution {
  return resolveStudyLink(text, storedStudies(mainState().document));
}

/** Opens the dialog a link leads to; false when it leads nowhere. */
export function openStudyLink(text: string): boolean {
  const { target } = resolveLink(text);
  if (!target) return false;
  mainState().setWorkspace("FEA");
  const fea = feaState();
  fea.set({ studyId: target.studyId, ...(target.kind === "load" ? { selectedLoad: target.loadId } : {}) });
  if (target.kind === "mesh") {
    fea.openDialog({ kind: "mesh", studyId: target.studyId });
    return true;
  }
  nonce++;
  if (target.kind === "load") {
    const study = storedStudies(mainState().document).find((s) => s.id === target.studyId);
    const load = (Array.isArray(study?.loads) ? study.loads : []).find(
      (l: unknown) => (l as { id?: unknown })?.id === target.loadId,
    ) as { kind?: unknown } | undefined;
    fea.openDialog({
      kind: "load",
      studyId: target.studyId,
      loadId: target.loadId,
      loadKind: String(load?.kind ?? ""),
      ...(target.focus ? { focus: target.focus } : {}),
      nonce,
    });
    return true;
  }
  fea.openDialog({
    kind: "study",
    studyId: target.studyId,
    ...(target.tab ? { tab: target.tab } : {}),
    ...(target.focus ? { focus: target.focus } : {}),
    nonce,
  });
  return true;
}
