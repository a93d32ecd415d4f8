/** A row per catalogue property: its value in the display unit, the unit, the source and the basis. */
import { IssueList, type TabProps } from "./editorParts";
import { HARDNESS, type MaterialProperty } from "./catalogue";
import { Choice, NumberInput } from "../ui/plainFields";
import { useMaterialStore } from "./materialStore";
import { fromStored, getValue, KEPT_VALUES, setTypedValue, setValue, storedNumber, toStored } from "./values";
import type { Material, MaterialIssue } from "./types";

function sourceOptions(draft: Material) {
  return Object.entries(draft.sources ?? {}).map(([id, s]) => [id, id + " (" + s.tag + ")"] as const);
}

function PropertyRow({
  draft,
  change,
  property,
  issues,
}: Omit<TabProps, "issues"> & {
  property: MaterialProperty;
  issues: readonly MaterialIssue[];
}) {
  const units = useMaterialStore((s) => s.units);
  const setUnit = useMaterialStore((s) => s.setUnit);
  const value = getValue(draft, property.path);
  const hardness = property.path === HARDNESS;
  const unit = hardness ? (value?.unit ?? property.display) : (units.get(property.path) ?? property.display);
  const stored = storedNumber(draft, property.path);
  const shown = stored === undefined ? null : fromStored(property, stored, unit);
  const rowIssues = issues.filter((i) => i.path === property.path);
  const setRecord = (update: Partial<NonNullable<typeof value>>) =>
    value && change(setValue(draft, property.path, { ...value, ...update }));
  return (
    <div className="flex flex-col gap-0.5 border-b border-hairline py-1" data-property={property.path}>
      <div className="flex flex-wrap items-center gap-2">
        <span className="w-56 truncate text-fg" title={property.hint}>
          {property.label}
        </span>
        <NumberInput
          label={property.label}
          step={0.01}
          value={shown}
          onCommit={(typed) => {
            if (typed === null) {
              if (!KEPT_VALUES.has(property.path)) change(setTypedValue(draft, property.path, null));
              return;
            }
            change(
              setTypedValue(
                draft,
                property.path,
                toStored(property, typed, unit),
                hardness ? unit : undefined,
              ),
            );
          }}
        />
        <Choice
          label={"Unit of " + property.label}
          value={unit}
          options={property.units.map((u) => [u.id, u.label] as const)}
          onChange={(next) => {
            if (hardness) {
              if (value) change(setTypedValue(draft, property.path, value.value, next));
            } else setUnit(property.path, next);
          }}
        />
        <Choice
          label={"Source of " + property.label}
          value={value?.source ?? ""}
          disabled={!value}
          options={[["", "—", true] as const, ...sourceOptions(draft)]}
          onChange={(source) => setRecord({ source })}
        />
        <Choice
          label={"Basis of " + property.label}
          value={value?.basis ?? "typical"}
          disabled={!value}
          options={[
            ["typical", "typical"],
            ["minimum", "minimum"],
          ]}
          onChange={(basis) => setRecord({ basis })}
        />
      </div>
      <IssueList issues={rowIssues} />
    </div>
  );
}

export function PropertyRows({
  properties,
  ...props
}: TabProps & { properties: readonly MaterialProperty[] }) {
  return (
    <div className="flex flex-col">
      {properties.map((property) => (
        <PropertyRow key={property.path} {...props} property={property} />
      ))}
    </div>
  );
}
