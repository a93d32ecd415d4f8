// The Model tab's scope: the bodies in the study and the rules that leave bodies out.

import { Checkbox, ListItem, Select } from "../../ui/Choice";
import { Line, Section, useSettings } from "../settingFields";
import { useStudyInfo } from "../studyInfo";
import { MODEL_TEXTS, RuleField, type Rec } from "./modelFields";

export function ScopeSection() {
  const { bodies, components } = useStudyInfo();
  const component = useSettings((s) => s.draft.component);
  const excluded = useSettings((s) => s.draft.excluded);
  const exclusion = useSettings((s) => s.draft.exclusion);
  const update = useSettings((s) => s.update);
  const setExclusion = (change: Rec) =>
    update((d) => {
      const next: Rec = { ...d.exclusion, ...change };
      for (const [k, v] of Object.entries(next)) if (v === null || v === undefined) delete next[k];
      return { ...d, exclusion: next };
    });
  return (
    <Section id="scope" title={MODEL_TEXTS.scope}>
      {components.length > 0 ? (
        <Line label={MODEL_TEXTS.scope}>
          <Select
            aria-label={MODEL_TEXTS.scope}
            size="sm"
            selectedKey={component ?? ""}
            onSelectionChange={(choice) =>
              update((d) => ({ ...d, component: choice === "" ? null : String(choice) }))
            }
          >
            {[{ id: "", name: MODEL_TEXTS.wholeDocument }, ...components].map((c) => (
              <ListItem key={c.id} id={c.id} textValue={c.name}>
                {c.name}
              </ListItem>
            ))}
          </Select>
        </Line>
      ) : null}
      {bodies.length > 1 ? (
        <Line label={MODEL_TEXTS.bodies}>
          <div className="flex flex-col gap-0.5">
            {bodies.map((b) => (
              <Checkbox
                key={b.id}
                isSelected={!excluded.includes(b.id)}
                onChange={(on) =>
                  update((d) => ({
                    ...d,
                    excluded: on ? d.excluded.filter((x) => x !== b.id) : [...d.excluded, b.id],
                  }))
                }
              >
                <span className="zorvi-caption">{b.label}</span>
              </Checkbox>
            ))}
          </div>
        </Line>
      ) : null}
      <Line label={MODEL_TEXTS.leaveOut}>
        <div className="flex flex-col gap-1">
          <Checkbox
            isSelected={exclusion.standard_parts === true}
            onChange={(on) => setExclusion({ standard_parts: on ? true : null })}
          >
            <span className="zorvi-caption">{MODEL_TEXTS.standardParts}</span>
          </Checkbox>
          <RuleField
            label={MODEL_TEXTS.belowVolume}
            value={exclusion.max_volume}
            start={100}
            step={10}
            onChange={(v) => setExclusion({ max_volume: v })}
          />
          <RuleField
            label={MODEL_TEXTS.belowSize}
            value={exclusion.max_size}
            start={10}
            step={1}
            onChange={(v) => setExclusion({ max_size: v })}
          />
          <Checkbox
            isSelected={exclusion.keep_mass !== false}
            onChange={(on) => setExclusion({ keep_mass: on })}
          >
            <span className="zorvi-caption">{MODEL_TEXTS.keepMass}</span>
          </Checkbox>
        </div>
      </Line>
    </Section>
  );
}
