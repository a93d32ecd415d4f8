// The Model tab's load cases of a static study.

import { Section, useSettings } from "../settingFields";
import { useStudyInfo } from "../studyInfo";
import { LoadCaseEditor } from "../LoadCaseEditor";
import { MODEL_TEXTS } from "./modelFields";

export function LoadCasesSection() {
  const { facts } = useStudyInfo();
  const cases = useSettings((s) => s.draft.loadCases);
  const update = useSettings((s) => s.update);
  return (
    <Section id="load_cases" title={MODEL_TEXTS.loadCases}>
      <LoadCaseEditor
        cases={cases}
        loads={facts.loads}
        onChange={(next) => update((d) => ({ ...d, loadCases: next }))}
      />
    </Section>
  );
}
