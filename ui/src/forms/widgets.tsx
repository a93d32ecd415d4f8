// Small form widgets shared by generated forms and hand-written panels: text
// and number fields that hand their value on only when committed, the label
// row and the error lines under a control.

import { useState, type ComponentProps, type ReactNode } from "react";
import { TextArea } from "../ui/Display";
import { TextField } from "../ui/Field";

type FieldKeyEvent = Parameters<NonNullable<ComponentProps<typeof TextField>["onKeyDown"]>>[0];

interface Committed<T> {
  value: T;
  onCommit: (value: T) => void;
  label: string;
  placeholder?: string;
  invalid?: boolean;
  spellCheck?: boolean;
  /** Called with every keystroke's text, before it is committed. */
  onDraft?: (text: string) => void;
}

/** The draft follows the value whenever the value changes from outside. */
function useDraft(value: string): [string, (text: string) => void] {
  const [draft, setDraft] = useState(value);
  const [seen, setSeen] = useState(value);
  if (seen !== value) {
    setSeen(value);
    setDraft(value);
  }
  return [draft, setDraft];
}

/** A text field that hands its text on when it loses the focus or on Enter; Escape brings back the last value. */
export function CommittedText({
  value,
  onCommit,
  label,
  placeholder,
  invalid,
  spellCheck,
  onDraft,
}: Committed<string>) {
  const [draft, setDraft] = useDraft(value);
  const commit = () => {
    if (draft !== value) onCommit(draft);
  };
  // Enter, once committed, goes on to the dialog around the field (which applies); an Escape
  // that restored the text stays here, one with nothing to restore goes on.
  const onKeyDown = (event: FieldKeyEvent) => {
    if (event.key === "Enter" && !event.nativeEvent.isComposing) commit();
    if (event.key === "Escape" && draft !== value) {
      setDraft(value);
      onDraft?.(value);
      event.preventDefault();
    }
  };
  return (
    <TextField
      aria-label={label}
      size="sm"
      value={draft}
      placeholder={placeholder}
      isInvalid={invalid}
      onChange={(text) => {
        setDraft(text);
        onDraft?.(text);
      }}
      onBlur={commit}
      onKeyDown={onKeyDown}
      spellCheck={spellCheck === false ? "false" : undefined}
    />
  );
}

/** A number field with the same commit rule; an empty text gives null, a text that is no number restores the last value. */
export function CommittedNumber({
  value,
  onCommit,
  label,
  step,
}: Committed<number | null> & { step?: number | "any" }) {
  const text = value === null || value === undefined ? "" : String(value);
  const [draft, setDraft] = useDraft(text);
  const commit = () => {
    if (draft.trim() === "") {
      if (value !== null) onCommit(null);
      return;
    }
    const n = Number(draft);
    if (!Number.isFinite(n)) setDraft(text);
    else if (n !== value) onCommit(n);
  };
  return (
    <TextField
      aria-label={label}
      size="sm"
      type="number"
      inputMode="decimal"
      value={draft}
      onChange={setDraft}
      onBlur={commit}
      onKeyDown={(event) => {
        if (event.key === "Enter") commit();
        if (event.key === "Escape" && draft !== text) {
          setDraft(text);
          event.preventDefault();
        }
      }}
      {...(step !== undefined ? { step: String(step) } : {})}
    />
  );
}

/** A JSON value as indented text; on leaving the field a text that parses becomes the value. */
export function JsonText({ value, onCommit, label }: Committed<unknown>) {
  const text = JSON.stringify(value ?? null, null, 1);
  const [draft, setDraft] = useDraft(text);
  return (
    <TextArea
      aria-label={label}
      value={draft}
      onChange={setDraft}
      onBlur={() => {
        if (draft === text) return;
        try {
          onCommit(JSON.parse(draft));
        } catch {
          // A text that does not parse keeps the previous value.
        }
      }}
    />
  );
}

export function ErrorLines({ errors }: { errors?: readonly { message: string }[] }) {
  if (!errors || errors.length === 0) return null;
  return (
    <div role="alert" className="zorvi-caption text-danger">
      {errors.map((error, i) => (
        <div key={i}>{error.message}</div>
      ))}
    </div>
  );
}

/** A field's row: the label in a narrow first column, the control and its errors in the second. */
export function FieldRow({
  pathKey,
  label,
  hint,
  errors,
  children,
}: {
  pathKey: string;
  label: string;
  hint?: string;
  errors?: readonly { message: string }[];
  children: ReactNode;
}) {
  return (
    <div className="grid grid-cols-[5.5rem_minmax(0,1fr)] items-start gap-2" data-path={pathKey}>
      <span className="zorvi-caption truncate pt-1.5 text-fg-muted" title={hint}>
        {label}
      </span>
      <div className="flex min-w-0 flex-col gap-1">
        {children}
        <ErrorLines errors={errors} />
      </div>
    </div>
  );
}

/** A titled group of fields: arrays, tuples, unions and records below the root. */
export function GroupFrame({
  pathKey,
  legend,
  children,
}: {
  pathKey: string;
  legend: string;
  children: ReactNode;
}) {
  return (
    <fieldset
      className="flex flex-col gap-2 rounded-control border border-hairline px-2 pt-1 pb-2"
      data-path={pathKey}
    >
      <legend className="zorvi-eyebrow px-1">{legend}</legend>
      {children}
    </fieldset>
  );
}
