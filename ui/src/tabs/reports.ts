// Open reports as tabs beside the document tabs: which are open, in tab order,
// which one is in front (none while a document is), the backend's listing and
// the print under way. The reports part of the page (frames, links, exports,
// the start-up loading) opens and updates tabs through this store.

import { create } from "zustand";
import { movedTo } from "../base/lists";
import { call, rpc, RPC_CODES, RpcError, type ListedReport } from "../backend";
import { frameState } from "../store";
import { currentSession } from "../session";

export interface ReportTab {
  id: string;
  title: string;
  html: string;
  docId: string | null;
  sessionId?: string | null;
  by?: { kind: string; id: string } | null;
  revision: number;
  /** Changed while not in front. */
  agentEdited: boolean;
  scroll: { x: number; y: number };
  /** A PDF file shown in the strip; its `html` is empty. */
  pdf?: { fileName: string; bytes: Uint8Array };
}

export type NewReport = Omit<ReportTab, "agentEdited" | "scroll"> & Partial<Pick<ReportTab, "agentEdited">>;

export type { ListedReport };

export interface Printing {
  id: string;
  title: string;
  html: string;
}

export interface PdfFile {
  id: string;
  title: string;
  fileName: string;
  bytes: Uint8Array;
  docId: string | null;
}

/** The open reports and which one is in front: what `report.changed` changes. */
export interface OpenReports {
  reports: ReportTab[];
  front: string | null;
}

interface ReportTabsState extends OpenReports {
  /** The report whose tab menu was opened last; its commands act on it. */
  menuReport: string | null;
  /** The latest listing of all reports. */
  listed: ListedReport[];
  printing: Printing | null;
  /** False once the backend said it offers no reports; nothing more is asked of it. */
  offered: boolean;
}

interface ReportTabsActions {
  /** Opens a report at the end, or updates its open tab; in front unless `background`. */
  open(report: NewReport, background?: boolean): void;
  bringToFront(id: string): void;
  /** A document comes to front. */
  showDocument(): void;
  /** Takes the tab off the strip; the backend is told for reports (not for PDF files). */
  close(id: string): void;
  /** Takes the tab off the strip and nothing more (the report is gone). */
  remove(id: string): void;
  move(id: string, index: number): void;
  setMenuReport(id: string | null): void;
  /** Replaces the open reports and the front, as a reducer decided them. */
  setOpen(next: OpenReports): void;
  setScroll(id: string, scroll: { x: number; y: number }): void;
  /** Opens or replaces a PDF tab, one revision higher, in front. */
  showPdf(file: PdfFile): void;
  setPrinting(printing: Printing | null): void;
  setListed(listed: ListedReport[]): void;
  /** A new connection asks the backend again. */
  setOffered(offered: boolean): void;
  /** Asks the backend for the listing; a backend without reports switches them off. */
  refreshListing(): Promise<void>;
}

export type ReportTabsStore = ReportTabsState & ReportTabsActions;

export const REPORT_KEY_PREFIX = "report:";
export const reportKey = (id: string) => REPORT_KEY_PREFIX + id;

const syncFrame = (front: string | null) => frameState().set({ reportInFront: front !== null });

/** Whether a failure says the backend does not offer the method. */
export const notOffered = (error: unknown) =>
  error instanceof RpcError && error.code === RPC_CODES.methodNotFound;

export function initialReportTabs(): ReportTabsState {
  return { reports: [], front: null, menuReport: null, listed: [], printing: null, offered: true };
}

export const useReportTabs = create<ReportTabsStore>()((set, get) => ({
  ...initialReportTabs(),
  open: (report, background = false) => {
    const reports = [...get().reports];
    const index = reports.findIndex((r) => r.id === report.id);
    const existing = index >= 0 ? reports[index] : undefined;
    const tab: ReportTab = {
      scroll: existing?.scroll ?? { x: 0, y: 0 },
      ...report,
      agentEdited: background ? (report.agentEdited ?? existing?.agentEdited ?? false) : false,
    };
    if (existing) reports[index] = tab;
    else reports.push(tab);
    const front = background ? get().front : report.id;
    set({ reports, front });
    syncFrame(front);
  },
  bringToFront: (id) => {
    if (!get().reports.some((r) => r.id === id)) return;
    set({
      front: id,
      reports: get().reports.map((r) => (r.id === id ? { ...r, agentEdited: false } : r)),
    });
    syncFrame(id);
  },
  showDocument: () => {
    set({ front: null });
    syncFrame(null);
  },
  close: (id) => {
    const tab = get().reports.find((r) => r.id === id);
    if (!tab) return;
    get().remove(id);
    // The backend keeps the report; closing only takes it off the strip. PDF tabs are the page's own.
    if (tab.pdf || !get().offered) return;
    const session = currentSession();
    (session ? call(session.client, rpc.report.close, { report_id: id }) : Promise.resolve())
      .catch(() => {})
      .then(() => get().refreshListing());
  },
  remove: (id) => {
    if (!get().reports.some((r) => r.id === id)) return;
    const front = get().front === id ? null : get().front;
    set({ reports: get().reports.filter((r) => r.id !== id), front });
    syncFrame(front);
  },
  move: (id, index) => {
    const reports = movedTo(get().reports, (r) => r.id === id, index);
    if (reports) set({ reports });
  },
  setMenuReport: (menuReport) => set({ menuReport }),
  setOpen: ({ reports, front }) => {
    if (reports === get().reports && front === get().front) return;
    set({ reports, front });
    syncFrame(front);
  },
  setScroll: (id, scroll) => set({ reports: get().reports.map((r) => (r.id === id ? { ...r, scroll } : r)) }),
  showPdf: (file) => {
    const existing = get().reports.find((r) => r.id === file.id);
    get().open({
      id: file.id,
      title: file.title,
      html: "",
      docId: file.docId,
      revision: (existing?.revision ?? 0) + 1,
      pdf: { fileName: file.fileName, bytes: file.bytes },
    });
  },
  setPrinting: (printing) => set({ printing }),
  setListed: (listed) => set({ listed }),
  setOffered: (offered) => set(offered ? { offered } : { offered, listed: [] }),
  refreshListing: async () => {
    const session = currentSession();
    if (!session || !get().offered) return;
    try {
      const { reports } = await call(session.client, rpc.report.list, { all: true });
      if (currentSession() === session) set({ listed: reports });
    } catch (error) {
      if (notOffered(error)) set({ offered: false, listed: [] });
      else console.warn("report.list failed", error);
    }
  },
}));

export const reportTabsState = (): ReportTabsStore => useReportTabs.getState();

/**
 * The tab ring: the document tabs in order, then the reports as "report:" + id.
 * The entry `step` places from the current one, or null with fewer than two.
 */
export function ringNeighbour(ring: readonly string[], current: string | null, step: number): string | null {
  if (ring.length < 2) return null;
  const at = current === null ? -1 : ring.indexOf(current);
  const from = at < 0 ? 0 : at;
  return ring[(((from + step) % ring.length) + ring.length) % ring.length];
}
