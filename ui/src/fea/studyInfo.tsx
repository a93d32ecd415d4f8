// What the study dialog knows besides its draft: the study's conditions and
// bodies, the document's components and joints, the solver back-ends, the last
// run, and the dialogs it may open from inside.

import { createContext, useContext, type ReactNode } from "react";
import type { FeaDialog } from "./feaStore";
import { NO_FACTS, type StudyFacts } from "./studyChecks";

type Rec = Record<string, unknown>;

export interface StudyInfo {
  facts: StudyFacts;
  /** The bodies of the study's scope: id and label. */
  bodies: { id: string; label: string }[];
  components: { id: string; name: string }[];
  hasJoints: boolean;
  solvers: Rec | null;
  /** The study's current job, once it ran. */
  job: Rec | null;
  /** Opens another dialog, after asking to discard this study's changes. */
  open(dialog: FeaDialog): void;
}

export const NO_INFO: StudyInfo = {
  facts: NO_FACTS,
  bodies: [],
  components: [],
  hasJoints: false,
  solvers: null,
  job: null,
  open: () => {},
};

const StudyInfoContext = createContext<StudyInfo>(NO_INFO);

export function StudyInfoProvider({ value, children }: { value: StudyInfo; children: ReactNode }) {
  return <StudyInfoContext.Provider value={value}>{children}</StudyInfoContext.Provider>;
}

export function useStudyInfo(): StudyInfo {
  return useContext(StudyInfoContext);
}
