// What the simulation part of the page opens for links in reports, notes and
// the assistant's messages: a study setting ("kelda://fea/" + study [+ "/" +
// setting path]) and a study's results. Reports and Markdown check and explain
// links themselves; opening belongs to the simulation part, which registers
// here. Until it does, following such a link says plainly that it is not there.

import { mainState } from "../store/mainStore";
import { notAvailable } from "./placeholder";

export interface SimulationLinks {
  /** Opens the study setting a link names, in the shown document (its FEA workspace, dialog and tab). */
  openStudyLink(link: string): void;
  /** Shows a study's results (and a field of them) in the FEA workspace. */
  openResults(studyId: string, field: string | null): void;
}

export const SIMULATION_LINKS_LABEL = "Opening simulation studies";

let registered: SimulationLinks | null = null;

export function registerSimulationLinks(links: SimulationLinks): () => void {
  registered = links;
  return () => {
    if (registered === links) registered = null;
  };
}

function missing(): void {
  mainState().toast("info", notAvailable(SIMULATION_LINKS_LABEL));
}

export function openStudyLink(link: string): void {
  if (registered) registered.openStudyLink(link);
  else missing();
}

export function openStudyResults(studyId: string, field: string | null): void {
  if (registered) registered.openResults(studyId, field);
  else missing();
}
