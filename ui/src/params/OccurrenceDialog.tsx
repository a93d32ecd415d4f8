// An occurrence's properties over the viewport: its configuration and the
// overrides of its component's exposed parameters (for a linked component,
// the overrides set so far and an "Add" row). Every edit previews the one op
// 250 ms later; OK applies it and closes, Cancel clears the preview.
import { call, rpc } from "../backend";
import { useEffect, useMemo, useState } from "react";
import { RotateCcw } from "lucide-react";
import type { Document, Occurrence } from "../schema";
import { currentSession } from "../session";
import { componentById, occurrenceByPath, mainState, useMainStore } from "../store";
import { Button, IconButton } from "../ui/Button";
import { FloatingPanel } from "../ui/FloatingPanel";
import { cx } from "../ui/cx";
import { Choice, FIELD } from "./cells";
import { applyOp, clearPreview, commitPreview, sessionPreview } from "./paramHost";
import {
  linkedConfigurationChoices,
  OCCURRENCE_TEXTS as T,
  occurrenceOp,
  occurrenceTitles,
  overrideNote,
  overrideRows,
  ownConfigurationChoices,
  pathText,
  readLinkedConfigurations,
  storedConfiguration,
  storedOverrides,
  type ConfigurationChoice,
} from "./occurrenceOverrides";
import { CONFIGURATION_PREVIEW_MS } from "./previewTimer";

/** The linked file's configurations, or "field" when they cannot be had (the id is typed then). */
export type LinkedChoices =
  { kind: "loading" } | { kind: "choices"; choices: ConfigurationChoice[] } | { kind: "field" };

export async function loadLinkedChoices(
  request: (method: string, params: unknown) => Promise<unknown>,
  docId: string,
  componentId: string,
): Promise<LinkedChoices> {
  try {
    const linked = readLinkedConfigurations(
      await call({ request }, rpc.component.configurations, { doc_id: docId, component_id: componentId }),
    );
    return linked ? { kind: "choices", choices: linkedConfigurationChoices(linked) } : { kind: "field" };
  } catch {
    return { kind: "field" };
  }
}

function useLinkedChoices(docId: string | null, componentId: string, linked: boolean): LinkedChoices {
  const [choices, setChoices] = useState<LinkedChoices>({ kind: "loading" });
  useEffect(() => {
    const session = currentSession();
    if (!linked || docId === null || !session) return;
    let live = true;
    void loadLinkedChoices((m, p) => session.client.request(m, p), docId, componentId).then(
      (found) => live && setChoices(found),
    );
    return () => {
      live = false;
    };
  }, [docId, componentId, linked]);
  return choices;
}

function ConfigurationField({
  doc,
  occurrence,
  linked,
  value,
  onChange,
}: {
  doc: Document;
  occurrence: Occurrence;
  linked: boolean;
  value: string | null;
  onChange: (id: string | null) => void;
}) {
  const docId = useMainStore((s) => s.docId);
  const remote = useLinkedChoices(docId, occurrence.component_id, linked);
  const own = linked ? [] : ownConfigurationChoices(doc, occurrence.component_id);
  if (linked && remote.kind === "field")
    return (
      <label className="flex flex-col gap-0.5 text-xs">
        <span className="zorvi-caption text-fg-subtle">{T.configuration}</span>
        <input
          aria-label={T.configuration}
          className={FIELD}
          value={value ?? ""}
          onChange={(event) => onChange(event.target.value.trim() === "" ? null : event.target.value.trim())}
        />
        <span className="zorvi-caption text-fg-subtle">{T.idHint}</span>
      </label>
    );
  const choices = linked ? (remote.kind === "choices" ? remote.choices : []) : own;
  if (choices.length === 0) return null;
  const options = choices.map((c) => ({ value: c.id ?? "", label: c.label, title: c.description }));
  if (value !== null && !choices.some((c) => c.id === value))
    options.push({ value, label: value, title: undefined });
  return (
    <label className="flex flex-col gap-0.5 text-xs">
      <span className="zorvi-caption text-fg-subtle">{T.configuration}</span>
      <Choice
        label={T.configuration}
        value={value ?? ""}
        options={options}
        onChange={(id) => onChange(id === "" ? null : id)}
      />
      {linked ? <span className="zorvi-caption text-fg-subtle">{T.linkedHint}</span> : null}
    </label>
  );
}

function OccurrenceBody({ doc, path, occurrence }: { doc: Document; path: string; occurrence: Occurrence }) {
  const component = componentById(doc, occurrence.component_id);
  const linked = component?.source != null;
  const [fields, setFields] = useState<Record<string, string>>(() => ({ ...storedOverrides(occurrence) }));
  const [added, setAdded] = useState<string[]>([]);
  const [newName, setNewName] = useState("");
  const [configuration, setConfiguration] = useState<string | null>(() => storedConfiguration(occurrence));
  const [errors, setErrors] = useState<{ byName: Record<string, string>; other: string }>({
    byName: {},
    other: "",
  });
  const [busy, setBusy] = useState(false);
  const preview = useMemo(() => sessionPreview(CONFIGURATION_PREVIEW_MS), []);
  useEffect(() => () => preview.cancel(), [preview]);

  const rows = [
    ...overrideRows(doc, occurrence, component),
    ...added.map((name) => ({ name, parameter: null })),
  ];
  const close = () => mainState().openDialog(null);
  const edit = (nextFields: Record<string, string>, nextConfiguration: string | null) => {
    setFields(nextFields);
    setConfiguration(nextConfiguration);
    preview.change(occurrenceOp(occurrence, nextFields, nextConfiguration));
  };
  const cancel = () => {
    preview.cancel();
    clearPreview();
    close();
  };
  const ok = async () => {
    const op = occurrenceOp(occurrence, fields, configuration);
    preview.cancel();
    if (op === null) {
      clearPreview();
      close();
      return;
    }
    setBusy(true);
    const outcome = await applyOp(op);
    setBusy(false);
    if (!outcome.ok) {
      const byName: Record<string, string> = {};
      const other: string[] = [];
      for (const error of outcome.errors) {
        const name = error.path?.[0] === "parameters" ? String(error.path[1]) : null;
        if (name !== null && rows.some((r) => r.name === name)) byName[name] = error.message;
        else other.push(error.message);
      }
      setErrors({ byName, other: other.join("\n") });
      return;
    }
    commitPreview(outcome.revision);
    close();
  };

  return (
    <FloatingPanel
      title={occurrenceTitles(doc, occurrence).title}
      label={occurrenceTitles(doc, occurrence).label}
      layoutKey="occurrence"
      onClose={cancel}
      closeLabel={T.cancel}
      testId="occurrence-dialog"
      className="w-[380px]"
      footer={
        <>
          <Button intent="ghost" size="sm" onPress={cancel}>
            Cancel
          </Button>
          <Button size="sm" isDisabled={busy} onPress={() => void ok()}>
            OK
          </Button>
        </>
      }
    >
      <div
        className="flex flex-col gap-2"
        onKeyDown={(event) => {
          if (event.key === "Escape") {
            event.preventDefault();
            event.stopPropagation();
            cancel();
          }
        }}
      >
        <p className="zorvi-caption text-fg-subtle">{pathText(doc, path)}</p>
        <ConfigurationField
          doc={doc}
          occurrence={occurrence}
          linked={linked}
          value={configuration}
          onChange={(id) => edit(fields, id)}
        />
        {!linked && rows.length === 0 ? (
          <p className="zorvi-caption text-fg-muted">
            {T.noExposed(component?.name ?? occurrence.component_id)}
          </p>
        ) : null}
        {rows.map((row) => {
          const text = fields[row.name] ?? "";
          const note = overrideNote(doc, occurrence, row, text);
          return (
            <div key={row.name} className="flex flex-col gap-0.5 text-xs">
              <div className="flex items-center gap-1">
                <span className="w-24 truncate font-medium">{row.name}</span>
                <input
                  aria-label={"Override of " + row.name}
                  spellCheck={false}
                  className={cx(FIELD, "font-mono")}
                  placeholder={row.parameter?.expression ?? "expression"}
                  value={text}
                  onChange={(event) => edit({ ...fields, [row.name]: event.target.value }, configuration)}
                />
                <IconButton
                  icon={<RotateCcw size={13} />}
                  label={"Reset " + row.name}
                  tip={T.resetTip}
                  size="sq-xs"
                  onPress={() => edit({ ...fields, [row.name]: "" }, configuration)}
                />
              </div>
              {note ? (
                <span className={cx("zorvi-caption pl-25", note.error ? "text-danger" : "text-fg-subtle")}>
                  {note.text}
                </span>
              ) : null}
              {errors.byName[row.name] ? (
                <span className="zorvi-caption pl-25 text-danger">{errors.byName[row.name]}</span>
              ) : null}
            </div>
          );
        })}
        {linked ? (
          <div className="flex items-center gap-1 text-xs">
            <input
              aria-label={T.newOverride}
              title={T.newOverrideHint}
              placeholder={T.newOverrideHint}
              className={FIELD}
              value={newName}
              onChange={(event) => setNewName(event.target.value)}
            />
            <Button
              size="xs"
              intent="outline"
              isDisabled={newName.trim() === "" || rows.some((r) => r.name === newName.trim())}
              onPress={() => {
                setAdded([...added, newName.trim()]);
                setNewName("");
              }}
            >
              Add
            </Button>
          </div>
        ) : null}
        {errors.other ? (
          <p
            role="alert"
            className="zorvi-caption rounded-control border border-danger p-1.5 whitespace-pre-line text-danger"
          >
            {errors.other}
          </p>
        ) : null}
      </div>
    </FloatingPanel>
  );
}

export function OccurrenceDialog() {
  const dialog = useMainStore((s) => s.dialog);
  const doc = useMainStore((s) => s.document);
  if (dialog?.kind !== "occurrence" || typeof dialog.path !== "string" || !doc) return null;
  const occurrence = occurrenceByPath(doc, dialog.path);
  if (!occurrence) return null;
  return <OccurrenceBody key={dialog.path} doc={doc} path={dialog.path} occurrence={occurrence} />;
}
