// The head of a panel of saved records: the chooser with Save, Delete and
// Close, and the record's name. It keeps the model on the record the panel was
// opened for and asks again when the document changes.
import { useEffect } from "react";
import { useMainStore } from "../store";
import { TextInput } from "../ui/plainFields";
import { panelState, useAssemblyPanelStore } from "./panelStore";
import { recordChoices, SavedChooser } from "./panelFields";

export const RECORD_HEADER_TEXTS = { name: "Name" } as const;

/** What the head needs of a saved-record panel's model. */
export interface SavedRecordModel<D extends { name: string }> {
  use<T>(selector: (state: { draft: D; chosen: string; saving: boolean }) => T): T;
  choose(id: string | null): void;
  change(update: Partial<D>): void;
  refresh(): void;
  records(): Record<string, unknown>[];
  canSave(): boolean;
  save(): Promise<boolean>;
  remove(): Promise<boolean>;
  stop(): void;
}

export function RecordHeader<D extends { name: string }>({
  model,
  label,
}: {
  model: SavedRecordModel<D>;
  label: string;
}) {
  const editing = useAssemblyPanelStore((s) => s.editing);
  const name = model.use((s) => s.draft.name);
  const chosen = model.use((s) => s.chosen);
  // Read on every change of the model's state, as drivers and saving decide it.
  const canSave = model.use(() => model.canSave());
  const doc = useMainStore((s) => s.document);
  useEffect(() => {
    model.choose(editing);
    return () => model.stop();
  }, [model, editing]);
  useEffect(() => model.refresh(), [model, doc]);
  return (
    <>
      <SavedChooser
        label={label}
        records={recordChoices(model.records())}
        chosen={chosen}
        onChoose={(id) => model.choose(id)}
        canSave={canSave}
        onSave={() => void model.save()}
        onDelete={() => void model.remove()}
        onClose={() => panelState().close()}
      />
      <TextInput
        label={RECORD_HEADER_TEXTS.name}
        value={name}
        onCommit={(text) => model.change({ name: text } as Partial<D>)}
      />
    </>
  );
}
