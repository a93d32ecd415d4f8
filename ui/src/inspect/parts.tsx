// Pieces every inspect panel uses: the spinner or the error of its request,
// rows of values, a pick list with its remove and clear buttons, and choices.

import type { ReactNode } from "react";
import { X } from "lucide-react";
import { Button, IconButton } from "../ui/Button";
import { Checkbox, OptionSelect, Slider, type Options } from "../ui/Choice";
import { DescriptionList } from "../ui/Display";
import { NoteBanner, Spinner } from "../ui/Feedback";
import { NullableNumberField, type NullableNumberProps } from "../ui/Field";
import type { ToolPick } from "./entitySpecs";
import type { LoadState } from "./loader";
import type { ToolPicks } from "./useToolPicks";

export const PANEL_TEXTS = {
  nothingPicked: "Nothing picked",
  clear: "Clear",
  removePick: (n: number) => "Remove pick " + n,
} as const;

export function Hint({ children }: { children: ReactNode }) {
  return <p className="zorvi-body-s text-fg-muted">{children}</p>;
}

export function Heading({ children }: { children: ReactNode }) {
  return <h3 className="zorvi-label mt-1 text-fg-subtle">{children}</h3>;
}

/** The spinner while loading, the error in a danger box. */
export function LoadStatus({ state, label }: { state: LoadState<unknown>; label: string }) {
  return (
    <>
      {state.loading ? (
        <div className="zorvi-body-s flex items-center gap-2 text-fg-muted" data-testid="inspect-loading">
          <Spinner label={label} /> {label}
        </div>
      ) : null}
      {state.error !== null ? (
        <NoteBanner intent="danger">
          <span data-testid="inspect-error">{state.error}</span>
        </NoteBanner>
      ) : null}
    </>
  );
}

export function Rows({ rows }: { rows: [string, ReactNode][] }) {
  return rows.length > 0 ? <DescriptionList items={rows} /> : null;
}

export function PickList({ picks, title }: { picks: ToolPicks; title?: string }) {
  return (
    <div className="flex flex-col gap-1" data-testid={"picks-" + picks.id}>
      {title ? <Heading>{title}</Heading> : null}
      {picks.picks.length === 0 ? (
        <p className="zorvi-body-s text-fg-subtle">{PANEL_TEXTS.nothingPicked}</p>
      ) : (
        <ul className="flex flex-col gap-0.5">
          {picks.picks.map((pick: ToolPick, i) => (
            <li key={i} className="zorvi-body-s flex items-center gap-2">
              <span className="min-w-0 flex-1 truncate">{pick.label}</span>
              <IconButton
                icon={<X size={14} />}
                label={PANEL_TEXTS.removePick(i + 1)}
                size="sq-xs"
                onPress={() => picks.remove(i)}
              />
            </li>
          ))}
        </ul>
      )}
      {picks.picks.length > 0 ? (
        <Button size="xs" intent="ghost" className="self-start" onPress={picks.clear}>
          {PANEL_TEXTS.clear}
        </Button>
      ) : null}
    </div>
  );
}

export { OptionChoice as Choice } from "../ui/Choice";

export function Pick<T extends string>(props: {
  label: string;
  value: T;
  options: Options<T>;
  onChange: (value: T) => void;
}) {
  return <OptionSelect {...props} size="sm" />;
}

export function NumberInput(props: NullableNumberProps) {
  return <NullableNumberField {...props} size="sm" />;
}

export function Range({
  label,
  value,
  onChange,
  min,
  max,
  step,
}: {
  label: string;
  value: number;
  onChange: (value: number) => void;
  min: number;
  max: number;
  step: number;
}) {
  return (
    <Slider
      label={label}
      aria-label={label}
      value={value}
      minValue={min}
      maxValue={max}
      step={step}
      onChange={(v) => onChange(Array.isArray(v) ? v[0] : v)}
    />
  );
}

export function Check({
  label,
  value,
  onChange,
}: {
  label: string;
  value: boolean;
  onChange: (value: boolean) => void;
}) {
  return (
    <Checkbox isSelected={value} onChange={onChange}>
      {label}
    </Checkbox>
  );
}
