// Reports join the page: the pane that shows the report in front, the session
// service that loads and updates them, the tab menu's export commands, and the
// test hook's handle on the reports store.
import { implement } from "../registry/commands";
import { fillSlot } from "../registry/slots";
import { onStartup } from "../registry/startup";
import { extendTestHook } from "../registry/testHook";
import { watchTyping } from "../registry/userBusy";
import { registerSessionService } from "../session/services";
import { reportTabsState, useReportTabs } from "../tabs/reports";
import { exportReportHtml, exportReportPdf, savePdfTab } from "./reportActions";
import { ReportPane } from "./ReportPane";
import { startReports } from "./reportService";

/** The commands of a report's tab menu act on the report whose menu was opened. */
const onMenuReport = (action: (id: string) => Promise<void>) => () => {
  const id = reportTabsState().menuReport;
  return id === null ? undefined : action(id);
};

let installed = false;

export function installReports(): void {
  if (installed) return;
  installed = true;
  extendTestHook({ reports: useReportTabs });
  onStartup({ early: () => watchTyping(document) });
  fillSlot("reportPane", ReportPane);
  registerSessionService("reports", startReports);
  implement("report.exportHtml", onMenuReport(exportReportHtml));
  implement("report.exportPdf", onMenuReport(exportReportPdf));
  implement("report.savePdf", onMenuReport(savePdfTab));
}
