// The tab strip's commands: next, previous and close around the ring of
// document and report tabs, and the report tab menu's entries.
import { REPORT_KEY_PREFIX, reportKey, reportTabsState, ringNeighbour } from "../tabs/reports";
import { currentSession, mainState, tabsState } from "../session";
import { exportReportHtml, exportReportPdf, savePdfTab } from "../reports/reportActions";
import type { Command } from "../registry/commandTypes";

function ring(): string[] {
  return [...tabsState().tabs.map((t) => t.docId), ...reportTabsState().reports.map((r) => reportKey(r.id))];
}

/** The current entry: the report in front, else the shown document. */
function current(): string | null {
  const front = reportTabsState().front;
  return front !== null ? reportKey(front) : mainState().docId;
}

function go(step: number): unknown {
  const next = ringNeighbour(ring(), current(), step);
  if (next === null) return;
  if (next.startsWith(REPORT_KEY_PREFIX)) {
    reportTabsState().bringToFront(next.slice(REPORT_KEY_PREFIX.length));
    return;
  }
  reportTabsState().showDocument();
  if (next !== mainState().docId) return tabsState().switchTab(next);
}

const menuReport = () => {
  const id = reportTabsState().menuReport;
  return reportTabsState().reports.find((r) => r.id === id);
};

/** The tab menu's commands act on the report whose menu was opened. */
const onMenuReport = (action: (id: string) => Promise<void>) => () => {
  const report = menuReport();
  return report === undefined ? undefined : action(report.id);
};

export const TAB_COMMANDS: Command[] = [
  {
    id: "tabs.next",
    label: "Next Tab",
    keys: [{ chord: "Mod+Tab", tier: "always" }],
    enabled: () => ring().length > 1,
    run: () => go(1),
  },
  {
    id: "tabs.previous",
    label: "Previous Tab",
    keys: [{ chord: "Mod+Shift+Tab", tier: "always" }],
    enabled: () => ring().length > 1,
    run: () => go(-1),
  },
  {
    id: "tabs.close",
    label: "Close Tab",
    keys: [{ chord: "Mod+W", tier: "always" }],
    enabled: () =>
      reportTabsState().front !== null || (currentSession() !== null && mainState().docId !== null),
    run: () => {
      const front = reportTabsState().front;
      if (front !== null) return reportTabsState().close(front);
      const docId = mainState().docId;
      return docId && tabsState().closeTab(docId);
    },
  },
  // The report tab menu's entries, on the report whose menu was opened.
  {
    id: "report.savePdf",
    label: "Save as…",
    enabled: () => menuReport()?.pdf !== undefined,
    run: onMenuReport(savePdfTab),
  },
  {
    id: "report.exportHtml",
    label: "Export as HTML…",
    enabled: () => menuReport() !== undefined,
    run: onMenuReport(exportReportHtml),
  },
  {
    id: "report.exportPdf",
    label: "Export as PDF…",
    enabled: () => menuReport() !== undefined,
    run: onMenuReport(exportReportPdf),
  },
  {
    id: "report.close",
    label: "Close",
    enabled: () => menuReport() !== undefined,
    run: () => {
      const report = menuReport();
      if (report) reportTabsState().close(report.id);
    },
  },
];
