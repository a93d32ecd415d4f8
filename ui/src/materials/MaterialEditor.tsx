/** The ten-tab material editor: a draft with undo, the checks below the tabs, Create or Save. */
import { EDITOR_TEXTS } from "./editorTexts";
import { IdentityTab } from "./IdentityTab";
import { PropertyTab } from "./PropertyTab";
import { ThermalTab } from "./ThermalTab";
import { ElasticTab } from "./ElasticTab";
import { AppearanceTab } from "./AppearanceTab";
import { TablesTab } from "./TablesTab";
import { SourcesTab } from "./SourcesTab";
import { useMemo, useState, type KeyboardEvent } from "react";
import { Button } from "../ui/Button";
import { cx } from "../ui/cx";
import {
  canSave,
  EDITOR_TABS,
  editorIssues,
  issueSummary,
  tabErrorCounts,
  tabLabel,
  usersText,
  type EditorTab,
} from "./editorModel";
import { Choice, Labelled } from "../ui/plainFields";
import { edit, redo, startHistory, undo, type DraftHistory } from "./history";
import { materialIdFor } from "./ids";
import { useMaterialStore } from "./materialStore";
import { forkId, saveMaterial, type MaterialBackend, type SaveMode } from "./actions";
import type { Material } from "./types";

type Draft = DraftHistory<Material>;

export interface EditorProps {
  backend: MaterialBackend;
  initial: Material;
  isNew: boolean;
  /** Where a new record goes. */
  scope: "doc" | "user";
  /** A library material edited as this document's copy. */
  documentCopy: boolean;
  /** Other places that use a library material (names). */
  users: readonly string[];
  taken: readonly string[];
  onClose: () => void;
}

const isTextField = (target: EventTarget) =>
  target instanceof HTMLElement &&
  (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName));

export function MaterialEditor(props: EditorProps) {
  const { initial, isNew } = props;
  const [history, setHistory] = useState<Draft>(() => startHistory(initial));
  const [tab, setTab] = useState<EditorTab>("identity");
  const [saving, setSaving] = useState(false);
  const [mode, setMode] = useState<SaveMode>("update");
  const units = useMaterialStore((s) => s.units);
  const draft = history.present;
  const change = (next: Material) => setHistory((h) => edit(h, next));
  const issues = useMemo(() => editorIssues(draft, units), [draft, units]);
  const counts = tabErrorCounts(issues);
  const summary = issueSummary(issues);
  const firstError = issues.find((i) => i.level === "error")?.message;
  const shownId = isNew ? materialIdFor(props.scope, draft.name, props.taken) : draft.id;
  const libraryShared =
    !isNew && !props.documentCopy && draft.id.startsWith("user:") && props.users.length > 0;
  const allowed = canSave({ issues, saving, isNew, changed: draft !== initial });
  // The fork's id as offered is the one the save creates, even if the list changes meanwhile.
  const forkAs = isNew ? null : forkId(initial, props.documentCopy, draft.name, props.taken);

  const onKeyDown = (event: KeyboardEvent) => {
    if (!(event.ctrlKey || event.metaKey) || isTextField(event.target)) return;
    const key = event.key.toLowerCase();
    if (key === "z" && !event.shiftKey) setHistory(undo);
    else if ((key === "z" && event.shiftKey) || key === "y") setHistory(redo);
    else return;
    event.preventDefault();
    event.stopPropagation();
  };

  const save = async () => {
    setSaving(true);
    const saved = await saveMaterial(props.backend, {
      draft,
      original: isNew ? null : initial,
      scope: props.scope,
      mode: libraryShared || props.documentCopy ? mode : "update",
      documentCopy: props.documentCopy,
      taken: props.taken,
      forkAs: forkAs ?? undefined,
    });
    setSaving(false);
    if (saved !== null) props.onClose();
  };

  const tabIssues = (path: string) => issues.filter((i) => i.path === path);

  return (
    <section
      data-testid="material-editor"
      aria-label="Material editor"
      className="flex min-h-0 flex-1 flex-col gap-2"
      onKeyDown={onKeyDown}
    >
      <header className="flex items-center gap-2">
        <h3 className="zorvi-title flex-1 truncate">
          {isNew ? EDITOR_TEXTS.newTitle : EDITOR_TEXTS.editTitle(initial.name)}
        </h3>
        <Button
          size="xs"
          intent="ghost"
          isDisabled={history.past.length === 0}
          onPress={() => setHistory(undo)}
        >
          {EDITOR_TEXTS.undo}
        </Button>
        <Button
          size="xs"
          intent="ghost"
          isDisabled={history.future.length === 0}
          onPress={() => setHistory(redo)}
        >
          {EDITOR_TEXTS.redo}
        </Button>
      </header>
      <div
        role="tablist"
        aria-label="Material editor tabs"
        className="flex flex-wrap gap-1 border-b border-hairline pb-1"
      >
        {EDITOR_TABS.map((t) => (
          <button
            key={t.id}
            role="tab"
            aria-selected={tab === t.id}
            className={cx(
              "rounded-control px-2 py-0.5 text-xs",
              tab === t.id ? "bg-action text-on-action" : "text-fg-muted hover:bg-raised",
              counts.has(t.id) && tab !== t.id ? "text-danger" : "",
            )}
            onClick={() => setTab(t.id)}
          >
            {tabLabel(t, counts)}
          </button>
        ))}
      </div>
      <div role="tabpanel" className="zorvi-scrollbar min-h-0 flex-1 overflow-auto pr-1">
        {tab === "identity" ? (
          <IdentityTab draft={draft} id={shownId} change={change} issues={issues} />
        ) : null}
        {tab === "physical" || tab === "mechanical" || tab === "strength" || tab === "axis_strength" ? (
          <PropertyTab tab={tab} draft={draft} change={change} issues={issues} />
        ) : null}
        {tab === "thermal" ? <ThermalTab draft={draft} change={change} issues={issues} /> : null}
        {tab === "elastic" ? <ElasticTab draft={draft} change={change} issues={issues} /> : null}
        {tab === "appearance" ? <AppearanceTab draft={draft} change={change} issues={issues} /> : null}
        {tab === "tables" ? (
          <TablesTab draft={draft} change={change} issues={issues} backend={props.backend} />
        ) : null}
        {tab === "sources" ? <SourcesTab draft={draft} change={change} issues={tabIssues} /> : null}
      </div>
      <footer className="flex flex-col gap-2 border-t border-hairline pt-2">
        {summary ? (
          <p
            role="status"
            className={cx(
              "zorvi-caption",
              issues.some((i) => i.level === "error") ? "text-danger" : "text-warn",
            )}
          >
            {summary}
          </p>
        ) : null}
        {libraryShared ? (
          <Labelled label={EDITOR_TEXTS.whenSaving}>
            <Choice<SaveMode>
              label={EDITOR_TEXTS.whenSaving}
              value={mode}
              onChange={setMode}
              options={[
                ["update", EDITOR_TEXTS.updateAll(usersText(props.users))],
                ["fork", EDITOR_TEXTS.fork(forkAs ?? "")],
              ]}
            />
          </Labelled>
        ) : null}
        {props.documentCopy ? (
          <>
            <p className="zorvi-caption">{EDITOR_TEXTS.documentCopy}</p>
            <Choice<SaveMode>
              label={EDITOR_TEXTS.whenSaving}
              value={mode}
              onChange={setMode}
              options={[
                [
                  "update",
                  EDITOR_TEXTS.updateAll(usersText(props.users.length ? props.users : ["this document"])),
                ],
                ["fork", EDITOR_TEXTS.fork(forkAs ?? "")],
              ]}
            />
          </>
        ) : null}
        <div className="flex justify-end gap-2">
          <Button intent="ghost" onPress={props.onClose}>
            {EDITOR_TEXTS.cancel}
          </Button>
          <span title={firstError}>
            <Button isDisabled={!allowed} onPress={() => void save()}>
              {isNew ? EDITOR_TEXTS.create : EDITOR_TEXTS.save}
            </Button>
          </span>
        </div>
      </footer>
    </section>
  );
}
