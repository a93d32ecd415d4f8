// What the simulation part of the page opens for links in reports, notes and
// the assistant's messages: a study setting ("kelda://fea/" + study [+ "/" +
// setting path]) and a study's results. Reports and Markdown check and explain
// links themselves; opening belongs to the simulation part, which fills the
// two ports. Should one be empty, following such a link says so.

import { mainState } from "../store";
import { notAvailable } from "./placeholder";
import { resultsOpener, studyLinkOpener } from "./ports";

export const SIMULATION_LINK_LABELS = {
  study: "Opening simulation studies",
  results: "Opening simulation results",
} as const;

const missing = (label: string) => mainState().toast("info", notAvailable(label));

/** Opens the study setting a link names, in the shown document (its FEA workspace, dialog and tab). */
export function openStudyLink(link: string): void {
  const open = studyLinkOpener.get();
  if (open) open(link);
  else missing(SIMULATION_LINK_LABELS.study);
}

/** Shows a study's results (and a field of them) in the FEA workspace. */
export function openStudyResults(studyId: string, field: string | null): void {
  const open = resultsOpener.get();
  if (open) open(studyId, field);
  else missing(SIMULATION_LINK_LABELS.results);
}
