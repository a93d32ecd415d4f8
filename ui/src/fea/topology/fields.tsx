// Small fields of the topology sections: numbers and vectors inside listed
// records (constraints, cases, obstacles), directions by axis or custom, and
// the problem a dialog key reports.

import { useState } from "react";
import { asList } from "../../base/json";
import { ListItem, Select } from "../../ui/Choice";
import { placeholderNumber } from "../settingMeta";
import { typedNumber, useSettings } from "../settingFields";
import { NOTHING } from "../studyDraft";
import { CUSTOM_DIRECTION, DIRECTIONS, directionName, directionOf, type Vec3 } from "./record";

export const FIELD_TEXTS = { custom: "Custom" } as const;

/** A number of a listed record: typed freely, taken when the field is left; empty is null. */
export function NumberInput({
  label,
  value,
  onChange,
  placeholder,
  step,
  min,
  max,
  className = "w-20",
}: {
  label: string;
  value: unknown;
  onChange: (value: number | null) => void;
  placeholder?: string;
  step?: number;
  min?: number;
  max?: number;
  className?: string;
}) {
  const shown = typeof value === "number" && Number.isFinite(value) ? String(value) : "";
  return (
    <input
      key={shown}
      type="number"
      aria-label={label}
      title={label}
      className={"zorvi-field h-7 px-2 text-xs tabular-nums " + className}
      defaultValue={shown}
      placeholder={placeholder}
      step={step}
      min={min}
      max={max}
      onBlur={(event) => {
        const typed = typedNumber(event.target.value);
        if (typed === NOTHING) return onChange(null);
        if (Number.isFinite(typed)) onChange(typed);
        else event.target.value = shown;
      }}
      onKeyDown={(event) => event.key === "Enter" && (event.target as HTMLInputElement).blur()}
    />
  );
}

const AXES = ["x", "y", "z"] as const;

/** Three components; one typed as no number keeps the stored one. */
export function VectorInputs({
  label,
  value,
  onChange,
}: {
  label: string;
  value: unknown;
  onChange: (value: Vec3) => void;
}) {
  const v = asList(value).map(Number);
  const current: Vec3 = [0, 1, 2].map((i) => (Number.isFinite(v[i]) ? v[i] : 0)) as Vec3;
  return (
    <span className="inline-flex gap-1">
      {AXES.map((axis, i) => (
        <input
          key={axis + ":" + current[i]}
          aria-label={label + " " + axis}
          title={label + " " + axis}
          className="zorvi-field h-7 w-14 px-1 text-xs tabular-nums"
          defaultValue={placeholderNumber(current[i])}
          onBlur={(event) => {
            const typed = typedNumber(event.target.value);
            if (typed === NOTHING || !Number.isFinite(typed)) {
              event.target.value = placeholderNumber(current[i]);
              return;
            }
            const next: Vec3 = [...current];
            next[i] = typed;
            onChange(next);
          }}
          onKeyDown={(event) => event.key === "Enter" && (event.target as HTMLInputElement).blur()}
        />
      ))}
    </span>
  );
}

/** A direction as ±X, ±Y, ±Z, or a custom vector with its components. */
export function DirectionInput({
  label,
  value,
  onChange,
}: {
  label: string;
  value: unknown;
  onChange: (value: Vec3) => void;
}) {
  const named = directionName(value);
  // Choosing Custom on an axis shows the components without changing the vector.
  const [custom, setCustom] = useState(false);
  const shown = custom ? CUSTOM_DIRECTION : named;
  return (
    <span className="inline-flex flex-wrap items-center gap-1">
      <Select
        aria-label={label}
        size="sm"
        className="w-24"
        selectedKey={shown}
        onSelectionChange={(choice) => {
          const axis = directionOf(String(choice));
          setCustom(axis === undefined);
          if (axis) onChange(axis);
        }}
      >
        {[
          ...DIRECTIONS.map(([name]) => [name, name] as const),
          [CUSTOM_DIRECTION, FIELD_TEXTS.custom] as const,
        ].map(([id, text]) => (
          <ListItem key={id} id={id} textValue={text}>
            {text}
          </ListItem>
        ))}
      </Select>
      {shown === CUSTOM_DIRECTION ? <VectorInputs label={label} value={value} onChange={onChange} /> : null}
    </span>
  );
}

/** The problem the dialog's checks report on a key, under the part of the section it concerns. */
export function KeyProblem({ settingKey }: { settingKey: string }) {
  const message = useSettings((s) => s.errors.get(settingKey) ?? null);
  return message ? (
    <div role="alert" className="zorvi-caption text-danger" data-key={settingKey}>
      {message}
    </div>
  ) : null;
}
