// Where the result summaries mount: sections register here and the results
// panel draws them below its field display, in registration order, with the
// shown job and result.

import type { ComponentType } from "react";
import { create } from "zustand";
import type { JobRecord } from "../feaStore";
import type { ShownResult } from "./shownResult";

export interface ResultSectionProps {
  /** The study's shown solve job. */
  job: JobRecord;
  /** What the view draws of its result; null while it loads or failed. */
  shown: ShownResult | null;
}

/**
 * Where a section sits: "top" above the field display (the topology and CFD
 * sections), "tools" after the iso-surface (the iso body and level-set tools),
 * "bottom" below everything (the summaries, curves and histories).
 */
export type SectionPlace = "top" | "tools" | "bottom";

export interface ResultSection {
  id: string;
  place: SectionPlace;
  component: ComponentType<ResultSectionProps>;
}

export const useResultSections = create<{ sections: readonly ResultSection[] }>()(() => ({ sections: [] }));

/** Adds a section below the field display; the answer takes it away again. */
export function registerResultSection(
  id: string,
  component: ComponentType<ResultSectionProps>,
  place: SectionPlace = "bottom",
): () => void {
  const section = { id, place, component };
  useResultSections.setState((s) => ({ sections: [...s.sections.filter((x) => x.id !== id), section] }));
  return () => useResultSections.setState((s) => ({ sections: s.sections.filter((x) => x !== section) }));
}
