// The Model tab's joints and fasteners: whether the assembly's joints become connectors,
// and how standard-part screws enter the study.

import { ListItem, Select } from "../../ui/Choice";
import { Line, Section, useSettings } from "../settingFields";
import { useStudyInfo } from "../studyInfo";
import { MODEL_TEXTS } from "./modelFields";

export function JointsSection() {
  const { hasJoints } = useStudyInfo();
  const joints = useSettings((s) => s.draft.joints);
  const fasteners = useSettings((s) => s.draft.fastenerBolts);
  const update = useSettings((s) => s.update);
  return (
    <Section id="joints" title={MODEL_TEXTS.joints}>
      {hasJoints ? (
        <Line label="Joints">
          <Select
            aria-label="Joints"
            size="sm"
            selectedKey={joints}
            onSelectionChange={(choice) => update((d) => ({ ...d, joints: String(choice) }))}
          >
            <ListItem id="ignore" textValue="Ignore">
              Ignore
            </ListItem>
            <ListItem id="connect" textValue="As connectors">
              As connectors
            </ListItem>
          </Select>
        </Line>
      ) : null}
      <Line label="Fastener inserts">
        <Select
          aria-label="Fastener inserts"
          size="sm"
          selectedKey={fasteners}
          onSelectionChange={(choice) => update((d) => ({ ...d, fastenerBolts: String(choice) }))}
        >
          {[
            ["connector", "Connector"],
            ["beam", "Beam"],
            ["solid", "Solid"],
          ].map(([id, label]) => (
            <ListItem key={id} id={id} textValue={label}>
              {label}
            </ListItem>
          ))}
        </Select>
      </Line>
    </Section>
  );
}
