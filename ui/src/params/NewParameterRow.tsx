// The row that adds a parameter: its scope, name, expression with the local
// value, unit, exposure, source and comment. Errors go under the field their
// path names, the rest below the row.
import { useState, type ReactNode } from "react";
import type { Document } from "../schema";
import { Button } from "../ui/Button";
import { cx } from "../ui/cx";
import { Check, Choice, FIELD } from "./cells";
import { applyOp } from "./paramHost";
import {
  canAdd,
  emptyNewParameter,
  NO_SOURCE,
  newParameterScopes,
  newRowErrorPlace,
  newRowValue,
  paramCreateOp,
  DOCUMENT_TITLE,
  type NewParameter,
  type ParameterUnit,
} from "./paramRules";
import { SOURCE_OPTIONS, UNIT_OPTIONS } from "./ParameterRow";

type Errors = Record<"name" | "expression" | "row", string>;
const NO_ERRORS: Errors = { name: "", expression: "", row: "" };

export const NEW_ROW_TEXTS = {
  heading: "New parameter",
  scope: "Scope",
  name: "Name",
  expression: "Expression",
  expressionPlaceholder: "e.g. 40 mm or width / 2",
  unit: "Unit",
  value: "Value",
  exposed: "Exposed",
  source: "Source",
  note: "Source note",
  comment: "Comment",
  add: "Add parameter",
} as const;

function Labelled({
  label,
  children,
  className,
}: {
  label: string;
  children: ReactNode;
  className?: string;
}) {
  return (
    <div className={cx("flex flex-col gap-0.5", className)}>
      <span aria-hidden className="zorvi-caption text-fg-subtle">
        {label}
      </span>
      {children}
    </div>
  );
}

const ErrorText = ({ text }: { text: string }) =>
  text ? <p className="zorvi-caption whitespace-pre-line text-danger">{text}</p> : null;

export function NewParameterRow({
  doc,
  row,
  onChange,
}: {
  doc: Document;
  row: NewParameter;
  onChange: (row: NewParameter) => void;
}) {
  const [errors, setErrors] = useState<Errors>(NO_ERRORS);
  const [busy, setBusy] = useState(false);
  const set = (change: Partial<NewParameter>) => onChange({ ...row, ...change });
  const value = newRowValue(doc, row.scope, row);
  const scopes = newParameterScopes(doc).map((c) => ({
    value: c?.id ?? "",
    label: c?.name ?? DOCUMENT_TITLE,
  }));

  const add = async () => {
    if (!canAdd(row) || busy) return;
    setBusy(true);
    const outcome = await applyOp(paramCreateOp(row));
    setBusy(false);
    if (outcome.ok) {
      setErrors(NO_ERRORS);
      onChange(emptyNewParameter(row.scope));
      return;
    }
    const next: Errors = { ...NO_ERRORS };
    for (const error of outcome.errors) {
      const place = newRowErrorPlace(error);
      next[place] = next[place] ? next[place] + "\n" + error.message : error.message;
    }
    setErrors(next);
  };

  return (
    <section aria-label={NEW_ROW_TEXTS.heading} className="mt-3 rounded-control border border-hairline p-2">
      <h3 className="zorvi-eyebrow mb-1">{NEW_ROW_TEXTS.heading}</h3>
      <div className="flex flex-wrap items-start gap-2 text-xs">
        <Labelled label={NEW_ROW_TEXTS.scope} className="w-36">
          <Choice
            label={NEW_ROW_TEXTS.scope}
            value={row.scope ?? ""}
            options={scopes}
            onChange={(id) => set({ scope: id === "" ? null : id })}
          />
        </Labelled>
        <Labelled label={NEW_ROW_TEXTS.name} className="w-32">
          <input
            aria-label={NEW_ROW_TEXTS.name}
            className={FIELD}
            placeholder="name"
            spellCheck={false}
            value={row.name}
            onChange={(event) => set({ name: event.target.value })}
          />
          <ErrorText text={errors.name} />
        </Labelled>
        <Labelled label={NEW_ROW_TEXTS.expression} className="w-56">
          <input
            aria-label={NEW_ROW_TEXTS.expression}
            className={cx(FIELD, "font-mono")}
            placeholder={NEW_ROW_TEXTS.expressionPlaceholder}
            spellCheck={false}
            value={row.expression}
            onChange={(event) => set({ expression: event.target.value })}
            onKeyDown={(event) => {
              if (event.key !== "Enter") return;
              event.preventDefault();
              void add();
            }}
          />
          <ErrorText text={errors.expression} />
        </Labelled>
        <Labelled label={NEW_ROW_TEXTS.unit} className="w-20">
          <Choice
            label={NEW_ROW_TEXTS.unit}
            value={row.unit}
            options={UNIT_OPTIONS}
            onChange={(unit) => set({ unit: unit as ParameterUnit })}
          />
        </Labelled>
        <Labelled label={NEW_ROW_TEXTS.value} className="w-28">
          <output
            aria-label={NEW_ROW_TEXTS.value}
            data-value
            className={cx("flex h-7 items-center tabular-nums", value?.error && "text-danger")}
          >
            {value?.text ?? ""}
          </output>
        </Labelled>
        <Labelled label={NEW_ROW_TEXTS.exposed}>
          <div className="flex h-7 items-center">
            <Check
              label={NEW_ROW_TEXTS.exposed}
              checked={row.exposed}
              onChange={(exposed) => set({ exposed })}
            />
          </div>
        </Labelled>
        <Labelled label={NEW_ROW_TEXTS.source} className="w-24">
          <Choice
            label={NEW_ROW_TEXTS.source}
            value={row.sourceKind}
            options={SOURCE_OPTIONS}
            onChange={(sourceKind) => set({ sourceKind })}
          />
        </Labelled>
        {row.sourceKind !== NO_SOURCE ? (
          <Labelled label={NEW_ROW_TEXTS.note} className="w-32">
            <input
              aria-label={NEW_ROW_TEXTS.note}
              className={FIELD}
              placeholder="where from"
              value={row.sourceNote}
              onChange={(event) => set({ sourceNote: event.target.value })}
            />
          </Labelled>
        ) : null}
        <Labelled label={NEW_ROW_TEXTS.comment} className="w-40">
          <input
            aria-label={NEW_ROW_TEXTS.comment}
            className={FIELD}
            value={row.comment}
            onChange={(event) => set({ comment: event.target.value })}
          />
        </Labelled>
        <div className="flex flex-col justify-end self-stretch">
          <Button size="sm" isDisabled={!canAdd(row) || busy} onPress={() => void add()}>
            {NEW_ROW_TEXTS.add}
          </Button>
        </div>
      </div>
      <ErrorText text={errors.row} />
    </section>
  );
}
