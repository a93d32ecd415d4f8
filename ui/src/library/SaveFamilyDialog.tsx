// Save as Library Part: publish a component as a family of this document or a
// company folder. Every change is checked by a dry run that shows the size
// table; Save needs a ready check.

import { rpc } from "../backend";
import { useState } from "react";
import { errorText } from "../base/errors";
import { asList, asRecord } from "../base/json";
import { sessionCall } from "../session";
import { requestKey, useLatestRequest } from "../session/latestRequest";
import { mainState, useMainStore } from "../store";
import { Button } from "../ui/Button";
import { Checkbox } from "../ui/Choice";
import { ErrorAlert } from "../ui/Feedback";
import { FloatingPanel } from "../ui/FloatingPanel";
import { Choice, FIELD, Labelled } from "../ui/plainFields";
import {
  companyRoots,
  componentFacts,
  initialForm,
  SAVE_DEBOUNCE_MS,
  SAVE_FAMILY_TEXTS as T,
  saveFamilyParams,
  savedText,
  SOURCE_CHOICES,
  SOURCE_FIELDS,
  type ComponentFacts,
  type SaveFamilyForm,
} from "./saveFamily";

const closeDialog = () => mainState().openDialog(null);

export function SaveFamilyDialog() {
  const dialog = useMainStore((s) => s.dialog);
  const doc = useMainStore((s) => s.document);
  if (dialog?.kind !== "saveFamily" || typeof dialog.component !== "string") return null;
  const facts = componentFacts(doc, dialog.component);
  if (!facts) return null;
  return <SaveForm component={facts} />;
}

function TextRow({
  label,
  aria,
  hint,
  value,
  onChange,
  placeholder,
}: {
  label: string;
  aria?: string;
  hint?: string;
  value: string;
  onChange(text: string): void;
  placeholder?: string;
}) {
  return (
    <Labelled label={label} hint={hint}>
      <input
        aria-label={aria ?? label}
        title={hint}
        placeholder={placeholder}
        className={FIELD}
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
    </Labelled>
  );
}

function SaveForm({ component }: { component: ComponentFacts }) {
  const docId = useMainStore((s) => s.docId);
  const actor = useMainStore((s) => s.actor);
  const [form, setForm] = useState<SaveFamilyForm>(() => initialForm(component, actor));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const change = (update: Partial<SaveFamilyForm>) => setForm((f) => ({ ...f, ...update }));

  const levels = useLatestRequest(
    form.level === "company" ? rpc.library.levels.name : null,
    () => sessionCall(rpc.library.levels, {}),
    0,
  );
  const roots = levels.status === "done" ? companyRoots(levels.answer) : [];
  const root = form.root || roots[0]?.path || "";
  const shown = { ...form, root };
  const params = docId ? saveFamilyParams(docId, component, shown, true) : null;
  const check = useLatestRequest(
    params ? requestKey(rpc.library.save_family, params) : null,
    () => sessionCall(rpc.library.save_family, params!),
    SAVE_DEBOUNCE_MS,
  );
  const ready = check.status === "done" && (form.level !== "company" || root !== "");
  const status = check.status === "pending" ? T.checking : ready ? T.ready : T.incomplete;
  const table = check.status === "done" ? asRecord(asRecord(check.answer).table) : null;

  const save = async () => {
    if (!docId) return;
    setSaving(true);
    setError(null);
    try {
      const answer = asRecord(
        await sessionCall(rpc.library.save_family, saveFamilyParams(docId, component, shown, false)),
      );
      mainState().toast("info", savedText(form.title.trim(), answer));
      closeDialog();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setSaving(false);
    }
  };

  const columns = asList(table?.columns).map(String);
  const rows = asList(table?.rows).map((r) => asList(asRecord(r).cells ?? r));
  return (
    <FloatingPanel
      title={T.title(component.name)}
      label={T.label}
      layoutKey={T.layoutKey}
      onClose={closeDialog}
      closeLabel={T.close}
      testId="save-family"
      className="w-[420px]"
      footer={
        <div className="flex items-center gap-2">
          <span className="zorvi-caption flex-1 text-fg-subtle" role="status">
            {status}
          </span>
          <Button size="sm" intent="ghost" onPress={closeDialog}>
            {T.cancel}
          </Button>
          <Button size="sm" intent="primary" isDisabled={!ready || saving} onPress={() => void save()}>
            {T.save}
          </Button>
        </div>
      }
    >
      <div className="flex flex-col gap-2">
        <Labelled label={T.library} hint={T.libraryHint}>
          <Choice
            label={T.library}
            value={form.level}
            options={[
              ["document", T.thisDocument],
              ["company", T.company],
            ]}
            onChange={(level) => change({ level })}
          />
        </Labelled>
        {form.level === "company" ? (
          <Labelled label={T.folder}>
            {roots.length > 0 ? (
              <Choice
                label={T.folderLabel}
                value={root}
                options={roots.map((r) => [r.path, r.label + " (" + r.path + ")"] as const)}
                onChange={(path) => change({ root: path })}
              />
            ) : (
              <input aria-label={T.folderLabel} className={FIELD} disabled placeholder={T.noFolder} />
            )}
          </Labelled>
        ) : null}
        <TextRow
          label={T.titleField}
          aria={T.titleLabel}
          value={form.title}
          onChange={(title) => change({ title })}
        />
        <TextRow
          label={T.id}
          aria={T.idLabel}
          hint={T.idHint}
          value={form.id}
          onChange={(id) => change({ id })}
        />
        <TextRow
          label={T.standard}
          aria={T.standardLabel}
          hint={T.standardHint}
          value={form.standard}
          onChange={(standard) => change({ standard })}
        />
        <TextRow label={T.category} value={form.category} onChange={(category) => change({ category })} />
        <fieldset className="flex flex-col gap-1" title={T.parametersHint}>
          <legend className="zorvi-caption text-fg-subtle">{T.parameters}</legend>
          {component.parameters.length === 0 ? (
            <p className="zorvi-body-s text-fg-muted">{T.noParameters(component.name)}</p>
          ) : (
            component.parameters.map((p) => (
              <Checkbox
                key={p.name}
                isSelected={form.expose.includes(p.name)}
                onChange={(on) =>
                  change({ expose: on ? [...form.expose, p.name] : form.expose.filter((n) => n !== p.name) })
                }
              >
                {p.name + " = " + p.expression}
              </Checkbox>
            ))
          )}
        </fieldset>
        {component.hasConfigurations ? null : (
          <TextRow
            label={T.size}
            aria={T.sizeLabel}
            hint={T.sizeHint}
            value={form.sizeName}
            onChange={(sizeName) => change({ sizeName })}
          />
        )}
        <Labelled label={T.source} hint={T.sourceHint}>
          <Choice
            label={T.sourceTag}
            value={form.tag}
            options={SOURCE_CHOICES}
            onChange={(tag) => change({ tag })}
          />
        </Labelled>
        {SOURCE_FIELDS[form.tag].map(([key, label]) => (
          <TextRow
            key={key}
            label={label}
            value={form.source[key] ?? ""}
            onChange={(text) => change({ source: { ...form.source, [key]: text } })}
          />
        ))}
        {check.status === "failed" || levels.status === "failed" || error ? (
          <ErrorAlert>
            {error ??
              errorText(
                check.status === "failed" ? check.error : levels.status === "failed" ? levels.error : "",
              )}
          </ErrorAlert>
        ) : null}
        {columns.length > 0 ? (
          <table className="zorvi-caption w-full" aria-label={T.size}>
            <thead>
              <tr>
                {columns.map((c) => (
                  <th key={c} className="text-left font-medium">
                    {c}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {rows.map((cells, i) => (
                <tr key={i}>
                  {cells.map((cell, j) => (
                    <td key={j} className="tabular-nums">
                      {typeof cell === "object" && cell !== null ? JSON.stringify(cell) : String(cell)}
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        ) : null}
      </div>
    </FloatingPanel>
  );
}
