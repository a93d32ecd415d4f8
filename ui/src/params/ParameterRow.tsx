// One parameter of the table: editable, or read-only while a branch is viewed.
// The expression's draft lives in the drafts store under the row's key, so a
// keystroke redraws this row only.
import { memo, useState } from "react";
import { Trash2 } from "lucide-react";
import type { ExprDocument } from "../expr";
import type { Parameter } from "../schema";
import { IconButton } from "../ui/Button";
import { cx } from "../ui/cx";
import { Check, Choice, CommitField, FIELD } from "./cells";
import { applyOp, clearPreview, commitPreview, messagesOf, type DialogOp } from "./paramHost";
import { useParamDrafts, paramDrafts } from "./paramDrafts";
import {
  draftValue,
  expressionPreviewOp,
  isDerived,
  NO_SOURCE,
  PARAMETER_UNITS,
  paramDeleteOp,
  paramExposedOp,
  paramKey,
  paramSetOp,
  parseStep,
  rangeWarning,
  scopeOf,
  SOURCE_KINDS,
  sourceChange,
  sourceText,
  storedValueText,
  unitLabel,
  unitOf,
} from "./paramRules";
import type { DebouncedPreview } from "./previewTimer";

export const UNIT_OPTIONS = PARAMETER_UNITS.map((u) => ({ value: u, label: unitLabel(u) }));
export const SOURCE_OPTIONS = [
  { value: NO_SOURCE, label: NO_SOURCE },
  ...SOURCE_KINDS.map((s) => ({ value: s.kind, label: s.kind, title: s.description })),
];

const stepText = (p: Parameter) => (typeof p.step === "number" && p.step > 0 ? String(p.step) : "");

export interface RowContext {
  doc: ExprDocument;
  preview: DebouncedPreview<DialogOp>;
}

function ValueCell({ p, draft, doc }: { p: Parameter; draft: string | undefined; doc: ExprDocument }) {
  if (draft !== undefined && draft !== p.expression) {
    const local =
      draft.trim() === ""
        ? null
        : draftValue(doc, scopeOf(p), { name: p.name, expression: draft, unit: unitOf(p) });
    return (
      <span data-value className={cx("tabular-nums", local?.error && "text-danger")}>
        {local?.text ?? ""}
      </span>
    );
  }
  const warning = rangeWarning(p);
  return (
    <span data-value className="tabular-nums">
      {storedValueText(p)}
      {warning ? <span className="ml-1 text-warn">{warning}</span> : null}
    </span>
  );
}

function EditableRow({ p, context }: { p: Parameter; context: RowContext }) {
  const key = paramKey(scopeOf(p), p.name);
  const draft = useParamDrafts((s) => s.drafts.get(key));
  const [errors, setErrors] = useState("");
  const [stepError, setStepError] = useState("");
  const expression = draft ?? p.expression;
  const name = p.name;

  /** Sends a change of this row; the row shows its errors, and a failure restores what it touched. */
  const send = async (op: DialogOp): Promise<boolean> => {
    setErrors("");
    const outcome = await applyOp(op);
    if (!outcome.ok) setErrors(messagesOf(outcome));
    return outcome.ok;
  };

  const restoreExpression = () => {
    paramDrafts().set(key, null);
    context.preview.change(null);
  };

  const leaveExpression = async () => {
    const text = paramDrafts().drafts.get(key);
    if (text === undefined) return;
    // Blank or unchanged: the stored text comes back and nothing is sent.
    if (text.trim() === "" || text === p.expression) {
      restoreExpression();
      return;
    }
    context.preview.cancel();
    const outcome = await applyOp(paramSetOp(p, { expression: text }));
    paramDrafts().set(key, null);
    if (outcome.ok) {
      setErrors("");
      commitPreview(outcome.revision);
    } else {
      setErrors(messagesOf(outcome));
      clearPreview();
    }
  };

  const source = p.source ?? null;
  return (
    <tr data-param-row={key} className="border-t border-hairline align-top">
      <td className="px-1 py-1 font-medium whitespace-nowrap">{name}</td>
      <td className="min-w-44 px-1 py-1">
        <input
          aria-label={"Expression of " + name}
          spellCheck={false}
          className={cx(FIELD, "font-mono")}
          value={expression}
          onChange={(event) => {
            const text = event.target.value;
            paramDrafts().set(key, text);
            context.preview.change(expressionPreviewOp(context.doc, p, text));
          }}
          onKeyDown={(event) => {
            if (event.key === "Escape") {
              restoreExpression();
              event.preventDefault();
              event.stopPropagation();
            } else if (event.key === "Enter") {
              event.preventDefault();
              event.currentTarget.blur();
            }
          }}
          onBlur={() => void leaveExpression()}
        />
        {errors ? (
          <p role="alert" className="zorvi-caption mt-0.5 whitespace-pre-line text-danger">
            {errors}
          </p>
        ) : null}
      </td>
      <td className="px-1 py-1">
        <Choice
          label={"Unit of " + name}
          value={unitOf(p)}
          options={UNIT_OPTIONS}
          onChange={(unit) => void send(paramSetOp(p, { unit }))}
        />
      </td>
      <td className="px-1 py-1 whitespace-nowrap">
        <ValueCell p={p} draft={draft} doc={context.doc} />
      </td>
      <td className="w-20 px-1 py-1">
        <CommitField
          label={"Min of " + name}
          stored={p.min ?? ""}
          placeholder="—"
          onCommit={(text) => text.trim() !== (p.min ?? "") && send(paramSetOp(p, { min: text.trim() }))}
        />
      </td>
      <td className="w-20 px-1 py-1">
        <CommitField
          label={"Max of " + name}
          stored={p.max ?? ""}
          placeholder="—"
          onCommit={(text) => text.trim() !== (p.max ?? "") && send(paramSetOp(p, { max: text.trim() }))}
        />
      </td>
      <td className="w-16 px-1 py-1">
        <CommitField
          label={"Step of " + name}
          stored={stepText(p)}
          placeholder="—"
          inputMode="decimal"
          onCommit={(text) => {
            const parsed = parseStep(text);
            if ("error" in parsed) {
              setStepError(parsed.error.message);
              return Promise.resolve(true);
            }
            setStepError("");
            return send(paramSetOp(p, { step: parsed.step }));
          }}
        />
        {stepError ? <p className="zorvi-caption mt-0.5 text-danger">{stepError}</p> : null}
      </td>
      <td className="px-1 py-1 text-center">
        {isDerived(p) ? (
          <button
            type="button"
            aria-label={"Make " + name + " independent"}
            className="zorvi-caption rounded-mark px-1 text-fg-muted underline hover:text-fg"
            onClick={() => void send(paramSetOp(p, { make_independent: true }))}
          >
            Make independent
          </button>
        ) : (
          <Check
            label={"Design variable " + name}
            checked={p.design_variable === true}
            onChange={(on) => void send(paramSetOp(p, { design_variable: on }))}
          />
        )}
      </td>
      <td className="px-1 py-1 text-center">
        <Check
          label={"Expose " + name}
          checked={p.exposed === true}
          onChange={(on) => void send(paramExposedOp(p, on))}
        />
      </td>
      <td className="min-w-24 px-1 py-1">
        <Choice
          label={"Source of " + name}
          value={source?.kind ?? NO_SOURCE}
          options={SOURCE_OPTIONS}
          onChange={(kind) => void send(paramSetOp(p, sourceChange(kind, source?.text ?? "")))}
        />
        {source ? (
          <CommitField
            label={"Source note of " + name}
            stored={source.text ?? ""}
            placeholder="where from"
            className="mt-0.5"
            onCommit={(text) => send(paramSetOp(p, { source: { kind: source.kind, text } }))}
          />
        ) : null}
      </td>
      <td className="min-w-28 px-1 py-1">
        <CommitField
          label={"Comment of " + name}
          stored={p.comment ?? ""}
          onCommit={(text) => send(paramSetOp(p, { comment: text }))}
        />
      </td>
      <td className="px-1 py-1">
        <IconButton
          icon={<Trash2 size={14} />}
          label={"Delete parameter " + name}
          tip="Delete"
          size="sq-xs"
          onPress={() => void send(paramDeleteOp(p))}
        />
      </td>
    </tr>
  );
}

function ReadOnlyRow({ p }: { p: Parameter }) {
  const dash = (text: string | null | undefined) => (text ? text : "—");
  return (
    <tr data-param-row={paramKey(scopeOf(p), p.name)} className="border-t border-hairline">
      <td className="px-1 py-1 font-medium">{p.name}</td>
      <td className="px-1 py-1 font-mono">{p.expression}</td>
      <td className="px-1 py-1">{unitLabel(unitOf(p))}</td>
      <td className="px-1 py-1 tabular-nums">{storedValueText(p)}</td>
      <td className="px-1 py-1">{dash(p.min)}</td>
      <td className="px-1 py-1">{dash(p.max)}</td>
      <td className="px-1 py-1">{dash(stepText(p))}</td>
      <td className="px-1 py-1">{p.design_variable ? "yes" : ""}</td>
      <td className="px-1 py-1">{p.exposed ? "yes" : ""}</td>
      <td className="px-1 py-1">{sourceText(p.source)}</td>
      <td className="px-1 py-1">{p.comment ?? ""}</td>
      <td />
    </tr>
  );
}

export const ParameterRow = memo(function ParameterRow({
  p,
  context,
  readOnly,
}: {
  p: Parameter;
  context: RowContext;
  readOnly: boolean;
}) {
  return readOnly ? <ReadOnlyRow p={p} /> : <EditableRow p={p} context={context} />;
});
