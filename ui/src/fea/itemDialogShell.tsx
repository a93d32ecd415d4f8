// What the dialogs of a study's contact pairs, connectors, bolts and welds share: the
// stored record they start from, the draft the markers draw, and the floating panel
// whose OK saves through the study's calls and closes only when the save went through.

import { useEffect, useState, type ReactNode } from "react";
import { asList, isRecord } from "../base/json";
import { mainState } from "../store";
import { FloatingPanel } from "../ui/FloatingPanel";
import { CancelOkButtons } from "./editFields";
import { feaState, useFeaStore, type FeaState } from "./feaStore";
import { storedStudy } from "./study";

export type Rec = Record<string, unknown>;
type DraftKey = "draftPair" | "draftConnector" | "draftWeld";

export const ITEM_DIALOG_TEST_IDS = {
  contact: "fea-contact-dialog",
  connector: "fea-connector-dialog",
  bolt: "fea-bolt-dialog",
  weld: "fea-weld-dialog",
} as const;

export const close = () => feaState().openDialog(null);

/** The stored record of a list of the study, found by id. */
export function storedItem(
  studyId: string,
  list: (study: Rec) => unknown,
  id: string | undefined,
): Rec | null {
  if (id === undefined) return null;
  const study = storedStudy(mainState().document, studyId);
  const found = study ? asList(list(study)).find((item) => isRecord(item) && item.id === id) : undefined;
  return isRecord(found) ? structuredClone(found) : null;
}

/** A draft held in the store (drawn as the marker being edited) or, for bolts, by the dialog. */
export function useDraft(key: DraftKey | null, start: () => Rec): [Rec | null, (next: Rec) => void] {
  const [local, setLocal] = useState<Rec | null>(() => (key === null ? start() : null));
  const stored = useFeaStore((s) => (key === null ? null : (s[key] as Rec | null)));
  useEffect(() => {
    if (key !== null) feaState().set({ [key]: start() } as Partial<FeaState>);
    // The dialog is keyed by its request: it starts once.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  const set = (next: Rec) =>
    key === null ? setLocal(next) : feaState().set({ [key]: next } as Partial<FeaState>);
  return [key === null ? local : stored, set];
}

export function ItemDialogShell({
  title,
  testId,
  layoutKey,
  editing,
  valid,
  save,
  children,
}: {
  title: string;
  testId: string;
  layoutKey: string;
  editing: boolean;
  valid: boolean;
  save: () => Promise<unknown>;
  children: ReactNode;
}) {
  const [busy, setBusy] = useState(false);
  const ok = async () => {
    setBusy(true);
    const saved = await save();
    setBusy(false);
    if (saved) close();
  };
  return (
    <FloatingPanel
      title={title}
      layoutKey={layoutKey}
      testId={testId}
      mode={editing ? "edit" : "create"}
      className="w-[360px]"
      onClose={close}
      closeLabel="Close"
      footer={<CancelOkButtons onCancel={close} okDisabled={!valid || busy} onOk={() => void ok()} />}
    >
      <div className="flex flex-col gap-2">{children}</div>
    </FloatingPanel>
  );
}

export const nameOf = (record: Rec, fallback: string) =>
  typeof record.name === "string" && record.name !== "" ? record.name : fallback;
