// Files between the user's disk and the backend. A document file is opaque
// bytes the backend imports and exports; opening uploads them in chunks under
// their digest, saving has the backend export them and the shell write them
// atomically. Other exports go through the file-system plug-in; in a plain
// browser files are picked with a file input and saved as downloads.

import { call, rpc, type Method } from "../backend";
import { errorText } from "../base/errors";
import { fileNameFrom } from "../base/fileNames";
import { create } from "zustand";
import { fileNameOf, invokeCommand, isDesktop, reportToShell } from "../desktop/bridge";
import { open as openDialog, save as saveDialog, type DialogFilter } from "../desktop/dialog";
import { readFile, writeFile } from "../desktop/fs";
import type { Document } from "../schema";
import { currentSession, NO_DOCUMENT, UNTITLED, useTabsStore } from "../session";
import { mainState } from "../store";
import * as ports from "../registry/ports";
import { fromBase64, sha256Hex, toBase64 } from "./bytes";
import { plural } from "../base/words";

export const FILTERS = {
  kelda: { name: "Talvo document", extensions: ["talvo", "kelda"] },
  step: { name: "STEP", extensions: ["step", "stp"] },
  iges: { name: "IGES", extensions: ["igs", "iges"] },
  mesh: { name: "Mesh (STL, OBJ, 3MF)", extensions: ["stl", "obj", "3mf"] },
  png: { name: "PNG image", extensions: ["png"] },
  pdf: { name: "PDF", extensions: ["pdf"] },
  dxf: { name: "DXF", extensions: ["dxf"] },
  stl: { name: "STL", extensions: ["stl"] },
  "3mf": { name: "3MF", extensions: ["3mf"] },
  obj: { name: "OBJ", extensions: ["obj"] },
  glb: { name: "glTF binary", extensions: ["glb"] },
  svg: { name: "SVG", extensions: ["svg"] },
  py: { name: "Python script", extensions: ["py"] },
} as const satisfies Record<string, DialogFilter>;

/** Picking component files also accepts the backend's other stores. */
export const COMPONENT_FILTER: DialogFilter = {
  name: "Talvo document",
  extensions: ["talvo", "kelda", "json", "sqlite", "db"],
};

/** Upload chunk size: no single request carries more than about 5.6 MB of Base64. */
export const CHUNK = 4_194_304;
/** Uploads, imports and exports may take long on big models. */
export const FILE_REQUEST_TIMEOUT_MS = 600_000;
/** Revoking a download's address too early cancels the download in some browsers. */
const DOWNLOAD_URL_LIFE_MS = 30_000;
const DOCUMENT_EXTENSION = ".talvo";

export const EXCHANGE_TEXTS = {
  failed: (label: string, text: string) => label + " failed: " + text,
  opening: (name: string) => "Opening " + name,
  importing: (name: string) => "Importing " + name,
  uploading: (name: string) => "Uploading " + name,
  openAlready: (name: string) => name + " is open already",
  openedCopy: (name: string) => "Opened " + name + " as a copy (the document exists with other content)",
  opened: (name: string) => "Opened " + name,
  saved: (path: string) => "Saved " + path,
  exported: (path: string, bytes: number) => "Exported " + path + " (" + kilobytes(bytes) + " KB)",
  exportedAp242: (path: string, bytes: number, note: string) =>
    "Exported " + path + " (AP242 with PMI, " + kilobytes(bytes) + " KB" + note + ")",
  exportedView: (path: string) => "Exported " + path,
  needSketch: (format: string) => "Open or select a sketch to export it as " + format.toUpperCase(),
  needSketchForDxf: "Open a sketch (or select one in the browser) to import a DXF into it",
  noFile: "the document has no file",
  noViewport: "no viewport",
  unfinishedUpload: "the backend did not finish the upload",
} as const;

export const BUSY_LABELS = {
  newDocument: "New document",
  save: "Save",
  saveAs: "Save as",
  exportAp242: "Export STEP AP242",
  exportAs: (format: string) => "Export " + format.toUpperCase(),
  exportView: (format: string) => "Export view as " + format.toUpperCase(),
} as const;

export interface ExchangeState {
  /** The label of the running file operation, or null. */
  busy: string | null;
  /** How much of the running upload the backend has, from 0 to 1; null while nothing is being sent. */
  progress: number | null;
}

export const useExchangeStore = create<ExchangeState>()(() => ({ busy: null, progress: null }));

/** The running operation's progress as shown after its label: "37 %". */
export function progressText(progress: number | null): string {
  return progress === null ? "" : Math.round(progress * 100) + " %";
}

const showProgress = (progress: number) => useExchangeStore.setState({ progress });

export interface PickedFile {
  name: string;
  bytes: Uint8Array;
  /** Absent in a browser, and for files that are not to be remembered. */
  path?: string;
}

export interface ExportedBytes {
  filename: string;
  mime: string;
  bytes: Uint8Array;
  pmi?: PmiExport;
}

interface PmiExport {
  written?: number;
  skipped?: string[];
}

// ---------------------------------------------------------------------------
// Small pure rules

/** A path is a document when it ends in ".talvo" or ".kelda", in any case. */
export function isDocumentPath(path: string): boolean {
  return /\.(talvo|kelda)$/i.test(path);
}

/** The text after the file name's last "."; a leading dot alone is no extension. */
export function extensionOf(name: string): string {
  const base = fileNameOf(name);
  const at = base.lastIndexOf(".");
  return at > 0 ? base.slice(at + 1).toLowerCase() : "";
}

/** The file name less its last extension, or "Untitled" when nothing is left. */
export function baseNameOf(name: string): string {
  const base = fileNameOf(name);
  const at = base.lastIndexOf(".");
  return (at > 0 ? base.slice(0, at) : base) || UNTITLED;
}

export function kilobytes(bytes: number): number {
  return Math.ceil(bytes / 1024);
}

/** ", n components with m occurrences", or nothing when the answer lists none. */
export function componentsNote(components: unknown): string {
  if (!Array.isArray(components) || components.length === 0) return "";
  let occurrences = 0;
  for (const c of components) {
    const o = (c as { occurrences?: unknown })?.occurrences;
    occurrences += Array.isArray(o) ? o.length : typeof o === "number" ? o : 0;
  }
  return ", " + plural(components.length, "component") + " with " + plural(occurrences, "occurrence");
}

/** ", n 3D annotations (k left out: …)", or nothing when none were added or skipped. */
export function pmiImportNote(pmi: unknown): string {
  const record = (pmi ?? {}) as { added?: unknown; skipped?: unknown };
  const added = Array.isArray(record.added) ? record.added.length : 0;
  const skipped = Array.isArray(record.skipped) ? record.skipped.map(String) : [];
  if (added === 0 && skipped.length === 0) return "";
  const left = skipped.length ? " (" + skipped.length + " left out: " + skipped.join("; ") + ")" : "";
  return ", " + plural(added, "3D annotation") + left;
}

/** ", n 3D annotations as semantic PMI, k left out: …", or nothing without a record. */
export function pmiExportNote(pmi: PmiExport | undefined): string {
  if (!pmi) return "";
  const skipped = pmi.skipped ?? [];
  const left = skipped.length ? ", " + skipped.length + " left out: " + skipped.join("; ") : "";
  return ", " + plural(pmi.written ?? 0, "3D annotation") + " as semantic PMI" + left;
}

// ---------------------------------------------------------------------------
// Shared steps

function session() {
  const s = currentSession();
  if (!s) throw new Error("not connected");
  return s;
}

function request<P, A>(m: Method<string, P, A>, params: P): Promise<A> {
  return call(session().client, m, params, FILE_REQUEST_TIMEOUT_MS);
}

const toast = (kind: "info" | "error", text: string) => mainState().toast(kind, text);

/** Runs a file operation under its busy label; a failure is a toast and yields null. */
export async function runFileOperation<T>(label: string, action: () => Promise<T>): Promise<T | null> {
  useExchangeStore.setState({ busy: label, progress: null });
  try {
    return await action();
  } catch (error) {
    toast("error", EXCHANGE_TEXTS.failed(label, errorText(error)));
    return null;
  } finally {
    useExchangeStore.setState({ busy: null, progress: null });
  }
}

let fileInput: HTMLInputElement | null = null;

function browserPick(filters: readonly DialogFilter[]): Promise<PickedFile | null> {
  if (!fileInput || !fileInput.isConnected) {
    fileInput = document.createElement("input");
    fileInput.type = "file";
    fileInput.hidden = true;
    fileInput.dataset.testid = "file-input";
    document.body.appendChild(fileInput);
  }
  const input = fileInput;
  input.accept = filters.flatMap((f) => f.extensions.map((e) => "." + e)).join(",");
  input.value = "";
  return new Promise((resolve) => {
    const done = (file: File | null) => {
      input.onchange = null;
      input.oncancel = null;
      if (!file) return resolve(null);
      file.arrayBuffer().then(
        (buffer) => resolve({ name: file.name, bytes: new Uint8Array(buffer) }),
        () => resolve(null),
      );
    };
    input.onchange = () => done(input.files?.[0] ?? null);
    input.oncancel = () => done(null);
    input.click();
  });
}

/** The native open dialog in the shell, a file input in a browser; null when cancelled. */
export async function pickFile(filters: readonly DialogFilter[], title = "Open"): Promise<PickedFile | null> {
  if (!isDesktop()) return browserPick(filters);
  const path = await openDialog({ title, multiple: false, directory: false, filters: [...filters] });
  if (typeof path !== "string") return null;
  return { name: fileNameOf(path), bytes: await readFile(path), path };
}

/**
 * pickFile for a command: a dialog or a read that fails (a file the shell may not read, say) is
 * said in the command's words, as its other failures are, and ends the command like a cancel.
 * A large file takes seconds to read: the command's busy label, made from the file's name, shows
 * meanwhile.
 */
async function pickForCommand(
  filters: readonly DialogFilter[],
  title: string,
  busy: (name: string) => string,
): Promise<PickedFile | null> {
  try {
    if (!isDesktop()) return await pickFile(filters, title);
    const path = await openDialog({ title, multiple: false, directory: false, filters: [...filters] });
    if (typeof path !== "string") return null;
    const name = fileNameOf(path);
    useExchangeStore.setState({ busy: busy(name), progress: null });
    return { name, bytes: await readFile(path), path };
  } catch (error) {
    toast("error", EXCHANGE_TEXTS.failed(title, errorText(error)));
    return null;
  } finally {
    // The command's own operation takes the label on at once.
    useExchangeStore.setState({ busy: null, progress: null });
  }
}

export interface SaveOptions {
  /** A chosen name without an extension gets ".talvo" (Save As of a document). */
  documentExtension?: boolean;
}

function download(name: string, bytes: Uint8Array, mime: string): void {
  const url = URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: mime }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_URL_LIFE_MS);
}

/** Writes a document through the shell, which replaces the file atomically. */
export function writeDocument(path: string, bytes: Uint8Array): Promise<unknown> {
  return invokeCommand("write_document", bytes, { headers: { path: encodeURIComponent(path) } });
}

/**
 * Saves bytes to the given path or one the user chooses; the result is the path
 * (the default name in a browser), or null when the dialog was cancelled.
 */
export async function saveFile(
  defaultName: string,
  bytes: Uint8Array,
  mime: string,
  filters: readonly DialogFilter[],
  path?: string,
  options: SaveOptions = {},
): Promise<string | null> {
  if (!isDesktop()) {
    download(defaultName, bytes, mime);
    return defaultName;
  }
  let target = path ?? (await saveDialog({ title: "Save", defaultPath: defaultName, filters: [...filters] }));
  if (target == null) return null;
  if (options.documentExtension && extensionOf(target) === "") target += DOCUMENT_EXTENSION;
  if (isDocumentPath(target)) await writeDocument(target, bytes);
  else await writeFile(target, bytes);
  return target;
}

/**
 * Uploads the bytes in chunks under their digest; answers the digest the backend filed them under.
 * Every chunk says the whole file's size, so a backend that takes no file that large refuses the
 * first one. `progress` hears the share the backend has after each chunk.
 */
export async function uploadBlob(
  bytes: Uint8Array,
  filename: string,
  progress?: (share: number) => void,
): Promise<string> {
  const sha256 = await sha256Hex(bytes);
  let uploadId: string | undefined;
  for (let offset = 0; ; offset += CHUNK) {
    const final = offset + CHUNK >= bytes.length;
    const answer = await request(rpc.exchange.upload_blob, {
      data: toBase64(bytes.subarray(offset, offset + CHUNK)),
      offset,
      final,
      filename,
      sha256,
      size: bytes.length,
      ...(uploadId !== undefined ? { upload_id: uploadId } : {}),
    });
    progress?.(final ? 1 : (offset + CHUNK) / bytes.length);
    if (answer?.done) return answer.sha256 ?? sha256;
    if (final) throw new Error(EXCHANGE_TEXTS.unfinishedUpload);
    uploadId = answer?.upload_id;
  }
}

/** Has the backend export the shown document in a format. */
export async function exportBytes(
  format: string,
  extra: Record<string, unknown> = {},
): Promise<ExportedBytes> {
  const docId = mainState().docId;
  if (!docId) throw new Error(NO_DOCUMENT);
  const answer = await request(rpc.exchange.export, { doc_id: docId, format, ...extra });
  return { filename: answer.filename, mime: answer.mime, bytes: fromBase64(answer.data), pmi: answer.pmi };
}

/** The document's own file bytes. */
export async function exportDocument(docId: string): Promise<Uint8Array> {
  const answer = await request(rpc.exchange.export, { doc_id: docId, format: "kelda" });
  return fromBase64(answer.data);
}

/**
 * Writes a document back to its tab's file. Edits made while it runs are not in
 * the file, so they keep the tab dirty.
 */
export async function saveInPlace(docId: string): Promise<void> {
  const tab = useTabsStore.getState().findTab(docId);
  if (!tab?.filePath) throw new Error(EXCHANGE_TEXTS.noFile);
  const { filePath, edits } = tab;
  const bytes = await exportDocument(docId);
  await writeDocument(filePath, bytes);
  useTabsStore.getState().markSaved(docId, undefined, edits);
}

/** The active tab's file path, or null. */
export function currentFilePath(): string | null {
  return useTabsStore.getState().shownTab()?.filePath ?? null;
}

/** The sketch being edited, else the selected feature when it is a sketch, else null. */
export function targetSketch(): string | null {
  const editing = ports.sketchTarget.get()?.();
  if (editing) return editing;
  const { selectedFeatureId, document } = mainState();
  const feature = document?.features?.find((f) => f.id === selectedFeatureId);
  return feature?.inputs?.type === "sketch" ? feature.id : null;
}

function switchDocument(docId: string, document: unknown, filePath: string | null): Promise<void> {
  return useTabsStore.getState().openTab(docId, document as Document, { filePath });
}

// ---------------------------------------------------------------------------
// Commands

export async function newDocument(): Promise<boolean> {
  const done = await runFileOperation(BUSY_LABELS.newDocument, async () => {
    const created = await session().api.createDoc(UNTITLED);
    await switchDocument(created.doc_id, created.document, null);
    return true;
  });
  return done === true;
}

export async function openFile(): Promise<boolean> {
  const picked = await pickForCommand([FILTERS.kelda, FILTERS.step], "Open", EXCHANGE_TEXTS.opening);
  return picked ? openPicked(picked) : false;
}

interface ModelImport {
  solids?: number;
  named?: number;
  components?: unknown;
  pmi?: unknown;
  sewn?: boolean;
  open_shells?: number;
  triangles?: number;
}

/** A document created for an import that then failed holds nothing: it goes again. */
async function dropCreated(docId: string): Promise<void> {
  const tabs = useTabsStore.getState();
  tabs.set((state) => ({ tabs: state.tabs.map((t) => (t.docId === docId ? { ...t, dirty: false } : t)) }));
  await tabs.closeTab(docId).catch((error) => console.warn("closing the import's tab", error));
}

/** Opens a picked file: a document by import, any other file as a STEP model in a new document. */
export async function openPicked(file: PickedFile): Promise<boolean> {
  const tabs = useTabsStore.getState();
  if (file.path) {
    const holder = tabs.tabs.find((t) => t.filePath === file.path);
    if (holder) {
      await tabs.switchTab(holder.docId);
      return true;
    }
  }
  const done = await runFileOperation(EXCHANGE_TEXTS.opening(file.name), async () => {
    const digest = await uploadBlob(file.bytes, file.name, showProgress);
    const extension = extensionOf(file.name);
    if (extension === "talvo" || extension === "kelda") {
      const answer = await request(rpc.exchange.import, {
        kind: "kelda",
        blob: digest,
        filename: file.name,
      });
      const already = useTabsStore.getState().findTab(answer.doc_id) !== undefined;
      await switchDocument(answer.doc_id, answer.document, file.path ?? null);
      if (file.path) void reportToShell("remember_file", { path: file.path });
      const text = already
        ? EXCHANGE_TEXTS.openAlready(file.name)
        : answer.copied
          ? EXCHANGE_TEXTS.openedCopy(file.name)
          : EXCHANGE_TEXTS.opened(file.name);
      toast("info", text);
      return true;
    }
    const created = await session().api.createDoc(baseNameOf(file.name));
    await switchDocument(created.doc_id, created.document, null);
    let answer: ModelImport;
    try {
      answer = await request(rpc.exchange.import, {
        kind: "step",
        blob: digest,
        filename: file.name,
        doc_id: created.doc_id,
      });
    } catch (error) {
      await dropCreated(created.doc_id);
      throw error;
    }
    await session().refreshDoc();
    toast("info", stepImportText(file.name, answer, false));
    return true;
  });
  return done === true;
}

function stepImportText(name: string, answer: ModelImport, named: boolean): string {
  const counted = (answer.solids ?? 0) + " bodies" + (named ? " (" + (answer.named ?? 0) + " named)" : "");
  return "Imported " + name + ": " + counted + componentsNote(answer.components) + pmiImportNote(answer.pmi);
}

/** Saves the shown document to its file; without one it is Save As. */
export async function save(): Promise<boolean> {
  if (!isDesktop()) return (await currentSession()?.save()) ?? false;
  const path = currentFilePath();
  if (!path) return saveAs();
  const docId = mainState().docId;
  const edits = docId ? useTabsStore.getState().findTab(docId)?.edits : undefined;
  const done = await runFileOperation(BUSY_LABELS.save, async () => {
    const exported = await exportBytes("kelda");
    await saveFile(exported.filename, exported.bytes, exported.mime, [FILTERS.kelda], path);
    if (docId) useTabsStore.getState().markSaved(docId, undefined, edits);
    void reportToShell("remember_file", { path });
    toast("info", EXCHANGE_TEXTS.saved(path));
    return true;
  });
  return done === true;
}

/** Saves the shown document to a file the user chooses; false when cancelled or failed. */
export async function saveAs(): Promise<boolean> {
  const docId = mainState().docId;
  const edits = docId ? useTabsStore.getState().findTab(docId)?.edits : undefined;
  const done = await runFileOperation(BUSY_LABELS.saveAs, async () => {
    const exported = await exportBytes("kelda");
    const path = await saveFile(
      exported.filename,
      exported.bytes,
      exported.mime,
      [FILTERS.kelda],
      undefined,
      {
        documentExtension: true,
      },
    );
    if (path === null) return false;
    if (docId) {
      useTabsStore.getState().markSaved(docId, isDesktop() ? path : undefined, edits);
    }
    if (isDesktop()) void reportToShell("remember_file", { path });
    toast("info", EXCHANGE_TEXTS.saved(path));
    return true;
  });
  return done === true;
}

export type ExportFormat = "step" | "iges" | "stl" | "3mf" | "obj" | "glb" | "dxf" | "svg" | "py";

export async function exportAs(format: ExportFormat): Promise<boolean> {
  const extra: Record<string, unknown> = {};
  if (format === "dxf" || format === "svg") {
    const sketch = targetSketch();
    if (!sketch) {
      toast("error", EXCHANGE_TEXTS.needSketch(format));
      return false;
    }
    extra.sketch_id = sketch;
  }
  const done = await runFileOperation(BUSY_LABELS.exportAs(format), async () => {
    const exported = await exportBytes(format, extra);
    const path = await saveFile(exported.filename, exported.bytes, exported.mime, [FILTERS[format]]);
    if (path === null) return false;
    toast("info", EXCHANGE_TEXTS.exported(path, exported.bytes.length));
    return true;
  });
  return done === true;
}

export async function exportStepAp242(): Promise<boolean> {
  const done = await runFileOperation(BUSY_LABELS.exportAp242, async () => {
    const exported = await exportBytes("step", { options: { step_schema: "ap242", pmi: true } });
    const path = await saveFile(exported.filename, exported.bytes, exported.mime, [FILTERS.step]);
    if (path === null) return false;
    toast("info", EXCHANGE_TEXTS.exportedAp242(path, exported.bytes.length, pmiExportNote(exported.pmi)));
    return true;
  });
  return done === true;
}

const VIEW_SUFFIX = "-view.png";

/**
 * Name of a view export: the document's name less its extension + "-view.png", made a name every
 * file system takes, as a report's is.
 */
export function viewFileName(documentName: string | null | undefined): string {
  if (documentName == null || documentName === "") return "view" + VIEW_SUFFIX;
  return fileNameFrom(baseNameOf(documentName), VIEW_SUFFIX, UNTITLED);
}

export async function exportView(format: "png" | "pdf", branch?: string | null): Promise<boolean> {
  const { docId, document } = mainState();
  if (!docId) return false;
  const done = await runFileOperation(BUSY_LABELS.exportView(format), async () => {
    const png = await ports.viewCapture.get()?.();
    if (!png) throw new Error(EXCHANGE_TEXTS.noViewport);
    let out: ExportedBytes = { filename: viewFileName(document?.name), mime: "image/png", bytes: png };
    if (format === "pdf") {
      const answer = await request(rpc.exchange.export_view, {
        doc_id: docId,
        format: "pdf",
        image: toBase64(png),
        title: document?.name || "View",
        ...(branch ? { branch } : {}),
      });
      out = { filename: answer.filename, mime: answer.mime, bytes: fromBase64(answer.data) };
    }
    const path = await saveFile(out.filename, out.bytes, out.mime, [FILTERS[format]]);
    if (path === null) return false;
    toast("info", EXCHANGE_TEXTS.exportedView(path));
    return true;
  });
  return done === true;
}

type ModelKind = "step" | "iges" | "mesh";

const IMPORT_DIALOG: Record<ModelKind, { filter: DialogFilter; title: string }> = {
  step: { filter: FILTERS.step, title: "Import STEP" },
  iges: { filter: FILTERS.iges, title: "Import IGES" },
  mesh: { filter: FILTERS.mesh, title: "Import Mesh" },
};

/** The info toast of a model import. */
export function modelImportText(kind: ModelKind, name: string, answer: ModelImport): string {
  if (kind === "step") return stepImportText(name, answer, true);
  if (kind === "mesh") {
    const triangles = (answer.triangles ?? 0).toLocaleString("en-US");
    return "Imported " + name + " as a reference mesh (" + triangles + " triangles)";
  }
  const shells = answer.open_shells ?? 0;
  return (
    "Imported " +
    name +
    ": " +
    (answer.solids ?? 0) +
    " bodies (" +
    (answer.named ?? 0) +
    " named" +
    (answer.sewn ? ", sewn from surfaces" : "") +
    ")" +
    (shells > 0 ? ", " + plural(shells, "open shell") + " left out" : "")
  );
}

async function importModel(kind: ModelKind): Promise<boolean> {
  const docId = mainState().docId;
  if (!docId) return false;
  const { filter, title } = IMPORT_DIALOG[kind];
  const picked = await pickForCommand([filter], title, EXCHANGE_TEXTS.importing);
  if (!picked) return false;
  const done = await runFileOperation(EXCHANGE_TEXTS.importing(picked.name), async () => {
    const blob = await uploadBlob(picked.bytes, picked.name, showProgress);
    const answer = await request(rpc.exchange.import, {
      kind,
      blob,
      filename: picked.name,
      doc_id: docId,
      name: baseNameOf(picked.name),
    });
    await session().refreshDoc();
    toast("info", modelImportText(kind, picked.name, answer));
    return true;
  });
  return done === true;
}

export const importStep = () => importModel("step");
export const importIges = () => importModel("iges");
export const importMesh = () => importModel("mesh");

export async function importDxf(): Promise<boolean> {
  const docId = mainState().docId;
  const sketch = targetSketch();
  if (!docId || !sketch) {
    toast("error", EXCHANGE_TEXTS.needSketchForDxf);
    return false;
  }
  const picked = await pickForCommand([FILTERS.dxf], "Import DXF", EXCHANGE_TEXTS.importing);
  if (!picked) return false;
  const done = await runFileOperation(EXCHANGE_TEXTS.importing(picked.name), async () => {
    const blob = await uploadBlob(picked.bytes, picked.name, showProgress);
    const answer = await request(rpc.exchange.import, {
      kind: "dxf",
      blob,
      filename: picked.name,
      doc_id: docId,
      sketch_id: sketch,
    });
    await session().refreshDoc();
    const count = Object.values(answer.entities ?? {}).reduce((sum, n) => sum + (Number(n) || 0), 0);
    const warnings = answer.warnings ?? [];
    toast(
      "info",
      "Imported " +
        count +
        " entities from " +
        picked.name +
        (warnings.length ? " (" + warnings.join("; ") + ")" : ""),
    );
    return true;
  });
  return done === true;
}

export async function convertMeshFile(): Promise<boolean> {
  if (!mainState().docId) return false;
  const picked = await pickForCommand([FILTERS.mesh], "Mesh to B-rep", EXCHANGE_TEXTS.uploading);
  if (!picked) return false;
  const done = await runFileOperation(EXCHANGE_TEXTS.uploading(picked.name), async () => {
    const sha256 = await uploadBlob(picked.bytes, picked.name, showProgress);
    mainState().openDialog({
      kind: "feature",
      mode: "create",
      featureType: "mesh_to_brep",
      inputs: { file: { sha256, filename: picked.name, size: picked.bytes.length } },
    });
    return true;
  });
  return done === true;
}

/** Opens a path the shell handed over; a failing read rejects, a failing open answers false. */
export async function openShellPath(path: string, remember = true): Promise<boolean> {
  const raw = await invokeCommand<ArrayBuffer | Uint8Array>("read_opened_file", { path });
  const bytes = raw instanceof Uint8Array ? raw : new Uint8Array(raw);
  return openPicked({ name: fileNameOf(path), bytes, ...(remember ? { path } : {}) });
}
