// A results link ("kelda://fea-results/" + study [+ "/" + field], in a report
// or a note) opens the results view of that study, on that field when given.
// The caller has checked that the document has the study.

import { mainState } from "../store";
import { refreshStatus } from "./feaHost";
import { feaState } from "./feaStore";

export function openStudyResults(studyId: string, field: string | null): void {
  mainState().setWorkspace("FEA");
  const fea = feaState();
  fea.openDialog(null);
  const other = fea.studyId !== studyId;
  // A new field is shown whole: its magnitude over its automatic range.
  const shown = field !== null ? { field, component: "magnitude", range: null } : {};
  fea.set({ studyId, selectedLoad: null, view: "results", ...shown });
  // Which solve is shown comes with the study's status.
  if (other || fea.current[studyId] === undefined) void refreshStatus(studyId);
}
