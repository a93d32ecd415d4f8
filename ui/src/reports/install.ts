// Reports join the page: the pane that shows the report in front, the session
// service that loads and updates them, and the test hook's handle on the
// reports store. The tab menu's commands are the tab strip's (../commands/tabs.ts).
import { fillSlot } from "../registry/slots";
import { onStartup } from "../registry/startup";
import { extendTestHook } from "../registry/testHook";
import { watchTyping } from "../registry/userBusy";
import { registerSessionService } from "../session";
import { useReportTabs } from "../tabs/reports";
import { pdfOpener } from "../registry/ports";
import { ReportPaneSlot } from "./ReportPaneSlot";
import { ReportsFolder } from "./ReportsFolder";
import { startReports } from "./reportService";

let installed = false;

export function installReports(): void {
  if (installed) return;
  installed = true;
  extendTestHook({ reports: useReportTabs });
  onStartup({ early: () => watchTyping(document) });
  fillSlot("reportPane", ReportPaneSlot);
  // Closed reports stay listed in the browser tree, to be opened again or deleted.
  fillSlot("browserReports", ReportsFolder);
  // A study's PDF report opens as a tab of its own.
  pdfOpener.fill((file) => useReportTabs.getState().showPdf(file));
  registerSessionService("reports", startReports);
}
