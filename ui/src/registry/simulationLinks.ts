// What the simulation part of the page opens for links in reports, notes and
// the assistant's messages: a study setting ("kelda://fea/" + study [+ "/" +
// setting path]) and a study's results. Reports and Markdown check and explain
// links themselves; opening belongs to the simulation part, which registers
// its openers here. Until one is registered, following such a link says
// plainly that it is not there yet.

import { mainState } from "../store/mainStore";
import { notAvailable } from "./placeholder";

/** Opens the study setting a link names, in the shown document (its FEA workspace, dialog and tab). */
export type StudyLinkOpener = (link: string) => void;
/** Shows a study's results (and a field of them) in the FEA workspace. */
export type ResultsOpener = (studyId: string, field: string | null) => void;

export const SIMULATION_LINK_LABELS = {
  study: "Opening simulation studies",
  results: "Opening simulation results",
} as const;

let studyOpener: StudyLinkOpener | null = null;
let resultsOpener: ResultsOpener | null = null;

export function registerStudyLinkOpener(open: StudyLinkOpener): () => void {
  studyOpener = open;
  return () => {
    if (studyOpener === open) studyOpener = null;
  };
}

export function registerResultsOpener(open: ResultsOpener): () => void {
  resultsOpener = open;
  return () => {
    if (resultsOpener === open) resultsOpener = null;
  };
}

const missing = (label: string) => mainState().toast("info", notAvailable(label));

export function openStudyLink(link: string): void {
  if (studyOpener) studyOpener(link);
  else missing(SIMULATION_LINK_LABELS.study);
}

export function openStudyResults(studyId: string, field: string | null): void {
  if (resultsOpener) resultsOpener(studyId, field);
  else missing(SIMULATION_LINK_LABELS.results);
}
