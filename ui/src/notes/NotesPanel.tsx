// The notes panel: counts, the filter, "New note" with its form, and the
// threads that pass the filter.
import { useCallback, useMemo } from "react";
import { SelectionInputWidget } from "../forms/SelectionField";
import { meshIndex, selectionState, topologyCodec, deactivateActiveInput } from "../selection";
import { useSelectionInput } from "../selection/useSelectionInput";
import type { TopoRef } from "../schema";
import { chordText } from "../registry/keyboard";
import { mainState, useMainStore } from "../store";
import { Button } from "../ui/Button";
import { Checkbox, ListItem, Segment, SegmentedChoice, Select } from "../ui/Choice";
import { TextArea } from "../ui/Display";
import { Badge } from "../ui/Feedback";
import { Label } from "../ui/Field";
import { SidePanel } from "../ui/SidePanel";
import {
  noteCounts,
  NOTE_TEXTS,
  passesFilter,
  readThreads,
  type NameOf,
  type StatusFilter,
} from "./noteRules";
import { createNote } from "./noteOps";
import { NOTE_PICK_KINDS, selectionRefs } from "./notePicks";
import { NEW_NOTE, notesState, toggleNotesPanel, useNotesStore, type NoteDraft } from "./notesStore";
import { isSubmitKey, NoteThreadView, SUBMIT_CHORD } from "./NoteThreadView";

export const PANEL_TEXTS = {
  label: "Notes",
  close: "Close notes",
  filter: "Note filter",
  attention: "Needs attention",
  attentionHint: "Notes whose anchor was lost or moved",
  newNote: "New note",
  noteText: "Note text",
  placeholder: "What should change here? (markdown)",
  anchors: "Anchors",
  anchorsInput: "Note anchors",
  feature: "Feature",
  featureInput: "Feature anchor",
  parameter: "Parameter",
  parameterInput: "Parameter anchor",
  screenshot: "Attach viewport screenshot",
  submitHint: chordText(SUBMIT_CHORD),
  add: "Add note",
} as const;

// No feature or parameter id starts with a NUL character.
const NONE = "\u0000none";

/** Names of features and sketches by id, for anchor labels. */
function useNameOf(): NameOf {
  const features = useMainStore((s) => s.document?.features);
  return useCallback((id: string) => features?.find((f) => f.id === id)?.name || id, [features]);
}

/** A draft from the viewport selection: its references, else the selected feature; with the screenshot. */
export function startDraft(): NoteDraft {
  const { qovr, mesh, document, selectedFeatureId } = mainState();
  const refs = selectionRefs(selectionState().selection, meshIndex(qovr ?? mesh), document);
  return {
    text: "",
    refs,
    featureId: refs.length === 0 ? selectedFeatureId : null,
    parameter: null,
    screenshot: true,
  };
}

/** A select of "none" and the options, by id. */
function NoneOrOne({
  label,
  name,
  value,
  options,
  onChange,
}: {
  label: string;
  name: string;
  value: string | null;
  options: [string, string][];
  onChange(value: string | null): void;
}) {
  return (
    <Select
      label={label}
      aria-label={name}
      size="sm"
      selectedKey={value ?? NONE}
      onSelectionChange={(key) => onChange(key === null || key === NONE ? null : String(key))}
    >
      {[[NONE, "none"], ...options].map(([id, text]) => (
        <ListItem key={id} id={id}>
          {text}
        </ListItem>
      ))}
    </Select>
  );
}

function NoteComposer({ draft }: { draft: NoteDraft }) {
  const mock = useMainStore((s) => s.mock);
  const features = useMainStore((s) => s.document?.features);
  const parameters = useMainStore((s) => s.document?.parameters);
  const busy = useNotesStore((s) => s.busy[NEW_NOTE] === true);
  const update = (change: Partial<NoteDraft>) => {
    const current = notesState().composer;
    if (current) notesState().set({ composer: { ...current, ...change } });
  };
  const onRefs = useCallback((refs: TopoRef[]) => {
    const current = notesState().composer;
    if (current) notesState().set({ composer: { ...current, refs } });
  }, []);
  const anchors = useSelectionInput<TopoRef>({
    id: "notes:anchors",
    kinds: NOTE_PICK_KINDS,
    values: draft.refs,
    codec: topologyCodec,
    multiple: true,
    autoActivate: true,
    onChange: onRefs,
  });
  const cancel = () => notesState().set({ composer: null });
  const add = () => {
    if (draft.text.trim() !== "" && !busy) void createNote(draft);
  };
  return (
    <form
      aria-label={PANEL_TEXTS.newNote}
      className="flex flex-col gap-2.5 border-b border-hairline px-3 py-3"
      onSubmit={(event) => {
        event.preventDefault();
        add();
      }}
      onKeyDown={(event) => {
        if (event.key !== "Escape") return;
        event.preventDefault();
        if (!deactivateActiveInput()) cancel();
      }}
    >
      <TextArea
        label={PANEL_TEXTS.noteText}
        placeholder={PANEL_TEXTS.placeholder}
        size="sm"
        autoFocus
        value={draft.text}
        onChange={(text) => update({ text })}
        onKeyDown={(event) => {
          if (!isSubmitKey(event)) return;
          event.preventDefault();
          add();
        }}
      />
      <div className="flex flex-col gap-1">
        <Label>{PANEL_TEXTS.anchors}</Label>
        <SelectionInputWidget input={anchors} label={PANEL_TEXTS.anchorsInput} what="anchors" />
      </div>
      <NoneOrOne
        label={PANEL_TEXTS.feature}
        name={PANEL_TEXTS.featureInput}
        value={draft.featureId}
        options={(features ?? []).map((f) => [f.id, f.name || f.id])}
        onChange={(featureId) => update({ featureId })}
      />
      <NoneOrOne
        label={PANEL_TEXTS.parameter}
        name={PANEL_TEXTS.parameterInput}
        value={draft.parameter}
        options={(parameters ?? []).map((p) => [p.name, p.name])}
        onChange={(parameter) => update({ parameter })}
      />
      {mock ? null : (
        <Checkbox isSelected={draft.screenshot} onChange={(screenshot) => update({ screenshot })}>
          {PANEL_TEXTS.screenshot}
        </Checkbox>
      )}
      <div className="flex items-center gap-1.5">
        <span className="zorvi-caption flex-1 text-fg-subtle">{PANEL_TEXTS.submitHint}</span>
        <Button intent="ghost" size="sm" onPress={cancel}>
          Cancel
        </Button>
        <Button type="submit" size="sm" isDisabled={busy || draft.text.trim() === ""}>
          {PANEL_TEXTS.add}
        </Button>
      </div>
    </form>
  );
}

export function NotesPanel() {
  const docId = useMainStore((s) => s.docId);
  const comments = useMainStore((s) => s.document?.comments);
  const threads = useMemo(() => readThreads(comments), [comments]);
  const filter = useNotesStore((s) => s.filter);
  const composer = useNotesStore((s) => s.composer);
  const nameOf = useNameOf();
  const counts = noteCounts(threads);
  const shown = threads.filter((t) => passesFilter(t, filter));
  return (
    <SidePanel
      id="notes"
      label={PANEL_TEXTS.label}
      closeLabel={PANEL_TEXTS.close}
      onClose={toggleNotesPanel}
      title={
        <div className="flex min-w-0 items-baseline gap-2">
          <h2 className="zorvi-title text-fg">{NOTE_TEXTS.title}</h2>
          <span className="zorvi-caption truncate text-fg-subtle">
            {NOTE_TEXTS.counts(counts.open, counts.resolved)}
          </span>
        </div>
      }
    >
      <div className="flex flex-wrap items-center gap-2 border-b border-hairline px-3 py-2">
        <SegmentedChoice
          aria-label={PANEL_TEXTS.filter}
          selectedKeys={[filter.status]}
          onSelectionChange={(keys) => {
            const [status] = [...keys];
            if (status) notesState().setFilter({ status: status as StatusFilter });
          }}
        >
          <Segment id="open" size="xs">
            Open
          </Segment>
          <Segment id="resolved" size="xs">
            Resolved
          </Segment>
          <Segment id="all" size="xs">
            All
          </Segment>
        </SegmentedChoice>
        <span title={PANEL_TEXTS.attentionHint} className="flex items-center gap-1">
          <Checkbox
            isSelected={filter.attention}
            onChange={(attention) => notesState().setFilter({ attention })}
            className="zorvi-body-s"
          >
            {PANEL_TEXTS.attention}
          </Checkbox>
          {counts.lost > 0 ? <Badge intent="warning">{counts.lost}</Badge> : null}
        </span>
        <div className="flex-1" />
        {composer ? null : (
          <Button size="xs" onPress={() => notesState().set({ composer: startDraft() })}>
            {PANEL_TEXTS.newNote}
          </Button>
        )}
      </div>
      {composer ? <NoteComposer draft={composer} /> : null}
      {shown.length > 0 ? (
        <div className="flex flex-col divide-y divide-hairline">
          {shown.map((thread) => (
            // A note's id is its document's: what one note shows (its parts, whether it is open)
            // is not another's with the same id in another document.
            <NoteThreadView key={`${docId} ${thread.id}`} thread={thread} nameOf={nameOf} />
          ))}
        </div>
      ) : (
        <p className="zorvi-body-s px-3 py-4 text-fg-subtle">
          {threads.length > 0 ? NOTE_TEXTS.noMatch : NOTE_TEXTS.none}
        </p>
      )}
    </SidePanel>
  );
}
