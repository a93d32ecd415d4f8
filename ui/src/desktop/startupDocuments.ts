// Which documents the page opens on its own at start-up: those given on the
// command line, else the last session's files, holding back those that a
// crash-recovery record covers so that the recovery offer decides about them.
// Documents of a second launch ("open-files") wait until this has ended.

import { errorText } from "../base/errors";
import { BRIDGE_TEXTS, fileNameOf, invokeCommand, isDesktop } from "./bridge";

/** One recoverable unsaved document, as the shell keeps it. */
export interface RecoveryRecord {
  doc_id: string;
  file_path: string | null;
  title: string;
  since: number;
}

export interface ReopenFiles {
  paths: string[];
  active?: string | null;
}

/** Opens a handed-over path; rejects when the file cannot be read, answers false when it did not open. */
export type OpenPath = (path: string) => Promise<boolean>;

export interface StartupDeps {
  open: OpenPath;
  /** Offers the recovery records; called only when there are some. */
  offer(records: RecoveryRecord[], heldBack: string[], reopen: OpenPath): void;
  toast(kind: "info" | "error", text: string): void;
}

/** A one-shot promise with its resolver. */
export interface Gate {
  promise: Promise<void>;
  open(): void;
}

export function createGate(): Gate {
  let open!: () => void;
  const promise = new Promise<void>((resolve) => (open = resolve));
  return { promise, open };
}

function asRecords(value: unknown): RecoveryRecord[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (r): r is RecoveryRecord => typeof r === "object" && r !== null && typeof r.doc_id === "string",
  );
}

function asReopen(value: unknown): ReopenFiles | null {
  if (typeof value !== "object" || value === null) return null;
  const { paths, active } = value as Record<string, unknown>;
  if (!Array.isArray(paths)) return null;
  return {
    paths: paths.filter((p): p is string => typeof p === "string"),
    active: typeof active === "string" ? active : null,
  };
}

/**
 * Reopens the last session's files in order, skipping those held by recovery
 * records; answers the held-back paths. A path whose file could not be read is
 * forgotten; one that was read but did not open (the backend or the import
 * failed) is kept for the next start.
 */
export async function reopenLastFiles(held: ReadonlySet<string>, deps: StartupDeps): Promise<string[]> {
  const list = asReopen(await invokeCommand<unknown>("last_files").catch(() => null));
  if (!list) return [];
  const heldBack: string[] = [];
  const opened = new Set<string>();
  let lastNotHeld: string | null = null;
  for (const path of list.paths) {
    if (held.has(path)) {
      heldBack.push(path);
      continue;
    }
    lastNotHeld = path;
    try {
      if (await deps.open(path)) opened.add(path);
    } catch (error) {
      deps.toast("error", BRIDGE_TEXTS.cannotReopen(fileNameOf(path), errorText(error)));
      await invokeCommand("forget_last_file", { path }).catch(() => {});
    }
  }
  const active = list.active;
  if (active && opened.has(active) && active !== lastNotHeld) await deps.open(active).catch(() => {});
  return heldBack;
}

/**
 * The start-up document flow. A failing `opened_files` rejects (and offers
 * nothing); the gate opens at the end in every case.
 */
export async function runStartupDocuments(deps: StartupDeps, gate: Gate): Promise<void> {
  try {
    if (!isDesktop()) return;
    let records: RecoveryRecord[] = [];
    try {
      records = asRecords(await invokeCommand<unknown>("recovery_take"));
    } catch (error) {
      console.warn("recovery_take", error);
    }
    const held = new Set(records.flatMap((r) => (r.file_path ? [r.file_path] : [])));
    const opened = await invokeCommand<unknown>("opened_files");
    const paths = Array.isArray(opened) ? opened.filter((p): p is string => typeof p === "string") : [];
    let heldBack: string[] = [];
    if (paths.length) await openInOrder(paths, deps);
    else heldBack = await reopenLastFiles(held, deps);
    if (records.length) deps.offer(records, heldBack, deps.open);
  } finally {
    gate.open();
  }
}

/** Opens paths one after the other; a failure is a toast and the next one is tried. */
export async function openInOrder(paths: readonly string[], deps: Pick<StartupDeps, "open" | "toast">) {
  for (const path of paths) {
    try {
      await deps.open(path);
    } catch (error) {
      deps.toast("error", BRIDGE_TEXTS.cannotOpen(fileNameOf(path), errorText(error)));
    }
  }
}

/**
 * Handles "open-files" batches: each waits for the gate and for the batches
 * before it, so documents open in arrival order and only after start-up.
 */
export function openFilesQueue(gate: Gate, deps: Pick<StartupDeps, "open" | "toast">) {
  let queue: Promise<void> = gate.promise;
  return (payload: unknown) => {
    const paths = Array.isArray(payload) ? payload.filter((p): p is string => typeof p === "string") : [];
    queue = queue.then(() => openInOrder(paths, deps));
    return queue;
  };
}
