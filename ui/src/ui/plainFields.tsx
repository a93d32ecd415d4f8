/** Small plain fields for hand-written panels: text, numbers committed on Enter or leaving, plain choices. */
import { useState, type ReactNode } from "react";
import { cx } from "./cx";

export const FIELD =
  "h-7 rounded-control border border-control bg-field px-2 text-fg outline-none focus:border-action disabled:opacity-50";

export function Labelled({ label, children, hint }: { label: string; children: ReactNode; hint?: string }) {
  return (
    <label className="flex flex-col gap-0.5" title={hint}>
      <span className="zorvi-caption text-fg-subtle">{label}</span>
      {children}
    </label>
  );
}

export function TextInput({
  label,
  value,
  onCommit,
  placeholder,
  hidden,
  className,
}: {
  label: string;
  value: string;
  onCommit: (text: string) => void;
  placeholder?: string;
  hidden?: boolean;
  className?: string;
}) {
  const [text, setText] = useState(value);
  const [was, setWas] = useState(value);
  if (was !== value) {
    setWas(value);
    setText(value);
  }
  const input = (
    <input
      aria-label={label}
      className={cx(FIELD, className)}
      value={text}
      placeholder={placeholder}
      onChange={(e) => setText(e.target.value)}
      onBlur={() => text !== value && onCommit(text)}
      onKeyDown={(e) => e.key === "Enter" && text !== value && onCommit(text)}
    />
  );
  return hidden ? input : <Labelled label={label}>{input}</Labelled>;
}

/** A number typed as text: empty commits null, anything that is not a number is left uncommitted. */
export function NumberInput({
  label,
  value,
  onCommit,
  placeholder,
  step,
  className,
}: {
  label: string;
  value: number | null;
  onCommit: (value: number | null) => void;
  placeholder?: string;
  step?: number;
  className?: string;
}) {
  const shown = value === null ? "" : String(value);
  const [text, setText] = useState(shown);
  const [was, setWas] = useState(shown);
  if (was !== shown) {
    setWas(shown);
    setText(shown);
  }
  const commit = () => {
    if (text === shown) return;
    if (text.trim() === "") {
      onCommit(null);
      // A value that is never cleared (the density) shows again; a cleared one updates `shown`.
      setText(shown);
      return;
    }
    const parsed = Number(text.trim().replace(",", "."));
    if (Number.isFinite(parsed)) onCommit(parsed);
  };
  return (
    <input
      aria-label={label}
      inputMode="decimal"
      data-step={step}
      className={cx(FIELD, "w-28 tabular-nums", className)}
      value={text}
      placeholder={placeholder}
      onChange={(e) => setText(e.target.value)}
      onBlur={commit}
      onKeyDown={(e) => e.key === "Enter" && commit()}
    />
  );
}

export function Choice<T extends string>({
  label,
  value,
  options,
  onChange,
  disabled,
  className,
}: {
  label: string;
  value: T;
  options: readonly (readonly [T, string] | readonly [T, string, boolean])[];
  onChange: (value: T) => void;
  disabled?: boolean;
  className?: string;
}) {
  return (
    <select
      aria-label={label}
      className={cx(FIELD, "pr-1", className)}
      value={value}
      disabled={disabled}
      onChange={(e) => onChange(e.target.value as T)}
    >
      {options.map(([id, text, off]) => (
        <option key={id} value={id} disabled={off === true}>
          {text}
        </option>
      ))}
    </select>
  );
}

export function Lines({
  label,
  value,
  onCommit,
  help,
  rows = 5,
}: {
  label: string;
  value: string;
  onCommit: (text: string) => void;
  help?: string;
  rows?: number;
}) {
  const [text, setText] = useState(value);
  const [was, setWas] = useState(value);
  if (was !== value) {
    setWas(value);
    setText(value);
  }
  return (
    <label className="flex flex-col gap-0.5">
      <span className="zorvi-caption text-fg-subtle">{label}</span>
      <textarea
        aria-label={label}
        rows={rows}
        className="rounded-control border border-control bg-field px-2 py-1 font-mono text-xs text-fg outline-none focus:border-action"
        value={text}
        onChange={(e) => setText(e.target.value)}
        onBlur={() => text !== value && onCommit(text)}
      />
      {help ? <span className="zorvi-caption text-fg-subtle">{help}</span> : null}
    </label>
  );
}
