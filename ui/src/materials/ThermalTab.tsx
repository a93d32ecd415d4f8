/** The Thermal tab: its property rows and the temperature the expansion is measured from. */
import { type TabProps } from "./editorParts";
import { PropertyRows } from "./PropertyRows";
import { propertiesOf } from "./catalogue";
import { Labelled, NumberInput } from "../ui/plainFields";

export function ThermalTab({ draft, change, issues }: TabProps) {
  return (
    <>
      <PropertyRows draft={draft} change={change} properties={propertiesOf("thermal")} issues={issues} />
      <div className="mt-2 flex items-center gap-2">
        <Labelled label="Expansion from (°C)">
          <NumberInput
            label="Expansion from (°C)"
            placeholder="the analysis' reference temperature"
            className="w-56"
            value={
              typeof draft.thermal?.expansion_reference === "number"
                ? draft.thermal.expansion_reference
                : null
            }
            onCommit={(v) => {
              const thermal = { ...(draft.thermal ?? {}) };
              if (v === null) delete thermal.expansion_reference;
              else thermal.expansion_reference = v;
              change({ ...draft, thermal });
            }}
          />
        </Labelled>
      </div>
    </>
  );
}
