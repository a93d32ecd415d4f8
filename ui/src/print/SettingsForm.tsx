// The schema-driven settings form of the profile editor, the job settings
// panel and the part panel: a detail level and a search over the definitions
// of the form's kinds, grouped, each row with its editor, its check, where its
// base value comes from and a reset.
import { useState } from "react";
import { Button } from "../ui/Button";
import { Switch } from "../ui/Choice";
import { Choice, FIELD } from "../ui/plainFields";
import { cx } from "../ui/cx";
import { CommitField } from "./CommitField";
import type { ProfileKind } from "./plateModel";
import { usePrintStore, printState } from "./printStore";
import {
  checkValue,
  displayValue,
  emptyFormText,
  fieldText,
  LEVELS,
  sameValue,
  shownGroups,
  type Layered,
  type Level,
  type SettingDef,
} from "./settingsRules";

export interface SettingsFormProps {
  label: string;
  kinds: readonly ProfileKind[];
  family: string;
  base: Layered;
  /** The values set in this layer. */
  own: Record<string, unknown>;
  editable: boolean;
  onSet(key: string, value: unknown): void;
  onReset(key: string): void;
}

function Editor({
  def,
  value,
  editable,
  onValue,
}: {
  def: SettingDef;
  value: unknown;
  editable: boolean;
  onValue(input: unknown): void;
}) {
  const label = def.label + (def.type === "vec3" ? ": x, y, z" : "");
  switch (def.type) {
    case "bool":
      return (
        <Switch
          aria-label={label}
          isSelected={value === true}
          isDisabled={!editable}
          onChange={(on) => onValue(on)}
        />
      );
    case "enum":
      return (
        <Choice
          label={label}
          value={String(value ?? "")}
          disabled={!editable}
          options={[
            ...(value === undefined || value === null ? [["", "-"] as const] : []),
            ...(def.options ?? []).map((o) => [o, o.replaceAll("_", " ")] as const),
          ]}
          onChange={(o) => onValue(o)}
        />
      );
    case "text":
      return (
        <CommitField
          label={label}
          value={fieldText(value)}
          lines={4}
          disabled={!editable}
          onCommit={onValue}
        />
      );
    default:
      return (
        <CommitField
          label={label}
          value={fieldText(value)}
          unit={def.type === "float" || def.type === "int" ? def.unit : undefined}
          disabled={!editable}
          onCommit={onValue}
        />
      );
  }
}

function Row({ def, props }: { def: SettingDef; props: SettingsFormProps }) {
  const [error, setError] = useState<string | null>(null);
  const set = Object.hasOwn(props.own, def.key);
  const baseValue = props.base.values[def.key];
  const value = set ? props.own[def.key] : baseValue;
  const baseText = displayValue(baseValue, def.unit);
  const commit = (input: unknown) => {
    const checked = checkValue(def, input);
    if (checked.error !== undefined) {
      setError(checked.error);
      return;
    }
    setError(null);
    if (!sameValue(checked.value, value)) props.onSet(def.key, checked.value);
  };
  return (
    <div className="flex flex-col gap-0.5 py-1" title={def.doc} data-setting={def.key}>
      <span className={cx("zorvi-caption", set ? "text-fg" : "text-fg-subtle")}>{def.label}</span>
      {set && !sameValue(value, baseValue) ? (
        <span className="zorvi-caption text-fg-subtle">
          {"was " + baseText + " in " + props.base.source(def.key)}
        </span>
      ) : null}
      <div className="flex items-center gap-1">
        <Editor def={def} value={value} editable={props.editable} onValue={commit} />
        {set && props.editable ? (
          <Button
            intent="ghost"
            size="xs"
            aria-label={"Reset " + def.label}
            onPress={() => props.onReset(def.key)}
          >
            <span title={"Reset to " + baseText}>{"Reset " + def.label}</span>
          </Button>
        ) : null}
      </div>
      {error ? (
        <span role="alert" className="zorvi-caption text-danger">
          {error}
        </span>
      ) : null}
    </div>
  );
}

export function SettingsForm(props: SettingsFormProps) {
  const level = usePrintStore((s) => s.level);
  const schema = usePrintStore((s) => s.schema);
  const [search, setSearch] = useState("");
  const groups = shownGroups(schema?.settings ?? [], {
    kinds: props.kinds,
    family: props.family,
    search,
    level,
    own: props.own,
  });
  return (
    <div className="flex flex-col gap-2" data-settings-form={props.label}>
      <div className="flex items-center gap-2">
        <Choice<Level>
          label={props.label + ": detail level"}
          value={level}
          options={LEVELS}
          onChange={(next) => printState().set({ level: next })}
        />
        <input
          type="search"
          aria-label="Search all settings"
          placeholder="Search all settings"
          className={cx(FIELD, "min-w-0 flex-1")}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
      </div>
      {groups.length === 0 ? <p className="zorvi-caption text-fg-subtle">{emptyFormText(search)}</p> : null}
      {groups.map((g) => (
        <section key={g.group} aria-label={g.group}>
          <h4 className="zorvi-caption font-semibold text-fg">{g.group}</h4>
          {g.defs.map((def) => (
            <Row key={def.key} def={def} props={props} />
          ))}
        </section>
      ))}
    </div>
  );
}
