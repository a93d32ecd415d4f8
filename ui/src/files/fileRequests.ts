// The in-app file request: a component file chosen in the page's own file browser, with its
// revisions. The request's store stays with the page; the browser loads when one is asked.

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
