// Small fields of the parameter and configuration tables: a text that commits
// on leaving (Enter leaves, Escape restores) and follows its stored value, a
// plain choice and a check box. Native controls keep a thousand rows light.
import { useState, type KeyboardEvent } from "react";
import { cx } from "../ui/cx";

export const FIELD =
  "h-7 w-full min-w-0 rounded-control border border-control bg-field px-1.5 text-xs text-fg outline-none focus:border-action disabled:opacity-50";

/** Escape restores, Enter leaves; neither reaches the dialog. */
export function fieldKeys(restore: () => void) {
  return (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Escape") {
      restore();
      event.preventDefault();
      event.stopPropagation();
    } else if (event.key === "Enter") {
      event.preventDefault();
      event.currentTarget.blur();
    }
  };
}

/** The typed text until the stored value changes; then the field follows the stored value. */
export function useFollowing(stored: string): [string, (text: string) => void] {
  const [text, setText] = useState(stored);
  const [was, setWas] = useState(stored);
  if (was !== stored) {
    setWas(stored);
    setText(stored);
  }
  return [text, setText];
}

export function CommitField({
  label,
  stored,
  onCommit,
  placeholder,
  inputMode,
  className,
  disabled,
}: {
  label: string;
  stored: string;
  /** Called on leaving with a changed text; answers whether to keep it (false restores). */
  onCommit: (text: string) => void | boolean | Promise<boolean>;
  placeholder?: string;
  inputMode?: "decimal" | "text";
  className?: string;
  disabled?: boolean;
}) {
  const [text, setText] = useFollowing(stored);
  return (
    <input
      aria-label={label}
      className={cx(FIELD, className)}
      value={text}
      placeholder={placeholder}
      inputMode={inputMode}
      spellCheck={false}
      disabled={disabled}
      onChange={(event) => setText(event.target.value)}
      onKeyDown={fieldKeys(() => setText(stored))}
      onBlur={() => {
        if (text === stored) return;
        void Promise.resolve(onCommit(text)).then((kept) => {
          if (kept === false) setText(stored);
        });
      }}
    />
  );
}

export function Choice({
  label,
  value,
  options,
  onChange,
  className,
  disabled,
}: {
  label: string;
  value: string;
  options: readonly { value: string; label: string; title?: string }[];
  onChange: (value: string) => void;
  className?: string;
  disabled?: boolean;
}) {
  return (
    <select
      aria-label={label}
      className={cx(FIELD, "pr-1", className)}
      value={value}
      disabled={disabled}
      onChange={(event) => onChange(event.target.value)}
    >
      {options.map((option) => (
        <option key={option.value} value={option.value} title={option.title}>
          {option.label}
        </option>
      ))}
    </select>
  );
}

export function Check({
  label,
  checked,
  onChange,
  disabled,
}: {
  label: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  disabled?: boolean;
}) {
  return (
    <input
      type="checkbox"
      aria-label={label}
      className="size-3.5 accent-[var(--q-signal)]"
      checked={checked}
      disabled={disabled}
      onChange={(event) => onChange(event.target.checked)}
    />
  );
}
