// The recovery offer: after a crash the shell hands back the records of the
// documents that had unsaved edits, and the user either recovers them (each
// reopens with all its edits, still unsaved) or discards the changes.

import { errorText } from "../base/errors";
import { create } from "zustand";
import { reportToShell } from "../desktop/bridge";
import type { OpenPath, RecoveryRecord } from "../desktop/startupDocuments";
import type { Document } from "../schema";
import { currentSession, NOT_CONNECTED, useTabsStore } from "../session";
import { mainState } from "../store";
import { plural } from "../base/words";

export const RECOVERY_TEXTS = {
  title: (n: number) => "Recover " + plural(n, "unsaved document") + "?",
  body:
    "Talvo did not shut down normally. The changes below were not saved; recovering them reopens each " +
    "document with all its edits, still unsaved. Your files are not changed until you save.",
  untitled: "Untitled",
  neverSaved: "never saved",
  discard: "Discard changes",
  recover: "Recover",
  gone: (title: string) =>
    "Could not recover " + (title || "a document") + ": its changes are no longer there",
  cannotRecover: (title: string, text: string) => "Could not recover " + title + ": " + text,
  recovered: (n: number) => "Recovered " + plural(n, "unsaved document"),
  cannotReopen: (path: string, text: string) => "Could not reopen " + path + ": " + text,
  failed: (text: string) => "Recovery failed: " + text,
} as const;

export interface RecoveryOffer {
  records: RecoveryRecord[];
  /** Last files held back at start-up because a record covers them. */
  heldBack: string[];
  reopen: OpenPath;
}

export interface RecoveryState {
  offer: RecoveryOffer | null;
  busy: boolean;
}

export const useRecoveryStore = create<RecoveryState>()(() => ({ offer: null, busy: false }));

export function offerRecovery(records: RecoveryRecord[], heldBack: string[], reopen: OpenPath): void {
  if (records.length) useRecoveryStore.setState({ offer: { records, heldBack, reopen } });
}

const toast = (kind: "info" | "error", text: string) => mainState().toast(kind, text);

/**
 * Reopens every record's document with its edits. Answers whether every record
 * was dealt with: a record that failed for another reason than its changes
 * being gone keeps the shell's records, so it is offered again next time.
 */
async function recover(offer: RecoveryOffer): Promise<boolean> {
  const session = currentSession();
  if (!session) throw new Error(NOT_CONNECTED);
  let recovered = 0;
  let complete = true;
  for (const record of offer.records) {
    let document: unknown;
    try {
      document = (await session.api.getDoc(record.doc_id)).document;
    } catch {
      toast("error", RECOVERY_TEXTS.gone(record.title));
      if (record.file_path) await offer.reopen(record.file_path).catch(() => {});
      continue;
    }
    const tabs = useTabsStore.getState();
    const other = record.file_path
      ? tabs.tabs.find((t) => t.filePath === record.file_path && t.docId !== record.doc_id)
      : undefined;
    try {
      await tabs.openTab(record.doc_id, document as Document, {
        background: recovered > 0,
        filePath: record.file_path,
      });
    } catch (error) {
      complete = false;
      toast("error", RECOVERY_TEXTS.cannotRecover(record.title, errorText(error)));
      continue;
    }
    useTabsStore.getState().markDirty(record.doc_id);
    if (other && useTabsStore.getState().findTab(other.docId)?.dirty === false) {
      await useTabsStore.getState().closeTab(other.docId);
    }
    recovered++;
  }
  if (recovered > 0) toast("info", RECOVERY_TEXTS.recovered(recovered));
  return complete;
}

/** Opens the held-back last files that no tab shows. */
async function discard(offer: RecoveryOffer): Promise<boolean> {
  for (const path of offer.heldBack) {
    if (useTabsStore.getState().tabs.some((t) => t.filePath === path)) continue;
    try {
      await offer.reopen(path);
    } catch (error) {
      toast("error", RECOVERY_TEXTS.cannotReopen(path, errorText(error)));
    }
  }
  return true;
}

/** The user's answer to the offer; ignored while one is being carried out. */
export async function answerRecovery(choice: "recover" | "discard"): Promise<void> {
  const { offer, busy } = useRecoveryStore.getState();
  if (!offer || busy) return;
  useRecoveryStore.setState({ busy: true });
  try {
    const settled = choice === "recover" ? await recover(offer) : await discard(offer);
    if (settled) await reportToShell("recovery_resolve");
  } catch (error) {
    toast("error", RECOVERY_TEXTS.failed(errorText(error)));
  } finally {
    useRecoveryStore.setState({ offer: null, busy: false });
  }
}
