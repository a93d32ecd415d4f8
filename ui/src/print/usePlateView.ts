// The plate as the print panels read it, following the document, its bodies
// and the print store.
import { useMainStore } from "../store";
import { usePrintStore } from "./printStore";
import { printSession, type PlateView } from "./printSession";

export function usePlateView(): PlateView {
  useMainStore((s) => s.document);
  useMainStore((s) => s.qovr);
  useMainStore((s) => s.heldQovr);
  useMainStore((s) => s.mesh);
  usePrintStore((s) => s.jobId);
  usePrintStore((s) => s.plateId);
  usePrintStore((s) => s.draft);
  usePrintStore((s) => s.resolved);
  return printSession().view();
}
