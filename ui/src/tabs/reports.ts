// Open reports as tabs beside the document tabs: which are open, in tab order,
// and which one is in front (none while a document is). The reports
// themselves, their frames and exports belong to the reports part of the
// page, which opens and updates tabs through this store.

import { create } from "zustand";
import { frameState } from "../store/frameStore";
import { currentSession } from "../session/backendSession";

export interface ReportTab {
  id: string;
  title: string;
  html: string;
  docId: string | null;
  by?: { kind: string; id: string } | null;
  revision: number;
  /** Changed while not in front. */
  agentEdited: boolean;
  scroll: { x: number; y: number };
  /** A PDF file shown in the strip; its `html` is empty. */
  pdf?: { fileName: string; bytes: Uint8Array };
}

export type NewReport = Omit<ReportTab, "agentEdited" | "scroll"> & Partial<Pick<ReportTab, "agentEdited">>;

interface ReportTabsState {
  reports: ReportTab[];
  front: string | null;
  /** The report whose tab menu was opened last; its commands act on it. */
  menuReport: string | null;
}

interface ReportTabsActions {
  /** Opens a report at the end, or updates its open tab; in front unless `background`. */
  open(report: NewReport, background?: boolean): void;
  bringToFront(id: string): void;
  /** A document comes to front. */
  showDocument(): void;
  close(id: string): void;
  move(id: string, index: number): void;
  setMenuReport(id: string | null): void;
}

export type ReportTabsStore = ReportTabsState & ReportTabsActions;

export const REPORT_KEY_PREFIX = "report:";
export const reportKey = (id: string) => REPORT_KEY_PREFIX + id;

const syncFrame = (front: string | null) => frameState().set({ reportInFront: front !== null });

export const useReportTabs = create<ReportTabsStore>()((set, get) => ({
  reports: [],
  front: null,
  menuReport: null,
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
    const front = get().front === id ? null : get().front;
    set({ reports: get().reports.filter((r) => r.id !== id), front });
    syncFrame(front);
    // The backend keeps the report; closing only takes it off the strip. PDF tabs are the page's own.
    if (!tab.pdf)
      currentSession()
        ?.client.request("report.close", { report_id: id })
        .catch(() => {});
  },
  move: (id, index) => {
    const reports = [...get().reports];
    const from = reports.findIndex((r) => r.id === id);
    if (from < 0) return;
    const [tab] = reports.splice(from, 1);
    reports.splice(Math.max(0, Math.min(index, reports.length)), 0, tab);
    set({ reports });
  },
  setMenuReport: (menuReport) => set({ menuReport }),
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
