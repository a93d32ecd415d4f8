// The topology study's load cases: each case's loads and weight, added, split
// and removed through the rules of ./record.

import { LoadCaseEditor } from "../LoadCaseEditor";
import { FocusTarget, Section } from "../settingFields";
import { useStudyInfo } from "../studyInfo";
import { KeyProblem } from "./fields";
import { caseName, loadCasesOf, newCaseId, nextCase, withoutCase } from "./record";
import { TOPOLOGY_DIALOG_TEXTS as T, useTopology, type Rec } from "./sectionParts";

export function TopologyLoadCasesSection({ newId = newCaseId }: { newId?: () => string }) {
  const { facts } = useStudyInfo();
  const [topology, setTopology] = useTopology();
  const cases = loadCasesOf(topology);
  const write = (next: Rec[]) => setTopology((t) => ({ ...t, load_cases: next }));
  return (
    <Section id="topology_load_cases" title={T.loadCases}>
      <FocusTarget settingKey="topology.load_cases">
        <LoadCaseEditor
          cases={cases}
          loads={facts.loads}
          onChange={write}
          onRemove={(i) => setTopology((t) => withoutCase(t, i))}
          onAdd={() => write([...cases, nextCase(cases, facts.loads, newId())])}
          weighted
          placeholder={(i) => caseName({}, i)}
        />
        <KeyProblem settingKey="topology.load_cases" />
      </FocusTarget>
    </Section>
  );
}
