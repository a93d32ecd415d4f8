// The report pane's place in the frame. The pane, with its report frames and PDF pages, loads
// once a report is open; the question asked before a report's link opens a web page is the
// page's from the start.
import { useEffect } from "react";
import { useReportTabs } from "../tabs/reports";
import { chunk, fromChunk, lazyComponent } from "../ui/lazy";
import { useConfirm } from "../ui/services";
import { REPORT_TEXTS, setUrlConfirm } from "./reportActions";

const ReportPane = lazyComponent(
  fromChunk(
    chunk("the report pane", () => import("./ReportPane")),
    (m) => m.ReportPane,
  ),
  { useWanted: () => useReportTabs((s) => s.reports.length > 0 || s.printing !== null) },
);

export function ReportPaneSlot() {
  const confirm = useConfirm();
  useEffect(
    () => setUrlConfirm((url) => confirm({ title: REPORT_TEXTS.confirmUrl(url), confirmLabel: "Open" })),
    [confirm],
  );
  return <ReportPane />;
}
