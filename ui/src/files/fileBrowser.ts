// The in-app file request (a component file chosen in the page's own file
// browser, with its revisions) and the small rules that browser shows files by.

import { create } from "zustand";
import { isDesktop } from "../desktop/bridge";
import { open as openDialog, type DialogFilter } from "../desktop/dialog";

export interface FileChoice {
  path: string;
  /** A pinned revision; none means the latest. */
  revision?: number;
}

export interface FileRequest {
  title: string;
  filters: DialogFilter[];
  /** Whether a revision of the file is wanted, not only the file. */
  revision: boolean;
  /** A path already chosen in the native dialog. */
  picked?: string | null;
}

export interface PendingFileRequest extends FileRequest {
  id: number;
  resolve(choice: FileChoice | null): void;
}

interface FileRequestState {
  request: PendingFileRequest | null;
  ask(request: FileRequest): Promise<FileChoice | null>;
  answer(id: number, choice: FileChoice | null): void;
}

let nextRequest = 1;

export const useFileRequestStore = create<FileRequestState>()((set, get) => ({
  request: null,
  ask(request) {
    const pending = get().request;
    if (pending) get().answer(pending.id, null);
    return new Promise((resolve) => set({ request: { ...request, id: nextRequest++, resolve } }));
  },
  answer(id, choice) {
    const pending = get().request;
    if (pending?.id === id) set({ request: null });
    if (pending?.id === id) pending.resolve(choice);
  },
}));

/** A component file: the native dialog in the shell (then the revisions in the page when wanted). */
export async function pickComponentFile(request: FileRequest): Promise<FileChoice | null> {
  if (!isDesktop()) return useFileRequestStore.getState().ask(request);
  const path = await openDialog({ title: request.title, filters: request.filters, multiple: false });
  if (typeof path !== "string") return null;
  if (request.revision) return useFileRequestStore.getState().ask({ ...request, picked: path });
  return { path };
}

/** Every extension of the filters, lower-cased, with one leading ".", each once. */
export function filterExtensions(filters: readonly DialogFilter[]): string[] {
  const out: string[] = [];
  for (const filter of filters) {
    for (const extension of filter.extensions) {
      const dotted = "." + extension.replace(/^\.+/, "").toLowerCase();
      if (!out.includes(dotted)) out.push(dotted);
    }
  }
  return out;
}

export interface Root {
  path: string;
  label?: string;
}

export interface Crumb {
  label: string;
  path: string;
}

/** The crumbs of a path below the given root, or the longest known root that holds it. */
export function breadcrumbs(path: string, roots: readonly Root[], given?: Root | null): Crumb[] {
  const separator = path.includes("\\") && !path.includes("/") ? "\\" : "/";
  const holds = (root: Root) => path === root.path || path.startsWith(root.path + separator);
  const root =
    given ??
    roots
      .filter(holds)
      .reduce<Root | null>((best, r) => (!best || r.path.length > best.path.length ? r : best), null);
  if (!root) return [{ label: path, path }];
  const crumbs: Crumb[] = [{ label: root.label ?? root.path, path: root.path }];
  let at = root.path;
  const rest = path.slice(root.path.length).split(separator).filter(Boolean);
  for (const part of rest) {
    at = at.endsWith(separator) ? at + part : at + separator + part;
    crumbs.push({ label: part, path: at });
  }
  return crumbs;
}

const UNITS = ["KB", "MB", "GB", "TB"];

export function fileSizeText(bytes: number | null | undefined): string {
  if (bytes == null) return "";
  if (bytes < 1024) return bytes + " B";
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit++;
  }
  return (value < 10 ? value.toFixed(1) : String(Math.round(value))) + " " + UNITS[unit];
}

/** A whole-number field: blank is no value, digits are the number, anything else is invalid. */
export function parseWholeNumber(text: string): number | null | "invalid" {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  return /^\d+$/.test(trimmed) ? Number(trimmed) : "invalid";
}

/** The choice of a path with the "Pin to revision" text: blank is the latest, digits pin, anything else none. */
export function pinChoice(path: string, revisionText: string): FileChoice | null {
  const revision = parseWholeNumber(revisionText);
  if (revision === "invalid") return null;
  return revision === null ? { path } : { path, revision };
}

/** Moves a list selection by a step, clamped to the list; -1 in an empty list. */
export function stepIndex(length: number, index: number, step: number): number {
  if (length === 0) return -1;
  if (index < 0) return step > 0 ? 0 : length - 1;
  return Math.max(0, Math.min(length - 1, index + step));
}
