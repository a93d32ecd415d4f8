// A text field that commits on Enter or on leaving it and restores on Escape.
import { useState } from "react";
import { cx } from "../ui/cx";
import { FIELD } from "../ui/plainFields";
import { fieldOutcome, type FieldEvent } from "./fieldEdit";

export function CommitField({
  label,
  value,
  onCommit,
  unit,
  lines,
  disabled,
  className,
  invalid,
}: {
  label: string;
  value: string;
  onCommit: (text: string) => void;
  unit?: string;
  lines?: number;
  disabled?: boolean;
  className?: string;
  invalid?: boolean;
}) {
  const [text, setText] = useState(value);
  const [was, setWas] = useState(value);
  if (was !== value) {
    setWas(value);
    setText(value);
  }
  const end = (event: FieldEvent) => {
    const outcome = fieldOutcome(event, text, value);
    if (!outcome) return;
    if ("restore" in outcome) setText(outcome.restore);
    else onCommit(outcome.commit);
  };
  const common = {
    "aria-label": label,
    "aria-invalid": invalid || undefined,
    disabled,
    value: text,
    onBlur: () => end("blur"),
  };
  const field = lines ? (
    <textarea
      {...common}
      rows={lines}
      className={cx(
        "rounded-control border border-control bg-field px-2 py-1 font-mono text-xs text-fg outline-none focus:border-action",
        className,
      )}
      onChange={(e) => setText(e.target.value)}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.stopPropagation();
          end("escape");
        }
      }}
    />
  ) : (
    <input
      {...common}
      className={cx(FIELD, "min-w-0", className)}
      onChange={(e) => setText(e.target.value)}
      onKeyDown={(e) => {
        if (e.key === "Enter") end("enter");
        else if (e.key === "Escape" && text !== value) {
          e.stopPropagation();
          end("escape");
        }
      }}
    />
  );
  return unit ? (
    <span className="flex items-center gap-1">
      {field}
      <span className="zorvi-caption text-fg-subtle">{unit}</span>
    </span>
  ) : (
    field
  );
}
