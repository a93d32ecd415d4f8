// What the user does with reports: open and delete them, export them as HTML
// or PDF, save PDF tabs, and follow the links in them (select geometry, open a
// study or its results, open a document, open a web page).

import { call, rpc } from "../backend";
import { errorText } from "../base/errors";
import { invokeCommand, isDesktop } from "../desktop/bridge";
import { save as saveDialog } from "../desktop/dialog";
import { openExternal } from "../desktop/externalLinks";
import { resolveStudyLink } from "../fea/links";
import { FILTERS, saveFile } from "../files/exchange";
import { frameDocument } from "../reportFrame/frameDocument";
import { openStudyLink, openStudyResults } from "../registry/simulationLinks";
import { meshIndex, selectionState, type MeshIndex, type PickRef } from "../selection";
import { currentSession, useTabsStore } from "../session";
import type { Document } from "../schema";
import { mainState, useMainStore } from "../store";
import { reportTabsState, type ReportTab } from "../tabs/reports";
import { currentViewport } from "../viewport";
import { reportFileName } from "./fileName";
import { PDF_TEXTS } from "./pdfLayout";
import { ActivationGate, watchAppInput } from "./linkGate";
import { tabFields } from "./reportChanges";
import { parseReportLink, type ReportLink } from "./reportLinks";

export const REPORT_TEXTS = {
  openFailed: (error: string) => "Could not open the report: " + error,
  deleteFailed: (error: string) => "Could not delete the report: " + error,
  exported: (path: string) => "Exported " + path,
  exportFailed: (error: string) => "Export failed: " + error,
  exportPdfTitle: "Export as PDF",
  docFailed: (error: string) => "Could not open the document: " + error,
  notInModel: (names: string[]) => "Not in the model: " + names.join(", "),
  noSetting: "The study or setting is not in the document",
  noStudy: (id: string) => "No FEA study " + id + " in the document",
  urlFailed: (url: string, error: string) => "Could not open " + url + ": " + error,
  confirmUrl: (url: string) => "Open " + url + " in your browser?",
  navigated: "The report tried to reload or leave its page, so it was stopped.",
} as const;

export const HTML_FILTER = { name: "HTML", extensions: ["html", "htm"] };
/** How long a select link waits for the document's meshes. */
export const MESH_WAIT_MS = 15_000;

const toast = (kind: "info" | "error", text: string) => mainState().toast(kind, text);

function client() {
  const session = currentSession();
  if (!session) throw new Error("not connected");
  return session.client;
}

/** Brings a report to front: the open tab, else the backend reopens it. */
export async function openReport(id: string): Promise<void> {
  const tabs = reportTabsState();
  if (tabs.reports.some((r) => r.id === id)) return tabs.bringToFront(id);
  try {
    const report = await call(client(), rpc.report.reopen, { report_id: id });
    reportTabsState().open(tabFields(report));
    void reportTabsState().refreshListing();
  } catch (error) {
    toast("error", REPORT_TEXTS.openFailed(errorText(error)));
  }
}

export async function deleteReport(id: string): Promise<void> {
  const docId =
    reportTabsState().reports.find((r) => r.id === id)?.docId ??
    reportTabsState().listed.find((r) => r.report_id === id)?.doc_id ??
    null;
  try {
    await call(client(), rpc.report.delete, { report_id: id });
  } catch (error) {
    toast("error", REPORT_TEXTS.deleteFailed(errorText(error)));
    return;
  }
  const tabs = reportTabsState();
  tabs.remove(id);
  tabs.setListed(tabs.listed.filter((r) => r.report_id !== id));
  // Reports are saved with their document.
  if (isDesktop() && docId) useTabsStore.getState().markEdited(docId);
}

/** The report's title and HTML: its open tab, else the backend's copy. */
async function reportContent(id: string): Promise<{ title: string; html: string }> {
  const tab = reportTabsState().reports.find((r) => r.id === id);
  if (tab) return { title: tab.title, html: tab.html };
  const report = await call(client(), rpc.report.get, { report_id: id });
  return { title: report.title ?? "", html: report.html ?? "" };
}

/** The report as a file: light, with its title, links to the model inert. */
export const fileDocument = (title: string, html: string) =>
  frameDocument(html, { theme: "light", mode: "file", title });

export async function exportReportHtml(id: string): Promise<void> {
  try {
    const { title, html } = await reportContent(id);
    const bytes = new TextEncoder().encode(fileDocument(title, html));
    const path = await saveFile(reportFileName(title, ".html"), bytes, "text/html;charset=utf-8", [
      HTML_FILTER,
    ]);
    if (path !== null) toast("info", REPORT_TEXTS.exported(path));
  } catch (error) {
    toast("error", REPORT_TEXTS.exportFailed(errorText(error)));
  }
}

/** The shell writes PDFs itself only where its web view can (macOS); elsewhere the print dialog saves them. */
const shellWritesPdf = () => isDesktop() && /Mac/.test(navigator.userAgent);

export async function exportReportPdf(id: string): Promise<void> {
  try {
    const { title, html } = await reportContent(id);
    if (!shellWritesPdf()) {
      reportTabsState().setPrinting({ id, title, html });
      return;
    }
    const path = await saveDialog({
      title: REPORT_TEXTS.exportPdfTitle,
      defaultPath: reportFileName(title, ".pdf"),
      filters: [FILTERS.pdf],
    });
    if (path === null) return;
    await invokeCommand("report_pdf", { html: fileDocument(title, html), title, path });
    toast("info", REPORT_TEXTS.exported(path));
  } catch (error) {
    toast("error", REPORT_TEXTS.exportFailed(errorText(error)));
  }
}

export async function savePdfTab(id: string): Promise<void> {
  const tab = reportTabsState().reports.find((r) => r.id === id);
  if (!tab?.pdf) return;
  try {
    const path = await saveFile(tab.pdf.fileName, tab.pdf.bytes, "application/pdf", [FILTERS.pdf]);
    if (path !== null) toast("info", PDF_TEXTS.saved(path));
  } catch (error) {
    toast("error", PDF_TEXTS.saveFailed(errorText(error)));
  }
}

// ---- links ----------------------------------------------------------------------------

const gate = new ActivationGate(() =>
  typeof navigator === "undefined"
    ? undefined
    : (navigator as { userActivation?: { isActive: boolean } }).userActivation,
);

const sinceAppInput = typeof window === "undefined" ? () => Infinity : watchAppInput(window);

/** Asks before opening a web page where the web view cannot tell a click from a script. */
let confirmUrl: (url: string) => Promise<boolean> = async () => false;

export function setUrlConfirm(confirm: (url: string) => Promise<boolean>): void {
  confirmUrl = confirm;
}

async function openWebPage(url: string, frameFocused: boolean): Promise<void> {
  const answer = gate.check({ frameFocused, sinceAppInput: sinceAppInput() });
  if (answer === "drop") return;
  if (answer === "ask" && !(await confirmUrl(url))) return;
  if (isDesktop()) {
    invokeCommand("open_url", { url }).catch((error: unknown) =>
      toast("error", REPORT_TEXTS.urlFailed(url, errorText(error))),
    );
    return;
  }
  openExternal(url);
}

/** Opens a document by id (its tab, else from the backend); answers whether it is now the active one. */
export async function activateDocument(docId: string): Promise<boolean> {
  if (mainState().docId === docId) return true;
  const tabs = useTabsStore.getState();
  try {
    if (tabs.findTab(docId)) await tabs.switchTab(docId);
    else {
      const session = currentSession();
      if (!session) throw new Error("not connected");
      const payload = await session.api.getDoc(docId);
      await useTabsStore.getState().openTab(docId, payload.document as Document);
    }
  } catch (error) {
    toast("error", REPORT_TEXTS.docFailed(errorText(error)));
    return false;
  }
  return mainState().docId === docId;
}

/** The meshes of the shown document, waited for up to the limit. */
function meshesOf(docId: string): Promise<MeshIndex | null> {
  const ready = () => {
    const s = mainState();
    return s.docId === docId && s.qovr ? meshIndex(s.qovr) : null;
  };
  const now = ready();
  if (now) return Promise.resolve(now);
  return new Promise((resolve) => {
    const stop = useMainStore.subscribe(() => {
      const index = ready();
      if (!index && mainState().docId === docId) return;
      finish(index);
    });
    const timer = setTimeout(() => finish(null), MESH_WAIT_MS);
    function finish(index: MeshIndex | null) {
      stop();
      clearTimeout(timer);
      resolve(index);
    }
  });
}

/** A name as the model knows it: a body, a face, edge or vertex of a body, else a feature's bodies or faces. */
export function picksOfName(name: string, index: MeshIndex): { picks: PickRef[]; feature: string | null } {
  if (index.meta.has(name)) return { picks: [{ bodyId: name, kind: "body", name }], feature: null };
  for (const kind of ["face", "edge", "vertex"] as const) {
    const bodyId = index.bodyOf(kind, name);
    if (bodyId !== undefined) return { picks: [{ bodyId, kind, name }], feature: null };
  }
  const bodies = [...index.meta.values()].filter(
    (b) => b.feature_id === name && (b.kind === undefined || b.kind === null),
  );
  if (bodies.length)
    return { picks: bodies.map((b) => ({ bodyId: b.id, kind: "body", name: b.id })), feature: name };
  const faces = index.facesOf(name);
  return { picks: faces, feature: faces.length ? name : null };
}

async function selectNames(docId: string, names: string[]): Promise<void> {
  const { workspace } = mainState();
  if (workspace === "Drawing" || workspace === "Print") mainState().setWorkspace("Solid");
  const index = await meshesOf(docId);
  if (!index) {
    toast("error", REPORT_TEXTS.notInModel(names));
    return;
  }
  const picks: PickRef[] = [];
  const missing: string[] = [];
  let feature: string | null = null;
  for (const name of names) {
    const found = picksOfName(name, index);
    if (found.picks.length === 0) missing.push(name);
    picks.push(...found.picks);
    feature ??= found.feature;
  }
  if (missing.length) toast("error", REPORT_TEXTS.notInModel(missing));
  if (picks.length === 0) return;
  selectionState().setSelection(picks);
  if (feature) mainState().selectFeature(feature);
  requestAnimationFrame(() => currentViewport()?.fitSelection(true));
}

const studiesOf = () => (mainState().document?.fea_studies as Record<string, unknown>[] | undefined) ?? [];

/**
 * Follows a checked link of a report; a web link only while the report's frame holds the focus
 * (`frameFocused`), as after a click in it.
 */
export async function followLink(
  tab: Pick<ReportTab, "docId">,
  link: ReportLink,
  frameFocused = false,
): Promise<void> {
  if (link.kind === "url") return openWebPage(link.url, frameFocused);
  reportTabsState().showDocument();
  const docId = link.kind === "doc" ? link.docId : (link.docId ?? tab.docId ?? mainState().docId);
  if (docId && !(await activateDocument(docId))) return;
  switch (link.kind) {
    case "doc":
      return;
    case "select":
      return docId ? selectNames(docId, link.names) : undefined;
    case "fea":
      if (resolveStudyLink(link.link, studiesOf()).error !== null) toast("error", REPORT_TEXTS.noSetting);
      else openStudyLink(link.link);
      return;
    case "feaResults":
      if (!studiesOf().some((s) => s.id === link.studyId)) toast("error", REPORT_TEXTS.noStudy(link.studyId));
      else openStudyResults(link.studyId, link.field);
      return;
  }
}

/** A link message of the report in front, from its frame: checked, then followed. */
export function reportLink(tab: ReportTab, href: string, frame: HTMLIFrameElement | null): void {
  const link = parseReportLink(href);
  if (link) void followLink(tab, link, frame !== null && document.activeElement === frame);
}
