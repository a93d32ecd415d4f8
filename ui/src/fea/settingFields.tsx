// The study dialog's setting fields: each reads its key's value, schema text,
// default and problem from the dialog's one settings context, shows "auto · "
// and the default while unchanged, and offers a reset once changed. Sections
// count their changed keys and fold their advanced keys away.

import { createContext, memo, useContext, useState, type ReactNode } from "react";
import { RotateCcw } from "lucide-react";
import { useStore } from "zustand";
import { IconButton } from "../ui/Button";
import { Checkbox, ListItem, Select } from "../ui/Choice";
import { cx } from "../ui/cx";
import { readAdvanced, pageStorage, writeAdvanced } from "./advancedPrefs";
import { placeholderNumber, settingMeta } from "./settingMeta";
import { STUDY_DIALOG_TEXTS, type StudyDialogState, type StudyDialogStore } from "./studyDialogModel";
import { draftValue, effectiveValue, isModified, NOTHING, shownDefault } from "./studyDraft";

interface SettingsContextValue {
  store: StudyDialogStore;
  /** The field element of each dotted key, for focusing a key from a link. */
  elements: Map<string, HTMLElement>;
}

const SettingsContext = createContext<SettingsContextValue | null>(null);

export function SettingsProvider({ value, children }: { value: SettingsContextValue; children: ReactNode }) {
  return <SettingsContext.Provider value={value}>{children}</SettingsContext.Provider>;
}

function useSettingsContext(): SettingsContextValue {
  const context = useContext(SettingsContext);
  if (!context) throw new Error(STUDY_DIALOG_TEXTS.outside);
  return context;
}

/** A value of the dialog's state; the field redraws when it changes. */
export function useSettings<T>(selector: (state: StudyDialogState) => T): T {
  return useStore(useSettingsContext().store, selector);
}

/** Registers the element that focuses a key. */
function useFocusTarget(key: string): (element: HTMLElement | null) => void {
  const { elements } = useSettingsContext();
  return (element) => {
    if (element) elements.set(key, element);
    else elements.delete(key);
  };
}

export const FIELD_TEXTS = {
  auto: (shown: string) => "auto · " + shown,
  reset: (label: string) => "Reset " + label + " to default",
  modified: "modified",
  changed: (n: number) => n + " changed",
  advanced: "Advanced",
} as const;

export interface SettingSpec {
  key: string;
  label: string;
  unit?: string;
  /** Number fields by default. */
  kind?: "number" | "select" | "check";
  options?: readonly (readonly [string, string])[];
  /** Choices the build cannot offer, with the reason. */
  disabled?: Readonly<Record<string, string>>;
  /** Instead of "auto · " and the default. */
  placeholder?: string;
  step?: number;
  /** The text beside a check box. */
  text?: string;
  /** What an unset value shows as, where the schema's default is null. */
  unset?: string | boolean;
  /** Tidies a typed number when the field is left: a value to keep, or nothing. */
  clean?: (value: number) => number | typeof NOTHING;
  /** A tooltip beside the schema's description. */
  hint?: string;
}

function Row({ spec, children }: { spec: SettingSpec; children: ReactNode }) {
  const ref = useFocusTarget(spec.key);
  const modified = useSettings((s) => isModified(s.root, s.draft, spec.key));
  const error = useSettings((s) => s.errors.get(spec.key) ?? null);
  const schemaText = useSettings((s) => settingMeta(s.root, spec.key).description);
  const description = [schemaText, spec.hint].filter(Boolean).join("\n");
  const patch = useSettings((s) => s.patch);
  const label = spec.label + (spec.unit ? " (" + spec.unit + ")" : "");
  return (
    <div
      ref={ref}
      className="grid grid-cols-[8.5rem_minmax(0,1fr)_1.25rem] items-center gap-x-2 gap-y-0.5"
      data-modified={modified || undefined}
    >
      <span className="zorvi-caption truncate text-fg-muted" title={description || undefined}>
        {label}
      </span>
      <div className="min-w-0">{children}</div>
      <span className="flex items-center">
        {modified ? (
          <IconButton
            icon={<RotateCcw size={12} />}
            label={FIELD_TEXTS.reset(spec.label)}
            size="sq-xs"
            intent="ghost"
            className="text-signal"
            onPress={() => patch(spec.key, NOTHING)}
          />
        ) : null}
      </span>
      {error ? (
        <div role="alert" className="zorvi-caption col-span-3 text-danger">
          {spec.label + ": " + error}
        </div>
      ) : null}
    </div>
  );
}

/** A field's bounds: the schema's, its exclusive bounds taken as plain ones. */
function boundsOf(meta: {
  minimum?: number;
  maximum?: number;
  exclusiveMinimum?: number;
  exclusiveMaximum?: number;
}) {
  return {
    min: meta.minimum ?? meta.exclusiveMinimum ?? -Infinity,
    max: meta.maximum ?? meta.exclusiveMaximum ?? Infinity,
  };
}

/** A number as typed: empty is nothing, a decimal comma reads as a point, anything else is not a number. */
export function typedNumber(text: string): number | typeof NOTHING {
  const t = text.trim().replace(",", ".");
  return t === "" ? NOTHING : Number(t);
}

function NumberSetting({ spec }: { spec: SettingSpec }) {
  const key = spec.key;
  const patch = useSettings((s) => s.patch);
  const modified = useSettings((s) => isModified(s.root, s.draft, key));
  const value = useSettings((s) => draftValue(s.draft, key));
  const shown = useSettings((s) => placeholderNumber(shownDefault(s.root, s.draft, key)));
  const meta = useSettings((s) => settingMeta(s.root, key));
  const integer = meta.integer;
  const bounds = boundsOf(meta);
  const shownNumber = useSettings((s) => {
    const fallback = shownDefault(s.root, s.draft, key);
    return typeof fallback === "number" ? fallback : 0;
  });
  const stored = modified && typeof value === "number" ? String(value) : "";
  // While the field has the focus it keeps the text as typed; leaving it shows the stored value.
  const [typing, setTyping] = useState<string | null>(null);
  return (
    <input
      aria-label={spec.label}
      className={cx(
        "zorvi-field h-7 w-full min-w-0 px-2 text-xs tabular-nums outline-none placeholder:text-fg-subtle",
      )}
      inputMode="decimal"
      value={typing ?? stored}
      placeholder={spec.placeholder ?? FIELD_TEXTS.auto(shown)}
      onFocus={() => setTyping(stored)}
      onBlur={() => {
        setTyping(null);
        if (spec.clean && typeof value === "number") patch(key, spec.clean(value));
      }}
      onChange={(event) => {
        setTyping(event.target.value);
        patch(key, typedNumber(event.target.value));
      }}
      onKeyDown={(event) => {
        if (event.key === "Enter") (event.target as HTMLInputElement).blur();
        if (event.key !== "ArrowUp" && event.key !== "ArrowDown") return;
        event.preventDefault();
        const step = spec.step ?? (integer ? 1 : 0.1);
        const next = stepped(
          typeof value === "number" ? value : Number(shownNumber),
          step,
          event.key === "ArrowUp",
        );
        const clamped = Math.min(bounds.max, Math.max(bounds.min, next));
        setTyping(String(clamped));
        patch(key, clamped);
      }}
    />
  );
}

/** One step up or down, to the step's own decimals. */
function stepped(value: number, step: number, up: boolean): number {
  const base = Number.isFinite(value) ? value : 0;
  return Number((base + (up ? step : -step)).toPrecision(12));
}

function SelectSetting({ spec }: { spec: SettingSpec }) {
  const key = spec.key;
  const patch = useSettings((s) => s.patch);
  const root = useSettings((s) => s.root);
  const current = useSettings((s) => {
    const v = effectiveValue(s.root, s.draft, key);
    return v === null || v === undefined ? (spec.unset === undefined ? "" : String(spec.unset)) : String(v);
  });
  const options = spec.options ?? settingMeta(root, key).options.map((o) => [o, o] as const);
  return (
    <Select
      aria-label={spec.label}
      size="sm"
      selectedKey={current}
      disabledKeys={Object.keys(spec.disabled ?? {})}
      onSelectionChange={(choice) => {
        const text = String(choice);
        const fallback = settingMeta(root, key).default;
        const unset = fallback === null && spec.unset !== undefined && text === String(spec.unset);
        patch(key, unset || text === String(fallback) ? NOTHING : text);
      }}
    >
      {options.map(([id, label]) => (
        <ListItem key={id} id={id} textValue={label}>
          {label + (spec.disabled?.[id] ? " (" + spec.disabled[id] + ")" : "")}
        </ListItem>
      ))}
    </Select>
  );
}

function CheckSetting({ spec }: { spec: SettingSpec }) {
  const key = spec.key;
  const patch = useSettings((s) => s.patch);
  const root = useSettings((s) => s.root);
  const on = useSettings((s) => {
    const v = effectiveValue(s.root, s.draft, key);
    return v === null || v === undefined ? spec.unset === true : v === true;
  });
  return (
    <Checkbox
      aria-label={spec.label}
      isSelected={on}
      onChange={(value) => {
        const fallback = settingMeta(root, key).default;
        patch(key, value === fallback || (fallback === null && value === spec.unset) ? NOTHING : value);
      }}
    >
      {spec.text ? <span className="zorvi-caption text-fg-muted">{spec.text}</span> : null}
    </Checkbox>
  );
}

function SettingField({ spec }: { spec: SettingSpec }) {
  return (
    <Row spec={spec}>
      {spec.kind === "select" ? (
        <SelectSetting spec={spec} />
      ) : spec.kind === "check" ? (
        <CheckSetting spec={spec} />
      ) : (
        <NumberSetting spec={spec} />
      )}
    </Row>
  );
}

/** Two specs that draw the same field; the cleaning function goes with the key. */
function sameSpec(a: { spec: SettingSpec }, b: { spec: SettingSpec }): boolean {
  const { clean: _a, ...x } = a.spec;
  const { clean: _b, ...y } = b.spec;
  return JSON.stringify(x) === JSON.stringify(y);
}

/** One setting's field; redrawn only when its own state or its spec changes. */
export const Setting = memo(SettingField, sameSpec);

/** A labelled line of the dialog that is no single setting (a name, a path, a list). */
export function Line({ label, children, hint }: { label: string; children: ReactNode; hint?: string }) {
  return (
    <div className="grid grid-cols-[8.5rem_minmax(0,1fr)_1.25rem] items-center gap-x-2">
      <span className="zorvi-caption truncate text-fg-muted" title={hint}>
        {label}
      </span>
      <div className="min-w-0">{children}</div>
      <span />
    </div>
  );
}

/** How many of a section's keys are changed; its own component, so a count redraws only itself. */
function ChangedCount({ keys }: { keys: readonly string[] }) {
  const changed = useSettings((s) => keys.filter((k) => isModified(s.root, s.draft, k)).length);
  return changed > 0 ? (
    <span className="zorvi-caption text-signal">{FIELD_TEXTS.changed(changed)}</span>
  ) : null;
}

/**
 * A section: its title with the count of changed keys, its settings, its own
 * fields, settings after them, and the advanced settings behind a toggle.
 */
export function Section({
  id,
  title,
  settings = [],
  tail = [],
  advanced = [],
  children,
  footer,
}: {
  id: string;
  title: string;
  settings?: readonly SettingSpec[];
  tail?: readonly SettingSpec[];
  advanced?: readonly SettingSpec[];
  children?: ReactNode;
  footer?: ReactNode;
}) {
  const keys = [...settings, ...tail, ...advanced].map((s) => s.key);
  const focusHere = useSettings((s) => s.focus !== null && advanced.some((a) => a.key === s.focus));
  const [stored, setStored] = useState(() => readAdvanced(pageStorage())[id] === true);
  const open = stored || focusHere;
  return (
    <section className="flex flex-col gap-1.5" aria-label={title} data-section={id}>
      <header className="flex items-center gap-2 border-b border-hairline pb-0.5">
        <h3 className="zorvi-label flex-1 text-fg">{title}</h3>
        <ChangedCount keys={keys} />
        {advanced.length > 0 ? (
          <Checkbox
            aria-label={FIELD_TEXTS.advanced + " " + title}
            isSelected={open}
            onChange={(value) => {
              setStored(value);
              writeAdvanced(pageStorage(), id, value);
            }}
          >
            <span className="zorvi-caption text-fg-muted">{FIELD_TEXTS.advanced}</span>
          </Checkbox>
        ) : null}
      </header>
      {settings.map((spec) => (
        <Setting key={spec.key} spec={spec} />
      ))}
      {children}
      {tail.map((spec) => (
        <Setting key={spec.key} spec={spec} />
      ))}
      {open ? advanced.map((spec) => <Setting key={spec.key} spec={spec} />) : null}
      {footer}
    </section>
  );
}

/** Registers a custom field's element for a key (paths, lists, switches). */
export function FocusTarget({ settingKey, children }: { settingKey: string; children: ReactNode }) {
  const ref = useFocusTarget(settingKey);
  return <div ref={ref}>{children}</div>;
}
