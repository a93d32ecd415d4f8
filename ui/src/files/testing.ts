// A session against the scripted backend with the exchange methods, for the
// file tests: uploads are recorded chunk by chunk, exports answer the
// document's name and revision as its bytes.

import { vi } from "vitest";
import type { Document } from "../schema";
import { RpcFailure, ScriptedBackend } from "../session/scriptedBackend";
import { BackendSession, resetTabsStore, useTabsStore } from "../session";
import { mainState, resetMainStore, clearSliceRegistry } from "../store";
import { fromBase64, toBase64 } from "./bytes";

export interface Chunk {
  offset: number;
  final: boolean;
  size: number;
  /** The whole file's size as the chunk declares it. */
  declared: unknown;
  upload_id?: unknown;
}

export function documentBytes(docId: string, revision: number): string {
  return "doc " + docId + " rev " + revision;
}

export class FilesBackend extends ScriptedBackend {
  readonly chunks: Chunk[] = [];

  constructor() {
    super();
    this.handlers.set("exchange.upload_blob", (p) => {
      const size = fromBase64(String(p.data)).length;
      this.chunks.push({
        offset: Number(p.offset),
        final: p.final === true,
        size,
        declared: p.size,
        upload_id: p.upload_id,
      });
      return p.final ? { done: true, sha256: p.sha256, upload_id: "u1" } : { done: false, upload_id: "u1" };
    });
    this.handlers.set("exchange.export", (p) => {
      const doc = this.doc(p.doc_id);
      if (p.format !== "kelda" && p.format !== "step") throw new RpcFailure({ code: -32602, message: "no" });
      const bytes = new TextEncoder().encode(documentBytes(doc.doc_id, doc.document.revision));
      return { filename: doc.document.name + ".talvo", mime: "application/x-talvo", data: toBase64(bytes) };
    });
    this.handlers.set("exchange.import", (p) => {
      if (p.kind === "kelda") {
        const doc = this.addDoc(String(p.filename).replace(/\.\w+$/, ""));
        return { doc_id: doc.doc_id, document: doc.document, copied: false };
      }
      return { solids: 2, named: 1, components: [] };
    });
  }
}

export async function startFilesSession(): Promise<{ backend: FilesBackend; session: BackendSession }> {
  resetMainStore();
  resetTabsStore();
  clearSliceRegistry();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  const backend = new FilesBackend();
  const session = new BackendSession({ transport: backend.transport() });
  await session.start();
  return { backend, session };
}

/** A backend document opened as a tab (shown unless `background`), with a file path. */
export async function openDoc(
  backend: ScriptedBackend,
  name: string,
  filePath: string | null,
  background = false,
): Promise<string> {
  const doc = backend.addDoc(name);
  await useTabsStore.getState().openTab(doc.doc_id, doc.document as unknown as Document, {
    filePath,
    background,
  });
  return doc.doc_id;
}

/** Makes an edit the way the backend reports one, and waits until the tab counted it. */
export async function edit(backend: ScriptedBackend, docId: string): Promise<void> {
  const before = useTabsStore.getState().findTab(docId)?.edits ?? 0;
  backend.change(docId, "feature.create");
  await vi.waitFor(() => {
    if ((useTabsStore.getState().findTab(docId)?.edits ?? 0) <= before) throw new Error("not yet");
  });
}

export const toastTexts = () => mainState().toasts.map((t) => t.text);
